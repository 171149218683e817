/*
 * Draws pictures into the fixture's window and reads single pixels back to prove where a draw
 * landed and what colour it left. Pictures get their content from raw pixels, a PNG file, a
 * compressed page in memory or rendering into them, and are then drawn through the window's
 * transforms, clip rectangle and stencil. That state belongs to the window and outlasts a draw, so
 * a test with several scenes resets it in between. Passing true as the last argument of
 * setWorldView also clears the window to the clear colour.
 */
#include "KDrawingFixture.h"

#include "Kit/Base/KSystem.h"

#include <png.h>
#include <squish.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

using KGraphicDrawing = KDrawingTest;

// Where the four quarters of the 2 x 2 picture land, under a view or transform.
TEST_F(KGraphicDrawing, BlitsLandWhereTheTransformSays)
{
    // The points are window pixels counted from the top left, whatever transform the draw used.
    // Each colour's point lies inside its quarter, and outside must stay black.
    struct Case {
        const char* what;
        std::function<void(KGraphic&)> draw;
        int red[2], green[2], blue[2], white[2];
        int outside[2];
    };
    const Case cases[] = {
        {"plain", [](KGraphic& p) { p.blitRect(0, 0, 2, 2, 10, 10, 30, 30); }, {15, 15}, {25, 15}, {15, 25}, {25, 25},
         {31, 31}},
        {"translated",
         [](KGraphic& p) {
             // The quad 10..30 moves to x 50..70 and y 30..50, so red's quarter is sampled at (55,
             // 35). The outside point (25, 25) is where an untranslated quad would have shown.
             window->pushTranslation(40, 20);
             p.blitRect(0, 0, 2, 2, 10, 10, 30, 30);
         },
         {55, 35}, {65, 35}, {55, 45}, {65, 45}, {25, 25}},
        {"rotated 90 degrees counter-clockwise about (64, 64)",
         [](KGraphic& p) {
             // The last push applies to the points first: they turn about the origin and then move
             // to the centre. With y pointing down, (x, y) lands on (64 + y, 64 - x), so red's
             // middle (5, 5) comes out at (69, 59).
             window->pushTranslation(64, 64);
             window->pushRotation(90);
             p.blitRect(0, 0, 2, 2, 0, 0, 20, 20);
         },
         {69, 59}, {69, 49}, {79, 59}, {79, 49}, {69, 69}},
        {"scaled by 2 inside a translation",
         [](KGraphic& p) {
             // Scaling happens inside the translation, so 0..10 becomes 0..20 and then 10..30.
             // Pushed the other way round, the offset would be doubled too and the quad would
             // cover 20..40.
             window->pushTranslation(10, 10);
             window->pushScale(2, 2);
             p.blitRect(0, 0, 2, 2, 0, 0, 10, 10);
         },
         {15, 15}, {25, 15}, {15, 25}, {25, 25}, {31, 31}},
        {"world view moved by (10, 5): y counts upwards",
         [](KGraphic& p) {
             // A view y of 5 moves the picture up by 5 pixels: red's middle goes from (15, 15) to
             // (25, 10).
             window->setWorldView(10, 5, 0, 1, false);
             p.blitRect(0, 0, 2, 2, 10, 10, 30, 30);
         },
         {25, 10}, {35, 10}, {25, 20}, {35, 20}, {15, 15}},
        {"world zoom 2 about the screen centre",
         [](KGraphic& p) {
             // Distances from (64, 64) double, so 54..74 becomes 44..84. Without the zoom the
             // point (50, 50) would be black.
             window->setWorldView(0, 0, 0, 2, false);
             p.blitRect(0, 0, 2, 2, 54, 54, 74, 74);
         },
         {50, 50}, {78, 50}, {50, 78}, {78, 78}, {40, 40}},
        {"blit turned by 90 degrees about its centre",
         [](KGraphic& p) { p.blitRect(0, 0, 2, 2, 20, 20, 40, 40, 1.0f, 90.0f); }, {25, 35}, {25, 25}, {35, 35},
         {35, 25}, {45, 45}},
        {"mirrored in x", [](KGraphic& p) { p.blitRect(0, 0, 2, 2, 10, 10, 30, 30, 1, 0, 0, 0, true, false); },
         {25, 15}, {15, 15}, {25, 25}, {15, 25}, {31, 31}},
    };
    KGraphic picture;
    makeQuarters(picture);
    for (const Case& c : cases) {
        // Clears what the previous case drew; otherwise its pixels could satisfy or spoil this
        // case's checks.
        window->setWorldView(0, 0, 0, 1, true);
        c.draw(picture);
        EXPECT_TRUE(colourNear(pixel(c.red[0], c.red[1]), kRed)) << c.what << ": red";
        EXPECT_TRUE(colourNear(pixel(c.green[0], c.green[1]), kGreen)) << c.what << ": green";
        EXPECT_TRUE(colourNear(pixel(c.blue[0], c.blue[1]), kBlue)) << c.what << ": blue";
        EXPECT_TRUE(colourNear(pixel(c.white[0], c.white[1]), kWhite)) << c.what << ": white";
        EXPECT_TRUE(colourNear(pixel(c.outside[0], c.outside[1]), kBlack)) << c.what << ": outside";
        // The cases push different numbers of transforms and never pop them, so unwind by depth.
        // Anything left over would shift the next case.
        while (window->transformDepth() > 0)
            window->popTransform();
        window->setWorldView(0, 0, 0, 1, false);
    }
}

