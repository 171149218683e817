// Elements that own particle emitters: a ".particles" element spawns, moves
// and draws its particles as its scene ticks (pixels read back from a
// 128 x 128 window under Xvfb), holds its emitter while inactive, gives its
// particles back while hidden, fades the emitter a script replaced, and
// hands finished emitters back to the pools, which then do not grow.
#include "SceneDrawingFixture.h"

#include "Core/HoParticleSystem.h"
#include "Kit/Base/KRandom.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "Script/HoCommandTable.h"
#include "Support/PictureFiles.h"

#include <sstream>
#include <string>

namespace {

// One red 8 x 8 particle (drawn at half its X, Y size) moving right one unit
// a tick for a second; the budget of one ends the emitter with it.
constexpr const char* kSpark = "I dot.png\nX 16\nY 16\nS 0.1\nT 0.1\nD 0\nV 100\nE 100\nL 1\nF 0 0\n"
                               "R 255\nG 0\nB 0\nZ 1\n";
// A particle every tick, each living half a second, standing still.
constexpr const char* kFlow = "I dot.png\nX 4\nY 4\nS 0.1\nT 0.1\nE 100\nL 0.5\n";

// An emitter element at (x, y) whose speed value is speed.
std::string emitterText(const std::string& resource, float x, float y, float speed)
{
    std::ostringstream text;
    text << "O " << resource << ":" << resource << "\nX 1\nK 0 " << x << "\nY 1\nK 0 " << y << "\nE 1\nK 0 " << speed
         << "\n";
    return text.str();
}

// Objects a pool has handed out so far.
template <typename T>
int handedOut(const EProducer<T>& pool)
{
    int total = 0;
    for (const EProducerBuffer<T>* block : pool.blocks)
        total += block->used;
    return total;
}

// Particles handed out and not on the free list.
int particlesInUse(const HoParticlePools& pools)
{
    int free = 0;
    for (const HoParticle* particle = pools.particles.recycled; particle != nullptr; particle = particle->nextRecycled)
        ++free;
    return handedOut(pools.particles) - free;
}

class ElementParticles : public SceneDrawingTest {
protected:
    void SetUp() override
    {
        SceneDrawingTest::SetUp();
        registerMainCommandTable();
        KRandom::mersenneSeed(7);
        pictures::writeSolidPng("data/particles/dot.png", 4, 4, pictures::kWhite);
        pictures::writeBytes("data/particles/spark.particles", kSpark);
        pictures::writeBytes("data/particles/flow.particles", kFlow);
        pictures::writeBytes("data/particles/empty.particles", "");
    }

    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            scene->tick();
    }

    // Particles of the element's primary emitter (0 without one).
    int liveParticles(const char* name)
    {
        HoParticleSystemInstance* emitter = scene->findElement(name)->particles;
        return emitter != nullptr ? emitter->particles.count : 0;
    }

    ParticleDrawingScope particleDrawing;
};

TEST_F(ElementParticles, AnEmitterElementSpawnsMovesAndDrawsItsParticles)
{
    // Speed 0 first, so the start does not pre-emit the one spark away.
    load(emitterText("spark.particles", 20, 64, 0));
    ESceneElement* spark = scene->findElement("spark");
    ASSERT_NE(spark, nullptr);
    EXPECT_TRUE(spark->hasParticles);
    ASSERT_NE(spark->particles, nullptr);
    EXPECT_TRUE(spark->particles->started) << "the first tick out of setup starts the emitter";
    EXPECT_EQ(spark->particles->owner, spark);
    EXPECT_EQ(liveParticles("spark"), 0) << "speed 0 spawns nothing";

    spark->speed.setNumber(1.0f);
    ticks(1);
    ASSERT_EQ(liveParticles("spark"), 1);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(21, 64), kRed)) << "born at the element, one tick along";
    EXPECT_TRUE(colourNear(pixel(40, 64), kBlack));

    ticks(30);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(51, 64), kRed)) << "moved right a unit a tick";
    EXPECT_TRUE(colourNear(pixel(21, 64), kBlack)) << "and left its birthplace";

    // At its lifetime the spark dies, and with the budget spent the emitter
    // is done: it goes back to the pool's free list.
    HoParticleSystemInstance* emitter = spark->particles;
    ticks(69);
    EXPECT_EQ(spark->particles, nullptr);
    EXPECT_EQ(HoParticlePools::shared().instances.recycled, emitter);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(120, 64), kBlack)) << "nothing is drawn after the end";
}

TEST_F(ElementParticles, AnInactiveElementStopsItsEmitter)
{
    load(emitterText("flow.particles", 64, 64, 1));
    ESceneElement* flow = scene->findElement("flow");
    HoParticleSystemInstance* emitter = flow->particles;
    ASSERT_NE(emitter, nullptr);
    // One a tick, each living 50 ticks.
    EXPECT_EQ(emitter->particles.count, 49) << "a speed above 0.5 pre-emits a full cloud";

    // Inactive: nothing spawns and the emitter's clock stays at 0, while the
    // particles it has age and die.
    flow->active.setNumber(0.0f);
    ticks(20);
    EXPECT_EQ(emitter->timer, 0);
    EXPECT_EQ(emitter->particles.count, 29);

    // Speed 0.5 advances the clock without spawning; speed 1 spawns again.
    flow->active.setNumber(1.0f);
    flow->speed.setNumber(0.5f);
    const int timer = emitter->timer;
    ticks(10);
    EXPECT_EQ(emitter->timer, timer + 10);
    EXPECT_EQ(emitter->particles.count, 19);
    flow->speed.setNumber(1.0f);
    ticks(10);
    EXPECT_EQ(emitter->particles.count, 19) << "one born and one dying each tick";

    // A negative `active` drops the particles and leaves the element inactive.
    flow->active.setNumber(-1.0f);
    ticks(1);
    EXPECT_EQ(emitter->particles.count, 0);
    EXPECT_EQ(flow->active.number, 0.0f);
    EXPECT_EQ(flow->particles, emitter) << "the emitter itself is kept";
}

