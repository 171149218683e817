// Visual effects driven through their script commands on a real scene of a
// content: callback timing, supersession, removal from callbacks, the
// motion, wobble, rope, page, explode and appearance effects, and the link,
// unlink and hash commands. Pixels are checked in test_HoEffectsDrawing.cpp.
#include "ContentWorld.h"

#include "Core/HoLiveObjects.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Gameplay/HoRetired.h"
#include "SceneObjects/HoEffectAppearance.h"
#include "SceneObjects/HoEffectBreakUp.h"
#include "SceneObjects/HoEffectMotion.h"
#include "SceneObjects/HoEffectWobble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// A room with elements a, b, c (group "trio") whose script holds the test's
// blocks; step() runs one script tick and one scene tick.
class EffectWorld : public ContentWorld {
public:
    explicit EffectWorld(const std::string& script, const std::string& extra = "")
    {
        addGlobal();
        room = add("room");
        files(room,
              "O a:a.png\nI a.png\nW 100\nH 50\nO b:b.png\nI b.png\nW 20\nH 20\nO c:c.png\nI c.png\nW 20\nH 20\n"
              "C trio\nc a\nc b\nc c\n" +
                  extra,
              script);
        content.globalScene()->load();
        room->load();
        a = room->findElement("a");
        b = room->findElement("b");
        c = room->findElement("c");
        room->tick();
    }

    void run(const char* signal = "go") { onBlock(room, signal)->run(room->script); }
    void step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            tick();
            room->tick();
        }
    }
    static void place(ESceneElement* element, float x, float y)
    {
        element->x.setNumber(x);
        element->y.setNumber(y);
        element->changed = true;
    }

    HoScene* room = nullptr;
    ESceneElement* a = nullptr;
    ESceneElement* b = nullptr;
    ESceneElement* c = nullptr;
};

float num(const EValue& value) { return value.numberOr(-999.0f); }

} // namespace

TEST(HoEffects, ShortEffectsFinishOnTheSecondTickWithoutTickCallbacks)
{
    struct Case {
        const char* time;
        int doneTick;  // the tick whose pass ends the effect
        float tickCallbacks;
    };
    for (const Case& test : {Case{"0", 1, 0}, Case{"0.01", 1, 0}, Case{"-3", 1, 0}, Case{"0.05", 5, 4}}) {
        EffectWorld world(std::string("fun each { add ##ticks 1 }\non go { effect_move $a 10 0 0 ") + test.time +
                          " &each { add ##done 1 } }\n");
        world.run();
        world.step(test.doneTick);
        EXPECT_EQ(world.global("##done"), -1.0f) << test.time << ": the finish waits for the next pass";
        world.step();
        EXPECT_EQ(world.global("##done"), 1.0f) << test.time;
        EXPECT_EQ(world.global("##ticks"), test.tickCallbacks == 0 ? -1.0f : test.tickCallbacks) << test.time;
        EXPECT_EQ(num(world.a->x), 10.0f) << test.time << ": the move arrived";
        world.step(3);
        EXPECT_EQ(world.global("##done"), 1.0f) << test.time << ": finished once";
    }
}

TEST(HoEffects, FunctionCallbacksReceiveTheOwnerAndTheId)
{
    EffectWorld world("fun each %element %id { add ##ticks 1\n set ##ticked %element }\n"
                      "fun done %element %id { set ##who %element\n set ##id %id }\n"
                      "fun bare { add ##bare 1 }\n"
                      "on go { effect_rotate $b 10 0.03 &each &done\n set ##expected #effect_id\n"
                      " effect_rotate $c 10 0 &bare }\n");
    world.run();
    world.step(4);
    HoScriptContext* global = world.content.globalScene()->script;
    EXPECT_EQ(world.global("##ticks"), 2.0f);
    EXPECT_EQ(global->getVariable("##ticked")->value->getElement(), world.b);
    EXPECT_EQ(global->getVariable("##who")->value->getElement(), world.b);
    EXPECT_EQ(world.global("##id"), world.global("##expected"));
    EXPECT_EQ(world.global("##bare"), 1.0f) << "a function without formals is simply called";
}

TEST(HoEffects, IdsBeyondAnyWholeNumberNameNoEffect)
{
    EffectWorld world("on go { effect_rotate $a 30 1\n effect_remove 1000000000000000000000000000000\n"
                      " effect_finish -1000000000000000000000000000000 }\n");
    world.run();
    ASSERT_EQ(world.a->effects.count, 1);
    world.step();
    EXPECT_FALSE(world.a->effects.items[0]->done);
}

TEST(HoEffects, SameTypeSupersedesAndRemoveNeverCallsBack)
{
    EffectWorld world("on go {\n"
                      " effect_rotate $a 90 1 { add ##first 1 }\n"
                      " effect_rotate_to $a 10 0 1 { add ##second 1 }\n"
                      " effect_move $b 5 5 0 1 { add ##removed 1 }\n"
                      " effect_remove #effect_id\n"
                      "}\n");
    world.run();
    EXPECT_EQ(world.b->effects.count, 0);
    world.step();
    EXPECT_EQ(world.global("##first"), 1.0f) << "the superseded rotation finishes a tick later";
    EXPECT_EQ(world.global("##second"), -1.0f);
    world.step(101);
    EXPECT_EQ(world.global("##second"), 1.0f);
    EXPECT_EQ(world.global("##removed"), -1.0f);
}

