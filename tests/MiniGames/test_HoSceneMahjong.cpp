// Tests of the mahjong scene and board in play: settings, clicks on free and
// covered tiles, selection, matching and its events, the state variable,
// gathering when stuck, the last two tiles, the End key, the hint, the
// board's lifetime and the hidden-object rules.
#include "MahjongWorld.h"

#include "Gameplay/HoReferenceHolders.h"
#include "SceneObjects/ESceneGroup.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptVariable.h"

#include <gtest/gtest.h>

namespace {

float highlightOf(const EFigure* tile) { return tile->highlight.numberOr(-99.0f); }

bool hasMove(const EFigure* tile)
{
    for (HoEffect* effect : tile->effects) {
        if (effect != nullptr && effect->typeCode == HoEffect::kMove && !effect->done)
            return true;
    }
    return false;
}

// Whether a tile hangs from a layer the board still has: its parent is read
// every tick.
bool hangsFromALiveLayer(const HoMahjongBoard* board, const EFigure* tile)
{
    for (const HoMahjongLayer* layer = board->bottomLayer; layer != nullptr; layer = layer->upper) {
        if (tile->parent == layer->element)
            return true;
    }
    return false;
}

} // namespace

TEST(HoSceneMahjong, CountSettingsAreClampedAndTruncated)
{
    const struct {
        const char* columns;
        const char* rows;
        int expectedColumns, expectedRows;
    } cases[] = {{"0", "15", 1, 15}, {"30", "20", 20, 20}, {"7.9", "1", 7, 2}, {"-4", "2.5", 1, 2}};
    for (const auto& c : cases) {
        MahjongSetup setup;
        setup.init = std::string("set #e_cols_count ") + c.columns + "\nset #e_rows_count " + c.rows;
        MahjongWorld world(setup);
        world.scene->rebuildBoard(1);
        EXPECT_EQ(world.board()->columns, c.expectedColumns) << c.columns;
        EXPECT_EQ(world.board()->rows, c.expectedRows) << c.rows;
    }
}

TEST(HoSceneMahjong, ACoveredTileDimsEveryBlockedTileUntilAFreeClick)
{
    MahjongWorld world;
    world.scene->rebuildBoard(1);
    // a lies under b; c is free.
    std::vector<EFigure*> t = world.layout({{0, 2, 2, 0}, {1, 2, 2, 1}, {0, 5, 2, 1}});
    EFigure *a = t[0], *b = t[1], *c = t[2];
    world.click(c);
    ASSERT_EQ(world.board()->selected, c);
    // The part of a's face that b leaves open.
    world.click(a, 45.0f, 75.0f);
    EXPECT_EQ(world.variable("#e_mj_on_bad_select"), 1.0f);
    EXPECT_EQ(highlightOf(a), -0.7f);
    EXPECT_EQ(highlightOf(b), 0.0f);
    EXPECT_EQ(highlightOf(c), 0.0f) << "the selected tile is let go";
    EXPECT_EQ(world.board()->selected, nullptr);

    world.click(b);
    EXPECT_EQ(highlightOf(a), 0.0f);
    EXPECT_EQ(world.board()->selected, b);
    EXPECT_EQ(world.variable("#e_mj_on_select"), 2.0f);
}

TEST(HoSceneMahjong, SelectingAgainOrBesideLetsGoWithoutEvents)
{
    MahjongWorld world;
    world.scene->rebuildBoard(1);
    std::vector<EFigure*> t = world.layout({{0, 1, 1, 0}, {0, 5, 1, 0}});
    world.click(t[0]);
    EXPECT_GT(highlightOf(t[0]), 0.0f) << "a selected tile glows";
    world.click(t[0]);
    EXPECT_EQ(world.board()->selected, nullptr);
    EXPECT_EQ(highlightOf(t[0]), 0.0f);
    world.click(t[0]);
    world.clickAt(100.0f, 100.0f);
    EXPECT_EQ(world.board()->selected, nullptr) << "a click beside the tiles";
    EXPECT_EQ(highlightOf(t[0]), 0.0f);
    EXPECT_EQ(world.variable("#e_mj_on_select"), 2.0f);
    EXPECT_EQ(world.variable("#events"), 2.0f);
}

