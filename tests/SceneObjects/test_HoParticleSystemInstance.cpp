// Tests of running emitters: start delays, emission and loops, budgets,
// advancing without spawning, emitter shapes and the content's free lists,
// all with the kit's MT19937 seeded.
#include "Core/HoAngleTables.h"
#include "Core/HoKept.h"
#include "Core/HoNameTable.h"
#include "Core/HoParticleSystem.h"
#include "Kit/Base/KRandom.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"

#include "ContentWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Shared setup for the emitter tests. Each test gets a new fixture with a freshly seeded
// generator, so its random numbers don't depend on which tests ran before. Emitters are locals of
// the test bodies and are destroyed before the fixture, so the definitions they point at outlive
// them.
class HoParticleEmitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildSinCosTables();
        KRandom::mersenneSeed(5489);
    }

    // Returns a borrowed pointer that stays good for the whole test: when the vector grows it
    // moves the unique_ptrs, not the definitions they own. The outcome of the parse is not checked
    // here, so a test can also ask for a definition from bad text.
    HoParticleSystem* define(const char* text)
    {
        auto definition = std::make_unique<HoParticleSystem>();
        definition->reset();
        definition->parse(text, nullptr, "test");
        definitions.push_back(std::move(definition));
        return definitions.back().get();
    }

    // Births per tick over ticks updates of mode.
    static std::vector<int> run(HoParticleSystemInstance& emitter, int ticks, int mode = 2)
    {
        std::vector<int> births;
        for (int i = 0; i < ticks; ++i) {
            emitter.update(mode);
            // Every particle ages by one per tick, so new ones are those of age 1.
            int born = 0;
            // Only this emitter's own particles are counted; those of its sub-emitters are not.
            for (HoParticle* particle : emitter.particles)
                born += particle->age == 1 ? 1 : 0;
            births.push_back(born);
        }
        return births;
    }

    // Adds the half-open range [from, to). Index 0 holds the first tick, so births[149] belongs to
    // tick 150.
    static int sum(const std::vector<int>& values, int from, int to)
    {
        int total = 0;
        for (int i = from; i < to; ++i)
            total += values[size_t(i)];
        return total;
    }

    HoNameTable names;
    // Declared after names because it takes its address, and so destroyed before it.
    HoNameTableScope scope{&names};
    std::vector<std::unique_ptr<HoParticleSystem>> definitions;
};

TEST_F(HoParticleEmitterTest, AStartDelayHoldsTheEmitterAndItsSubEmitters)
{
    HoParticleSystem* sub = define("E 100\nL 5\n");
    // A delay of 0.5 is 50 ticks. The sub-emitter's text sets no delay, so any wait it shows comes
    // from its parent.
    HoParticleSystem* main = define("Q 0.5 0.5 1\nE 100\nL 5\n");
    main->subSystems.add(sub);
    HoParticleSystemInstance emitter(main);
    emitter.start(nullptr, false, nullptr, nullptr, 0, 0, 0);
    // An assertion that ends the test, since the sub-emitter is indexed below.
    ASSERT_EQ(emitter.subEmitters.count, 1);

    std::vector<int> births = run(emitter, 49);
    EXPECT_EQ(sum(births, 0, 49), 0);
    EXPECT_EQ(emitter.subEmitters[0]->particles.count, 0) << "sub-emitters wait with their emitter";
    emitter.update(2);
    EXPECT_EQ(emitter.particles.count, 1) << "the 50th tick spawns";
    EXPECT_EQ(emitter.subEmitters[0]->particles.count, 1);
}

// A reset deletes the sub-emitters together: the references into them are
// dropped in one walk over the kept references, not one walk each.
TEST_F(HoParticleEmitterTest, AResetDeletesItsSubEmittersWithoutAWalkEach)
{
    int somewhere = 0;
    HoKept<int> elsewhere(&somewhere);  // the walks have a list to go over
    // The same bound of two walks is checked for both sizes. Twelve is the telling one: a walk for
    // each sub-emitter would give at least 12.
    for (int subs : {2, 12}) {
        SCOPED_TRACE(subs);
        HoParticleSystem* main = define("Q 0 0 1\nE 100\nL 5\n");
        for (int i = 0; i < subs; ++i)
            main->subSystems.add(define("E 100\nL 5\n"));
        HoParticleSystemInstance emitter(main);
        emitter.start(nullptr, false, nullptr, nullptr, 0, 0, 0);
        ASSERT_EQ(emitter.subEmitters.count, subs);
        HoKept<HoParticleSystemInstance> toSub(emitter.subEmitters[subs - 1]);
        // Read just before the reset, so walks caused by the setup above are not counted.
        const std::size_t before = keptrefs::walks();
        emitter.reset(nullptr);
        EXPECT_LE(keptrefs::walks() - before, 2u) << "one walk drops, one more finds nothing left";
        EXPECT_EQ(emitter.subEmitters.count, 0);
        EXPECT_EQ(toSub.get(), nullptr) << "the reference into a deleted sub-emitter was dropped";
    }
}

