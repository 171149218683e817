#include "KDrawingFixture.h"

#include "Kit/KBatch.h"

namespace {

using KBatchDrawing = KDrawingTest;

// Quad i of a 32 x 32 grid of 2 x 2 squares, 4 units apart.
void addGridQuad(KBatch& batch, int i)
{
    float x = float(i % 32 * 4), y = float(i / 32 % 32 * 4);
    batch.blitRect(0, 0, 1, 1, x, y, x + 2, y + 2);
}

TEST_F(KBatchDrawing, AFullBatchIsOneDrawCall)
{
    KGraphic white;
    makeSolid(white, kWhite);
    KBatch batch;
    batch.beginBatch(&white);
    batch.setColor(1, 0, 0, 1);
    for (int i = 0; i < KBatch::kMaxQuads; ++i)
        addGridQuad(batch, i);
    EXPECT_EQ(KGraphic::drawCallCount(), 0) << "nothing is drawn while the batch collects";
    batch.endBatch();
    EXPECT_EQ(KGraphic::drawCallCount(), 1);
    EXPECT_TRUE(colourNear(pixel(1, 1), kRed));
    EXPECT_TRUE(colourNear(pixel(125, 125), kRed)) << "the last quad";
    EXPECT_TRUE(colourNear(pixel(3, 3), kBlack));

    // One more quad than fits: the full batch goes first, the extra one after.
    window->setWorldView(0, 0, 0, 1, true);
    KGraphic::resetDrawCallCount();
    batch.beginBatch(&white);
    batch.setColor(1, 0, 0, 1);
    for (int i = 0; i < KBatch::kMaxQuads; ++i)
        addGridQuad(batch, i);
    batch.setColor(0, 0, 1, 1);
    batch.blitRect(0, 0, 1, 1, 2, 2, 4, 4);
    batch.endBatch();
    EXPECT_EQ(KGraphic::drawCallCount(), 2);
    EXPECT_TRUE(colourNear(pixel(3, 3), kBlue)) << "the 1025th quad";
    EXPECT_TRUE(colourNear(pixel(125, 125), kRed));
}

TEST_F(KBatchDrawing, APictureChangeFlushesAndKeepsTheOrder)
{
    KGraphic red, green;
    makeSolid(red, kRed);
    makeSolid(green, kGreen);
    KBatch batch;
    batch.beginBatch(&red);
    batch.blitRect(0, 0, 1, 1, 0, 0, 20, 20);
    batch.blitRect(0, 0, 1, 1, 40, 0, 50, 10);
    batch.beginBatch(&green);
    batch.blitRect(0, 0, 1, 1, 10, 10, 30, 30);
    batch.beginBatch(&green); // the same picture again: no flush
    batch.blitRect(0, 0, 1, 1, 60, 0, 70, 10);
    batch.beginBatch(&red);
    batch.blitRect(0, 0, 1, 1, 25, 25, 35, 35);
    batch.endBatch();
    EXPECT_EQ(KGraphic::drawCallCount(), 3);
    EXPECT_TRUE(colourNear(pixel(5, 5), kRed));
    EXPECT_TRUE(colourNear(pixel(15, 15), kGreen)) << "green was added after the first red quads";
    EXPECT_TRUE(colourNear(pixel(27, 27), kRed)) << "red again on top";
    EXPECT_TRUE(colourNear(pixel(65, 5), kGreen));
}

TEST_F(KBatchDrawing, OtherDrawsAndStateChangesFlushFirst)
{
    KGraphic red;
    makeSolid(red, kRed);
    KBatch batch;
    batch.beginBatch(&red);
    batch.blitRect(0, 0, 1, 1, 0, 0, 20, 20);
    red.drawRect(10, 10, 30, 30, 0, 1, 0, 1); // a direct draw lands on top of the collected quad
    EXPECT_TRUE(colourNear(pixel(15, 15), kGreen));
    EXPECT_TRUE(colourNear(pixel(5, 5), kRed));

    window->setWorldView(0, 0, 0, 1, true);
    KGraphic::resetDrawCallCount();
    batch.blitRect(0, 0, 1, 1, 0, 0, 10, 10);
    window->pushTranslation(50, 0); // collected quads keep the transform they were made under
    batch.blitRect(0, 0, 1, 1, 0, 0, 10, 10);
    red.setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE);
    batch.blitRect(0, 0, 1, 1, 0, 50, 10, 60);
    batch.endBatch();
    EXPECT_EQ(KGraphic::drawCallCount(), 3);
    EXPECT_TRUE(colourNear(pixel(5, 5), kRed));
    EXPECT_TRUE(colourNear(pixel(55, 5), kRed));
    EXPECT_TRUE(colourNear(pixel(55, 55), kRed));
}

