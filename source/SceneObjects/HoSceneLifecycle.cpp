// The scene lifecycle: loading a scene tree (scripts, layout, setup,
// compile, initialisation, saved state) and unloading it, holding and
// releasing resources, the steps of entering, leaving, opening and closing
// with their script signals, and settling pending work before a save.
//
// The content decides when each step happens; a scene only answers. Every
// visible step fires the script signal of its name ("enter", "leave", ...)
// in the scene's own script, so `on` blocks of the scene react in the same
// tick's script step.
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"

#include "Core/HoSound.h"
#include "Gameplay/HoContent.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/ESceneElement.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"

#include <cmath>
#include <vector>

namespace {

// Clears a flag when the scope ends.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

// Takes a pending callback from its element. A copy's callback belongs to
// the element it was copied from, so the copy only forgets it (null).
HoScriptClosure* takeCallback(ESceneElement* element, HoScriptClosure*& slot, ESceneElement::BorrowedPart part)
{
    HoScriptClosure* closure = slot;
    slot = nullptr;
    bool owned = !element->borrows(part);
    element->borrowedParts &= static_cast<uint8_t>(~part);
    return owned ? closure : nullptr;
}

// Runs a closure taken from wherever it waited, and frees it.
void runAndFinish(HoScene* scene, HoScriptClosure* closure)
{
    if (closure == nullptr)
        return;
    scene->closures.remove(closure);
    closure->run();
    HoScriptContext::finishClosure(closure);
}

// Ticks until the end of an element's current track loop; never, without
// tracks (or for a time that is not a number).
float ticksToLoopEnd(const ESceneElement* element)
{
    if (element->trackEndTime <= 0)
        return static_cast<float>(HoScene::kSettleHorizonTicks);
    float end = static_cast<float>(element->trackEndTime);
    float within = std::fmod(element->currentTime, end);
    if (within < 0.0f)
        within += end;
    return end - within;
}

} // namespace

// --- Scene trees -------------------------------------------------------------------

HoScene* HoScene::rootScene()
{
    HoScene* scene = this;
    for (int depth = 0; scene->parentScene != nullptr && depth < kMaxSceneDepth; ++depth)
        scene = scene->parentScene;
    return scene;
}

void HoScene::collectLoadTree(ETree<HoScene>* node)
{
    // Marked before the descent, so a scene is taken once even if the
    // parent links of the registry were to loop.
    if (node == nullptr || !lazy || loaded)
        return;
    loaded = true;
    ETree<HoScene>* own = node->addChild(this);
    if (content == nullptr)
        return;
    for (HoScene* child : content->scenes()) {
        if (child != nullptr && child != this && child->parentScene == this)
            child->collectLoadTree(own);
    }
}

void HoScene::load()
{
    if (content != nullptr && !content->started())
        return;
    if (parentScene != nullptr) {
        // The whole tree loads from its root. A parent chain that never
        // reaches a root is broken and loads nothing.
        HoScene* root = rootScene();
        if (root != this && root->parentScene == nullptr)
            root->load();
        return;
    }

    ETree<HoScene> tree;
    collectLoadTree(&tree);
    std::vector<HoScene*> scenes;
    tree.apply([&scenes](HoScene* scene) { scenes.push_back(scene); });
    if (scenes.empty())
        return;

    HoScene* active = content != nullptr ? content->activeScene() : nullptr;
    HoScene* main = content != nullptr ? content->mainScene() : nullptr;

    // Each step runs for the whole tree before the next one, so scripts
    // initialised in one scene find the elements of every other scene of
    // the tree already there.
    for (HoScene* scene : scenes) {
        if (scene->script != nullptr)
            scene->script->loadSceneScripts();
    }
    for (HoScene* scene : scenes)
        scene->loadLayout();
    for (HoScene* scene : scenes)
        scene->afterLayout();
    for (HoScene* scene : scenes)
        scene->setup();
    // A scene the content binds globals from (the HUD, the pointers...) that
    // loads lazily took them along when it last went: they are bound to its
    // new script and elements as at the start-up, before its scripts are
    // compiled and run (what waits for its initialisation, below, after).
    if (content != nullptr)
        content->bindScriptGlobalsAgain(scenes);
    for (HoScene* scene : scenes) {
        if (scene->script != nullptr)
            scene->script->compile();
    }
    // An init may rebuild scenes of this tree (`goto_clean`), and the rebuild
    // runs their new scripts' inits: a scene whose script is no longer the
    // one compiled here was initialised there. The old scripts wait in the
    // limbo until the frame ends, so no new script can take their address.
    std::vector<HoScriptContext*> compiled;
    for (HoScene* scene : scenes)
        compiled.push_back(scene->script);
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i]->script != nullptr && scenes[i]->script == compiled[i])
            scenes[i]->script->runInitialization();
    }
    // A scene rebuilt by an init is clean and took its start-up step in the
    // rebuild: neither the saved state nor a second start-up goes over it.
    std::vector<bool> rebuilt(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i)
        rebuilt[i] = scenes[i]->script != compiled[i];
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (!rebuilt[i])
            scenes[i]->loadSavedState();
    }

    restoreContentScenes(content, active, main);
    if (content != nullptr)
        content->bindInitializedStateAgain(scenes);
    for (HoScene* scene : scenes) {
        if (scene->script != nullptr)
            scene->script->relinkFunctionReferences();
    }
    // The content's start-up step came before this tree was there: each
    // scene takes it now, after its init, as the start-up's scenes did.
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (!rebuilt[i])
            scenes[i]->onContentStartup();
    }
}

