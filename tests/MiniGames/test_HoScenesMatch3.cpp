// Tests of the match-3 scene: reading the properties and building the board,
// the speed followed live, the natives, the tutorial, and a board rebuilt by
// a reset or a reload.
#include "Match3World.h"

#include "Core/HoParticleSystem.h"
#include "Core/HoTexture.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"

#include <gtest/gtest.h>

namespace {

bool hasMessage(const Match3World& world, const std::string& text)
{
    for (const std::string& message : world.messages) {
        if (message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST(HoScenesMatch3, BuildsTheBoardOnceCreatedIsOne)
{
    Match3Board layout;
    layout.figures = "0123" "1230" "2301" "3012";
    layout.created = false;
    Match3World world(layout);
    world.tick(2);
    EXPECT_FALSE(world.scene->initialized) << world.allMessages();
    world.runScript("set &props.created 1");
    world.tick();
    ASSERT_TRUE(world.scene->initialized) << world.allMessages();
    EXPECT_EQ(world.colours(), "1234/2341/3412/4123");
    EXPECT_EQ(world.scene->pool.size(), 16u + 4u);
}

TEST(HoScenesMatch3, MissingColumnsAndRowsGiveTenByTen)
{
    Match3Board layout;
    layout.writeColumnsAndRows = false;
    layout.fieldCount = 0;
    Match3World world(layout);
    world.tick();
    ASSERT_TRUE(world.scene->initialized) << world.allMessages();
    EXPECT_EQ(world.scene->columns, 10);
    EXPECT_EQ(world.scene->rows, 10);
    EXPECT_EQ(world.scene->cells.size(), 100u);
}

TEST(HoScenesMatch3, FieldsOneShortBuildNothingAndSayNothing)
{
    Match3Board layout;
    layout.fieldCount = 15;
    Match3World world(layout);
    world.tick(3);
    EXPECT_FALSE(world.scene->initialized);
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
}

TEST(HoScenesMatch3, KindIndexesOutsideTheKindsAreIgnored)
{
    // Four kinds: 3.5 names kind 3; the others name none, even those no
    // whole number of the machine can hold.
    const struct {
        const char* index;
        int kind;
    } cases[] = {{"3.5", 3}, {"4", -1}, {"-1", -1}, {"3000000000", -1}, {"-3000000000", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        Match3Board layout;
        layout.extra = std::string("set &props.effectSelection ") + c.index + "\nset &props.effectThunderbolt " +
                       c.index + "\nset &props.tutorial1 " + c.index;
        Match3World world(layout);
        world.tick();
        ASSERT_TRUE(world.scene->initialized) << world.allMessages();
        HoScenesMatch3::FigureKind* expected = c.kind >= 0 ? &world.scene->kinds[static_cast<size_t>(c.kind)] : nullptr;
        EXPECT_EQ(world.scene->selectionKind, expected);
        EXPECT_EQ(world.scene->thunderboltFigure != nullptr, c.kind >= 0);
        EXPECT_EQ(world.scene->tutorialFigures[0] != nullptr, c.kind >= 0);
    }
}

TEST(HoScenesMatch3, BadTableOrKindIsReportedEveryTick)
{
    struct Case {
        const char* extra;
        const char* message;
    } cases[] = {
        {"set &props.table 5", "#mg_match3Properties.table je nepostojeci element"},
        {"set #kinds[2] &broken", "#mg_match3Properties.figures[2] je neispravno"},
        {"set &props.cols 0", "cols and rows must give 1 to 10000 cells"},
        {"set &props.cols 200\nset &props.rows 200", "cols and rows must give 1 to 10000 cells"},
    };
    for (const Case& c : cases) {
        Match3Board layout;
        layout.extra = c.extra;
        Match3World world(layout, "fun broken { }\n");
        world.tick();
        EXPECT_FALSE(world.scene->initialized) << c.message;
        EXPECT_TRUE(hasMessage(world, c.message)) << world.allMessages();
        world.messages.clear();
        world.tick();
        EXPECT_TRUE(hasMessage(world, c.message)) << "again on the next tick";
        world.runScript("call match3_fieldInputEnable 150 150 0");
        EXPECT_EQ(world.scene->cellAt(150, 150), nullptr) << "no cell of a board that was refused";
    }
}

TEST(HoScenesMatch3, MovingSpeedFollowsThePropertyAndNeverStops)
{
    Match3Board layout;
    layout.figures = "0123" "1230" "2301" "3012";
    layout.extra = "set &props.movingSpeed 20";
    Match3World world(layout);
    world.tick();
    ASSERT_TRUE(world.scene->initialized);
    EXPECT_FLOAT_EQ(world.scene->movingSpeed(), 20.0f);
    world.runScript("set &props.movingSpeed 35");
    EXPECT_FLOAT_EQ(world.scene->movingSpeed(), 35.0f) << "changed after the build, taken at once";

    // A figure lifted off its cell moves back at the speed now in force.
    world.settle();
    HoScenesMatch3::Figure* figure = world.at(0, 0);
    figure->y -= 100;
    world.tick(2);
    EXPECT_FLOAT_EQ(figure->y, world.y(0) - 100 + 35);

    for (const char* speed : {"0", "-5"}) {
        world.runScript(std::string("set &props.movingSpeed ") + speed);
        EXPECT_GT(world.scene->movingSpeed(), 0.0f) << speed;
    }
}

TEST(HoScenesMatch3, OnlyPositiveDropChancesAreWeighed)
{
    Match3Board layout;
    layout.kinds = {{1, 0, 3}, {2, 0, -5}, {3, 0, -100}, {4, 0, 2}};
    Match3World world(layout);
    world.tick();
    ASSERT_TRUE(world.scene->initialized);
    EXPECT_EQ(world.scene->weightTotal, 5);
    EXPECT_EQ(world.scene->weightedKinds, (std::vector<int>{0, 0, 0, 3, 3}));
}

TEST(HoScenesMatch3, NativesChangeCellsAndFigures)
{
    Match3Board layout;
    layout.figures = "0123" "1230" "2301" "3012";
    layout.kinds = {{1}, {2}, {3}, {4}, {2, 16, 0}};
    layout.extra = "set &props.hintTime 0";
    Match3World world(layout);
    world.tick();
    ASSERT_TRUE(world.scene->initialized);

    world.runScript("call match3_fieldInputEnable 1 2 0\ncall match3_fieldInputEnable 9 0 0");
    EXPECT_FALSE(world.scene->cellAt(1, 2)->enabled);
    EXPECT_TRUE(world.scene->cellAt(0, 3)->enabled) << "a column past the edge is no cell of the next row";

    world.runScript("call match3_changeFigure 7 16 0 0");
    world.tick(3);
    EXPECT_EQ(world.at(0, 0)->colour, 1) << "no kind of that colour and type";
    world.runScript("call match3_changeFigure 2 16 0 0");
    world.tick(3);
    EXPECT_EQ(world.at(0, 0)->colour, 2);
    EXPECT_EQ(world.at(0, 0)->type, 16);
    EXPECT_EQ(world.at(0, 0)->kindIndex, 0.0f) << "the kind index stays";
    EXPECT_EQ(world.variable("#onDestroyed"), 1.0f);
    EXPECT_NE(world.scene->runningBoardShake, nullptr) << "a shaker shakes the board";

    world.runScript("set #found 7\nset #x 7\ncall match3_hintPosition #found");
    EXPECT_EQ(world.variable("#x"), 7.0f) << "only the variables given are written";
}

TEST(HoScenesMatch3, TutorialCellsAndSkip)
{
    Match3Board layout;
    layout.columns = 6;
    layout.rows = 8;
    layout.figures = "012301" "123012" "230123" "301230" "012301" "123012" "230123" "301230";
    layout.extra = "set &props.tutorial1 0\nset &props.tutorial2 1\nset &props.tutorial3 2\nset &props.hintTime 0";
    Match3World world(layout);
    world.tick(2);
    ASSERT_TRUE(world.scene->initialized);
    EXPECT_TRUE(world.scene->tutorialActive);
    std::string enabled;
    for (HoScenesMatch3::Cell& cell : world.scene->cells) {
        if (cell.enabled)
            enabled += "(" + std::to_string(cell.column) + "," + std::to_string(cell.row) + ")";
    }
    EXPECT_EQ(enabled, "(4,3)(4,4)");

    world.runScript("call match3_hintPosition #found #x #y");
    EXPECT_EQ(world.variable("#found"), 1.0f);
    EXPECT_FLOAT_EQ(world.variable("#x"), world.at(4, 4)->screenCentreX);

    world.runScript("call match3_skipTutorial");
    world.tick();
    EXPECT_FALSE(world.scene->tutorialActive);
    for (HoScenesMatch3::Cell& cell : world.scene->cells)
        EXPECT_TRUE(cell.enabled);
}

TEST(HoScenesMatch3, TheTutorialHintTakesTheNextTutorialCellOnTheBoard)
{
    // Four columns: the first tutorial cell (4,4) lies off the board, so the
    // hint goes to the second one, (3,7).
    Match3Board layout;
    layout.columns = 4;
    layout.rows = 8;
    layout.figures = "0123" "1230" "2301" "3012" "0123" "1230" "2301" "3012";
    layout.extra = "set &props.tutorial1 0\nset &props.tutorial2 1\nset &props.hintTime 0";
    Match3World world(layout);
    world.tick(2);
    ASSERT_TRUE(world.scene->tutorialActive);
    world.runScript("call match3_hintPosition #found #x #y");
    EXPECT_EQ(world.variable("#found"), 1.0f);
    EXPECT_FLOAT_EQ(world.variable("#x"), world.at(3, 7)->screenCentreX);
    EXPECT_FLOAT_EQ(world.variable("#y"), world.at(3, 7)->screenCentreY);
}

TEST(HoScenesMatch3, ATutorialWithNoCellOnTheBoardHintsByTheSearch)
{
    // Four columns and only the first tutorial figure: its cell (4,4) lies
    // off the board, so the hint comes from the search, which finds the
    // one move (the 1 at (2,0) swapped with the 0 below it).
    Match3Board layout;
    layout.columns = 4;
    layout.rows = 8;
    layout.figures = "0010" "1203" "2301" "3012" "0123" "1230" "2301" "3012";
    layout.extra = "set &props.tutorial1 0\nset &props.hintTime 0";
    Match3World world(layout);
    world.tick(2);
    ASSERT_TRUE(world.scene->tutorialActive);
    world.runScript("call match3_hintPosition #found #x #y");
    EXPECT_EQ(world.variable("#found"), 1.0f);
    EXPECT_NE(world.variable("#x"), 0.0f);
}

namespace {

// The kinds of the first twelve figures spawned during a tutorial, at one
// spawner whose figure stays in its cell (a row of walls below).
std::vector<int> tutorialSpawns(const std::vector<Match3Kind>& kinds)
{
    Match3Board layout;
    layout.columns = 6;
    layout.rows = 6;
    layout.kinds = kinds;
    layout.types = "1....." "222222";
    layout.extra = "set &props.tutorial1 0\nset &props.tutorial2 0\nset &props.tutorial3 0\nset &props.hintTime 0";
    Match3World world(layout);
    world.tick();
    std::vector<int> spawned;
    for (int i = 0; i < 12; ++i) {
        world.tick();
        world.settle();
        if (HoScenesMatch3::Figure* figure = world.at(0, 0)) {
            spawned.push_back(static_cast<int>(figure->kindIndex));
            world.scene->resetFigure(figure);
            world.scene->cellAt(0, 0)->occupied = false;
        }
    }
    EXPECT_TRUE(world.scene->tutorialActive);
    EXPECT_EQ(world.scene->tutorialSpawnIndex, 9) << "the nine entries are used up";
    return spawned;
}

} // namespace

TEST(HoScenesMatch3, TutorialSpawnsFollowTheSequenceWhereItPointsIntoTheWeights)
{
    // 502 weights: the sequence 120, 5, 230, 501, 501, 1, 340, 120, 5 all
    // points into them; after it, spawns draw at random.
    std::vector<int> spawned = tutorialSpawns({{1, 0, 100}, {2, 0, 100}, {3, 0, 100}, {4, 0, 100}, {5, 0, 100},
                                               {6, 0, 2}});
    ASSERT_EQ(spawned.size(), 12u);
    EXPECT_EQ(std::vector<int>(spawned.begin(), spawned.begin() + 9), (std::vector<int>{1, 0, 2, 5, 5, 0, 3, 1, 0}));

    // Six weights: only the entries 5, 1 and 5 point into them; the others
    // draw at random instead of reading past the weights.
    spawned = tutorialSpawns({{1, 0, 3}, {2, 0, 3}});
    ASSERT_EQ(spawned.size(), 12u);
    EXPECT_EQ(spawned[1], 1);
    EXPECT_EQ(spawned[5], 0);
    EXPECT_EQ(spawned[8], 1);
    for (int kind : spawned)
        EXPECT_TRUE(kind == 0 || kind == 1);
}

TEST(HoScenesMatch3, ResetAndReloadRebuildTheBoard)
{
    Match3Board layout;
    layout.figures = "0123" "1230" "2301" "3012";
    layout.kinds = {{1}, {2}, {3}, {4}, {1, 16, 0}};
    layout.extra = "set &props.hintTime 0";
    Match3World world(layout);
    world.tick();
    world.runScript("call match3_changeFigure 1 16 0 0");
    world.tick(2);
    ASSERT_NE(world.scene->runningBoardShake, nullptr);

    // The running shake goes with the old board.
    world.runScript("call match3_reset &props");
    EXPECT_TRUE(world.scene->initialized);
    EXPECT_TRUE(world.scene->boardEffects.empty());
    EXPECT_EQ(world.scene->runningBoardShake, nullptr);
    EXPECT_EQ(world.colours(), "1234/2341/3412/4123");

    world.runScript("call match3_reset");
    EXPECT_FALSE(world.scene->initialized);
    world.tick();
    EXPECT_TRUE(world.scene->initialized) << "the next tick reads the variable";

    // Unloaded and loaded again: a new context, new elements, new natives.
    world.scene->unload();
    EXPECT_FALSE(world.scene->initialized);
    world.scene->load();
    world.tick();
    ASSERT_TRUE(world.scene->initialized) << world.allMessages();
    EXPECT_EQ(world.scene->board->element, world.scene->findElement(lookupName("board")));
    world.runScript("call match3_hintPosition #found");
    EXPECT_EQ(world.variable("#found"), 0.0f) << "the native answers on the new context";
}

// `goto_clean` of the scene starts the board over as an unload and a load
// would, its natives on the new script.
TEST(HoScenesMatch3, ARebuildStartsTheBoardOver)
{
    Match3Board layout;
    layout.figures = "0123" "1230" "2301" "3012";
    Match3World world(layout);
    world.tick();
    ASSERT_TRUE(world.scene->initialized) << world.allMessages();
    world.runScript("goto_clean match3_test");
    EXPECT_FALSE(world.scene->initialized);
    HoScriptFunction* reset = world.scene->script->getFunction("match3_reset");
    ASSERT_NE(reset, nullptr);
    EXPECT_NE(reset->native, nullptr) << "bound on the new script";
    world.tick();
    EXPECT_TRUE(world.scene->initialized) << world.allMessages();
    EXPECT_EQ(world.colours(), "1234/2341/3412/4123");
}

// The natives called from another scene's script read and write their
// arguments in the calling script, where the call was compiled.
TEST(HoScenesMatch3, NativesCalledFromAnotherSceneTakeTheCallersArguments)
{
    Match3Board layout;
    layout.figures = "0123" "1230" "2301" "3012";
    layout.kinds = {{1}, {2}, {3}, {4}, {2, 16, 0}};
    layout.extra = "set &props.hintTime 0";
    Match3World world(layout);
    world.tick();
    ASSERT_TRUE(world.scene->initialized);
    HoScene* game = world.content.globalScene();
    // Slots of the caller's arrays: each is found in the script that made
    // the call.
    // Locals of a function of the calling scene: they exist only while it
    // runs, in the caller's context.
    HoScriptContext* script = game->script;
    if (script->topBlock == nullptr)
        script->topBlock = script->newBlock(false);
    script->parseScriptText("fun pass %x %y %on %from %to {\n"
                            " call match3_test:match3_fieldInputEnable %x %y %on\n"
                            " call match3_test:match3_changeFigure %from %to %on %on\n}\n",
                            script->topBlock, "test", false);
    script->compile();
    runInScene(game, "call pass 1 2 0 2 16");
    world.tick(3);
    EXPECT_FALSE(world.scene->cellAt(1, 2)->enabled) << world.allMessages();
    EXPECT_EQ(world.at(0, 0)->type, 16);
    // The hint writes into an array the call makes: the caller's own, so it
    // stays when the board's scene is rebuilt.
    runInScene(game, "call match3_test:match3_hintPosition #hint[0] #hint[1] #hint[2]");
    world.runScript("goto_clean match3_test");
    world.tick();
    EValueArray* hint = game->script->getVariable("#hint")->value->getArray();
    ASSERT_NE(hint, nullptr) << "the caller's array outlived the board's script";
    ASSERT_EQ(hint->count, 3);
    const float found = hint->at(0)->numberOr(-1.0f);
    EXPECT_TRUE(found == 0.0f || found == 1.0f) << found;
}

// A kind's looping emitter runs its loop hook while the board is laid out
// (the pre-emit of a placed figure), and the hook rebuilds the scene or
// resets the board: the layout stops, and the board is laid out whole
// again from the tick or from a reset.
TEST(HoScenesMatch3, AHookRebuildingOrResettingTheBoardStopsItsLayout)
{
    HoParticleSystem sparks;  // outlives the world's emitters
    sparks.parse("Q 0 0 1\nE 100\nL 1\n", nullptr, "test");
    sparks.emissionDuration = 1;
    sparks.loopLength = 2;
    HoTexture picture;  // a layer takes a kind's emitter only with its picture
    const struct Case {
        const char* hook;
        bool fromReset;  // laid out by `match3_reset`, else by the tick
    } cases[] = {{"goto_clean match3_test", false}, {"goto_clean match3_test", true},
                 {"call match3_reset &props", false}, {"call match3_reset &props", true},
                 {"call match3_reset", false}, {"call match3_reset", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hook) + (c.fromReset ? ", from a reset" : ", from the tick"));
        Match3Board layout;
        layout.figures = "0123" "1230" "2301" "3012";
        Match3World world(layout, std::string("fun e_emit_started {\n  add ##hooks 1\n  if ##hooks = 1 { ") +
                                      c.hook + " }\n}\n");
        auto sparkle = [&world, &sparks, &picture] {
            ESceneElement* gem = world.scene->findElement("gem1");
            static_cast<HoSceneImage*>(gem->renderable.get())->texture = &picture;
            gem->hasParticles = true;
            gem->particleSystem = &sparks;
            gem->speed.setNumber(1.0f);
        };
        if (c.fromReset) {
            world.tick();
            ASSERT_TRUE(world.scene->initialized) << world.allMessages();
            sparkle();
            world.runScript("call match3_reset &props");
        } else {
            sparkle();
        }
        world.tick(2);
        const EValue* hooks = world.content.globalScene()->script->getVariable("##hooks")->value;
        EXPECT_GE(hooks->numberOr(0.0f), 1.0f) << "the hook ran";
        ASSERT_TRUE(world.scene->initialized) << world.allMessages();
        EXPECT_EQ(world.colours(), "1234/2341/3412/4123");
        EXPECT_EQ(world.scene->boardWalks, 0);
        EXPECT_FALSE(world.scene->layoutStopped());
    }
}
