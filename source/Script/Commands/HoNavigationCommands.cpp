// Scene navigation: going to a location (`goto`, `goto_clean`), opening and
// closing overlays, and the location check.
//
// The commands only start things: the content runs the transition and the
// overlay animations. A content named by `goto` or `goto_clean` is built
// before the handler returns (synchronously, on the calling thread); the
// engine swaps it in at the transition's switch step.
#include "Core/HoNameTable.h"
#include "Game/Strova.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoScene.h"
#include "Script/Commands/HoNavigationRoutines.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

#include <string>
#include <vector>

namespace {

EValue* slotValue(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    return context->read(command->parameter(slot));
}

// The text of a slot, or null when it resolves to anything else (an empty
// text counts as none).
const char* textParameter(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = slotValue(context, command, slot);
    const char* text = value != nullptr ? value->getText() : nullptr;
    return text != nullptr && text[0] != '\0' ? text : nullptr;
}

HoContent* pendingContentOf(HoContent* content)
{
    Strova* engine = content->engine();
    return engine != nullptr ? engine->pendingContent() : nullptr;
}

// Builds the named content on this thread; it waits as the engine's pending
// content. Without an engine (tools, tests) there is nothing to switch.
// True when the engine knows no content of that name and has said so: the
// command's own line about the scene would only repeat the fault.
bool switchContentNow(HoContent* content, const char* contentName)
{
    Strova* engine = content->engine();
    if (engine == nullptr)
        return false;
    const bool unknown = !engine->knowsContent(internName(contentName));
    engine->switchContent(contentName);
    return unknown;
}

void reportError(HoScriptContext* context, const std::string& message) { context->reportError(message.c_str()); }

// Where a `goto` through element leads: its `goto_scene` value (the first
// of that name) when that holds a scene, else its portal, else its
// hidden-object scene. entry receives the element the scene is entered
// through: the element itself, except for a back portal.
HoScene* gotoTargetOf(ESceneElement* element, ESceneElement*& entry)
{
    entry = element;
    if (ENamedValue* named = element->getNamedValue("goto_scene", false)) {
        if (HoScene* scene = named->value.getScene())
            return scene;
    }
    if (element->portalScene != nullptr) {
        if (element->backPortal)
            entry = nullptr;
        return element->portalScene;
    }
    if (element->hoScene != nullptr)
        return element->hoScene;
    entry = nullptr;
    return nullptr;
}

// The error a `goto` that finds no scene reports: it names what it was
// given, so the author sees which call went nowhere.
std::string missingTargetMessage(const char* commandName, const EValue* given)
{
    std::string message = std::string(commandName) + ": ";
    if (given == nullptr || given->isNone())
        return message + "no scene to go to was given";
    if (const char* text = given->getText())
        return message + "there is no scene \"" + text + "\"";
    if (given->type == vtScene)
        return message + "the scene to go to does not exist";
    if (ESceneElement* element = given->getElement())
        return message + "element \"" + (element->name != nullptr ? element->name : "") + "\" leads to no scene";
    return message + "the first parameter is no scene, scene name or element";
}

// Every emitter the scene's elements hold goes back to the pool it came
// from before the elements are dropped, all together (one walk over the
// kept references, not one each).
void returnElementParticles(HoScene* scene)
{
    HoParticlePools& pools = scene->content != nullptr ? scene->content->particlePools() : HoParticlePools::shared();
    std::vector<HoParticleSystemInstance*> emitters;
    for (ESceneElement* element : scene->elements())
        element->takeParticleEmitters(emitters);
    if (!emitters.empty())
        pools.recycleInstances(emitters);
}

// The overlay `open` and `open_transparent` name: a scene, a scene name, or
// an element (its zoom zone, else the scene named like it), which then opens
// it.
HoScene* overlayOf(HoScriptContext* context, HoScriptCommand* command, ESceneElement*& opener)
{
    opener = nullptr;
    HoContent* content = context->content;
    EValue* value = slotValue(context, command, 0);
    if (value == nullptr)
        return nullptr;
    if (HoScene* scene = value->getScene())
        return scene;
    if (const char* text = value->getText())
        return content->findScene(text);
    if (ESceneElement* element = value->getElement()) {
        element->referenced = true;
        opener = element;
        return element->zoomZoneScene != nullptr ? element->zoomZoneScene : content->findScene(element->name);
    }
    return nullptr;
}

void openOverlay(HoScriptContext* context, HoScriptCommand* command, bool transparent)
{
    HoContent* content = context->content;
    if (content == nullptr)
        return;
    ESceneElement* opener = nullptr;
    HoScene* scene = overlayOf(context, command, opener);

    // The overlay takes the pointer: a drag ends here, its `on_end_move`
    // hooks run at once, and the element under the pointer is left.
    HoPointerSlots& pointer = content->pointer();
    // The drag is over before its hooks run, so a hook that opens an
    // overlay itself does not end the same drag again.
    if (ESceneElement* dragged = content->endDrag()) {
        HoCallOut out(content);
        dragged->runEndMoveHooks();
        // A hook may have taken away this script, or the opener's scene: a
        // script that went opens nothing, and the overlay is looked up again.
        if (out.changed()) {
            if (context->retired)
                return;
            scene = overlayOf(context, command, opener);
        }
    }
    if (pointer.previousPointedElement != nullptr && pointer.previousPointedElement != pointer.pointedElement)
        pointer.hoverLeftElement = pointer.previousPointedElement;
    // The scene below is shown dimmed and still: it settles every track.
    if (!transparent && context->scene != nullptr)
        context->scene->applyAllPending = true;
    content->openScene(scene, opener, transparent);
}

} // namespace

