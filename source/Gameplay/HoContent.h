// HoContent: one content of the game (main, se, ce): its scenes, inventory,
// HUD and script globals, its fixed-step update and its rendering.
//
// The engine object creates the content named "main" at load and further
// contents on a switch (on a thread of their own). This header is the surface
// the engine core, scenes and scripts rely on; the content's inner working
// grows behind it.
#pragma once

#include "Core/EArray.h"
#include "Core/ENamedArray.h"
#include "Core/EProducer.h"
#include "Core/HoKept.h"
#include "Gameplay/EMiniSceneInfo.h"
#include "Gameplay/HoContentGlobals.h"
#include "Gameplay/HoHintSearch.h"
#include "Saves/HoProfileSlot.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Strova;
class HoScene;
class HoScriptContext;
class ETickable;
class ESceneElement;
class HoInventoryItem;
class KTrueText;
class HoScriptTask;
class HoScriptSignal;
class HoScriptBlock;
class HoScriptContext;
class HoSound;
struct HoGameOptions;
class HoXmlArchive;
class HoParticleSystem;
class HoParticleSystemInstance;
class ERenderable;
struct HoParticle;
struct HoParticlePools;
struct EValue;
class EContentType;
class HoConfiguration;
struct HoConfigurationValue;
class HoSaveWriter;
class HoTasksDataDocument;
class HoSaveStream;
class HoTexture;
struct HoSaveJob;
struct HoPickingAnimation;

// The content's pointer slots: where the pointer is and what lies under it
// this tick. The content writes the position and the click flag and clears
// the rest before the scenes' update pass; each active scene's update
// (HoScene::update) fills in what it finds; the event hooks and the
// content's own input handling read them in the same tick.
struct HoPointerSlots {
    // The press that started a drag and where the element was grabbed.
    struct DragRecord {
        float pressX = 0.0f;
        float pressY = 0.0f;
        float grabOffsetX = 0.0f;  // the element's abs_x minus the pointer
        float grabOffsetY = 0.0f;
        float motion[4] = {};
    };

    // Every slot a scene update writes, back to nothing. What the content
    // keeps across ticks (the position, the click flag, the previous
    // element, the rotated, pressed and drag-start elements, the idle
    // timers, the input-blocked flag) stays.
    void clearForUpdate();

    // Logical screen coordinates (the kit's mouse position plus the screen
    // offset).
    float x = 0.0f;
    float y = 0.0f;
    bool clickThisTick = false;
    // The scene this tick's click went to: the active scene, or the HUD when
    // one of its parts took it. Null without a click.
    HoKept<HoScene> clickScene;
    // The primary button now and at the end of the previous tick (a release
    // is down latched, not down now).
    bool primaryButtonDown = false;
    bool primaryButtonLatched = false;

    HoKept<ESceneElement> pointedElement;
    HoKept<ESceneElement> previousPointedElement;
    HoKept<ESceneElement> hoverEnteredElement;
    HoKept<ESceneElement> hoverLeftElement;
    HoKept<ESceneElement> lookPointed;
    HoKept<ESceneElement> lookClicked;
    HoKept<ESceneElement> pickPointed;
    HoKept<ESceneElement> pickClicked;
    HoKept<ESceneElement> useTargetPointed;
    HoKept<ESceneElement> useTargetClicked;
    HoKept<ESceneElement> gotoPointed;
    HoKept<ESceneElement> gotoClicked;
    HoKept<ESceneElement> slidePointed;
    HoKept<ESceneElement> slideClicked;
    HoKept<ESceneElement> handTargetPointed;
    HoKept<ESceneElement> dropTarget;
    HoKept<HoInventoryItem> droppedItem;  // the item in hand at the click on dropTarget
    HoKept<HoInventoryItem> hoverUseItem;
    HoKept<ESceneElement> clickedElement;
    bool clickHandled = false;
    HoKept<ESceneElement> movePointed;
    HoKept<ESceneElement> dragElement;
    DragRecord drag;
    HoKept<ESceneElement> dragStartedElement;
    HoKept<ESceneElement> dragEndedElement;
    HoKept<ESceneElement> rotatedElement;
    HoKept<ESceneElement> pressedElement;
    // The element the pointer rests on: the first that took the pointer
    // this tick, or the target of what the hand holds. Its picture lights up.
    HoKept<ESceneElement> hoveredElement;
    EArray<HoKept<ESceneElement>> useTargets;  // element use targets of this tick
    float idleTimers[2] = {};           // reset when something is clicked
    bool pressConsumed = false;
    bool inputBlocked = false;
};

// The camera bounce of scene transitions: per axis an amplitude, a decay and
// a frequency (the settings camera_bounce_<axis>_amplitude, _decay and
// _frequency). An amplitude or frequency of 0 leaves that axis still.
struct HoCameraBounceSettings {
    float xAmplitude = 0.0f;
    float xDecay = 1.0f;
    float xFrequency = 0.0f;
    float yAmplitude = 0.0f;
    float yDecay = 1.0f;
    float yFrequency = 0.0f;
};

// True when the point lies inside the visible part of the logical screen.
bool isPointOnScreen(float x, float y);

class HoRetiredObjects;
class HoLifetimeBusy;
class HoGoing;
class HoReferenceVisitor;
class HoContent;

// The holder rows that walk the content's own slots (HoEngineHolders.cpp).
namespace holders {
void walkHand(HoContent& content, HoReferenceVisitor& visitor);
void walkInventoryBar(HoContent& content, HoReferenceVisitor& visitor);
void walkPointerItems(HoContent& content, HoReferenceVisitor& visitor);
} // namespace holders

class HoContent {
public:
    enum TransitionState : int {
        kTransitionIdle = 0,
        kTransitionFadeOut = 1,
        kTransitionSwitch = 2,
        kTransitionFadeIn = 3,
        kTransitionScene = 4,
        kTransitionCutsceneMusic = 5,
    };

    // Makes the content object; loads no scenes or scripts yet.
    HoContent(Strova* engine, const char* folder, const char* name);
    virtual ~HoContent();

    HoContent(const HoContent&) = delete;
    HoContent& operator=(const HoContent&) = delete;

    // First start: system scenes, registry, scripts, globals, profiles.
    // May run on the content-switch thread.
    virtual void startup();
    // Runs the ticks granted by the frame timing, or the forced tick count.
    virtual void update(int grantedTicks);
    // One 10 ms tick.
    virtual void tick();
    // True while a tick runs: what a tick's scripts call must not run
    // another tick of its own inside it.
    bool isTicking() const { return ticking_; }
    // Draws the content's frame into the back buffer.
    virtual void render();

    // Scenes and transitions.
    // The registered scene whose global name is name (never interned here);
    // null for null, a name never interned or no such scene.
    virtual HoScene* findScene(const char* name) const;
    // The scene registry, in creation order. The content owns the scenes it
    // registers and deletes them, last registered first, when it goes.
    void registerScene(HoScene* scene);
    const ENamedArray<HoScene*>& scenes() const { return scenes_; }
    void setGlobalScene(HoScene* scene) { globalScene_ = scene; }
    // Makes scene the main scene; "##main_scene" holds it and "##root_scene"
    // its parent (itself at the root) in the global script.
    void setMainScene(HoScene* scene);
    // The scene a running transition goes to, or null.
    HoScene* transitionTarget() const { return transitionTarget_; }
    void setTransitionTarget(HoScene* scene) { transitionTarget_ = scene; }
    // The XML save archive; null unless the content saves in XML mode.
    HoXmlArchive* xmlArchive() const { return xmlArchive_.get(); }
    void setXmlArchive(std::unique_ptr<HoXmlArchive> archive);
    // Starts a transition to scene (null: the start-up scene); the fade-out
    // zooms toward entry when one is given.
    virtual void gotoScene(HoScene* scene, ESceneElement* entry);
    virtual void openScene(HoScene* scene, ESceneElement* element, bool transparent);
    virtual void closeScene(HoScene* scene, int durationTicks);

    const char* name() const { return name_; }
    const char* folder() const { return folder_; }
    Strova* engine() const { return engine_; }

    bool started() const { return started_; }
    int transitionState() const { return transitionState_; }
    void setTransitionState(int state) { transitionState_ = state; }
    float transitionProgress() const { return transitionProgress_; }
    void setTransitionProgress(float progress) { transitionProgress_ = progress; }
    void forceTicks(int count) { forcedTickCount_ = count; }
    uint32_t tickCounter() const { return tickCounter_; }
    float particleMultiplier() const { return particleMultiplier_; }
    void setParticleMultiplier(float multiplier) { particleMultiplier_ = multiplier; }

