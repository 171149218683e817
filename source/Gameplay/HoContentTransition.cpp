// Scene transitions: the content's way from one main scene to the next.
//
// States: 0 idle, 1 fade-out, 2 switch step, 3 fade-in, 4 transition scene
// (set by the engine while it switches contents), 5 waiting for the cutscene
// music to end. The tick calls updateTransition once; a state that finishes
// its work early hands over to the next one in the same tick where the
// players would otherwise see a frame with nothing changed (the first fade-in
// step after the switch, the first fade-out step after the music wait).
//
// Fades are counted in whole ticks; their lengths come from the scenes'
// "#close_time" and "#open_time" in seconds. A second goto while a fade runs
// continues from the current level, so the picture never jumps back to full
// brightness.
#include "Gameplay/HoContent.h"

#include "Core/HoConfiguration.h"
#include "Core/HoMessages.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoSound.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContentSettings.h"
#include "Kit/KWindow.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int kDefaultFadeTicks = 50;

bool isNonZeroNumber(const EValue* value) { return value != nullptr && value->isNumber() && value->number != 0.0f; }

// The hud leaves and enters with a main scene that has a bound "#no_hud"
// holding anything but a non-zero number; an unbound one leaves it alone.
bool hudFollows(const HoScene* scene)
{
    return scene != nullptr && scene->noHud != nullptr && !isNonZeroNumber(scene->noHud);
}

// A fade length in ticks from a scene time in seconds: unbound gives the
// default, a value that is no number gives 0, and the result is at least 1.
// The product stays in single precision: scripts hold times as floats, and
// 1.255 s must give 126 ticks as it always has.
int fadeTicks(const EValue* seconds)
{
    if (seconds == nullptr)
        return kDefaultFadeTicks;
    float ticks = seconds->numberOr(0.0f) * 100.0f;
    if (!std::isfinite(ticks))
        return 1;
    // Clamped before rounding: a huge time must not overflow the tick count.
    return static_cast<int>(std::lround(std::clamp(ticks, 1.0f, 1.0e9f)));
}

// A scene variable's value, without making it.
const EValue* sceneValue(const HoScene* scene, const char* variableName)
{
    if (scene == nullptr || scene->script == nullptr)
        return nullptr;
    HoScriptVariable* variable = scene->script->findVariable(variableName);
    return variable != nullptr ? variable->value.get() : nullptr;
}

// The scene an element leads to: a portal's scene, or a minigame entrance's.
HoScene* gotoSceneOf(ESceneElement* element)
{
    if (element == nullptr)
        return nullptr;
    if (element->portalScene != nullptr)
        return element->portalScene;
    ENamedValue* target = element->getNamedValue("goto_scene", false);
    return target != nullptr ? target->value.getScene() : nullptr;
}

// Loads every scene the elements of scene lead to, so the next step of the
// player finds it ready; scenes marked for unloading stay as they are.
void loadNeighbours(HoScene* scene)
{
    if (scene == nullptr)
        return;
    // Loading may add elements to the scene's lists: gather first.
    std::vector<HoScene*> targets;
    for (ESceneElement* element : scene->elements()) {
        HoScene* target = gotoSceneOf(element);
        if (target != nullptr && target != scene && !target->unloadMark &&
            std::find(targets.begin(), targets.end(), target) == targets.end())
            targets.push_back(target);
    }
    for (HoScene* target : targets)
        target->load();
}

void truncateTowardZero(int& out, float value)
{
    out = std::isfinite(value) ? static_cast<int>(std::clamp(value, -1.0e9f, 1.0e9f)) : 0;
}

} // namespace

HoScene* HoContent::fadeTargetOf(const HoScene* scene)
{
    const EValue* target = sceneValue(scene, "#e_fade_to_scene");
    return target != nullptr ? target->getScene() : nullptr;
}

HoScene* HoContent::transitionScene() const
{
    const EValue* value = globals_.transitionSceneValue;
    if (value == nullptr)
        value = gameSceneValue("##transition_scene");
    return value != nullptr ? value->getScene() : nullptr;
}

// --- Starting a transition -------------------------------------------------------------

