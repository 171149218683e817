// Animation and fade commands on a real scene: the animation ranges they
// start, what each adds to the content's blocking wait, their completion
// blocks, Bézier curves laid as tracks, fades and inversions.
#include "ElementWorld.h"

#include "SceneObjects/ESceneElementProperty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The room's variable name holds an array of the given numbers.
void setNumbers(ElementWorld& world, const char* name, const std::vector<float>& numbers)
{
    // The commands read the variable only when they run, so this is called after the world is
    // built and before run(). Each call puts a fresh array in the variable, which lets one test
    // swap curves between runs.
    HoScriptContext* script = world.room->script;
    EValueArray* array = script->arrayPool.alloc(1);
    for (float number : numbers) {
        EValue* slot = script->newSceneValue();
        slot->setNumber(number);
        array->add(slot);
    }
    script->getVariable(name)->value->setArray(array);
}

// The x, y pairs of count points along the diagonal.
std::vector<float> diagonal(int count)
{
    // The last point is (count - 1, count - 1): diagonal(33) gives 66 numbers and ends in 32, 32.
    std::vector<float> points;
    for (int i = 0; i < count; ++i)
        points.insert(points.end(), {static_cast<float>(i), static_cast<float>(i)});
    return points;
}

// Counts only the tracks that drive this element, so a test can compare before and after a command
// whatever tracks other elements have.
int tracksOf(HoScene* scene, ESceneElement* element)
{
    int count = 0;
    for (ESceneElementProperty* track : scene->tracks)
        count += track->element == element ? 1 : 0;
    return count;
}

} // namespace

// Script seconds become negative hundredths: "1 3" runs from -100 down to -300. A speed of 0 is
// raised to 0.01. The timed group's 2:4 are tenths, so 2 becomes 20 hundredths and the range is
// -20 to -40.
TEST(HoAnimationCommands, AnimateRangesAndWhatTheCommandItselfBlocks)
{
    struct Case {
        const char* script;
        int from;
        int to;
        float speed;
        int blockedAtOnce;
    };
    const Case cases[] = {
        {"animate $a 0 2 1", 0, -200, 1.0f, 0},  // the running animation blocks from the next tick
        {"animate $a 1 3", -100, -300, 1.0f, 1},
        {"animate_fx $a 1 3", -100, -300, 1.0f, 0},
        {"animate $a 0.5", -50, -50, 1.0f, 1},  // only a start: a jump to that time
        {"animate $a 1 3 0", -100, -300, 0.01f, 1},
        {"animate $$pair 1 3", -100, -300, 1.0f, 2},  // one per member
        {"animate $$timed 2", -20, -40, 2.0f, 0},     // the group's own range in tenths, slot 1 the speed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new world for each case, so that neither blocking counts nor animation state carry
        // over. The second argument adds the timed group, with a as its member, for the last case.
        ElementWorld world(c.script, "C timed:2:4\nc a\n");
        world.run();
        // Read before any tick, so the count holds only what the command itself added; a running
        // animation adds its own share as the room ticks.
        EXPECT_EQ(world.content.blockingCount(), c.blockedAtOnce);
        EXPECT_TRUE(world.a->animationActive);
        EXPECT_EQ(world.a->animateFrom, c.from);
        EXPECT_EQ(world.a->animateTo, c.to);
        EXPECT_FLOAT_EQ(world.a->animationSpeed, c.speed);
        // The element stands at the start of its range as soon as the command returns, without
        // waiting for a tick.
        EXPECT_EQ(world.a->currentTime, static_cast<float>(c.from));
        EXPECT_TRUE(world.a->referenced);
    }
}

TEST(HoAnimationCommands, APlainAnimationBlocksWhileItRunsAndThenRunsItsBlock)
{
    ElementWorld world("animate $a 0 2 1 { set $done 1 }");
    world.run();
    world.room->tick();
    EXPECT_EQ(world.content.blockingCount(), 1) << "the element's tick counts the running animation";
    // One tick has already run, so counting from 1 makes 200 in all: 2 seconds at speed 1, a
    // hundredth per tick, end exactly at -200.
    for (int i = 1; i < 200; ++i)
        world.room->tick();
    EXPECT_EQ(world.a->currentTime, -200.0f);
    EXPECT_FALSE(world.a->animationActive);
    // number() gives -1 while nothing has set the variable. The room's tick finishes the animation
    // but leaves its block waiting; world.tick() is what runs it.
    EXPECT_EQ(world.number("$done"), -1.0f) << "queued, not yet run";
    world.tick();
    EXPECT_EQ(world.number("$done"), 1.0f);

    ElementWorld missing("animate $nothing 0 2 1 { set $done 1 }");
    missing.run();
    EXPECT_EQ(missing.number("$done"), 1.0f) << "no element: the block runs at once";
}

