// Tests of the match-3 rules: the shape table's walk, resolution and
// special figures, bombs and thunderbolts, the hint search and the
// reshuffle of a board without moves.
#include "Match3World.h"

#include <gtest/gtest.h>

namespace {

// The cells whose figures are being destroyed, as "c,r" words.
std::string destroying(Match3World& world)
{
    std::string text;
    for (HoScenesMatch3::Cell& cell : world.scene->cells) {
        if (cell.occupied && cell.figure->destroying)
            text += (text.empty() ? "" : " ") + std::to_string(cell.column) + "," + std::to_string(cell.row);
    }
    return text;
}

} // namespace

TEST(HoScenesMatch3Rules, MatchTestWalksTheShapeTable)
{
    // Digits are kinds (kind 1 is colour 2). The mover, of the shape's
    // colour, stands in the bottom-right cell; "." is the landing cell it
    // is tested at.
    struct Case {
        const char* name;
        int columns, rows;
        const char* figures;
        int landingColumn, landingRow;
        int row;
    } cases[] = {
        {"a vertical five with an arm to the right", 5, 5,
         "12342" "13423" ".1134" "12342" "13421", 0, 2, 0},
        {"a straight four landing at its end is a three", 4, 2, ".111" "2341", 0, 0, 26},
        {"a straight four landing second", 4, 2, "1.11" "2341", 1, 0, 22},
        {"a step past the left edge never wraps to the row above", 4, 2, "2311" ".341", 0, 1, -1},
        {"no shape", 4, 2, ".231" "2341", 0, 0, -1},
    };
    for (const Case& c : cases) {
        Match3Board layout;
        layout.columns = c.columns;
        layout.rows = c.rows;
        layout.figures = c.figures;
        layout.extra = "set &props.hintTime 0";
        Match3World world(layout);
        world.tick();
        ASSERT_TRUE(world.scene->initialized) << c.name;
        HoScenesMatch3::Figure* mover = world.at(c.columns - 1, c.rows - 1);
        ASSERT_EQ(mover->colour, 2) << c.name;
        EXPECT_EQ(world.scene->matchAt(mover, c.landingColumn, c.landingRow), c.row) << c.name;
    }
}

TEST(HoScenesMatch3Rules, MovingFiguresCountOnlyForTheResolution)
{
    Match3Board layout;
    layout.columns = 3;
    layout.rows = 2;
    layout.figures = "111" "234";
    layout.extra = "set &props.hintTime 0";
    Match3World world(layout);
    world.tick();
    world.at(2, 0)->moving = true;
    EXPECT_EQ(world.scene->matchAt(world.at(0, 0), 0, 0), -1);
    world.scene->resolve(world.at(0, 0));
    EXPECT_EQ(destroying(world), "0,0 1,0 2,0");
    EXPECT_EQ(world.variable("#onStartDestroying"), 3.0f);
}

TEST(HoScenesMatch3Rules, FourOrMoreMakeAShakerOnlyWhenTheColourHasOne)
{
    for (bool withShaker : {false, true}) {
        Match3Board layout;
        layout.columns = 5;
        layout.rows = 2;
        layout.figures = "11111" "23023";
        layout.kinds = {{1}, {2}, {3}, {4}};
        if (withShaker)
            layout.kinds.push_back({2, 16, 0});
        layout.extra = "set &props.hintTime 0";
        Match3World world(layout);
        world.tick();
        world.scene->resolve(world.at(2, 0));
        world.settle();
        if (withShaker) {
            EXPECT_EQ(world.colours(), "..2../34134");
            EXPECT_EQ(world.at(2, 0)->type, 16);
            EXPECT_FLOAT_EQ(world.at(2, 0)->scaleX, 1.0f) << "grown back after the change";
        } else {
            EXPECT_EQ(world.colours(), "...../34134");
        }
        EXPECT_EQ(world.variable("#onDestroyed"), 5.0f) << "a change reports the old figure as destroyed";
    }
}

TEST(HoScenesMatch3Rules, BombsAndThunderboltsSpareProofFiguresAndStopAtWalls)
{
    // Kind 4 is proof, 5 a bomb, 6 a thunderbolt, 7 the beam's picture.
    Match3Board layout;
    layout.columns = 5;
    layout.rows = 5;
    layout.kinds = {{1}, {2}, {3}, {4}, {5, 2}, {6, 32}, {7, 64}, {8}};
    layout.extra = "set &props.hintTime 0\nset &props.effectThunderbolt 7";
    layout.figures = "12312"
                   "24531"
                   "31023"
                   "23102"
                   "61230";
    layout.types = "....." "....." "....." "....." ".2...";
    Match3World world(layout);
    world.tick();
    world.scene->destroyFigure(world.at(2, 1), false, 0);
    world.tick();
    EXPECT_EQ(destroying(world), "1,0 2,0 3,0 2,1 3,1 1,2 2,2 3,2") << "the bomb spares the proof figure at 1,1";

    world.scene->destroyFigure(world.at(0, 4), false, 0);
    EXPECT_EQ(destroying(world), "0,0 1,0 2,0 3,0 0,1 2,1 3,1 0,2 1,2 2,2 3,2 0,3 0,4")
        << "up the column; the wall at 1,4 stops the walk to the right";
}