TEST_F(HoParticleEmitterTest, EmissionEndsAndTheEmitterStopsWithItsLastParticle)
{
    // A duration of 1 is 100 ticks, and a lifetime of 2 is 200 ticks.
    HoParticleSystemInstance emitter(define("Q 0 0 1\nE 100\nL 2\n"));
    emitter.start(nullptr, false, nullptr, nullptr, 0, 0, 0);
    std::vector<int> births = run(emitter, 400);
    EXPECT_EQ(sum(births, 0, 99), 99) << "one birth per tick while the emission lasts";
    EXPECT_EQ(sum(births, 99, 400), 0) << "none once the 100 ticks are over";
    EXPECT_TRUE(emitter.finished);
    EXPECT_FALSE(emitter.running);

    // The last particle, born at tick 99, lives 200 ticks.
    HoParticleSystemInstance again(emitter.definition);
    again.start(nullptr, false, nullptr, nullptr, 0, 0, 0);
    // A particle has age 1 after its birth tick, so the one born at tick 99 has age 199 after tick
    // 297. The next update brings it to 200, which removes it and stops the emitter.
    run(again, 297);
    EXPECT_TRUE(again.running);
    EXPECT_EQ(again.particles.count, 1);
    again.update(2);
    EXPECT_FALSE(again.running);
    EXPECT_EQ(again.particles.count, 0);
}

TEST_F(HoParticleEmitterTest, ALoopingEmitterPausesUntilTheLoopLength)
{
    // The fourth Q value is the loop length: emission covers the first 100 ticks and the next loop
    // begins at 150. Particles live 10 ticks, so the last one dies at tick 108 and the emitter
    // must keep running through the rest of the pause with none alive.
    HoParticleSystemInstance emitter(define("Q 0 0 1 1.5\nE 100\nL 0.1\n"));
    emitter.start(nullptr, true, nullptr, nullptr, 0, 0, 0);
    std::vector<int> births = run(emitter, 400);
    EXPECT_EQ(sum(births, 0, 99), 99);
    EXPECT_EQ(sum(births, 99, 149), 0) << "a pause until the timer reaches 150";
    EXPECT_EQ(births[149], 1) << "the loop restarts at tick 150";
    EXPECT_GT(sum(births, 150, 250), 90) << "the next loop";
    EXPECT_TRUE(emitter.running);
}

