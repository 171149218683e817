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
#include "Core/HoKept.h"
#include "Game/HoInput.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class HoGame;
class HoAtlasIndex;
class HoConfiguration;
class HoContent;
class HoFont;
class HoConfiguration;
class HoResourceManager;
class HoScriptFunction;
class HoTexture;
struct HoAtlasTextureInfo;

// The engine's texture format code of a format name: "png" 2, "pvrt" 1,
// "pkm" 3, "tga" 4, any other text 0 (compared exactly; callers lower-case).
int textureFormatCode(const char* text);
class KBatch;
class KGraphic;
class KVideoManager;
class KTrueText;
struct StrovaTextState;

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
    // Whether content is the current one, from any thread (a content built
    // by a switch asks from the switch thread).
    bool isCurrentContent(const HoContent* content) const;
    // Whether content is the current one, or no content is current and no
    // switch is building one (a content made outside the switches).
    bool isCurrentOrLoneContent(const HoContent* content) const;
    // The resource cache; it outlives the contents that hold its resources.
    HoResourceManager& resources() { return *resources_; }
    // The video layer's manager; null until load runs.
    KVideoManager* videoManager() const { return videoManager_.get(); }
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

    // --- the display mode ---------------------------------------------------
    // Once per content tick: Alt+Return toggles the fullscreen option (once,
    // when Return is released), a desktop too small for a window forces full
    // screen, and the window follows the option. A switch the window refuses
    // sets the option back and keeps the state. Then the loaded sounds take
    // the current volume options.
    void updateFullscreenState();
    // Whether the window is in full screen as far as the engine switched it;
    // false for a new engine, so its first tick applies the option.
    bool fullScreenState() const { return fullScreen_; }
    void setFullScreenState(bool fullScreen) { fullScreen_ = fullScreen; }
    // The game scene's on_forced_fullscreen_mode (null when none), run when
    // the game is forced into full screen. The current content hands it over
    // and keeps it as a row of its holder table (main thread only).
    void setForcedFullscreenFunction(HoScriptFunction* function) { forcedFullscreenFunction_ = function; }
    HoScriptFunction* forcedFullscreenFunction() const { return forcedFullscreenFunction_; }
    void runForcedFullscreenFunction();
    // --- textures and atlases (StrovaTextures.cpp) -------------------------------

    // Reads "textures.atlas" (the atlas switch: on when 1, a word meaning on,
    // or missing) and "textures.atlas_format" (lower-cased; "dds" when
    // missing) from "data/game.cfg".
    void readTextureSettings();
    // Gets and acquires the picture lists "data/textures.cfg" (names always
    // loaded from their own files) and "data/hover.cfg" (the images that have
    // hover pictures; empty: every image may).
    void acquireTextureLists();
    // Acquires "data/atlas/atlas.cfg" and (re)builds the atlas index from
    // "data/atlas/atlas_map.cfg". Call while no atlas texture is loaded: at
    // engine load, or between the cache's unloadGraphics and
    // reloadChangedFiles when the archives are mounted again.
    void loadAtlases();
    // The texture of a picture name, not acquired: its atlas texture when
    // allowAtlas is set, the atlas switch is on, the name is not listed in
    // "data/textures.cfg" and an atlas has a region of that name; otherwise
    // its plain texture. Null for null.
    HoTexture* getTexture(const char* name, bool allowAtlas = true);
    // The first region of that name over the atlases in list order (text
    // comparison); null when none.
    const HoAtlasTextureInfo* findAtlasTextureInfo(const char* name) const;

    bool atlasEnabled() const { return atlasEnabled_; }
    void setAtlasEnabled(bool enabled) { atlasEnabled_ = enabled; }
    // The texture format code of "textures.atlas_format".
    int textureFormat() const { return textureFormat_; }
    // The atlas index, made on first use.
    HoAtlasIndex& atlases();
    // The picture lists; null until acquireTextureLists.
    HoConfiguration* texturesList() const { return texturesList_; }
    HoConfiguration* hoverList() const { return hoverList_; }
    // --- character sets and localization (StrovaLocalization.cpp) -------------

    // One text of the localization table: key and text are interned.
    struct HoLocalizationEntry {
        const char* key = nullptr;
        const char* text = nullptr;
    };

    // Hands the character lists "characters1", "characters2", ... of
    // "data/texts/Localization.cfg" (up to the first missing number) to the
    // kit's character set; printable ASCII when there is none.
    void loadCharacterSets();
    // Reads the first of "data/texts/Localization.xml", "Localization.xml",
    // "data/texts/Localization.loc", "Localization.loc" that can be read, in
    // the spreadsheet form (Workbook/Worksheet/Table/Row/Cell/Data: key in
    // the first cell, text in the next; keys beginning with ";" are
    // comments) or the simple form (LOCALIZATION/TEXT with TEXT_KEY and
    // TEXT_VALUE). Nothing readable leaves the table empty.
    void loadLocalization();
    // The text of a key (the first entry of that key wins) in an encoding
    // (KTextFace codes), or null for a null or unknown key. For UTF-8 the
    // interned text itself; otherwise a conversion in a buffer of the calling
    // thread, valid until that thread's next call, so the main thread and
    // the content-switch thread never share one.
    const char* getLocalizedText(const char* key, int encoding);
    const ENamedArray<HoLocalizationEntry*>& localization() const;

    // --- fonts, batch and text drawing (StrovaText.cpp) -----------------------

    // Makes the font records of "data/texts/fonts.cfg" (HoFontGenerator.h).
    void generateFonts();
    // The text object of a font id (0 stands for 1), or null when the id has
    // no font or the font is not loaded.
    KTrueText* getFont(int id) const;
    // The font record of an id (0 stands for 1), or null.
    HoFont* getFontResource(int id) const;
    // Acquires or releases the font of an id through the cache.
    void useFont(int id, bool acquire);
    int fontCount() const;

    // The engine's batch of textured quads (room for KBatch::kMaxQuads).
    void createBatch();
    KBatch* batch() const;
    // Makes a picture current on the batch with a blend mode (numbers of
    // Kit/KBlendMode.h): the batch is drawn first when the picture or the
    // mode changes; nothing for null or for what is already bound.
    void bindPicture(KGraphic* picture, int blendMode);
    // Draws what the batch collected and unbinds its picture; callers flush
    // before changing render state the batch does not carry.
    // Binds a texture's picture for the scenes' quads (the shared texture batch).
    void bindTexture(HoTexture* texture, int blendMode);
    void flushBatch();

    // The clip rectangle scenes and elements draw under; the UI-scale
    // brackets apply it again to the window.
    void setClipState(bool active, float x1, float y1, float x2, float y2);

    // Scales what follows by 1 / UI scale about the screen centre (three
    // window transforms) and re-applies the clip; endUiScale undoes it.
    void beginUiScale();
    void endUiScale();

    // Text drawing. Every position is on the logical screen; while the UI
    // scale u is not 1 the glyphs are drawn 1 / u as large about the same
    // positions (see StrovaText.cpp). Colours are 0..1; a part (outline or
    // text) whose alpha is not above 0 is not drawn. Texts are in the
    // font's encoding.
    //
    // One line at (x, y), positions rounded half away from zero: alignment
    // 0 from the left at x, 2 centred on x, others draw nothing; the outline
    // is four copies one unit off diagonally. verticalMode and the unused
    // values are taken for the callers' sake.
    void drawTextOutlined(KTrueText* font, const char* text, int alignment, int verticalMode, float x, float y,
                          float unused1, float unused2, float outlineR, float outlineG, float outlineB,
                          float outlineA, float r, float g, float b, float a, float unused3 = 0);
    // One line from the left at (x, y), rounded, without outline.
    void drawText(KTrueText* font, const char* text, float x, float y, float r, float g, float b, float a);
    // Wrapped text between x1 and x2 from y (KTrueText::drawMultiline with
    // alignment, spacing, breakLongWords and charCount, the font's own line
    // height), with an outline of (2N + 1) x (2N + 1) copies moved by whole
    // units, N = max(1, outline thickness).
    void drawTextBoxOutlined(KTrueText* font, const char* text, int alignment, float x1, float x2, float y,
                             float outlineR, float outlineG, float outlineB, float outlineA, float r, float g,
                             float b, float a, float spacing, int outlineThickness, bool breakLongWords,
                             int charCount = -1);
    // The same centred vertically on y (long words overflow); returns the
    // text's height on the logical screen.
    float drawTextBoxCentered(KTrueText* font, const char* text, int alignment, float x1, float x2, float y,
                              float outlineR, float outlineG, float outlineB, float outlineA, float r, float g,
                              float b, float a, float spacing, int outlineThickness, int charCount = -1);
    // One line mapped into a quad (KTrueText::drawStringInQuad) in the
    // font's current colour.
    void drawTextOnQuad(KTrueText* font, const char* text, const float corners[8], float spacing, bool stretch,
                        int charCount = -1);
    // One line of a text field with its callback (KTrueText::drawStringWithCallback).
    void drawTextWithCallback(KTrueText* font, const char* text, float left, float top, float right, float bottom,
                              float margin, float yOffset, float spacing, int caret,
                              void (*callback)(int kind, float x1, float y1, float x2, float y2, void* userData),
                              void* userData);

    // The engine's transform stack over the window's: each push is one
    // window transform; popTransform undoes the last push.
    void pushRotate(float angle);
    void pushTranslate(float x, float y);
    void pushScale(float sx, float sy);
    void popTransform();
    int transformRecordCount() const;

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

    // The whole number "game.is_survey" of the game configuration (0 when
    // missing): the script's survey mark and the survey link at exit.
    int surveySetting() const;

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
    // The same test without the message, for callers that report it in
    // their own words.
    bool knowsContent(const char* name) const { return findContentFolder(name) != nullptr; }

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

    // Loads the current profile's save of the content a switch brings in
    // (the pending content); on success the current content's active scene
    // gets the signal profile_loaded. A failed load discards the pending
    // content; when the save's backup took its place the content is built
    // again and loads that; with both put aside it is built once more for
    // a fresh game of the profile, whose game scene gets corrupted_profile.
    // Without a pending content, a current content that holds the game of
    // another profile (the switch named it, so nothing was built) is built
    // anew, for the load to give the selected profile its own game.
    // Main thread.
    void loadProfileState();

    // A save that cannot be written is told to the player once in a run, by
    // the content that stays on screen. A content reports it here (from
    // HoContent::reportSaveFailure, on any thread); the first folder is kept
    // and told at the end of a frame by the current content, once no
    // content switch runs, no content is being built, waiting to replace it
    // or being faded out towards, and the current content is not fading out
    // of a scene (HoContent::tellSaveFailure): the end of a fade-out closes
    // the notice with every overlay. A content leaving the screen, or
    // a build a failed load throws away, would take its notice with it; and
    // a content's script that switches contents as the report comes in has
    // done so by the end of that frame. An engine that runs no content
    // (tools, tests) has the reporting content tell it at once.
    void reportSaveFailure(HoContent* content, const std::string& folder);

    // Waits for the content-switch thread to end and forgets it (the
    // content's scene switch does this before entering a scene). Main thread;
    // does nothing without a thread.
    void waitForContentSwitch();
    // Whether a content-switch thread exists (running or ended, not yet
    // waited for). Main thread.
    bool hasContentSwitchThread() const { return switchThread_ != nullptr; }
    // Whether a content-switch thread is still building, asked by the
    // content on screen. Main thread; false on a thread building a content.
    bool contentSwitchRunning() const;

    HoContent* pendingContent() const;
    HoContent* pushedContent() const;

    // Set while a switch builds a content; the percentage is what the
    // content's start-up reports (0 at the start of every build). Any thread.
    bool isLoading() const { return loading_.load(); }
    float loadPercentage() const { return loadPercentage_.load(); }
    void setLoadPercentage(float percentage) { loadPercentage_.store(percentage); }