TEST_F(KGraphicDrawing, BlendFactorsGiveTheExpectedColour)
{
    // Half-transparent red over a dark grey of 64.
    struct Case {
        const char* what;
        int source, destination;
        Rgba expected;
    };
    // The sums use a source alpha of 128 / 255, about one half. The first row gives red 128 + 32 =
    // 160 and green 0 + 32. In the last row red is 255 * 64 / 255 = 64 plus 64 * (1 - 64 / 255) =
    // 48, which makes 112.
    const Case cases[] = {
        {"source alpha, one minus source alpha", K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA, {160, 32, 32, 255}},
        {"additive: source alpha, one", K_BLEND_SRC_ALPHA, K_BLEND_ONE, {192, 64, 64, 255}},
        {"darkening: zero, one minus source alpha", K_BLEND_ZERO, K_BLEND_ONE_MINUS_SRC_ALPHA, {32, 32, 32, 255}},
        {"destination colour, one minus destination colour", K_BLEND_DST_COLOR, K_BLEND_ONE_MINUS_DST_COLOR,
         {112, 48, 48, 255}},
    };
    KGraphic picture;
    makeSolid(picture, {255, 0, 0, 128});
    for (const Case& c : cases) {
        // The clear colour has to be set before the clearing setWorldView call, because the grey
        // it leaves is the destination of the blend.
        window->setClearColor(64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1);
        window->setWorldView(0, 0, 0, 1, true);
        picture.setBlendFactors(c.source, c.destination);
        picture.blitRect(0, 0, 1, 1, 0, 0, 20, 20);
        EXPECT_TRUE(colourNear(pixel(10, 10), c.expected, 3)) << c.what;
    }
    // The blit colour tints and fades the picture.
    window->setWorldView(0, 0, 0, 1, true);
    picture.setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
    // An alpha of 0 in the blit colour multiplies the picture's alpha down to nothing, so the grey
    // of 64 must survive untouched.
    picture.setBlitColor(1, 1, 1, 0);
    picture.blitRect(0, 0, 1, 1, 0, 0, 20, 20);
    EXPECT_TRUE(colourNear(pixel(10, 10), {64, 64, 64, 255}));
}

TEST_F(KGraphicDrawing, TextureQualityAndWrap)
{
    // Black and white side by side, stretched over 40 units.
    const uint8_t pixels[] = {0, 0, 0, 255, 255, 255, 255, 255};
    KGraphic picture;
    ASSERT_TRUE(picture.makePictureFromPixels(pixels, 2, 1, false, true));
    // Each of the two pixels covers 20 units, so the edge is at x = 20 and the samples at 18 and
    // 22 lie on either side of it.
    picture.blitRect(0, 0, 2, 1, 0, 0, 40, 10);
    EXPECT_TRUE(colourNear(pixel(18, 5), kBlack)) << "sharp edge";
    EXPECT_TRUE(colourNear(pixel(22, 5), kWhite));
    // With smoothing, colours blend between the pixel centres at x = 10 and x = 30. At 18.5 that
    // is about 0.425 of the way to white, near 108, well inside the bounds of 60 and 200.
    picture.setTextureQuality(true);
    picture.blitRect(0, 0, 2, 1, 0, 20, 40, 30);
    EXPECT_GT(pixel(18, 25)[0], 60) << "blended across the middle";
    EXPECT_LT(pixel(18, 25)[0], 200);

    // Twice the picture's width: clamped, the right half repeats the edge;
    // wrapped, the picture comes again.
    picture.setTextureQuality(false);
    // A source width of 4 gives 10 units to each picture pixel, so x = 25 reads column 2, just
    // past the picture. Clamping turns that into the white column 1, while wrapping turns it into
    // the black column 0.
    picture.blitRect(0, 0, 4, 1, 0, 40, 40, 50);
    EXPECT_TRUE(colourNear(pixel(25, 45), kWhite));
    picture.setTextureWrap(K_WRAP_REPEAT);
    picture.blitRect(0, 0, 4, 1, 0, 60, 40, 70);
    EXPECT_TRUE(colourNear(pixel(25, 65), kBlack));
    EXPECT_TRUE(colourNear(pixel(35, 65), kWhite));
}

