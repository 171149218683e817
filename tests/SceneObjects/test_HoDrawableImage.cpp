// Canvases: the capture of an element's picture, eraser strokes in world
// units, the total alpha across erasing and restoring, and the erased
// picture drawn and read back from the window. Runs under Xvfb.
#include "RenderableDrawingTest.h"

#include "SceneObjects/HoDrawableImage.h"
#include "SceneObjects/HoRenderable.h"

namespace {

constexpr int kSide = 16;
// Opaque red, but the first column has alpha 10.
constexpr uint32_t kFullAlpha = kSide * kSide * 255 - kSide * (255 - 10);

class DrawableImage : public RenderableDrawingTest {
protected:
    void SetUp() override
    {
        RenderableDrawingTest::SetUp();
        pictures::writePng("pics/dust.png", kSide, kSide, [](int x, int) {
            pictures::Colour c = pictures::kRed;
            c.a = x == 0 ? 10 : 255;
            return c;
        });
        engine.acquireTextureLists();
        image.setImage("pics/dust.png");
        image.acquireTextures();
        element.renderable = &image;
        place(1.0f);
        canvas.captureFromElement(&element);
    }

    // The element at (64, 64), its world size the picture's times scale.
    void place(float scale)
    {
        element.transform.absX.setNumber(64.0f);
        element.transform.absY.setNumber(64.0f);
        element.transform.w.setNumber(kSide * scale);
        element.transform.h.setNumber(kSide * scale);
    }
    int alphaAt(int x, int y) const { return canvas.pixels()[(size_t(y) * kSide + x) * 4 + 3]; }
    uint32_t sumOfAlpha() const
    {
        uint32_t sum = 0;
        for (size_t i = 3; i < canvas.pixels().size(); i += 4)
            sum += canvas.pixels()[i];
        return sum;
    }

    HoSceneImage image;
    HoDrawableImage canvas;
};

} // namespace

TEST_F(DrawableImage, CaptureCopiesThePictureAndItsAlpha)
{
    ASSERT_EQ(canvas.width(), uint32_t(kSide));
    ASSERT_EQ(canvas.height(), uint32_t(kSide));
    EXPECT_NE(canvas.getGraphic(), nullptr);
    EXPECT_EQ(canvas.totalAlpha(), kFullAlpha);
    EXPECT_EQ(alphaAt(0, 5), 10);
    EXPECT_EQ(canvas.pixels()[0], 255) << "red";
}

TEST_F(DrawableImage, TheFrameIsTheWholePicture)
{
    // Effects, crops and glows read a canvas owner's frame like any other.
    float frame[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    canvas.getFrameRect(0, frame);
    EXPECT_EQ(std::vector<float>(frame, frame + 4), (std::vector<float>{0.0f, 0.0f, kSide, kSide}));
    HoDrawableImage empty;
    std::fill(frame, frame + 4, -1.0f);
    empty.getFrameRect(0, frame);
    EXPECT_EQ(std::vector<float>(frame, frame + 4), std::vector<float>(4, 0.0f)) << "nothing captured, nothing framed";
}

TEST_F(DrawableImage, RepeatedHardStrokesOfHalfStrength)
{
    struct Stroke {
        int centre, rim, inside;  // alpha at the centre, exactly at the radius, and just inside it
    } after[] = {{127, 255, 127}, {0, 255, 0}, {0, 255, 0}};
    uint32_t previousTotal = canvas.totalAlpha();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        canvas.erase(8.0f, 8.0f, 4.0f, 128, 1.0f);
        EXPECT_EQ(alphaAt(8, 8), after[i].centre);
        EXPECT_EQ(alphaAt(12, 8), after[i].rim) << "a hard brush takes nothing at its rim";
        EXPECT_EQ(alphaAt(11, 8), after[i].inside);
        EXPECT_EQ(canvas.totalAlpha(), sumOfAlpha());
        if (i == 2) {
            EXPECT_EQ(canvas.totalAlpha(), previousTotal) << "nothing left to take";
        }
        previousTotal = canvas.totalAlpha();
    }
}