TEST(HoEffects, CompletionBlocksMayRemoveThemselvesAndTheirSiblings)
{
    EffectWorld world("on go {\n"
                      " effect_move $a 10 10 0 0.02 { add ##a_done 1\n effect_remove #effect_id\n"
                      "  effect_remove ##sibling\n effect_finish ##sibling }\n"
                      " effect_rotate $a 10 0.05 { add ##b_done 1 }\n"
                      " set ##sibling #effect_id\n"
                      " effect_rotate $b 10 0.02 { add ##c_done 1\n effect_remove ##later }\n"
                      " effect_rotate $b 10 0.02 { add ##d_done 1 }\n"
                      " set ##later #effect_id\n"
                      "}\n");
    world.run();
    world.step(10);
    EXPECT_EQ(world.global("##a_done"), 1.0f);
    EXPECT_EQ(world.global("##b_done"), -1.0f) << "removed by its sibling's completion";
    EXPECT_EQ(world.a->effects.count, 0);
    EXPECT_EQ(world.global("##c_done"), 1.0f) << "superseded by the later rotation";
    EXPECT_EQ(world.global("##d_done"), -1.0f) << "removed, in the same pass, by the first one's completion";
    EXPECT_EQ(world.b->effects.count, 0);
}

TEST(HoEffects, GroupMoveCallsBackOncePerMemberWithItsElement)
{
    EffectWorld world("on go { effect_move $$trio 100 50 0 0.02 { add ##count 1\n move #effect_element 7 8 } }\n");
    const uint32_t firstId = HoEffect::peekNextId();
    world.run();
    EXPECT_EQ(HoEffect::peekNextId(), firstId + 3);
    EXPECT_EQ(world.room->script->getVariable("#effect_id")->value->numberOr(-1), static_cast<float>(firstId + 2));
    world.step(3);
    EXPECT_EQ(world.global("##count"), 3.0f);
    for (ESceneElement* member : {world.a, world.b, world.c}) {
        EXPECT_TRUE(member->holdPosition);
        EXPECT_EQ(member->heldX, 7.0f) << member->name;
        EXPECT_EQ(member->heldY, 8.0f) << member->name;
    }
}

TEST(HoEffects, MoveArrivesOnItsLastTickAndCallsBackOnTheNext)
{
    EffectWorld world("on go { effect_move $a 200 100 0 1 { add ##done 1 } }\n"
                      "on bent { effect_move $b 100 0 40 1 }\non bent_back { effect_move $c 100 0 -40 1 }\n");
    for (ESceneElement* element : {world.a, world.b, world.c})
        EffectWorld::place(element, 0, 0);
    world.step();
    world.run();
    world.run("bent");
    world.run("bent_back");
    world.step(50);
    EXPECT_NEAR(world.a->heldX, 100.0f, 0.01f) << "a straight line, half way";
    EXPECT_NEAR(world.a->heldY, 50.0f, 0.01f);
    EXPECT_GT(world.b->heldY * world.c->heldY, -1e9f);
    EXPECT_LT(world.b->heldY * world.c->heldY, 0.0f) << "opposite offsets bend to opposite sides";
    world.step(50);
    EXPECT_EQ(world.a->heldX, 200.0f);
    EXPECT_EQ(world.a->heldY, 100.0f);
    EXPECT_EQ(world.global("##done"), -1.0f);
    world.step();
    EXPECT_EQ(world.global("##done"), 1.0f);
}

TEST(HoEffects, RotateToTurnsTheChosenWayByLessThanATurn)
{
    struct Case {
        float start;
        const char* arguments;  // target, direction
        float end;
        float firstStep;
    };
    const Case cases[] = {
        // The first tick spreads the turn over the 99 ticks left.
        {350, "10 0", 370, 20 / 99.0f},
        {350, "10 1", 10, -340 / 99.0f},
        {0, "720 0", 0, 0},
        {0, "-90 0", 270, 270 / 99.0f}};
    for (const Case& test : cases) {
        EffectWorld world(std::string("on go { effect_rotate_to $a ") + test.arguments + " 1 }\n");
        world.a->angle.setNumber(test.start);
        world.run();
        world.step();
        EXPECT_NEAR(world.a->heldAngle - test.start, test.firstStep, 0.01f) << test.arguments;
        world.step(110);
        EXPECT_NEAR(num(world.a->angle), test.end, 0.05f) << test.arguments;
    }
}

