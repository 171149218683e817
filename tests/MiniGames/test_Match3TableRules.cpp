// Tests of the table match-3 board's input, swaps, lines, falling and
// reshuffle, on small levels built in the test. Boards are 100 units a cell,
// centred on (1024, 768); the mouse is injected in game units.
#include "TableWorld.h"

#include <gtest/gtest.h>

using namespace NSMatch3;

namespace {

// A level from rows of characters: a digit places that prototype, "." an
// empty active cell, "#" an inactive cell, "F" a fixed cell (empty).
LevelBytes levelOf(const std::vector<std::string>& rows)
{
    LevelBytes level;
    EInfoTable t = LevelBytes::record(static_cast<uint32_t>(rows[0].size()), static_cast<uint32_t>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            EInfoCell& cell = t.cells[r * kGridSide + c];
            const char ch = rows[r][c];
            if (ch == '#')
                cell.flags = 0;
            else if (ch == 'F')
                cell.flags = 1 | 4;
            else if (ch >= '0' && ch <= '9')
                cell.figure = ch - '0';
        }
    }
    level.records = {t};
    return level;
}

// Counts every event and keeps the sizes of the last match arrays.
const char* kCountingScript =
    "fun e_m3_on_match %t %a %b %d {\n  add #matches 1\n  count_array #la %a\n  count_array #lb %b\n  set #d %d\n"
    "  set #kept %a\n}\n"
    "fun e_m3_on_select %t %f {\n  add #selects 1\n}\n"
    "fun e_m3_on_drag %t %f %d {\n  add #drags 1\n  set #dir %d\n}\n"
    "init {\n  set #matches 0\n  set #selects 0\n  set #drags 0\n}\n";

struct Pointer {
    TableWorld& world;
    int columns, rows;
    int x(float column) const { return static_cast<int>(1024 - columns * 50 + column * 100 + 50); }
    int y(float row) const { return static_cast<int>(768 - rows * 50 + row * 100 + 50); }
    void press(int column, int row)
    {
        KInput::injectMouseMove(x(static_cast<float>(column)), y(static_cast<float>(row)));
        world.tick();
        KInput::injectMouseButton(KInput::kButtonLeft, true);
        world.tick();
    }
    void moveBy(int dx, int dy, int column, int row)
    {
        KInput::injectMouseMove(x(static_cast<float>(column)) + dx, y(static_cast<float>(row)) + dy);
        world.tick();
    }
    void release()
    {
        KInput::injectMouseButton(KInput::kButtonLeft, false);
        world.tick();
    }
};

} // namespace

TEST(Match3TableRules, APressTurnsIntoADragAtTheRequiredDistance)
{
    for (int distance : {19, 20}) {
        LevelBytes level = levelOf({"0101", "1010", "0101"});
        TableWorld world(TableWorld::boardText("match3", 0) + "W 400\nH 300\n", kCountingScript, &level);
        world.tick();
        ASSERT_EQ(world.board()->columns, 4);
        Pointer pointer{world, 4, 3};
        pointer.press(1, 1);
        EXPECT_EQ(world.board()->selectedCell, world.board()->cellAt(1, 1));
        pointer.moveBy(distance, 3, 1, 1);
        pointer.release();
        if (distance == 19) {
            EXPECT_EQ(world.variable("#drags"), 0.0f);
            EXPECT_EQ(world.board()->selectedCell, world.board()->cellAt(1, 1)) << "still selected";
        } else {
            EXPECT_EQ(world.variable("#drags"), 1.0f);
            EXPECT_EQ(world.variable("#dir"), 1.0f) << "to the right";
        }
    }
}

// Clicking a figure and then its neighbour drags the first toward the second,
// also with quick clicks whose press and release come between two updates.
TEST(Match3TableRules, AClickOnANeighbourOfTheSelectionDragsTowardIt)
{
    for (bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "quick clicks" : "held clicks");
        LevelBytes level = levelOf({"0101", "1010", "0101"});
        TableWorld world(TableWorld::boardText("match3", 0) + "W 400\nH 300\n", kCountingScript, &level);
        world.tick();
        Pointer pointer{world, 4, 3};
        for (int column : {1, 2}) {
            KInput::injectMouseMove(pointer.x(static_cast<float>(column)), pointer.y(1));
            world.tick();
            KInput::injectMouseButton(KInput::kButtonLeft, true);
            if (!quick)
                world.tick();
            KInput::injectMouseButton(KInput::kButtonLeft, false);
            world.tick();
            if (column == 1) {
                EXPECT_EQ(world.board()->selectedCell, world.board()->cellAt(1, 1));
            }
        }
        EXPECT_EQ(world.variable("#selects"), 1.0f);
        EXPECT_EQ(world.variable("#drags"), 1.0f);
        EXPECT_EQ(world.variable("#dir"), 1.0f) << "to the right";
    }
}