    HoScene* globalScene() const { return globalScene_; }
    HoScene* activeScene() const { return activeScene_; }
    HoScene* mainScene() const { return mainScene_; }
    ESceneElement* heldElement() const { return heldElement_; }
    void clearHeldElement() { heldElement_ = nullptr; }
    void setHeldElement(ESceneElement* element) { heldElement_ = element; }
    // The elements the held element may be dropped on.
    EArray<HoKept<ESceneElement>>& heldDropTargets() { return heldDropTargets_; }
    // When an element is held and it (or its hidden-object target) belongs
    // to scene, it is released from the hand; true whenever one was held.
    bool dropHeldElementOfScene(HoScene* scene);
    // The picture of the held element shown at the pointer: the element's
    // own, or in a hidden-object scene its twin's. Acquire holds one texture
    // reference, release lets exactly that one go (HoContentInput.cpp).
    void acquireHeldElementImage();
    void releaseHeldElementImage();
    // The element whose picture follows the pointer for the held element:
    // its hidden-object twin in a hidden-object scene, else itself.
    ESceneElement* heldElementPictured() const;
    // The inventory item in hand, or null.
    HoInventoryItem* handItem() const { return handItem_; }
    void setHandItem(HoInventoryItem* item) { handItem_ = item; }
    // Hints wait for this many idle ticks; a click on a hidden object
    // restarts the count.
    float hintIdle() const { return hintIdle_; }
    void setHintIdle(float ticks) { hintIdle_ = ticks; }
    // Set while a use of the item in hand is being cancelled.
    bool useCancel() const { return useCancel_; }
    void setUseCancel(bool set) { useCancel_ = set; }
    // Set when a hidden object was put on its placement target.
    bool placed() const { return placed_; }
    void setPlaced(bool set) { placed_ = set; }

    // The pointer slots the scenes' update pass fills in.
    HoPointerSlots& pointer() { return pointer_; }
    const HoPointerSlots& pointer() const { return pointer_; }
    // What the event hooks offer while the hint search runs the scripts.
    HoHintSearch& hintSearch() { return hintSearch_; }
    // Offers element (with the item to use on it, or null) to the hint
    // search; true when a portal record is current, which then stands for
    // what was offered.
    bool addHintCandidate(ESceneElement* element, HoInventoryItem* item = nullptr)
    {
        return hintSearch_.addCandidate(element, item);
    }
    // The HUD scene (its update also moves the inventory arrows).
    HoScene* hudScene() const { return hudScene_; }
    // The HUD's message: text (shown as a localization key) for ticks; flag 1
    // marks a top message (`msg_top`, with a portrait), 0 a plain one. It
    // fades in and out over "hud.msg.fade_time"; a new message starts from
    // the visibility of the one showing, and a message shorter than the fade
    // (0 ticks to hide) fades the one showing out, keeping its text.
    struct HudMessage {
        std::string text;
        int ticks = 0;
        int flag = 0;
        int shownCount = 0;  // messages shown so far
        bool active = false;
        int total = 0;    // ticks of the message
        int elapsed = 0;  // ticks passed
        int fade = 50;    // ticks of each fade
    };
    // 0 (none) .. 1 (fully shown).
    float hudMessageVisibility() const;
    virtual void showHudMessage(const char* text, int ticks, int flag);
    const HudMessage& hudMessage() const { return hudMessage_; }
    void setHudScene(HoScene* scene) { hudScene_ = scene; }
    const HoCameraBounceSettings& cameraBounce() const { return cameraBounce_; }
    void setCameraBounce(const HoCameraBounceSettings& settings) { cameraBounce_ = settings; }

    // Script-runtime state shared by every script of the content: the task
    // whose block or closure runs, the `B` block whose locals "%" names
    // refer to, the flag every script error report sets, and the flag that
    // asks for task data to be saved and refreshed.
    HoScriptTask* currentTask() const { return currentTask_; }
    void setCurrentTask(HoScriptTask* task) { currentTask_ = task; }
    HoScriptBlock* currentSpecialBlock() const { return currentSpecialBlock_; }
    void setCurrentSpecialBlock(HoScriptBlock* block) { currentSpecialBlock_ = block; }
    bool scriptErrorFlag() const { return scriptErrorFlag_; }
    void setScriptErrorFlag(bool set) { scriptErrorFlag_ = set; }
    bool tasksChanged() const { return tasksChanged_; }
    void setTasksChanged(bool changed) { tasksChanged_ = changed; }

    // --- Tick ---
    // The busy counters gather, during one tick, what holds the player's
    // input up; updateActiveScene turns them into the flags at the start of
    // the next tick and zeroes them, so each flag describes the previous
    // tick and whatever adds to a counter is seen exactly once.
    //   blockingCount: blocking animations, fades, videos and timed script
    //     actions, a running transition, an overlay opening or closing, a
    //     goto or close; while isBusy is set the scripts' plain commands and
    //     event hooks are skipped and player input is held.
    //   transitionBlockCount: 1 while a transition runs.
    //   completedTaskCount: tasks found completed at the end of a script pass.
    //   activityCount: picking animations in flight, top messages, music.
    int blockingCount() const { return blockingCount_; }
    void addBlockingCount(int count = 1) { blockingCount_ += count; }
    int transitionBlockCount() const { return transitionBlockCount_; }
    int completedTaskCount() const { return completedTaskCount_; }
    void addCompletedTasks(int count) { completedTaskCount_ += count; }
    int activityCount() const { return activityCount_; }
    void addActivity(int count = 1) { activityCount_ += count; }
    bool isBusy() const { return isBusy_; }
    bool isBusyBeyondTransition() const { return isBusyBeyondTransition_; }
    bool hasCompletedTasks() const { return hasCompletedTasks_; }
    // The counts of the tick now ending become the three flags; the four
    // counters start again from 0.
    void turnBusyCountsIntoFlags();

    // Chooses the active scene (the topmost overlay, else the main scene),
    // moves video playback to it, publishes it as "##active_scene" and
    // raises the game scene's "waiting" or "idle", then "always".
    virtual void updateActiveScene();
    // One element operation over every element of the live scenes.
    virtual void preTickLiveElements();
    virtual void updateLiveSoundVolumes();
    // A scene operation over the scenes live this tick, and a script pass
    // over the script contexts that run this tick, each in its fixed order.
    // A scene listed twice (open in both overlay stacks) is visited once.
    using SceneOperation = void (HoScene::*)();
    using ScriptOperation = void (HoScriptContext::*)();
    void forEachActiveScene(SceneOperation operation);
    void forEachActiveScript(ScriptOperation operation);
    // True when a fully opened overlay that is not "#non_blocking" hides the
    // main scene, which then neither ticks nor draws.
    bool isMiniSceneCoveringMain() const;
    // How far the overlays cover the main scene, 0 .. 1: the progress of the
    // most opened overlay drawn over a dimmed backdrop (not transparent).
    float overlayDimming() const;
    // The hud ticks and draws while there is a main scene whose "#no_hud"
    // is not a number other than 0.
    bool isHudLive() const;
    // "##paused" of the game scene is the number 1.
    bool isPaused() const;

    // The open overlays: the bottom stack for ordinary ones, the top stack
    // for those of layer 2 and above; the last record is the topmost. The
    // content owns the records.
    EArray<EMiniSceneInfo*>& bottomStack() { return bottomStack_; }
    EArray<EMiniSceneInfo*>& topStack() { return topStack_; }
    // Extra objects ticked by the content after the scenes, in list order
    // (not owned).
    EArray<ETickable*>& tickables() { return tickables_; }
    // The scene named by "startup" of data/game.cfg, where a goto without a
    // target leads; null (with a message) when there is none.
    HoScene* startupScene() const;