TEST(HoSceneMahjong, ASpecialAndANormalTileOfOneTypeDoNotMatch)
{
    MahjongWorld world;
    world.scene->rebuildBoard(1);
    std::vector<EFigure*> t = world.layout({{0, 1, 1, 0, true}, {0, 5, 1, 0, false}, {0, 1, 5, 1}, {0, 5, 5, 1}});
    world.click(t[0]);
    world.click(t[1]);
    EXPECT_EQ(world.board()->selected, t[1]);
    EXPECT_EQ(world.variable("#e_mj_on_select"), 2.0f);
    EXPECT_EQ(world.board()->tileCount(), 4);
}

TEST(HoSceneMahjong, AMatchExplodesThePairAndWritesTheState)
{
    MahjongWorld world;
    world.scene->rebuildBoard(1);
    std::vector<EFigure*> t = world.layout({{0, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 4, 1, true}, {1, 0, 4, 1, true}});
    world.click(t[1]);
    world.click(t[0]);
    EXPECT_EQ(world.variable("#e_mj_on_match_normal"), 1.0f);
    EXPECT_EQ(world.variable("#e_mj_on_finish"), 0.0f);
    EXPECT_EQ(world.board()->tileCount(), 2);
    ASSERT_EQ(world.board()->removed.count, 2);
    EXPECT_EQ(t[0]->effects.count, 1) << "exploding";

    // Two tiles left: count, columns, rows, then layer, cell, type, special.
    const EValueArray* state = world.scene->script->getVariable("#e_mahjong_private_saved")->value->getArray();
    ASSERT_NE(state, nullptr);
    std::vector<float> numbers;
    for (const EValue* value : *state)
        numbers.push_back(value != nullptr ? value->numberOr(-1.0f) : -2.0f);
    EXPECT_EQ(numbers, (std::vector<float>{2, 8, 8, 0, 32, 1, 1, 1, 32, 1, 1}));

    world.tick(99);
    EXPECT_FALSE(t[0]->visible) << "hidden once the explosion is over";
    EXPECT_EQ(world.board()->removed.count, 2);
    world.tick(2);
    EXPECT_EQ(world.board()->removed.count, 0) << "deleted after their countdown";
}

TEST(HoSceneMahjong, TheLastTwoStackedTilesStepApartAndFinish)
{
    const struct {
        int column, movedTo;
    } cases[] = {{2, 4}, {6, 4}, {7, 5}};  // at the right edge they step left
    for (const auto& c : cases) {
        MahjongSetup setup;
        setup.onFinish = "call e_mahjong_reset 1";
        MahjongWorld world(setup);
        world.scene->rebuildBoard(1);
        std::vector<EFigure*> t = world.layout({{0, c.column, 2, 0}, {1, c.column, 2, 0}});
        world.tick();
        ASSERT_TRUE(world.board()->busy) << c.column;
        EXPECT_EQ(t[1]->topCell->column, c.movedTo);
        EXPECT_TRUE(hasMove(t[0]) && hasMove(t[1])) << "both spread";
        world.tick(31);
        EXPECT_FALSE(world.board()->busy);
        float x = 0.0f;
        float y = 0.0f;
        world.board()->cellPosition(t[1], x, y);
        EXPECT_EQ(t[1]->x.numberOr(0.0f), x);

        world.click(t[1]);
        world.click(t[0], 5.0f, 5.0f);
        EXPECT_EQ(world.variable("#e_mj_on_match_normal"), 1.0f) << c.column;
        EXPECT_EQ(world.variable("#e_mj_on_finish"), 1.0f) << c.column;
        EXPECT_GT(world.variable("#e_mj_on_finish_at"), world.variable("#e_mj_on_match_normal_at"));
        // The reset asked for by the finish event came after the tick.
        EXPECT_EQ(world.board()->tileCount(), 10);
        EXPECT_TRUE(world.board()->active);
    }
}

TEST(HoSceneMahjong, ANegativeLevelGivesTheSmallestBoardThatCanBeFinished)
{
    MahjongWorld world;
    world.run("call e_mahjong_reset -1");
    ASSERT_NE(world.board(), nullptr);
    EXPECT_EQ(world.board()->tileCount(), 10);
    EXPECT_TRUE(world.board()->active);
    ASSERT_TRUE(world.clearInAssignmentOrder());
    EXPECT_EQ(world.variable("#e_mj_on_finish"), 1.0f);
}