void HoScene::restoreContentScenes(HoContent* content, HoScene* active, HoScene* main)
{
    if (content == nullptr)
        return;
    content->setActiveScene(active);
    HoScene* global = content->globalScene();
    if (global != nullptr && global->script != nullptr) {
        HoScriptVariable* value = global->script->getVariable("##active_scene");
        if (value != nullptr && value->value != nullptr)
            value->value->setScene(active);
    }
    content->setMainScene(main);
}

void HoScene::unload()
{
    if (!loaded)
        return;
    // What other scenes keep of this tree goes when each scene's loaded
    // state goes (clear, below): compiled words keep the names of what they
    // point to until the tree loads again, other values become none.
    if (content != nullptr) {
        std::vector<HoScene*> children;
        for (HoScene* scene : content->scenes()) {
            if (scene != nullptr && scene != this && scene->parentScene == this)
                children.push_back(scene);
        }
        for (HoScene* child : children)
            child->unload();
    }

    // Closures other scenes made for this scene's tasks run now: their tasks
    // go with this scene's script. One waiting in its own script's lists is
    // taken out and freed after its run. One held elsewhere (by an element
    // of any scene, an effect, another script's queue) stays there, cut
    // loose, for its holder to free: a new closure takes over its run. A
    // closure that makes new ones for this scene cannot keep the unload
    // going: past the bound they are dropped.
    int ran = 0;
    while (closures.count > 0) {
        HoScriptClosure* closure = closures.takeAt(closures.count - 1);
        if (closure == nullptr)
            continue;
        HoScriptContext* maker = closure->context;
        bool taken = maker != nullptr && (maker->timedClosures.remove(closure) != nullptr ||
                                          maker->waitClosures.remove(closure) != nullptr);
        HoScriptClosure* runner = taken ? closure : closure->takeOverRun();
        if (ran++ < HoScriptContext::kMaxFlushedClosures)
            runner->run();
        HoScriptContext::finishClosure(runner);
    }

    releaseResources();
    // What the elements and the script still hold goes back before they are
    // freed: nothing could give it back afterwards.
    if (resourcesHeld)
        unloadResources();
    loaded = false;
    // What the content still points at (the pointer's last hover, a drag,
    // the hand, an overlay's opener) lets go in clear's sweep.
    clear();
    layoutLoaded = false;
    beingSaved.store(false, std::memory_order_release);
}

void HoScene::loadSavedState()
{
    HoXmlArchive* archive = content != nullptr ? content->xmlArchive() : nullptr;
    if (archive == nullptr)
        return;
    waitWhileBeingSaved();
    pugi::xml_node previousCursor = archive->cursor;
    bool previousSaving = archive->saving;
    bool previousResolving = archive->resolving;
    const char* documentName = name != nullptr ? name : "";
    pugi::xml_document* document = archive->loadSceneDocument(documentName);
    if (document != nullptr && document->first_child()) {
        archive->cursor = document->first_child();
        archive->serializeScene(this);
    }
    archive->sceneDocuments.erase(documentName);
    archive->cursor = previousCursor;
    archive->saving = previousSaving;
    archive->resolving = previousResolving;
}

// --- Resources -------------------------------------------------------------------------

bool HoScene::isRunTimeLoading() const
{
    HoScriptVariable* variable = script != nullptr ? script->findVariable("#runtime_loading") : nullptr;
    return variable != nullptr && variable->value != nullptr && variable->value->isNumber() &&
           variable->value->number == 1.0f;
}

std::vector<HoScene*> HoScene::resourceChildren() const
{
    std::vector<HoScene*> children;
    if (content == nullptr)
        return children;
    for (HoScene* scene : content->scenes()) {
        if (scene == nullptr || scene == this || scene->parentScene != this)
            continue;
        if (!scene->isLockedOnOpen() && (scene->isZoomZone || !scene->isGameplay))
            children.push_back(scene);
    }
    return children;
}

