// Tests of the mahjong layouts: tile counts, the first special pair, mirroring,
// support from the layer below, floor shading, special pairs, seeded
// repeats, boards that can be cleared as laid (the demo's among them), and
// boards too small for their layouts.
#include "MahjongSolver.h"
#include "MahjongWorld.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <tuple>

namespace {

// Every tile of the board as (layer, top-cell index, type, special), in
// placement order.
std::vector<std::tuple<int, int, int, bool>> tilesOf(const HoMahjongBoard* board)
{
    std::vector<std::tuple<int, int, int, bool>> tiles;
    for (const EFigure* tile : board->placed)
        tiles.emplace_back(tile->layer->index, tile->topCell->row * board->columns + tile->topCell->column, tile->type,
                           tile->special);
    return tiles;
}

int specialPairs(const HoMahjongBoard* board)
{
    int specials = 0;
    for (const EFigure* tile : board->placed)
        specials += tile->special ? 1 : 0;
    return specials / 2;
}

} // namespace

TEST(HoMahjongLayout, TileCountsAreEvenAndAtLeastTen)
{
    const struct {
        int asked, placed;
    } cases[] = {{6, 10}, {11, 12}, {60, 60}, {-7, 10}};
    MahjongWorld world(mahjongSetup(15, 15));
    world.scene->rebuildBoard(1);
    EXPECT_EQ(world.board()->tileCount(), 10) << "level 1 asks for 6 tiles";
    for (const auto& c : cases) {
        world.board()->generateLayout(c.asked, 3);
        world.board()->assignTypes(5, 0);
        EXPECT_EQ(world.board()->tileCount(), c.placed) << c.asked;
    }
}

// A layout grows from the centre tile and the one on it. With special pairs
// those two are the first of them, kept out of the deal: every other tile is
// dealt into a pair.
TEST(HoMahjongLayout, TheCentreStackIsTheFirstSpecialPairAndStaysOutOfTheDeal)
{
    for (uint32_t seed : {1u, 7u, 99u}) {
        MahjongWorld world(mahjongSetup(15, 15));
        KRandom::crtSeed(seed);
        world.scene->rebuildBoard(4);
        const HoMahjongBoard* board = world.board();
        const EFigure* centre = board->placed[0];
        const EFigure* onTop = board->placed[1];
        EXPECT_EQ(centre->layer->index, 0);
        EXPECT_EQ(onTop->layer->index, 1);
        EXPECT_EQ(centre->topCell->column, 7);
        EXPECT_EQ(centre->topCell->row, 7);
        EXPECT_EQ(onTop->topCell->column, 7);
        EXPECT_EQ(onTop->topCell->row, 7);
        for (const EFigure* tile : {centre, onTop}) {
            EXPECT_TRUE(tile->special) << seed;
            EXPECT_EQ(tile->type, 0) << seed;
            EXPECT_EQ(tile->renderable, world.scene->findElement(internName("mj_special_00"))->renderable);
        }

        const EArray<EFigure*>& pairs = board->assignedPairs();
        EXPECT_EQ(pairs.count, board->tileCount() - 2) << "every other tile is dealt into a pair";
        for (const EFigure* tile : pairs) {
            EXPECT_NE(tile, centre);
            EXPECT_NE(tile, onTop);
        }
    }
}

TEST(HoMahjongLayout, APlacementIsMirroredThreeWays)
{
    MahjongWorld world;
    world.scene->rebuildBoard(1);
    HoMahjongBoard* board = world.board();
    world.layout({});
    board->pool.add(new EFigure());
    board->pool.add(new EFigure());
    board->pool.add(new EFigure());
    board->pool.add(new EFigure());
    ASSERT_TRUE(board->bottomLayer->placeMirrored(1, 0));
    std::vector<std::pair<int, int>> cells;
    for (const EFigure* tile : board->placed)
        cells.emplace_back(tile->topCell->column, tile->topCell->row);
    // Row 7 is the last: the mirrored tiles there cover rows 6 and 7.
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{1, 0}, {6, 6}, {6, 0}, {1, 6}}));
}

