// Tests of the table match-3 board commands, spawners and events, on the
// built-in 9 x 9 level.
#include "TableWorld.h"

#include "Core/HoLiveObjects.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Saves/HoSaveStream.h"
#include "Script/HoScriptObject.h"

#include <gtest/gtest.h>

using namespace NSMatch3;

namespace {

// Arrays a script's pool has handed out and not taken back.
int arraysTakenBy(const HoScriptContext* script)
{
    int used = 0;
    for (const auto* block : script->arrayPool.blocks)
        used += block->used;
    return used;
}

} // namespace

TEST(Match3TableCommands, ReadFiguresAndRunEffects)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick(1500);
    ETable* board = world.board();
    world.runScript("set #t #scene.table\nset #b #t[0]\n"
                    "get_figure #f #b 3 2\n"
                    "set #n 7\ncount_by_index #n #b 31\n"
                    "set #g 5\nget_figures #g #b 30\n"
                    "count_by_index #k #b 1");
    // The scene's own property "table" is reached through the script.
    EXPECT_EQ(world.value("#f")->getElement(), board->cellAt(3, 2)->figure);
    EXPECT_EQ(world.variable("#n"), 0.0f) << "kind code 31 counts nothing";
    EXPECT_EQ(world.variable("#g"), 5.0f) << "index 30 leaves the variable";
    int ones = 0;
    for (auto& cell : board->cells)
        ones += cell->figure != nullptr && cell->figure->kindCode == 1;
    EXPECT_EQ(world.variable("#k"), static_cast<float>(ones));

    EFigure* figure = board->cellAt(3, 2)->figure;
    world.runScript("effect_whirl #f 10 0.5");
    ASSERT_EQ(figure->EElement::effects.size(), 1u);
    EEffect* first = figure->EElement::effects[0];
    EXPECT_EQ(first->duration, 50u);
    world.runScript("effect_whirl #f 10 1");
    EXPECT_TRUE(first->finished) << "the second whirl supersedes the first";
    EEffect* second = figure->EElement::effects.back();
    world.runScript("effect_end #f 5");
    EXPECT_TRUE(second->finished);
}

TEST(Match3TableCommands, SpawnEventReplacesTheFigure)
{
    TableWorld world(TableWorld::boardText("match3"),
                     "fun e_m3_on_spawn %t %f %r {\n  add #spawns 1\n  set %r 2\n}\ninit {\n  set #spawns 0\n}\n");
    world.tick(1500);
    EXPECT_EQ(world.kinds(), "222222222/222222222/222222222/222222222/222222222/222222222/222222222/222222222/"
                             "222222222");
    EXPECT_EQ(world.variable("#spawns"), 81.0f) << "a replacement fires no second event";
}

TEST(Match3TableCommands, ChancesAreDrawnInProportion)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick();
    ESpawner* spawner = world.board()->cellAt(0, 0)->spawner;
    ASSERT_NE(spawner, nullptr);
    int counts[kPrototypeCount] = {};
    const float start[2] = {0, 0};
    world.board()->emptyBoard();
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(spawner->spawnByChance(start));
        EFigure* figure = world.board()->cellAt(0, 0)->figure;
        ++counts[figure->kindCode];
        world.board()->releaseFigure(figure);
    }
    // rand() mod 10000 over 0..32767 favours the low hundredths a little:
    // prototype 0 comes near 24 percent, the others 18 to 21.
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(counts[k], 1000, 260) << k;
    for (int k = 5; k < kPrototypeCount; ++k)
        EXPECT_EQ(counts[k], 0) << k;
}