TEST_F(ElementParticles, AHiddenElementGivesItsParticlesBack)
{
    load(emitterText("flow.particles", 64, 64, 1) + "O other\n");
    ESceneElement* flow = scene->findElement("flow");
    HoParticleSystemInstance* emitter = flow->particles;
    ASSERT_EQ(emitter->particles.count, 49);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 64), kWhite));

    HoParticlePools& pools = HoParticlePools::shared();
    const int madeBefore = handedOut(pools.particles);
    flow->visible = false;
    ticks(3);
    EXPECT_EQ(emitter->particles.count, 0);
    EXPECT_EQ(flow->particles, emitter);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 64), kBlack));

    // Shown again it carries on spawning from the particles it gave back.
    flow->visible = true;
    ticks(40);
    EXPECT_EQ(emitter->particles.count, 40);
    EXPECT_EQ(handedOut(pools.particles), madeBefore) << "no new particle was made";
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 64), kWhite));

    // An emitter a script gave another source keeps that source while hidden.
    ESceneElement* other = scene->findElement("other");
    ASSERT_NE(other, nullptr);
    emitter->setOwner(other);
    flow->visible = false;
    ticks(1);
    EXPECT_EQ(emitter->owner, other);
}

TEST_F(ElementParticles, FinishedEmittersGoBackToThePoolsAndAreReused)
{
    HoParticlePools& pools = HoParticlePools::shared();
    // A spark that dies within its pre-emission: its emitter is handed back
    // on the first tick, and every new load of the scene takes that one.
    HoParticleSystemInstance* previous = nullptr;
    for (int round = 0; round < 3; ++round) {
        load(emitterText("spark.particles", 20, 64, 1));
        EXPECT_EQ(scene->findElement("spark")->particles, nullptr) << round;
        if (round > 0) {
            EXPECT_EQ(pools.instances.recycled, previous) << round;
        }
        previous = pools.instances.recycled;
    }

    // `particles` moves the emitting instance to the fading slot; it fades
    // by a tenth a tick and goes back to the pool once its particles are
    // gone, to be the next emitter `particles` starts. No particle is lost.
    load(emitterText("flow.particles", 64, 64, 1));
    ESceneElement* flow = scene->findElement("flow");
    auto elementParticles = [flow] {
        int live = flow->particles != nullptr ? flow->particles->particles.count : 0;
        return live + (flow->secondaryParticles != nullptr ? flow->secondaryParticles->particles.count : 0);
    };
    const int othersInUse = particlesInUse(pools) - elementParticles();
    HoParticleSystemInstance* handedBack = nullptr;
    for (int round = 0; round < 3; ++round) {
        HoParticleSystemInstance* first = flow->particles;
        runScript("particles $flow $flow 0.1");
        ASSERT_EQ(flow->secondaryParticles, first) << round;
        ASSERT_NE(flow->particles, nullptr);
        if (round > 0) {
            EXPECT_EQ(flow->particles, handedBack) << "the emitter handed back is started again";
        }
        ticks(3);
        EXPECT_NEAR(first->alphaFactor, 0.7f, 1e-5f) << round;
        ticks(60);
        EXPECT_EQ(flow->secondaryParticles, nullptr) << round;
        EXPECT_EQ(pools.instances.recycled, first) << round;
        EXPECT_EQ(first->alphaFactor, 1.0f) << "reset on its way back to the pool";
        handedBack = first;
        EXPECT_EQ(particlesInUse(pools) - elementParticles(), othersInUse) << round;
    }

    // A copy gets an emitter of its own, which it hands back when it goes.
    ESceneElement* copy = ESceneElement::constructCopy(*flow);
    ASSERT_NE(copy->particles, nullptr);
    EXPECT_NE(copy->particles, flow->particles);
    HoParticleSystemInstance* copied = copy->particles;
    delete copy;
    EXPECT_EQ(pools.instances.recycled, copied);
}

TEST_F(ElementParticles, BadDefinitionsAreReportedAndDrawNothing)
{
    const struct {
        const char* name;
        const char* resource;
        const char* message;
    } cases[] = {
        {"missing", "missing.particles", "cannot be read"},
        {"empty", "empty.particles", "no line of the file is a particle setting"},
    };
    for (const auto& bad : cases) {
        world.messages.clear();
        load(emitterText(bad.resource, 64, 64, 1));
        EXPECT_TRUE(world.hasMessage({bad.resource, bad.message})) << world.allMessages();
        ASSERT_NE(scene->findElement(bad.name), nullptr) << bad.resource;
        ticks(5);
        EXPECT_EQ(liveParticles(bad.name), 0) << bad.resource;
        drawScene();
        EXPECT_TRUE(colourNear(pixel(64, 64), kBlack)) << bad.resource;
    }
}

} // namespace