void HoScene::loadResources()
{
    // A fade target naming this scene back, or a parent loop, would recurse
    // without end.
    if (loadingResources_)
        return;
    FlagScope busy(loadingResources_);
    if (lazy && !loaded)
        load();
    resourcesHeld = true;

    HoScriptVariable* fadeTo = script != nullptr ? script->findVariable("#e_fade_to_scene") : nullptr;
    HoScene* target = fadeTo != nullptr && fadeTo->value != nullptr ? fadeTo->value->getScene() : nullptr;
    if (target != nullptr && target != this && target->parentScene == nullptr && !target->resourcesHeld) {
        target->loadResources();
        fadeTargetScene = target;
    }

    HoScene* pointers = content != nullptr ? content->findScene("pointers") : nullptr;
    if (!isRunTimeLoading() || this == pointers) {
        for (ESceneElement* element : elements())
            element->loadResources();
        for (ESceneElement* copy : effectCopies)
            copy->loadResources();
    }
    if (script != nullptr && script->topBlock != nullptr)
        script->topBlock->preloadSounds(script);
    for (HoScene* child : resourceChildren())
        child->loadResources();
}

void HoScene::deleteElementEffects(bool drawnOnly)
{
    ENamedArray<ESceneElement*>& array = elements();
    for (int i = array.count - 1; i >= 0; --i) {
        if (i >= array.count)
            continue;
        ESceneElement* element = array.items[i];
        if (element != nullptr && (!drawnOnly || element->loadedByDrawing))
            element->deleteEffects();
    }
}

void HoScene::unloadResources()
{
    if (loadingResources_)
        return;
    FlagScope busy(loadingResources_);
    bool runTime = isRunTimeLoading();
    if (resourcesHeld || runTime) {
        // Effects go first, by index from the end: ending a ghost or shine
        // takes its copies out of the scene.
        deleteElementEffects(runTime);
        auto unload = [runTime](ESceneElement* element) {
            if (!runTime) {
                element->unloadResources();
            } else if (element->loadedByDrawing) {
                element->unloadResources();
                element->loadedByDrawing = false;
            } else {
                // Not drawn yet, but `render` may have made it a picture
                // and `set_font` taken it a font.
                element->releaseRenderTarget();
                element->releaseFont();
            }
        };
        for (ESceneElement* element : elements())
            unload(element);
        // The copies of effects that run on (their owners not drawn yet).
        for (ESceneElement* copy : effectCopies)
            unload(copy);
        resourcesHeld = false;
        if (script != nullptr)
            script->releaseSounds();
    }
    for (HoScene* child : resourceChildren())
        child->unloadResources();
    HoScene* target = fadeTargetScene;
    if (target != nullptr && target->resourcesHeld && (content == nullptr || target != content->transitionTarget())) {
        fadeTargetScene = nullptr;
        target->unloadResources();
    }
}

void HoScene::acquireResources()
{
    if (lazy && !loaded)
        load();
    if (customSystemMode && !customResourcesHeld) {
        loadResources();
        customResourcesHeld = true;
        return;
    }
    if (isLockedOnOpen())
        loadResources();
}

void HoScene::releaseResources()
{
    if (customSystemMode && customResourcesHeld) {
        unloadResources();
        customResourcesHeld = false;
        return;
    }
    if (isLockedOnOpen() || isRunTimeLoading())
        unloadResources();
}

// --- Steps -------------------------------------------------------------------------------

void HoScene::fireSignal(const char* signalName)
{
    if (script == nullptr)
        return;
    if (HoScriptSignal* signal = script->getSignal(signalName))
        signal->fired = true;
}

void HoScene::settleOnLeaving(bool runElementCallbacks)
{
    leaving = true;
    if (script != nullptr)
        script->flushTimedClosures();
    // A callback may clone elements; the elements of now are settled. It may
    // also end a shine or ghost, whose copies leave the list (and wait in
    // the limbo): those are passed over.
    std::vector<ESceneElement*> settled(elements().begin(), elements().end());
    for (ESceneElement* element : settled) {
        if (runElementCallbacks && !elements().contains(element))
            continue;
        if (!runElementCallbacks) {
            element->dropPendingClosures();
            continue;
        }
        runAndFinish(this, takeCallback(element, element->animationEndClosure,
                                        ESceneElement::kBorrowedAnimationEndClosure));
        runAndFinish(this, takeCallback(element, element->fadeEndClosure, ESceneElement::kBorrowedFadeEndClosure));
        element->afterAnimatePending = false;
        runAndFinish(this, takeCallback(element, element->afterAnimateClosure,
                                        ESceneElement::kBorrowedAfterAnimateClosure));
    }
    leaving = false;
}