TEST(HoScenesMatch3Rules, ThunderboltWalkPassesOverProofFigures)
{
    Match3Board layout;
    layout.columns = 4;
    layout.rows = 1;
    layout.kinds = {{1}, {2}, {3, 2}, {6, 64}, {8}};
    layout.extra = "set &props.hintTime 0\nset &props.effectThunderbolt 4";
    layout.figures = "3201";
    Match3World world(layout);
    world.tick();
    world.scene->destroyFigure(world.at(0, 0), false, 0);
    EXPECT_EQ(destroying(world), "0,0 2,0 3,0");
    EXPECT_EQ(world.scene->boardEffects.size(), 1u);
}

TEST(HoScenesMatch3Rules, AThunderboltSwappedDuringItsBeamStillShrinksItself)
{
    // Kind 2 is a thunderbolt; no beam picture, so the beam ends at its
    // first step and hands on its chain at the next visit.
    Match3Board layout;
    layout.columns = 4;
    layout.rows = 1;
    layout.kinds = {{1}, {2}, {7, 64}};
    layout.extra = "set &props.hintTime 0";
    layout.figures = "0200";
    Match3World world(layout);
    world.tick();
    HoScenesMatch3::Figure* bolt = world.at(1, 0);
    HoScenesMatch3::Figure* other = world.at(0, 0);
    world.scene->destroyFigure(bolt, false, 0);
    ASSERT_EQ(world.scene->boardEffects.size(), 1u);
    // The player swaps the bolt left: the other figure lands in the bolt's
    // cell and makes a row of three there.
    world.scene->selected = bolt;
    world.scene->trySwap(bolt, world.scene->cellAt(0, 0));
    ASSERT_EQ(world.at(1, 0), other);
    ASSERT_EQ(world.at(0, 0), bolt);
    world.scene->visitBoardEffects();
    world.scene->visitBoardEffects();
    EXPECT_TRUE(world.scene->boardEffects.empty());

    auto has = [](HoScenesMatch3::Figure* figure, int kind) {
        for (HoScenesMatch3::Effect* effect : figure->effects) {
            if (effect->kind == kind)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(has(bolt, HoScenesMatch3::Effect::kImplode)) << "the chain goes to the figure it was made for";
    EXPECT_FALSE(has(other, HoScenesMatch3::Effect::kImplode));
    ASSERT_FALSE(other->effects.empty());
    EXPECT_EQ(other->effects.front()->kind, HoScenesMatch3::Effect::kMove);
    EXPECT_FALSE(other->effects.front()->done) << "the other figure's move goes on";

    world.tick(40);
    EXPECT_EQ(world.at(0, 0), nullptr) << "the bolt shrank and left the board";
}

TEST(HoScenesMatch3Rules, ABoardWithoutMovesIsReshuffledOnlyWhenFull)
{
    // A hint check every 100 ticks: the reshuffle's figures (imploding at
    // 0.01 a tick) are gone before the next check.
    for (bool withHole : {false, true}) {
        Match3Board layout;
        layout.columns = 3;
        layout.rows = 3;
        layout.figures = withHole ? "12." "231" "312" : "123" "231" "312";
        layout.extra = "set &props.hintTime 100";
        Match3World world(layout);
        world.tick(150);
        world.settle();
        if (withHole) {
            EXPECT_EQ(world.scene->findHint(), nullptr);
            EXPECT_EQ(world.variable("#onResetFigures"), 0.0f) << "still filling: no reshuffle";
            EXPECT_EQ(world.colours(), "23./342/423");
        } else {
            EXPECT_EQ(world.variable("#onResetFigures"), 9.0f);
            EXPECT_EQ(world.variable("#onDestroyed"), 9.0f);
            EXPECT_EQ(world.colours(), ".../.../...") << "no spawners to refill it";
        }
    }
}

TEST(HoScenesMatch3Rules, HintsFindTheMoverAndShakeIt)
{
    Match3Board layout;
    layout.columns = 4;
    layout.rows = 3;
    layout.figures = "0121" "2121" "3002";
    layout.extra = "set &props.hintTime 3";
    Match3World world(layout);
    world.tick();
    world.settle();
    // Only the figure at 3,2 has a move: left, under the column of its colour.
    HoScenesMatch3::Figure* hint = world.scene->findHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint, world.at(3, 2));
    world.tick(4);
    bool shaking = false;
    for (HoScenesMatch3::Effect* effect : world.at(3, 2)->effects)
        shaking = shaking || effect->kind == HoScenesMatch3::Effect::kShake;
    EXPECT_TRUE(shaking);
}

// A hint asked by the scene's script finds no move and reshuffles; the
// first "onResetFigures" resets the board. The reset waits until the
// reshuffle is over the old board, and the new board is laid whole.
TEST(HoScenesMatch3Rules, AResetFromTheReshuffleLeavesTheNewBoardWhole)
{
    Match3Board layout;
    layout.columns = 3;
    layout.rows = 3;
    layout.figures = "123" "231" "312";
    layout.extra = "set &props.hintTime 0";
    Match3World world(layout, "fun onResetFigures {\n  add #onResetFigures 1\n"
                              "  if #onResetFigures = 1 { call match3_reset &props }\n}\n");
    world.tick();
    ASSERT_TRUE(world.scene->initialized);
    world.runScript("call match3_hintPosition #found #x #y");
    EXPECT_EQ(world.variable("#found"), 0.0f);
    EXPECT_EQ(world.variable("#onResetFigures"), 9.0f) << "every figure of the old board";
    ASSERT_TRUE(world.scene->initialized);
    EXPECT_EQ(world.colours(), "234/342/423");
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            EXPECT_TRUE(world.at(c, r)->effects.empty()) << "the new board's figure at " << c << "," << r;
    }
}