    // --- Lifetimes (HoRetired.h, HoReferenceHolders.h) ---
    // The limbo: what is unloaded, rebuilt or removed while a pass may still
    // walk it waits here to be freed at a safe point.
    HoRetiredObjects& retiredObjects();
    // The limbo, or null once the teardown has emptied it: what goes while
    // the scenes are deleted is freed at once.
    HoRetiredObjects* openLimbo();
    // Frees the limbo, unless a tick, draw, scene load or board walk is on
    // the stack (HoLifetimeBusy).
    void freeRetired();
    bool lifetimeBusy() const { return lifetimeBusyDepth_ > 0; }
    // The safe point at the end of a frame (the engine's, or a test's tick
    // helper): the lifetime check, then freeRetired.
    void endFrame();
    // The old state of every `goto_clean` rebuild waits in the limbo until
    // it is emptied, so a script rebuilding in a loop, or callbacks that all
    // rebuild in one frame, would grow it without bound: a scene is rebuilt
    // at most kRebuildsBeforeFree times in between. countRebuilds counts one
    // rebuild of each of scenes and returns true, or counts none and returns
    // false when one of them is at the limit.
    static constexpr int kRebuildsBeforeFree = 16;
    bool countRebuilds(const std::vector<HoScene*>& scenes);
    // The one sweep: every holder (the table of HoReferenceHolders.cpp)
    // drops its references whose target is going. Counts a retirement.
    // What it sweeps goes to the limbo (while the limbo is open): until the
    // limbo frees it, a store of it gives null, and the free sweeps it once
    // more first. An object deleted at once is let go of by its destructor
    // (keptrefs::released), not swept here.
    void sweepReferencesInto(const HoGoing& going);
    // An effect copy taken off its scene's lists, on its way to the limbo:
    // swept now, or, within a pass (HoLifetimeBusy), with every copy
    // dropped in it when the outermost pass ends, so a ghost over a
    // thousand elements ends with one walk over the holders, not one per
    // copy. It is marked dead when swept.
    void sweepDroppedCopy(ESceneElement* copy);
    // How many times something of this content was retired (a sweep ran)
    // or a rebuild was put off to a later point: code that calls into a
    // script compares it before and after the call (HoCallOut) to learn
    // whether what it holds may have gone meanwhile.
    std::uint64_t retirements() const { return retirements_; }
    void countRetirement() { ++retirements_; }
    // The lifetime check (built with STROVA_LIFETIME_CHECK, else nothing):
    // a reference any holder keeps to an object not alive aborts with a
    // message naming the holder and the object. when names the moment.
    void checkReferences(const char* when);
    // A holder row of its own, walked after the table (tests).
    void addHolderRow(const char* name, std::function<void(HoContent&, HoReferenceVisitor&)> walk);

protected:
    // The steps of one tick, in their order; tick() runs them. Each step a
    // later subsystem owns is a member of its own so it can be filled in
    // without touching the order.
    virtual void updateVideoClips();
    virtual void updateTransition();
    virtual void updateMiniScenes();
    virtual void handleInput();
    // The five script passes, each over every running script before the next.
    virtual void runScriptPasses();
    virtual void handleMiss();
    virtual void updateEffects();
    virtual void tickLiveScenes();
    virtual void updateInventoryScroll();
    virtual void updatePointerLights();
    virtual void updateSounds();
    virtual void handleMouseWheel();
    virtual void tickTickables();
    virtual void endInputEdges();
    virtual void releaseFinishedSounds();
    virtual void tickAutosave();
    // A file the save writer could not write is told here, on the content's
    // thread: the writer itself never touches script values.
    void reportSaveWriterFailure();
    // Parts of updateEffects.
    virtual void fadeInventoryItems();
    virtual void updatePickingAnimations();
    virtual void updateHudMessage();
    virtual void updateOverclickParticle();
    virtual void updateParticles();
    virtual void advanceHudCounters();
    // Video playback follows the active scene.
    virtual void pauseSceneVideos(HoScene* scene);
    virtual void resumeSceneVideos(HoScene* scene);

    // The scenes of forEachActiveScene, of forEachActiveScript and of the
    // element passes, in their orders, each scene once.
    void collectActiveScenes(std::vector<HoScene*>& scenes) const;
    virtual void collectActiveScripts(std::vector<HoScriptContext*>& scripts) const;
    // The game scene's script, which hears "waiting", "idle" and "always"
    // and publishes "##active_scene"; null without a game scene.
    virtual HoScriptContext* globalScript() const;
    // Runs one element operation over every element of the live scenes.
    void forEachLiveElement(void (ESceneElement::*operation)());
    void collectLiveElementScenes(std::vector<HoScene*>& scenes) const;
    // A variable of the game scene's script, when it exists.
    EValue* gameSceneValue(const char* variableName) const;

    int blockingCount_ = 0;
    int transitionBlockCount_ = 0;
    int completedTaskCount_ = 0;
    int activityCount_ = 0;
    bool isBusy_ = false;
    bool isBusyBeyondTransition_ = false;
    bool hasCompletedTasks_ = false;
    bool gotoRunning_ = false;  // a goto fired from the events of another is ignored
    EMiniSceneStack bottomStack_;
    EMiniSceneStack topStack_;
    EArray<ETickable*> tickables_;

public:
    // The passes in which the executor runs a scene's top-level block: the
    // scene update (hooks mark their elements) and the hint search (hooks
    // offer hint targets), with its glitter variant, in which the hooks offer
    // every entrance and use target at once rather than the next step only.
    bool updatePass() const { return updatePass_; }
    void setUpdatePass(bool set) { updatePass_ = set; }
    bool hintPass() const { return hintPass_; }
    void setHintPass(bool set) { hintPass_ = set; }
    bool glitterPass() const { return glitterPass_; }
    void setGlitterPass(bool set) { glitterPass_ = set; }
    // The `lazy_load` setting: scenes load on first use and unload again.
    bool lazyLoad() const { return lazyLoad_; }
    void setLazyLoad(bool lazy) { lazyLoad_ = lazy; }
    // The element clicked in this tick, read by `on_click`.
    ESceneElement* clickedElement() const { return pointer_.clickedElement; }
    void setClickedElement(ESceneElement* element) { pointer_.clickedElement = element; }
    // The fields only: scripts publish their scene here while they compile
    // and initialise.
    void setActiveScene(HoScene* scene) { activeScene_ = scene; }
    void setMainSceneField(HoScene* scene) { mainScene_ = scene; }

    // --- Rendering ---
    // The frame (render) and the content's particles. The frame draws, in
    // this order: the main scene (under a fade into its fade target, the
    // target first and the main scene over it at the transition progress),
    // the bottom overlays each over its own backdrop, the hud, the top
    // overlays each over a black backdrop, over_hud, system_messages, the
    // renderables, the pointer, the transition fade and the item tooltip.

    // The transition's fade layer: the transition scene ("##transition_scene")
    // fading in, else a black fill, unless the main scene blends into its
    // fade target already; nothing once the progress reaches 1.
    virtual void renderTransitionFade();
    // The pointer and the tooltip of the item under it, drawn last.
    virtual void renderPointers();
    virtual void renderItemTooltip(const char* itemName);
    // Fills the whole logical screen (the wide-screen width included) with a
    // colour through the white picture of the images scene, world view
    // reset; nothing without that picture.
    void fillScreen(float r, float g, float b, float alpha);
    // Extra objects drawn after the system layers, in list order, at alpha 1
    // (not owned).
    EArray<ERenderable*>& renderables() { return renderables_; }
    // The inventory item whose tooltip shows; null for none.
    const char* itemTooltipName() const { return itemTooltipName_; }
    // A take names the item and starts its tooltip's typing.
    void setItemTooltipName(const char* itemName)
    {
        itemTooltipName_ = itemName;
        itemTooltipTyping_ = 0;
    }

    // --- Pointer and tooltips (HoContentPointers.cpp, HoContentTooltips.cpp) ---
    // The pointer shown (0..15), the pointer whose light plays (-1 none).
    int pointerIndex() const { return pointerIndex_; }
    int litPointer() const { return litPointer_; }
    float heldOffsetX() const { return heldOffsetX_; }
    float heldOffsetY() const { return heldOffsetY_; }
    // The pointer tooltip: its text (any length), whether it shows, ticks
    // since it appeared and the ticks of its fade-out left.
    const std::string& tooltipText() const { return tooltipText_; }
    bool isTooltipShowing() const { return tooltipShowing_; }
    int pointerAnimationCounter() const { return pointerAnimationCounter_; }
    int pointerPauseCountdown() const { return pointerPauseCountdown_; }
    int itemTooltipTyping() const { return itemTooltipTyping_; }
    // Draws the pointer tooltip next to (x, y): a plane with the text typed
    // out by counter, fading in with counter and out with countdown.
    virtual void renderSceneTooltip(const char* text, float x, float y, float offsetX, float offsetY, int counter,
                                    int countdown);

