// Drawing of a table match-3 board through the real scene drawing into a
// 128 x 128 window (pixels read back under Xvfb).
#include "SceneObjects/SceneDrawingFixture.h"

#include "Core/HoNameTable.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "MiniGames/Match3/EMatch3.h"
#include "MiniGames/Match3/ETable.h"
#include "Script/HoCommandTable.h"
#include "Support/PictureFiles.h"
#include "TableWorld.h"

namespace {

class TableDrawing : public SceneDrawingTest {
protected:
    // A board of two 64-unit cells across the window's middle, with a red
    // figure in the left cell and a blue one in the right; the board element
    // has a picture only when boardImage is set. firstFigure replaces the
    // records of the left figure's template.
    void build(bool boardImage, const std::string& firstFigure = "O figure_00\nI red.png\n")
    {
        pictures::writeSolidPng("scenes/t/red.png", 4, 4, pictures::kRed);
        pictures::writeSolidPng("scenes/t/blue.png", 4, 4, pictures::kBlue);
        pictures::writePng("scenes/t/green.png", 8, 4, boardColour);
        std::string records = "O match3\n";
        if (boardImage)
            records += "I green.png\n";
        records += "W 128\nH 64\nX 1\nK 0 64\nY 1\nK 0 64\n" + firstFigure +
                   "W 64\nH 64\nX 1\nK 0 900\nY 1\nK 0 900\n"
                   "O figure_01\nI blue.png\nW 64\nH 64\nX 1\nK 0 900\nY 1\nK 0 900\n";
        pictures::writeBytes("scenes/t/t.scene", records);
        LevelBytes level;
        NSMatch3::EInfoTable t = LevelBytes::record(2, 1);
        t.cells[0].figure = 0;
        t.cells[1].figure = 1;
        level.records = {t};
        const std::vector<uint8_t> bytes = level.bytes();
        pictures::writeBytes("scenes/t/t.m3bin", std::string(bytes.begin(), bytes.end()));
        engine.acquireTextureLists();
        table = new NSMatch3::EMatch3(nullptr);
        scene.reset(table);
        startGameplayScene(*scene, "t", "scenes/t");
        scene->loadResources();
        table->onContentStartup();
        for (int i = 0; i < 3; ++i)
            table->tick();
    }

    NSMatch3::EMatch3* table = nullptr;
    std::function<pictures::Colour(int, int)> boardColour = [](int, int) { return pictures::kGreen; };
};

} // namespace

TEST_F(TableDrawing, FiguresDrawOverTheBoardPictureOrAlone)
{
    for (bool boardImage : {true, false}) {
        build(boardImage);
        ASSERT_EQ(table->boards.size(), 1u);
        drawScene();
        EXPECT_TRUE(colourNear(pixel(32, 64), kRed)) << boardImage;
        EXPECT_TRUE(colourNear(pixel(96, 64), kBlue)) << boardImage;
        EXPECT_TRUE(colourNear(pixel(64, 16), kBlack)) << "nothing outside the board";
        scene->unloadResources();
        scene.reset();
    }
}

// The board element shows its whole picture under the figures, not its
// first texel stretched over the board (here a white corner on green).
TEST_F(TableDrawing, TheBoardPictureIsDrawnWhole)
{
    boardColour = [](int x, int y) { return x == 0 && y == 0 ? pictures::kWhite : pictures::kGreen; };
    build(true);
    NSMatch3::ETable* board = table->boards[0].get();
    board->releaseFigure(board->cellAt(1, 0)->removeFigure());
    drawScene();
    EXPECT_TRUE(colourNear(pixel(96, 64), kGreen)) << "the empty right cell";
    EXPECT_TRUE(colourNear(pixel(126, 34), kGreen)) << "the board's top right corner";
    EXPECT_TRUE(colourNear(pixel(32, 64), kRed)) << "the figure over it";
}

TEST_F(TableDrawing, TheElementGetsItsPictureBackWithTheBoard)
{
    build(true);
    ESceneElement* element = scene->findElement(internName("match3"));
    HoRenderable* renderer = element->renderable;
    EXPECT_EQ(renderer, &table->boards[0]->renderer);
    table->dropBoards();
    ASSERT_NE(element->renderable, nullptr);
    EXPECT_NE(element->renderable, renderer);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(32, 64), kGreen)) << "the board's own picture, without figures";
}

TEST_F(TableDrawing, AnEmitterTemplateGivesEveryFigureItsOwnEmitter)
{
    // Green sparks, one a tick, that drift right a unit a tick; the
    // template's speed track (1) makes its figures spawn a full cloud at once.
    ParticleDrawingScope particleDrawing;
    pictures::writeSolidPng("data/particles/dot.png", 4, 4, pictures::kWhite);
    pictures::writeBytes("data/particles/spark.particles",
                         "I dot.png\nX 16\nY 16\nS 0.1\nT 0.1\nD 0\nV 100\nE 100\nL 1\nF 0 0\nR 0\nG 255\nB 0\n");
    build(false, "O figure_00:spark.particles\nI red.png\nE 1\nK 0 1\n");
    ESceneElement* emitter = scene->findElement(internName("figure_00"));
    ASSERT_NE(emitter->particleSystem, nullptr);
    NSMatch3::ETable* board = table->boards[0].get();
    NSMatch3::EFigure* figure = board->cellAt(0, 0)->figure;
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(figure->particles, nullptr);
    EXPECT_NE(figure->particles, emitter->particles);
    EXPECT_NE(figure->particles, board->prototypes[0]->particles);
    EXPECT_TRUE(figure->particles->started) << "the figure's update runs its emitter";

    drawScene();
    EXPECT_TRUE(colourNear(pixel(33, 64), kGreen)) << "the spark, born at the figure";
    EXPECT_TRUE(colourNear(pixel(20, 64), kBlack)) << "in place of the figure's picture";
    EXPECT_TRUE(colourNear(pixel(96, 40), kBlue)) << "the other figure, under the sparks' row";

    board->releaseFigure(figure);
    EXPECT_EQ(figure->particles, nullptr) << "the emitter goes back to its pool";
}

// The debugging outline fills and edges a part's quad in its colour; a part
// without the flag draws nothing.
TEST_F(TableDrawing, AnOutlinedPartFillsItsQuadInItsColour)
{
    build(false);
    NSMatch3::EElement part(NSMatch3::kCellPart);
    part.x = 64, part.y = 64;
    part.width = 40, part.height = 20;
    part.r = 0, part.g = 0, part.b = 1;
    window->setWorldView(0, 0, 0, 1, true);
    part.render(1);
    HoTextureBatch::flush();
    EXPECT_TRUE(colourNear(pixel(64, 64), kBlack)) << "no outline flag";
    part.outline = true;
    part.render(1);
    HoTextureBatch::flush();
    EXPECT_TRUE(colourNear(pixel(64, 64), kBlue));
    EXPECT_TRUE(colourNear(pixel(82, 64), kBlue)) << "inside the right edge";
    EXPECT_TRUE(colourNear(pixel(90, 64), kBlack)) << "outside the quad";
    EXPECT_TRUE(colourNear(pixel(64, 80), kBlack)) << "outside the quad";
}