TEST_F(KBatchDrawing, CornerColoursAndForgottenPictures)
{
    auto white = std::make_unique<KGraphic>();
    makeSolid(*white, kWhite);
    KBatch batch;
    batch.beginBatch(white.get());
    const float source[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const float destination[8] = {0, 0, 40, 0, 40, 40, 0, 40};
    const float colours[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    batch.addQuadWithColors(source, destination, colours);
    batch.flush();
    EXPECT_GT(pixel(20, 2)[0], 230);
    EXPECT_LT(pixel(20, 38)[0], 25);
    EXPECT_NEAR(pixel(20, 20)[0], 128, 8);

    // Destroying the bound picture draws what was collected and unbinds it.
    batch.blitRect(0, 0, 1, 1, 60, 60, 70, 70);
    white.reset();
    EXPECT_EQ(batch.boundPicture(), nullptr);
    EXPECT_TRUE(colourNear(pixel(65, 65), kWhite));
    batch.blitRect(0, 0, 1, 1, 80, 80, 90, 90);
    batch.endBatch();
    EXPECT_TRUE(colourNear(pixel(85, 85), kBlack));
}

} // namespace

namespace {

TEST_F(KBatchDrawing, EndedRunsOfOnePictureJoinUntilAnotherDrawOrChange)
{
    KGraphic red, green;
    makeSolid(red, kRed);
    makeSolid(green, kGreen);
    KBatch batch;
    // Three ended runs of red: nothing drawn yet, and then one call for all.
    for (int i = 0; i < 3; ++i) {
        batch.beginBatch(&red);
        batch.blitRect(0, 0, 1, 1, float(i * 20), 0, float(i * 20 + 10), 10);
        batch.endBatchDeferred();
        EXPECT_EQ(batch.boundPicture(), nullptr);
    }
    EXPECT_EQ(KGraphic::drawCallCount(), 0);
    batch.beginBatch(&green); // another picture: the red quads go first
    batch.blitRect(0, 0, 1, 1, 5, 5, 25, 15);
    batch.endBatchDeferred();
    EXPECT_EQ(KGraphic::drawCallCount(), 1);
    EXPECT_TRUE(colourNear(pixel(45, 5), kRed)) << "the third run";
    EXPECT_TRUE(colourNear(pixel(22, 7), kGreen)) << "green over the second run";
    EXPECT_EQ(KGraphic::drawCallCount(), 2) << "reading the screen drew the green run";

    // Whatever the ended quads' picture, factors or screen state would
    // change draws them first, with what they were made under.
    window->setWorldView(0, 0, 0, 1, true);
    KGraphic::resetDrawCallCount();
    batch.beginBatch(&red);
    batch.blitRect(0, 0, 1, 1, 0, 40, 10, 50);
    batch.endBatchDeferred();
    red.setBlendFactors(K_BLEND_ZERO, K_BLEND_ONE); // draws nothing from now on
    batch.beginBatch(&red);
    batch.blitRect(0, 0, 1, 1, 20, 40, 30, 50);
    batch.endBatchDeferred();
    red.setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
    batch.beginBatch(&red);
    batch.blitRect(0, 0, 1, 1, 0, 0, 10, 10);
    batch.endBatchDeferred();
    window->pushTranslation(60, 60);
    batch.beginBatch(&red);
    batch.blitRect(0, 0, 1, 1, 0, 0, 10, 10);
    batch.endBatchDeferred();
    window->popTransform();
    EXPECT_EQ(KGraphic::drawCallCount(), 4) << "each run drawn by the change after it";
    EXPECT_TRUE(colourNear(pixel(5, 45), kRed));
    EXPECT_TRUE(colourNear(pixel(25, 45), kBlack)) << "drawn with the factors it was made under";
    EXPECT_TRUE(colourNear(pixel(5, 5), kRed)) << "untranslated";
    EXPECT_TRUE(colourNear(pixel(65, 65), kRed)) << "translated";

    // Forced off, every ended run is drawn at once.
    KGraphic::resetDrawCallCount();
    KBatch::setCoalescing(false);
    for (int i = 0; i < 2; ++i) {
        batch.beginBatch(&green);
        batch.blitRect(0, 0, 1, 1, 100, float(i * 20), 110, float(i * 20 + 10));
        batch.endBatchDeferred();
        EXPECT_EQ(KGraphic::drawCallCount(), i + 1);
    }
    KBatch::setCoalescing(true);

    // A batch going away draws its ended quads, but not quads never ended.
    {
        KBatch ending;
        ending.beginBatch(&green);
        ending.blitRect(0, 0, 1, 1, 100, 100, 110, 110);
        ending.endBatchDeferred();
        ending.beginBatch(&green);
        ending.blitRect(0, 0, 1, 1, 112, 100, 122, 110);
    }
    EXPECT_TRUE(colourNear(pixel(105, 105), kGreen));
    EXPECT_TRUE(colourNear(pixel(117, 105), kBlack));
}

} // namespace