    // Particles. Every emitter of the content, scenes' elements included,
    // takes its particles from the particle pool; the content's own emitters
    // come from the instance pool. Both pools hand out from blocks and take
    // objects back onto free lists (filled ahead of use at start-up); nothing
    // is freed before the content goes.
    HoParticlePools& particlePools();
    EProducer<HoParticleSystemInstance>& instancePool();
    EProducer<HoParticle>& particlePool();
    // The kept emitters: updated every tick, drawn after their scene's
    // elements (depth -1), returned once they stop, when their emitter is
    // stopped, or at the next scene switch. An emitter whose source element
    // went has gone back already: its entry reads null until the next update
    // takes it out.
    EArray<HoKept<HoParticleSystemInstance>>& activeParticles() { return activeParticles_; }
    // Starts an emitter of the particles scene's element named emitter,
    // placed on owner (or none) at (x, y) in scene, drawn by the content
    // (depth -1); flag 1 loops. keep lists it; an emitter not kept belongs to
    // the caller. Null when the particles scene or the element is missing.
    HoParticleSystemInstance* spawnParticleByName(const char* emitter, ESceneElement* owner, int flag, HoScene* scene,
                                                  float x, float y, bool keep);
    // The same for an emitter element, at a depth of its own; null for null.
    HoParticleSystemInstance* spawnParticle(ESceneElement* emitter, ESceneElement* owner, int flag, HoScene* scene,
                                            float x, float y, bool keep, float depth);
    // Every kept emitter started for emitter goes back to the pool; nothing
    // for null.
    void stopElementParticles(ESceneElement* emitter);
    // Draws, last kept first, the kept emitters of scene at depth -1 at
    // alpha 1, then flushes the particle batch (the scene's draw calls it
    // after its elements).
    void renderSceneParticles(HoScene* scene);
    // At a scene switch and when the content goes: picking animations end,
    // every kept emitter goes back to the pool and every sound stops. The
    // overclick emitter stays for the next scene.
    void stopTransientEffects();
    // Older helpers: an emitter of a definition with no emitter element,
    // kept; one pass over the kept emitters; the stopped ones returned.
    HoParticleSystemInstance* startFreeParticles(HoParticleSystem* definition, ESceneElement* owner, HoScene* scene,
                                                 ESceneElement* placement, float x, float y, bool looping);
    void updateFreeParticles(int mode);
    void recycleFinishedParticles();

protected:
    // Ends every picking animation in flight (with the picking animations).
    virtual void finishPickingAnimations();
    // Back to the pool (one in its own update goes when the update ends).
    void returnParticleInstance(HoParticleSystemInstance* instance);

    EArray<ERenderable*> renderables_;
    const char* itemTooltipName_ = nullptr;
    int itemTooltipTyping_ = 0;
    int pointerIndex_ = 0;
    int litPointer_ = -1;
    float lightTimer_ = 0.0f;
    float heldOffsetX_ = 0.0f;
    float heldOffsetY_ = 0.0f;
    bool tooltipShowing_ = false;
    std::string tooltipText_;
    int pointerAnimationCounter_ = 0;
    int pointerPauseCountdown_ = 0;
    // The pointer index chosen from what lies under the pointer, and its alpha.
    int choosePointer(float& alpha);
    // The tooltip text of what lies under the pointer; empty for none.
    std::string pointerTooltipText() const;
    void drawHeldPicture(float x, float y, float alpha);
    void drawPointerPicture(int index, float x, float y, float alpha);
    EArray<HoKept<HoParticleSystemInstance>> activeParticles_;
    std::unique_ptr<HoParticlePools, void (*)(HoParticlePools*)> particlePools_{nullptr, nullptr};

public:
    // --- Content object: settings, start-up and the system scenes ---

    // The value of key in the engine's settings ("data/game.cfg"), or null
    // (no engine, no settings, or no such key).
    const HoConfigurationValue* gameSetting(const char* key) const;

    // The shares of the engine's load percentage that start-up adds, from
    // "data/game.cfg" ("load_percentage_<step>"); the defaults add up to 100.
    struct LoadShares {
        float scriptLoad = 15.0f;
        float sceneLoad = 35.0f;
        float sceneInit = 10.0f;
        float scriptPreInit = 5.0f;
        float scriptInit = 10.0f;
        float lockResources = 20.0f;
        float scenePostInit = 5.0f;
    };
    const LoadShares& loadShares() const { return loadShares_; }
    // The steps of start-up, in their fixed order.
    enum class StartupStep {
        Pools,
        SystemScenes,
        OverclickParticle,
        InventoryList,
        Scenes,
        ScriptGlobals,
        ScriptInit,
        InventoryItems,
        ProfilesList,
        SystemResources,
        OnStartup,
        LocalizedTexts,
        AfterLayout,
        ProfileVariables,
        PostInit,
        Settings,
        SaveWriter,
        TasksData,
    };

    // The script globals, natives and hooks of the system scenes, and the
    // localization texts as globals (HoContentGlobals.cpp).
    void bindScriptGlobals();
    void publishLocalizedTexts();
    // Whether bindScriptGlobals takes hooks, values or elements from scene
    // (the game scene and the system scenes it reads).
    bool bindsGlobalsFrom(const HoScene* scene);
    // `goto_clean` or a lazy load made these scenes' scripts and elements
    // again. With one the content binds its globals from among them, every
    // global is bound again, as at the start-up: before the new scripts are
    // compiled; and after their initialisation (bindInitializedStateAgain),
    // for the game scene its profile names, localized texts and profile
    // references, for the inventory scene the items' hover hooks that wait
    // for its functions and the group items' groups. Otherwise nothing
    // happens.
    void bindScriptGlobalsAgain(const std::vector<HoScene*>& rebuilt);
    void bindInitializedStateAgain(const std::vector<HoScene*>& rebuilt);
    // Before `goto_clean` empties these scenes: when the game scene is among
    // them, the profile state its script holds (the current profile and the
    // profiles' names) is kept and given to the new script: the profiles are
    // the player's, not the scene's. The current profile goes in before the
    // new scripts compile (their "#&" words bind to it) and again after their
    // initialisation; the names after it (bindInitializedStateAgain).
    void keepProfilesOverRebuild(const std::vector<HoScene*>& rebuilt);

    // Start-up steps, in registry order, each adding its share of the load
    // percentage: scripts and layouts of every scene not lazy, then their
    // setup; compile and initialise their scripts; hold the resources of the
    // system scenes not locked on open (freeSystemSceneResources lets them go).
    void initScenesWithProgress();
    void runScriptInit();
    void loadSystemSceneResources();
    void freeSystemSceneResources();
    // The engine clears it before it deletes a content whose system scenes'
    // resources the next content takes over.
    bool systemResourcesLoaded() const { return systemResourcesLoaded_; }
    void setSystemResourcesLoaded(bool loaded) { systemResourcesLoaded_ = loaded; }

    // Settings read by the constructor and start-up.
    bool singleScene() const { return singleScene_; }
    bool xmlSaves() const { return xmlSaves_; }
    int numberOfNeighbors() const { return numberOfNeighbors_; }
    bool cameraBounceEnabled() const { return cameraBounceEnabled_; }
    bool mouseEnabled() const { return mouseEnabled_; }
    float cursorSpeed() const { return cursorSpeed_; }
    // Hands the mouse switch and the cursor speed to the kit's input, which
    // is process-wide: the engine calls it on the main thread when the
    // content becomes current.
    void applyInputSettings() const;
    // Reads again the settings a resume re-applies: particle_multiplier
    // (clamped to 0..1), disable_mouse and cursor_speed.
    void readResumeSettings();
    // "data/<folder>/unload_helper.cfg", held while the content lives.
    HoConfiguration* unloadHelper() const { return unloadHelper_; }
    // The kind of the content (EContentType); null when made without a name.
    const EContentType* contentType() const { return contentType_.get(); }
    int32_t contentKind() const;

    // --- Scene registry ---

    // Makes, names, classifies and registers one scene of folder below
    // parent; forceSystem makes it a system scene. Null when the scene-type
    // resolver makes none.
    HoScene* createScene(const char* sceneFolder, HoScene* parent, const char* localName, bool forceSystem);
    // The game scene, then every scene of "data/<folder>/scenes.cfg" (or the
    // scenes of a generated content).
    void loadSceneRegistry();
    // loadSceneRegistry, then the system scenes are kept.
    void bindSystemScenes();
    // Finds and keeps the system scenes of the registry by their global names
    // (part of bindSystemScenes; tools that register scenes by hand call it).
    void keepSystemScenes();
    HoScene* gameScene() const { return globalScene_; }
    HoScene* imagesScene() const { return imagesScene_; }
    HoScene* overHudScene() const { return overHudScene_; }
    HoScene* systemMessagesScene() const { return systemMessagesScene_; }
    HoScene* journalScene() const { return journalScene_; }
    HoScene* particlesScene() const { return particlesScene_; }
    HoScene* inventoryScene() const { return inventoryScene_; }
    HoScene* pointersScene() const { return pointersScene_; }
    // The punishment particle that follows the pointer on overclicks; null
    // without a "ho_punishment" element in the particles scene. Made again
    // from the new element when a rebuild of the particles scene took its
    // source away.
    HoParticleSystemInstance* overclickParticle() const { return overclickParticle_; }

