// Tasks that elements get from their names: portals, inventory items, zoom
// zones, hidden-object, dialogue and minigame entrances.
//
// Most of a location's behaviour is attached by naming convention instead of
// hand-written scripts. At every setup of its scene, each element whose name
// or resource follows one of the conventions gets a short `task` or `action`
// declaration whose body includes a shared block of the game's scripts
// (task_portal, task_inventory, task_ho ...), parsed in front of the scene's
// own script as if written there, and the links the gameplay code reads:
// the scene a portal leads to, the zoom zone or hidden-object scene it
// opens, the inventory item it stands for, the task's target scene and the
// found scene's "#ho_task", "#dia_task" or "#zz_task".
//
// The rules test the element one by one, so one element can match several.
// A scene name that does not resolve skips what needs the scene.
#include "SceneObjects/ESceneElement.h"

#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryItem.h"
#include "Kit/Base/KSystem.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneParts.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

#include <cstring>
#include <string>

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool equals(const char* text, const char* word) { return text != nullptr && std::strcmp(text, word) == 0; }

// The whole resource name is word, or it starts with word and "_".
bool isKind(const char* resource, const char* word)
{
    if (!startsWith(resource, word))
        return false;
    char next = resource[std::strlen(word)];
    return next == '\0' || next == '_';
}

// Script words end at blanks and control characters, braces are words of
// their own and ";" starts a comment: a name holding any of them would
// change what the generated declaration says, so such names get none.
bool isScriptWord(const std::string& text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text) {
        if (c <= ' ' || c == 0x7f || c == '{' || c == '}' || c == ';')
            return false;
    }
    return true;
}

// The pointer kind of a portal by its resource, or -1 for none.
int portalPointerIndex(const char* resource)
{
    static const struct {
        const char* resource;
        int pointerIndex;
    } kPortalPointers[] = {
        {"up", 2}, {"down", 7}, {"left", 6}, {"right", 3}, {"pick", 4}, {"back", 7},
    };
    for (const auto& entry : kPortalPointers) {
        if (equals(resource, entry.resource))
            return entry.pointerIndex;
    }
    return -1;
}

// What the rules share: the element, its scene and names.
class TaskGenerator {
public:
    explicit TaskGenerator(ESceneElement& element)
        : element_(element),
          scene_(*element.scene),
          seam_(HoScriptContextSeam::current()),
          elementName_(element.name != nullptr ? element.name : ""),
          resourceName_(element.resourceName != nullptr ? element.resourceName : ""),
          sceneName_(scene_.name != nullptr ? scene_.name : "")
    {
    }

    void run()
    {
        const char* e = elementName_.c_str();
        const char* r = resourceName_.c_str();
        if (scene_.isRoot && startsWith(e, "iz_"))
            zoomZoneOpener();
        if (equals(r, "inventory"))
            inventoryItem();
        if (((scene_.isRoot && scene_.isGameplay) || scene_.isZoomZone) && startsWith(e, "portal_"))
            portal();
        if (scene_.isRoot) {
            if (isKind(r, "ho"))
                hiddenObjectScene("ho_scene", "task_ho", "inline task_ho", "#ho_task", &element_.hoScene);
            if (isKind(r, "dia"))
                hiddenObjectScene("dia_scene", "task_dia", "inline task_dia", "#dia_task", nullptr);
            if (isKind(r, "iho"))
                hiddenObjectScene("iho_scene", "task_iho", "inline task_ho", nullptr, nullptr);
            if (isKind(r, "kho"))
                hiddenObjectScene("kho_scene", "task_kho", "inline task_ho", nullptr, nullptr);
        }
        if (startsWith(e, "zz_"))
            zoomScene();
        if (isKind(r, "mho"))
            hiddenObjectInZoom();
        if (startsWith(e, "dialog_"))
            declare("task " + elementName_ + " $" + elementName_ + " { include task_dialog }", "inline task_dialog");
        if (scene_.isRoot && startsWith(e, "mg_"))
            miniGameEntrance();
        if (scene_.isHiddenObject)
            hiddenObjectRecord();
    }

private:
    // Parses text in front of the scene's top-level block under label;
    // false (with an error report) when a name in it cannot be a script word.
    bool declare(const std::string& text, const char* label, const std::string& sceneName = "")
    {
        HoScriptContext* script = scene_.script;
        if (script == nullptr)
            return false;
        const std::string* words[] = {&elementName_, &sceneName};
        for (const std::string* word : words) {
            if (word == &sceneName && sceneName.empty())
                continue;
            if (!isScriptWord(*word)) {
                std::string message = "Name \"" + *word + "\" of element \"" + elementName_ + "\" in scene " +
                                      sceneName_ + " cannot be used in a generated task (" + label + ")";
                script->reportError(message.c_str());
                KSystem::log("%s", message.c_str());
                return false;
            }
        }
        script->parseScriptText(text.c_str(), script->topBlock, label, true);
        return true;
    }

