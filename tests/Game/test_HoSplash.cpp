// The splash sequence: its timing under an injected frame clock, clicks
// through the kit's input, the picture lists, and what it draws, read back
// from the window.
#include "HoGameWindowFixture.h"

namespace {

// Time moves only when a test calls frame(), so each splash instant a test checks is the sum of
// the milliseconds it has passed in.
class HoSplashTest : public HoGameWindowTest {
protected:
    void startSplash(const std::string& description, const std::function<void(HoGameOptions&)>& setOptions = {})
    {
        describe(description);
        openGame(1280, 1024, setOptions);
        // The source reads nextFrameMs each time it is called, so frame() sets the length of a
        // frame just by writing the field before updateFrameTiming().
        game->frameClock().setSource([this] { return nextFrameMs; });
        game->startSplash();
        ASSERT_NE(game->splash(), nullptr);
    }

    // One frame of the main loop's splash step, lasting ms.
    void frame(double ms)
    {
        nextFrameMs = ms;
        game->updateFrameTiming();
        // The sequence may already have ended, and game->splash() is null from then on.
        if (game->splash())
            game->updateSplash();
    }

    // Press and release are both queued at once; a test sees their effect in the frame() that
    // follows.
    static void click()
    {
        KInput::injectMouseButton(KInput::kButtonLeft, true);
        KInput::injectMouseButton(KInput::kButtonLeft, false);
    }

    double nextFrameMs = 0;
};

TEST(HoSplashVisibility, FadesInStandsAndFadesOut)
{
    // Full strength from 1000 to 3000 ms with a one-second ramp on either side: 3500 ms is halfway
    // down the second ramp, hence 0.5. Past 4000 ms the value stays at 0 instead of going
    // negative.
    const std::pair<double, float> cases[] = {{0, 0},    {500, 0.5f},  {1000, 1},   {2000, 1},
                                              {3000, 1}, {3500, 0.5f}, {4000, 0}, {6000, 0}};
    for (auto [time, expected] : cases)
        EXPECT_FLOAT_EQ(HoSplash::visibility(time), expected) << time;
}

TEST_F(HoSplashTest, ClicksSkipOnlyWhileStandingAndMissingPicturesAreSkipped)
{
    // Only the first and third pictures of the list exist, so the list has a gap in its middle and
    // another at its end.
    writePicture("splash/splash.png", {kRed});
    writePicture("data/splash/halvern.png", {kGreen});
    // Emptied so that the later search for "qrn.png" sees only what this sequence logs.
    KSystem::clearLog();
    startSplash("<HDResolution>0</HDResolution>");
    HoSplash* splash = game->splash();
    EXPECT_TRUE(splash->hasPicture());
    EXPECT_EQ(HoSplash::listIndex(), 0);

    click();
    frame(500);
    EXPECT_DOUBLE_EQ(splash->time(), 500) << "a click while fading in does nothing";
    // At 1200 ms the picture stands, so a click remembered from the fade-in would have jumped the
    // time to kFadeOutStartMs here.
    frame(700);
    EXPECT_DOUBLE_EQ(splash->time(), 1200) << "and is not kept for later";
    click();
    frame(300);
    EXPECT_DOUBLE_EQ(splash->time(), HoSplash::kFadeOutStartMs) << "a click at 1500 ms skips to the fade-out";
    // The skip left the time at 3000 ms, so 999 more stops one millisecond short of the end at
    // 4000.
    frame(999);
    EXPECT_EQ(HoSplash::listIndex(), 0);
    frame(1);
    EXPECT_EQ(HoSplash::listIndex(), 2) << "the missing second picture is skipped";
    EXPECT_EQ(KSystem::logText().find("qrn.png"), std::string::npos) << "silently: " << KSystem::logText();
    EXPECT_TRUE(splash->hasPicture());
    EXPECT_DOUBLE_EQ(splash->time(), 0);

    // A frame that measured nothing still moves on.
    frame(0);
    EXPECT_GT(splash->time(), 0);

    // The fourth picture is missing too: the list is spent and the sequence
    // ends in the frame in which the third one is done.
    frame(4000);
    EXPECT_EQ(game->splash(), nullptr);
    EXPECT_EQ(HoSplash::listIndex(), HoSplash::kPictureCount);
}

TEST_F(HoSplashTest, WithoutAnyPictureTheSequenceShowsBlackForFourSeconds)
{
    startSplash("");
    EXPECT_FALSE(game->splash()->hasPicture());
    // The search for a first picture runs through the whole list at the start, yet the splash
    // stays up for the length of one picture.
    EXPECT_EQ(HoSplash::listIndex(), HoSplash::kPictureCount);
    frame(3999);
    ASSERT_NE(game->splash(), nullptr);
    frame(1);
    EXPECT_EQ(game->splash(), nullptr);
}

TEST_F(HoSplashTest, TheHdListNeedsHdDataAndTheOption)
{
    // The plain qrn.png is not written, so index 1 can be reached only through the HD list; the
    // plain list skips on to index 2.
    writePicture("splash/splash.png", {kRed});
    writePicture("data/splash/qrn_hd.png", {kGreen});
    writePicture("data/splash/halvern.png", {kBlue});
    struct Case {
        const char* description;
        int hdGraphics;
        int secondIndex;
    };
    const Case cases[] = {
        {"<HDResolution>1</HDResolution>", 1, 1},
        {"<HDResolution>1</HDResolution>", 0, 2},
        {"<HDResolution>0</HDResolution>", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.description) + " hd_graphics " + std::to_string(c.hdGraphics));
        // The list index is static and outlives a splash, so without this the second case would
        // start where the first one stopped.
        HoSplash::restartList();
        startSplash(c.description, [&](HoGameOptions& options) { options.hdGraphics.setNumber(float(c.hdGraphics)); });
        frame(HoSplash::kPictureMs);
        EXPECT_EQ(HoSplash::listIndex(), c.secondIndex);
    }
    EXPECT_STREQ(HoSplash::picturePath(1, true), "data/splash/qrn_hd.png");
    // Index 4 lies just past the last picture.
    EXPECT_EQ(HoSplash::picturePath(4, false), nullptr);
}

