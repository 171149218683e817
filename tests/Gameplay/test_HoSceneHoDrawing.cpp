// The hidden-object list drawn into a 128 x 128 window through the engine's
// fonts and read back as pixels: a name in the list colour centred on its
// slot, and once found and struck out, the name again in the found grey.
// Runs under Xvfb.
//
// The test font's glyphs are solid blocks: "A" 4 x 8 (advance 5), "B" 6 x 8
// (advance 7). The slot is centred on (64, 64), so "AB" (12 wide) starts at
// x 58, its line 10 above the slot's y.
#include "Core/EArchiveResourceLoader.h"
#include "Core/HoAngleTables.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoSceneHo.h"
#include "Kit/Base/KTextFace.h"
#include "Kit/KDrawingFixture.h"
#include "Kit/KWindow.h"
#include "SceneObjects/ESceneElement.h"
#include "Support/ArchiveFixtures.h"
#include "Support/FontFixtures.h"
#include "Support/PictureFiles.h"
#include "Support/WindowedEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 128;


class HoSceneHoDrawing : public windowed::EngineTest {
protected:
    void SetUp() override
    {
        buildSinCosTables();
        fixtures::writeFile(folder / "data/game.cfg",
                            "textures.atlas_format=png\nlocalization.charset=1\nhud.inventory_ho.x=64\n"
                            "hud.inventory_ho.y=64\nho.color.normal_g=0\nho.color.normal_b=0\n");
        fixtures::writeFile(folder / "data/texts/fonts.cfg", "Main\n");
        fontfixture::writeFont(folder.path(), 1);
        open("Strova hidden-object list test", kSize);
        if (HasFatalFailure())
            return;
        game->info().wideScreenWidth = kSize;
        game->info().screenHeight = kSize;
        ASSERT_NE(engine->getFont(1), nullptr);

        pictures::writeBytes("scenes/ho_t/ho_t.scene", "O ho_AB\nW 20\nH 20\nX 1\nK 0 20\nY 1\nK 0 20\n");
        scene = std::make_unique<HoSceneHo>(nullptr);
        scene->setNames("ho_t", nullptr);
        scene->folder = Strova::internName("scenes/ho_t");
        scene->loadLayout();
        scene->setup();
        scene->tick();
        ESceneElement* element = scene->findElement(internName("ho_AB"));
        element->hoInfo = scene->newHoInfo();
        element->hoInfo->reset(element);
        scene->doInit(false, 1, 0, 0);
    }
    void TearDown() override
    {
        scene.reset();
        EngineTest::TearDown();
    }

    void draw()
    {
        window->setClearColor(0, 0, 0, 1);
        window->setWorldView(0, 0, 0, 1, true);
        scene->renderItemList();
        engine->flushBatch();
    }
    // The colour found anywhere in the column between rows y1 and y2 that
    // is not the black background, or black.
    Rgba inColumn(int x, int y1, int y2)
    {
        for (int y = y1; y <= y2; ++y) {
            Rgba colour = pixel(x, y);
            if (colour.r > 16 || colour.g > 16 || colour.b > 16)
                return colour;
        }
        return {0, 0, 0, 255};
    }

    std::unique_ptr<HoSceneHo> scene;
};

} // namespace

TEST_F(HoSceneHoDrawing, NameInTheListColourThenStruckOutInGrey)
{
    ASSERT_EQ(scene->items.count, 1);
    HoSceneHOItem* item = scene->items[0];
    EXPECT_FLOAT_EQ(item->x, 64);
    item->alpha = 1.0f;
    draw();
    // "A" covers x 58..61, "B" 63..68; nothing right of the text.
    const Rgba red{255, 0, 0, 255};
    EXPECT_TRUE(colourNear(inColumn(59, 40, 70), red)) << inColumn(59, 40, 70);
    EXPECT_TRUE(colourNear(inColumn(66, 40, 70), red)) << inColumn(66, 40, 70);
    EXPECT_TRUE(colourNear(inColumn(74, 40, 70), Rgba{0, 0, 0, 255})) << inColumn(74, 40, 70);
    EXPECT_TRUE(colourNear(inColumn(54, 40, 70), Rgba{0, 0, 0, 255})) << inColumn(54, 40, 70);

    // Found and struck out: the entry's own text is gone (alpha 0), the
    // found part is drawn again in the found grey.
    ESceneElement* element = scene->findElement(internName("ho_AB"));
    element->hoInfo->foundIndex = item->elements.count;
    item->lastFoundIndex = item->foundCount = item->elements.count;
    item->alpha = 0.0f;
    element->hoInfo->strikeoutWidth = -1.0f;
    draw();
    const Rgba grey{128, 128, 128, 255};
    EXPECT_TRUE(colourNear(inColumn(59, 40, 70), grey)) << inColumn(59, 40, 70);
    EXPECT_TRUE(colourNear(inColumn(66, 40, 70), grey)) << inColumn(66, 40, 70);

    // Half-way: only the characters the strike has passed are grey.
    element->hoInfo->strikeoutWidth = 18;  // (18 - 10) x 2 / 12: one character
    draw();
    EXPECT_TRUE(colourNear(inColumn(59, 40, 70), grey)) << inColumn(59, 40, 70);
    EXPECT_TRUE(colourNear(inColumn(66, 40, 70), Rgba{0, 0, 0, 255})) << inColumn(66, 40, 70);
}

TEST_F(HoSceneHoDrawing, AStrikeOutGrownByAnyScriptSpeedDrawsWholeCharacters)
{
    // The strike-out grows by the script's speed, which may be anything: a
    // width past every whole number greys the whole name, no number none.
    HoSceneHOItem* item = scene->items[0];
    ESceneElement* element = scene->findElement(internName("ho_AB"));
    element->hoInfo->foundIndex = item->elements.count;
    item->lastFoundIndex = item->foundCount = item->elements.count;
    item->alpha = 0.0f;
    const Rgba grey{128, 128, 128, 255};
    const Rgba black{0, 0, 0, 255};
    struct Case {
        float width;
        Rgba colour;
    } cases[] = {{1e30f, grey}, {std::numeric_limits<float>::infinity(), grey}, {std::nanf(""), black}};
    for (const Case& c : cases) {
        element->hoInfo->strikeoutWidth = c.width;
        draw();
        EXPECT_TRUE(colourNear(inColumn(59, 40, 70), c.colour)) << c.width << " " << inColumn(59, 40, 70);
        EXPECT_TRUE(colourNear(inColumn(66, 40, 70), c.colour)) << c.width << " " << inColumn(66, 40, 70);
    }
}