// The reset acts on the board of the scene whose script calls it: from
// another scene it rebuilds nothing and is told at the call's line, once
// however often the line runs (not only as long as the log remembers the
// text: a new hook forgets it).
TEST(HoSceneMahjong, AResetCalledFromAnotherSceneLeavesTheBoardAndIsToldOnce)
{
    MahjongWorld world;
    HoScene* hud = world.add("hud");
    world.files(hud, "", "fun reset_board { call &mj_test:e_mahjong_reset 2 }\n");
    hud->load();
    world.scene->rebuildBoard(0);
    HoMahjongBoard* board = world.board();
    ASSERT_FALSE(board->active);
    runInScene(hud, "set #level 2\ncall &mj_test:e_mahjong_reset #level");
    EXPECT_EQ(world.board(), board);
    EXPECT_FALSE(board->active);
    EXPECT_TRUE(world.hasMessage({"line 3", "e_mahjong_reset: the scene hud is no mahjong scene; no board is reset"}))
        << world.allMessages();

    HoScriptFunction* resetBoard = hud->script->getFunction("reset_board");
    resetBoard->call(true, nullptr);
    EXPECT_TRUE(world.hasMessage({"line 1", "no mahjong scene"})) << world.allMessages();
    {
        MessageCatcher later;
        resetBoard->call(true, nullptr);
        EXPECT_FALSE(later.hasMessage({"no mahjong scene"})) << later.allMessages();
    }
    EXPECT_EQ(world.board(), board);

    world.run("set #level 2\ncall e_mahjong_reset #level");
    EXPECT_NE(world.board(), board) << "its own scene's call";
    EXPECT_TRUE(world.board()->active);
}

TEST(HoSceneMahjong, TheLastTwoWithNoRoomToStepApartAreLaidOutAgain)
{
    MahjongWorld world(mahjongSetup(2, 8));
    world.scene->rebuildBoard(1);
    std::vector<EFigure*> t = world.layout({{0, 1, 2, 0}, {1, 1, 2, 0}});
    EXPECT_TRUE(world.board()->busy);
    EXPECT_EQ(t[1]->topCell->column, 1) << "no cell two columns away on either side";
    EXPECT_TRUE(hasMove(t[0]) && hasMove(t[1])) << "gathering";
    world.tick(70);
    EXPECT_FALSE(world.board()->busy);
    EXPECT_EQ(world.board()->tileCount() % 2, 0);
    EXPECT_GE(world.board()->tileCount(), 2);
}

TEST(HoSceneMahjong, WithoutAFreePairTheTilesGatherAndSpreadAgain)
{
    MahjongWorld world(mahjongSetup(15, 15));
    world.scene->rebuildBoard(2);
    HoMahjongBoard* board = world.board();
    ASSERT_EQ(board->tileCount(), 12);
    int type = 0;
    for (EFigure* tile : board->placed)
        tile->type = type++;
    world.tick();
    EXPECT_TRUE(board->busy);
    for (EFigure* tile : board->placed)
        EXPECT_TRUE(hasMove(tile));
    world.tick(31);
    EXPECT_EQ(board->tileCount(), 12) << "the same count laid out again";
    EFigure* a = nullptr;
    EFigure* b = nullptr;
    EXPECT_TRUE(board->findFreePair(a, b));
    EXPECT_TRUE(board->busy) << "spreading";
    world.tick(32);
    EXPECT_FALSE(board->busy);
    for (EFigure* tile : board->placed) {
        float x = 0.0f;
        float y = 0.0f;
        board->cellPosition(tile, x, y);
        EXPECT_EQ(tile->x.numberOr(0.0f), x);
        EXPECT_EQ(tile->y.numberOr(0.0f), y);
    }
}

TEST(HoSceneMahjong, TheEndKeyGathersWhileTheBoardIsIdle)
{
    MahjongWorld world(mahjongSetup(15, 15));
    world.scene->rebuildBoard(2);
    world.tick();
    ASSERT_FALSE(world.board()->busy);
    KInput::injectVirtualKey(35, true);
    world.tick();
    EXPECT_TRUE(world.board()->busy);
    const int moves = world.board()->pendingMoves;
    world.tick(10);
    EXPECT_EQ(world.board()->pendingMoves, moves) << "held, it starts no second gather";
    KInput::injectVirtualKey(35, false);
    world.tick(60);
    EXPECT_FALSE(world.board()->busy);
    EXPECT_EQ(world.board()->tileCount(), 12);
}