TEST(HoEffects, RotateAroundEndsTurnedAboutTheCentre)
{
    EffectWorld world("on go { effect_rotate_around $a 100 100 90 1 0.5 }\non still { effect_rotate_around $b 0 0 45 "
                      "0 0 }\n");
    EffectWorld::place(world.a, 200, 100);
    world.a->angle.setNumber(30);
    world.step();
    world.run();
    world.run("still");
    world.step(60);
    EXPECT_NEAR(num(world.a->x), 100.0f, 0.01f);
    EXPECT_NEAR(num(world.a->y), 200.0f, 0.01f);
    EXPECT_NEAR(num(world.a->angle), -60.0f, 0.01f);
    EXPECT_EQ(world.b->effects.count, 0) << "an orbit of no time ends at once";
}

TEST(HoEffects, StretchTilesAndTheirCut)
{
    float cut = 0;
    EXPECT_EQ(HoEffectStretch::tileCount(1000, 98, cut), 10);
    EXPECT_NEAR(cut, 20.0f / 98.0f, 1e-4f);
    EXPECT_EQ(HoEffectStretch::tileCount(100000, 98, cut), 500);
    EXPECT_NEAR(cut, 40.0f / 98.0f, 1e-3f);
    EXPECT_EQ(HoEffectStretch::tileCount(980, 98, cut), 10);
    EXPECT_EQ(cut, 0.0f);
    EXPECT_EQ(HoEffectStretch::tileCount(INFINITY, INFINITY, cut), 0) << "no number of tiles at all";
}

TEST(HoEffects, TickDrivesANumberAndEndsOnText)
{
    EffectWorld world("on go { set ##v 10\n effect_tick ##v 20 0.1 { add ##done 1 } }\n"
                      "on text { set ##t hello\n effect_tick ##t 20 1 { add ##text_done 1 } }\n");
    world.run();
    world.run("text");
    world.step(5);
    EXPECT_NEAR(world.global("##v"), 15.0f, 1e-4f);
    world.step(5);
    EXPECT_NEAR(world.global("##v"), 20.0f, 1e-4f);
    EXPECT_EQ(world.global("##text_done"), 1.0f);
    EXPECT_STREQ(world.content.globalScene()->script->getVariable("##t")->value->getText(), "hello");
}

TEST(HoEffects, WobbleOnceEndsOnTick152AndRestoresTheScale)
{
    EffectWorld world("on go { effect_wobble_once $a\n effect_wobble_once $a }\n");
    world.a->sx.setNumber(1.5f);
    world.run();
    ASSERT_EQ(world.a->effects.count, 1) << "a second one is ignored";
    world.step(151);
    EXPECT_FALSE(world.a->effects.items[0]->done);
    EXPECT_NE(num(world.a->sx), 1.5f);
    world.step();
    EXPECT_TRUE(world.a->effects.items[0]->done);
    world.step();
    EXPECT_EQ(world.a->effects.count, 0);
    EXPECT_EQ(num(world.a->sx), 1.5f);
    EXPECT_FALSE(HoEffectWobbleOnce::isRunningOn(world.a));
}

TEST(HoEffects, WobbleOnceTakesAnyPhaseStep)
{
    for (float step : {3.0e9f, -3.0e30f, INFINITY, NAN}) {
        SCOPED_TRACE(step);
        EffectWorld world("on go { effect_wobble_once $a }\n");
        world.run();
        ASSERT_EQ(world.a->effects.count, 1);
        auto* wobble = static_cast<HoEffectWobbleOnce*>(world.a->effects.items[0]);
        wobble->phaseStep = step;
        world.step(3);
        EXPECT_LE(std::fabs(wobble->phase), 360.0f) << "within one turn";
        EXPECT_TRUE(std::isfinite(num(world.a->sx)));
    }
}

TEST(HoEffects, WobbleSwellsWidthThenHeight)
{
    EffectWorld world("on go { effect_wobble $a }\n");
    world.run();
    world.step(36);
    EXPECT_GE(world.a->width, 107.0f);
    EXPECT_EQ(world.a->height, 50.0f);
    world.step(36);
    EXPECT_GE(world.a->height, 57.0f);
}

TEST(HoEffects, RopeHangsBetweenItsControlElements)
{
    EffectWorld world("on go { effect_rope $a 200 3 }\non loose { effect_rope $c 200 3 }\n");
    EffectWorld::place(world.b, 100, 100);
    EffectWorld::place(world.c, 300, 100);
    world.step();
    world.a->getNamedValue("rope_control_01", true)->value.setElement(world.b);
    world.a->getNamedValue("rope_control_03", true)->value.setElement(world.c);
    world.run();
    world.run("loose");
    world.step(2);
    auto* rope = static_cast<HoEffectRope*>(world.a->effects.items[0]);
    ASSERT_EQ(rope->samples.count, 50);
    EXPECT_NEAR(rope->samples.items[0].x, 100.0f, 0.01f);
    EXPECT_NEAR(rope->samples.items[0].y, 100.0f, 0.01f);
    EXPECT_NEAR(rope->samples.items[49].x, 300.0f, 0.01f);
    EXPECT_GT(rope->samples.items[25].y, 100.01f) << "the middle sags";
    auto* loose = static_cast<HoEffectRope*>(world.c->effects.items[0]);
    EXPECT_GT(loose->masses[0].y, 1000.0f) << "without controls the rope falls";
}