    // --- Inventory ---

    // The item whose interned name is name's; null for a name never interned.
    HoInventoryItem* findInventoryItem(const char* itemName) const;
    // Every item (owned), and the bar's items in bar order (not owned).
    ENamedArray<HoInventoryItem*>& items() { return items_; }
    // Whether item is one of the content's items or of one of its
    // interactive hidden-object scenes; item is never read (it may be gone).
    bool hasItem(const HoInventoryItem* item) const;
    EArray<HoInventoryItem*>& barItems() { return barItems_; }

    // The inventory bar (HoContentInventory.cpp). An item enters the bar at
    // its end (nothing for one already there, used, or an interactive
    // hidden-object item) and leaves it with the later ones moving up;
    // "##inventory_items" follows the count.
    void addToInventoryBar(HoInventoryItem* item);
    void removeFromInventoryBar(HoInventoryItem* item);
    // The hud's update shows the scroll arrows where the bar can scroll.
    void updateInventoryArrows();
    // Plays the band's frame animation (and its background's) from, to;
    // nothing while scripts drive the bar ("#e_override_inventory_anim").
    void drawInventoryBackground(int from, int to);
    // The band's draw hook: the bar items, their counters, the flights.
    void renderInventoryBar();
    // An item's counter under its box, "count/max_count"; empty for an item
    // of one piece in all. Drawn in the font "hud.inventory.font" (font 0,
    // also when the key is missing, is font 1).
    static std::string inventoryCounterText(const HoInventoryItem* item);
    KTrueText* inventoryCounterFont() const;
    // Follows the first visible index; items are laid out relative to it.
    float inventoryScrollPosition() const { return inventoryScrollPosition_; }
    // Bar slot of the item removed last, -1 when none (the centred slide).
    int lastRemovedSlot() const { return lastRemovedSlot_; }
    void setLastRemovedSlot(int slot) { lastRemovedSlot_ = slot; }
    // The item the bar scrolls to and announces next tick.
    void setInventoryScrollToItem(HoInventoryItem* item) { inventoryScrollToItem_ = item; }
    // Ticks the bar stays shown: after a flight lands, and after the
    // pointer was in its band; the countdown before it slides out.
    int inventoryKeepShownTimer() const { return inventoryKeepShownTimer_; }
    void setInventoryKeepShownTimer(int ticks) { inventoryKeepShownTimer_ = ticks; }
    int inventorySlideOutTimer() const { return inventorySlideOutTimer_; }
    int inventorySlideOutCountdown() const { return inventorySlideOutCountdown_; }

    // Picking flights (HoContentPicking.cpp), in start order; a finished
    // one stays until its particle has ended.
    const std::vector<std::unique_ptr<HoPickingAnimation>>& pickingAnimations() const
    {
        return pickingAnimations_;
    }
    void renderPickingAnimations();
    // Ends a flight at once (its landing included); the landing runs once.
    void finishPickingAnimation(HoPickingAnimation* animation);
    void landPickedItem(HoPickingAnimation* animation);

    // --- Profiles ---

    // Slot number (0 to 10; others give slot 0, which is never a profile).
    HoProfileSlot& profileSlot(int number);
    // "##profile_index" rounded half away from zero when it is 1 to 10, else 0.
    int currentProfileNumber() const;
    // Binds every scene's "&" references to the variables of the current
    // profile slot; nothing when no profile (1 to 10) is current.
    void bindProfileVariables();
    // The same for the variables of slot (which may be another content's).
    void bindProfileVariables(HoProfileSlot& slot);
    // --- Game state (HoContentGameSave.cpp) ---
    // The game state of the current profile and this content: binary, one
    // save stream per profile written through a temporary file with the
    // previous save kept as backup; XML, a folder with one document per
    // scene queued to the save writer. True when a save was written or
    // queued; false when nothing was due (no profile, the "main" content, a
    // single-play scene, or, unless forced, a content that is not idle) or
    // the write failed (logged; the save and backup are left as they were).
    virtual bool saveProfile(bool force);
    // The save of a normal quit, before the content is torn down: the
    // progress since the last scene switch is kept the way a switch keeps
    // it (forced, while a gameplay scene is shown and the content is not a
    // generated one), with the profiles list. Only into the profile whose
    // game the content holds: a player who picked another profile and quit
    // before loading it must not find this game in its place. True when a
    // save was written.
    bool saveBeforeQuit();
    // The profile whose game state this content holds: the one it was
    // loaded for or last saved as; 0 while it holds none of them, and
    // kDeletedProfile once that profile was deleted or reset. The number
    // follows the profile when a deletion moves it to another slot.
    static constexpr int kDeletedProfile = -1;
    // Binary game-state saves older than this carry a different body.
    static constexpr int32_t kOldestReadableVersion = 35;
    int stateProfile() const { return stateProfile_; }
    void setStateProfile(int number) { stateProfile_ = number; }
    // The profile's damaged save could not be moved aside, and this content
    // plays a fresh game in its place: it never saves over that save or its
    // backup (saveProfile refuses, logged).
    void keepDamagedSave() { keepsDamagedSave_ = true; }
    bool keepsDamagedSave() const { return keepsDamagedSave_; }
    // The last loadStateFile of the XML mode found a damaged file in the
    // save folder and moved it aside: the game goes on without it.
    bool loadPutDamageAside() const { return loadPutDamageAside_; }
    // A content the engine generated from a list of scenes saves no game state.
    bool isGeneratedContent() const;
    // Whether this content keeps game state and holds a game that is not the
    // selected profile's (another profile's, a deleted one's, or no one's).
    bool holdsAnotherProfilesGame() const;
    // A save could not be written into folder (read-only, full, gone); every
    // failure is logged where it happens. The engine has it told once in a
    // run, by the content that stays on screen (Strova::reportSaveFailure).
    // Any thread.
    void reportSaveFailure(const std::string& folder);
    // The telling: the game scene's ##save_folder becomes the folder and the
    // game scene and the active scene get the signal save_failed, which the
    // game answers with a notice.
    void tellSaveFailure(const std::string& folder);
    // Loads a state saved by saveProfile (a relative path, the quick save, is
    // a file of the data folder, which is never changed). A missing binary
    // save is a fresh start, or its backup when there is one. A save that
    // cannot be read is moved aside and a copy of its backup put in its
    // place (a backup that fails the same way is moved aside as well); one
    // that cannot be moved aside stays as it is, with nothing copied over
    // it. False then, and the content is left half loaded for the caller to
    // discard. The XML mode reads what it can: a damaged file of the folder
    // is moved aside (loadPutDamageAside) and the load goes on.
    virtual bool loadStateFile(const char* path);
    // Both ways by the back end's direction.
    bool serializeStateBinary(HoSaveStream& stream);
    bool serializeStateXml(HoXmlArchive& archive);
    // The save of the current profile for content (binary: suffix ".sav",
    // ".temp" or ".bak"; XML: "", the folder); empty without a named profile.
    std::string profileSavePath(const char* contentName, const char* suffix) const;
    // The tests an autosave (and a save that is not forced) passes: the
    // content and the scenes in sight are idle and saving is not disabled.
    bool isIdleForSave();
    // Whether scene is part of the saved game state.
    bool isSavedScene(const HoScene* scene) const;
    // With lazy_load: every registered scene with its changed mark joins the
    // autosave list and an autosave is requested (a task was completed).
    void requestAutosave();
    const EArray<HoScene*>& autosaveScenes() const { return autosaveScenes_; }
    bool autosaveRequested() const { return autosaveRequested_; }
    int autosaveCounter() const { return autosaveCounter_; }