TEST(Match3TableCommands, ArraysLiveWhileAVariableHoldsThem)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick(1500);
    world.runScript("set #t #scene.table\nset #b #t[0]\nget_figures #g #b 0");
    EValueArray* held = world.value("#g")->getArray();
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->count, 81) << "figures without a template have index 0";
    ESceneElement* first = held->at(0)->getElement();
    world.tick(3);
    EXPECT_EQ(world.value("#g")->getArray(), held);
    EXPECT_EQ(held->count, 81);
    EXPECT_EQ(held->at(0)->getElement(), first);

    // Whatever holds a list keeps it: a slot of another list is not looked
    // at by the board, and its list is neither reused nor emptied.
    world.runScript("set #g 0\nset ##lists[0] 0\nget_figures ##lists[0] #b 0");
    HoScriptContext* game = world.content.globalScene()->script;
    EValueArray* inSlot = game->getVariable("##lists")->value->getArray()->at(0)->getArray();
    ASSERT_NE(inSlot, nullptr);
    world.tick(3);
    world.runScript("get_figures #h #b 0");
    EXPECT_NE(world.value("#h")->getArray(), inSlot);
    EXPECT_EQ(game->getVariable("##lists")->value->getArray()->at(0)->getArray(), inSlot);
    ASSERT_EQ(inSlot->count, 81);
    EXPECT_EQ(inSlot->at(0)->getElement(), first);
}

// A script that asks for the figures every update takes nothing more from
// the pools after the first time: the list only its target holds is filled
// again; one kept elsewhere meanwhile stays as it was.
TEST(Match3TableCommands, GetFiguresEveryUpdateReusesItsList)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick(1500);
    world.runScript("set #t #scene.table\nset #b #t[0]\nget_figures #g #b 0");
    auto arraysTaken = [&world] { return arraysTakenBy(world.content.globalScene()->script); };
    EValueArray* first = world.value("#g")->getArray();
    ASSERT_NE(first, nullptr);
    const int taken = arraysTaken();
    for (int i = 0; i < 200; ++i) {
        world.tick();
        world.runScript("get_figures #g #b 0");
    }
    EXPECT_EQ(arraysTaken(), taken);
    EXPECT_EQ(world.value("#g")->getArray(), first);
    EXPECT_EQ(first->count, 81);

    world.tick();
    world.runScript("set #keep #g\nget_figures #g #b 0");
    EXPECT_NE(world.value("#g")->getArray(), first) << "a list kept elsewhere is not filled again";
    EXPECT_EQ(world.value("#keep")->getArray(), first);
}

// Whether a list is kept anywhere is looked for over every script value of
// the content: at the first call of an update, and again once a few lists
// went out since. A script asking many times in one update takes no more
// than those few lists, and the lists nothing keeps serve the later
// updates, which take no more.
TEST(Match3TableCommands, GetFiguresCallsInOneUpdateTakeAFewListsAndLookOnceAFew)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick(1500);
    world.runScript("set #t #scene.table\nset #b #t[0]\nget_figures #g #b 0");
    ETable* board = world.board();
    auto arraysTaken = [&world] { return arraysTakenBy(world.content.globalScene()->script); };
    constexpr int kCalls = 200;
    constexpr int kBetweenLooks = ETable::kFigureListsBetweenLooks;
    const std::string calls = "set #i 0\nwhile #i < " + std::to_string(kCalls) + " {\n get_figures #g #b 0\n add #i 1\n}";
    world.tick();
    const int taken = arraysTaken();
    const uint64_t walks = board->valueWalks;
    world.runScript(calls);
    EXPECT_LE(arraysTaken() - taken, kBetweenLooks + 1) << kCalls << " calls in one update";
    EXPECT_LE(board->valueWalks - walks, uint64_t{kCalls / kBetweenLooks + 1});
    EXPECT_EQ(world.value("#g")->getArray()->count, 81);

    const int afterOne = arraysTaken();
    for (int i = 0; i < 5; ++i) {
        world.tick();
        world.runScript(calls);
    }
    EXPECT_EQ(arraysTaken(), afterOne);
}

