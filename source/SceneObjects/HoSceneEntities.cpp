/*
 * Translates between script values and the live scene objects behind them, for elements, groups,
 * scenes, inventory items and sounds. namesOf gives the pair of names that findReference later
 * takes to find the same object again, so a change to the pair in one must be matched in the
 * other. Both, like findProperty and findSceneObject, switch on the value type and hand types they
 * don't know to HoScriptEntities. A failed look-up gives null rather than a message. The results
 * of findProperty and findSceneObject point at the values themselves, so a write through them
 * changes the object.
 */
#include "SceneObjects/HoSceneEntities.h"

#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryItem.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

namespace {

// A null scene gives a null name, so an object outside a scene still reports its own name in
// namesOf.
const char* sceneNameOf(const HoScene* scene, bool global)
{
    if (scene == nullptr)
        return nullptr;
    return global ? scene->name : scene->localName;
}

} // namespace

EValueNames HoSceneEntities::namesOf(const EValue& reference, bool globalSceneName)
{
    switch (reference.type) {
    case vtElement:
        if (const ESceneElement* element = reference.getElement())
            return {sceneNameOf(element->scene, globalSceneName), element->name};
        return {};
    case vtGroup:
        if (const ESceneGroup* group = reference.getGroup())
            return {sceneNameOf(group->scene, globalSceneName), group->name};
        return {};
    case vtScene:
        // The scene's name goes in the second place because findReference looks scenes up by name
        // and ignores its scene argument for them.
        if (const HoScene* scene = reference.getScene())
            return {nullptr, sceneNameOf(scene, globalSceneName)};
        return {};
    case vtInventoryItem:
        if (const HoInventoryItem* item = reference.getInventoryItem())
            return {nullptr, item->name};
        return {};
    case vtSound:
        // The name the cache knows it by, name marks included, so a load
        // finds the same record.
        if (const HoSound* sound = reference.getSound())
            return {nullptr, sound->name()};
        return {};
    default:
        return HoScriptEntities::namesOf(reference, globalSceneName);
    }
}

void* HoSceneEntities::findReference(HoContent* content, EValueType type, const char* scene, const char* name)
{
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    switch (type) {
    case vtScene:
        return seam.findScene(content, name);
    case vtInventoryItem:
        return content != nullptr ? content->findInventoryItem(name) : nullptr;
    case vtSound: {
        // The content's own engine comes first; the global instance serves when there is no
        // content or it has no engine.
        Strova* engine = content != nullptr && content->engine() != nullptr ? content->engine() : Strova::instance();
        if (engine == nullptr || name == nullptr || name[0] == '\0')
            return nullptr;
        return engine->resources().getSound(name, true);
    }
    case vtElement:
    case vtGroup: {
        HoScene* owner = seam.findScene(content, scene);
        if (owner == nullptr || name == nullptr)
            return nullptr;
        if (type == vtElement)
            return owner->findElement(name);
        return owner->findGroup(name);
    }
    default:
        return HoScriptEntities::findReference(content, type, scene, name);
    }
}

EValue* HoSceneEntities::findProperty(const EValue& owner, const char* name, bool create)
{
    if (name == nullptr)
        return nullptr;
    switch (owner.type) {
    case vtElement:
        if (ESceneElement* element = owner.getElement()) {
            // Set before the look-up, so even a name that turns out not to exist marks the
            // element.
            element->referenced = true;
            EValue* builtin = element->getProperty(name);
            // A built-in name without a value here ends the search with null. Going on to the
            // named values with create set could make a second value under a built-in name.
            if (builtin != nullptr || ESceneElement::isBuiltinProperty(name))
                return builtin;
            return element->namedValues.findValue(name, create);
        }
        return nullptr;
    case vtScene:
        if (HoScene* scene = owner.getScene()) {
            EValue* builtin = scene->getProperty(name);
            if (builtin != nullptr || HoScene::isBuiltinProperty(name))
                return builtin;
            return scene->variables.findValue(name, create);
        }
        return nullptr;
    case vtInventoryItem:
        if (HoInventoryItem* item = owner.getInventoryItem()) {
            EValue* builtin = item->getProperty(name);
            // Items have no test for built-in names: whatever getProperty doesn't answer goes on
            // to the item's own properties.
            return builtin != nullptr ? builtin : item->properties.findValue(name, create);
        }
        return nullptr;
    default:
        return HoScriptEntities::findProperty(owner, name, create);
    }
}

// Gives the object's own selfValue, not a copy, so the pointer is good only while the element or
// group exists. Only elements are marked referenced; a group is returned unmarked.
EValue* HoSceneEntities::findSceneObject(HoScene* scene, const char* name, EValueType targetType)
{
    if (targetType != vtElement && targetType != vtGroup)
        return HoScriptEntities::findSceneObject(scene, name, targetType);
    if (scene == nullptr || name == nullptr)
        return nullptr;
    if (targetType == vtGroup) {
        ESceneGroup* group = scene->findGroup(name);
        return group != nullptr ? &group->selfValue : nullptr;
    }
    ESceneElement* element = scene->findElement(name);
    if (element == nullptr)
        return nullptr;
    element->referenced = true;
    return &element->selfValue;
}

namespace {

HoScriptContext* gameScript(HoContent* content)
{
    HoScene* game = content != nullptr ? content->gameScene() : nullptr;
    return game != nullptr ? game->script : nullptr;
}

} // namespace

EValueArray* HoSceneEntities::newSavedArray(HoContent* content)
{
    HoScriptContext* script = gameScript(content);
    return script != nullptr ? script->arrayPool.alloc(1) : nullptr;
}

EValue* HoSceneEntities::newSavedValue(HoContent* content)
{
    HoScriptContext* script = gameScript(content);
    EValue* value = script != nullptr ? script->newSceneValue() : nullptr;
    // Cleared here so that the reader of a save starts from a value holding nothing, whatever the
    // pool left in it.
    if (value != nullptr)
        value->setNone();
    return value;
}