    // The profiles list: "profiles.sav" (binary, written through
    // "profiles.temp") or the folder "profiles" holding "global.sav" (XML
    // mode), in the state folder or its "CE" sub-folder; every content reads
    // and writes the same list. A list that opened but cannot be read is
    // corrupt: the slots are cleared, "##profile_index" becomes 0, the list
    // and the "profile_" save files are moved aside (never deleted) and the
    // game scene's "on_corrupted_profiles_list" runs. A list that exists but
    // does not open is reported and left alone, and nothing is written over
    // it while the game runs. Writes go through a temporary file, so a
    // failed write leaves the previous list.
    // saveProfilesList (among the transition steps) writes the list; in the
    // XML mode it is queued to the save writer.
    std::string profilesFolder() const;
    bool collectorsEdition() const;
    // The list bodies; both save and load, steered by the back end.
    bool serializeProfilesBinary(HoSaveStream& stream);
    bool serializeProfilesXml(HoXmlArchive& archive);
    // Deletes the saves of profile number (1 to 10) in every content of the
    // engine's content list, resets its slot and saves the list; false for
    // another number.
    virtual bool deleteProfileSaves(int number);
    // deleteProfileSaves, then the later profiles move down one number with
    // their names and variables and slot 10 is empty; false outside 1 to 10.
    virtual bool deleteProfile(int number);
    // False once a list was found that exists but cannot be opened, or a
    // damaged one that could not be moved aside.
    bool profilesListWritable() const { return profilesListWritable_; }

    // --- Save writer (XML save mode) ---

    // Null outside the XML save mode or before start-up.
    HoSaveWriter* saveWriter() const { return saveWriter_.get(); }
    // Hands a job to the writer (owned from here on); freed at once when
    // the content has no writer.
    void queueSaveJob(HoSaveJob* job);
    // Set while the writer writes one of the content's own files.
    bool isBeingSaved() const { return beingSaved_.load(); }

    // --- Tasks data (XML save mode) ---

    // The record of every gameplay scene's tasks that fills the scenes'
    // task records for the hints (HoTasksDataDocument.h); empty until
    // start-up loads it.
    HoTasksDataDocument& tasksData();
    // Adds to names (without duplicates) the resources every registered
    // scene wants preloaded and, in the XML save mode, the content's
    // "data/<folder>/tasks_data.xml" when it exists on disk.
    virtual void collectPreloadResources(EArray<const char*>& names);

    // --- What the engine's content switching needs ---

    // How the engine makes its contents: create asks the installed factory,
    // or makes a plain HoContent when none is installed, so tools and tests
    // can run the engine with contents of their own. Any thread may create;
    // install factories while no content is being built.
    using Factory = std::function<std::unique_ptr<HoContent>(Strova* engine, const char* folder, const char* name)>;
    static void setFactory(Factory factory);
    static std::unique_ptr<HoContent> create(Strova* engine, const char* folder, const char* name);

    // Reads the content's list of player profiles again; the engine calls it
    // when a pushed content comes back.
    virtual void reloadProfilesList();
    // The content a script of this content asked to switch to last
    // (`change_content`), interned; null when it named none.
    const char* requestedContent() const { return requestedContent_; }
    void setRequestedContent(const char* name);
    // The music track playing for this content (null when none) and the
    // volume it plays at; a pushed content that comes back plays it again.
    HoSound* currentMusic() const { return currentMusic_; }
    float currentMusicVolume() const { return currentMusicVolume_; }
    // The track a pending change brings in, or null (HoContentMusic.cpp).
    HoSound* nextMusic() const { return nextMusic_; }
    float musicLevel() const { return musicLevel_; }
    // Only the target volume of the track playing changes.
    void setMusicLevel(float level);
    // Begins a change of track: the current one fades out over outSeconds,
    // then the new one (null: silence) fades in over inSeconds; with overlap
    // both fade at once. Nothing when track is the one playing or already
    // coming in. When the previous change overlapped and is still running,
    // its old track is cut first.
    void playMusic(float level, HoSound* track, bool randomSeek, float inSeconds, float outSeconds, bool overlap);
    // The music step of a tick: fades, hand-over, and the target volume.
    void updateMusic();
    // The content takes over a hold of music (tests).
    void setCurrentMusic(HoSound* music, float volume)
    {
        currentMusic_ = music;
        currentMusicHeld_ = music != nullptr;
        currentMusicVolume_ = volume;
        currentTrackLevel_ = volume;
    }

protected:
    Strova* engine_;
    const char* folder_;
    const char* name_;

    bool started_ = false;
    int transitionState_ = kTransitionIdle;
    float transitionProgress_ = 0.0f;  // dark until the first scene fades in
    int forcedTickCount_ = 0;
    uint32_t tickCounter_ = 0;
    bool ticking_ = false;
    float particleMultiplier_ = 1.0f;

    ENamedArray<HoScene*> scenes_;  // owned
    HoScene* globalScene_ = nullptr;
    HoScene* activeScene_ = nullptr;
    HoScene* mainScene_ = nullptr;
    HoScene* transitionTarget_ = nullptr;
    std::unique_ptr<HoXmlArchive> xmlArchive_;
    HoKept<ESceneElement> heldElement_;
    EArray<HoKept<ESceneElement>> heldDropTargets_;
    HoKept<HoInventoryItem> handItem_;
    float hintIdle_ = 0.0f;
    bool useCancel_ = false;
    bool placed_ = false;
    HoPointerSlots pointer_;
    HoScene* hudScene_ = nullptr;
    HudMessage hudMessage_;
    HoCameraBounceSettings cameraBounce_;
    HoHintSearch hintSearch_;
    HoKept<ESceneElement> lastGlitterElement_;

    HoKept<HoScriptTask> currentTask_;
    HoKept<HoScriptBlock> currentSpecialBlock_;
    bool scriptErrorFlag_ = false;
    bool tasksChanged_ = false;
    bool updatePass_ = false;
    bool hintPass_ = false;
    bool glitterPass_ = false;
    bool lazyLoad_ = false;

    // --- Content object state ---
    // Runs after each step of start-up (a loading screen or a log may follow
    // the steps); nothing by default.
    virtual void onStartupStep(StartupStep) {}
    // Start-up and destruction steps whose full form belongs to the
    // inventory, pointers, profiles, saves, particles and music.
    void prefillPools();
    void createOverclickParticle();
    void loadInventoryList();
    void initInventoryItems();
    // Gives each item's hover hooks that wait for a function of the
    // inventory scene (HoInventoryItem::hookWaitsFor) that function, once
    // the scene's script is there: at start-up, and when a `goto_clean` or
    // a lazy load made the script again.
    void bindInventoryItemHooks();
    void loadProfilesList();
    // Binds each slot's name to the game scene's "##profile_name_NN".
    void bindProfileNames();
    // Reads the list; a corrupt one is cleared and moved aside, and the
    // profiles whose saves are whole are offered again.
    void readProfilesList();
    // Moves the profiles' saves aside but those of the profiles named in kept.
    void moveProfileSavesAside(const std::vector<std::string>& kept);
    // After a damaged list: names the slots after the profiles whose saves
    // are whole (their names are in the saves' names), in name order, at
    // most ten; returns the names. "##restored_profiles" tells them to the
    // game ("Anna, Tom"; none when none came back).
    std::vector<std::string> restoreProfilesOfWholeSaves();
    // Calls the game scene's script function name when it has one.
    void callGameFunction(const char* name);
    void readRuntimeSettings();
    void startSaveWriter();
    bool loadTasksData();
    void stopCurrentMusic();
    void resetPointerAnimations();
    void postInitScenes();
    void readConstructorSettings();

    std::unique_ptr<EContentType> contentType_;
    LoadShares loadShares_;
    bool singleScene_ = false;
    bool xmlSaves_ = false;
    int stateProfile_ = 0;
    bool keepsDamagedSave_ = false;
    bool savingProfile_ = false;  // saveProfile is under way (its hooks may ask for another)
    bool loadPutDamageAside_ = false;
    int numberOfNeighbors_ = 1;
    bool cameraBounceEnabled_ = false;
    bool mouseEnabled_ = true;
    float cursorSpeed_ = 1.0f;
    HoConfiguration* unloadHelper_ = nullptr;
    // Lines of the helper already refused for naming a scene below a root.
    std::set<int> refusedHelperLines_;
    bool systemResourcesLoaded_ = false;
    HoScene* imagesScene_ = nullptr;
    HoScene* overHudScene_ = nullptr;
    HoScene* systemMessagesScene_ = nullptr;
    HoScene* journalScene_ = nullptr;
    HoScene* particlesScene_ = nullptr;
    HoScene* inventoryScene_ = nullptr;
    HoScene* pointersScene_ = nullptr;
    HoKept<HoParticleSystemInstance> overclickParticle_;
    bool overclickMade_ = false;  // made once: made again when its source goes
    ENamedArray<HoInventoryItem*> items_{10};
    EArray<HoInventoryItem*> barItems_{10};
    float inventoryScrollPosition_ = 0.0f;
    int lastRemovedSlot_ = -1;
    HoKept<HoInventoryItem> inventoryScrollToItem_;
    int inventoryKeepShownTimer_ = 0;
    int inventorySlideOutTimer_ = 0;
    int inventorySlideOutCountdown_ = 0;
    std::vector<std::unique_ptr<HoPickingAnimation>> pickingAnimations_;
    // Reads one inventory list file into items_ (HoContentInventory.cpp).
    void readInventoryList(const char* path);
    void addInventoryLine(const char* path, int line, const char* value);
    HoProfileSlot profiles_[HoProfileSlot::kSlotCount];
    bool profilesListWritable_ = true;
    bool toldKeptDamagedList_ = false;  // on_corrupted_profiles_list ran for an XML list kept damaged
    // What keepProfilesOverRebuild kept of the game scene's script: the
    // "##profile_index" number and each slot's name (interned; null for a
    // name without text).
    struct KeptProfiles {
        bool kept = false;
        bool indexIsNumber = false;
        float index = 0.0f;
        const char* names[HoProfileSlot::kSlotCount] = {};
    } keptProfiles_;
    // Writes the kept current profile into the game script's
    // "##profile_index", when one was kept.
    void restoreKeptProfileIndex();
    std::atomic<bool> beingSaved_{false};
    std::unique_ptr<HoSaveWriter> saveWriter_;
    std::unique_ptr<HoTasksDataDocument> tasksData_;  // made on first use
    // The autosave: scenes changed since the last save, the request and the
    // idle ticks counted toward it (the content's own, so a content switch
    // starts it again).
    EArray<HoScene*> autosaveScenes_;
    bool autosaveRequested_ = false;
    int autosaveCounter_ = 0;