void HoContent::gotoScene(HoScene* target, ESceneElement* zoomElement)
{
    // Leaving fires scripts; a goto they make must not restart this one.
    if (gotoRunning_)
        return;
    gotoRunning_ = true;
    // Closing runs the overlays' hooks, which may take the element gone
    // through away (a `goto_clean` of its scene): it is read again after.
    HoKept<ESceneElement> through(zoomElement);
    closeMiniScenes();
    zoomElement = through;

    // Going again to the scene already pending changes nothing.
    if (transitionTarget_ != nullptr && transitionTarget_ == target) {
        gotoRunning_ = false;
        return;
    }

    transitionTarget_ = target;
    zoomElement_ = zoomElement;
    if (mainScene_ == nullptr) {
        transitionState_ = kTransitionSwitch;
    } else {
        transitionTick_ = 0;
        transitionLength_ = fadeTicks(mainScene_->closeTime);
        if (transitionProgress_ != 1.0f) {
            float fromLevel = static_cast<float>(transitionLength_) -
                              static_cast<float>(transitionLength_) * std::clamp(transitionProgress_, 0.0f, 1.0f);
            truncateTowardZero(transitionTick_, fromLevel);
        }
        mainScene_->onLeaving();
        itemTooltipTimer_ = 0.0f;
        // A fade-in being interrupted ends its fade-out at the next step.
        if (transitionState_ == kTransitionFadeIn)
            transitionTick_ = transitionLength_ - 1;

        const EValue* skipped = sceneValue(mainScene_, "#e_cutscene_skipped");
        bool waitForMusic = mainScene_->isCutscene &&
                            contentsettings::switchValue(engine_, "wait_for_cutscene_music", 0) == 1 &&
                            !(skipped != nullptr && skipped->isNumber() && skipped->number == 1.0f) &&
                            fadeTargetOf(mainScene_) != target;
        transitionState_ = waitForMusic ? kTransitionCutsceneMusic : kTransitionFadeOut;
    }
    if (target != nullptr)
        playSceneMusic(target);
    addBlockingCount();
    gotoRunning_ = false;
}

// --- The state machine ------------------------------------------------------------------

void HoContent::updateTransition()
{
    // Whatever else holds the game (effects, messages, completed tasks)
    // finishes before the scene changes.
    if (isBusyBeyondTransition_)
        return;
    if (transitionState_ == kTransitionScene && stepTransitionScene())
        return;
    if (transitionState_ == kTransitionSwitch && switchToPendingScene())
        return;
    if (transitionState_ == kTransitionCutsceneMusic) {
        HoSound* music = currentMusic_;
        if (music == nullptr || music->loops() || music->kitSound() == nullptr || !music->isPlaying())
            transitionState_ = kTransitionFadeOut;
    }
    if (transitionState_ == kTransitionFadeOut) {
        stepFadeOut();
        applyTransitionZoom();
    }
    if (transitionState_ == kTransitionFadeIn)
        stepFadeIn();
}

void HoContent::stepFadeOut()
{
    HoScene* fadeTarget = fadeTargetOf(mainScene_);
    if (transitionTick_ == 0 && fadeTarget != nullptr && transitionTarget_ == fadeTarget) {
        if (lazyLoad_ && !singleScene_)
            loadNeighbours(fadeTarget);
        if (fadeTarget->script != nullptr) {
            if (HoScriptFunction* function = fadeTarget->script->getFunction("e_fun_fade_to_scene"))
                function->call(false, nullptr);
        }
        if (isMusicChangePending())
            sceneMusicStarted_ = true;
    }

    ++transitionTick_;
    if (transitionTick_ < transitionLength_) {
        transitionProgress_ = 1.0f - static_cast<float>(transitionTick_) / static_cast<float>(transitionLength_);
        return;
    }

    if (hudScene_ != nullptr && hudFollows(mainScene_))
        hudScene_->onLeave();
    if (mainScene_ != nullptr)
        mainScene_->onLeave();
    // Overlays go at once; the records are gathered first since closing
    // takes them off their stacks.
    std::vector<HoScene*> overlays;
    for (const EMiniSceneStack* stack : {&topStack_, &bottomStack_}) {
        for (int i = 0; i < stack->count; ++i) {
            if (stack->items[i] != nullptr && stack->items[i]->scene != nullptr)
                overlays.push_back(stack->items[i]->scene);
        }
    }
    for (HoScene* overlay : overlays)
        closeScene(overlay, 0);
    // Fading into the target keeps the level: the target is drawn under the
    // fading scene and simply stays.
    if (transitionTarget_ == nullptr || transitionTarget_ != fadeTarget)
        transitionProgress_ = 0.0f;
    transitionState_ = kTransitionSwitch;
}

