/*
 * Checks how the window size and the logical screen are chosen from a game's description and the
 * desktop's size. The desktop is only a pair of numbers plus a predicate that says whether a
 * window fits, so each case can pose as a different monitor. The landscape cases run from a table,
 * while portrait has its own tests, one of them for desktops almost too small to hold a window.
 */
#include "Game/HoWindowLayout.h"

#include <gtest/gtest.h>

namespace {

// A desktop where a window fits when its client area and a 40-pixel frame do.
std::function<bool(int, int)> desktopFits(int width, int height)
{
    // Captured by value, because the returned function outlives the parameters. A 768-high window
    // needs 808 rows, so it fits a 1024-high desktop but not a 600-high one.
    return [=](int w, int h) { return w <= width && h + 40 <= height; };
}

struct LayoutCase {
    const char* what;
    bool wideDescription;
    bool portrait;
    int desktopWidth, desktopHeight;
    bool wideAfter;
    int windowWidth, windowHeight;
    float screenWidth, offsetX;
};

TEST(HoWindowLayout, WideScreenIsKeptOrGivenUpByTheDesktop)
{
    // The 1000x600 and 800x600 windows do not pass the fit test on their 600-high desktops (640
    // rows needed); they are the sizes left when the larger one fails. An offset of 256 is half of
    // 2560 - 2048, and appears only where a wide description ends up on the normal screen.
    const LayoutCase cases[] = {
        {"16:9 desktop keeps the wide screen", true, false, 1920, 1080, true, 1280, 768, 2560, 0},
        {"5:4 desktop gives it up", true, false, 1280, 1024, false, 1024, 768, 2048, 256},
        {"small wide desktop keeps it in 1000x600", true, false, 1024, 600, true, 1000, 600, 2560, 0},
        {"small 4:3 desktop falls back to 800x600", true, false, 800, 600, false, 800, 600, 2048, 256},
        {"a normal game keeps 1024x768 without a fit test", false, false, 640, 480, false, 1024, 768, 2048, 0},
    };
    for (const auto& c : cases) {
        HoGameInfo info;
        info.wideScreen = c.wideDescription;
        info.portraitMode = c.portrait;
        HoWindowLayout layout = chooseWindowLayout(info, info.wideScreen, c.desktopWidth, c.desktopHeight,
                                                   desktopFits(c.desktopWidth, c.desktopHeight));
        EXPECT_EQ(layout.wideScreen, c.wideAfter) << c.what;
        EXPECT_EQ(layout.windowWidth, c.windowWidth) << c.what;
        EXPECT_EQ(layout.windowHeight, c.windowHeight) << c.what;
        EXPECT_FLOAT_EQ(layout.metrics.width, c.screenWidth) << c.what;
        EXPECT_FLOAT_EQ(layout.metrics.halfWidth, c.screenWidth / 2) << c.what;
        EXPECT_FLOAT_EQ(layout.metrics.offsetX, c.offsetX) << c.what;
        EXPECT_FLOAT_EQ(layout.metrics.height, 1536) << c.what;
    }
}

TEST(HoWindowLayout, PortraitSwapsTheScreenAndSizesByTheDesktop)
{
    HoGameInfo info;
    info.wideScreen = false;
    info.portraitMode = true;
    HoWindowLayout layout = chooseWindowLayout(info, false, 1920, 1200, desktopFits(1920, 1200));
    EXPECT_FLOAT_EQ(layout.metrics.width, 1536);
    EXPECT_FLOAT_EQ(layout.metrics.height, 2048);
    // 1104 is the desktop's 1200 less 96, and the width follows in the 768:1024 shape: 828.
    EXPECT_EQ(layout.windowHeight, 1104);
    EXPECT_EQ(layout.windowWidth, 768 * 1104 / 1024);
}

TEST(HoWindowLayout, TinyPortraitDesktopNeverDividesByZero)
{
    HoGameInfo info;
    info.wideScreen = true;
    info.portraitMode = true;
    // Heights around that 96: taking it off leaves nothing at 96, a negative number below it, and
    // 1 at 97, where 768 * 1 / 1024 rounds down to a width of 0.
    for (int desktopHeight : {0, 50, 96, 97, 600}) {
        HoWindowLayout layout = chooseWindowLayout(info, true, 400, desktopHeight, desktopFits(400, desktopHeight));
        EXPECT_GT(layout.windowWidth, 0) << desktopHeight;
        EXPECT_GT(layout.windowHeight, 0) << desktopHeight;
    }
}

} // namespace