// Several boards, each asked twice an update: one look over the content's
// values serves them all, they take nothing more once each has its few
// lists, and a list copied between two boards' calls (after the look) is
// not filled again for its board.
TEST(Match3TableCommands, BoardsShareOneLookAnUpdate)
{
    LevelBytes level;
    level.records = {LevelBytes::record(5, 6), LevelBytes::record(4, 3)};
    TableWorld world(TableWorld::boardText("match3_02") + TableWorld::boardText("match3_01") +
                         TableWorld::boardText("match3"),
                     "", &level);
    ASSERT_EQ(world.scene->boards.size(), 3u);
    world.tick(1500);
    world.runScript("set #t #scene.table\nset #b0 #t[0]\nset #b1 #t[1]\nset #b2 #t[2]");
    auto arraysTaken = [&world] { return arraysTakenBy(world.content.globalScene()->script); };
    auto walks = [&world] {
        uint64_t total = 0;
        for (const auto& board : world.scene->boards)
            total += board->valueWalks;
        return total;
    };
    const std::string update = "get_figures #g0 #b0 0\nget_figures #g1 #b1 0\nget_figures #g2 #b2 0\n"
                               "get_figures #g0 #b0 0\nget_figures #g1 #b1 0\nget_figures #g2 #b2 0";
    for (int i = 0; i < 3; ++i) {
        world.tick();
        world.runScript(update);
    }
    const int taken = arraysTaken();
    const uint64_t walked = walks();
    constexpr int kUpdates = 20;
    for (int i = 0; i < kUpdates; ++i) {
        world.tick();
        world.runScript(update);
    }
    EXPECT_EQ(walks() - walked, uint64_t{kUpdates}) << "one look an update for three boards";
    EXPECT_EQ(arraysTaken(), taken);
    for (int i = 0; i < 3; ++i) {
        int figures = 0;
        for (auto& cell : world.board(i)->cells)
            figures += cell->active && cell->figure != nullptr;
        EValueArray* list = world.value(("#g" + std::to_string(i)).c_str())->getArray();
        ASSERT_NE(list, nullptr) << i;
        EXPECT_EQ(list->count, figures) << i;
    }

    // At the first board's look the second board's list is held by its
    // target alone; the copy made after it keeps that list out of use.
    world.tick();
    world.runScript("get_figures #g0 #b0 0\nset #keep #g1\nget_figures #g1 #b1 0");
    EValueArray* kept = world.value("#keep")->getArray();
    ASSERT_NE(kept, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(world.value("#g1")->getArray(), kept) << "update " << i;
        world.tick();
        world.runScript(update);
    }
    EXPECT_EQ(world.value("#keep")->getArray(), kept);
}

// A variable still names a figure the board released; a whirl started on it
// then is no part of the figure's next use.
TEST(Match3TableCommands, AWhirlOnAReleasedFigureDoesNotFollowItIntoItsNextUse)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick(1500);
    ETable* board = world.board();
    world.runScript("set #t #scene.table\nset #b #t[0]\nget_figure #f #b 3 2");
    EFigure* figure = board->cellAt(3, 2)->figure;
    ASSERT_NE(figure, nullptr);
    board->releaseFigure(figure);
    world.runScript("effect_whirl #f 10 1");
    ASSERT_EQ(figure->EElement::effects.size(), 1u) << "the whirl joins the free figure";

    EFigure* reused = board->newFigure(0);
    ASSERT_EQ(reused, figure) << "the free figure is the next one used";
    EXPECT_TRUE(reused->EElement::effects.empty());
}

// When the scene drops its boards (here, unloaded), a variable of any scene
// naming a board, one of its figures or one of its event arrays is emptied,
// and so is a figure in a list a variable holds; the list itself stays.
// Saving the game scene afterwards reads nothing of the board.
TEST(Match3TableCommands, ValuesNamingABoardOrItsFiguresGoWithIt)
{
    TableWorld world(TableWorld::boardText("match3"),
                     "fun e_m3_on_idle_reset %t {\n  set ##event_board %t\n}\n");
    HoScene* other = world.add("other");
    world.files(other, "", "");
    other->load();
    world.tick(1500);
    world.runScript("set #t #scene.table\nset #b #t[0]\nset ##b #b\nget_figure ##f #b 3 2\nget_figure #f #b 4 4\n"
                    "set ##lists[0] 0\nget_figures ##lists[0] #b 0\nget_figures ##list #b 0");
    EFigure* figure = world.board()->cellAt(1, 1)->figure;
    EValue* elsewhere = other->script->getVariable("#f")->value;
    elsewhere->setElement(figure);
    EValueArray* list = world.content.globalScene()->script->getVariable("##list")->value->getArray();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count, 0);

    world.scene->unload();
    HoScriptContext* game = world.content.globalScene()->script;
    for (const char* name : {"##b", "##f", "##event_board"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(game->getVariable(name)->value->isNone());
    }
    EXPECT_TRUE(elsewhere->isNone()) << "another scene's variable";
    EXPECT_EQ(game->getVariable("##list")->value->getArray(), list) << "the list is its holder's";
    for (int i = 0; i < list->count; ++i)
        EXPECT_TRUE(list->at(i)->isNone()) << i;
    EValueArray* nested = game->getVariable("##lists")->value->getArray()->at(0)->getArray();
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(nested->at(0)->isNone()) << "a list in a list";

    HoSaveStream stream;
    stream.beginWrite();
    EXPECT_TRUE(world.content.globalScene()->serializeBinary(stream));
}

