// The game's window: its size and logical screen on faked desktops, the
// options it honours, and the full-screen switch (Alt+Return, the forced
// switch of small desktops, and a switch the window refuses). Xvfb has no
// window manager, so full screen is checked by state, not by pixels. Each
// engine frame starts on a clean screen.
#include "HoGameWindowFixture.h"

#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KGraphic.h"
#include "Script/HoScriptFunction.h"

#include <filesystem>

namespace {

TEST_F(HoGameWindowTest, WindowAndLogicalScreenFollowTheDesktop)
{
    struct Case {
        const char* what;
        std::string description;
        int desktopWidth, desktopHeight;
        bool wideAfter;
        int logicalWidth, logicalHeight;
        float offsetX;
        int clientWidth, clientHeight;
    };
    const Case cases[] = {
        {"a 16:9 desktop keeps the wide screen", "", 1920, 1080, true, 2560, 1536, 0, 1280, 768},
        {"a 5:4 desktop gives it up", "", 1280, 1024, false, 2048, 1536, 256, 1024, 768},
        {"a small wide desktop keeps it in 1000x600", "", 1024, 600, true, 2560, 1536, 0, 1000, 600},
        {"a normal game", "<WideScreen>0</WideScreen>", 1920, 1080, false, 2048, 1536, 0, 1024, 768},
        {"portrait: as tall as the desktop less 96", "<WideScreen>0</WideScreen><PortraitMode>1</PortraitMode>", 1280,
         1024, false, 1536, 2048, 0, 768 * 928 / 1024, 928},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        describe(c.description);
        HoGame& opened = openGame(c.desktopWidth, c.desktopHeight);
        KWindow* window = opened.window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(opened.isWideScreen(), c.wideAfter);
        EXPECT_EQ(window->width(), c.logicalWidth);
        EXPECT_EQ(window->height(), c.logicalHeight);
        EXPECT_FLOAT_EQ(screenMetrics().width, float(c.logicalWidth));
        EXPECT_FLOAT_EQ(screenMetrics().halfWidth, c.logicalWidth / 2.0f);
        EXPECT_FLOAT_EQ(screenMetrics().offsetX, c.offsetX);
        EXPECT_FALSE(window->isFullScreen());
        // Without aspect correction the logical screen covers the client area.
        EXPECT_EQ(window->viewport().width, c.clientWidth);
        EXPECT_EQ(window->viewport().height, c.clientHeight);
    }
}

TEST_F(HoGameWindowTest, FramesAreCappedAt60WhateverTheDisplayRefreshes)
{
    for (int refreshRate : {0, 50, 144}) {
        SCOPED_TRACE(refreshRate);
        KWindow::fakeDisplayRefreshRate(refreshRate);
        describe("");
        HoGame& opened = openGame(1920, 1080);
        ASSERT_NE(opened.window(), nullptr);
        EXPECT_EQ(opened.window()->maxFrameRate(), 60);
    }
}

TEST_F(HoGameWindowTest, OptionsChooseFullScreenAspectAndCursor)
{
    struct Case {
        int fullscreen, fixedAspect, hardwareCursor;
    };
    describe("<CollectorsEdition>1</CollectorsEdition>");
    for (const Case& c : {Case {1, 1, 0}, Case {0, 0, 1}}) {
        SCOPED_TRACE(c.fullscreen);
        HoGame& opened = openGame(1920, 1080, [&](HoGameOptions& options) {
            options.fullscreen.setNumber(float(c.fullscreen));
            options.fixedAspectRatio.setNumber(float(c.fixedAspect));
            options.hardwareCursor.setNumber(float(c.hardwareCursor));
        });
        ASSERT_NE(opened.window(), nullptr);
        EXPECT_EQ(opened.window()->isFullScreen(), c.fullscreen == 1);
        EXPECT_EQ(opened.window()->aspectCorrection(), c.fixedAspect == 1);
        EXPECT_EQ(KCursor::isSystemCursorHidden(), c.hardwareCursor == 0);
        opened.options().hardwareCursor.setNumber(float(1 - c.hardwareCursor));
        EXPECT_TRUE(opened.applyHardwareCursor());
        EXPECT_EQ(KCursor::isSystemCursorHidden(), c.hardwareCursor == 1);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "state/CE"));

    // The HD check asks the window's own device.
    KWindow* window = game->window();
    EXPECT_GT(window->getMaxTextureSize(), 0);
    EXPECT_EQ(game->supportsLargeTextures(), window->getMaxTextureSize() >= 4096);
}

