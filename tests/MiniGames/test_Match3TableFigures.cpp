// Tests of the table match-3 spawner sequences, figure templates, the logic
// switch, the reshuffle, bounces and the faults the board guards against.
#include "TableWorld.h"

#include "Core/HoParticleSystem.h"
#include "SceneObjects/HoEffectMotion.h"
#include "Support/MessageCatcher.h"

#include <gtest/gtest.h>

using namespace NSMatch3;

namespace {

// One column of three cells whose top cell has a spawner with a sequence.
LevelBytes sequenceColumn(std::initializer_list<int> sequence, bool loop)
{
    LevelBytes level;
    EInfoTable t = LevelBytes::record(1, 3);
    EInfoCell& top = t.cells[0];
    top.hasSpawner = 1;
    top.sides[2] = 1;
    top.sequenceMode = 1;
    top.loop = loop ? 1 : 0;
    int i = 0;
    for (int entry : sequence)
        top.sequence[i++] = entry;
    // With a used-up sequence (or a gap) it must not fall back to chance.
    for (int k = 0; k < kPrototypeCount; ++k)
        top.chances[k] = 0.0f;
    level.records = {t};
    return level;
}

} // namespace

TEST(Match3TableFigures, SequenceSpawnsInOrderAndLoops)
{
    // 30 entries: 3, 1, then -1 for the rest; the walk passes every -1.
    LevelBytes level = sequenceColumn({3, 1}, true);
    TableWorld world(TableWorld::boardText("match3", 0) + "W 100\nH 300\n", "", &level);
    world.tick();
    ESpawner* spawner = world.board()->cellAt(0, 0)->spawner;
    ASSERT_NE(spawner, nullptr);
    ETable* board = world.board();
    spawner->sequenceIndex = 0;  // the first tick's fall pass spawned already
    std::vector<int> spawned;
    for (int i = 0; i < 34; ++i) {
        board->emptyBoard();
        const bool placed = spawner->spawn();
        spawned.push_back(placed ? board->cellAt(0, 0)->figure->kindCode : -1);
    }
    EXPECT_EQ(spawned[0], 3);
    EXPECT_EQ(spawned[1], 1);
    EXPECT_EQ(spawned[2], -1) << "the -1 entry places nothing";
    EXPECT_EQ(spawned[30], 3) << "wrapped to the start";
    EXPECT_EQ(spawned[31], 1);
}

TEST(Match3TableFigures, TemplatesGiveTheirValuesAndChildren)
{
    LevelBytes level;
    EInfoTable t = LevelBytes::record(3, 2);
    for (int c = 0; c < 3; ++c)
        t.cells[c].figure = 1;
    t.cells[kGridSide].figure = 2;
    t.cells[kGridSide + 1].figure = 2;
    t.cells[kGridSide + 2].figure = 0;
    level.records = {t};
    TableWorld world(TableWorld::boardText("match3", 0) + "W 300\nH 200\n" + "O figure_01\nW 10\nH 10\n" +
                         "O figure_02\nW 10\nH 10\nO figure_pattern\nW 10\nH 10\nO spark\nP figure_pattern\nW 5\nH 5\n",
                     "fun e_m3_on_match %t %a %b %d {\n  add #matches 1\n}\ninit {\n  set #matches 0\n"
                     "  set e'figure_01.allow_match 0\n}\n",
                     &level);
    world.tick(5);
    ETable* board = world.board();
    EFigure* one = board->cellAt(0, 0)->figure;
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getProperty(internName("isAllowedMatch"))->numberOr(-1), 0.0f);
    EXPECT_EQ(world.variable("#matches"), 0.0f) << "three figures that may not match form no line";
    // Every figure carries a copy of the pattern's child.
    for (int c = 0; c < 3; ++c) {
        EFigure* figure = board->cellAt(c, 0)->figure;
        ASSERT_NE(figure, nullptr) << world.kinds();
        ASSERT_EQ(figure->childFigures.size(), 1u) << c;
        EXPECT_STREQ(figure->childFigures[0]->name, "spark");
    }

    // Half a second of sleep keeps the figure busy for 50 updates.
    EFigure* sleeper = board->cellAt(0, 1)->figure;
    sleeper->sleepTime.setNumber(0.5f);
    int busyUpdates = 0;
    for (int i = 0; i < 80; ++i) {
        world.tick();
        busyUpdates += !sleeper->idle();
    }
    EXPECT_NEAR(busyUpdates, 50, 1);
}