// Values deeper than variables and lists (here properties of an object)
// that name a board, one of its figures or one of its event arrays go with
// the board too, swept out when the scene drops it.
TEST(Match3TableCommands, ABoardKeptInAPropertyGoesWithIt)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    HoScriptContext* game = world.content.globalScene()->script;
    world.tick(1500);
    // The object is the game script's: it outlives the table scene.
    runInScene(world.content.globalScene(), "new_object ##obj");
    world.runScript("set #t #scene.table\nset #b #t[0]\nset ##obj.board #b\n"
                    "get_figure #f #b 3 2\nset ##obj.figure #f");
    HoScriptObject* object = game->getVariable("##obj")->value->getObject();
    ASSERT_NE(object, nullptr) << world.allMessages();
    EValue* board = object->findProperty(internName("board"), true);
    EValue* figure = object->findProperty(internName("figure"), true);
    ASSERT_EQ(board->type, vtFunction);
    ASSERT_EQ(figure->type, vtElement);

    world.scene->unload();
    // The end of the frame: the check finds nothing left, the limbo goes.
    world.content.endFrame();
    EXPECT_TRUE(board->isNone());
    EXPECT_TRUE(figure->isNone());
}

// The check knows a board as alive while its scene keeps it and as dead
// once it went: a holder that keeps it after that stops the run.
TEST(Match3TableCommandsDeathTest, AHolderKeepingABoardThatWentStopsTheRun)
{
    if (!liveobjects::kChecked)
        GTEST_SKIP() << "the lifetime check is built in the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TableWorld world(TableWorld::boardText("match3"), "");
            world.tick(2);
            ETable* board = world.board();
            // A holder that never lets go.
            world.content.addHolderRow("a test holder", [board](HoContent&, HoReferenceVisitor& visitor) {
                visitor.reference("its board", HoRefKind::board, board, [] {});
            });
            world.tick(2);
            world.scene->unload();
            world.content.endFrame();
        },
        "a test holder \\(its board\\) keeps a reference to a dead board");
}

TEST(Match3TableCommands, GetFiguresMatchesTheIndexAsItIsNotItsWholePart)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick(1500);
    EFigure* half = world.board()->cellAt(0, 0)->figure;
    ASSERT_NE(half, nullptr);
    half->index.setNumber(0.5f);
    world.runScript("set #t #scene.table\nset #b #t[0]\nget_figures #g #b 0");
    EValueArray* found = world.value("#g")->getArray();
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->count, 80);
    for (int i = 0; i < found->count; ++i)
        EXPECT_NE(found->at(i)->getElement(), half);
}

TEST(Match3TableCommands, DropSideEmptiesTheBoardForTheNewSide)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick(1500);
    ETable* board = world.board();
    // A match-4 half way: the other cells of its line are drawn slid over.
    new EEffectMatch4({board->cellAt(0, 0), board->cellAt(1, 0), board->cellAt(2, 0), board->cellAt(3, 0)}, board);
    for (int i = 0; i < 10; ++i)
        board->cellAt(0, 0)->purgeEffects();
    ASSERT_NE(board->cellAt(2, 0)->ox, 0.0f);

    world.runScript("drop_side e'match3 -3");
    EXPECT_EQ(board->currentSide, 1);
    EXPECT_EQ(world.kinds().find_first_not_of("./"), std::string::npos) << world.kinds();
    for (auto& cell : board->cells)
        EXPECT_EQ(cell->ox, 0.0f) << "no cell stays slid off its place";
    // The board's property (none: side 2) takes over again at the next update.
    world.tick();
    EXPECT_EQ(board->currentSide, 2);
}