// A new layout of the tiles in play keeps their number, also below the ten
// a new board starts with: after a gather, and after an assignment that ran
// out of attempts.
TEST(HoSceneMahjong, ANewLayoutOfTheTilesInPlayKeepsTheirNumber)
{
    for (int count : {4, 6, 8}) {
        SCOPED_TRACE(count);
        MahjongWorld world;
        world.scene->rebuildBoard(1);
        HoMahjongBoard* board = world.board();
        // One row: only its two ends are free, and they differ.
        std::vector<MahjongTile> row;
        for (int column = 0; column < count; ++column)
            row.push_back({0, column, 0, column == 0 ? 0 : column == count - 1 ? 1 : 2});
        world.layout(row);
        ASSERT_EQ(board->tileCount(), count);
        EXPECT_TRUE(board->busy) << "stuck: gathering";
        for (int tick = 0; tick < 200 && board->busy; ++tick)
            world.tick();
        EXPECT_FALSE(board->busy);
        EXPECT_EQ(board->tileCount(), count) << "after the gather";

        board->assignTypes(-1, 0);
        EXPECT_EQ(board->tileCount(), count) << "after the assignment's new layout";
    }
}

// A tile taken from a layer hangs from the bottom layer from then on: the
// layer may go with the next layout while the tile still explodes.
TEST(HoSceneMahjong, APairMatchedOnALayerThatGoesKeepsALiveParent)
{
    MahjongWorld world;
    world.scene->rebuildBoard(1);
    HoMahjongBoard* board = world.board();
    // Two stacks of four; the pair on top of them has type 3.
    std::vector<EFigure*> t = world.layout({{0, 2, 2, 0}, {1, 2, 2, 1}, {2, 2, 2, 2}, {3, 2, 2, 3},
                                            {0, 5, 2, 1}, {1, 5, 2, 2}, {2, 5, 2, 0}, {3, 5, 2, 3}});
    ASSERT_EQ(board->topLayer()->index, 3);
    world.click(t[3]);
    world.click(t[7]);
    ASSERT_EQ(board->removed.count, 2);
    // End within the explosion: the new layout leaves the top layer empty.
    KInput::injectVirtualKey(35, true);
    world.tick();
    KInput::injectVirtualKey(35, false);
    ASSERT_TRUE(board->busy);
    for (int tick = 0; tick < 60 && board->topLayer()->index == 3; ++tick)
        world.tick();
    ASSERT_LT(board->topLayer()->index, 3);
    ASSERT_EQ(board->removed.count, 2) << "still exploding";
    for (const EFigure* tile : board->removed)
        EXPECT_TRUE(hangsFromALiveLayer(board, tile));
    world.tick(HoMahjongBoard::kRemovedCountdown);
    EXPECT_EQ(board->removed.count, 0);
}

TEST(HoSceneMahjong, TheHintMarksAFreePair)
{
    for (int templates : {2, 1}) {
        MahjongSetup setup;
        setup.normalTemplates = templates;
        MahjongWorld world(setup);
        world.scene->rebuildBoard(1);
        std::vector<EFigure*> t = world.layout({{0, 0, 0, 0}, {0, 4, 0, 0}});
        world.tick();
        ASSERT_TRUE(world.scene->findCustomHint()) << templates;
        ESceneElement* first = world.scene->findElement(internName("mj_normal_00"));
        ESceneElement* second = world.scene->findElement(internName("mj_normal_01"));
        ASSERT_EQ(world.content.hintSearch().candidates.count, 1);
        EXPECT_EQ(world.content.hintSearch().candidates[0].element, first);
        EXPECT_FALSE(first->visible);
        const EFigure* over = t[1];  // the pair is found from the last free tile
        EXPECT_EQ(first->x.numberOr(0.0f), over->transform.absX.numberOr(0.0f) - 10.0f + 30.0f);
        EXPECT_EQ(first->width, 60.0f);
        if (second != nullptr) {
            EXPECT_EQ(second->x.numberOr(0.0f), t[0]->transform.absX.numberOr(0.0f) - 10.0f + 30.0f);
        }
    }
    MahjongWorld stuck;
    stuck.scene->rebuildBoard(1);
    stuck.layout({{0, 0, 0, 0}, {0, 4, 0, 1}});
    EXPECT_FALSE(stuck.scene->findCustomHint());
}

