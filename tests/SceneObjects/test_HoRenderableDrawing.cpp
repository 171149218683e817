// Renderable images drawn for an element through the shared batch: the
// current frame, the element's colour and flips, and the hover picture over
// the image, checked by the pixels read back from the window. Runs under Xvfb.
#include "RenderableDrawingTest.h"

#include "SceneObjects/HoRenderable.h"

namespace {

class RenderableDrawing : public RenderableDrawingTest {
protected:
    void SetUp() override
    {
        RenderableDrawingTest::SetUp();
        // 2 x 1: red, green; its hover picture blue, white.
        pictures::writePng("pics/pair.png", 2, 1,
                           [](int x, int) { return x == 0 ? pictures::kRed : pictures::kGreen; });
        pictures::writePng("pics/pair_h.png", 2, 1,
                           [](int x, int) { return x == 0 ? pictures::kBlue : pictures::kWhite; });
        pictures::writeSolidPng("anims/a.png", 2, 2, pictures::kRed);
        pictures::writeSolidPng("anims/b.png", 2, 2, pictures::kYellow);
        // No hover list is written here, so the image gets its hover picture, pair_h.png, without
        // being named in one.
        engine.acquireTextureLists();
    }

    // Draws the renderable's frame at time into (0, 0)-(64, 64) and shows it.
    void drawFrame(HoRenderable& image, int time, float alpha = 1.0f)
    {
        // Drawings do not add up: the tests expect black wherever the latest one put nothing.
        window->setWorldView(0, 0, 0, 1, true);
        float rect[4];
        image.getFrameRect(time, rect);
        // The rectangle holds two opposite corners. Both corner lists go round the quad in the
        // same order; a different order in one would turn or mirror the picture and look like a
        // flip.
        const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
        const float destination[8] = {0, 0, 64, 0, 64, 64, 0, 64};
        image.draw(&element, alpha, source, destination);
        // The quad waits in the batch until it is flushed; without this the pixels would be read
        // back too early.
        HoTextureBatch::flush();
    }
};

// Two source pixels stretched over 64 columns meet at column 32. Columns 8 and 56 lie outside the
// two pixel centres, 16 and 48, so filtering between the neighbours cannot tint what is read
// there.
TEST_F(RenderableDrawing, ASceneImageWithItsColourFlipsAndHover)
{
    HoSceneImage image;
    image.setImage("pics/pair.png");
    image.acquireTextures();
    ASSERT_NE(image.getGraphic(), nullptr);

    drawFrame(image, 0);
    EXPECT_TRUE(colourNear(pixel(8, 32), kRed));
    EXPECT_TRUE(colourNear(pixel(56, 32), kGreen));

    element.flipX = EValue::makeNumber(1);
    drawFrame(image, 0);
    EXPECT_TRUE(colourNear(pixel(8, 32), kGreen)) << "flip_x mirrors the source";
    EXPECT_TRUE(colourNear(pixel(56, 32), kRed));
    element.flipX = EValue::makeNumber(0);

    element.r = EValue::makeNumber(0);
    drawFrame(image, 0, 0.5f);
    EXPECT_TRUE(colourNear(pixel(8, 32), kBlack)) << "no red left";
    EXPECT_TRUE(colourNear(pixel(56, 32), Rgba{0, 128, 0, 255})) << "half alpha over black";
    element.r = EValue::makeNumber(1);

    element.hoverLevel = 1.0f;
    drawFrame(image, 0);
    EXPECT_TRUE(colourNear(pixel(8, 32), kBlue)) << "the hover picture over the image";
    // The image stays fully drawn and the hover picture is blended over it: red and blue become 0
    // x 0.5 + 255 x 0.5, about 128, while green stays 255.
    element.hoverLevel = 0.5f;
    drawFrame(image, 0);
    EXPECT_TRUE(colourNear(pixel(56, 32), Rgba{128, 255, 128, 255})) << "white at half over green";

    image.releaseTextures();
    EXPECT_EQ(image.getGraphic(), nullptr);
    drawFrame(image, 0);
    EXPECT_TRUE(colourNear(pixel(8, 32), kBlack)) << "an image without a picture draws nothing";
}

TEST_F(RenderableDrawing, ASpriteSheetDrawsItsCurrentCell)
{
    HoSceneImage image;
    image.setImage("pics/pair.png");
    image.columns = 2;
    image.rows = 1;
    image.framesPerSecond = 2;  // one second a loop, frame 1 from 50 ticks
    image.acquireTextures();
    // Tick 20 gives 2 x 20 / 100 = 0 and tick 70 gives 140 / 100 = 1, rounded down.
    drawFrame(image, 20);
    EXPECT_TRUE(colourNear(pixel(32, 32), kRed));
    drawFrame(image, 70);
    EXPECT_TRUE(colourNear(pixel(32, 32), kGreen));
    element.hoverLevel = 1.0f;
    drawFrame(image, 20);
    EXPECT_TRUE(colourNear(pixel(32, 32), kBlue)) << "the hover picture shows the same cell";
    drawFrame(image, 70);
    EXPECT_TRUE(colourNear(pixel(32, 32), kWhite));
    image.releaseTextures();
}

TEST_F(RenderableDrawing, AnAnimationDrawsItsCurrentFrame)
{
    // Frame names are relative to the definition's folder. Two frames in 100 ticks take 50 ticks
    // each, so ticks 10 and 60 show different ones.
    pictures::writeBytes("anims/ab.anim", "Duration=1\na.png\nb.png\n");
    HoAnimatedImage image;
    image.loadDefinition("anims", "ab.anim");
    image.acquireTextures();
    drawFrame(image, 10);
    EXPECT_TRUE(colourNear(pixel(32, 32), kRed));
    drawFrame(image, 60);
    EXPECT_TRUE(colourNear(pixel(32, 32), Rgba{255, 255, 0, 255}));
    image.releaseTextures();
}

} // namespace