TEST_F(KGraphicDrawing, ClipRectangleCutsAndIgnoresTheView)
{
    // This graphic never gets a picture; drawRect fills with its own colour and needs none.
    KGraphic white;
    window->pushTranslation(5, 5);
    // The rectangle is in window pixels, so the translation by 5 must not move it. It includes its
    // left and top edge but not its right and bottom: 10 and 19 are drawn, 9 and 20 are not.
    window->setClipRect(true, 10, 10, 20, 20);
    white.drawRect(-5, -5, 128, 128, 1, 1, 1, 1);
    EXPECT_TRUE(colourNear(pixel(10, 10), kWhite));
    EXPECT_TRUE(colourNear(pixel(19, 19), kWhite));
    EXPECT_TRUE(colourNear(pixel(9, 15), kBlack));
    EXPECT_TRUE(colourNear(pixel(20, 20), kBlack));
    window->setClipRect(false, 0, 0, 0, 0);
    // The translation still applies, so this covers 45..55. The sample at (50, 50) lies beyond the
    // old clip rectangle and shows that clipping is off.
    white.drawRect(40, 40, 50, 50, 0, 1, 0, 1);
    EXPECT_TRUE(colourNear(pixel(50, 50), kGreen));
}

TEST_F(KGraphicDrawing, StencilCropsToARotatedQuad)
{
    KGraphic shape;
    // The diamond holds the points whose x and y distances from (64, 64) add up to less than 30.
    // For (80, 60) that is 16 + 4 = 20, inside; for (40, 40) it is 48, outside.
    const float diamond[8] = {64, 34, 94, 64, 64, 94, 34, 64};
    // The order matters: shapes drawn after beginStencilWrite only mark the area, drawing after
    // beginStencilTest is limited to the marks, and endStencil lifts the limit.
    window->beginStencilWrite();
    shape.drawQuad(diamond, 1, 1, 1, 1);
    window->beginStencilTest();
    // The rectangle stops at y = 64, so the lower half of the diamond is marked but never painted.
    // That is why (64, 80) can show whether the marking pass leaked colour.
    shape.drawRect(0, 0, 128, 64, 1, 1, 1, 1);
    window->endStencil();
    EXPECT_TRUE(colourNear(pixel(64, 50), kWhite));
    EXPECT_TRUE(colourNear(pixel(80, 60), kWhite));
    EXPECT_TRUE(colourNear(pixel(40, 40), kBlack)) << "outside the diamond";
    EXPECT_TRUE(colourNear(pixel(64, 80), kBlack)) << "the marking pass itself draws nothing";
    // After the crop, drawing is unrestricted again.
    shape.drawRect(0, 0, 10, 10, 0, 0, 1, 1);
    EXPECT_TRUE(colourNear(pixel(5, 5), kBlue));
}