void HoContent::applyTransitionZoom()
{
    if (mainScene_ == nullptr || zoomElement_ == nullptr || mainScene_->camera == nullptr)
        return;
    float zoom = contentsettings::number(engine_, "scenes.transition.camera_zoom", 2.0f);
    const char* override = nullptr;
    if (transitionTarget_ != nullptr && transitionTarget_->isHiddenObject)
        override = "scenes.transition_ho.camera_zoom";
    else if (transitionTarget_ != nullptr && transitionTarget_->isMiniGame)
        override = "scenes.transition_mg.camera_zoom";
    if (override != nullptr) {
        if (const HoConfigurationValue* value = contentsettings::find(engine_, override)) {
            // A word in the override leaves the general zoom.
            float wanted = value->number(zoom);
            if (wanted > 0.0f)
                zoom = wanted;
        }
    }
    if (!(zoom > 0.0f))
        return;

    const HoScreenMetrics& screen = screenMetrics();
    float p = transitionProgress_;
    float ex = zoomElement_->cx.numberOr(0.0f);
    float ey = zoomElement_->cy.numberOr(0.0f);
    float cameraZoom = (1.0f - zoom) * p + zoom;
    float x = (screen.offsetX + screen.halfWidth - ex) * p + ex;
    float y = (screen.offsetY + screen.halfHeight - ey) * p + ey;
    // The zoom centre stays where the zoomed picture still covers the screen.
    x = std::min(x, screen.offsetX + screen.halfWidth * cameraZoom);
    x = std::max(x, screen.offsetX + screen.width - screen.halfWidth * cameraZoom);
    y = std::min(y, screen.offsetY + screen.halfHeight * cameraZoom);
    y = std::max(y, screen.offsetY + screen.height - screen.halfHeight * cameraZoom);
    HoSceneCamera* camera = mainScene_->camera;
    camera->zoom = cameraZoom;
    camera->zoomCentreX = x;
    camera->zoomCentreY = y;

    if (cameraBounceEnabled_) {
        ENamedValue* block = zoomElement_->getNamedValue("block_bounce", false);
        if (block == nullptr || !isNonZeroNumber(&block->value))
            camera->updateBounce(p);
    }
}

bool HoContent::switchToPendingScene()
{
    stopTransientEffects();
    HoScene* fadeTarget = fadeTargetOf(mainScene_);
    bool fadingToTarget = fadeTarget != nullptr && transitionTarget_ == fadeTarget;

    // A transition scene holds the switch for its time.
    HoScene* shown = transitionScene();
    if (!fadingToTarget && transitionTarget_ != nullptr && shown != nullptr) {
        if (switchCountdown_ == -1) {
            const EValue* seconds = sceneValue(shown, "#transition_scene_time");
            truncateTowardZero(switchCountdown_, seconds != nullptr ? seconds->numberOr(0.0f) * 100.0f : 0.0f);
            switchCountdown_ = std::max(switchCountdown_, 0);
            return true;
        }
        if (switchCountdown_ > 0) {
            --switchCountdown_;
            return true;
        }
    }
    switchCountdown_ = -1;

    // A scene switch never overlaps with a content being built: the build
    // ends first. The content it leaves waiting takes over at this step, as
    // the frame hands it over at any switch step; entering a scene of this
    // content instead would leave it waiting, and every later switch refused.
    if (engine_ != nullptr) {
        engine_->waitForContentSwitch();
        if (engine_->pendingContent() != nullptr && engine_->currentContent() == this)
            return true;
    }
    if (transitionTarget_ == nullptr)
        transitionTarget_ = startupScene();

    if (HoScene* old = mainScene_) {
        // System scenes keep their resources for the whole content.
        if (old->isSystem)
            pauseSceneVideos(old);
        else
            old->unloadResources();
    }
    setMainScene(transitionTarget_);
    transitionTarget_ = nullptr;

    // Entering a gameplay scene saves, the first one of a content included:
    // the tick has not picked an active scene yet then, and waiting for one
    // would leave a player who plays a single location after a content
    // change without a save.
    if (mainScene_ != nullptr && mainScene_->isGameplay) {
        if (!isGeneratedContent())
            saveProfile(true);
        saveProfilesList();
    }

    if (HoScene* main = mainScene_) {
        if (!main->isSystem && !main->resourcesHeld) {
            if (lazyLoad_ && main->parentScene == nullptr && main->isGameplay && !main->isCutscene)
                manageLazyScenes(main);
            if (!main->customSystemMode)
                main->loadResources();
            if (lazyLoad_ && !singleScene_)
                loadNeighbours(main);
        }
        resumeSceneVideos(main);
        main->cameraEffectCount = 0;
    }

    // The switch step holds the input for its own tick: the scenes entered
    // here get no pointer pass before their scripts' step, which would run
    // their `on enter` a second time. A walk in is held by its fade-out's
    // ticks already; a content handed over at this step has had none.
    ++blockingCount_;
    ++transitionBlockCount_;

    resetHudForScene();
    if (hudScene_ != nullptr && hudFollows(mainScene_))
        hudScene_->onEnter();
    if (mainScene_ != nullptr)
        mainScene_->onEnter();
    if (!sceneMusicStarted_ && mainScene_ != nullptr)
        playSceneMusic(mainScene_);
    sceneMusicStarted_ = false;

    // The switch may have taken long: the next frame runs one tick, not the
    // time spent here.
    if (HoContent* current = engine_ != nullptr ? engine_->currentContent() : nullptr)
        current->forceTicks(1);
    else
        forcedTickCount_ = 1;
    if (HoGame* game = engine_ != nullptr ? engine_->game() : nullptr) {
        if (KWindow* window = game->window())
            window->resetFrameTimer();
        game->frameTiming().reset();
    }

    transitionState_ = kTransitionFadeIn;
    transitionTick_ = 0;
    transitionLength_ = fadingToTarget ? 0 : fadeTicks(mainScene_ != nullptr ? mainScene_->openTime : nullptr);
    return false;
}