TEST(Match3TableFigures, DisabledLogicStillFillsAndUndefinedEventsAgree)
{
    LevelBytes level = sequenceColumn({2, 2, 2}, false);
    TableWorld world(TableWorld::boardText("match3", 0) + "W 100\nH 300\n",
                     "fun e_m3_on_arrow_needed %t {\n  add #arrows 1\n}\ninit {\n  set #arrows 0\n"
                     "  set #scene.disable_logic 1\n}\n",
                     &level);
    ETable* board = world.board();
    board->arrowTimeValue.setNumber(10.0f);
    world.tick(300);
    EXPECT_EQ(world.variable("#arrows"), 0.0f);
    EXPECT_EQ(world.kinds(), "2/2/2") << "spawning and falling go on";
    // No e_m3_on_select is defined: the selection is taken.
    board->click(board->cellAt(0, 2));
    EXPECT_EQ(board->selectedCell, board->cellAt(0, 2));
    world.scene->disableLogic.setNumber(0.0f);
    world.tick(20);
    EXPECT_GT(world.variable("#arrows"), 0.0f);
}

TEST(Match3TableFigures, ABoardWithoutMovesReshufflesOnce)
{
    LevelBytes level;
    EInfoTable t = LevelBytes::record(3, 3);
    const int kinds[9] = {0, 1, 2, 1, 2, 0, 2, 0, 1};
    for (int i = 0; i < 9; ++i)
        t.cells[(i / 3) * kGridSide + i % 3].figure = kinds[i];
    level.records = {t};
    TableWorld world(TableWorld::boardText("match3", 0) + "W 300\nH 300\n", "", &level);
    world.tick();
    const std::string before = world.kinds();
    world.tick(98);
    EXPECT_EQ(world.kinds(), before);
    world.tick(4);
    EXPECT_NE(world.kinds(), before) << "reshuffled after 100 idle updates";
}

TEST(Match3TableFigures, ASecondBounceSupersedesTheFirst)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick();
    EField* cell = world.board()->cellAt(4, 4);
    cell->bounce(0);
    EEffect* first = cell->effects.back();
    for (int i = 0; i < 7; ++i)
        cell->purgeEffects();
    EXPECT_NE(cell->sx, 1.0f);
    cell->bounce(0);
    EXPECT_TRUE(first->finished);
    EXPECT_EQ(cell->effects.back()->stepNumber, 0u);
    EXPECT_EQ(static_cast<EEffectBounce*>(cell->effects.back())->startSx, 1.0f)
        << "the old bounce put the scale back before the new one started";
}

// A cell's own update keeps its scale at 1 unless the pointer lifts a
// resting figure: a landing bounce shows as a hop, the figure keeps its size.
TEST(Match3TableFigures, ALandingBounceHopsWithoutResizing)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick();
    EField* cell = world.board()->cellAt(4, 4);
    cell->bounce(0);
    for (int i = 0; i < 7; ++i)
        cell->update();
    ASSERT_FALSE(cell->effects.empty());
    EXPECT_EQ(cell->sx, 1.0f);
    EXPECT_EQ(cell->sy, 1.0f);
    EXPECT_NE(cell->oy, 0.0f) << "the bounce still moves the figure";
}

TEST(Match3TableFigures, BadSettingsAreSafe)
{
    // Periods below one update turn the hint and the arrow off; a negative
    // side comes back into 0..3.
    TableWorld world(TableWorld::boardText("match3"), "");
    ETable* board = world.board();
    board->hintTimeValue.setNumber(0.0f);
    board->arrowTimeValue.setNumber(0.5f);
    board->dropSide.setNumber(-1.0f);
    world.tick(200);
    EXPECT_EQ(board->currentSide, 3);
}

TEST(Match3TableFigures, DropSideOutsideATableSceneOnlyReports)
{
    TableWorld world(TableWorld::boardText("match3"), "");
    world.tick(5);
    MessageCatcher catcher;
    HoScene* other = world.add("plain");
    world.files(other, "O match3\nW 10\nH 10\n", "");
    other->load();
    runInScene(other, "  drop_side e'match3 1");
    EXPECT_TRUE(catcher.hasMessage({"radi"})) << catcher.allMessages();
    EXPECT_EQ(world.board()->currentSide, 2);
}

