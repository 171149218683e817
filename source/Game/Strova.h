// Strova: the engine object. Created by the game once the splash is done, it
// loads the engine's data in a fixed order, owns the current content and runs
// the engine frame: render what the last ticks left, poll input, run the ticks.
#pragma once

#include "Core/ENamedArray.h"
#include "Game/HoInput.h"

#include <memory>
#include <mutex>

class HoGame;
class HoAtlasIndex;
class HoConfiguration;
class HoContent;
class HoFont;
class HoResourceManager;
class HoScriptFunction;
class HoTexture;
struct HoAtlasTextureInfo;

// The engine's texture format code of a format name: "png" 2, "pvrt" 1,
// "pkm" 3, "tga" 4, any other text 0 (compared exactly; callers lower-case).
int textureFormatCode(const char* text);
class KBatch;
class KGraphic;
class KTrueText;
struct StrovaTextState;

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
    // the game is forced into full screen.
    void setForcedFullscreenFunction(HoScriptFunction* function) { forcedFullscreenFunction_ = function; }
    HoScriptFunction* forcedFullscreenFunction() const { return forcedFullscreenFunction_; }
    void runForcedFullscreenFunction();
    // --- textures and atlases (StrovaTextures.cpp) -------------------------------

    // Reads "textures.atlas" (the atlas switch: on when 1 or missing) and
    // "textures.atlas_format" (lower-cased; "dds" when missing) from
    // "data/game.cfg".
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

private:
    // The text state's start and end: the engine's settings and the kit's
    // character-set setting; the batch and the held settings go before the
    // cache does.
    void setUpText();
    void shutDownText();
    // Acquires the fonts the HUD settings name (font 1 for a missing one).
    void acquireHudFonts();

    HoGame* game_;
    std::unique_ptr<HoResourceManager> resources_;
    std::unique_ptr<HoContent> content_;
    std::mutex frameLock_;
    HoInput input_;
    std::unique_ptr<StrovaTextState> text_;
    bool ready_ = false;
    bool running_ = false;
    bool quit_ = false;
    bool restart_ = false;
    bool shuttingDown_ = false;
    bool lowEnd_ = false;
    bool fullScreen_ = false;
    // Alt+Return was seen; the toggle waits for Return to be released.
    bool altReturnHeld_ = false;
    HoScriptFunction* forcedFullscreenFunction_ = nullptr;

    // Textures and atlases.
    std::unique_ptr<HoAtlasIndex> atlases_;
    HoConfiguration* atlasConfiguration_ = nullptr;
    HoConfiguration* texturesList_ = nullptr;
    HoConfiguration* hoverList_ = nullptr;
    bool atlasEnabled_ = false;
    int textureFormat_ = 0;
};

// Localization entries are found by their key.
template <>
struct ENameOf<Strova::HoLocalizationEntry> {
    static const char* get(const Strova::HoLocalizationEntry& entry) { return entry.key; }
};