TEST_F(KGraphicDrawing, MaskPictureShapesAPolygon)
{
    KGraphic picture, mask;
    makeSolid(picture, {255, 255, 255, 255}, 4);
    // Both mask pixels are white and differ only in alpha, so the black right half proves that
    // alpha does the cutting.
    const uint8_t halves[] = {255, 255, 255, 255, 255, 255, 255, 0};
    ASSERT_TRUE(mask.makePictureFromPixels(halves, 2, 1, false, true));
    const float source[8] = {0, 0, 4, 0, 4, 4, 0, 4};
    const float destination[8] = {0, 0, 40, 0, 40, 40, 0, 40};
    const float maskPoints[8] = {0, 0, 2, 0, 2, 1, 0, 1};
    picture.blitPolygonMasked(4, source, destination, mask, maskPoints);
    EXPECT_TRUE(colourNear(pixel(10, 20), kWhite));
    EXPECT_TRUE(colourNear(pixel(30, 20), kBlack));

    // A triangle with its own polygon path, and one with bad indices.
    window->setWorldView(0, 0, 0, 1, true);
    // The long side runs along x + y = 160. (65, 65) is inside, while (95, 95) is in the bounding
    // box but past that side, so a filled rectangle would fail.
    const float triangle[6] = {60, 60, 100, 60, 60, 100};
    const float triangleSource[6] = {0, 0, 4, 0, 0, 4};
    picture.blitPolygon(3, triangleSource, triangle);
    EXPECT_TRUE(colourNear(pixel(65, 65), kWhite));
    EXPECT_TRUE(colourNear(pixel(95, 95), kBlack));
    KVertex vertices[3] = {{0, 0, 0, 0}, {30, 0, 4, 0}, {0, 30, 0, 4}};
    // Index 7 points past the three vertices. The whole call has to be dropped, without a draw
    // call or a partial triangle.
    const uint16_t bad[3] = {0, 1, 7};
    // Earlier draws in this test have already been counted, so compare with the count taken here
    // rather than with 0.
    int calls = KGraphic::drawCallCount();
    picture.drawTriangles(vertices, 3, bad, 3);
    EXPECT_EQ(KGraphic::drawCallCount(), calls);
    EXPECT_TRUE(colourNear(pixel(5, 5), kBlack));
    const uint16_t good[3] = {0, 1, 2};
    picture.drawTriangles(vertices, 3, good, 3);
    EXPECT_TRUE(colourNear(pixel(5, 5), kWhite));
    EXPECT_TRUE(colourNear(pixel(25, 25), kBlack));
}