class HoGameFullScreenTest : public HoGameWindowTest {
protected:
    // An engine of the opened game; each tick polls the input as the
    // engine's frame does, then runs one content tick.
    void startEngine()
    {
        // The engine needs a content named main to start.
        fixtures::writeFile(folder / "data/content.cfg", "main=main\n");
        game->createEngine();
        ASSERT_NE(game->engine(), nullptr);
        ASSERT_NE(game->engine()->currentContent(), nullptr);
    }
    void tick()
    {
        game->engine()->input().poll();
        game->engine()->currentContent()->update(1);
    }
    bool fullscreenOption() { return optionIsOn(game->options().fullscreen); }
    // The fullscreen line of the options as the game saves them.
    std::string savedFullscreen()
    {
        const std::string text = formatOptionsText(game->options());
        const size_t at = text.find("fullscreen=");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    }
    // Counts the runs of the engine's forced-full-screen hook in calls.
    void countForcedFullscreen(int& calls)
    {
        forcedHook_.native = [](void* counter, HoScriptCommand*) { ++*static_cast<int*>(counter); };
        forcedHook_.nativeUser = &calls;
        game->engine()->setForcedFullscreenFunction(&forcedHook_);
    }

private:
    HoScriptFunction forcedHook_;
};

TEST_F(HoGameFullScreenTest, AltReturnTogglesOnceWhenReturnIsReleased)
{
    describe("");
    openGame(1920, 1080);
    startEngine();
    KWindow* window = game->window();
    tick();
    EXPECT_FALSE(game->engine()->fullScreenState());

    KInput::injectVirtualKey(18, true); // Alt
    for (bool fullScreenAfter : {true, false}) {
        SCOPED_TRACE(fullScreenAfter);
        KInput::injectVirtualKey(KInput::kKeyReturn, true);
        tick();
        tick();
        EXPECT_EQ(fullscreenOption(), !fullScreenAfter) << "held: nothing yet";
        KInput::injectVirtualKey(KInput::kKeyReturn, false);
        tick();
        EXPECT_EQ(fullscreenOption(), fullScreenAfter);
        EXPECT_EQ(game->engine()->fullScreenState(), fullScreenAfter);
        EXPECT_EQ(window->isFullScreen(), fullScreenAfter);
        tick();
        EXPECT_EQ(window->isFullScreen(), fullScreenAfter) << "toggled once";
    }

    KInput::injectVirtualKey(18, false);
    KInput::injectVirtualKey(KInput::kKeyReturn, true);
    tick();
    KInput::injectVirtualKey(KInput::kKeyReturn, false);
    tick();
    EXPECT_FALSE(window->isFullScreen()) << "Return alone";

    // A script that sets the option sees the window follow in the next tick.
    game->options().fullscreen.setNumber(1);
    tick();
    EXPECT_TRUE(window->isFullScreen());
}

TEST_F(HoGameFullScreenTest, ASmallDesktopForcesFullScreenAndRunsTheHookOnce)
{
    describe("");
    openGame(1280, 1024);
    startEngine();
    int calls = 0;
    countForcedFullscreen(calls);

    EXPECT_FALSE(game->forceFullscreenIfSmallScreen()) << "800x600 fits";
    tick();
    EXPECT_FALSE(game->window()->isFullScreen());

    KWindow::fakeDesktopSize(800, 600); // the window frame no longer fits
    tick();
    EXPECT_TRUE(fullscreenOption());
    EXPECT_TRUE(game->window()->isFullScreen());
    tick();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(game->forceFullscreenIfSmallScreen()) << "already full screen";
    game->engine()->setForcedFullscreenFunction(nullptr);
}

// The small-screen check runs every tick; the desktop's usable area it
// reads is a round trip to the X server, asked once, not every tick.
TEST_F(HoGameFullScreenTest, TicksAskTheDisplayForItsUsableAreaOnce)
{
    describe("");
    openGame(1920, 1080);
    startEngine();
    KWindow::fakeDesktopSize(0, 0); // Xvfb's own screen from here on
    KWindow::forgetDesktopArea();
    const int before = KWindow::desktopAreaQueries();
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_EQ(KWindow::desktopAreaQueries() - before, 1);
    EXPECT_FALSE(fullscreenOption()) << "800x600 fits Xvfb's screen";
}

// With no window manager (Xvfb's own display, as a player may have) the
// window cannot be full screen: it opens in a window, and the first tick
// turns the option off, so the options show what the player sees.
TEST_F(HoGameFullScreenTest, WithoutAWindowManagerTheOptionFollowsTheWindow)
{
    describe("");
    KWindow::fakeWindowManager(-1);
    openGame(1920, 1080, [](HoGameOptions& options) { options.fullscreen.setNumber(1); });
    ASSERT_NE(game->window(), nullptr);
    EXPECT_FALSE(game->window()->isFullScreen());
    startEngine();
    tick();
    EXPECT_FALSE(fullscreenOption());
    EXPECT_FALSE(game->engine()->fullScreenState());
    EXPECT_FALSE(game->window()->isFullScreen());
    // The player never turned it off: a later start with a window manager
    // is full screen again.
    EXPECT_EQ(savedFullscreen(), "fullscreen=1");

    // The player asks again from the options: refused, still saved as asked.
    game->options().fullscreen.setNumber(1);
    tick();
    EXPECT_FALSE(fullscreenOption());
    EXPECT_EQ(savedFullscreen(), "fullscreen=1");

    // Once the window takes a switch, what the player then sets is saved.
    KWindow::fakeWindowManager(1);
    game->options().fullscreen.setNumber(1);
    tick();
    EXPECT_TRUE(game->window()->isFullScreen());
    game->options().fullscreen.setNumber(0);
    tick();
    EXPECT_FALSE(game->window()->isFullScreen());
    EXPECT_EQ(savedFullscreen(), "fullscreen=0");
}