// A drag handler that rebuilds the board's scene ends the drag there: the
// old board, waiting in the limbo until the frame's end, neither swaps its
// figures nor drops its selection (the swap would make a line of 1s).
TEST(Match3TableRules, ADragHandlerRebuildingItsSceneEndsTheDrag)
{
    LevelBytes level = levelOf({"0101", "1010", "0101"});
    TableWorld world(TableWorld::boardText("match3", 0) + "W 400\nH 300\n",
                     "fun e_m3_on_drag %t %f %d {\n  add ##drags 1\n  goto_clean table\n}\n", &level);
    world.tick();
    Pointer pointer{world, 4, 3};
    pointer.press(1, 1);
    ETable* old = world.board();
    ASSERT_EQ(old->selectedCell, old->cellAt(1, 1));
    const EFigure* dragged = old->cellAt(1, 1)->figure;
    const EFigure* neighbour = old->cellAt(2, 1)->figure;
    // The drag's tick without the frame's end: the old board stays to be read.
    KInput::injectMouseMove(pointer.x(1) + 40, pointer.y(1));
    world.scene->tick();
    KInput::endTick();
    ASSERT_EQ(world.global("##drags"), 1.0f) << world.allMessages();
    ASSERT_TRUE(old->retired);
    EXPECT_EQ(old->cellAt(1, 1)->figure, dragged) << "the retired board swapped";
    EXPECT_EQ(old->cellAt(2, 1)->figure, neighbour) << "the retired board swapped";
    EXPECT_EQ(old->selectedCell, old->cellAt(1, 1)) << "the retired board went on after the drag";
    world.scene->content->endFrame();
}

TEST(Match3TableRules, FiveInALineMatchAsOneLineThenImplode)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int column, row, dx, dy; // the figure moved, and where to
        // The start of the top row once the line is gone (the figures left
        // may be reshuffled).
        std::string cleared;
    };
    const Case cases[] = {
        // The 0 at (3,0) moves left into (2,0): 0 0 _ 0 over 0 0 below the
        // middle, a T of five.
        {"T", {"00103", "13024", "24041", "13213"}, 3, 0, -40, 0, "..."},
        // The 0 at (2,1) moves up into (2,0): a straight row of five.
        {"row", {"00100", "12023", "23412"}, 2, 1, 0, -40, "....."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelBytes level = levelOf(c.rows);
        const int columns = static_cast<int>(c.rows[0].size()), rows = static_cast<int>(c.rows.size());
        TableWorld world(TableWorld::boardText("match3", 0) + "W " + std::to_string(columns * 100) + "\nH " +
                             std::to_string(rows * 100) + "\n",
                         kCountingScript, &level);
        ETable* board = world.board();
        world.tick(5);
        Pointer pointer{world, columns, rows};
        pointer.press(c.column, c.row);
        pointer.moveBy(c.dx, c.dy, c.column, c.row);
        pointer.release();
        for (int i = 0; i < 60 && world.variable("#matches") == 0.0f; ++i)
            world.tick();
        EXPECT_EQ(world.variable("#matches"), 1.0f);
        EXPECT_EQ(world.variable("#d"), 1.0f);
        EXPECT_EQ(world.variable("#la") + world.variable("#lb"), 5.0f) << world.kinds();
        auto running = [&](int key) {
            for (auto& cell : board->cells)
                for (EEffect* effect : cell->effects)
                    if (effect->key == key && !effect->finished)
                        return true;
            return false;
        };
        EXPECT_TRUE(running(kMatch4));
        // The line slides onto its anchor, which then implodes.
        int ticks = 0;
        for (; ticks < 40 && running(kMatch4); ++ticks)
            world.tick();
        EXPECT_FALSE(running(kMatch4));
        EXPECT_TRUE(running(kImplode)) << "after " << ticks << " ticks";
        world.tick(105);
        EXPECT_EQ(world.kinds().substr(0, c.cleared.size()), c.cleared) << world.kinds();
        // The array the script kept is still the line of the swap.
        EValueArray* kept = world.value("#kept")->getArray();
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->count, static_cast<int>(world.variable("#la")));
    }
}

TEST(Match3TableRules, SlidesFillTheShadowUpperRightFirst)
{
    // (1,1) lies under the inactive (1,0); both diagonals hold a figure.
    LevelBytes level = levelOf({"2#3", "0.1", "101"});
    TableWorld world(TableWorld::boardText("match3", 0) + "W 300\nH 300\n", "", &level);
    world.tick(60);
    EXPECT_EQ(world.kinds(), "2../031/101");
}

TEST(Match3TableRules, AFigureThatMayNotDropStays)
{
    LevelBytes level = levelOf({"1", ".", "."});
    TableWorld world(TableWorld::boardText("match3", 0) + "W 100\nH 300\n" + "O figure_01\nW 10\nH 10\n", "",
                     &level);
    // A script sets template values in its init, before the first tick.
    world.runScript("set e'figure_01.allow_drop 0");
    world.tick(100);
    EXPECT_EQ(world.kinds(), "1/./.");
}

TEST(Match3TableRules, AnEmptySwapGoesBackUnlessTheScriptKeepsIt)
{
    for (bool keep : {false, true}) {
        LevelBytes level = levelOf({"0123", "1230", "2301"});
        TableWorld world(TableWorld::boardText("match3", 0) + "W 400\nH 300\n",
                         std::string("fun e_m3_on_match %t %a %b %d {\n  add #matches 1\n") +
                             (keep ? "  set #e_m3_return 0\n" : "") + "}\ninit {\n  set #matches 0\n}\n",
                         &level);
        world.tick();
        Pointer pointer{world, 4, 3};
        pointer.press(0, 0);
        pointer.moveBy(40, 0, 0, 0);
        pointer.release();
        world.tick(120);
        EXPECT_EQ(world.variable("#matches"), 1.0f) << keep;
        EXPECT_EQ(world.kinds().substr(0, 4), keep ? "1023" : "0123") << keep;
    }
}
