// Strova: the engine object. Created by the game once the splash is done, it
// loads the engine's data in a fixed order, owns the current content and runs
// the engine frame: render what the last ticks left, poll input, run the ticks.
#pragma once

#include "Game/HoInput.h"

#include <memory>
#include <mutex>

class HoGame;
class HoAtlasIndex;
class HoConfiguration;
class HoContent;
class HoResourceManager;
class HoScriptFunction;
class HoTexture;
struct HoAtlasTextureInfo;

// The engine's texture format code of a format name: "png" 2, "pvrt" 1,
// "pkm" 3, "tga" 4, any other text 0 (compared exactly; callers lower-case).
int textureFormatCode(const char* text);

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

private:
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
