// HoContent: one content of the game (main, se, ce): its scenes, inventory,
// HUD and script globals, its fixed-step update and its rendering.
//
// The engine object creates the content named "main" at load and further
// contents on a switch (on a thread of their own). This header is the surface
// the engine core, scenes and scripts rely on; the content's inner working
// grows behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class Strova;
class HoScene;
class ESceneElement;
class HoInventoryItem;
class HoScriptTask;
class HoScriptSignal;
class HoScriptBlock;
class HoSound;
struct EValue;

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
    // Draws the content's frame into the back buffer.
    virtual void render();

    // Scenes and transitions.
    virtual HoScene* findScene(const char* name) const;
    virtual void gotoScene(HoScene* scene, ESceneElement* entry);
    void openScene(HoScene* scene, ESceneElement* element, bool transparent);
    void closeScene(HoScene* scene, int durationTicks);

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

    // What the script executor reads and writes each tick. Blocking timed
    // actions (`after`, the blocking animations and effects) add to the
    // blocking-wait counter while they are pending; at the start of the next
    // tick the counter becomes the blocked state (plain commands and event
    // hooks of every script are skipped while it is set) and starts again
    // from the content's own waits.
    int blockingWaitCounter() const { return blockingWaitCounter_; }
    void addBlockingWait(int count = 1) { blockingWaitCounter_ += count; }
    bool blocked() const { return blocked_; }
    void setBlocked(bool blocked) { blocked_ = blocked; }
    // Turns the counter into the blocked state and restarts it with ownWaits
    // (1 while a transition runs or an overlay opens, else 0).
    void beginBlockingTick(int ownWaits)
    {
        blocked_ = blockingWaitCounter_ > 0;
        blockingWaitCounter_ = ownWaits;
    }
    // The passes in which the executor runs a scene's top-level block: the
    // scene update (hooks mark their elements) and the hint search (hooks
    // offer hint targets), with the glitter and location-check variants.
    bool updatePass() const { return updatePass_; }
    void setUpdatePass(bool set) { updatePass_ = set; }
    bool hintPass() const { return hintPass_; }
    void setHintPass(bool set) { hintPass_ = set; }
    bool glitterPass() const { return glitterPass_; }
    void setGlitterPass(bool set) { glitterPass_ = set; }
    bool locationCheckPass() const { return locationCheckPass_; }
    void setLocationCheckPass(bool set) { locationCheckPass_ = set; }
    // Tasks found completed (state 4) at the end of each script step.
    int completedTaskCounter() const { return completedTaskCounter_; }
    void addCompletedTasks(int count) { completedTaskCounter_ += count; }
    // The `lazy_load` setting: scenes load on first use and unload again.
    bool lazyLoad() const { return lazyLoad_; }
    void setLazyLoad(bool lazy) { lazyLoad_ = lazy; }
    // The element clicked in this tick, read by `on_click`.
    ESceneElement* clickedElement() const { return clickedElement_; }
    void setClickedElement(ESceneElement* element) { clickedElement_ = element; }
    // The fields only: scripts publish their scene here while they compile
    // and initialise.
    void setActiveScene(HoScene* scene) { activeScene_ = scene; }
    void setMainSceneField(HoScene* scene) { mainScene_ = scene; }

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
    virtual void reloadProfilesList() {}
    // The music track playing for this content (null when none) and the
    // volume it plays at; a pushed content that comes back plays it again.
    HoSound* currentMusic() const { return currentMusic_; }
    float currentMusicVolume() const { return currentMusicVolume_; }
    void setCurrentMusic(HoSound* music, float volume)
    {
        currentMusic_ = music;
        currentMusicVolume_ = volume;
    }

protected:
    Strova* engine_;
    const char* folder_;
    const char* name_;

    bool started_ = false;
    int transitionState_ = kTransitionIdle;
    float transitionProgress_ = 1.0f;
    int forcedTickCount_ = 0;
    uint32_t tickCounter_ = 0;
    float particleMultiplier_ = 1.0f;

    HoScene* globalScene_ = nullptr;
    HoScene* activeScene_ = nullptr;
    HoScene* mainScene_ = nullptr;
    ESceneElement* heldElement_ = nullptr;

    HoScriptTask* currentTask_ = nullptr;
    HoScriptBlock* currentSpecialBlock_ = nullptr;
    bool scriptErrorFlag_ = false;
    bool tasksChanged_ = false;
    int blockingWaitCounter_ = 0;
    bool blocked_ = false;
    bool updatePass_ = false;
    bool hintPass_ = false;
    bool glitterPass_ = false;
    bool locationCheckPass_ = false;
    int completedTaskCounter_ = 0;
    bool lazyLoad_ = false;
    ESceneElement* clickedElement_ = nullptr;
    HoSound* currentMusic_ = nullptr;
    float currentMusicVolume_ = 1.0f;
};
