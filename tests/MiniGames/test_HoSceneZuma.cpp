/*
 * Plays a ball-chain shooter scene without a window and checks how it binds, shoots, moves,
 * matches, resets and rebuilds. A test builds a `ZumaWorld`, usually calls `bind()` so that the
 * scene takes its elements and samples its path, then puts balls on the path by sample index. From
 * there it runs a whole `tick()`, or calls `stepChain()`, `matchAt()` or `destroyAt()` to look at
 * one stage alone. `chain` runs from the entry towards the end of the path, so `front()` is the
 * tail. The last tests replace the scene with `goto_clean`, after which the old elements, script
 * and balls are gone and the game has to bind again.
 */
#include "ShooterWorld.h"

#include "Core/HoLiveObjects.h"
#include "Gameplay/HoRetired.h"
#include "SceneObjects/ESceneElement.h"
#include "Support/SceneScriptRun.h"

#include <gtest/gtest.h>

namespace {

// Looks the element up afresh at every call, so the result belongs to the scene as it stands now;
// a pointer kept across a `goto_clean` would be the old element.
ESceneElement* element(HoScene* scene, const char* name) { return scene->findElement(lookupName(name)); }

TEST(HoSceneZuma, ThreePointsGiveTwoSplineSegmentsAndMarkersForAllButTheLastPoint)
{
    ZumaWorld world;
    // Read before `bind()`, which changes the z of the points it turns into markers; the last
    // point has to keep this value.
    const float z2 = element(world.zuma, "pt_02")->z.numberOr(0.0f);
    ASSERT_TRUE(world.bind()) << world.allMessages();
    HoSceneZuma* zuma = world.zuma;
    // Three points make two segments of 101 samples each, 202 in all. These are the raw spline
    // points; `sampleCount` below counts the evenly spaced ones the balls move on.
    EXPECT_EQ(zuma->splineSampleCount, 202);
    // One sample per unit of length, every angle written (the last one 0).
    EXPECT_NEAR(zuma->sampleCount, zuma->pathLength + 1, 2.0f);
    ASSERT_EQ(zuma->sampleAngles.size(), static_cast<size_t>(zuma->sampleCount));
    EXPECT_EQ(zuma->sampleAngles.back(), 0.0f);
    EXPECT_NEAR(zuma->sampleAngles[10], 90.0f, 0.5f);  // the path runs along +x

    // A marker's `pathIndex` is the sample at which its point lies: the first point at 0, the
    // second about 900 units further on.
    ASSERT_EQ(zuma->markers.size(), 2u);
    EXPECT_EQ(zuma->markers[0]->pathIndex, 0);
    EXPECT_NEAR(zuma->markers[1]->pathIndex, 900, 2);
    EXPECT_FALSE(element(zuma, "pt_00")->visible);
    EXPECT_EQ(element(zuma, "pt_01")->z.numberOr(0.0f), 5000.0f);
    EXPECT_EQ(element(zuma, "pt_02")->z.numberOr(0.0f), z2);
    EXPECT_TRUE(element(zuma, "pt_02")->visible);
}

TEST(HoSceneZuma, RenderElementIsTakenOnlyFromTheSecondTick)
{
    ZumaWorld world;
    HoSceneZuma* zuma = world.zuma;
    // Starts the count from zero, so that the two calls below are the first and second tick
    // whatever the world did while it was built.
    zuma->tickCount = 0;
    zuma->tick();
    EXPECT_EQ(zuma->renderElement, nullptr);
    EXPECT_FALSE(zuma->bound);
    zuma->tick();
    EXPECT_EQ(zuma->renderElement, element(zuma, "render"));
    EXPECT_TRUE(zuma->bound);
}

// A shot has to draw a next ball that differs from the one just loaded, which a single template
// cannot give.
TEST(HoSceneZuma, FewerThanTwoOrdinaryTemplatesRefuseToBind)
{
    ZumaSetup setup;
    setup.templates = 1;
    ZumaWorld world(setup);
    EXPECT_FALSE(world.bind());
    EXPECT_TRUE(world.hasMessage({"zuma", "at least two ordinary ball templates"})) << world.allMessages();
}

TEST(HoSceneZuma, AShotLoadsTheFormerNextBallAndDrawsADifferentNext)
{
    ZumaWorld world;
    ASSERT_TRUE(world.bind());
    HoSceneZuma* zuma = world.zuma;
    ShooterWorld::set(zuma, "#zuma_enable", 1);
    // Down and away from the chain: the ball leaves the screen.
    world.pointAt(1024, 1500);
    for (int shot = 0; shot < 4; ++shot) {
        // Taken before the click, since by the time the shot is over this ball has moved to
        // `current` and a new one has been drawn.
        const int next = zuma->next;
        world.click(zuma);
        ASSERT_NE(zuma->bullet, nullptr);
        EXPECT_FALSE(zuma->place0->visible);
        // The gun stays empty while its ball is in flight. The loop lets the ball leave the
        // screen, and twenty ticks bound the wait so that a ball that stays fails the test instead
        // of hanging it.
        for (int i = 0; i < 20 && zuma->bullet != nullptr; ++i)
            zuma->tick();
        ASSERT_EQ(zuma->bullet, nullptr);
        EXPECT_TRUE(zuma->place0->visible);
        EXPECT_EQ(zuma->current, next);
        EXPECT_NE(zuma->next, next);
        EXPECT_EQ(zuma->place0->imageElement, zuma->ordinaryTemplate(zuma->current));
        EXPECT_EQ(zuma->place1->imageElement, zuma->ordinaryTemplate(zuma->next));
    }
    EXPECT_EQ(ShooterWorld::number(zuma, "#onGunFired"), 4);
}

TEST(HoSceneZuma, AClickInsideAnIgnoredRegionDoesNotFire)
{
    ZumaSetup setup;
    setup.moreScene = ShooterWorld::element("pause_button", 1800, 1400, 100, 100);
    setup.moreScript = "  set #click_ignore_region[0] 5\n  set #click_ignore_region[1] e'pause_button\n";
    ZumaWorld world(setup);
    ASSERT_TRUE(world.bind());
    HoSceneZuma* zuma = world.zuma;
    ShooterWorld::set(zuma, "#zuma_enable", 1);
    zuma->tick();
    world.pointAt(1800, 1400);
    world.click(zuma);
    EXPECT_EQ(zuma->bullet, nullptr);
    // The same gun fires at once when the pointer is elsewhere, so it was the region that held
    // back the first click and not a gun unable to shoot.
    world.pointAt(1024, 1500);
    world.click(zuma);
    EXPECT_NE(zuma->bullet, nullptr);
}

TEST(HoSceneZuma, ChainSpeedFallsFromTheStartSpeedToTheNormalSpeed)
{
    // The tail's first step after e balls entered: 40, 20.5 cut to 20, 1.
    const struct {
        // The speed falls in a straight line from 40 at no balls to 1 at fifty and stays there.
        // After 25 balls it is 40 - 39 * 25 / 50 = 20.5, and after 49 it is 1.78; the whole part
        // is the step.
        float emitted;
        int step;
    } cases[] = {{0, 40}, {25, 20}, {49, 1}, {50, 1}, {80, 1}};
    for (const auto& c : cases) {
        ZumaWorld world;
        ASSERT_TRUE(world.bind());
        HoSceneZuma* zuma = world.zuma;
        // The accumulator is static and outlives the world, so a fraction left by the case before
        // could add a sample to this step.
        HoSceneZuma::speedAccumulator = 0;
        // With no balls entered the chain starts empty and `stepChain()` brings in the first one.
        // Otherwise a ball far down the path stands for those already entered, and the new tail
        // comes in behind it.
        if (c.emitted > 0)
            world.addBall(0, 400);
        zuma->emitted = c.emitted;
        zuma->stepChain();
        ASSERT_FALSE(zuma->chain.empty());
        EXPECT_EQ(zuma->chain.front()->pathIndex, HoSceneZuma::kEntryIndex + c.step) << "after " << c.emitted;
    }
}

TEST(HoSceneZuma, ARetreatClosesTheGapMatchesAndHoldsTheBallsInFront)
{
    ZumaWorld world;
    ASSERT_TRUE(world.bind());
    HoSceneZuma* zuma = world.zuma;
    // With both speeds at 0 the chain does not advance, so every change of index below comes from
    // the retreat.
    ShooterWorld::set(zuma, "#zuma_start_speed", 0);
    ShooterWorld::set(zuma, "#zuma_normal_speed", 0);
    world.addBall(0, 100);
    world.addBall(0, 140);
    // Touching balls lie 40 samples apart, so 60 of these 100 are the gap to close. At the 5
    // samples of the first step that takes twelve steps, well within the forty allowed below.
    HoSceneZuma::Figure* back = world.addBall(0, 240);  // a gap of 100 before it
    HoSceneZuma::Figure* front = world.addBall(1, 280);

    world.zuma->stepChain();
    EXPECT_TRUE(back->retreating);
    EXPECT_EQ(back->pathIndex, 235);
    EXPECT_EQ(front->pathIndex, 275);  // pushed back with it

    // Holds the front ball's index from before the latest step. When the loop ends it is the index
    // before the closing step, which shows that this step did not push the ball.
    int before = front->pathIndex;
    for (int i = 0; i < 40 && zuma->chain.size() == 4; ++i) {
        before = front->pathIndex;
        zuma->stepChain();
    }
    // The tick that closed the gap matched the three balls of colour 0 and
    // left the ball in front where it was.
    ASSERT_EQ(zuma->chain.size(), 1u);
    EXPECT_EQ(zuma->chain[0], front);
    EXPECT_EQ(front->pathIndex, before);
    EXPECT_EQ(zuma->dyingBalls.size(), 3u);
    EXPECT_EQ(ShooterWorld::number(zuma, "#onDestroyed"), 3);
}

TEST(HoSceneZuma, ABombDestroysItsReachAndThreeBombsMatchAsOneColour)
{
    ZumaSetup setup;
    setup.bomb = true;
    {
        ZumaWorld world(setup);
        ASSERT_TRUE(world.bind());
        HoSceneZuma* zuma = world.zuma;
        // The reach is limited twice, by the number of neighbours and by the distance of 2 * 40 +
        // 5 = 85 samples. The ball at 140 is 80 away and goes; those at 100 and 340 are three
        // neighbours away and stay.
        ShooterWorld::set(zuma, "#zuma_bomb_radius", 2);  // two neighbours, 2 x 40 + 5 units
        const int at[] = {100, 140, 180, 220, 260, 300, 340};
        for (int i = 0; i < 7; ++i)
            world.addBall(i % 2, at[i], i == 3 ? HoSceneZuma::kBomb : HoSceneZuma::kOrdinary);
        zuma->chain[5]->moveTo(400);  // within two neighbours, but 180 units away
        // `destroyAt()` marks the balls as dying and leaves them in the chain, so all seven can
        // still be read by index afterwards.
        zuma->destroyAt(3);
        std::string dying;
        for (const HoSceneZuma::Figure* ball : zuma->chain)
            dying += ball->dying ? 'x' : '.';
        EXPECT_EQ(dying, ".xxxx..");
        EXPECT_TRUE(zuma->destroyedThisTick);
    }
    {
        ZumaWorld world(setup);
        ASSERT_TRUE(world.bind());
        HoSceneZuma* zuma = world.zuma;
        // A radius of 0 keeps the blasts from reaching the ordinary balls next to the bombs, so
        // what goes here goes by the match alone.
        ShooterWorld::set(zuma, "#zuma_bomb_radius", 0);
        world.addBall(0, 100);
        for (int i = 1; i <= 3; ++i)
            world.addBall(0, 100 + 40 * i, HoSceneZuma::kBomb);
        world.addBall(0, 260);
        // The bombs carry colour 0 like the ordinary balls at both ends, yet the match takes three
        // and not five: bombs match by kind. Unlike `destroyAt()`, `matchAt()` has taken them out
        // of the chain when it returns.
        EXPECT_EQ(zuma->matchAt(2), 3);
        ASSERT_EQ(zuma->chain.size(), 2u);
        EXPECT_EQ(zuma->chain[0]->kind, HoSceneZuma::kOrdinary);
        EXPECT_EQ(zuma->chain[1]->kind, HoSceneZuma::kOrdinary);
    }
}

TEST(HoSceneZuma, ASlowBallSlowsTheChainToASampleEveryFifthTick)
{
    ZumaSetup setup;
    setup.slow = true;
    ZumaWorld world(setup);
    ASSERT_TRUE(world.bind());
    HoSceneZuma* zuma = world.zuma;
    // Ends the fast start at once, so the chain is at its normal speed from the first step.
    ShooterWorld::set(zuma, "#zuma_normal_speed_after", 0);
    HoSceneZuma::Figure* tail = world.addBall(0, 120);
    world.addBall(0, 300, HoSceneZuma::kSlow);
    zuma->slowTimer = 50;
    zuma->destroyAt(1);  // the slow ball adds its 200 ticks
    EXPECT_EQ(zuma->slowTimer, 250);
    EXPECT_TRUE(zuma->chain[1]->dying);
    for (int i = 0; i < 20; ++i)
        zuma->stepChain();
    // Twenty steps at one sample in five make four samples, 120 to 124, while the timer loses one
    // at each step, 250 to 230.
    EXPECT_EQ(tail->pathIndex, 124);
    EXPECT_EQ(zuma->slowTimer, 230);
}

TEST(HoSceneZuma, AFiredBallIsInsertedIntoTheChainAndMatches)
{
    ZumaWorld world;
    ASSERT_TRUE(world.bind());
    HoSceneZuma* zuma = world.zuma;
    ShooterWorld::set(zuma, "#zuma_start_speed", 0);
    ShooterWorld::set(zuma, "#zuma_normal_speed", 0);
    ShooterWorld::set(zuma, "#zuma_enable", 1);
    const int colour = zuma->current;
    world.addBall(colour, 100);
    world.addBall(colour, 140);
    // A ball of another colour, far from the hit, is what must be left once the three have
    // matched.
    world.addBall(colour == 0 ? 1 : 0, 900);
    // The ball at sample 140 lies straight above the gun when the gun
    // stands under it.
    zuma->gun->x.setNumber(zuma->samples[280]);
    world.pointAt(zuma->samples[280] + 1, 200);
    world.click(zuma);
    ASSERT_NE(zuma->bullet, nullptr);
    // Waits for the flight and for the insertion after it, as the match needs the fired ball in
    // its place in the chain.
    for (int i = 0; i < 100 && (zuma->bullet != nullptr || zuma->inserting); ++i)
        zuma->tick();
    EXPECT_EQ(ShooterWorld::number(zuma, "#onHit"), 1);
    EXPECT_EQ(zuma->bullet, nullptr);
    EXPECT_FALSE(zuma->inserting);
    EXPECT_EQ(ShooterWorld::number(zuma, "#onDestroyed"), 3);
    ASSERT_EQ(zuma->chain.size(), 1u);
    EXPECT_NE(zuma->chain[0]->colour, colour);
}

TEST(HoSceneZuma, EventsGetTheParametersTheyDeclareAndNeedThemToBeCalled)
{
    ZumaSetup setup;
    setup.events = {};
    // `onDestroyed` declares two parameters and gets the kind and the colour. `have_special`
    // declares none, though the event has a flag to pass, so it must not be called.
    setup.functions = "fun have_special {\n  add #special_calls 1\n}\n"
                      "fun onDestroyed %k %c {\n  add #destroyed 1\n  set #k %k\n  set #c %c\n}\n";
    setup.moreScript = "  set #special_calls 0\n  set #destroyed 0\n";
    ZumaWorld world(setup);
    ASSERT_TRUE(world.bind());
    HoSceneZuma* zuma = world.zuma;
    for (int i = 0; i < 3; ++i)
        world.addBall(1, 100 + 40 * i);
    EXPECT_EQ(zuma->matchAt(1), 3);
    EXPECT_EQ(ShooterWorld::number(zuma, "#destroyed"), 3);
    EXPECT_EQ(ShooterWorld::number(zuma, "#k"), HoSceneZuma::kOrdinary);
    EXPECT_EQ(ShooterWorld::number(zuma, "#c"), 1);
    ASSERT_TRUE(zuma->destroyedThisTick);
    zuma->tick();  // reports the deaths of the tick before, to a function that takes the flag only
    EXPECT_FALSE(zuma->destroyedThisTick);
    EXPECT_EQ(ShooterWorld::number(zuma, "#special_calls"), 0);
}

TEST(HoSceneZuma, AShortPathAndAHugeBackwardSpeedStayInsideTheSamples)
{
    ZumaSetup setup;
    // Two points 60 units apart leave about 61 samples, room for two balls, while one backward
    // step of 100000 would run far past the start. An index outside the samples would read beyond
    // the array.
    setup.points = 2;
    setup.pointSpacing = 60;
    setup.moreScript = "  set #zuma_backward_speed 100000\n  set #zuma_enable 1\n";
    ZumaWorld world(setup);
    ASSERT_TRUE(world.bind());
    HoSceneZuma* zuma = world.zuma;
    world.addBall(0, 10);
    world.addBall(0, 50);
    for (int i = 0; i < 200; ++i) {
        zuma->tick();
        for (const HoSceneZuma::Figure* ball : zuma->chain) {
            ASSERT_GE(ball->pathIndex, 0);
            ASSERT_LT(ball->pathIndex, zuma->sampleCount);
        }
    }
}

TEST(HoSceneZuma, AResetFromAnEventWaitsForTheStepsAndRebinds)
{
    ZumaSetup setup;
    setup.moreScript = "  set #zuma_enable 1\n";
    setup.events = {"onDestroyed"};
    setup.functions = "fun onBallReachedEnd %k %c %x %y {\n  call zuma_reset\n}\n";
    ZumaWorld world(setup);
    ASSERT_TRUE(world.bind());
    HoSceneZuma* zuma = world.zuma;
    ShooterWorld::set(zuma, "#zuma_normal_speed_after", 0);
    // At 30 samples a step a ball crosses the path of roughly 1800 samples in about sixty steps,
    // so the 400 ticks below are ample for one to reach the end and fire the event.
    ShooterWorld::set(zuma, "#zuma_normal_speed", 30);
    const std::uint64_t retirements = world.content.retirements();
    for (int i = 0; i < 400 && zuma->bound; ++i)
        zuma->tick();
    EXPECT_FALSE(zuma->bound);
    EXPECT_TRUE(zuma->chain.empty());
    // The put-off reset is counted, so that a caller of the event learns
    // that the balls it holds are to go.
    EXPECT_GT(world.content.retirements(), retirements);
    EXPECT_TRUE(world.bind());
}

// The hit ball and the samples the bullet step holds outlive a `goto_clean`
// of the scene from "onHit": the game starts over once the step is done.
TEST(HoSceneZuma, AHitHandlerRebuildingTheSceneDoesNotFreeTheBallsUnderTheStep)
{
    ZumaSetup setup;
    setup.events = {"onGunFired", "onDestroyed"};
    setup.functions = "fun onHit %k %c %x %y {\n  goto_clean zuma\n}\n";
    ZumaWorld world(setup);
    ASSERT_TRUE(world.bind()) << world.allMessages();
    HoSceneZuma* zuma = world.zuma;
    ShooterWorld::set(zuma, "#zuma_start_speed", 0);
    ShooterWorld::set(zuma, "#zuma_normal_speed", 0);
    ShooterWorld::set(zuma, "#zuma_enable", 1);
    // Two different colours, so the hit makes no match and the rebuild from `onHit` is what
    // empties the chain.
    world.addBall(0, 100);
    world.addBall(1, 140);
    zuma->gun->x.setNumber(zuma->samples[280]);
    world.pointAt(zuma->samples[280] + 1, 200);
    world.click(zuma);
    ASSERT_NE(zuma->bullet, nullptr);
    for (int i = 0; i < 100 && zuma->bound; ++i)
        zuma->tick();
    EXPECT_FALSE(zuma->bound);
    EXPECT_TRUE(zuma->chain.empty());
    EXPECT_EQ(zuma->bullet, nullptr);
    // The reset put off during the step has been carried out and is not left to strike the newly
    // bound game.
    EXPECT_FALSE(zuma->resetPending);
    ASSERT_TRUE(world.bind()) << world.allMessages();
    EXPECT_EQ(zuma->renderElement, zuma->findElement("render"));
}

} // namespace

