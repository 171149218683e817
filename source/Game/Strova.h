// Strova: the engine object. Created by the game once the splash is done, it
// loads the engine's data in a fixed order, owns the current content and runs
// the engine frame: render what the last ticks left, poll input, run the ticks.
//
// Contents: one current content; at most one pending content (built on the
// content-switch thread, waiting for the current content's transition to
// reach its switch step) and at most one pushed content (kept alive while
// another is current, brought back by switching to its name). One switch
// runs at a time: a switch asked for while another is being built or waits
// for its hand-over is refused with a message, so no built content is ever
// dropped.
//
// Threads: everything runs on the main thread except the body of a content
// switch. That thread builds the new content and publishes it as pending
// under the engine's content lock; it never takes the frame lock. What it
// wants to tell the running content ("content_loaded", a returning pushed
// content's music) is delivered by the next frame on the main thread.
#pragma once

#include "Core/EArray.h"
#include "Core/ENamedArray.h"
#include "Game/HoInput.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class HoGame;
class HoContent;
class HoConfiguration;
class HoResourceManager;

// One entry of "data/content.cfg" ("name=folder"): a content and the folder
// under "data/" that holds its lists.
struct EContentInfo {
    const char* name = nullptr;    // interned
    const char* folder = nullptr;  // interned
};

// A content made at run time from some of the scenes of another content.
struct EGeneratedContentInfo {
    const char* name = nullptr;        // interned
    const char* folder = nullptr;      // the source content's folder
    const char* sourceName = nullptr;  // interned
    EArray<const char*, 0> sceneNames; // interned; only the array is freed
};

class Strova {
public:
    explicit Strova(HoGame* game);
    ~Strova();

    Strova(const Strova&) = delete;
    Strova& operator=(const Strova&) = delete;

    // The engine of the process; null while none exists.
    static Strova* instance();
    // The canonical pointer of a name (find or insert); null for null.
    static const char* internName(const char* text);

    // Loads everything and creates the content named "main".
    void load();
    // One engine frame, under the frame lock.
    void frame();

    HoGame* game() const { return game_; }
    HoContent* currentContent() const { return content_.get(); }
    // The resource cache; it outlives the contents that hold its resources.
    HoResourceManager& resources() { return *resources_; }
    HoInput& input() { return input_; }

    bool isReady() const { return ready_; }
    void setReady(bool ready) { ready_ = ready; }
    bool isRunning() const { return running_; }
    void setRunning(bool running) { running_ = running; }
    bool quitRequested() const { return quit_; }
    bool restartRequested() const { return restart_; }
    void requestQuit(bool restart) { quit_ = true; restart_ = restart; }
    void setShuttingDown() { shuttingDown_ = true; }
    bool isShuttingDown() const { return shuttingDown_; }
    void setLowEnd(bool lowEnd) { lowEnd_ = lowEnd; }
    bool isLowEnd() const { return lowEnd_; }

    // --- Configurations and settings read at construction and load ---------

    HoConfiguration* gameConfig() const { return gameConfig_; }    // "data/game.cfg"
    HoConfiguration* linksConfig() const { return linksConfig_; }  // "links.cfg"
    HoConfiguration* texturesConfig() const { return texturesConfig_; }
    HoConfiguration* hoverConfig() const { return hoverConfig_; }
    HoConfiguration* systemScenesConfig() const { return systemScenesConfig_; }
    HoConfiguration* missingSoundsConfig() const { return missingSoundsConfig_; }
    HoConfiguration* lazyLoadedScenesConfig() const { return lazyLoadedScenesConfig_; }

    // "localization.charset" of the game configuration (0 when missing), the
    // character-set setting of the text drawing.
    int characterSetSetting() const { return characterSetSetting_; }

    // The colours of the hidden-object list, each component 0..1
    // ("ho.color.<kind>_r/_g/_b", 0..255, full when missing).
    enum HoListColourKind { kHoColourNormal, kHoColourComplex, kHoColourHidden, kHoColourSubzone, kHoColourCount };
    struct HoListColour {
        float r = 1.0f;
        float g = 1.0f;
        float b = 1.0f;
    };
    const HoListColour& hoListColour(HoListColourKind kind) const { return hoListColours_[kind]; }

    // The scene a restarted engine enters (set by the restart command, at
    // most 63 characters kept; empty: the content's start-up scene).
    // Process-wide, main thread.
    static constexpr size_t kRestartSceneNameCapacity = 64;
    static void setRestartSceneName(const char* name);
    static const char* restartSceneName();

    // Passes a message to the message hook (HoMessages), when one is
    // installed and the message level allows; any thread.
    void reportError(const char* text);

    // --- Contents ---------------------------------------------------------

    // The contents of "data/content.cfg", in file order; fixed once loaded.
    const ENamedArray<EContentInfo*>& contentList() const { return contentList_; }
    // Whether a content of that name is listed or generated; otherwise false
    // and the message "ERROR: The requested content ... does not exist!".
    bool hasContent(const char* name);

