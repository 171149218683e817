/*
 * Answers the script layer's questions about scenes and carries out its changes, working directly
 * on the scene or content handed in and keeping no state of its own. A missing scene or content
 * gives null, false or no action, so callers must expect the empty answer. Closures, reference
 * links and profile references are stored in the scene between calls. Loading and saving are
 * split: needsLoading only tells and loadScene acts, while markSceneChanged sets a flag and
 * requestLazySave asks the content for the save.
 */
#include "SceneObjects/HoSceneScriptSeam.h"

#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoSceneIho.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "Kit/Base/KTextFace.h"
#include "Script/ETaskInfo.h"

const char* HoSceneScriptSeam::sceneName(HoScene* scene, bool global)
{
    if (scene == nullptr)
        return nullptr;
    return global ? scene->name : scene->localName;
}

HoScriptContext* HoSceneScriptSeam::sceneScript(HoScene* scene) { return scene != nullptr ? scene->script : nullptr; }

// The pools are checked before newValues is called, so a scene without them yields null and the
// caller has to handle that.
EValue* HoSceneScriptSeam::newSceneValue(HoScene* scene)
{
    return scene != nullptr && scene->pools != nullptr ? scene->newValues(1) : nullptr;
}

ETaskInfo* HoSceneScriptSeam::findTaskInfo(HoScene* scene, const char* name)
{
    return scene != nullptr ? scene->tasks.find(name) : nullptr;
}

bool HoSceneScriptSeam::isGameplayScene(HoScene* scene) { return scene != nullptr && scene->isGameplay; }

void HoSceneScriptSeam::clearReferenceLinks(HoScene* scene)
{
    // The links' slots lie in the script being replaced, so they cannot be
    // kept for the new one.
    if (scene != nullptr)
        scene->referenceLinks.deleteAll();
}

void HoSceneScriptSeam::forgetClosure(HoScene* scene, HoScriptClosure* closure)
{
    if (scene != nullptr)
        scene->closures.remove(closure);
}

// addUnique keeps a closure in the list once, however often it is remembered.
void HoSceneScriptSeam::rememberClosure(HoScene* scene, HoScriptClosure* closure)
{
    if (scene != nullptr && closure != nullptr)
        scene->closures.addUnique(closure);
}

// When this returns false, info has not been touched, so its contents then say nothing about a
// scene.
bool HoSceneScriptSeam::sceneScriptInfo(HoScene* scene, HoSceneScriptInfo& info)
{
    if (scene == nullptr)
        return false;
    info.folder = scene->folder;
    info.localName = scene->localName;
    info.gameplay = scene->isGameplay;
    info.zoomZone = scene->isZoomZone;
    info.miniGame = scene->isMiniGame;
    info.hiddenObject = scene->isHiddenObject;
    info.interactiveHiddenObject = scene->isInteractiveHiddenObject;
    info.keyHiddenObject = scene->isKho;
    info.dialogue = scene->isDialogue;
    return true;
}

HoScene* HoSceneScriptSeam::parentScene(HoScene* scene) { return scene != nullptr ? scene->parentScene : nullptr; }

ESceneElement* HoSceneScriptSeam::findElement(HoScene* scene, const char* name)
{
    return scene != nullptr ? scene->findElement(name) : nullptr;
}

ESceneGroup* HoSceneScriptSeam::findGroup(HoScene* scene, const char* name)
{
    return scene != nullptr ? scene->findGroup(name) : nullptr;
}

HoInventoryItem* HoSceneScriptSeam::findInventoryItem(HoScene* scene, const char* name)
{
    return scene != nullptr ? scene->findInventoryItem(name) : nullptr;
}

// Only sets the marks; members already marked stay so, and empty places in the list are skipped.
void HoSceneScriptSeam::markGroupReferenced(ESceneGroup* group)
{
    if (group == nullptr)
        return;
    for (ESceneElement* member : group->memberList()) {
        if (member != nullptr)
            member->referenced = true;
    }
}

void HoSceneScriptSeam::markSceneChanged(HoScene* scene)
{
    if (scene != nullptr)
        scene->changedForSaving = true;
}

void HoSceneScriptSeam::requestLazySave(HoContent* content)
{
    if (content != nullptr)
        content->requestAutosave();
}

// The pointer leads into the scene itself: setting it to true does the same as markSceneChanged,
// and it is valid only while the scene exists.
bool* HoSceneScriptSeam::sceneChangedFlag(HoScene* scene) { return scene != nullptr ? &scene->changedForSaving : nullptr; }

EArray<HoScriptReferenceLink*>* HoSceneScriptSeam::referenceLinks(HoScene* scene)
{
    return scene != nullptr ? &scene->referenceLinks : nullptr;
}

// A null name is refused, but a null slot is recorded as it is.
void HoSceneScriptSeam::recordProfileReference(HoScene* scene, const char* name, EValue* slot)
{
    if (scene != nullptr && name != nullptr)
        scene->profileReferences.emplace_back(name, slot);
}

const char* HoSceneScriptSeam::profileReferenceName(HoScene* scene, const EValue* slot)
{
    if (scene == nullptr)
        return nullptr;
    // The walk starts at the front of the list, so when a slot was recorded twice the earlier name
    // stands.
    for (const auto& [name, reference] : scene->profileReferences) {
        if (reference == slot)
            return name;
    }
    return nullptr;
}

void HoSceneScriptSeam::prepareInteractiveScene(HoScene* scene)
{
    // The cast gives null for a null scene as well as for another kind of scene, so both are
    // passed over.
    if (auto* interactive = dynamic_cast<HoSceneIho*>(scene))
        interactive->prepareItems();
}

// A scene that is not lazy never needs loading, whatever its loaded flag says.
bool HoSceneScriptSeam::needsLoading(HoScene* scene) { return scene != nullptr && scene->lazy && !scene->loaded; }

void HoSceneScriptSeam::loadScene(HoScene* scene)
{
    if (scene != nullptr)
        scene->load();
}

// Appends to scenes without clearing it, so entries the caller already has stay in front. The test
// is the reverse of needsLoading: a lazy scene still unloaded is left out, not loaded.
void HoSceneScriptSeam::loadedScenes(HoContent* content, std::vector<HoScene*>& scenes)
{
    if (content == nullptr)
        return;
    for (HoScene* scene : content->scenes()) {
        if (scene != nullptr && (!scene->lazy || scene->loaded))
            scenes.push_back(scene);
    }
}

bool HoSceneScriptSeam::hasLocalizedText(const char* key)
{
    Strova* engine = Strova::instance();
    return engine != nullptr && key != nullptr && engine->getLocalizedText(key, KTextFace::kUtf8) != nullptr;
}

// Not the plain opposite of hasLocalizedText: without an engine both answer false, and with one a
// null key counts as lacking.
bool HoSceneScriptSeam::lacksLocalizedText(const char* key)
{
    Strova* engine = Strova::instance();
    return engine != nullptr && (key == nullptr || engine->getLocalizedText(key, KTextFace::kUtf8) == nullptr);
}

const HoConfigurationValue* HoSceneScriptSeam::gameSetting(HoContent* content, const char* key)
{
    return content != nullptr ? content->gameSetting(key) : nullptr;
}

HoScriptVariable* HoSceneScriptSeam::profileVariable(HoContent* content, int slot, const char* name)
{
    // Both ends of the range are valid slots, and the check must come before profileSlot is given
    // the number.
    if (content == nullptr || slot < HoProfileSlot::kFirstProfile || slot > HoProfileSlot::kLastProfile)
        return nullptr;
    return content->profileSlot(slot).findOrCreateVariable(name);
}