TEST(HoSceneMahjong, TheHintButtonPointsAtBothTilesOfThePair)
{
    MahjongWorld world;
    HoScene* hud = world.add("hud");
    world.files(hud, "", "init {\n set #hint_shown 0\n set #hint_for_glitter 0\n set #hint_element 0\n"
                         " set #hint_element_item 0\n set #hint_element_2 0\n}\n");
    hud->load();
    world.content.setHudScene(hud);
    world.content.setActiveScene(world.scene);
    world.scene->rebuildBoard(1);
    world.layout({{0, 0, 0, 0}, {0, 4, 0, 0}});
    world.content.requestHint();
    auto hudValue = [hud](const char* name) { return hud->script->getVariable(name)->value; };
    EXPECT_EQ(hudValue("#hint_shown")->numberOr(-1.0f), 1.0f);
    EXPECT_EQ(hudValue("#hint_element")->getElement(), world.scene->findElement(internName("mj_normal_00")));
    EXPECT_EQ(hudValue("#hint_element_2")->getElement(), world.scene->findElement(internName("mj_normal_01")));
}

TEST(HoSceneMahjong, EnteringBuildsAnIdleBoardThatOpensOnceEntered)
{
    MahjongWorld world(mahjongSetup(15, 15));
    world.scene->onEnter();
    ASSERT_NE(world.board(), nullptr);
    EXPECT_EQ(world.board()->tileCount(), 72) << "level 12 outside hidden-object scenes";
    EXPECT_FALSE(world.board()->active);
    world.tick();
    world.click(world.board()->placed[world.board()->placed.count - 1]);
    EXPECT_EQ(world.variable("#events"), 0.0f) << "no input before the scene is entered";
    world.scene->onEntered();
    EXPECT_TRUE(world.board()->active);
    EXPECT_EQ(world.scene->variables.findValue(internName("is_gameplay"), false)->numberOr(0.0f), 1.0f);
    world.scene->unloadResources();
    EXPECT_EQ(world.board(), nullptr);
}

TEST(HoSceneMahjong, SpecialPairsFindHiddenObjectsAndABoardRefillsWhileAnyAreLeft)
{
    MahjongWorld world(mahjongSetup(15, 15), true);
    world.ho->left = 3;
    world.scene->rebuildBoard(0);
    world.scene->activateBoard();
    ASSERT_EQ(world.board()->tileCount(), 18);
    world.ho->left = 5;
    ASSERT_TRUE(world.clearInAssignmentOrder());
    EXPECT_EQ(world.ho->found, 3) << "one object for each special pair";
    EXPECT_EQ(world.variable("#e_mj_on_match_special"), 3.0f);
    world.tick(HoMahjongBoard::kRemovedCountdown + 2);
    EXPECT_EQ(world.board()->tileCount(), 12) << "two objects left: a new board of two pairs' worth";
}