TEST(HoMahjongLayout, AnUnsupportedTileDropsToTheLayerBelow)
{
    MahjongWorld world;
    world.scene->rebuildBoard(1);
    HoMahjongBoard* board = world.board();
    world.layout({{0, 2, 2, 0}});
    board->pool.add(new EFigure());
    board->pool.add(new EFigure());
    HoMahjongLayer* upper = board->bottomLayer->addUpper();
    ASSERT_TRUE(upper->placeTile(2 * board->columns + 2)) << "on the tile below";
    ASSERT_TRUE(upper->placeTile(2 * board->columns + 5)) << "nothing below: it drops";
    EXPECT_EQ(board->placed[1]->layer, upper);
    EXPECT_EQ(board->placed[2]->layer, board->bottomLayer);
    EXPECT_EQ(board->placed[2]->topCell->column, 5);
    EXPECT_EQ(board->placed[2]->topCell->row, 2);
}

TEST(HoMahjongLayout, FloorShadingDarkensLowerLayers)
{
    const struct {
        const char* setting;  // a number, or a text (not a number)
        float bottom;         // the bottom layer's colour on a three-layer board
    } cases[] = {{"0", 1.0f}, {"1", 1.0f / 3.0f}, {"0.5", 0.5f / 3.0f + 0.5f}, {"dark", 0.3f / 3.0f + 0.7f}};
    for (const auto& c : cases) {
        MahjongWorld world(mahjongSetup(15, 15));
        EValue* shadow = world.scene->script->getVariable("mj_floor_shadow")->value;
        if (std::isdigit(static_cast<unsigned char>(c.setting[0])))
            shadow->setNumber(std::stof(c.setting));
        else
            shadow->setText(internName(c.setting));
        world.scene->rebuildBoard(10);
        const HoMahjongBoard* board = world.board();
        ASSERT_EQ(board->topLayer()->index, 2) << c.setting;
        for (const EFigure* tile : board->bottomLayer->tiles) {
            EXPECT_NEAR(tile->r.numberOr(-1.0f), c.bottom, 1e-5f) << c.setting;
            EXPECT_NEAR(tile->b.numberOr(-1.0f), c.bottom, 1e-5f) << c.setting;
        }
        for (const EFigure* tile : board->topLayer()->tiles)
            EXPECT_NEAR(tile->g.numberOr(-1.0f), 1.0f, 1e-5f) << c.setting;
    }
}

TEST(HoMahjongLayout, SpecialPairsFollowTheObjectsLeftOrTheLevel)
{
    {
        MahjongWorld world(mahjongSetup(15, 15, 4), true);
        world.ho->left = 3;
        world.scene->rebuildBoard(0);
        EXPECT_EQ(world.board()->tileCount(), 18) << "three objects: three pairs' worth of six tiles";
        EXPECT_EQ(specialPairs(world.board()), 3);
    }
    {
        // Every object found: as on a board of no search, half the pairs
        // of a small board are special, twelve of a large one.
        MahjongWorld world(mahjongSetup(15, 15, 4), true);
        world.ho->left = 0;
        world.scene->rebuildBoard(0);
        EXPECT_EQ(world.board()->tileCount(), 10);
        EXPECT_EQ(specialPairs(world.board()), 5);
        world.ho->left = 5;
        world.scene->rebuildBoard(0);
        ASSERT_EQ(world.board()->tileCount(), 30);
        world.ho->left = 0;
        world.board()->generateLayout(0, 3, HoMahjongBoard::LayoutOf::kTilesInPlay);
        world.board()->assignTypes(5, 0);
        EXPECT_EQ(specialPairs(world.board()), 12);
    }
    {
        MahjongWorld world(mahjongSetup(15, 15, 4));
        world.scene->rebuildBoard(5);
        EXPECT_EQ(specialPairs(world.board()), 5);
    }
    {
        MahjongWorld world(mahjongSetup(15, 15, 1));
        world.scene->rebuildBoard(5);
        EXPECT_EQ(specialPairs(world.board()), 1) << "one special template: only the first special pair";
    }
}