void HoScene::silenceHoverSounds()
{
    for (ESceneElement* element : elements()) {
        HoSound* hum = element->hoverSound;
        element->hoverTargetLevel = 0.0f;
        element->hoverSoundLevel = 0.0f;
        if (hum == nullptr || hum->hoverOwner != element)
            continue;
        if (hum->isPlaying())
            hum->stop();
        hum->hoverOwner = nullptr;
    }
}

void HoScene::onEnter()
{
    acquireResources();
    if (camera != nullptr)
        camera->resetView();
    fireSignal("enter");
    for (ESceneElement* element : elements()) {
        if (element->currentTime > 0.0f)
            element->currentTime = 0.0f;
        if (element->renderable != nullptr)
            element->hoverLevel = 0.0f;
    }
}

void HoScene::onEntered() { fireSignal("entered"); }

void HoScene::onLeaving() { fireSignal("leaving"); }

void HoScene::onLeave()
{
    releaseResources();
    fireSignal("leave");
    settleOnLeaving(false);
    silenceHoverSounds();
    // The item in hand was taken for this scene.
    if (content != nullptr)
        content->setHandItem(nullptr);
}

void HoScene::onOpen()
{
    acquireResources();
    fireSignal("open");
    for (ESceneElement* element : elements()) {
        if (element->renderable != nullptr)
            element->hoverLevel = 0.0f;
    }
}

void HoScene::onOpened() { fireSignal("opened"); }

void HoScene::onClose() { fireSignal("close"); }

void HoScene::onClosed()
{
    releaseResources();
    fireSignal("closed");
    settleOnLeaving(true);
    silenceHoverSounds();
}

// --- Settling before a save ----------------------------------------------------------------

int HoScene::flushPendingCompletions() { return flushPendingCompletions(HoScriptClosure::madeSoFar()); }

int HoScene::flushPendingCompletions(std::uint64_t madeUpTo)
{
    enum class Pending { kNone, kTimed, kAnimationEnd, kAfter };
    auto due = [madeUpTo](const HoScriptClosure* closure) { return closure != nullptr && closure->made <= madeUpTo; };
    int ran = 0;
    for (;;) {
        Pending kind = Pending::kNone;
        float soonest = static_cast<float>(kSettleHorizonTicks);
        HoScriptClosure* timed = nullptr;
        ESceneElement* owner = nullptr;
        if (script != nullptr) {
            for (HoScriptClosure* closure : script->timedClosures) {
                if (due(closure) && static_cast<float>(closure->countdown) < soonest) {
                    soonest = static_cast<float>(closure->countdown);
                    kind = Pending::kTimed;
                    timed = closure;
                }
            }
        }
        for (ESceneElement* element : elements()) {
            if (element->afterAnimatePending && element->afterAnimateClosure == nullptr)
                element->afterAnimatePending = false;
            if (due(element->animationEndClosure)) {
                float distance = std::fabs(static_cast<float>(element->animateTo) - element->currentTime);
                if (distance < soonest) {
                    soonest = distance;
                    kind = Pending::kAnimationEnd;
                    owner = element;
                }
            }
            if (due(element->afterAnimateClosure)) {
                float remaining = ticksToLoopEnd(element);
                if (remaining < soonest) {
                    soonest = remaining;
                    kind = Pending::kAfter;
                    owner = element;
                }
            }
        }
        if (kind == Pending::kNone)
            break;
        // A copy's callback is only forgotten (its source runs it), so it
        // does not count.
        switch (kind) {
        case Pending::kTimed:
            script->timedClosures.remove(timed);
            runAndFinish(this, timed);
            ++ran;
            break;
        case Pending::kAnimationEnd:
            if (HoScriptClosure* closure = takeCallback(owner, owner->animationEndClosure,
                                                        ESceneElement::kBorrowedAnimationEndClosure)) {
                runAndFinish(this, closure);
                ++ran;
            }
            break;
        case Pending::kAfter:
            owner->afterAnimatePending = false;
            if (HoScriptClosure* closure = takeCallback(owner, owner->afterAnimateClosure,
                                                        ESceneElement::kBorrowedAfterAnimateClosure)) {
                // It waits in the script's queue like a timed closure due now.
                if (script != nullptr) {
                    closure->countdown = 0;
                    script->timedClosures.add(closure);
                } else {
                    runAndFinish(this, closure);
                }
                ++ran;
            }
            break;
        case Pending::kNone:
            break;
        }
    }
    return ran;
}