TEST(HoSceneMahjong, TheSelectionElementFollowsTheSelectedTile)
{
    MahjongSetup setup;
    setup.selection = true;
    MahjongWorld world(setup);
    world.scene->rebuildBoard(1);
    std::vector<EFigure*> t = world.layout({{0, 1, 1, 0}, {0, 5, 1, 0}, {0, 1, 5, 1}, {0, 5, 5, 1}});
    ESceneElement* selection = world.scene->findElement(internName("selection"));
    ESceneElement* glow = world.scene->findElement(internName("selection_glow"));
    EXPECT_FALSE(selection->visible);
    world.click(t[2]);
    EXPECT_EQ(selection->parent, t[2]);
    EXPECT_TRUE(selection->visible && glow->visible);
    EXPECT_EQ(glow->active.numberOr(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(selection->z.numberOr(0.0f), t[2]->worldDepth - 0.01f);
    EXPECT_EQ(highlightOf(t[2]), 0.0f) << "the element shows the selection instead of a glow";
    world.click(t[3]);
    world.tick();
    EXPECT_EQ(selection->parent, nullptr);
    EXPECT_FALSE(selection->visible);
}

// The finish handler rebuilds the scene with `goto_clean` from inside the
// board's removal of the last pair: the board is not freed under it (shown
// under AddressSanitizer), and the rebuilt scene has a board of its own.
TEST(HoSceneMahjong, AFinishHandlerRebuildingTheSceneDoesNotFreeTheBoardUnderIt)
{
    MahjongSetup setup;
    setup.onFinish = "goto_clean mj_test";
    MahjongWorld world(setup);
    world.scene->loadResources();
    world.scene->rebuildBoard(1);
    std::vector<EFigure*> t = world.layout({{0, 0, 0, 0}, {0, 4, 0, 0}});
    world.click(t[0]);
    world.click(t[1]);
    world.tick(120);
    world.run("call e_mahjong_reset 1");
    ASSERT_NE(world.board(), nullptr);
    EXPECT_GT(world.board()->tileCount(), 0);
}

// `goto_clean` of the scene while its board is not at work (its resources
// not held): the board goes with the old script rather than staying to call
// its functions once they are freed (shown under AddressSanitizer); a click
// then meets no board until the scene is entered or reset again.
TEST(HoSceneMahjong, AGotoCleanDropsTheBoardWithTheOldScript)
{
    MahjongWorld world;
    world.scene->rebuildBoard(1);
    std::vector<EFigure*> t = world.layout({{0, 0, 0, 0}, {0, 4, 0, 0}});
    const float x = t[0]->transform.absX.numberOr(0.0f) + 5.0f;
    const float y = t[0]->transform.absY.numberOr(0.0f) + 5.0f;
    runInScene(world.content.globalScene(), "goto_clean mj_test");
    world.tick();
    EXPECT_EQ(world.board(), nullptr);
    world.clickAt(x, y);
    EXPECT_EQ(world.variable("#e_mj_on_select"), 0.0f);
    world.run("call e_mahjong_reset 1");
    ASSERT_NE(world.board(), nullptr);
    EXPECT_GT(world.board()->tileCount(), 0);
}

// A shine on a tile template adds a copy of it, by its name, to the scene
// for as long as it runs. A reset meanwhile makes a board whose templates
// are the scene's own, not the copy: when the shine ends the board plays
// on, and a gather lays its tiles out again (before, the copy's going left
// the board in play with a null template and table, and the gather's new
// layout read them: shown under AddressSanitizer).
TEST(HoSceneMahjong, AShinesCopyOfATemplateIsNoTemplateOfABoardMadeMeanwhile)
{
    MahjongWorld world(mahjongSetup(15, 15));
    world.scene->rebuildBoard(2);
    world.run("effect_shine $mj_normal_00 1 0.25 0.5");
    world.run("call e_mahjong_reset 2");
    ASSERT_NE(world.board(), nullptr);
    EXPECT_EQ(world.board()->normalTemplates.count, 4);
    world.tick();
    world.run("effect_shine $mj_normal_00 1 0");
    world.tick();
    ASSERT_TRUE(world.board()->valid());
    KInput::injectVirtualKey(35, true);
    world.tick(40);
    KInput::injectVirtualKey(35, false);
    world.tick(40);
    ASSERT_NE(world.board(), nullptr);
    EXPECT_FALSE(world.board()->busy);
    EXPECT_EQ(world.board()->tileCount(), 12);
}

// The sweep takes away a tile template the board plays over: the board
// leaves play at once (no gather, input or layout reads the template
// again), leaves the scene after its tick, says so, and a reset makes a
// new one. Before, the End key's gather laid the tiles out with a null
// template (shown under AddressSanitizer).
TEST(HoSceneMahjong, ABoardWhoseTemplateGoesLeavesPlayUntilReset)
{
    MahjongWorld world(mahjongSetup(15, 15));
    world.scene->rebuildBoard(2);
    world.tick();
    const EFigure* tile = world.board()->placed[2];
    const float x = tile->transform.absX.numberOr(0.0f) + 5.0f;
    const float y = tile->transform.absY.numberOr(0.0f) + 5.0f;
    HoGoing going;
    going.addObject(world.scene->findElement(internName("mj_normal_01")));
    world.content.sweepReferencesInto(going);
    EXPECT_FALSE(world.board()->valid());
    EXPECT_FALSE(world.scene->findCustomHint());
    KInput::injectVirtualKey(35, true);
    world.tick(40);
    KInput::injectVirtualKey(35, false);
    EXPECT_EQ(world.board(), nullptr);
    EXPECT_TRUE(world.hasMessage({"mj_test", "leaves play"})) << world.allMessages();
    world.clickAt(x, y);
    EXPECT_EQ(world.variable("#events"), 0.0f);
    world.run("call e_mahjong_reset 2");
    ASSERT_NE(world.board(), nullptr);
    EXPECT_TRUE(world.board()->valid());
    EXPECT_EQ(world.board()->tileCount(), 12);
}

// A match's handler resets the board during the board's tick: the board
// it matched on is being replaced, so its step ends there (no finish for
// it), and the new board follows the tick.
TEST(HoSceneMahjong, AMatchHandlerResettingTheBoardEndsTheOldBoardsStep)
{
    MahjongSetup setup;
    setup.onMatchNormal = "call e_mahjong_reset 1";
    MahjongWorld world(setup);
    world.scene->rebuildBoard(1);
    std::vector<EFigure*> t = world.layout({{0, 0, 0, 0}, {0, 4, 0, 0}});
    world.click(t[0]);
    world.click(t[1]);
    EXPECT_EQ(world.variable("#e_mj_on_match_normal"), 1.0f);
    EXPECT_EQ(world.variable("#e_mj_on_finish"), 0.0f);
    ASSERT_NE(world.board(), nullptr);
    EXPECT_EQ(world.board()->tileCount(), 10);
    EXPECT_TRUE(world.board()->active);
}

// A tile a script put into a group (of another scene, or of the board's
// own) and a variable: when the tile goes (its pair matched and its
// countdown over) both let go of it, and the group is shown after the tile
// was freed (under AddressSanitizer).
TEST(HoSceneMahjong, ATileThatGoesLeavesTheGroupsAndValuesHoldingIt)
{
    const struct Case {
        const char* what;
        bool ownScene;
        const char* group;
    } cases[] = {{"a group of another scene", false, "ho_main::$$shelf"},
                 {"a group of the board's scene", true, "$$shelf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MahjongSetup setup;
        (c.ownScene ? setup.moreSceneText : setup.mainSceneText) = "C shelf\n";
        MahjongWorld world(setup, true);
        world.scene->rebuildBoard(1);
        std::vector<EFigure*> t = world.layout({{0, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 4, 1}, {0, 4, 4, 1}});
        world.scene->script->getVariable("#tile")->value->setElement(t[0]);
        world.run(std::string("group_add #tile ") + c.group);
        ESceneGroup* shelf = (c.ownScene ? static_cast<HoScene*>(world.scene) : world.ho)->findGroup("shelf");
        ASSERT_NE(shelf, nullptr);
        ASSERT_EQ(shelf->memberList().count, 1) << world.allMessages();
        world.click(t[0]);
        world.click(t[1]);
        world.tick(HoMahjongBoard::kRemovedCountdown + 2);
        EXPECT_EQ(shelf->memberList().count, 0);
        EXPECT_EQ(world.scene->script->getVariable("#tile")->value->getElement(), nullptr);
        world.tick();
        world.run(std::string("show ") + c.group);
        EXPECT_EQ(world.board()->tileCount(), 2);
    }
}

// After a finished search the board still lays special pairs, and each
// one matched is told.
TEST(HoSceneMahjong, SpecialPairsAreToldAfterAFinishedSearch)
{
    MahjongWorld world(mahjongSetup(15, 15), true);
    world.ho->left = 0;
    world.scene->rebuildBoard(0);
    world.scene->activateBoard();
    ASSERT_EQ(world.board()->tileCount(), 10);
    ASSERT_TRUE(world.clearInAssignmentOrder());
    EXPECT_EQ(world.variable("#e_mj_on_match_special"), 5.0f);
    EXPECT_EQ(world.variable("#e_mj_on_finish"), 1.0f);
}

// A board opened over a location (its pictures come and go with each
// opening) may still be open as the game ends: the content's teardown lets
// it go while its scene is still there.
TEST(HoSceneMahjong, ABoardOpenAsTheGameEndsGoesBeforeItsScene)
{
    MahjongWorld world(mahjongSetup(15, 15, 2, "set #lock_on_open 1"), true);
    world.ho->left = 2;
    world.scene->rebuildBoard(0);
    world.scene->activateBoard();
    ASSERT_NE(world.board(), nullptr);
    ASSERT_EQ(world.board()->tileCount(), 12);
    ASSERT_NE(world.content.mainScene(), world.scene) << "the main scene gives its pictures back first";
}