    HoScene* findScene(const std::string& sceneName)
    {
        return seam_.findScene(scene_.content, sceneName.c_str());
    }

    // The task of the element in its scene, found or made.
    HoScriptTask* elementTask() { return scene_.script != nullptr ? scene_.script->getTask(element_.name) : nullptr; }

    // Sets the variable of scene's script (found or made) to task.
    static void setTaskVariable(HoScene* scene, const char* variableName, HoScriptTask* task)
    {
        HoScriptVariable* variable = scene->script != nullptr ? scene->script->getVariable(variableName) : nullptr;
        if (variable != nullptr && variable->value != nullptr)
            variable->value->setTask(task);
    }

    void setNamedValue(const char* valueName, const EValue& value)
    {
        if (ENamedValue* entry = element_.getNamedValue(valueName, true))
            entry->value = value;
    }

    // "iz_": a root scene's opener of a zoom zone, with its tooltip key.
    void zoomZoneOpener()
    {
        std::string owner = scene_.parentScene != nullptr && scene_.parentScene->name != nullptr
                                ? scene_.parentScene->name
                                : sceneName_;
        element_.tooltipText = internName((owner + "_" + elementName_).c_str());
        declare("action " + elementName_ + " $" + elementName_ + " { include task_iz }", "inline task_iz");
    }

    // Resource "inventory": the element stands for an item; with every
    // scene loaded at start, each such element counts as one more piece.
    void inventoryItem()
    {
        bool numberedPiece = false;
        std::string itemName = HoInventoryItem::itemNameOf(elementName_.c_str(), &numberedPiece);
        HoContent* content = scene_.content;
        HoInventoryItem* item = content != nullptr ? content->findInventoryItem(itemName.c_str()) : nullptr;
        if (item != nullptr) {
            element_.inventory.setInventoryItem(item);
            // With lazy loading the counts come from the content's count
            // file, since not every scene is set up.
            if (!content->lazyLoad())
                item->addPiece(numberedPiece);
        }
        declare("task " + elementName_ + " $" + elementName_ + " { include task_inventory }", "inline task_inventory");
    }

    // "portal_<scene>": a way to another scene of the content.
    void portal()
    {
        element_.portalScene = findScene(elementName_.substr(std::strlen("portal_")));
        HoScene* target = element_.portalScene;
        if (target == nullptr)
            return;
        setNamedValue("portal_scene", EValue::makePointer(vtScene, target));
        const char* resource = resourceName_.c_str();
        int pointerIndex = portalPointerIndex(resource);
        if (pointerIndex >= 0)
            setNamedValue("pointer_index", EValue::makeNumber(static_cast<float>(pointerIndex)));
        if (equals(resource, "back"))
            element_.backPortal = true;
        if (!declare("action " + elementName_ + " $" + elementName_ + " { include task_portal }", "inline task_portal"))
            return;
        if (HoScriptTask* task = elementTask())
            task->targetScene = target;
    }