TEST(HoEffects, RopeSampleCountFollowsPiecesCountWithinItsBounds)
{
    // At least one sample a point mass; a count past what the curve's
    // budget leaves is held there.
    const struct {
        const char* value;
        int samples;
    } cases[] = {{"2", 3}, {"80.7", 80}, {"'many'", 50}, {"3000000000", 15789}, {"-3000000000", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EffectWorld world(std::string("on go {\n set e'a.pieces_count ") + c.value + "\n effect_rope $a 200 3\n}\n");
        world.run();
        ASSERT_EQ(world.a->effects.count, 1);
        EXPECT_EQ(static_cast<HoEffectRope*>(world.a->effects.items[0])->samples.count, c.samples);
    }
}

TEST(HoEffects, RopeCurveWorkStaysWithinATick)
{
    // Points past the most are cut to it, so the first tick's settling
    // costs at most kMaxSettleWork; samples are cut so the curve through
    // the points costs at most kMaxCurveSteps a tick; each cut is a script
    // error at the command's line.
    const struct {
        const char* points;
        const char* pieces;
        int pointCount;
        int samples;
        const char* error;
    } cases[] = {
        {"99", "200", 99, 200, nullptr},
        {"100", "2500", 100, 2500, nullptr},  // the curve is linear in its points
        {"101", "101", 100, 101, "101 points are too many; the rope has 100"},
        {"1000", "1000", 100, 1000, "1000 points are too many; the rope has 100"},
        {"3", "100000", 3, 15789, "100000 pieces over 3 points are too many; drawn as 15789"},
        {"5000", "0", 100, 100, "5000 points are too many; the rope has 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        EffectWorld world(std::string("on go {\n set e'a.pieces_count ") + c.pieces + "\n effect_rope $a 200 " +
                          c.points + "\n}\n");
        world.run();
        ASSERT_EQ(world.a->effects.count, 1);
        auto* rope = static_cast<HoEffectRope*>(world.a->effects.items[0]);
        EXPECT_EQ(rope->pointCount, c.pointCount);
        EXPECT_EQ(rope->samples.count, c.samples);
        EXPECT_LE(rope->samples.count * (rope->pointCount + HoEffectRope::kSampleSteps), HoEffectRope::kMaxCurveSteps);
        EXPECT_LE(static_cast<long long>(rope->pointCount) * HoEffectRope::kSettleSteps,
                  HoEffectRope::kMaxSettleWork);
        if (c.error) {
            EXPECT_NE(world.allMessages().find(std::string("line 3: effect_rope: ") + c.error), std::string::npos)
                << world.allMessages();
        } else {
            EXPECT_EQ(world.allMessages().find("effect_rope"), std::string::npos) << world.allMessages();
        }
    }
}

TEST(HoEffects, ChangePageStripZeroReachesPiOnItsSixtyFirstStep)
{
    EffectWorld world("");
    HoEffectChangePage page(world.a, world.b, world.c, true);
    for (int i = 0; i < 60; ++i)
        page.advanceStrips(0.2f);
    EXPECT_LT(page.strips[0].angle, 3.1415927f);
    page.advanceStrips(0.2f);
    EXPECT_EQ(page.strips[0].angle, 3.1415927f);
    EXPECT_FALSE(page.done);
    page.advanceStrips(0.2f);
    EXPECT_EQ(page.strips[7].angle, 3.1415927f) << "seven strips snap flat per tick";
    EXPECT_LT(page.strips[8].angle, 3.1415927f);
    for (int i = 0; i < 40 && !page.done; ++i)
        page.advanceStrips(0.2f);
    EXPECT_TRUE(page.done);
}

TEST(HoEffects, ExplodePartsRunWhileBelowTheFloatAndHashNamesRise)
{
    EffectWorld world("on go { hash $s\n hash $t\n set $s.parts 2.5 }\n");
    world.run();
    HoScriptFunction* s = world.room->script->getVariable("$s")->value->getFunction();
    HoScriptFunction* t = world.room->script->getVariable("$t")->value->getFunction();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(t, nullptr);
    const std::string first = s->name, second = t->name;
    ASSERT_EQ(first.rfind("__hash__", 0), 0u);
    EXPECT_EQ(std::stoi(second.substr(8)), std::stoi(first.substr(8)) + 1);

    HoEffectExplode* explode = HoEffectExplode::create(world.a, s, 1.0f);
    EXPECT_EQ(explode->particles.count, 9);
    delete explode;
}

TEST(HoEffects, HoverMovesTheHighlightToItsLevel)
{
    struct Case {
        const char* command;
        float level;
    };
    for (const Case& test : {Case{"effect_hoverin_fx $a 0.3 1", 1}, Case{"effect_hoverin_fx $a 0.3 0.5", 0.5f},
                             Case{"effect_hoverin_fx $a 0.3 2", 1}, Case{"effect_hoverout_fx $a 0.3", 0}}) {
        EffectWorld world(std::string("on go { ") + test.command + " { add ##done 1 } }\n");
        world.a->highlight.setNumber(0.25f);
        world.run();
        world.step(29);
        EXPECT_NE(num(world.a->highlight), test.level) << test.command;
        world.step();
        EXPECT_NEAR(num(world.a->highlight), test.level, 1e-5f) << test.command;
        world.step();
        EXPECT_EQ(world.global("##done"), 1.0f) << test.command;
    }
}

TEST(HoEffects, GhostVanishShrinksThenSnapsTheScaleBack)
{
    EffectWorld world("on go { effect_ghostout_fx $a 1 { add ##done 1 } }\n");
    const int before = world.room->elements().count;
    world.run();
    EXPECT_EQ(world.room->effectCopies.count, 2) << "two glowing copies";
    world.step(50);
    EXPECT_NEAR(world.a->heldScaleX, 0.75f, 0.01f);
    world.step(50);
    EXPECT_FALSE(world.a->holdScaleX);
    EXPECT_EQ(num(world.a->sx), 1.0f);
    world.step();
    EXPECT_EQ(world.global("##done"), 1.0f);
    EXPECT_EQ(world.room->elements().count, before);
    EXPECT_EQ(world.room->effectCopies.count, 0);
}

TEST(HoEffects, GhostAndHoverReportWhatTheyCannotDo)
{
    EffectWorld world("on go { effect_ghostin 1 1\n effect_hoverin $$trio 1\n effect_ghostin $d 1 }\n",
                      "O d\n");
    world.run();
    EXPECT_TRUE(world.hasMessage({"ERROR: First parameter is not element or group"}));
    EXPECT_TRUE(world.hasMessage({"ERROR: First parameter is not element"}));
    EXPECT_TRUE(world.hasMessage({"ERROR: effect_ghostin it is not created"}));
}

TEST(HoEffects, ShineWithoutLoopIsDoneOnTick1265)
{
    EffectWorld world("on go { effect_shine $a 0 0.25 0.5 }\non stop { effect_shine $a 0 0 }\n");
    const int before = world.room->elements().count;
    world.run();
    ASSERT_EQ(world.a->effects.count, 1);
    world.step(1264);
    EXPECT_FALSE(world.a->effects.items[0]->done);
    world.step();
    EXPECT_TRUE(world.a->effects.items[0]->done);
    world.step();
    EXPECT_EQ(world.a->effects.count, 0);
    EXPECT_EQ(num(world.a->a), 1.0f);
    EXPECT_EQ(world.room->elements().count, before);

    world.run();
    world.run("stop");
    EXPECT_EQ(world.a->effects.count, 0) << "a shine of speed 0 stops the running one";
    EXPECT_EQ(world.room->elements().count, before);
}

TEST(HoEffects, ExecuteImmediatelyRunsTimedBlocksAtOnceAndStopsReArming)
{
    EffectWorld world("fun again { after 1 { add ##rounds 1\n call &again } }\n"
                      "on go { execute_immediately { after 2 { add ##ran 1\n after 3 { add ##ran 1 } } } }\n"
                      "on forever { execute_immediately { call &again } }\n");
    world.run();
    EXPECT_EQ(world.global("##ran"), 2.0f);
    world.run("forever");
    EXPECT_EQ(world.global("##rounds"), 1000.0f);
    EXPECT_TRUE(world.hasMessage({"execute_immediately"}));
}

TEST(HoEffects, LinkKeepsTheDrawnPoseAndUnlinkRestoresIt)
{
    EffectWorld world("on go { link_element $b $a }\non back { unlink_element $b }\n"
                      "on loop { link_element $a $b }\n");
    EffectWorld::place(world.a, 100, 100);
    world.a->angle.setNumber(90);
    world.a->sx.setNumber(2);
    world.a->sy.setNumber(2);
    EffectWorld::place(world.b, 150, 120);
    world.b->angle.setNumber(10);
    world.step();
    const ESceneElementTransform before = world.b->transform;
    world.run();
    EXPECT_EQ(world.b->parent, world.a);
    EXPECT_NEAR(num(world.b->angle), -80.0f, 1e-4f);
    EXPECT_NEAR(num(world.b->sx), 0.5f, 1e-6f);
    world.step();
    EXPECT_NEAR(num(world.b->transform.absX), num(before.absX), 0.01f);
    EXPECT_NEAR(num(world.b->transform.absY), num(before.absY), 0.01f);
    EXPECT_NEAR(num(world.b->transform.absAngle), num(before.absAngle), 0.01f);
    EXPECT_NEAR(num(world.b->transform.scaleX), 1.0f, 1e-5f);

    world.run("loop");
    EXPECT_EQ(world.a->parent, nullptr) << "a parent cannot become its child's child";
    EXPECT_TRUE(world.hasMessage({"link_element"}));

    const float absX = num(world.b->transform.absX), absY = num(world.b->transform.absY);
    world.run("back");
    EXPECT_EQ(world.b->parent, nullptr);
    EXPECT_EQ(num(world.b->x), absX);
    EXPECT_EQ(num(world.b->y), absY);
}

TEST(HoEffects, LinkAndUnlinkKeepTheDrawnDepth)
{
    struct Depth {
        float z, offsetZ;
        bool held;  // pinned by a command: heldZ wins over z
    };
    struct Case {
        const char* name;
        Depth parent, child;
        bool childInherits;
        bool childStartsUnderC;  // c at depth 4 is its parent before the link
    };
    const Case cases[] = {
        {"child above its parent", {10, 0, false}, {12, 0, false}, true, false},
        {"child below its parent", {10, 0, false}, {7, 0, false}, true, false},
        {"offsets on both", {10, 3, false}, {12, 5, false}, true, false},
        {"both depths pinned", {10, 3, true}, {12, 5, true}, true, false},
        {"moved from another parent", {10, 0, false}, {12, 2, false}, true, true},
        {"child keeps its own depth", {10, 0, false}, {12, 0, false}, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EffectWorld world("on go { link_element $b $a }\non back { unlink_element $b }\n");
        auto setDepth = [](ESceneElement* element, const Depth& depth) {
            element->z.setNumber(depth.z);
            element->offsetZ.setNumber(depth.offsetZ);
            element->holdDepth = depth.held;
            element->heldZ = depth.z;
        };
        setDepth(world.a, test.parent);
        setDepth(world.b, test.child);
        world.b->inherit[kInheritDepth] = test.childInherits;
        world.c->z.setNumber(4);
        if (test.childStartsUnderC)
            world.b->parent = world.c;
        // Only changed elements are placed again; twice, so that b sees c's
        // new depth whatever their order.
        for (int pass = 0; pass < 2; ++pass) {
            for (ESceneElement* e : {world.a, world.b, world.c})
                e->changed = true;
            world.step();
        }
        const float drawn = world.b->worldDepth;
        ASSERT_EQ(drawn, test.child.z + test.child.offsetZ + (test.childStartsUnderC ? 4.0f : 0.0f));

        world.run();
        ASSERT_EQ(world.b->parent, world.a);
        world.step();
        EXPECT_EQ(world.b->worldDepth, drawn) << "linked";
        EXPECT_EQ(world.a->worldDepth, test.parent.z + test.parent.offsetZ) << "the parent stays";

        world.run("back");
        ASSERT_EQ(world.b->parent, nullptr);
        world.step();
        EXPECT_EQ(world.b->worldDepth, drawn) << "unlinked";
        EXPECT_EQ(num(world.b->z), test.child.z + (test.childStartsUnderC ? 4.0f : 0.0f));
    }
}

TEST(HoEffects, EffectsThatCannotWorkStillFinishOnce)
{
    // Done at once (no loaded picture, at the target already, finished
    // twice in one tick): the next pass finishes them. With no time: the
    // first tick ends it, the second finishes it.
    struct Case {
        const char* commands;
        int finishTick;
    };
    const Case cases[] = {
        {"effect_sand $a 1 4 10 { add ##done 1 }", 1},
        {"effect_hoverout_fx $a 1 { add ##done 1 }", 1},
        {"effect_rotate $a 30 1 { add ##done 1 }\n effect_finish #effect_id\n effect_finish #effect_id", 1},
        {"effect_blackhole $a 0 0 0 { add ##done 1 }", 2},
    };
    for (const Case& test : cases) {
        EffectWorld world(std::string("on go { ") + test.commands + " }\n");
        world.a->highlight.setNumber(0.0f);
        EffectWorld::place(world.a, 10, 20);
        world.step();
        world.run();
        world.step(test.finishTick - 1);
        EXPECT_EQ(world.global("##done"), -1.0f) << test.commands;
        world.step();
        EXPECT_EQ(world.global("##done"), 1.0f) << test.commands;
        world.step(2);
        EXPECT_EQ(world.global("##done"), 1.0f) << test.commands;
        EXPECT_EQ(num(world.a->x), 10.0f) << test.commands;
        EXPECT_EQ(num(world.a->angle), 0.0f) << test.commands;
        EXPECT_EQ(world.a->currentEffect, nullptr) << test.commands;
    }
}

// Closing a scene runs its elements' pending callbacks over the elements of
// the moment. One of them ends a shine, whose copy element (listed after it)
// goes at once: the copy is passed over, not read or written once freed
// (shown under AddressSanitizer).
TEST(HoEffects, ClosingPassesOverCopiesThatAnEarlierCallbackEnded)
{
    EffectWorld world("on go { effect_shine $a 0 0.25 0.5 }\non stop { effect_shine $a 0 0\n add ##stopped 1 }\n");
    world.run();
    ASSERT_EQ(world.room->effectCopies.count, 1) << "the shine's copy";
    world.b->fadeEndClosure = ContentWorld::closureOf(world.room, "stop");

    world.room->onClosed();
    EXPECT_EQ(world.global("##stopped"), 1.0f);
    EXPECT_EQ(world.a->effects.count, 0);
    EXPECT_EQ(world.room->effectCopies.count, 0);
}

// The copies a shine or a ghost adds are drawn with the scene but out of
// scripts' reach: no name, element walk or main group finds them, so no
// group, value or track keeps one past its effect (a copy found by
// elements_by_name and put into a group was read once freed by the next
// `show` of the group, shown under AddressSanitizer).
TEST(HoEffects, CopiesOfEffectsAreOutOfScriptsReach)
{
    EffectWorld world("on go { effect_shine $a 0 0.25 0.5\n effect_ghostout_fx $b 1 { } }\n"
                      "on reach {\n elements_by_name ##as a 1\n elements_by_name ##bs b 1\n"
                      " for_each %e ##as {\n  group_add %e $$shelf\n }\n"
                      " for_each %e ##bs {\n  group_add %e $$shelf\n }\n"
                      " get_scene #s room\n for_each %e #s.main_group {\n  add ##members 1\n }\n}\n"
                      "on look { show $$shelf }\n",
                      "C shelf\nc c\n");
    const int before = world.room->elements().count;
    world.run();
    EXPECT_EQ(world.room->effectCopies.count, 3) << "the shine's copy and the ghost's two";
    EXPECT_EQ(world.room->elements().count, before);
    EXPECT_EQ(world.room->findElement("a"), world.a);
    world.step();
    world.run("reach");
    ESceneGroup* shelf = world.room->findGroup("shelf");
    EXPECT_EQ(shelf->memberList().count, 3) << world.allMessages();
    for (ESceneElement* member : shelf->memberList())
        EXPECT_FALSE(world.room->effectCopies.contains(member)) << member->name;
    EXPECT_EQ(world.global("##members"), static_cast<float>(before));

    world.a->removeEffect(world.a->effects.items[0]);
    world.b->removeEffect(world.b->effects.items[0]);
    EXPECT_EQ(world.room->effectCopies.count, 0);
    world.step();  // the frame ends: the copies are freed
    world.run("look");
    world.step();
    EXPECT_EQ(shelf->memberList().count, 3);
}

// A ghost over the main group ghosts each member listed when it started,
// once: its copies join no list the walk reads (each ghost appended two to
// the very list walked, read past its storage once it grew, shown under
// AddressSanitizer).
TEST(HoEffects, AGhostOverTheMainGroupGhostsEachMemberOnce)
{
    std::string clones;
    for (int i = 0; i < 40; ++i)
        clones += " clone_element $a copy\n";
    EffectWorld world("on go {\n get_scene #s room\n" + clones + " effect_ghostout #s.main_group 1 { }\n}\n");
    world.run();
    int ghosts = 0;
    for (ESceneElement* element : world.room->elements()) {
        const int expected = element->renderable != nullptr ? 1 : 0;
        EXPECT_EQ(element->effects.count, expected) << element->name;
        ghosts += expected;
    }
    EXPECT_EQ(ghosts, 43) << "a, b, c and the forty clones";
    EXPECT_EQ(world.room->effectCopies.count, 2 * ghosts);
    // The copies that end within one pass (as the content's tick opens) are
    // swept together as it ends: one walk over the holders, not one a copy.
    std::uint64_t mostSweepsInAPass = 0;
    for (int i = 0; i < 200 && world.room->effectCopies.count > 0; ++i) {
        const std::uint64_t before = world.content.retirements();
        {
            HoLifetimeBusy pass(&world.content);
            world.room->tick();
        }
        world.tick();
        mostSweepsInAPass = std::max(mostSweepsInAPass, world.content.retirements() - before);
    }
    EXPECT_EQ(world.room->effectCopies.count, 0);
    EXPECT_LE(mostSweepsInAPass, 2u) << "86 copies end in one frame";
}

// The copies that end within one pass go with their own pictures in walks
// over the kept references that do not grow with their number: the pass's
// sweep takes the pictures too, so their free walks no more.
TEST(HoEffects, GhostCopiesGoWithTheirPicturesWithoutAWalkEach)
{
    auto walksToFree = [](int clones) {
        std::string script = "on go {\n get_scene #s room\n";
        for (int i = 0; i < clones; ++i)
            script += " clone_element $a copy\n";
        EffectWorld world(script + " effect_ghostout #s.main_group 1 { }\n}\n");
        world.run();
        EXPECT_EQ(world.room->effectCopies.count, 2 * (clones + 3)) << world.allMessages();
        const std::size_t before = keptrefs::walks();
        for (int i = 0; i < 200 && world.room->effectCopies.count > 0; ++i) {
            {
                HoLifetimeBusy pass(&world.content);
                world.room->tick();
            }
            world.tick();
        }
        EXPECT_EQ(world.room->effectCopies.count, 0);
        return keptrefs::walks() - before;
    };
    EXPECT_EQ(walksToFree(5), walksToFree(30));
}

// A copy that goes leaves the draw list in order: an element linked after
// it stays behind its parent (the last one was moved into the copy's place).
TEST(HoEffects, ACopyLeavesTheDrawListInOrder)
{
    EffectWorld world("on go { effect_shine $a 0 0.25 0.5\n link_element $c $b\n link_element $b $a }\n");
    world.run();
    ASSERT_EQ(world.c->parent, world.b) << world.allMessages();
    ASSERT_EQ(world.b->parent, world.a);
    world.a->removeEffect(world.a->effects.items[0]);
    const EArray<ESceneElement*>& drawn = world.room->drawList;
    EXPECT_LT(drawn.indexOf(world.a), drawn.indexOf(world.b));
    EXPECT_LT(drawn.indexOf(world.b), drawn.indexOf(world.c));
    world.step();
}

// A scene rebuilt by goto_clean while a shine runs on one of its elements:
// the shine gives its owner back and takes its copy away at once, not when
// the old elements are freed at the end of the frame (their pictures went
// first and were written once freed, shown under the sanitizers).
TEST(HoEffects, AShineOfARebuiltSceneEndsBeforeItsElementsGo)
{
    EffectWorld world("on go { effect_shine $a 0 0.25 0.5 }\non clean { goto_clean room }\n");
    const int before = world.room->elements().count;
    world.run();
    world.step();
    ESceneElement* oldA = world.a;
    world.run("clean");
    EXPECT_EQ(oldA->effects.count, 0);
    EXPECT_EQ(world.room->elements().count, before) << "the rebuilt scene, without the old copy";
    world.step(2);
}

// The lifetime check knows effects and the copies a shine adds: a holder
// that keeps one is fine while it runs, and stops the run once the shine
// ended, naming the holder and the dead object.
TEST(HoEffectsDeathTest, AReferenceKeptToAnEndedShineOrItsCopyStopsTheRun)
{
    if (!liveobjects::kChecked)
        GTEST_SKIP() << "the lifetime check is built in the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        HoRefKind kind;
        const char* message;
    } cases[] = {
        {HoRefKind::effect, "a test holder \\(its shine\\) keeps a reference to a dead effect"},
        {HoRefKind::element, "a test holder \\(its shine\\) keeps a reference to a dead element \"a\""},
    };
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                EffectWorld world("on go { effect_shine $a 0 0.25 0.5 }\non stop { effect_shine $a 0 0 }\n");
                world.run();
                auto* shine = static_cast<HoEffectShine*>(world.a->effects.items[0]);
                const void* kept = c.kind == HoRefKind::effect ? static_cast<const void*>(shine)
                                                               : static_cast<const void*>(shine->copy.element);
                world.content.addHolderRow("a test holder", [&c, kept](HoContent&, HoReferenceVisitor& visitor) {
                    visitor.reference("its shine", c.kind, kept, [] {});
                });
                world.step();
                world.run("stop");
                world.tick();
            },
            c.message);
    }
}