TEST_F(DrawableImage, OutOfRangeStrengthAndHardnessAndSoftBrushes)
{
    struct Case {
        int strength;
        float hardness;
        int centre, halfway;  // alpha at the centre and 2 pixels out of a radius of 4
    } cases[] = {
        {300, 1.0f, 0, 0}, {-1, 2.0f, 0, 0}, {255, 0.5f, 0, 0}, {255, 0.0f, 0, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        canvas.restore();
        canvas.erase(8.0f, 8.0f, 4.0f, c.strength, c.hardness);
        EXPECT_EQ(alphaAt(8, 8), c.centre);
        EXPECT_EQ(alphaAt(10, 8), c.halfway);
    }
}

TEST_F(DrawableImage, BrushesAreInWorldUnits)
{
    place(2.0f);  // two world units a pixel
    canvas.erase(16.0f, 16.0f, 10.0f, 255, 1.0f);
    EXPECT_EQ(alphaAt(8, 8), 0);
    EXPECT_EQ(alphaAt(12, 8), 0) << "8 units out: inside";
    EXPECT_EQ(alphaAt(13, 8), 255) << "10 units out: the rim";
    EXPECT_EQ(alphaAt(8, 3), 255);

    canvas.restore();
    place(0.0f);
    canvas.erase(0.0f, 0.0f, 5.0f, 255, 1.0f);
    EXPECT_EQ(canvas.totalAlpha(), kFullAlpha) << "an element without size erases nothing";

    place(1.0f);
    EXPECT_TRUE(canvas.erase(-1e9f, 3e9f, 4e9f, 255, 1.0f));
    EXPECT_EQ(canvas.totalAlpha(), 0u) << "a brush bigger than the picture clears it, and ends";
    canvas.restore();
    // Past 2^53 a step of one pixel would change nothing: such a brush is
    // refused before it starts walking.
    EXPECT_FALSE(canvas.erase(8.0f, 8.0f, 1e17f, 255, 1.0f));
    EXPECT_FALSE(canvas.erase(-1e17f, 8.0f, 1e17f, 255, 1.0f));
    EXPECT_EQ(canvas.totalAlpha(), kFullAlpha);
    canvas.erase(-20.0f, 8.0f, 4.0f, 255, 1.0f);
    EXPECT_EQ(canvas.totalAlpha(), kFullAlpha) << "a brush wholly outside changes nothing";
}

TEST_F(DrawableImage, TotalAlphaAcrossEraseRestoreAndReload)
{
    canvas.restore();
    EXPECT_EQ(canvas.totalAlpha(), kFullAlpha) << "restoring an untouched canvas";
    canvas.erase(8.0f, 8.0f, 3.0f, 255, 1.0f);
    EXPECT_LT(canvas.totalAlpha(), kFullAlpha);
    EXPECT_TRUE(canvas.uploadPending());
    canvas.restore();
    EXPECT_EQ(canvas.totalAlpha(), kFullAlpha);
    EXPECT_FALSE(canvas.uploadPending()) << "restore uploads at once";

    canvas.erase(8.0f, 8.0f, 3.0f, 255, 1.0f);
    element.renderable = &canvas;
    canvas.releaseTextures();
    EXPECT_EQ(canvas.getGraphic(), nullptr);
    canvas.acquireTextures();
    EXPECT_EQ(canvas.totalAlpha(), kFullAlpha) << "a reloaded canvas is the untouched picture";
    EXPECT_NE(canvas.getGraphic(), nullptr);
}

TEST_F(DrawableImage, TheErasedHoleShowsWhenDrawn)
{
    canvas.erase(8.0f, 8.0f, 4.0f, 255, 1.0f);
    // Drawn 16 x 16 centred on (64, 64): picture pixel (8, 8) is window (64, 64).
    canvas.draw(&element, 1.0f, nullptr, nullptr);
    EXPECT_FALSE(canvas.uploadPending());
    EXPECT_TRUE(colourNear(pixel(64, 64), kBlack)) << "the hole shows the background";
    EXPECT_TRUE(colourNear(pixel(58, 58), kRed));
    EXPECT_TRUE(colourNear(pixel(70, 70), kRed));
    EXPECT_TRUE(colourNear(pixel(50, 64), kBlack)) << "nothing outside the element";
}