TEST(HoAnimationCommands, AfterAnimateBlocksItsTickEvenWithoutAnElement)
{
    ElementWorld world("after_animate $nothing { set $done 1 }\nafter_animate_fx $a { set $done 2 }");
    world.run();
    // The 1 comes from the plain command, whose element does not exist; the _fx command on a adds
    // nothing to it.
    EXPECT_EQ(world.content.blockingCount(), 1);
    EXPECT_EQ(world.number("$done"), -1.0f);
    // The block is kept on the element, together with the mark of the _fx form, and has not run:
    // $done is still unset.
    EXPECT_TRUE(world.a->afterAnimatePending);
    EXPECT_TRUE(world.a->afterAnimateIsEffect);
    ASSERT_NE(world.a->afterAnimateClosure, nullptr);
}

TEST(HoAnimationCommands, BezierLaysACurveTheElementFollows)
{
    ElementWorld world("beizer_animate $a $points 1 { set $done 1 }");
    // Three points make a quadratic curve. Halfway, x is 0.25 * 0 + 0.5 * 100 + 0.25 * 100 = 75
    // and y is 0.25 * 100 = 25, which is the stop after 50 ticks below.
    setNumbers(world, "$points", {0, 0, 100, 0, 100, 100});
    int tracksBefore = tracksOf(world.room, world.a);
    world.run();
    EXPECT_EQ(world.content.blockingCount(), 0) << "nothing in the command's own tick";
    ASSERT_EQ(tracksOf(world.room, world.a), tracksBefore + 2);
    // New tracks go to the end of the scene's list, x before y, so the last two are the curve's.
    ESceneElementProperty* xTrack = world.room->tracks.items[world.room->tracks.count - 2];
    ESceneElementProperty* yTrack = world.room->tracks.items[world.room->tracks.count - 1];
    EXPECT_EQ(xTrack->target, &world.a->x);
    EXPECT_EQ(yTrack->target, &world.a->y);
    // One key per hundredth of a second with both ends included: 1 second gives 101 keys, at times
    // -100 to 0.
    EXPECT_EQ(xTrack->keyCount, 101);
    EXPECT_EQ(xTrack->keyTimes[0], -100);
    EXPECT_EQ(xTrack->keyTimes[100], 0);
    EXPECT_EQ(world.a->trackEndTime, 0);

    struct Stop {
        int ticks;
        float x;
        float y;
    };
    // Puts the element on the curve before the first tick; without it the stop at 0 ticks would
    // have no applied position to check.
    world.room->applyAllAnimations();
    int done = 0;
    for (Stop stop : {Stop{0, 0, 0}, Stop{50, 75, 25}, Stop{100, 100, 100}}) {
        // done carries over from stop to stop, so the ticks are totals: none, then 50, then 50
        // more.
        for (; done < stop.ticks; ++done)
            world.room->tick();
        SCOPED_TRACE(done);
        EXPECT_NEAR(world.a->x.numberOr(-1), stop.x, 1e-3f);
        EXPECT_NEAR(world.a->y.numberOr(-1), stop.y, 1e-3f);
    }
    // The count adds up over the room's ticks, one for each of the 100 the curve lasts.
    EXPECT_EQ(world.content.blockingCount(), 100) << "the plain form blocked while it moved";
    world.tick();
    EXPECT_EQ(world.number("$done"), 1.0f);
}

TEST(HoAnimationCommands, ANewCurveReplacesTheElementsEarlierOne)
{
    ElementWorld world("beizer_animate_fx $a $points 1");
    setNumbers(world, "$points", {0, 0, 10, 10});
    int tracksBefore = world.room->tracks.count;
    // The first run adds an x and a y track and the next four must replace that pair; otherwise
    // the list would grow by 10.
    for (int i = 0; i < 5; ++i)
        world.run();
    EXPECT_EQ(world.room->tracks.count, tracksBefore + 2) << "repeated curves do not pile up";

    setNumbers(world, "$points", {0, 0, 40, -40});
    world.run();
    // One tick more than the 100 the curve lasts, so this also checks that the element rests on
    // the last point afterwards.
    for (int i = 0; i < 101; ++i)
        world.room->tick();
    EXPECT_NEAR(world.a->x.numberOr(-1), 40.0f, 1e-3f) << "the newest curve wins";
    EXPECT_NEAR(world.a->y.numberOr(-1), -40.0f, 1e-3f);
    EXPECT_EQ(world.content.blockingCount(), 0) << "the _fx form never blocks";

    // Starts the range directly instead of through the command, so only the tracks left by the
    // last run can move the element.
    world.a->startAnimation(0, -100, 1.0f, true, nullptr);
    for (int i = 0; i < 51; ++i)
        world.room->tick();
    // The curve moves x by 40 / 100 = 0.4 a tick, so the tolerance of 0.5 allows for one tick
    // beyond the halfway point.
    EXPECT_NEAR(world.a->x.numberOr(-1), 20.0f, 0.5f) << "replaying repeats the last curve";
}

