// Tests of the match-3 input and falling: swaps by drag and by clicks, the
// drag threshold, locked figures, and the order in which figures fall and
// slide.
#include "Match3World.h"

#include <gtest/gtest.h>

namespace {

Match3Board noMatches()
{
    Match3Board layout;
    layout.figures = "0123" "1230" "2301" "3012";
    layout.extra = "set &props.hintTime 0";
    return layout;
}

} // namespace

TEST(HoScenesMatch3Input, ASwapWithoutAMatchGoesAndComesBack)
{
    Match3World world(noMatches());
    world.settle();
    HoScenesMatch3::Figure* a = world.at(0, 0);
    HoScenesMatch3::Figure* b = world.at(1, 0);
    world.dragCells(0, 0, 1, 0);
    EXPECT_EQ(world.scene->selected, a);
    EXPECT_EQ(world.scene->swapTarget, b);
    EXPECT_EQ(world.variable("#onSelected"), 1.0f);
    EXPECT_GT(a->x, static_cast<float>(world.x(0))) << "on its way to the neighbour";
    EXPECT_LT(b->x, static_cast<float>(world.x(1)));
    world.settle();
    EXPECT_EQ(world.at(0, 0), a);
    EXPECT_EQ(world.at(1, 0), b);
    EXPECT_EQ(a->x, static_cast<float>(world.x(0)));
    EXPECT_EQ(b->x, static_cast<float>(world.x(1)));
    EXPECT_EQ(world.scene->selected, nullptr) << "deselected when the second figure is back";
    EXPECT_EQ(a->drawPass, 0);
    EXPECT_EQ(world.variable("#onMove"), 0.0f);
}

TEST(HoScenesMatch3Input, ClickingTwoNeighboursSwapsThemIntoAMatch)
{
    // A click held over a tick, and a quick one whose press and release both
    // come between two ticks (as a tool or a fast player clicks).
    for (bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "quick clicks" : "held clicks");
        Match3Board layout = noMatches();
        layout.figures = "0010" "1230" "2301" "3123";
        Match3World world(layout);
        world.settle();
        // Click 3,0, then click 2,0: the 0 moves left into 0 0 _ .
        for (int column : {3, 2}) {
            world.moveTo(world.x(column), world.y(0));
            world.tick();
            world.button(true);
            if (!quick)
                world.tick();
            world.button(false);
            world.tick();
            if (column == 3) {
                EXPECT_EQ(world.scene->selected, world.at(3, 0)) << "the first click selects";
            }
        }
        world.settle();
        EXPECT_EQ(world.variable("#onMove"), 1.0f);
        EXPECT_EQ(world.variable("#onStartDestroying"), 3.0f);
        EXPECT_EQ(world.variable("#onClick"), 1.0f) << "the second release falls in the swap's input lock";
        EXPECT_EQ(world.colours().substr(0, 4), "...2");
    }
}

TEST(HoScenesMatch3Input, DragThresholdAndDirection)
{
    // From the centre of 1,1, one fifth of the cell diagonal is 28.3 units.
    struct Case {
        const char* name;
        int dx, dy;
        int targetColumn, targetRow;  // -1: no swap
    } cases[] = {
        {"too short", 20, 0, -1, -1},
        {"to the right", 40, 10, 2, 1},
        {"up", -10, -40, 1, 0},
        {"an exact diagonal counts as vertical", 40, 40, 1, 2},
        {"to the left", -40, 0, 0, 1},
    };
    for (const Case& c : cases) {
        Match3World world(noMatches());
        world.settle();
        world.moveTo(world.x(1), world.y(1));
        world.tick();
        world.button(true);
        world.tick();
        ASSERT_EQ(world.scene->selected, world.at(1, 1)) << c.name;
        world.moveTo(world.x(1) + c.dx, world.y(1) + c.dy);
        world.tick();
        if (c.targetColumn < 0) {
            EXPECT_EQ(world.scene->swapTarget, nullptr) << c.name;
        } else {
            EXPECT_EQ(world.scene->swapTarget, world.at(c.targetColumn, c.targetRow)) << c.name;
        }
    }
}