// `goto_clean` of the scene starts the game over as an unload and a load
// would: the new `render` element, the natives on the new script, no old
// balls.
TEST(HoSceneZuma, ARebuildStartsTheGameOver)
{
    ZumaWorld world;
    ASSERT_TRUE(world.bind()) << world.allMessages();
    world.addBall(0, 100);
    runInScene(world.zuma, "goto_clean zuma");
    EXPECT_TRUE(world.zuma->chain.empty());
    // The script is read from the scene after the rebuild, because `goto_clean` gave the scene a
    // new one and the natives have to be bound on it again.
    HoScriptFunction* reset = world.zuma->script->getFunction("zuma_reset");
    ASSERT_NE(reset, nullptr);
    EXPECT_NE(reset->native, nullptr) << "bound on the new script";
    ASSERT_TRUE(world.bind()) << world.allMessages();
    EXPECT_EQ(world.zuma->renderElement, world.zuma->findElement("render"));
}

// Every rebuild's old state waits in the limbo until the frame ends: a loop
// of the game script rebuilds the ball chain at most kRebuildsBeforeFree
// times in one frame, and rebuilds again in the next.
TEST(HoSceneZuma, RebuildsInALoopStopAtTheLimitUntilTheFrameEnds)
{
    ZumaSetup setup;
    // Runs with the scene's own script at the load and at every rebuild, so the counter is one
    // more than the rebuilds made.
    setup.moreScript = "  add ##rebuilds 1";
    setup.globalScript = "init {\n  set ##rebuilds 0\n}\n";
    ZumaWorld world(setup);
    ASSERT_TRUE(world.bind()) << world.allMessages();
    HoScene* game = world.content.globalScene();
    runInScene(game, "goto_clean zuma");
    // What a single rebuild retires is the measure for the bound after the loop. The tick that
    // follows frees it and ends the frame, so the loop starts with its full allowance.
    const std::size_t oneRebuild = world.content.retiredObjects().size();
    ASSERT_GT(oneRebuild, 0u);
    world.tick();
    ASSERT_TRUE(world.content.retiredObjects().empty());

    runInScene(game, "for #i 1 200 1 {\n  goto_clean zuma\n}");
    const float limit = HoContent::kRebuildsBeforeFree;
    // The load and the single rebuild make 2, and the loop adds as many as the limit lets through;
    // the rest of its 200 requests are refused with the message checked below.
    EXPECT_EQ(world.global("##rebuilds"), 2 + limit);
    EXPECT_LE(world.content.retiredObjects().size(), oneRebuild * HoContent::kRebuildsBeforeFree);
    EXPECT_TRUE(world.hasMessage({"goto_clean: zuma", "in this frame already"})) << world.allMessages();
    world.tick();
    EXPECT_TRUE(world.content.retiredObjects().empty());
    runInScene(game, "goto_clean zuma");
    EXPECT_EQ(world.global("##rebuilds"), 3 + limit);
}

