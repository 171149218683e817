// Render-target images: the element shows the part of the screen-sized
// picture under it, moved by the offset; after a release the picture comes
// back empty. Read back from the window under Xvfb.
#include "Core/HoScreenMetrics.h"
#include "Kit/KDrawingFixture.h"
#include "Kit/KGraphic.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"

namespace {

class CustomImage : public KDrawingTest {
protected:
    // Paints the target: red on its left 100 units, green from there on.
    void paint(HoCustomImage& image)
    {
        KGraphic* target = image.getGraphic();
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->beginRenderToTarget());
        target->clearRenderTarget(0, 1, 0, 1);
        target->drawRect(0, 0, 100, target->getHeight(), 1, 0, 0, 1);
        target->endRenderToTarget();
    }
    void drawAt(HoCustomImage& image)
    {
        float rect[4];
        image.getFrameRect(0, rect);
        const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
        const float destination[8] = {0, 0, 64, 0, 64, 64, 0, 64};
        image.draw(&element, 1.0f, source, destination);
    }

    ESceneElement element;
};

} // namespace

TEST_F(CustomImage, TheElementShowsThePartUnderItAndAReleaseEmptiesIt)
{
    HoCustomImage image;
    EXPECT_EQ(image.getGraphic(), nullptr) << "made when handed out, not in the pool";
    image.acquireTextures();
    ASSERT_NE(image.getGraphic(), nullptr);
    EXPECT_EQ(image.getGraphic()->getHeight(), screenMetrics().height);
    image.width = 64;
    image.height = 64;
    paint(image);

    image.offsetX = 80;  // 80..144 of the picture: red up to 100, then green
    drawAt(image);
    EXPECT_TRUE(colourNear(pixel(5, 32), kRed));
    EXPECT_TRUE(colourNear(pixel(40, 32), kGreen));

    image.releaseTextures();
    EXPECT_EQ(image.getGraphic(), nullptr);
    drawAt(image);  // nothing to draw
    image.acquireTextures();
    ASSERT_NE(image.getGraphic(), nullptr);
    window->setClearColor(0, 0, 1, 1);
    window->setWorldView(0, 0, 0, 1, true);
    drawAt(image);
    EXPECT_TRUE(colourNear(pixel(40, 32), kBlue)) << "an empty picture until the next render";
}
