// HoGame: the game object. It lives for the whole process and owns the
// window, the splash, the engine object, the player options, the game
// description and the interned names. Its main loop turns real time into
// 10 ms ticks, runs the splash, then creates the engine and runs its frame;
// it pauses when the window leaves the foreground and shuts down in order.
#pragma once

#include "Game/HoGameInfo.h"
#include "Game/HoGameOptions.h"
#include "Kit/KGame.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class Strova;
class HoSplash;
class HoNameTable;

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
    // Whether the game ended because its display connection broke (the
    // program then ends with a non-zero status).
    bool lostDisplay() const { return lostDisplay_; }

    // --- the game description and the player options ------------------------

    // Mounts "data.pak" and reads the game description from it (or from the
    // data folder).
    void mountMainArchive();
    // Fills info from "game.xml"; false (the defaults standing) when the file
    // is missing, is not XML or has no Game element.
    bool readGameXml(HoGameInfo& info);
    // The reading of readGameXml on the file's bytes, over what info holds
    // already (readGameXml sets the defaults first).
    bool readGameXmlText(HoGameInfo& info, const char* text, size_t length);
    // Reads "options.cfg" from the state folder, opens the window, builds the
    // angle tables and mounts the HD or SD archive, falling back to SD on a
    // device without 4096 by 4096 textures.
    void loadOptionsAndCreateWindow();
    // Reads "options.cfg" into the options; false when there is no such file.
    // A damaged one (optionsTextDamage) is logged and moved aside into the
    // "damaged" folder, or kept and never saved over when it cannot be, and
    // the options stay as they were.
    bool readOptions();
    // Writes the eight lines of "options.cfg"; 0 when the file cannot be
    // written (nothing is then changed).
    int saveOptions();
    // "<state folder>/options.cfg", or "<state folder>/CE/options.cfg" in the
    // collector's edition.
    std::string optionsPath() const;
    // Switches the HD mode (UI scale, archives, graphics); false when the
    // game is already in that mode.
    bool setHdGraphics(bool on);
    // Mounts "data.pak" and the archive of the current hd_graphics option
    // again and reloads the graphics of the engine, when there is one, after
    // waiting for a content switch that is being built. Main thread.
    void remountArchives();
    // Whether the window's device takes textures of 4096 by 4096 (false
    // without a window).
    bool supportsLargeTextures() const;
    bool isHdMode() const { return hdMode_; }

    // --- the main loop ---------------------------------------------------------

    // One pass of the main loop; false ends it.
    bool frame();
    void step();
    void createEngine();
    void updateSplash();
    // The window left the foreground: sounds suspended, the held element
    // let go, the pause screen drawn, the engine stopped, videos paused.
    // Letting go runs scripts, which may wait for the foreground and handle
    // the window's events meanwhile: when a resume comes in then, the pause
    // ends there and the game runs on.
    void pause();
    // The window is in the foreground again: everything pause stopped runs
    // again, the content's particle and pointer settings are read anew and
    // the global script's on_resume runs. Nothing while still in the
    // background.
    void resume();
    // Whether the game shows a pause menu: the engine is ready and the
    // current content has a "paused_menu" scene (what resume tells the
    // sound layer).
    bool pauseMenuShown() const;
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
    bool showMousePointer() const { return showMousePointer_; }

    // Computes the logical screen from the game description.
    void updateScreenGlobals();

    // Opens the game window over the logical screen: the HD mode and UI
    // scale from the options, the aspect correction, the windowed size for
    // the desktop (giving the wide screen up when the desktop is closer to
    // the normal aspect, which moves the logical screen), full screen when
    // the option asks, the collector's edition's "CE" folder and the
    // cursor. False, with no window, when it cannot be opened.
    bool createWindow();

    // A windowed game on a desktop where not even 800 by 600 fits goes full
    // screen: turns the fullscreen option on, runs the content's
    // on_forced_fullscreen_mode and returns true. False when there is no
    // window, the option is already on, the window fits, or the window has
    // refused full screen (it stays a window rather than ask every tick).
    bool forceFullscreenIfSmallScreen();
    // Shows the system cursor when the hardware_cursor option is on, and
    // hides it (the game draws its own pointer) when off. Always true.
    bool applyHardwareCursor();
    // The wide-screen flag: the description's, given up by createWindow
    // when the desktop suits the normal aspect better.
    bool isWideScreen() const { return wideScreen_; }

    // Creates the splash sequence that the main loop shows before the engine.
    void startSplash();

    // Whether the first engine was ever created (decides notification 6).
    static bool firstEngineCreated();

private:
    // The UI scale of the current hd_graphics option, or the description's
    // font scale.
    void applyUiScale();
    // The resource cache's view of the window: foreground and quit as the
    // main thread last saw them, and its message pump.
    void installResourceHooks(Strova& engine);
    // Dims the wide screen and draws the content's "paused_menu" scene over
    // it, centred; nothing without that scene or the white picture.
    void drawPauseScreen();
    void publishWindowState();

    std::unique_ptr<HoNameTable> names_;
    std::unique_ptr<Strova> engine_;
    std::unique_ptr<HoSplash> splash_;
    std::mutex enginePublicationLock_;
    HoGameInfo info_;
    HoGameOptions options_;
    bool suspended_ = false;
    uint32_t resumes_ = 0;  // resumes that ran, so a pause can tell one came in
    bool lostDisplay_ = false;
    bool collectorsEdition_ = false;
    bool wideScreen_ = false;
    bool hdMode_ = false;
    bool showMousePointer_ = true;
    float worldView_[4] = {0, 0, 0, 1};
    // The window's state for threads other than the main one.
    std::atomic<bool> windowForeground_{true};
    std::atomic<bool> windowQuitRequested_{false};
};