TEST_F(KGraphicDrawing, RenderTargetsKeepTheirTopRowFirst)
{
    KGraphic target, quarters;
    makeQuarters(quarters);
    ASSERT_TRUE(target.makeRenderTarget(32, 16));
    ASSERT_TRUE(target.beginRenderToTarget());
    // Fills only the left half of the 32 x 16 target, leaving the right half to show what the
    // target was cleared to.
    quarters.blitRect(0, 0, 2, 2, 0, 0, 16, 16);
    target.endRenderToTarget();

    std::vector<uint8_t> pixels;
    ASSERT_TRUE(target.readPixels(pixels));
    // Rows are 32 pixels of 4 bytes with the top row first, so a target read upside down would
    // give blue at (2, 2) instead of red.
    auto at = [&](int x, int y) {
        const uint8_t* p = pixels.data() + (y * 32 + x) * 4;
        return Rgba {p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(colourNear(at(2, 2), kRed));
    EXPECT_TRUE(colourNear(at(12, 12), kWhite));
    EXPECT_TRUE(colourNear(at(24, 8), {0, 0, 0, 0})) << "cleared to transparent";

    // Drawn into the window, the target reads the same way round.
    target.blitRect(0, 0, 32, 16, 0, 0, 64, 32);
    // The target is drawn at twice its size, so red covers y 0..16 and blue 16..32. The
    // transparent right half lets the black window show through at (48, 8).
    EXPECT_TRUE(colourNear(pixel(4, 4), kRed));
    EXPECT_TRUE(colourNear(pixel(4, 28), kBlue));
    EXPECT_TRUE(colourNear(pixel(48, 8), kBlack));
    EXPECT_TRUE(colourNear(pixel(100, 100), kBlack)) << "the window's drawing resumed on the window";
}

TEST_F(KGraphicDrawing, PicturesLoadThroughTheResourceLayer)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    std::string folder = std::filesystem::temp_directory_path() / ("strova-kgraphic-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string good = folder + "/green.png", bad = folder + "/broken.png";
    {
        // libpng's simplified interface needs the structure zeroed and its version set before use.
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        image.width = 4;
        image.height = 4;
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(4 * 4 * 3);
        // Starting at 1 in steps of 3 sets only the green byte of each RGB pixel.
        for (size_t i = 1; i < rgb.size(); i += 3)
            rgb[i] = 255;
        ASSERT_TRUE(png_image_write_to_file(&image, good.c_str(), 0, rgb.data(), 0, nullptr));
        std::FILE* file = std::fopen(bad.c_str(), "wb");
        std::fputs("not a picture", file);
        std::fclose(file);
    }

    KGraphic picture;
    ASSERT_TRUE(picture.loadPicture(good, K_PICTURE_KEEP_IMAGE));
    EXPECT_EQ(picture.getWidth(), 4.0f);
    ASSERT_NE(picture.getImage(), nullptr);
    EXPECT_EQ(picture.getImage()->pixels[1], 255);
    picture.blitRect(0, 0, 4, 4, 0, 0, 8, 8);
    EXPECT_TRUE(colourNear(pixel(4, 4), kGreen));

    // Emptied so that the searches below can only find messages from the two failing loads.
    KSystem::clearLog();
    // A failed load also drops the green picture loaded before, so isLoaded turns false instead of
    // leaving old content to be drawn.
    EXPECT_FALSE(picture.loadPicture(folder + "/missing.png"));
    EXPECT_FALSE(picture.isLoaded());
    EXPECT_NE(KSystem::logText().find("cannot read " + folder + "/missing.png"), std::string::npos);
    EXPECT_FALSE(picture.loadPicture(bad));
    EXPECT_NE(KSystem::logText().find("cannot load " + bad + ": not a readable PNG"), std::string::npos)
        << KSystem::logText();
    picture.blitRect(0, 0, 4, 4, 20, 20, 28, 28); // no picture: draws nothing, does not crash
    EXPECT_TRUE(colourNear(pixel(24, 24), kBlack));
    std::filesystem::remove_all(folder);
}

TEST_F(KGraphicDrawing, CompressedPagesDrawAsTheirPixels)
{
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = 255, rgba[i + 3] = 255;
    // A DDS file starts with a 4-byte signature and a 124-byte header. The fields not set below
    // stay 0, and the blocks follow at byte 128.
    std::vector<uint8_t> file(128, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = uint8_t(v >> (8 * i));
    };
    file[0] = 'D', file[1] = 'D', file[2] = 'S', file[3] = ' ';
    // Little-endian header fields: its own size, then height and width, then the flag saying that
    // the four-character code at 84 names the format.
    put32(4, 124);
    put32(12, 8);
    put32(16, 8);
    put32(80, 0x4);
    file[84] = 'D', file[85] = 'X', file[86] = 'T', file[87] = '5';
    std::vector<uint8_t> blocks(squish::GetStorageRequirements(8, 8, squish::kDxt5));
    squish::CompressImage(rgba.data(), 8, 8, blocks.data(), squish::kDxt5);
    file.insert(file.end(), blocks.begin(), blocks.end());

    KGraphic page;
    ASSERT_TRUE(page.loadPictureFromMemory("page.dds", file.data(), file.size(), K_PICTURE_KEEP_IMAGE));
    page.blitRect(0, 0, 8, 8, 0, 0, 16, 16);
    EXPECT_TRUE(colourNear(pixel(8, 8), kRed));
    std::vector<uint8_t> back;
    ASSERT_TRUE(page.readPixels(back));
    // The compression loses data in general, but full red with full alpha can be stored exactly,
    // so comparing for equality is sound here.
    EXPECT_EQ(back, rgba);
    // The processor's copy: decompressed, in the kit's RGBA order.
    KImageRecord decoded;
    ASSERT_TRUE(page.getDecodedImage(decoded));
    EXPECT_FALSE(decoded.isCompressed());
    EXPECT_EQ(decoded.pixels, rgba);
}

// A picture decoded on another thread is made into a texture by the drawing
// thread when first drawn; one destroyed elsewhere is freed by the drawing thread.
using KGraphicThreads = KDrawingTest;

TEST_F(KGraphicThreads, PicturesFromAnotherThread)
{
    auto picture = std::make_unique<KGraphic>();
    std::thread loader([&] {
        // This array is gone once the thread's function returns, so the picture has to hold its
        // own copy of the pixels until the drawing thread makes the texture.
        const uint8_t blue[] = {0, 0, 255, 255};
        EXPECT_TRUE(picture->makePictureFromPixels(blue, 1, 1, false, true));
    });
    // Joining first means that the two threads never touch the picture at the same time.
    loader.join();
    EXPECT_EQ(picture->getWidth(), 1.0f);
    picture->blitRect(0, 0, 1, 1, 0, 0, 10, 10);
    EXPECT_TRUE(colourNear(pixel(5, 5), kBlue));

    std::thread releaser([&] { picture.reset(); });
    releaser.join();
    KGraphic other;
    makeSolid(other, kGreen);
    // Drawn over the same spot as the blue picture, so green shows that drawing still works after
    // the release on the other thread.
    other.blitRect(0, 0, 1, 1, 0, 0, 10, 10);
    EXPECT_TRUE(colourNear(pixel(5, 5), kGreen));
}

} // namespace
