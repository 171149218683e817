/*
 * Checks how a window scales its logical screen, nests translations, switches to full screen and
 * notices a close. The layout tests compare plain numbers or ask an unopened window. The
 * KWindowScreen tests open a real window, draw through KGraphic and read single pixels of the back
 * buffer, so they cover the whole path from logical units to window pixels. The faked desktop
 * size, texture limit and window manager are static and outlive a test, so they are put back
 * afterwards, and the log is cleared before a test reads it. The driver test runs its window in a
 * child process.
 */
#include "KDrawingFixture.h"

#include "Kit/Base/KSystem.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <link.h>
#include <string_view>
#include <thread>

namespace {

TEST(KWindowLayout, TheLogicalScreenIsLetterboxedIntoTheClientArea)
{
    struct Case {
        int clientWidth, clientHeight, logicalWidth, logicalHeight;
        bool aspect;
        KWindow::Viewport expected;
    };
    // The smaller of the two ratios is the scale and the spare space is halved: 1280 / 2048 =
    // 0.625 is below 1024 / 1536, so the picture is 1280 x 960 and the 64 rows left give y = 32.
    // Without aspect correction the client area is filled. An empty client area gives an empty
    // viewport, and a logical size of zero gives the whole client area.
    const Case cases[] = {
        {1024, 768, 2048, 1536, true, {0, 0, 1024, 768}},
        {1280, 1024, 2048, 1536, true, {0, 32, 1280, 960}},
        {1920, 1080, 2048, 1536, true, {240, 0, 1440, 1080}},
        {1000, 600, 2560, 1536, true, {0, 0, 1000, 600}},
        {1920, 1080, 2048, 1536, false, {0, 0, 1920, 1080}},
        {0, 0, 2048, 1536, true, {0, 0, 0, 0}},
        {800, 600, 0, 0, true, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        KWindow::Viewport v =
            KWindow::computeViewport(c.clientWidth, c.clientHeight, c.logicalWidth, c.logicalHeight, c.aspect);
        EXPECT_EQ(v.x, c.expected.x) << c.clientWidth << "x" << c.clientHeight;
        EXPECT_EQ(v.y, c.expected.y) << c.clientWidth << "x" << c.clientHeight;
        EXPECT_EQ(v.width, c.expected.width) << c.clientWidth << "x" << c.clientHeight;
        EXPECT_EQ(v.height, c.expected.height) << c.clientWidth << "x" << c.clientHeight;
    }
}

TEST(KWindowLayout, AWindowNotOpenKnowsNoRefreshRate)
{
    KWindow unopened;
    // Zero stands for an unknown rate, so a caller has to test for it before dividing by it.
    EXPECT_EQ(unopened.displayRefreshRate(), 0);
}

TEST(KWindowLayout, FakedDesktopsDecideWhatFits)
{
    struct Case {
        int desktopWidth, desktopHeight, width, height;
        bool fits;
    };
    // A window must be smaller than the desktop in both directions; an equal size does not fit.
    // 1280 x 768 fails on 1280 x 1024 by its width and on 1366 x 768 by its height.
    const Case cases[] = {
        {1280, 1024, 1024, 768, true}, {1280, 1024, 1280, 768, false}, {1920, 1080, 1280, 768, true},
        {1024, 600, 1280, 768, false}, {1024, 600, 1000, 600, false},  {1024, 600, 800, 600, false},
        {1366, 768, 1280, 768, false}, {1366, 768, 800, 600, true},    {1024, 768, 800, 600, true},
    };
    for (const Case& c : cases) {
        KWindow::fakeDesktopSize(c.desktopWidth, c.desktopHeight);
        EXPECT_EQ(KWindow::getDesktopWidth(), c.desktopWidth);
        EXPECT_EQ(KWindow::getDesktopHeight(), c.desktopHeight);
        EXPECT_EQ(KWindow::fitsOnScreen(c.width, c.height), c.fits)
            << c.width << "x" << c.height << " on " << c.desktopWidth << "x" << c.desktopHeight;
    }
    // The faked size is static, so the 1024 x 768 of the last case would otherwise reach later
    // tests.
    KWindow::fakeDesktopSize(0, 0);

    KWindow unopened;
    EXPECT_EQ(unopened.getMaxTextureSize(), 0);
    // The faked limit is answered even by a window that was never opened, which reports 0 without
    // it.
    KWindow::fakeMaxTextureSize(2048);
    EXPECT_EQ(unopened.getMaxTextureSize(), 2048);
    KWindow::fakeMaxTextureSize(0);
}

// Gives each test its own open window. One pixel is two logical units, so logical (x, y) lands on
// pixel (x / 2, 32 + y / 2); the expected pixels below follow from this.
class KWindowScreen : public ::testing::Test {
protected:
    // A 256 x 128 logical screen in a 128 x 128 window: bars of 32 above and below.
    void SetUp() override
    {
        // Has to precede createGameWindow: this sets the window's own size, while the call below
        // names the logical one.
        window.setGameSize(128, 128);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(window.createGameWindow(256, 128, 32, true, "Strova window test"));
        keepGraphicsDriverLoaded();
        window.setWorldView(0, 0, 0, 1, true);
    }
    void TearDown() override { KWindow::fakeWindowManager(-1); }

    // Takes window pixels with the bars counted in, not logical units.
    Rgba pixel(int x, int y) { return backBufferPixel(window, x, y); }

    KWindow window;
};

TEST_F(KWindowScreen, BarsStayBlackAndPointsMapToLogicalUnits)
{
    KGraphic fill;
    window.setClearColor(0, 0, 1, 1);
    // The new clear colour shows only once the view is set again, which clears the logical screen.
    window.setWorldView(0, 0, 0, 1, true);
    EXPECT_EQ(pixel(64, 10), (Rgba {0, 0, 0, 255})) << "bar";
    EXPECT_EQ(pixel(64, 40), (Rgba {0, 0, 255, 255})) << "cleared logical screen";
    // Unclipped, the rectangle would run from pixel row 32 - 50 = -18 to row 96 and paint over the
    // upper bar.
    fill.drawRect(0, -100, 256, 128, 1, 1, 1, 1); // reaches beyond the logical screen
    EXPECT_EQ(pixel(64, 10), (Rgba {0, 0, 0, 255})) << "nothing spills into the bar";
    EXPECT_EQ(pixel(64, 64), (Rgba {255, 255, 255, 255}));
    EXPECT_EQ(pixel(64, 120), (Rgba {0, 0, 0, 255}));

    float x = 64, y = 32;
    // Converts both values in place: x = 64 * 2 = 128 and y = (32 - 32) * 2 = 0, the top edge of
    // the logical screen.
    window.windowToLogical(x, y);
    EXPECT_FLOAT_EQ(x, 128);
    EXPECT_FLOAT_EQ(y, 0);
    x = 128, y = 96;
    window.windowToLogical(x, y);
    EXPECT_FLOAT_EQ(x, 256);
    EXPECT_FLOAT_EQ(y, 128);

    window.setAspectCorrection(false);
    // The view is set again to take up the changed setting. The 128 logical rows now cover all 128
    // pixel rows, so row 10 belongs to the picture.
    window.setWorldView(0, 0, 0, 1, true);
    fill.drawRect(0, 0, 256, 128, 1, 1, 1, 1);
    EXPECT_EQ(pixel(64, 10), (Rgba {255, 255, 255, 255})) << "stretched over the whole window";
}

TEST_F(KWindowScreen, PushesBeyondTheStackDepthAreIgnoredInPairs)
{
    KSystem::clearLog();
    for (int i = 0; i < KWindow::kMaxTransformDepth + 6; ++i)
        window.pushTranslation(2, 0);
    // Ignored pushes are counted too, so that each pop can be matched with its push.
    EXPECT_EQ(window.transformDepth(), KWindow::kMaxTransformDepth + 6);
    EXPECT_NE(KSystem::logText().find("transform stack full"), std::string::npos);
    KGraphic fill;
    fill.drawRect(0, 40, 2, 80, 1, 1, 1, 1);
    // Each applied push moves the two-unit rectangle by one pixel column. Had the six extra pushes
    // been applied as well, it would lie six columns further right.
    EXPECT_EQ(pixel(KWindow::kMaxTransformDepth, 64), (Rgba {255, 255, 255, 255})) << "39 translations by 1 pixel";

    // These pops belong to the six ignored pushes and must leave the applied translations alone.
    for (int i = 0; i < 6; ++i)
        window.popTransform();
    // Covers pixel rows 72 to 92, below the white rectangle's 52 to 72, so row 84 can only be
    // green from this draw.
    fill.drawRect(0, 80, 2, 120, 0, 1, 0, 1);
    EXPECT_EQ(pixel(KWindow::kMaxTransformDepth, 84), (Rgba {0, 255, 0, 255})) << "the applied ones are still on";
    // Three pops more than there are pushes left: the depth stops at zero instead of going
    // negative.
    for (int i = 0; i < KWindow::kMaxTransformDepth + 3; ++i)
        window.popTransform();
    EXPECT_EQ(window.transformDepth(), 0);
    window.setWorldView(0, 0, 0, 1, true);
    fill.drawRect(0, 40, 2, 80, 1, 1, 1, 1);
    EXPECT_EQ(pixel(0, 64), (Rgba {255, 255, 255, 255}));
}

// Xvfb runs no window manager: nothing would ever make the window full
// screen, so the switch fails instead of claiming a state the window lacks.
// The window remembers the refusal (and logs it once) until full screen works.
TEST_F(KWindowScreen, FullScreenFailsWithoutAWindowManager)
{
    KWindow::fakeWindowManager(0);
    KSystem::clearLog();
    EXPECT_FALSE(window.fullScreenRefused());
    EXPECT_FALSE(window.toggleFullScreen(true));
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_TRUE(window.fullScreenRefused());
    EXPECT_TRUE(window.toggleFullScreen(false)) << "it stays in a window";
    EXPECT_FALSE(window.toggleFullScreen(true));
    std::string log = KSystem::logText();
    // Two switches were refused since the log was cleared, yet it holds a single line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    KWindow::fakeWindowManager(1);
    ASSERT_TRUE(window.toggleFullScreen(true));
    EXPECT_FALSE(window.fullScreenRefused()) << "full screen works again";
    window.leaveFullScreen();
}

// The switch itself is the window manager's work (here one is pretended, as
// Xvfb runs none and the X window keeps its size); what the kit decides is
// checked here: the state, the answers, and a window that draws at its game
// size afterwards.
TEST_F(KWindowScreen, FullScreenAndBack)
{
    KWindow::fakeWindowManager(1);
    ASSERT_TRUE(window.toggleFullScreen(true));
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_TRUE(window.toggleFullScreen(true)) << "already there";
    window.processMessages();

    window.leaveFullScreen();
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_TRUE(window.toggleFullScreen(false)) << "already windowed";
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    // The window may get its size back some events later, so this polls for at least 10 seconds
    // before giving up. Width and height start at 0, which makes the body run at least once.
    for (int i = 0; i < 1000 && !(width == 128 && height == 128); ++i) {
        window.processMessages();
        window.setWorldView(0, 0, 0, 1, true);
        ASSERT_TRUE(window.captureBackBuffer(rgba, width, height));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 128);
    KGraphic fill;
    fill.drawRect(0, 0, 256, 128, 0, 1, 0, 1);
    EXPECT_EQ(pixel(64, 64), (Rgba {0, 255, 0, 255}));
    EXPECT_EQ(pixel(64, 10), (Rgba {0, 0, 0, 255}));
}

// A long frame looks for a close among the events it has not handled yet,
// however many wait before it, and leaves them all for the frame to handle.
TEST_F(KWindowScreen, ACloseBehindManyWaitingEventsIsNoticedAndLeftWaiting)
{
    constexpr int kAhead = 200;
    constexpr Sint32 kMark = 7001;  // tells the test's events from the display's own
    struct Case {
        const char* what;
        Uint32 type;  // 0: none
        Uint8 windowEvent;
    };
    const Case cases[] = {
        {"a close of the window", SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE},
        {"a quit", SDL_QUIT, 0},
        {"no close", 0, 0},
    };
    // Peeks without removing, so counting leaves the queue as it was. A quit event has no data1 to
    // carry the mark and is counted by its type alone.
    auto waitingMarked = [&] {
        std::vector<SDL_Event> events(4096);
        int count = SDL_PeepEvents(events.data(), int(events.size()), SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        int marked = 0;
        for (int i = 0; i < count; ++i)
            marked += events[i].type == SDL_QUIT || (events[i].type == SDL_WINDOWEVENT && events[i].window.data1 == kMark);
        return marked;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the queue first, or events left from the previous case would change the count.
        window.processMessages();
        window.setQuitRequested(false);
        SDL_Event event {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_MOVED;
        event.window.data1 = kMark;
        for (int i = 0; i < kAhead; ++i)
            ASSERT_EQ(SDL_PushEvent(&event), 1);
        int pushed = kAhead;
        if (c.type != 0) {
            // The event is reused, so a close still carries kMark in data1 and is counted: 201
            // events wait with a close or quit, 200 without.
            event.type = c.type;
            event.window.event = c.windowEvent;
            ASSERT_EQ(SDL_PushEvent(&event), 1);
            ++pushed;
        }
        const bool close = c.type != 0;

        EXPECT_EQ(window.noticeQuitRequest(), close);
        EXPECT_EQ(window.isQuitRequested(), close);
        EXPECT_EQ(waitingMarked(), pushed) << "nothing is taken from the queue";
        // Cleared so that the flag checked after processMessages can come only from the handling
        // of the queued event.
        window.setQuitRequested(false);
        window.processMessages();
        EXPECT_EQ(window.isQuitRequested(), close) << "the frame handles the close itself";
        EXPECT_EQ(waitingMarked(), 0);
    }
    window.setQuitRequested(false);
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define STROVA_TEST_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
// Nested, because a compiler without __has_feature could not parse this call even behind a
// defined() test in the same condition.
#define STROVA_TEST_LEAK_CHECKED 1
#endif
#endif

#ifdef STROVA_TEST_LEAK_CHECKED
namespace {

// Walks the shared objects mapped into the process and looks for a path with "/dri/" in it. The
// callback is a C function pointer and cannot capture, so the answer travels through the void
// pointer.
bool graphicsDriverMapped()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* mapped) {
            // The name may be null, from which a string_view must not be built.
            std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/dri/") != std::string_view::npos)
                *static_cast<bool*>(mapped) = true;
            // Zero continues the walk; any other value would end it.
            return 0;
        },
        &found);
    return found;
}

} // namespace
#endif

// In a leak-checked build the game itself keeps the GL driver mapped after
// its window closes: unloaded, the driver's leaks come from an unknown module
// that no suppression names. A fresh process shows it, since the drawing
// tests pin the driver themselves.
TEST(KWindowDriver, StaysLoadedAfterTheWindowClosesInLeakCheckedBuilds)
{
#ifndef STROVA_TEST_LEAK_CHECKED
    GTEST_SKIP() << "only leak-checked builds keep the driver";
#else
    // This style starts the test program anew for the child. A plain fork would inherit a driver
    // that earlier tests had pinned.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The inner scope destroys the window before the driver is looked for again; the first look,
    // with the window open, proves there was a driver to keep.
    EXPECT_EXIT(
        {
            {
                KWindow window;
                window.setGameSize(128, 128);
                if (!window.createGameWindow(128, 128, 32, true, "Strova driver test") || !graphicsDriverMapped())
                    std::_Exit(2);
            }
            // _Exit: the child's verdict is its status alone, not its leak check.
            std::_Exit(graphicsDriverMapped() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "1: the driver was unloaded with the window; 2: no window with a driver (run under xvfb-run)";
#endif
}
