// HoContent: one content of the game (main, se, ce): its scenes, inventory,
// HUD and script globals, its fixed-step update and its rendering.
//
// The engine object creates the content named "main" at load and further
// contents on a switch (on a thread of their own). This header is the surface
// the engine core, scenes and scripts rely on; the content's inner working
// grows behind it.
#pragma once

#include <cstdint>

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
    HoScene* findScene(const char* name) const;
    void gotoScene(HoScene* scene, ESceneElement* entry);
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
};