    HoSound* currentMusic_ = nullptr;
    const char* requestedContent_ = nullptr;
    float currentMusicVolume_ = 1.0f;
    // The music change (HoContentMusic.cpp). Each track is marked held once
    // the content acquired and started it; only a held track is stopped and
    // given back.
    bool currentMusicHeld_ = false;
    HoSound* nextMusic_ = nullptr;
    bool nextMusicHeld_ = false;
    bool musicPending_ = false;
    bool followFade_ = false;
    bool musicRandomSeek_ = false;
    bool musicOverlap_ = false;
    bool voicePlaying_ = false;
    float musicLevel_ = 1.0f;
    // Each track's level before the scene's music factor: the fades step
    // these, and only the volume sent to the sound is scaled by the factor,
    // so a factor below 1 does not compound tick after tick.
    float currentTrackLevel_ = 0.0f;
    float nextTrackLevel_ = 0.0f;
    float fadeInStep_ = 0.02f;
    float fadeOutStep_ = 0.02f;
    // The factor of the last music step, kept while no scene gives one.
    float lastMusicFactor_ = 1.0f;
    HoGameOptions* musicOptions() const;
    // level x the music option for the track, with the transition's fade
    // when follow is set, ducked while a voice plays where the main scene
    // asks for it.
    float musicTargetVolume(HoSound* track, bool follow) const;
    // The factor of the scene in charge ("#e_music_factor").
    float updateMusicFactor();
    // Stops and gives back the track when held; forgets it either way.
    void dropMusic(HoSound*& track, bool& held);
    // Plays a track coming in and starts its level (current or next).
    void startMusic(HoSound* track, float& level);

    // --- Script globals ---
public:
    // What bindScriptGlobals found: hooks, stored values, elements, cursors.
    HoContentGlobals& globals() { return globals_; }
    const HoContentGlobals& globals() const { return globals_; }
    // Gives the engine what belongs to the current content: the game
    // scene's on_forced_fullscreen_mode and the full-screen mark from the
    // fullscreen option. Main thread, when the content becomes current; a
    // content built on the main thread does it as it binds its globals.
    void handOverEngineBindings();
    // Whether what the engine holds of a content is this one's: the current
    // content's (never one being built on the switch thread, nor a pushed or
    // pending one), or a lone content's made outside the switches.
    bool holdsEngineBindings() const;

protected:
    HoContentGlobals globals_;

    // --- Navigation commands ---
public:
    // Where a picking flight goes (startPickingAnimation).
    enum PickingKind : int {
        kPickIntoBar = 1,
        kPickIntoJournal = 3,
        kPickBackToBar = 4,
    };
    // Whether the location scene (null: the scene named by
    // "##check_location_name") still has work: 0 when it has, -1 when not,
    // stored into result (null: into "##location_tasks_state").
    virtual void checkLocationTasks(EValue* result, HoScene* scene);
    // Starts the flight of a picked object (element or item, either may be
    // null); landed, when given, is raised as the flight lands.
    virtual void startPickingAnimation(int kind, ESceneElement* element, HoInventoryItem* item,
                                       HoScriptSignal* landed);
    // The inventory bar state, 0 to 3.
    int inventoryBarState() const { return inventoryBarState_; }
    void setInventoryBarState(int state) { inventoryBarState_ = state; }
    // Where the inventory bar scrolls to (a bar index) and how fast, set by
    // the `scroll_inventory` native; the bar moves there by itself.
    int inventoryScrollTarget() const { return inventoryScrollTarget_; }
    float inventoryScrollSpeed() const { return inventoryScrollSpeed_; }
    void scrollInventoryTo(int target);
    // The hint button: where the player should act next, written into the
    // hud's "#hint_*" values (HoContentHints.cpp).
    virtual void requestHint();
    // A random spot of the active scene to sparkle, never the same one
    // twice in a row while there are two or more.
    virtual void requestGlitterHint();
    // Runs the hint pass of scene (the glitter variant with glitter): what
    // its hooks offer goes into the hint search's lists.
    void collectSceneHintTargets(HoScene* scene, bool glitter);
    // The breadth-first hint search from the active scene through zoom
    // zones and portals, filling the hint search's lists.
    void searchHintTargets();
    // Sorts the offers made since the last call into the result lists.
    void sortHintCandidates();
    // Whether the hint search looks into scene as an open plus item's scene.
    bool plusSceneOpen(HoScene* scene) const;
    // A scene's script context that went (a rebuild replaced it, or its
    // scene was unloaded) is retired in two steps around the sweep of its
    // scene's loaded state (HoScene::retireLoadedState). Marked retired, it
    // lets go of everything elsewhere at once (its closures and events leave
    // other scenes and scripts, nothing of it runs again); handed to the
    // limbo after the sweep, it waits until the end of the frame, since it
    // may be the script running the command.
    void markScriptRetired(HoScriptContext* script);
    void handScriptToLimbo(HoScriptContext* script);
    // The sweep's walk alone: no retirement counted, nothing recorded (the
    // limbo's last sweep before its free).
    void sweepOnly(const HoGoing& going);
    // Gives back, together, the emitters of the content's pool that draw
    // from or at what goes: before the sweep, which would give each back
    // with a walk of its own over the kept references.
    void returnEmittersInto(const HoGoing& going);

protected:
    int inventoryBarState_ = 0;
    int inventoryScrollTarget_ = 0;
    float inventoryScrollSpeed_ = 0.0f;

private:
    friend class HoLifetimeBusy;
    friend void holders::walkHand(HoContent&, HoReferenceVisitor&);
    friend void holders::walkInventoryBar(HoContent&, HoReferenceVisitor&);
    friend void holders::walkPointerItems(HoContent&, HoReferenceVisitor&);
    int lifetimeBusyDepth_ = 0;
    std::vector<ESceneElement*> droppedCopies_;  // in the limbo, to be swept as the pass ends
    void sweepDroppedCopies();
    std::uint64_t retirements_ = 0;
    std::unique_ptr<HoRetiredObjects> retiredObjects_;
    bool limboClosed_ = false;
    // Rebuilds of each scene since the limbo was last emptied.
    std::map<const HoScene*, int> rebuildsWaiting_;
    std::vector<std::pair<std::string, std::function<void(HoContent&, HoReferenceVisitor&)>>> extraHolderRows_;

protected:

    // --- Mini scenes ---
    // Overlays (zoom zones, plus scenes, menus) open over the main scene on
    // two stacks and animate their opening and closing over a number of
    // ticks; updateMiniScenes (a tick step) advances them.
    //
    // openScene (declared with the scenes above): a null scene, or one
    // opened during a fade-out, does nothing; a plus scene first closes the
    // open plus scenes (and only closes itself when it was one of them); a
    // scene already open in its stack moves to the top of it without any
    // event. Otherwise a record opens it over "#open_time" and onOpen fires;
    // transparent leaves out the dimming under the overlay.
    //
    // closeScene: a null scene is the topmost overlay; durationTicks below 0
    // takes "#close_time", 0 closes at once (onClose and onClosed together).
    // Closing what is not open only counts as blocking for the tick.
public:
    // One tick of one record: its progress, its overlay's camera and alpha,
    // and the main scene's camera under the first bottom overlay.
    virtual void updateMiniScene(EMiniSceneInfo* record);
    // Closes every overlay not marked "#e_block_autoclose" and gives each
    // closed scene's script one last step (its completed tasks count).
    virtual void closeMiniScenes();
    // The zoom-zone opening curve, read again at every opening.
    struct BounceCurve {
        bool enabled = false;
        float t[5] = {-0.3f, 5.1f, -5.0f, 2.5475f, -1.3475f};
        float at(float progress) const;
    };
    const BounceCurve& bounceCurve() const { return bounceCurve_; }

protected:
    // Starts closing one record (closeScene finds it by scene).
    void closeMiniSceneRecord(EMiniSceneInfo* record, int durationTicks);
    BounceCurve bounceCurve_;