    // Resources "ho", "dia", "iho", "kho" (or with "_..."): the scene
    // "<scene>_<element>" opened through the element. The declaration is
    // made even when that scene does not exist.
    void hiddenObjectScene(const char* sceneProperty, const char* sharedBlock, const char* label,
                           const char* taskVariable, HoScene** link)
    {
        std::string targetName = sceneName_ + "_" + elementName_;
        HoScene* target = findScene(targetName);
        if (link != nullptr)
            *link = target;
        std::string text = "task " + elementName_ + " $" + elementName_ + " { \n init { \n set #@." + sceneProperty +
                           " c'" + targetName + " \n } \n include " + sharedBlock + " \n }";
        if (!declare(text, label, targetName) || target == nullptr)
            return;
        HoScriptTask* task = elementTask();
        if (task == nullptr)
            return;
        if (taskVariable != nullptr)
            setTaskVariable(target, taskVariable, task);
        task->targetScene = target;
    }

    // "zz_": the zoom zone "<scene>_<element>", or the parent's of that name.
    void zoomScene()
    {
        HoScene* target = findScene(sceneName_ + "_" + elementName_);
        if (target == nullptr && scene_.parentScene != nullptr && scene_.parentScene->name != nullptr)
            target = findScene(std::string(scene_.parentScene->name) + "_" + elementName_);
        element_.zoomZoneScene = target;
        if (target == nullptr || target == &scene_)
            return;
        // A zoom zone opened from a hidden-object scene goes back there.
        if (scene_.isHiddenObject) {
            target->parentScene = &scene_;
            target->parentSceneValue.setScene(&scene_);
        }
        setNamedValue("zz_scene", EValue::makePointer(vtScene, target));
        if (!declare("task " + elementName_ + " $" + elementName_ + " { include task_zz }", "inline task_zz"))
            return;
        HoScriptTask* task = elementTask();
        if (task == nullptr)
            return;
        setTaskVariable(target, "#zz_task", task);
        task->targetScene = target;
    }

    // Resource "mho": a hidden-object scene opened as a zoom zone.
    void hiddenObjectInZoom()
    {
        HoScene* target = findScene(sceneName_ + "_" + elementName_);
        element_.zoomZoneScene = target;
        if (target == nullptr || target == &scene_)
            return;
        setNamedValue("zz_scene", EValue::makePointer(vtScene, target));
        element_.hoScene = target;
        std::string targetName = target->name != nullptr ? target->name : "";
        std::string text = "task " + elementName_ + " $" + elementName_ + " { \n init { \n set #@.ho_scene c'" +
                           targetName + " \n } \n include task_mho \n }";
        if (!declare(text, "inline task_mho", targetName))
            return;
        HoScriptTask* task = elementTask();
        if (task == nullptr)
            return;
        setTaskVariable(target, "#zz_task", task);
        setTaskVariable(target, "#ho_task", task);
        task->targetScene = target;
    }

    // "mg_": a minigame entrance; no script text, only the links.
    void miniGameEntrance()
    {
        HoScene* target = findScene(sceneName_ + "_" + elementName_);
        if (target == nullptr)
            return;
        setNamedValue("goto_scene", EValue::makePointer(vtScene, target));
        if (HoScriptTask* task = elementTask())
            task->targetScene = target;
    }

    // In a hidden-object scene: the record of each listed object, placed
    // object and placement target.
    void hiddenObjectRecord()
    {
        const char* e = elementName_.c_str();
        if (startsWith(e, "ho_")) {
            std::string key = scene_.parentScene != nullptr && scene_.parentScene->name != nullptr
                                  ? std::string(scene_.parentScene->name) + "_" + elementName_
                                  : elementName_;
            key = key.substr(0, key.find('|'));
            const char* interned = lookupName(key.c_str());
            if (interned == nullptr || !seam_.hasLocalizedText(interned))
                KSystem::log("Missing localization for %s", key.c_str());
        } else if (!startsWith(e, "picked_ho_") && !startsWith(e, "target_")) {
            return;
        }
        element_.hoInfo = scene_.newHoInfo();
    }

    ESceneElement& element_;
    HoScene& scene_;
    HoScriptContextSeam& seam_;
    std::string elementName_;
    std::string resourceName_;
    std::string sceneName_;
};

} // namespace

void ESceneElement::generateTasks()
{
    if (scene == nullptr)
        return;
    TaskGenerator(*this).run();
}