void cmdGoto(HoScriptContext* context, HoScriptCommand* command)
{
    HoContent* content = context->content;
    if (content == nullptr)
        return;
    EValue* given = slotValue(context, command, 0);
    HoScene* target = given != nullptr ? given->getScene() : nullptr;
    ESceneElement* entry = nullptr;
    if (ESceneElement* element = given != nullptr ? given->getElement() : nullptr) {
        element->referenced = true;
        target = gotoTargetOf(element, entry);
    }

    bool reported = false;
    if (pendingContentOf(content) == nullptr) {
        if (const char* contentName = textParameter(context, command, 1))
            reported = switchContentNow(content, contentName);
    }

    const char* sceneName = given != nullptr ? given->getText() : nullptr;
    if (target == nullptr) {
        // A build leaves its content pending before it counts as ended, so
        // the build is asked about first: a build that ends between the two
        // questions is still seen, as running or as the pending content.
        const bool nothingGiven = given == nullptr || given->isNone();
        const bool building =
            nothingGiven && content->engine() != nullptr && content->engine()->contentSwitchRunning();
        if (HoContent* pending = pendingContentOf(content)) {
            // The scene is one of the content coming in: the engine enters it
            // once this content has faded out. A later `goto` keeps the
            // first target unless it forces its own.
            // The content is built by now, so a name it lacks, or an
            // element that leads nowhere, is known to be a fault here. No
            // scene at all enters the content where it starts.
            EValue* force = slotValue(context, command, 2);
            bool forced = force != nullptr && force->isNumber() && force->number != 0.0f;
            const bool named = sceneName != nullptr && sceneName[0] != '\0';
            HoScene* found = named ? pending->findScene(sceneName) : nullptr;
            if (pending->transitionTarget() == nullptr || forced)
                pending->setTransitionTarget(found);
            content->gotoScene(nullptr, nullptr);
            const bool somethingGiven = given != nullptr && !given->isNone() && (sceneName == nullptr || named);
            if (found == nullptr && somethingGiven && !reported)
                reportError(context, missingTargetMessage("goto", given));
            return;
        }
        // A content still being built (change_content) comes in the same
        // way: the switch step waits for its build.
        if (building) {
            content->gotoScene(nullptr, nullptr);
            return;
        }
        if (sceneName != nullptr && sceneName[0] != '\0')
            target = content->findScene(sceneName);
    }
    if (target == nullptr) {
        if (!reported)
            reportError(context, missingTargetMessage("goto", given));
        return;
    }
    content->gotoScene(target, entry);
    content->setTasksChanged(true);
}

