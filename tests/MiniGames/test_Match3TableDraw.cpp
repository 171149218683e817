// Drawing of a table match-3 board through the real scene drawing into a
// 128 x 128 window (pixels read back under Xvfb).
#include "SceneObjects/SceneDrawingFixture.h"

#include "Core/HoNameTable.h"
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
    // has a picture only when boardImage is set.
    void build(bool boardImage)
    {
        pictures::writeSolidPng("scenes/t/red.png", 4, 4, pictures::kRed);
        pictures::writeSolidPng("scenes/t/blue.png", 4, 4, pictures::kBlue);
        pictures::writeSolidPng("scenes/t/green.png", 4, 4, pictures::kGreen);
        std::string records = "O match3\n";
        if (boardImage)
            records += "I green.png\n";
        records += "W 128\nH 64\nX 1\nK 0 64\nY 1\nK 0 64\n"
                   "O figure_00\nI red.png\nW 64\nH 64\nX 1\nK 0 900\nY 1\nK 0 900\n"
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