    // Generated contents (the generate_content command). define makes the
    // record of name, or empties and refills the one of that name in place;
    // remove deletes it. Main thread; a switch reads them under the content
    // lock.
    void defineGeneratedContent(const char* name, const char* sourceName, const char* folder,
                                EArray<const char*, 0>&& sceneNames);
    void removeGeneratedContent(const char* name);
    // A copy of the generated content's scene names; false when there is no
    // generated content of that name. Any thread.
    bool generatedContentScenes(const char* name, EArray<const char*, 0>& sceneNames) const;

    // Starts a switch to the named content on the content-switch thread.
    // With "scenes.transition.on_content_change" 1 the current content starts
    // leaving (transition state 4, progress 1). False, with a message, when
    // another switch is running or its content waits for the hand-over, or
    // when the thread cannot start. Main thread.
    bool switchContentAsync(const char* name);
    // The switch itself, on the calling thread: reports a name in neither
    // list; for the current content only "content_loaded" fires; a pushed
    // content comes back without a rebuild; any other content is built and
    // becomes pending. Called on the main thread it first waits for a running
    // switch thread; it is refused while a built content waits for its
    // hand-over.
    void switchContent(const char* name);
    // Keeps the current content alive as the pushed content and starts the
    // switch to the named content. False (nothing changed) when the name is
    // unknown, a content is already pushed, or the switch is refused.
    bool pushContent(const char* name);

    // Waits for the content-switch thread to end and forgets it (the
    // content's scene switch does this before entering a scene). Main thread;
    // does nothing without a thread.
    void waitForContentSwitch();
    // Whether a content-switch thread exists (running or ended, not yet
    // waited for). Main thread.
    bool hasContentSwitchThread() const { return switchThread_ != nullptr; }

    HoContent* pendingContent() const;
    HoContent* pushedContent() const;

    // Set while a switch builds a content; the percentage is what the
    // content's start-up reports (0 at the start of every build). Any thread.
    bool isLoading() const { return loading_.load(); }
    float loadPercentage() const { return loadPercentage_.load(); }
    void setLoadPercentage(float percentage) { loadPercentage_.store(percentage); }

private:
    // One content switch running on its own thread.
    struct ContentSwitchThread {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    // Load steps whose code arrives with the video, text and texture work;
    // each is an empty slot until that work is wired in here.
    void loadStepCreateVideoManager() {}  // the video manager, one precached frame
    void loadStepCharacterSets() {}       // loadCharacterSets()
    void loadStepTextureSettings() {}     // readTextureSettings()
    void loadStepGenerateFonts() {}       // generateFonts()
    void loadStepHudFonts() {}            // useFont(id, true) for the four HUD font settings
    void loadStepLocalization() {}        // loadLocalization()
    void loadStepCreateBatch() {}         // createBatch()
    void loadStepAtlases() {}             // loadAtlases() when the game's atlas flag is set

    // "No content to load": the message box, a quit without restart.
    void failLoad(const char* detail);
    // The folder of a listed or generated content; null when neither list
    // has the (interned) name. Takes the content lock.
    const char* findContentFolder(const char* name) const;
    void reportMissingContent(const char* name);
    // The switch body, on whichever thread asked for it.
    void runContentSwitch(const char* name);
    // Frame steps: what the switch thread left for the main thread, then the
    // hand-over of a pending content at the current content's switch step.
    void deliverSwitchNotices();
    void handOverPendingContent();

    HoGame* game_;
    std::unique_ptr<HoResourceManager> resources_;
    std::unique_ptr<HoContent> content_;
    std::mutex frameLock_;
    HoInput input_;
    bool ready_ = false;
    bool running_ = false;
    bool quit_ = false;
    bool restart_ = false;
    bool shuttingDown_ = false;
    bool lowEnd_ = false;

    // Configurations, held for the engine's life (the cache frees them).
    HoConfiguration* gameConfig_ = nullptr;
    HoConfiguration* linksConfig_ = nullptr;
    HoConfiguration* texturesConfig_ = nullptr;
    HoConfiguration* hoverConfig_ = nullptr;
    HoConfiguration* systemScenesConfig_ = nullptr;
    HoConfiguration* missingSoundsConfig_ = nullptr;
    HoConfiguration* lazyLoadedScenesConfig_ = nullptr;
    HoConfiguration* contentConfig_ = nullptr;
    int characterSetSetting_ = 0;
    HoListColour hoListColours_[kHoColourCount];

    // Content switching. The content lock guards the current content pointer
    // against the switch thread's reads, and the pending and pushed contents,
    // the generated list and the notices; nobody holds it while a content is
    // built, started or destroyed.
    mutable std::mutex contentLock_;
    ENamedArray<EContentInfo*> contentList_;
    ENamedArray<EGeneratedContentInfo*> generatedContents_;
    std::unique_ptr<HoContent> pending_;
    // The pushed content once another has replaced it; while the switch away
    // from it runs, the pushed content is still the current one.
    std::unique_ptr<HoContent> pushed_;
    bool currentIsPushed_ = false;
    bool noticeContentLoaded_ = false;
    bool noticeResumeMusic_ = false;
    std::unique_ptr<ContentSwitchThread> switchThread_;  // main thread only
    std::atomic<bool> loading_{false};
    std::atomic<float> loadPercentage_{0.0f};
};

// Opens the "survey_link" of "links.cfg" with the desktop's web handler; false
// when there is no engine, no such link, or the link is refused.
bool openSurveyLink();
