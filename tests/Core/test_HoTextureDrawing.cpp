// Pictures and atlas regions loaded through the resource cache and drawn
// through the shared batch, checked by the pixels read back from the window.
// Runs under Xvfb.
#include "Core/HoAtlas.h"
#include "Core/HoAtlasTexture.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Kit/KBatch.h"
#include "Kit/KDrawingFixture.h"
#include "Support/PictureFiles.h"

namespace {

class TextureDrawing : public KDrawingTest {
protected:
    // Draws the whole of a texture's picture (w x h) into the rectangle
    // (x1, y1)-(x2, y2) through the shared batch.
    void drawWhole(HoTexture* texture, float w, float h, float x1, float y1, float x2, float y2, int blendMode = 0)
    {
        const float source[8] = {0, 0, w, 0, w, h, 0, h};
        const float destination[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
        HoTextureBatch::bind(texture, blendMode);
        HoTextureBatch::setColor(1, 1, 1, 1);
        texture->blitQuad(source, destination);
        HoTextureBatch::flush();
    }

    pictures::ScratchDataFolder folder;
    HoNameTable names;
    HoNameTableScope nameScope{&names};
    HoResourceManager cache;
    KBatch batch;
    HoTextureBatchScope batchScope{&batch};
};

// 4 x 4: red, green over blue, white, in 2 x 2 quarters.
pictures::Colour quarter(int x, int y)
{
    if (y < 2)
        return x < 2 ? pictures::kRed : pictures::kGreen;
    return x < 2 ? pictures::kBlue : pictures::kWhite;
}

TEST_F(TextureDrawing, APictureLoadsDrawsAndUnloads)
{
    pictures::writePng("pictures/quarters.png", 4, 4, quarter);
    HoTexture* texture = cache.getTexture("pictures/quarters.png", true);
    EXPECT_EQ(texture->picture(), nullptr) << "nothing is loaded before the first acquisition";
    cache.acquire(texture);
    ASSERT_NE(texture->picture(), nullptr);
    EXPECT_EQ(texture->width(), 4.0f);
    EXPECT_EQ(texture->height(), 4.0f);
    EXPECT_NE(texture->fileTime(), 0);

    drawWhole(texture, 4, 4, 0, 0, 64, 64);
    EXPECT_TRUE(colourNear(pixel(16, 16), kRed));
    EXPECT_TRUE(colourNear(pixel(48, 16), kGreen));
    EXPECT_TRUE(colourNear(pixel(16, 48), kBlue));
    EXPECT_TRUE(colourNear(pixel(48, 48), kWhite));
    EXPECT_TRUE(colourNear(pixel(96, 96), kBlack));

    // The blit form draws the same picture directly.
    texture->blit(0, 0, 2, 2, 64, 64, 128, 128);
    EXPECT_TRUE(colourNear(pixel(96, 96), kRed));

    cache.release(texture);
    EXPECT_EQ(texture->picture(), nullptr);
    EXPECT_EQ(texture->width(), 0.0f);
}

TEST_F(TextureDrawing, BlendModesOfTheBind)
{
    pictures::writeSolidPng("pictures/blue.png", 2, 2, pictures::kBlue);
    pictures::writeSolidPng("pictures/red.png", 2, 2, pictures::kRed);
    HoTexture* blue = cache.getTexture("pictures/blue.png", true);
    HoTexture* red = cache.getTexture("pictures/red.png", true);
    cache.acquire(blue);
    cache.acquire(red);
    drawWhole(blue, 2, 2, 0, 0, 64, 64);
    drawWhole(red, 2, 2, 0, 0, 32, 64, 2);  // adds
    drawWhole(red, 2, 2, 32, 0, 64, 64, 1); // darkens: the picture's alpha takes the colour away
    EXPECT_TRUE(colourNear(pixel(16, 32), Rgba{255, 0, 255, 255}));
    EXPECT_TRUE(colourNear(pixel(48, 32), kBlack));
    EXPECT_EQ(HoTextureBatch::boundBlendMode(), 1);
    cache.release(blue);
    cache.release(red);
}

TEST_F(TextureDrawing, AMissingFileLoadsNoPicture)
{
    HoTexture* texture = cache.getTexture("pictures/none.png", true);
    cache.acquire(texture);
    EXPECT_EQ(texture->picture(), nullptr);
    EXPECT_EQ(texture->fileTime(), 0);
    drawWhole(texture, 4, 4, 0, 0, 64, 64);
    EXPECT_TRUE(colourNear(pixel(16, 16), kBlack));
    cache.release(texture);
}

TEST_F(TextureDrawing, ATrimmedAtlasRegionDrawsOnlyItsPackedImage)
{
    // The page is blue (the neighbours) around the packed image at (10, 20)
    // of 30 x 40: red on its left half, green on its right half.
    pictures::writePng("data/atlas/sheet_01.png", 64, 64, [](int x, int y) {
        if (x < 10 || x >= 40 || y < 20 || y >= 60)
            return pictures::kBlue;
        return x < 25 ? pictures::kRed : pictures::kGreen;
    });
    pictures::writeBytes("data/atlas/atlas_map.cfg", "sheet\n");
    pictures::writeBytes("data/atlas/sheet.map", "pages=1\nformat=png\npicture.png=10,20,30,40,1:1,2,3,4\n");
    HoAtlasIndex index;
    index.load(cache);
    HoAtlasTexture* texture = cache.getAtlasTexture("picture.png");
    cache.acquire(texture);
    ASSERT_NE(texture->picture(), nullptr) << "the region's page loaded with it";
    ASSERT_EQ(texture->width(), 34.0f);

    // The whole 34 x 46 picture at twice its size: the borders (2, 4, 6 and 8
    // units) stay empty, the packed image fills the rest.
    auto expectPicture = [](const char* how) {
        EXPECT_TRUE(colourNear(pixel(0, 40), kBlack)) << how;
        EXPECT_TRUE(colourNear(pixel(30, 2), kBlack)) << how;
        EXPECT_TRUE(colourNear(pixel(10, 40), kRed)) << how;
        EXPECT_TRUE(colourNear(pixel(50, 40), kGreen)) << how;
        EXPECT_TRUE(colourNear(pixel(50, 80), kGreen)) << how;
        EXPECT_TRUE(colourNear(pixel(65, 40), kBlack)) << how;
        EXPECT_TRUE(colourNear(pixel(30, 89), kBlack)) << how;
    };
    drawWhole(texture, 34, 46, 0, 0, 68, 92);
    expectPicture("through the batch");

    window->setWorldView(0, 0, 0, 1, true);
    texture->blit(0, 0, 34, 46, 0, 0, 68, 92);
    expectPicture("blitted");

    // Mirrored, the left border shows on the right.
    window->setWorldView(0, 0, 0, 1, true);
    texture->blit(0, 0, 34, 46, 0, 0, 68, 92, 1.0f, 0.0f, 0.0f, 0.0f, true, false);
    EXPECT_TRUE(colourNear(pixel(10, 40), kGreen));
    EXPECT_TRUE(colourNear(pixel(50, 40), kRed));
    EXPECT_TRUE(colourNear(pixel(3, 40), kBlack)) << "the right border, 6 units";
    EXPECT_TRUE(colourNear(pixel(63, 40), kRed));
    EXPECT_TRUE(colourNear(pixel(67, 40), kBlack)) << "the left border, 2 units";

    HoTexture* page = texture->page();
    cache.release(texture);
    EXPECT_EQ(page->refCount(), 0);
    EXPECT_EQ(page->picture(), nullptr) << "the page goes with its last region";
}

} // namespace