TEST(Match3TableCommands, NumbersBeyondWholeNumbersNameNoCellOrFigure)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick(1500);
    ETable* board = world.board();
    world.runScript("set #t #scene.table\nset #b #t[0]\nget_figure #f #b 3 2");
    EFigure* figure = board->cellAt(3, 2)->figure;
    ASSERT_NE(figure, nullptr);
    // A figure whose row or column a script set beyond any board stays.
    for (float far : {3.0e9f, -3.0e9f}) {
        figure->columnValue.setNumber(far);
        world.runScript("detach_figure #b #f 0");
        EXPECT_TRUE(board->detached.empty()) << far;
        EXPECT_EQ(board->cellAt(3, 2)->figure, figure);
        figure->columnValue.setNumber(3.0f);
        figure->rowValue.setNumber(far);
        world.runScript("detach_figure #b #f 0");
        EXPECT_TRUE(board->detached.empty()) << far;
        figure->rowValue.setNumber(2.0f);
    }
    world.runScript("detach_figure #b #f 0");
    EXPECT_EQ(board->detached.size(), 1u) << "its own cell lets it go";

    // A figure's index beyond any slot is no slot's.
    EFigure* other = board->cellAt(0, 0)->figure;
    ASSERT_NE(other, nullptr);
    other->index.setNumber(3.0e9f);
    world.runScript("get_figures #g #b 0");
    EValueArray* listed = world.value("#g")->getArray();
    ASSERT_NE(listed, nullptr);
    for (int i = 0; i < listed->count; ++i)
        EXPECT_NE(listed->at(i)->getElement(), other);

    // A flash of a very long period spreads without end but safely.
    world.runScript("fire_light_surf #b 3000000000");
    world.tick(5);
    EXPECT_GT(board->lastCell()->lightTimer, 1.0e9f);
}

TEST(Match3TableCommands, ASpawnReplacedByANumberBeyondTheSlotsIsTakenBack)
{
    for (const char* replacement : {"3000000000", "-3000000000"}) {
        SCOPED_TRACE(replacement);
        TableWorld world(TableWorld::boardText("match3"),
                         std::string("fun e_m3_on_spawn %t %f %r {\n  set %r ") + replacement + "\n}\n");
        world.tick(300);
        const bool filled = world.kinds().find_first_not_of("./") != std::string::npos;
        // Below the first slot the spawner draws by chance instead.
        EXPECT_EQ(filled, replacement[0] == '-') << world.kinds();
    }
}

TEST(Match3TableCommands, ASpawnHandlerThatEmptiesTheCellLeavesItEmpty)
{
    for (const char* handler : {"detach_figure %t %f 0", "drop_side e'match3 2"}) {
        SCOPED_TRACE(handler);
        TableWorld world(TableWorld::boardText("match3"),
                         std::string("fun e_m3_on_spawn %t %f %r {\n  ") + handler + "\n}\n");
        world.tick(300);
        EXPECT_EQ(world.kinds().find_first_not_of("./"), std::string::npos) << world.kinds();
    }
}

// A board's event handler rebuilds the scene with `goto_clean` while the
// board's update is on the stack: the old board stays whole until the update
// is over (shown under AddressSanitizer), and the new one plays.
TEST(Match3TableCommands, AHandlerRebuildingItsSceneDoesNotFreeTheBoardUnderItsUpdate)
{
    TableWorld world(TableWorld::boardText("match3"),
                     "fun e_m3_on_idle_reset %t {\n  add ##resets 1\n  if ##resets = 1 { goto_clean table }\n}\n");
    world.tick(1500);
    ASSERT_GE(world.global("##resets"), 1.0f) << world.allMessages();
    ASSERT_EQ(world.scene->boards.size(), 1u);
    world.tick(1500);
    EXPECT_GE(world.global("##resets"), 2.0f) << "the new board plays";
}