TEST_F(HoParticleEmitterTest, BudgetsModesAndBadLifetimes)
{
    // Particles come in groups of three, and five is not a multiple of three, so the second group
    // has to be cut short to keep to the budget.
    HoParticleSystemInstance budget(define("C 3\nZ 5\nE 100\nL 10\n"));
    budget.start(nullptr, false, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(sum(run(budget, 50), 0, 50), 5) << "a budget of five spawns five";

    // Mode 1 ages without spawning.
    HoParticleSystemInstance aging(define("E 100\nL 0.2\n"));
    aging.start(nullptr, false, nullptr, nullptr, 0, 0, 0);
    // Leaves ten particles with ages 1 to 10, each with a lifetime of 20 ticks. Twenty more ticks
    // are enough for even the youngest to die.
    run(aging, 10);
    EXPECT_EQ(aging.particles.count, 10);
    EXPECT_EQ(sum(run(aging, 20, 1), 0, 20), 0);
    EXPECT_EQ(aging.particles.count, 0) << "the particles died of age";

    // Lifetimes of zero are rejected; a zero duration never runs.
    HoParticleSystemInstance stillborn(define("E 100\nL 0\n"));
    stillborn.start(nullptr, false, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(sum(run(stillborn, 10), 0, 10), 0);
    HoParticleSystemInstance idle(define("Q 0 0 0\nE 100\n"));
    idle.start(nullptr, false, nullptr, nullptr, 0, 0, 0);
    // Checked without any update: start itself must leave the emitter stopped.
    EXPECT_FALSE(idle.running);

    // A failed definition is never emitted.
    HoParticleSystemInstance failed(define(""));
    failed.start(nullptr, false, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(sum(run(failed, 10), 0, 10), 0);
}

TEST_F(HoParticleEmitterTest, ShapesPlaceParticlesInsideTheirArea)
{
    struct Case {
        // Passed to define, and also printed on failure to tell which case broke.
        const char* text;
        // maxX and maxY bound the absolute birth coordinates, so they are half extents around the
        // origin, taken from the larger S and T values.
        float maxX, maxY, minDistance;
    };
    const Case cases[] = {
        // A band with equal inner and outer sizes still spawns, on its edge.
        {"S 10 10\nT 5 5\nE 100\nC 10\nL 1\n", 10.0f, 5.0f, 4.99f},
        {"S 2 20\nT 3 30\nE 100\nC 10\nL 1\n", 20.0f, 30.0f, 1.99f},
        {"H 1\nS 8\nT 4\nE 100\nC 10\nL 1\n", 8.0f, 4.0f, 3.99f},
    };
    for (const Case& c : cases) {
        HoParticleSystemInstance emitter(define(c.text));
        emitter.start(nullptr, false, nullptr, nullptr, 0, 0, 0);
        run(emitter, 20);
        // Ten particles a tick for 20 ticks make 200, and a lifetime of 100 ticks means none has
        // died yet. Without this check an empty list would pass the loop below.
        ASSERT_EQ(emitter.particles.count, 200) << c.text;
        for (HoParticle* particle : emitter.particles) {
            // The birth position is tested, so later movement has no effect on the result.
            float x = particle->birthX, y = particle->birthY;
            EXPECT_LE(std::fabs(x), c.maxX + 1e-3f) << c.text;
            EXPECT_LE(std::fabs(y), c.maxY + 1e-3f) << c.text;
            // Outside the inner rectangle (band) or on the ellipse.
            bool outside = std::fabs(x) >= c.minDistance - 2.0f || std::fabs(y) >= c.minDistance - 2.0f;
            EXPECT_TRUE(outside) << c.text << " at " << x << ", " << y;
        }
    }
}

TEST_F(HoParticleEmitterTest, DirectionAndSpeedGiveTheVelocity)
{
    HoParticleSystemInstance emitter(define("D 90\nV 200\nE 100\nL 1\n"));
    emitter.start(nullptr, false, nullptr, nullptr, 0, 0, 0);
    emitter.update(2);
    ASSERT_EQ(emitter.particles.count, 1);
    // Direction 90 points along positive y, which leaves x at zero within rounding. The speed of
    // 200 becomes 200 / 100 = 2 units per tick.
    EXPECT_NEAR(emitter.particles[0]->velocityX, 0.0f, 1e-3f);
    EXPECT_NEAR(emitter.particles[0]->velocityY, 2.0f, 1e-3f) << "speeds are hundredths of units per tick";
}

TEST_F(HoParticleEmitterTest, TheContentRecyclesFinishedEmittersAndDeadParticles)
{
    ContentWorld world;
    HoScene* scene = world.add("room");
    // Emission and lifetime are both 10 ticks: the last birth is at tick 9 and that particle dies
    // at tick 18, well within the 31 updates made below.
    HoParticleSystem* definition = define("Q 0 0 0.1\nE 100\nL 0.1\n");

    HoParticleSystemInstance* first = world.content.startFreeParticles(definition, nullptr, scene, nullptr, 0, 0, false);
    EXPECT_EQ(first->depth, -1.0f);
    world.content.updateFreeParticles(2);
    HoParticle* particle = first->particles.at(0);
    ASSERT_NE(particle, nullptr);
    for (int i = 0; i < 30; ++i)
        world.content.updateFreeParticles(2);
    // The emitter is read after it has stopped, so the updates must not free it.
    EXPECT_FALSE(first->running);
    EXPECT_EQ(world.content.particlePools().particles.recycled != nullptr, true) << "dead particles go to the free list";

    world.content.recycleFinishedParticles();
    EXPECT_EQ(world.content.activeParticles().count, 0);
    HoParticleSystemInstance* second = world.content.startFreeParticles(definition, nullptr, scene, nullptr, 0, 0, false);
    // Comparing pointers shows that the same object came back, not merely an equal one.
    EXPECT_EQ(second, first) << "the finished emitter is used again";
    world.content.updateFreeParticles(2);
    // Exactly one particle after one tick also shows that nothing from the first run was carried
    // over.
    EXPECT_EQ(second->particles.count, 1);

    // The running emitter was itself started with null pointers, so a null argument must not be
    // taken as a match for it.
    world.content.stopElementParticles(nullptr);
    EXPECT_EQ(world.content.activeParticles().count, 1) << "no emitter element: nothing is stopped";
}

} // namespace
