// HoGame: the game object. It lives for the whole process and owns the
// window, the splash, the engine object, the player options, the game
// description and the interned names. Its main loop turns real time into
// 10 ms ticks, runs the splash, then creates the engine and runs its frame;
// it pauses when the window leaves the foreground and shuts down in order.
#pragma once

#include "Game/HoGameInfo.h"
#include "Kit/KGame.h"

#include <memory>
#include <mutex>
#include <string>

class Strova;
class HoSplash;
class HoNameTable;

// The player options kept in "options.cfg", plus the music fade-off.
struct HoGameOptions {
    float fullscreen = 1;
    float hardwareCursor = 0;
    float music = 0.75f;
    float cutsceneMusic = 0.75f;
    float sfx = 0.75f;
    float voice = 0.75f;
    float fixedAspectRatio = 0;
    float hdGraphics = 1;
    float musicFadeOff = 0;
};

class HoGame : public KGame {
public:
    HoGame();
    ~HoGame() override;

    static HoGame* instance();

    const char* getGameName() override;
    const char* getSafeGameName() override;
    const char* getCompanyFolder() override;
    const char* getGameVersion();

    // The main routine: single instance, options and window, splash, loop.
    void main();
    // One pass of the main loop; false ends it.
    bool frame();
    void step();
    void createEngine();
    void updateSplash();
    void pause();
    void resume();
    bool onWindowEvent(const KEvent& event);
    bool shutdown();

    // Stores the view and begins the frame with it (no clear).
    void setWorldView(float x, float y, float rotation, float zoom);

    Strova* engine() const { return engine_.get(); }
    HoSplash* splash() const { return splash_.get(); }
    HoGameInfo& info() { return info_; }
    HoGameOptions& options() { return options_; }
    HoNameTable& names() { return *names_; }
    bool isSuspended() const { return suspended_; }

    // Computes the logical screen from the game description.
    void updateScreenGlobals();

    // Opens the game window (also called by tests that need one).
    bool createWindow();

    // Whether the first engine was ever created (decides notification 6).
    static bool firstEngineCreated();

private:
    void saveOptions();

    std::unique_ptr<HoNameTable> names_;
    std::unique_ptr<Strova> engine_;
    std::unique_ptr<HoSplash> splash_;
    std::mutex enginePublicationLock_;
    HoGameInfo info_;
    HoGameOptions options_;
    bool suspended_ = false;
    bool wideScreen_ = false;
    bool hdMode_ = false;
    bool showMousePointer_ = true;
    float worldView_[4] = {0, 0, 0, 1};
};