// A start without full screen asked for, with no window manager, saves
// windowed as it was.
TEST_F(HoGameFullScreenTest, WithoutAWindowManagerAWindowedStartStaysWindowed)
{
    describe("");
    KWindow::fakeWindowManager(0);
    openGame(1920, 1080);
    startEngine();
    tick();
    EXPECT_FALSE(fullscreenOption());
    EXPECT_EQ(savedFullscreen(), "fullscreen=0");
}

// On a desktop too small for a window and without a window manager, full
// screen is neither kept nor forced again: the option settles on windowed,
// the refusal is logged once and the hook runs at most for the one attempt,
// however many ticks pass.
TEST_F(HoGameFullScreenTest, WithoutAWindowManagerASmallDesktopIsNotForcedEveryTick)
{
    struct Case {
        const char* what;
        int fullscreenAtStart;
        int hookCalls;
    };
    const Case cases[] = {
        {"opened in a window: forced once, refused", 0, 1},
        {"asked for full screen: refused as it opened", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        describe("");
        KWindow::fakeWindowManager(0);
        KSystem::clearLog();
        openGame(1280, 1024, [&](HoGameOptions& options) { options.fullscreen.setNumber(c.fullscreenAtStart); });
        ASSERT_NE(game->window(), nullptr);
        startEngine();
        int calls = 0;
        countForcedFullscreen(calls);
        KWindow::fakeDesktopSize(800, 600); // not even an 800x600 window fits

        for (int i = 0; i < 200; ++i)
            tick();
        EXPECT_FALSE(fullscreenOption());
        EXPECT_FALSE(game->window()->isFullScreen());
        EXPECT_EQ(calls, c.hookCalls);
        std::string log = KSystem::logText();
        int lines = 0;
        for (size_t at = log.find("needs a window manager"); at != std::string::npos;
             at = log.find("needs a window manager", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1) << log;
        game->engine()->setForcedFullscreenFunction(nullptr);
    }
}

// A game whose window was never opened: every switch of it fails.
class UnopenedWindowGame : public HoGame {
public:
    void giveUnopenedWindow() { window_ = std::make_unique<KWindow>(); }
};

TEST_F(HoGameFullScreenTest, ARefusedSwitchSetsTheOptionBack)
{
    describe("");
    KWindow::fakeDesktopSize(1920, 1080);
    auto unopened = std::make_unique<UnopenedWindowGame>();
    unopened->setStatePath(folder / "state");
    unopened->giveUnopenedWindow();
    game = std::move(unopened);
    startEngine();

    game->options().fullscreen.setNumber(1);
    tick();
    EXPECT_FALSE(fullscreenOption());
    EXPECT_FALSE(game->engine()->fullScreenState());

    KInput::injectVirtualKey(18, true);
    KInput::injectVirtualKey(KInput::kKeyReturn, true);
    tick();
    KInput::injectVirtualKey(KInput::kKeyReturn, false);
    tick();
    EXPECT_FALSE(fullscreenOption()) << "Alt+Return asked for full screen; the window refused";
    EXPECT_EQ(savedFullscreen(), "fullscreen=1") << "what the player asked";
}

// A content that paints a red square while asked to and nothing otherwise,
// as a room without its background picture would.
class SquareContent : public HoContent {
public:
    using HoContent::HoContent;
    void render() override
    {
        if (paint)
            KGraphic().drawRect(100, 100, 300, 300, 1, 0, 0, 1);
    }
    bool paint = true;
};

TEST_F(HoGameWindowTest, EachEngineFrameStartsOnACleanScreen)
{
    fixtures::writeFile(folder / "data/content.cfg", "main=main\n");
    HoContent::setFactory([](Strova* engine, const char* contentFolder, const char* name) {
        return std::make_unique<SquareContent>(engine, contentFolder, name);
    });
    struct FactoryReset {
        ~FactoryReset() { HoContent::setFactory({}); }
    } factoryReset;
    HoGame& opened = openGame(1280, 1024);
    ASSERT_NE(opened.window(), nullptr);
    opened.createEngine();
    auto* content = dynamic_cast<SquareContent*>(opened.engine()->currentContent());
    ASSERT_NE(content, nullptr);

    opened.engine()->frame();
    EXPECT_TRUE(colourNear(logicalPixel(200, 200), kRed)) << "the square is drawn";
    opened.window()->flipBackBuffer(false);
    content->paint = false;
    opened.engine()->frame();
    EXPECT_TRUE(colourNear(logicalPixel(200, 200), kBlack)) << "the last frame's square leaves no trail";
}

TEST_F(HoGameWindowTest, NoWindowNoForcedSwitch)
{
    describe("");
    KWindow::fakeDesktopSize(640, 480);
    game = std::make_unique<HoGame>();
    game->options().fullscreen.setNumber(0);
    EXPECT_FALSE(game->forceFullscreenIfSmallScreen());
    EXPECT_FALSE(optionIsOn(game->options().fullscreen));
}

} // namespace