void cmdGotoClean(HoScriptContext* context, HoScriptCommand* command)
{
    HoContent* content = context->content;
    if (content == nullptr)
        return;
    EValue* given = slotValue(context, command, 0);
    HoScene* sceneValue = given != nullptr ? given->getScene() : nullptr;
    const char* sceneName = textParameter(context, command, 0);
    HoContent* pending = pendingContentOf(content);

    HoScene* target = nullptr;
    bool reported = false;
    if (sceneValue != nullptr || pending != nullptr) {
        if (pending != nullptr) {
            target = sceneName != nullptr ? pending->findScene(sceneName) : nullptr;
            pending->setTransitionTarget(target);
        } else {
            target = sceneValue;
        }
    } else {
        const char* contentName = textParameter(context, command, 1);
        if (sceneName == nullptr || contentName == nullptr) {
            reportError(context, missingTargetMessage("goto_clean", given));
            return;
        }
        reported = switchContentNow(content, contentName);
        pending = pendingContentOf(content);
        target = (pending != nullptr ? pending : content)->findScene(sceneName);
        if (pending != nullptr)
            pending->setTransitionTarget(target);
    }
    if (target == nullptr) {
        if (!reported)
            reportError(context, missingTargetMessage("goto_clean", given));
        return;
    }

    // The rebuild runs the new scripts' init blocks; one of them asking for
    // a rebuild again would rebuild without end.
    thread_local bool rebuilding = false;
    if (rebuilding) {
        reportError(context, std::string("goto_clean: ") + (target->name != nullptr ? target->name : "") +
                                 " asked for while scenes are being rebuilt; ignored");
        return;
    }
    // The scene and its direct children, in registry order.
    HoContent* registryOwner = pending != nullptr ? pending : content;
    std::vector<HoScene*> rebuilt{target};
    for (HoScene* scene : registryOwner->scenes()) {
        if (scene != nullptr && scene != target && scene->parentScene == target)
            rebuilt.push_back(scene);
    }
    // Each rebuild's old state waits in the limbo until the frame ends. A
    // loop meets the limit on every pass: its line is told once.
    if (!registryOwner->countRebuilds(rebuilt)) {
        const std::string message = "goto_clean: " + std::string(target->name != nullptr ? target->name : "") +
                                    " was rebuilt " + std::to_string(HoContent::kRebuildsBeforeFree) +
                                    " times in this frame already; ignored";
        context->reportErrorAt(command, message.c_str());
        return;
    }
    for (HoScene* scene : rebuilt)
        returnElementParticles(scene);
    rebuilding = true;
    rebuildScenesFromFiles(rebuilt);
    rebuilding = false;

    if (pending != nullptr)
        content->gotoScene(nullptr, nullptr);
    else
        content->gotoScene(target, nullptr);
}

void cmdOpen(HoScriptContext* context, HoScriptCommand* command) { openOverlay(context, command, false); }

void cmdOpenTransparent(HoScriptContext* context, HoScriptCommand* command) { openOverlay(context, command, true); }

void cmdClose(HoScriptContext* context, HoScriptCommand* command)
{
    HoContent* content = context->content;
    if (content == nullptr)
        return;
    // Anything but a scene closes the topmost overlay.
    EValue* value = slotValue(context, command, 0);
    content->closeScene(value != nullptr ? value->getScene() : nullptr, -1);
}

void cmdCloseAllScenes(HoScriptContext* context, HoScriptCommand*)
{
    if (HoContent* content = context->content)
        content->closeMiniScenes();
}

void cmdCheckLocationTasks(HoScriptContext* context, HoScriptCommand* command)
{
    HoContent* content = context->content;
    if (content == nullptr)
        return;
    EValue* result = context->write(command->parameter(0));
    EValue* given = slotValue(context, command, 1);
    HoScene* scene = given != nullptr ? given->getScene() : nullptr;
    if (scene == nullptr && given != nullptr && given->getText() != nullptr)
        scene = content->findScene(given->getText());
    if (scene == nullptr)
        context->reportError("input scene is invalid or missing!");
    content->checkLocationTasks(result, scene);
}

void cmdClearPanTarget(HoScriptContext*, HoScriptCommand*)
{
    // Groups carry no drag or pan state, so there is nothing to clear; the
    // command stays so that the scripts calling it run.
}