// A stretch between elements of another scene, a page turn showing another
// scene's pictures: when that scene unloads, each effect ends rather than
// keep its freed elements and pictures.
TEST(HoEffects, EffectsAimedAtAnotherScenesElementsEndWhenItUnloads)
{
    enum class Kind { kStretch, kFrontPage, kBackPage };
    for (Kind kind : {Kind::kStretch, Kind::kFrontPage, Kind::kBackPage}) {
        SCOPED_TRACE(static_cast<int>(kind));
        EffectWorld world("");
        HoScene* side = world.add("side");
        world.files(side, "O post\nW 20\nH 20\nO pin\nW 20\nH 20\n", "");
        side->load();
        ESceneElement* post = side->findElement("post");
        ESceneElement* pin = side->findElement("pin");
        HoEffect* effect = nullptr;
        switch (kind) {
        case Kind::kStretch: effect = new HoEffectStretch(world.a, post, pin); break;
        case Kind::kFrontPage: effect = new HoEffectChangePage(world.a, post, world.b, true); break;
        case Kind::kBackPage: effect = new HoEffectChangePage(world.a, world.b, pin, false); break;
        }
        world.a->addEffect(effect);
        world.step(3);
        ASSERT_EQ(world.a->effects.count, 1);

        side->unload();
        world.step(2);
        EXPECT_EQ(world.a->effects.count, 0);
    }
}

TEST(HoEffects, AnEffectRestartedByItsOwnCallbacksTakesOverOnTheNextPass)
{
    // Each tick the running move starts its successor, which supersedes it:
    // one call and one finish a tick, never more than the two on the list.
    EffectWorld world("fun again { add ##calls 1\n effect_move $a 600 400 0 0.3 &again &fin }\n"
                      "fun fin { add ##fins 1 }\n"
                      "on go { effect_move $a 600 400 0 0.3 &again &fin }\n");
    world.run();
    world.step(5);
    EXPECT_EQ(world.global("##calls"), 5.0f);
    EXPECT_EQ(world.global("##fins"), 4.0f);
    EXPECT_EQ(world.a->effects.count, 2);

    // Both callbacks start a successor: each finish starts one more effect
    // that ends the one before, so the script adds an effect a tick, and
    // every pass still ends.
    EffectWorld both("fun again { add ##calls 1\n effect_move $a 600 400 0 0.3 &again &again }\n"
                     "on go { effect_move $a 600 400 0 0.3 &again &again }\n");
    both.run();
    both.step(4);
    EXPECT_EQ(both.global("##calls"), 10.0f);
    EXPECT_EQ(both.a->effects.count, 5);
}