TEST_F(HoSplashTest, PicturesAreFittedCentredAndFadeOverTheirBackground)
{
    writePicture("splash/splash.png", {kRed, kBlue}); // 2 x 1
    writePicture("data/splash/qrn.png", {kWhite});    // 1 x 1
    // A 200 x 150 logical screen in the 1024 x 768 window.
    startSplash("<WideScreen>0</WideScreen><ScreenWidth>200</ScreenWidth><ScreenHeight>150</ScreenHeight>"
                "<HDResolution>0</HDResolution>");
    // The 2 x 1 picture is limited by the width: 200 wide makes it 100 high, and the 50 left over
    // is split into 25 above and 25 below.
    float x1, y1, x2, y2;
    game->splash()->fitImage(x1, y1, x2, y2);
    EXPECT_FLOAT_EQ(x1, 0);
    EXPECT_FLOAT_EQ(y1, 25);
    EXPECT_FLOAT_EQ(x2, 200);
    EXPECT_FLOAT_EQ(y2, 125);

    frame(2000);
    EXPECT_TRUE(colourNear(logicalPixel(50, 75), kRed));
    EXPECT_TRUE(colourNear(logicalPixel(150, 75), kBlue));
    EXPECT_TRUE(colourNear(logicalPixel(100, 10), kBlack)) << "above the picture";

    frame(1500); // 3500 ms: half faded out
    EXPECT_TRUE(colourNear(logicalPixel(50, 75), Rgba {128, 0, 0, 255}));

    frame(500); // on to the second picture, on its dark blue background
    EXPECT_EQ(HoSplash::listIndex(), 1);
    game->splash()->fitImage(x1, y1, x2, y2);
    // The square picture is limited by the height instead: 150 x 150, leaving (200 - 150) / 2 = 25
    // at each side.
    EXPECT_FLOAT_EQ(x1, 25);
    EXPECT_FLOAT_EQ(x2, 175);
    frame(2000);
    EXPECT_TRUE(colourNear(logicalPixel(100, 75), kWhite));
    EXPECT_TRUE(colourNear(logicalPixel(10, 75), Rgba {0, 53, 101, 255})) << "beside the picture";
}

} // namespace