void HoContent::manageLazyScenes(HoScene* main)
{
    if (!singleScene_ && unloadHelper_ != nullptr) {
        // The helper lists, per location, scenes that are not needed once
        // the player stands there.
        for (HoConfigurationValue* entry : unloadHelper_->values()) {
            if (entry == nullptr || entry->key != main->name)
                continue;
            HoScene* scene = findScene(entry->text());
            if (scene != nullptr && scene->parentScene != nullptr) {
                // A scene tree loads and unloads as a whole: a child unloaded
                // on its own would never load again while its root stays.
                if (refusedHelperLines_.insert(entry->line).second) {
                    const std::string message =
                        std::string(entry->file != nullptr ? entry->file : "unload_helper.cfg") + ", line " +
                        std::to_string(entry->line) + ": " + entry->text() + " lies inside the scene tree of " +
                        (scene->rootScene()->name != nullptr ? scene->rootScene()->name : "another scene") +
                        "; a scene tree unloads as a whole, so name its root instead. The entry is left out";
                    HoMessages::report(message.c_str());
                }
                continue;
            }
            if (scene != nullptr && scene->layoutLoaded)
                scene->unloadMark = true;
        }
    }
    main->load();
    HoScene* root = main->rootScene();
    std::vector<HoScene*> lazyScenes;
    for (HoScene* scene : scenes_) {
        if (scene != nullptr && scene->lazy && scene->rootScene() != root)
            lazyScenes.push_back(scene);
    }
    for (HoScene* scene : lazyScenes) {
        if (scene->unloadMark || singleScene_) {
            scene->unload();
            scene->unloadMark = false;
        } else if (scene->savedStateMark) {
            scene->load();
        }
    }
}

void HoContent::stepFadeIn()
{
    ++transitionTick_;
    if (transitionTick_ < transitionLength_) {
        transitionProgress_ = static_cast<float>(transitionTick_) / static_cast<float>(transitionLength_);
        return;
    }
    transitionProgress_ = 1.0f;
    if (mainScene_ != nullptr)
        mainScene_->onEntered();
    HoScene* zone = reopenZoomZone_;
    if (zone != nullptr && zone->isZoomZone && zone->parentScene == mainScene_ && mainScene_ != nullptr &&
        contentsettings::switchValue(engine_, "scenes.zoom_zones.reopen", 1) == 1)
        openScene(zone, reopenOpener_, false);
    reopenZoomZone_ = nullptr;
    reopenOpener_ = nullptr;
    transitionState_ = kTransitionIdle;
}

bool HoContent::stepTransitionScene()
{
    HoScene* shown = transitionScene();
    if (shown == nullptr)
        return false;
    if (transitionSceneStep_ <= 0) {
        const EValue* seconds = sceneValue(shown, "#transition_scene_time");
        truncateTowardZero(transitionSceneSteps_, seconds != nullptr ? seconds->numberOr(0.0f) * 100.0f : 0.0f);
        transitionSceneStep_ = transitionSceneSteps_;
    }
    if (transitionProgress_ > 0.0f) {
        if (transitionSceneSteps_ <= 0) {
            // A time shorter than one tick has no steps to fade over: the
            // transition scene takes over at once.
            transitionProgress_ = 0.0f;
            transitionSceneStep_ = 0;
            transitionState_ = kTransitionIdle;
            return true;
        }
        transitionProgress_ = static_cast<float>(transitionSceneStep_) / static_cast<float>(transitionSceneSteps_);
        --transitionSceneStep_;
        if (transitionSceneStep_ <= 0)
            transitionState_ = kTransitionIdle;
    }
    return true;
}