// A game-script effect whose finish callback starts the next one and
// rebuilds the ball chain, a rebuild every frame: what each rebuild retires
// is freed at the end of its frame, so as many objects stay listed as after
// the first.
TEST(HoSceneZuma, ARebuildEveryFrameFromAnEffectCallbackLeavesNothingBehind)
{
    ZumaSetup setup;
    // The function starts an effect that calls it again, then rebuilds the chain. It lives in the
    // game script, which the rebuild of the scene leaves alone, so the cycle keeps itself going.
    setup.globalScript = "fun again {\n  add ##rebuilds 1\n  effect_tick ##t 1 0 &again\n  goto_clean zuma\n}\n"
                         "init {\n  set ##rebuilds 0\n  set ##t 0\n}\n";
    ZumaWorld world(setup);
    ASSERT_TRUE(world.bind()) << world.allMessages();
    runInScene(world.content.globalScene(), "call again");
    // Lets the cycle settle before the counts to compare are taken.
    world.tick(3);
    const float before = world.global("##rebuilds");
    const std::size_t listed = liveobjects::listedCount();
    world.tick(30);
    // Makes sure that the cycle really ran: with at least 15 rebuilds, a single object left behind
    // by each would show in the count of listed objects.
    EXPECT_GE(world.global("##rebuilds"), before + 15) << world.allMessages();
    EXPECT_TRUE(world.content.retiredObjects().empty());
    EXPECT_EQ(liveobjects::listedCount(), listed);
}
