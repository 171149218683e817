// The content's fixed 10 ms tick: how many ticks a frame runs, the order of
// the steps inside one tick, which scenes and scripts are live in each step,
// the choice of the active scene and the busy counters and flags.
//
// The order matters to the scripts: the signals raised by updateActiveScene
// are seen by the script passes of the same tick, the wheel signals by those
// of the next one, and a key press polled before the frame is seen by the
// first tick only, because the input edges end with every tick.
//
// The steps that belong to other parts of the content (transitions, mini
// scenes, input, the inventory bar, pointers, music, autosave) live in
// their own files; this one keeps the order and the steps that walk the live
// scenes, elements and scripts.
#include "Gameplay/HoContent.h"
#include "Gameplay/HoRetired.h"
#include "Gameplay/HoSceneIho.h"

#include "Core/HoResourceManager.h"
#include "Game/HoInput.h"
#include "Game/Strova.h"
#include "Kit/Video/KVideoManager.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptSignal.h"

#include <algorithm>

namespace {

bool isNumberOne(const EValue* value) { return value != nullptr && value->isNumber() && value->number == 1.0f; }

bool isNonZeroNumber(const EValue* value) { return value != nullptr && value->isNumber() && value->number != 0.0f; }

template <typename T>
void appendOnce(std::vector<T*>& list, T* item)
{
    if (item != nullptr && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

HoScene* topmostScene(const EArray<EMiniSceneInfo*>& stack)
{
    EMiniSceneInfo* record = stack.count > 0 ? stack.items[stack.count - 1] : nullptr;
    return record != nullptr ? record->scene : nullptr;
}

void appendStackScenes(std::vector<HoScene*>& scenes, const EArray<EMiniSceneInfo*>& stack)
{
    for (int i = 0; i < stack.count; ++i) {
        if (stack.items[i] != nullptr)
            appendOnce(scenes, stack.items[i]->scene);
    }
}

void raiseSignal(HoScriptContext* script, const char* signalName)
{
    if (script == nullptr)
        return;
    if (HoScriptSignal* signal = script->getSignal(signalName))
        signal->fireNext = true;
}

void raiseSignal(HoScene* scene, const char* signalName)
{
    if (scene != nullptr)
        raiseSignal(scene->script, signalName);
}

} // namespace

// --- Frame -------------------------------------------------------------------------

void HoContent::update(int grantedTicks)
{
    int ticks = grantedTicks;
    if (forcedTickCount_ > 0) {
        ticks = forcedTickCount_;
        forcedTickCount_ = 0;
    }
    for (int i = 0; i < ticks; ++i) {
        // The display mode and the sound volumes follow the options every
        // tick, except while a content is being built: a display switch then
        // would stall the frames the loading screen is drawn in.
        if (engine_ != nullptr && !engine_->isLoading())
            engine_->updateFullscreenState();
        forEachActiveScene(&HoScene::applyAllAnimations);
        tick();
        // A content waiting to replace this one takes over at the switch
        // step; nothing more of this content may run before it does.
        if (engine_ != nullptr && transitionState_ == kTransitionSwitch && engine_->pendingContent() != nullptr)
            break;
    }
}

void HoContent::tick()
{
    HoLifetimeBusy busy(this);
    const bool outerTick = ticking_;
    ticking_ = true;
    ++tickCounter_;
    updateVideoClips();
    updateTransition();
    updateMiniScenes();
    updateActiveScene();
    preTickLiveElements();
    handleInput();
    runScriptPasses();
    handleMiss();
    updateEffects();
    tickLiveScenes();
    updateInventoryScroll();
    updatePointerLights();
    updateLiveSoundVolumes();
    updateSounds();
    handleMouseWheel();
    tickTickables();
    endInputEdges();
    releaseFinishedSounds();
    if (lazyLoad_)
        tickAutosave();
    reportSaveWriterFailure();
    ticking_ = outerTick;
}

// --- Busy counters and the active scene ---------------------------------------------

void HoContent::turnBusyCountsIntoFlags()
{
    isBusy_ = blockingCount_ > 0;
    isBusyBeyondTransition_ = blockingCount_ > transitionBlockCount_ || completedTaskCount_ > 0 || activityCount_ > 0;
    hasCompletedTasks_ = completedTaskCount_ > 0;
    blockingCount_ = 0;
    transitionBlockCount_ = 0;
    completedTaskCount_ = 0;
    activityCount_ = 0;
}

void HoContent::updateActiveScene()
{
    turnBusyCountsIntoFlags();
    if (transitionState_ != kTransitionIdle) {
        blockingCount_ = 1;
        transitionBlockCount_ = 1;
    }
    for (const EMiniSceneStack* stack : {&bottomStack_, &topStack_}) {
        for (int i = 0; i < stack->count; ++i) {
            if (stack->items[i] != nullptr && stack->items[i]->state != EMiniSceneInfo::kStateOpen)
                ++blockingCount_;
        }
    }

    HoScene* next = mainScene_;
    if (topStack_.count > 0)
        next = topmostScene(topStack_);
    else if (bottomStack_.count > 0)
        next = topmostScene(bottomStack_);
    if (activeScene_ != nullptr && activeScene_ != next) {
        // An overlay that lets the scene below run leaves its videos playing.
        if (next == nullptr || !isNumberOne(next->nonBlocking))
            pauseSceneVideos(activeScene_);
        if (next != nullptr)
            resumeSceneVideos(next);
    }
    activeScene_ = next;

    HoScriptContext* global = globalScript();
    if (global == nullptr)
        return;
    HoScriptVariable* published = global->findVariable("##active_scene");
    if (published == nullptr) {
        // A built-in global: never written into saves.
        published = global->getVariable("##active_scene");
        if (published != nullptr)
            published->saved = false;
    }
    if (published != nullptr && published->value != nullptr)
        published->value->setScene(activeScene_);
    raiseSignal(global, isBusy_ ? "waiting" : "idle");
    raiseSignal(global, "always");
}

bool HoContent::isMiniSceneCoveringMain() const
{
    for (const EMiniSceneStack* stack : {&bottomStack_, &topStack_}) {
        for (int i = 0; i < stack->count; ++i) {
            const EMiniSceneInfo* record = stack->items[i];
            if (record != nullptr && record->scene != nullptr && record->progress >= 1.0f &&
                !isNonZeroNumber(record->scene->nonBlocking))
                return true;
        }
    }
    return false;
}

float HoContent::overlayDimming() const
{
    float dimming = 0.0f;
    for (const EMiniSceneStack* stack : {&bottomStack_, &topStack_}) {
        for (int i = 0; i < stack->count; ++i) {
            const EMiniSceneInfo* record = stack->items[i];
            if (record != nullptr && record->scene != nullptr && !record->scene->openedTransparent)
                dimming = std::max(dimming, record->progress);
        }
    }
    return std::clamp(dimming, 0.0f, 1.0f);
}

bool HoContent::isHudLive() const { return mainScene_ != nullptr && !isNonZeroNumber(mainScene_->noHud); }

bool HoContent::isPaused() const { return isNumberOne(gameSceneValue("##paused")); }

HoScriptContext* HoContent::globalScript() const { return globalScene_ != nullptr ? globalScene_->script : nullptr; }

EValue* HoContent::gameSceneValue(const char* variableName) const
{
    if (globalScene_ == nullptr || globalScene_->script == nullptr)
        return nullptr;
    HoScriptVariable* variable = globalScene_->script->findVariable(variableName);
    return variable != nullptr ? variable->value.get() : nullptr;
}

// --- Live scenes ----------------------------------------------------------------------

void HoContent::collectLiveElementScenes(std::vector<HoScene*>& scenes) const
{
    appendOnce(scenes, globalScene_);
    appendOnce(scenes, mainScene_);
    appendStackScenes(scenes, bottomStack_);
    if (isHudLive())
        appendOnce(scenes, hudScene_);
    appendOnce(scenes, inventoryScene_);
    appendStackScenes(scenes, topStack_);
    appendOnce(scenes, overHudScene_);
    appendOnce(scenes, systemMessagesScene_);
    appendOnce(scenes, pointersScene_);
}

void HoContent::collectActiveScenes(std::vector<HoScene*>& scenes) const
{
    appendOnce(scenes, globalScene_);
    if (isPaused()) {
        // Only the topmost overlay and the system layers run while paused.
        appendOnce(scenes, topStack_.count > 0 ? topmostScene(topStack_) : topmostScene(bottomStack_));
    } else {
        if (mainScene_ != nullptr && !isMiniSceneCoveringMain()) {
            // During a fade into its target, the target runs under the main scene.
            HoScriptVariable* fadeTo =
                mainScene_->script != nullptr ? mainScene_->script->findVariable("#e_fade_to_scene") : nullptr;
            HoScene* fadeTarget = fadeTo != nullptr && fadeTo->value != nullptr ? fadeTo->value->getScene() : nullptr;
            if (transitionTarget_ != nullptr && transitionTarget_ == fadeTarget)
                appendOnce(scenes, transitionTarget_);
            appendOnce(scenes, mainScene_);
        }
        appendStackScenes(scenes, bottomStack_);
        if (isHudLive())
            appendOnce(scenes, hudScene_);
        appendStackScenes(scenes, topStack_);
    }
    appendOnce(scenes, overHudScene_);
    appendOnce(scenes, systemMessagesScene_);
    appendOnce(scenes, pointersScene_);
    if (transitionProgress_ < 1.0f) {
        EValue* transitionScene = gameSceneValue("##transition_scene");
        appendOnce(scenes, transitionScene != nullptr ? transitionScene->getScene() : nullptr);
    }
}

void HoContent::collectActiveScripts(std::vector<HoScriptContext*>& scripts) const
{
    std::vector<HoScene*> scenes;
    appendOnce(scenes, globalScene_);
    // An overlay that does not block lets the main scene's script run on.
    if (activeScene_ != nullptr && activeScene_ != mainScene_ && activeScene_->nonBlocking != nullptr &&
        activeScene_->nonBlocking->isNumber() && activeScene_->nonBlocking->number > 0.0f)
        appendOnce(scenes, mainScene_);
    appendOnce(scenes, activeScene_);
    if (isHudLive())
        appendOnce(scenes, hudScene_);
    appendOnce(scenes, inventoryScene_);
    appendOnce(scenes, overHudScene_);
    appendOnce(scenes, systemMessagesScene_);
    appendOnce(scenes, pointersScene_);
    for (HoScene* scene : scenes)
        appendOnce(scripts, scene->script);
}

void HoContent::forEachActiveScene(SceneOperation operation)
{
    // Gathered first: an operation may open or close overlays.
    std::vector<HoScene*> scenes;
    collectActiveScenes(scenes);
    for (HoScene* scene : scenes)
        (scene->*operation)();
}

void HoContent::forEachActiveScript(ScriptOperation operation)
{
    std::vector<HoScriptContext*> scripts;
    collectActiveScripts(scripts);
    for (HoScriptContext* script : scripts)
        (script->*operation)();
}

void HoContent::forEachLiveElement(void (ESceneElement::*operation)())
{
    std::vector<HoScene*> scenes;
    collectLiveElementScenes(scenes);
    for (HoScene* scene : scenes) {
        ENamedArray<ESceneElement*>& elements = scene->elements();
        for (int i = 0; i < elements.count; ++i) {
            if (ESceneElement* element = elements.items[i])
                (element->*operation)();
        }
    }
}

void HoContent::preTickLiveElements() { forEachLiveElement(&ESceneElement::preTick); }

void HoContent::updateLiveSoundVolumes() { forEachLiveElement(&ESceneElement::updateSoundVolume); }

// --- Steps of the tick ---------------------------------------------------------------

void HoContent::runScriptPasses()
{
    forEachActiveScript(&HoScriptContext::tickTimedClosures);
    forEachActiveScript(&HoScriptContext::advanceSignals);
    forEachActiveScript(&HoScriptContext::resumeSignalWaits);
    forEachActiveScript(&HoScriptContext::runMainBlock);
    forEachActiveScript(&HoScriptContext::endFrameSignals);
}

void HoContent::updateEffects()
{
    if (!isPaused()) {
        if (mainScene_ != nullptr && mainScene_->noHud != nullptr && !isNonZeroNumber(mainScene_->noHud)) {
            if (activeScene_ != nullptr) {
                if (!mainScene_->isHiddenObject)
                    fadeInventoryItems();
                updatePickingAnimations();
            }
            updateHudMessage();
        }
        updateOverclickParticle();
        updateParticles();
    }
    advanceHudCounters();
}

void HoContent::tickLiveScenes() { forEachActiveScene(&HoScene::tick); }

void HoContent::handleMouseWheel()
{
    int wheel = engine_ != nullptr ? engine_->input().wheel() : 0;
    if (wheel > 0)
        raiseSignal(activeScene_, "mouse_wheel_up");
    else if (wheel < 0)
        raiseSignal(activeScene_, "mouse_wheel_down");
}

void HoContent::tickTickables()
{
    // By index: a tickable may add others, which then tick in this pass.
    for (int i = 0; i < tickables_.count; ++i) {
        if (ETickable* tickable = tickables_.items[i])
            tickable->tick();
    }
}

void HoContent::endInputEdges()
{
    if (engine_ != nullptr)
        engine_->input().endTick();
}

void HoContent::releaseFinishedSounds()
{
    if (engine_ != nullptr)
        engine_->resources().releaseFinishedSounds();
}

// Clip clocks follow the ticks, never the wall clock.
void HoContent::updateVideoClips()
{
    if (KVideoManager* videos = engine_ != nullptr ? engine_->videoManager() : nullptr)
        videos->update(0.01f);
}

void HoContent::pauseSceneVideos(HoScene* scene)
{
    if (scene != nullptr)
        scene->pauseVideos();
}

void HoContent::resumeSceneVideos(HoScene* scene)
{
    if (scene != nullptr)
        scene->resumeVideos();
}