TEST(Match3TableFigures, FiguresReplayTheirTemplatesTracks)
{
    // The template slides right a unit a tick (its x keys are kept relative
    // to the first); its child has no track of its own.
    LevelBytes level;
    EInfoTable t = LevelBytes::record(2, 1);
    t.cells[0].figure = 0;
    t.cells[1].figure = 1;
    level.records = {t};
    TableWorld world(TableWorld::boardText("match3", 0) + "W 200\nH 100\n" +
                         "O figure_00\nW 10\nH 10\nX 2\nK 0 500\nK 1000 1500\n" + "O figure_01\nW 10\nH 10\n",
                     "", &level);
    world.tick();
    ETable* board = world.board();
    EFigure* sliding = board->cellAt(0, 0)->figure;
    EFigure* still = board->cellAt(1, 0)->figure;
    ASSERT_NE(sliding, nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(sliding->animations, board->prototypes[0]->animations) << "copies share their prototype's tracks";
    const float slidingX = sliding->transform.absX.numberOr(0), stillX = still->transform.absX.numberOr(0);
    const float slidingY = sliding->transform.absY.numberOr(0);
    world.tick(20);
    EXPECT_NEAR(sliding->transform.absX.numberOr(0) - slidingX, 20.0f, 1.0f);
    EXPECT_EQ(sliding->transform.absY.numberOr(0), slidingY);
    EXPECT_EQ(still->transform.absX.numberOr(0), stillX);

    // A released figure lets go of the shared tracks; the prototype keeps
    // them for the next copy.
    const auto tracks = sliding->animations;
    board->releaseFigure(sliding);
    EXPECT_EQ(sliding->animations, nullptr);
    EXPECT_EQ(board->prototypes[0]->animations, tracks);
}

TEST(Match3TableFigures, EffectsOnAFiguresElementRunInItsCell)
{
    // A move a script starts on a figure's element runs with the figure and
    // moves it inside its cell, on the board.
    LevelBytes level;
    EInfoTable t = LevelBytes::record(1, 1);
    t.cells[0].figure = 0;
    level.records = {t};
    TableWorld world(TableWorld::boardText("match3", 0) + "W 100\nH 100\n" + "O figure_00\nW 10\nH 10\n", "", &level);
    world.tick();
    EFigure* figure = world.board()->cellAt(0, 0)->figure;
    ASSERT_NE(figure, nullptr);
    const float x = figure->transform.absX.numberOr(0), y = figure->transform.absY.numberOr(0);
    EXPECT_NEAR(x, 1024.0f, 0.01f);
    figure->addEffect(new HoEffectMove(figure, 30.0f, 0.0f, 0.0f, 0.1f));
    world.tick(15);
    EXPECT_NEAR(figure->transform.absX.numberOr(0), x + 30.0f, 0.01f);
    EXPECT_NEAR(figure->transform.absY.numberOr(0), y, 0.01f);
    EXPECT_NEAR(figure->ESceneElement::x.numberOr(0), 30.0f, 0.01f) << "the element keeps its place in the cell";
}

// A figure's first child runs an emitter whose loop hook, once the test
// arms it, empties the board (`drop_side`) or rebuilds its scene while the
// figure walks its children: the second child, gone with its parent or its
// board, is not updated after it went (its sleep time counts updates), nor
// are the hint figure and the later cells of a board that went.
TEST(Match3TableFigures, AChildsHookTakingItsFigureAwayEndsTheWalk)
{
    HoParticleSystem sparks;  // outlives the world's emitters
    sparks.parse("Q 0 0 1\nE 100\nL 1\n", nullptr, "test");
    sparks.emissionDuration = 1;
    sparks.loopLength = 1;  // the hook runs at every update
    LevelBytes level;
    EInfoTable t = LevelBytes::record(2, 1);
    t.cells[0].figure = 0;
    level.records = {t};
    const struct Case {
        const char* taking;
        bool retires;
    } cases[] = {{"drop_side e'match3 2", false}, {"goto_clean table", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taking);
        TableWorld world(TableWorld::boardText("match3", 0) + "W 100\nH 100\nO figure_00\nW 10\nH 10\n" +
                             "O spark\nP figure_00\nW 5\nH 5\nO dust\nP figure_00\nW 5\nH 5\n",
                         std::string("fun e_emit_started {\n  if ##go = 1 {\n    set ##go 0\n    ") + c.taking +
                             "\n  }\n}\n",
                         &level);
        ESceneElement* spark = world.scene->findElement("spark");
        spark->hasParticles = true;
        spark->particleSystem = &sparks;
        spark->speed.setNumber(1.0f);
        spark->active.setNumber(1.0f);
        world.tick(3);
        ETable* board = world.board();
        EFigure* figure = board->cellAt(0, 0)->figure;
        ASSERT_NE(figure, nullptr) << world.allMessages();
        ASSERT_EQ(figure->childFigures.size(), 2u);
        EFigure* first = figure->childFigures[0];
        EFigure* second = figure->childFigures[1];
        ASSERT_NE(first->particles, nullptr);
        ASSERT_NE(board->hintFigure, nullptr);
        const float secondBefore = second->sleepTime.number;
        const float hintBefore = board->hintFigure->sleepTime.number;
        const int otherCellLock = board->cellAt(1, 0)->lockTimer;

        world.runScript("set ##go 1");
        world.scene->tick();  // the old board waits in the limbo until the frame ends
        ASSERT_EQ(world.global("##go"), 0.0f) << "the hook ran";
        EXPECT_EQ(second->sleepTime.number, secondBefore);
        if (c.retires) {
            EXPECT_EQ(board->hintFigure->sleepTime.number, hintBefore);
            EXPECT_EQ(board->cellAt(1, 0)->lockTimer, otherCellLock) << "the next cell ticks nothing";
        }
        world.content.endFrame();
        world.tick(2);
        EXPECT_EQ(world.board()->cellAt(0, 0)->figure != nullptr, c.retires) << "a new board fills its cell";
    }
}