TEST(HoScenesMatch3Input, ALockedFigureShakesAndIsNotSelected)
{
    Match3Board layout = noMatches();
    layout.kinds = {{1}, {2}, {3}, {4, 256}};
    Match3World world(layout);
    world.settle();
    world.moveTo(world.x(3), world.y(0));
    world.tick();
    world.button(true);
    world.tick();
    EXPECT_EQ(world.scene->selected, nullptr);
    ASSERT_FALSE(world.at(3, 0)->effects.empty());
    EXPECT_EQ(world.at(3, 0)->effects.back()->kind, HoScenesMatch3::Effect::kShake);
}

TEST(HoScenesMatch3Input, FiguresFallStraightThenLeftThenRight)
{
    // The figure at 1,0 (kind 1) falls in a 3 x 2 board; kind 3 is fixed.
    // Types: 1 spawner, 2 wall.
    struct Case {
        const char* name;
        const char* figures;
        const char* types;
        int column, row;  // where it goes
    } cases[] = {
        {"straight down", ".1." "...", "......", 1, 1},
        {"down-left when nothing fills it from above", ".1." ".0.", "......", 0, 1},
        {"down-right when a figure above will fill down-left", "01." ".0.", "......", 2, 1},
        {"down-right when a spawner above will fill down-left", ".1." ".0.", "1.....", 2, 1},
        {"a fixed figure above fills nothing", "31." ".0.", "......", 0, 1},
        {"around a wall", ".1." "...", "....2.", 0, 1},
        {"nowhere", ".1." "000", "......", 1, 0},
    };
    for (const Case& c : cases) {
        Match3Board layout;
        layout.columns = 3;
        layout.rows = 2;
        layout.kinds = {{1}, {2}, {3}, {4, 1, 0}};
        layout.figures = c.figures;
        layout.types = c.types;
        layout.extra = "set &props.hintTime 0";
        Match3World world(layout);
        world.tick();
        ASSERT_TRUE(world.scene->initialized) << c.name;
        HoScenesMatch3::Figure* figure = world.at(1, 0);
        ASSERT_NE(figure, nullptr) << c.name;
        world.scene->cellStep();
        ASSERT_NE(figure->cell, nullptr) << c.name;
        EXPECT_EQ(figure->cell->column, c.column) << c.name;
        EXPECT_EQ(figure->cell->row, c.row) << c.name;
    }
}

// A figure's "onSelected" rebuilds the scene while the button is held and
// the pointer moves in the same tick: the old board's element went, so its
// input stops for the frame (no drag over it), and the new board plays.
TEST(HoScenesMatch3Input, ASelectionThatRebuildsTheSceneEndsTheInputOfTheTick)
{
    Match3World world(noMatches(), "fun onSelected %t %k %x %y %c %r {\n  add ##selected 1\n"
                                   "  if ##selected = 1 { goto_clean match3_test }\n}\n");
    world.settle();
    world.moveTo(world.x(0), world.y(0));
    world.tick();
    // The pointer moves and presses between two ticks: the press tick sees
    // the pointer moved.
    world.moveTo(world.x(1), world.y(0));
    world.button(true);
    world.tick();
    ASSERT_EQ(world.global("##selected"), 1.0f) << world.allMessages();
    EXPECT_FALSE(world.scene->initialized) << "the board starts over";
    world.button(false);
    world.tick();
    ASSERT_TRUE(world.scene->initialized) << world.allMessages();
    EXPECT_EQ(world.colours(), "1234/2341/3412/4123");
    world.dragCells(0, 0, 1, 0);
    EXPECT_EQ(world.global("##selected"), 2.0f) << "the new board takes input";
    EXPECT_NE(world.scene->swapTarget, nullptr);
}