// What keying a curve costs bounds it, not its points alone: a second's
// curve of 551 points is keyed, and the element ends on its last point.
TEST(HoAnimationCommands, AShortCurveMayHaveManyPoints)
{
    ElementWorld world("beizer_animate_fx $a $points 1");
    // The most points a one-second curve may have: 101 keys x 551 x 551 is 30663701, within the
    // limit of 30721024. One point more gives 30775104, which the next test expects to be refused.
    setNumbers(world, "$points", diagonal(551));
    const int tracksBefore = tracksOf(world.room, world.a);
    world.run();
    EXPECT_EQ(tracksOf(world.room, world.a), tracksBefore + 2) << world.allMessages();
    world.room->applyAllAnimations();
    for (int i = 0; i < 100; ++i)
        world.room->tick();
    EXPECT_NEAR(world.a->x.numberOr(-1), 550.0f, 1e-2f);
}

TEST(HoAnimationCommands, BezierRefusesBadParametersWithItsMessages)
{
    struct Case {
        const char* script;
        std::vector<float> points;
        const char* message;
    };
    // The bad arrays are one with half a point left over (5 numbers) and one with a single point.
    // The script with 5 in place of $points passes no array at all.
    const Case cases[] = {
        {"beizer_animate $a $points 0.009", {0, 0, 1, 1},
         "Treci parametar mora biti duzina animacije u sekundama, ne manji od 1 stotinke"},
        {"beizer_animate $a $points 1", {0, 0, 1, 1, 2}, "Drugi parametar mora biti niz najmanje duzine 4 tj. dvije tacke: [x,y,x,y]"},
        {"beizer_animate $a $points 1", {0, 0}, "Drugi parametar mora biti niz najmanje duzine 4 tj. dvije tacke: [x,y,x,y]"},
        {"beizer_animate $a 5 1", {}, "Drugi parametar mora biti niz sa x i y koordinatama!"},
        {"beizer_animate $nothing $points 1", {0, 0, 1, 1}, "Prvi parametar mora biti element koji ce se animirat"},
        // A run keyed every tick: the longest and finest curves are bounded.
        {"beizer_animate $a $points 300.01", {0, 0, 1, 1}, "line 2: beizer_animate: a curve of 300.01 seconds is too long (at most 300)"},
        {"beizer_animate $a $points 10000000", {0, 0, 1, 1}, "line 2: beizer_animate: a curve of 1e+07 seconds is too long"},
        // Keys x points x points: 30001 x 33 x 33 passes 30001 x 32 x 32.
        {"beizer_animate $a $points 300", diagonal(33),
         "line 2: beizer_animate: a curve of 33 points over 300 seconds is too much to key (keys x points x points: "
         "32671089, at most 30721024)"},
        {"beizer_animate $a $points 1", diagonal(552),
         "line 2: beizer_animate: a curve of 552 points over 1 seconds is too much to key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ElementWorld world(c.script);
        setNumbers(world, "$points", c.points);
        int tracksBefore = world.room->tracks.count;
        world.run();
        // Two kinds of message are expected: those beginning with "line " are matched as written,
        // the others must follow "Error: ".
        const bool atLine = std::string(c.message).rfind("line ", 0) == 0;
        EXPECT_TRUE(world.hasMessage({(atLine ? c.message : std::string("Error: ") + c.message).c_str()}))
            << world.allMessages();
        // A refused command must leave the scene as it was, with no track added and no animation
        // started.
        EXPECT_EQ(world.room->tracks.count, tracksBefore);
        EXPECT_FALSE(world.a->animationActive);
    }
}

TEST(HoAnimationCommands, FadesCountEachElementAndInvertCountsOnce)
{
    struct Case {
        const char* script;
        int blockedAtOnce;
        bool blockRan;
    };
    // A fade counts once per element found, so with none it blocks nothing and runs its block at
    // once. An inversion counts once for the whole command, even with no element, and its block
    // waits.
    const Case cases[] = {
        {"fadein $$pair 0.5 { set $ran 1 }", 2, false},
        {"fadeout_fx $$pair 0.5 { set $ran 1 }", 0, false},
        {"fadein $nothing 0.5 { set $ran 1 }", 0, true},
        {"invert $$pair 0.5 { set $ran 1 }", 1, false},
        {"invert $nothing 0.5 { set $ran 1 }", 1, false},
        {"invert_fx $nothing 0.5 { set $ran 1 }", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ElementWorld world(c.script);
        world.run();
        EXPECT_EQ(world.content.blockingCount(), c.blockedAtOnce);
        EXPECT_EQ(world.number("$ran"), c.blockRan ? 1.0f : -1.0f);
    }

    ElementWorld world("invert $a 0.5\ninvert $c 0.5");
    // Set before the run, because invert picks each element's direction from its visibility at
    // that moment.
    world.c->visible = false;
    world.run();
    EXPECT_FALSE(world.a->fadeIn) << "a visible element fades out";
    EXPECT_TRUE(world.c->fadeIn) << "a hidden one fades in";
    // The hidden element is made visible as its fade starts, while the one fading out turns
    // invisible only when its 50 ticks are over.
    EXPECT_TRUE(world.c->visible);
    EXPECT_EQ(world.a->fadeDuration, 50);
    for (int i = 0; i < 50; ++i)
        world.room->tick();
    EXPECT_FALSE(world.a->visible);
}