private:
    // The text state's start and end: the engine's settings and the kit's
    // character-set setting; the batch and the held settings go before the
    // cache does.
    void setUpText();
    void shutDownText();
    // Acquires the fonts the HUD settings name (font 1 for a missing one).
    void acquireHudFonts();

    // One content switch running on its own thread.
    struct ContentSwitchThread {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    // The video manager with one precached frame; its worker starts here.
    void loadStepCreateVideoManager();

    // "No content to load": the message box, a quit without restart.
    void failLoad(const char* detail);
    // The folder of a listed or generated content; null when neither list
    // has the (interned) name. Takes the content lock.
    const char* findContentFolder(const char* name) const;
    void reportMissingContent(const char* name);
    // The switch body, on whichever thread asked for it. anew builds the
    // content even when it is the current or the pushed one.
    void runContentSwitch(const char* name, bool anew = false);
    // Runs the content's start-up marked as a build on this thread, so a
    // switch its scripts ask for meanwhile is refused.
    void startContent(HoContent& content);
    // Frame steps: what the switch thread left for the main thread, then the
    // hand-over of a pending content at the current content's switch step.
    void deliverSwitchNotices();
    void handOverPendingContent();
    // The kept save failure (reportSaveFailure), told by the current content
    // once no switch is under way.
    void deliverKeptSaveFailure();

    HoGame* game_;
    // Declared first so it goes last: the cache's videos give their clips
    // back to it.
    std::unique_ptr<KVideoManager> videoManager_;
    std::unique_ptr<HoResourceManager> resources_;
    std::unique_ptr<HoContent> content_;
    std::mutex frameLock_;
    HoInput input_;
    std::unique_ptr<StrovaTextState> text_;
    bool ready_ = false;
    bool running_ = false;
    bool quit_ = false;
    bool restart_ = false;
    // Set by the main thread at the end, read by the content switch thread.
    std::atomic<bool> shuttingDown_{false};
    bool lowEnd_ = false;
    bool fullScreen_ = false;
    // Alt+Return was seen; the toggle waits for Return to be released.
    bool altReturnHeld_ = false;
    HoKept<HoScriptFunction> forcedFullscreenFunction_;

    // Textures and atlases.
    std::unique_ptr<HoAtlasIndex> atlases_;
    HoConfiguration* atlasConfiguration_ = nullptr;
    HoConfiguration* texturesList_ = nullptr;
    HoConfiguration* hoverList_ = nullptr;
    bool atlasEnabled_ = false;
    int textureFormat_ = 0;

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
    // A save failure told once in a run; the folder of one kept for the
    // content that stays (reportSaveFailure).
    bool saveFailureTold_ = false;
    std::string keptSaveFailure_;
    std::unique_ptr<ContentSwitchThread> switchThread_;  // main thread only
    std::atomic<bool> loading_{false};
    std::atomic<float> loadPercentage_{0.0f};
};

// Localization entries are found by their key.
template <>
struct ENameOf<Strova::HoLocalizationEntry> {
    static const char* get(const Strova::HoLocalizationEntry& entry) { return entry.key; }

};

// Opens the "survey_link" of "links.cfg" with the desktop's web handler; false
// when there is no engine, no such link, or the link is refused.
bool openSurveyLink();