TEST(HoMahjongLayout, ASeedRepeatsTheWholeBoardAndEveryBoardCanBeCleared)
{
    for (uint32_t seed : {3u, 1234u, 77777u}) {
        std::vector<std::tuple<int, int, int, bool>> first;
        for (int run = 0; run < 2; ++run) {
            MahjongWorld world(mahjongSetup(15, 15));
            KRandom::crtSeed(seed);
            world.scene->rebuildBoard(12);
            if (run == 0) {
                first = tilesOf(world.board());
                EXPECT_EQ(first.size(), 72u);
                EXPECT_TRUE(world.clearInAssignmentOrder()) << "seed " << seed;
            } else {
                EXPECT_EQ(tilesOf(world.board()), first) << "seed " << seed;
            }
        }
    }
}

TEST(HoMahjongLayout, BoardsTooSmallForTheirLayoutsStillEnd)
{
    const struct {
        int columns, rows;
    } cases[] = {{15, 1}, {1, 2}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        MahjongWorld world(mahjongSetup(c.columns, c.rows));
        world.scene->rebuildBoard(12);
        const HoMahjongBoard* board = world.board();
        EXPECT_EQ(board->rows, std::max(c.rows, 2));
        // In one column no two tiles are ever free together: none is kept.
        if (c.columns > 1) {
            EXPECT_GT(board->tileCount(), 0) << c.columns << " x " << c.rows;
        }
        EXPECT_EQ(board->tileCount() % 2, 0) << c.columns << " x " << c.rows;
        EXPECT_TRUE(world.clearInAssignmentOrder()) << c.columns << " x " << c.rows;
    }
    MahjongWorld tiny(mahjongSetup(1, 2));
    tiny.scene->rebuildBoard(12);
    EXPECT_TRUE(tiny.hasMessage({"mj_test", "hold only"})) << tiny.allMessages();
    EXPECT_TRUE(tiny.hasMessage({"mj_test", "left out"})) << tiny.allMessages();
}

// The demo's boards: the shells (8 tile pictures, level 6) and the sea
// chest (5 pictures, one special pair per object left in the hold, none to
// four), on their 12 x 16 cells, each laid anew after a gather too. Every
// one of them can be cleared as laid, by some order of free pairs and the
// last stacked pair set apart.
TEST(HoMahjongLayout, EveryDemoBoardCanBeClearedAsLaid)
{
    const struct {
        const char* board;
        int normalTemplates;
        int level;          // the reset's level; 0 over a hidden-object search
        int objectsLeft;    // in that search
    } cases[] = {{"shells", 8, 6, 0}, {"chest", 5, 0, 4}, {"chest", 5, 0, 3}, {"chest", 5, 0, 2},
                 {"chest", 5, 0, 1},  {"chest", 5, 0, 0}};
    for (const auto& c : cases) {
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            MahjongSetup setup = mahjongSetup(12, 16);
            setup.normalTemplates = c.normalTemplates;
            MahjongWorld world(setup, c.level == 0);
            if (world.ho != nullptr)
                world.ho->left = c.objectsLeft;
            KRandom::crtSeed(seed);
            world.scene->rebuildBoard(c.level);
            for (const char* laid : {"made", "laid again"}) {
                SCOPED_TRACE(std::string(c.board) + " level " + std::to_string(c.level) + ", " +
                             std::to_string(c.objectsLeft) + " left, seed " + std::to_string(seed) + ", " + laid);
                ASSERT_GT(world.board()->tileCount(), 0);
                EXPECT_EQ(MahjongSolver(*world.board()).solve(), MahjongSolver::Result::kCleared);
                world.board()->generateLayout(0, 3, HoMahjongBoard::LayoutOf::kTilesInPlay);
                world.board()->assignTypes(5, 0);
            }
        }
    }
}
