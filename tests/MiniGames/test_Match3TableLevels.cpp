// Tests of the table match-3 level files and of how a table scene binds its
// boards to their records.
#include "TableWorld.h"

#include <gtest/gtest.h>

#include <set>

using namespace NSMatch3;

// Level files are built as bytes in memory and followed from the parser to the boards of a scene.
// The first test calls parseMatch3Levels directly; the others build a TableWorld, whose scene
// makes its boards while loading and gives them columns and rows by the first tick. That is why
// board counts are checked before a tick and sizes after one. The later tests let a board fill,
// then load the scene or the level again and check that boards and figures are neither doubled nor
// left over.
TEST(Match3TableLevels, FilesAreReadOrRefused)
{
    LevelBytes v1;
    v1.version = 1;
    v1.records = {LevelBytes::record(7, 5)};
    LevelBytes v2;
    v2.records = {LevelBytes::record(3, 4), LevelBytes::record(9, 9)};
    LevelBytes truncated = v2;
    LevelBytes wide;
    wide.records = {LevelBytes::record(21, 5)};
    LevelBytes otherVersion;
    otherVersion.version = 3;
    LevelBytes badLength = v2;
    badLength.lengthAdjust = 4;

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // Tells whether a set comes back at all; the two fields after it are compared only when
        // this is true.
        bool read;
        size_t records;
        uint32_t firstColumns;
    };
    std::vector<uint8_t> cut = truncated.bytes();
    // The header still counts two records, but their last 1000 bytes are gone.
    cut.resize(cut.size() - 1000);
    // The length field agrees with the cut file: only the count is wrong.
    const uint32_t cutSize = static_cast<uint32_t>(cut.size());
    // The length field lies at offset 8. Without this patch the file would already disagree with
    // its length, and the case would repeat the one for badLength.
    std::memcpy(cut.data() + 8, &cutSize, 4);
    const Case cases[] = {
        {"version 1: count at 32, records at 48", v1.bytes(), true, 1, 7},
        {"version 2: count at 28, records at 32", v2.bytes(), true, 2, 3},
        {"records that do not fit the length", cut, false, 0, 0},
        {"a record of 21 columns", wide.bytes(), false, 0, 0},
        {"another version reads no record", otherVersion.bytes(), true, 0, 0},
        {"a length field that differs from the file", badLength.bytes(), false, 0, 0},
        {"too short for a header", std::vector<uint8_t>(12, 0), false, 0, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        auto set = parseMatch3Levels(c.bytes.data(), c.bytes.size(), error);
        // An assertion, because the lines below read through the pointer.
        ASSERT_EQ(set != nullptr, c.read) << c.name << ": " << error;
        if (!c.read) {
            EXPECT_FALSE(error.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(set->records.size(), c.records) << c.name;
        // The version 3 file gives a set with no records, so records[0] would be out of range.
        if (c.records > 0) {
            EXPECT_EQ(set->records[0]->columns, c.firstColumns) << c.name;
        }
    }
}

TEST(Match3TableLevels, BoardsAreOrderedAndTakeTheirRecords)
{
    LevelBytes level;
    level.records = {LevelBytes::record(5, 6), LevelBytes::record(4, 3)};
    // The elements are listed in reverse name order, so boards kept in file order would fail the
    // name checks below.
    TableWorld world(TableWorld::boardText("match3_02") + TableWorld::boardText("match3_01") + TableWorld::boardText("match3") +
                         "O figure_07\nW 10\nH 10\nO figure_x\nW 10\nH 10\n",
                     "", &level);
    ASSERT_EQ(world.scene->boards.size(), 3u);
    world.tick();
    EXPECT_STREQ(world.board(0)->element->name, "match3");
    EXPECT_STREQ(world.board(1)->element->name, "match3_01");
    EXPECT_STREQ(world.board(2)->element->name, "match3_02");
    EXPECT_EQ(world.board(0)->columns, 5);
    EXPECT_EQ(world.board(1)->columns, 4);
    // The third board has index 2 but the file holds only records 0 and 1, so it takes record 1,
    // which is 4 by 3.
    EXPECT_EQ(world.board(2)->columns, 4) << "a copy of the last record";
    EXPECT_EQ(world.board(2)->rows, 3);
    // The number after the underscore is the slot: "07" gives index 7.
    EXPECT_STREQ(world.scene->templates[7]->name, "figure_07");
    int filled = 0;
    for (ESceneElement* slot : world.scene->templates)
        filled += slot != nullptr;
    EXPECT_EQ(filled, 1) << "figure_x names no slot";
    EXPECT_EQ(world.scene->getProperty(internName("table"))->getArray()->count, 3);
}

TEST(Match3TableLevels, ABadFileGivesTheBuiltInLevel)
{
    LevelBytes wide;
    wide.records = {LevelBytes::record(21, 5)};
    LevelBytes empty;  // count 0
    // One file has a record that is too wide, the other holds none; both must end in the same 9 by
    // 9 board.
    for (const LevelBytes* level : {&wide, &empty}) {
        TableWorld world(TableWorld::boardText("match3"), "", level);
        ASSERT_EQ(world.scene->boards.size(), 1u);
        world.tick();
        EXPECT_EQ(world.board()->columns, 9);
        EXPECT_EQ(world.board()->rows, 9);
        EXPECT_EQ(world.board()->currentSide, 2);
        // The built-in border spawners feed the top row downwards.
        world.tick(1500);
        // A dot in kinds() is a cell without a figure, so finding none means the board is full.
        EXPECT_EQ(world.kinds().find('.'), std::string::npos) << world.kinds();
    }
}

TEST(Match3TableLevels, ASceneLoadedAgainRebuildsItsBoards)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick(10);
    world.scene->unload();
    world.scene->load();
    ASSERT_EQ(world.scene->boards.size(), 1u) << "no second set of boards";
    // Looked up after the load, since a pointer taken before the unload would name the old
    // element.
    ESceneElement* element = world.scene->findElement(internName("match3"));
    EXPECT_EQ(world.board()->element, element) << "the board of the element loaded now";
    world.tick(1500);
    EXPECT_EQ(world.board()->columns, 9);
    EXPECT_EQ(world.kinds().find('.'), std::string::npos);
}

namespace {

// Every figure has one owner: no figure is listed twice in the free list
// (which would make it a cycle), none is both free and drawn, no two cells
// share one and none is drawn twice.
void expectOneOwnerEach(ETable* board, const char* when)
{
    SCOPED_TRACE(when);
    std::set<EFigure*> free;
    for (EFigure* figure = board->freeList; figure != nullptr; figure = figure->freeLink) {
        // The assertion leaves the walk at the first repeat; on a cycle the loop would otherwise
        // never end.
        ASSERT_TRUE(free.insert(figure).second) << "a figure is in the free list twice";
        ASSERT_LE(free.size(), board->pool.size());
    }
    std::set<EFigure*> drawn;
    for (EFigure* figure : board->live) {
        EXPECT_TRUE(drawn.insert(figure).second) << "a figure is drawn twice";
        EXPECT_EQ(free.count(figure), 0u) << "a drawn figure is free";
    }
    std::set<EFigure*> held;
    for (auto& cell : board->cells) {
        if (cell->figure != nullptr) {
            EXPECT_TRUE(held.insert(cell->figure).second) << "two cells hold one figure";
        }
    }
}

} // namespace

TEST(Match3TableLevels, ABoardTakesALevelAgainAndPlaysOn)
{
    // Markers and the pattern have child figures, so every figure of the
    // board carries children too.
    const std::string parts = "O selected_figure\nW 10\nH 10\nO ring\nW 5\nH 5\nP selected_figure\n"
                              "O hint_figure\nW 10\nH 10\n"
                              "O figure_pattern\nW 10\nH 10\nO spark\nW 5\nH 5\nP figure_pattern\n";
    TableWorld world(TableWorld::boardText("match3") + parts, "");
    world.tick(1500);
    ETable* board = world.board();
    ASSERT_EQ(world.kinds().find('.'), std::string::npos);
    // Leaves one figure in the detached list, so the level load below has to take it back as well
    // as those in the cells.
    board->detach(board->cellAt(4, 4)->figure, nullptr);
    ASSERT_EQ(board->detached.size(), 1u);
    expectOneOwnerEach(board, "first level");

    // The second round starts from a board whose free list has already been used by a swap and an
    // emptying.
    for (int level = 2; level <= 3; ++level) {
        SCOPED_TRACE(level);
        board->loadLevel(defaultMatch3Level());
        board->start();
        EXPECT_TRUE(board->detached.empty());
        expectOneOwnerEach(board, "level loaded again");
        world.tick(1500);
        ASSERT_EQ(world.kinds().find('.'), std::string::npos) << world.kinds();
        // A swap and a board emptied and filled again take figures from
        // the free list.
        const int x = 1024 - 450 + 150, y = 768 - 450 + 150;
        // The board is nine cells of 100 units centred on (1024, 768), so its left edge is at 574
        // and this point, (724, 468), is the middle of cell (1, 1).
        KInput::injectMouseMove(x, y);
        world.tick();
        KInput::injectMouseButton(KInput::kButtonLeft, true);
        world.tick();
        // Moving 40 units with the button held is past the drag distance of 20, so the figure is
        // dragged toward (2, 1).
        KInput::injectMouseMove(x + 40, y);
        world.tick();
        KInput::injectMouseButton(KInput::kButtonLeft, false);
        world.tick(300);
        ASSERT_NE(board->cellAt(2, 2)->figure, nullptr) << world.kinds();
        // Emptying the board while one figure is detached checks that this figure is not handed
        // back twice.
        board->detach(board->cellAt(2, 2)->figure, nullptr);
        board->emptyBoard();
        world.tick(1500);
        EXPECT_EQ(world.kinds().find('.'), std::string::npos) << world.kinds();
        expectOneOwnerEach(board, "after play");
    }
}