    // --- Transition ---
    // Going from one main scene to another over several ticks: the old scene
    // fades out (the camera may zoom toward the clicked element), a
    // transition scene may be shown, the switch step enters the new scene
    // (saving, lazy loading, lifecycle events) and it fades in. gotoScene
    // starts it; updateTransition advances it once a tick. transitionProgress
    // is the fade level the frame multiplies the main scene with: 1 fully
    // shown, 0 dark.
public:
    // One tick of each state: the switch step (true while it still waits,
    // false once switched), the two fades, the transition scene shown while
    // the engine switches contents (true while it is shown), and the camera
    // zoom of a fade-out.
    bool switchToPendingScene();
    void stepFadeOut();
    void stepFadeIn();
    bool stepTransitionScene();
    void applyTransitionZoom();

    ESceneElement* zoomElement() const { return zoomElement_; }
    int transitionTick() const { return transitionTick_; }
    int transitionLength() const { return transitionLength_; }
    // The switch step's countdown while a transition scene is shown; -1
    // when none runs.
    int switchCountdown() const { return switchCountdown_; }
    // The scene held by "##transition_scene", or null.
    HoScene* transitionScene() const;
    // The scene named by a scene's "#e_fade_to_scene", or null.
    static HoScene* fadeTargetOf(const HoScene* scene);
    // A zoom zone (with the element that opened it) to open again once the
    // next fade-in ends; the state load sets it.
    void setReopenZoomZone(HoScene* zone, ESceneElement* opener)
    {
        reopenZoomZone_ = zone;
        reopenOpener_ = opener;
    }
    HoScene* reopenZoomZone() const { return reopenZoomZone_; }
    ESceneElement* reopenOpener() const { return reopenOpener_; }
    // The item tooltip shows while this is above 0; a goto hides it.
    float itemTooltipTimer() const { return itemTooltipTimer_; }
    void setItemTooltipTimer(float ticks) { itemTooltipTimer_ = ticks; }
    // Set when the fade-out already started the next scene's music, so the
    // switch step does not start it again.
    bool sceneMusicStarted() const { return sceneMusicStarted_; }
    void setSceneMusicStarted(bool started) { sceneMusicStarted_ = started; }

    // Steps of a transition that belong to the overlays, music, HUD and
    // saves; least bodies in HoContentTransition.cpp until those land.
    virtual void playSceneMusic(HoScene* scene);
    virtual bool isMusicChangePending() const { return musicPending_; }
    virtual void resetHudForScene();
    virtual void saveProfilesList();

protected:
    // The lazy scenes at a switch into the location main: the helper's
    // scenes are marked, main's tree loads, and lazy scenes of other trees
    // are unloaded (marked, or every one with single_scene) or loaded when
    // saved state waits for them.
    void manageLazyScenes(HoScene* main);

    HoKept<ESceneElement> zoomElement_;
    int transitionTick_ = 0;
    int transitionLength_ = 0;
    int switchCountdown_ = -1;
    int transitionSceneStep_ = 0;
    int transitionSceneSteps_ = 0;
    HoScene* reopenZoomZone_ = nullptr;
    HoKept<ESceneElement> reopenOpener_;
    float itemTooltipTimer_ = 0.0f;
    bool sceneMusicStarted_ = false;

    // --- Pointer input ---
    // Once per tick handleInput reads the pointer, gives the click to a top
    // overlay, the HUD with the inventory bar, or the active scene, carries
    // a drag on, answers Escape and counts empty clicks of hidden-object
    // scenes; handleMiss (after the scripts) answers a click with something
    // in hand that hit nothing (HoContentInput.cpp).
public:
    // The first of the look, pick, hand-target, use-target, pointed and goto
    // elements under the pointer this tick; null when there is none.
    ESceneElement* findClickedElement() const;
    // The pointer is in the band at the bottom of the screen where the
    // inventory bar slides in ("hud.inventory.x_range*", "y_range_*").
    bool isPointerInInventoryRange() const;

    // The press on a movable element, kept until the button is released.
    ESceneElement* dragCandidate() const { return dragCandidate_; }
    // Ends the drag under way without a release: the drag slot and the kept
    // press are cleared, so the drag does not resume on the next tick.
    // Returns the element that was being dragged, or null.
    ESceneElement* endDrag();
    // The bar item under the pointer, and the one this tick's click takes.
    HoInventoryItem* barHoverItem() const { return barHoverItem_; }
    HoInventoryItem* barClickItem() const { return barClickItem_; }
    // Set by a bar that lays out its own items (interactive hidden-object
    // scenes) for the item under the pointer.
    void setBarPointerItem(HoInventoryItem* hover, HoInventoryItem* click)
    {
        barHoverItem_ = hover;
        barClickItem_ = click;
    }
    // The held element was put back on its target this tick.
    bool missHandled() const { return missHandled_; }
    // Empty clicks: the window (ticks) in which the next one counts, the
    // count, and the ticks left of the punishment that blocks input.
    int overclickWindow() const { return overclickWindow_; }
    int overclickCount() const { return overclickCount_; }
    // A hidden-object scene that finds an object for the player forgives
    // the empty clicks so far.
    void resetOverclickCount() { overclickCount_ = 0; }
    int punishmentTime() const { return punishmentTime_; }

    // The inventory bar as the click handling reads it: its state (0 hidden,
    // 1 sliding in, 2 shown, 3 sliding out), the bar slot shown first, how
    // many places it shows, whether the pointer is over it, and the item
    // tooltip's timer (a scroll restarts it).
    int inventoryFirstVisible() const { return inventoryFirstVisible_; }
    void setInventoryFirstVisible(int index) { inventoryFirstVisible_ = index; }
    int inventoryVisibleCount() const { return inventoryVisibleCount_; }
    void setInventoryVisibleCount(int count) { inventoryVisibleCount_ = count; }
    bool inventoryBarHovered() const { return inventoryBarHovered_; }

protected:
    // The parts of handleInput, in their order.
    void resetPointerSlots();
    void readPointerPosition();
    void fireGenericClick();
    void preprocessMove();
    void handleEscape();
    bool handleHudClick();
    void handleBarPointer();
    void handleScrollArrows();
    void takeNewDragCandidate();
    void checkOverclick();
    // Calls the active scene's script function, else the game scene's, when
    // one of them has a body.
    void callActiveOrGameFunction(const char* functionName);
    // Drops what the pointer holds: the hand item, and the held element
    // (released from the hand).
    void dropHeldElement();
    // The pointer is over the bar's band (and the bar is out).
    bool isPointerOverBarBand() const;

    // What the inventory bar, the picking flights and the plus items answer;
    // they come with the inventory and the HUD.
    virtual void updateInventoryAutoHide();
    // The first bar item whose box holds the point, in bar order.
    virtual HoInventoryItem* barItemAt(float x, float y);
    // How much of an item shows at the ends of the bar's visible part (0..1).
    virtual float barItemAppearFactor(const HoInventoryItem* item) const;
    virtual bool isPickingInFlight(const HoInventoryItem* item) const;
    // A plus item's click opens its scene.
    virtual void clickPlusItem(HoInventoryItem* item);

    HoKept<ESceneElement> dragCandidate_;
    float grabOffsetX_ = 0.0f;
    float grabOffsetY_ = 0.0f;
    bool dragStartedMark_ = false;
    bool missHandled_ = false;
    HoKept<HoInventoryItem> barHoverItem_;
    HoKept<HoInventoryItem> barClickItem_;
    int overclickWindow_ = 0;
    int overclickCount_ = 0;
    int punishmentTime_ = 0;
    int inventoryFirstVisible_ = 0;
    int inventoryVisibleCount_ = 8;
    bool inventoryBarHovered_ = false;
    HoTexture* heldImageTexture_ = nullptr;  // the one reference acquireHeldElementImage holds
};