// A board's handler rebuilds the scene with `goto_clean` in the middle of
// the board's update: the rest of that update does nothing more (no drop,
// match, border or spawn of the old board, which fall passes would make;
// nothing of the old board touched once it went, under AddressSanitizer).
TEST(Match3TableCommands, AHandlerRebuildingItsSceneEndsTheBoardsUpdate)
{
    const struct Case {
        const char* handler;
    } cases[] = {{"fun e_m3_on_idle_reset %t"}, {"fun e_m3_on_drop %t %f"}};
    const std::string counters = "fun e_m3_on_match %t %a %b %n { add ##after 1 }\n"
                                 "fun e_m3_on_drop_to_border %t %f { add ##after 1 }\n"
                                 "fun e_m3_on_spawn %t %f %r { add ##after 1 }\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        TableWorld world(TableWorld::boardText("match3"),
                         counters + c.handler +
                             " {\n  add ##gone 1\n  add ##calls 1\n"
                             "  if ##gone = 1 {\n    set ##after 0\n    goto_clean table\n  }\n}\n");
        const NSMatch3::ETable* first = world.board();
        for (int i = 0; i < 1500 && world.global("##gone") < 1.0f; ++i)
            world.tick();
        ASSERT_EQ(world.global("##gone"), 1.0f) << world.allMessages();
        EXPECT_NE(world.board(), first) << "rebuilt";
        EXPECT_EQ(world.global("##calls"), 1.0f) << "the old board's update went on";
        EXPECT_EQ(world.global("##after"), 0.0f) << "the old board's update went on";
    }
}

// A list `get_figures` made is filled again only while nothing but its
// target keeps it: a list an object's property or an element's named value
// keeps stays as it was.
TEST(Match3TableCommands, GetFiguresLeavesAListAnotherValueKeepsAsItWas)
{
    const struct Case {
        const char* what;
        const char* keep;
    } cases[] = {
        {"an object's property", "new_object #o\nset #o.keep #g"},
        {"an element's named value", "set $match3.keep #g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableWorld world(TableWorld::boardText("match3"), "");
        world.tick(1500);
        world.runScript(std::string("set #t #scene.table\nset #b #t[0]\nget_figures #g #b 0\n") + c.keep);
        EValueArray* first = world.value("#g")->getArray();
        ASSERT_NE(first, nullptr) << world.allMessages();
        const int before = first->count;
        ASSERT_GT(before, 0);
        world.runScript("get_figures #g #b 1");
        EXPECT_NE(world.value("#g")->getArray(), first);
        EXPECT_EQ(first->count, before) << "the kept list was refilled";
    }
}

// A value slot among a derived scene's own members (a table scene's
// "disable_logic") is as alive as the scene: an effect ticking it runs to its
// end with the lifetime check on.
TEST(Match3TableCommands, EffectTickRunsOnAPropertyOfTheTableScene)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick(2);
    world.runScript("effect_tick #scene.disable_logic 1 0.05");
    world.tick(20);
    EXPECT_TRUE(world.scene->logicDisabled());
}

// A location's script starts an effect on a board figure, with a per-tick
// and a finish function of its own; the location unloads. The effect lets go
// of the functions: they are never called again (shown under
// AddressSanitizer, and by the lifetime check).
TEST(Match3TableCommands, AnEffectOnAFigureDropsTheCallbacksOfASceneThatUnloads)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    HoScene* room = world.add("room");
    world.files(room, "O lid\n", "fun each { add ##ticks 1 }\nfun done { add ##done 1 }\n");
    room->load();
    world.tick(1500);
    world.runScript("set #t #scene.table\nset ##board #t[0]");
    runInScene(room, "get_figures $g ##board 0\neffect_move $g[0] 600 400 0 30 &each &done");
    world.tick(3);
    ASSERT_GT(world.global("##ticks"), 0.0f) << world.allMessages();
    room->unload();
    const float ticks = world.global("##ticks");
    world.tick(5);
    EXPECT_EQ(world.global("##ticks"), ticks) << "nothing of the script that went runs";
    EXPECT_EQ(world.global("##done"), -1.0f);
}
