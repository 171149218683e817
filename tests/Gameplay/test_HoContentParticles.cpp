// The content's particles: the pools filled at start-up and reused without
// growing, spawning by emitter name, keeping or not, stopping by emitter,
// the scene switch's clean-up, an emitter that stops itself from its own
// script hook, and the overclick emitter made at start-up (and again when
// its source element is rebuilt).
#include "ContentFixture.h"
#include "TickWorld.h"

#include "Core/HoParticleSystem.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptSignal.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Follows the nextRecycled links, so it counts only objects at rest in the pool, not those in use.
// A list that loops back on itself stops the walk at 100001, which fails the caller's expectation
// instead of hanging the test.
template <typename T>
int freeListLength(const EProducer<T>& pool)
{
    int length = 0;
    for (T* object = pool.recycled; object != nullptr && length <= 100000; object = object->nextRecycled)
        ++length;
    return length;
}

// Counts matches instead of stopping at the first: 0 means the object is in use and 1 that it was
// returned once. An object returned twice can close the list into a ring, which the walk then
// passes again and again until its bound.
template <typename T>
int timesOnFreeList(const EProducer<T>& pool, const T* wanted)
{
    int times = 0;
    // The walk needs its own bound, since times stays 0 in a ring that does not hold the wanted
    // object.
    int seen = 0;
    for (T* object = pool.recycled; object != nullptr && seen <= 100000; object = object->nextRecycled, ++seen)
        times += object == wanted ? 1 : 0;
    return times;
}

// A content with a particles scene whose elements "sparks" and "embers"
// emit one short-lived particle each time, and a room they are spawned in.
struct ParticlesWorld {
    ParticlesWorld()
    {
        world.addGlobal("");
        particles = world.add("particles");
        world.files(particles, "O sparks\nO embers\n", "");
        particles->lazy = true;  // loads on demand, as the content's start-up would have read it
        particles->load();
        room = world.add("room");
        world.files(room, "O spot\n", "");
        room->lazy = true;
        room->load();
        definition.reset();
        // L is the particle's life: the picking tests' "L 0.2" lives 20 ticks, so 0.1 here is 10
        // ticks.
        definition.parse("Q 0 0 0.1\nE 100\nL 0.1\n", nullptr, "test");
        sparks = particles->findElement("sparks");
        embers = particles->findElement("embers");
        // A constructor cannot use ASSERT, so a missing element is passed over here and the tests
        // check the pointers they need before going on.
        if (sparks != nullptr)
            sparks->particleSystem = &definition;
        if (embers != nullptr)
            embers->particleSystem = &definition;
    }
    // Spawns without looping (flags 0) and without a placement, so the emitter ends by itself.
    // With keep false the content does not hold it, and the caller must recycle it.
    HoParticleSystemInstance* spawn(const char* emitter, bool keep = true)
    {
        return world.content.spawnParticleByName(emitter, nullptr, 0, room, 0.0f, 0.0f, keep);
    }
    // Runs ticks until no kept emitter is left (at most limit).
    void tickUntilNoneKept(int limit = 500)
    {
        // The limit turns an emitter that never ends into a failed expectation rather than an
        // endless loop.
        for (int i = 0; i < limit && world.content.activeParticles().count > 0; ++i)
            world.content.update(1);
    }

    TickWorld world{""};  // with an engine, so start-up fills the pools
    HoScene* particles = nullptr;
    HoScene* room = nullptr;
    // Both elements point at this one definition, so a test that changes its timing changes sparks
    // and embers alike.
    HoParticleSystem definition;
    ESceneElement* sparks = nullptr;
    ESceneElement* embers = nullptr;
};

TEST(HoContentParticles, PooledEmittersAreTakenReturnedAndReusedWithoutGrowth)
{
    ParticlesWorld w;
    ASSERT_NE(w.sparks, nullptr);
    EProducer<HoParticleSystemInstance>& instances = w.world.content.instancePool();
    EProducer<HoParticle>& particles = w.world.content.particlePool();
    EXPECT_EQ(freeListLength(instances), 100) << "start-up fills the free lists";
    EXPECT_EQ(instances.blocks.count, 1);
    EXPECT_EQ(freeListLength(particles), 1000);
    // Only growth matters here, so the number of blocks is remembered and compared after the
    // second round.
    const int particleBlocks = particles.blocks.count;

    // A set drops duplicates: 101 entries after 101 spawns show that no emitter was handed out
    // twice while still in use.
    std::set<HoParticleSystemInstance*> first;
    for (int i = 0; i < 101; ++i)
        first.insert(w.spawn("sparks"));
    EXPECT_EQ(first.size(), 101u);
    EXPECT_EQ(instances.blocks.count, 2) << "the 101st emitter in use comes from a new block";
    EXPECT_EQ(w.world.content.activeParticles().count, 101);

    w.tickUntilNoneKept();
    EXPECT_EQ(w.world.content.activeParticles().count, 0) << "finished emitters leave the kept list";
    // The 100 emitters made at start-up plus the one the second block added.
    EXPECT_EQ(freeListLength(instances), 101) << "and go back to the free list";
    EXPECT_EQ(freeListLength(particles), 1000) << "with every particle they spawned";

    std::set<HoParticleSystemInstance*> second;
    for (int i = 0; i < 101; ++i)
        second.insert(w.spawn("sparks"));
    // The free list held exactly these 101 emitters, so taking 101 must empty it. Comparing sets
    // leaves the order in which they come back open.
    EXPECT_EQ(second, first) << "the same emitters again";
    EXPECT_EQ(instances.blocks.count, 2);
    EXPECT_EQ(particles.blocks.count, particleBlocks);
}

TEST(HoContentParticles, SpawnFindsTheEmitterAndKeepsOnlyWhenAsked)
{
    ParticlesWorld w;
    ASSERT_NE(w.sparks, nullptr);
    // An unknown name, a null name and, below, a null element each give null, and nothing is
    // started.
    EXPECT_EQ(w.spawn("nothing_like_it"), nullptr);
    EXPECT_EQ(w.spawn(nullptr), nullptr);
    EXPECT_EQ(w.world.content.spawnParticle(nullptr, nullptr, 0, w.room, 0, 0, true, -1.0f), nullptr);

    ESceneElement* place = w.room->findElement("spot");
    ASSERT_NE(place, nullptr);
    // Every argument differs from its default or null here, so each field checked below shows
    // which argument it came from.
    HoParticleSystemInstance* kept = w.world.content.spawnParticleByName("sparks", place, 1, w.room, 3.0f, 4.0f, true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->owner, w.sparks) << "the emitter element gives the definition";
    EXPECT_EQ(kept->placement, place);
    EXPECT_EQ(kept->scene, w.room);
    EXPECT_EQ(kept->depth, -1.0f) << "drawn by the content after the scene";
    EXPECT_TRUE(kept->looping) << "flag 1";
    EXPECT_EQ(kept->offsetX, 3.0f);
    EXPECT_EQ(kept->offsetY, 4.0f);

    HoParticleSystemInstance* loose = w.spawn("embers", false);
    ASSERT_NE(loose, nullptr);
    EXPECT_TRUE(loose->running);
    EXPECT_FALSE(w.world.content.activeParticles().contains(loose));
    // Both emitters are running, so only the kept list decides which of them these three steps
    // advance.
    w.world.content.update(3);
    EXPECT_GT(kept->particles.count, 0);
    EXPECT_EQ(loose->particles.count, 0) << "an emitter not kept is not advanced by the content";
    w.world.content.particlePools().recycleInstance(loose);

    // Without a particles scene nothing is found.
    TickWorld bare;
    bare.addGlobal("");
    EXPECT_EQ(bare.content.spawnParticleByName("sparks", nullptr, 0, nullptr, 0, 0, true), nullptr);
}

TEST(HoContentParticles, StoppingAnEmitterAndTheSceneSwitchReturnKeptEmitters)
{
    ParticlesWorld w;
    ASSERT_NE(w.embers, nullptr);
    // The emitter of embers sits between two of sparks, so stopping sparks has to remove the first
    // and the last entry and close the gap, leaving b at index 0.
    HoParticleSystemInstance* a = w.spawn("sparks");
    HoParticleSystemInstance* b = w.spawn("embers");
    HoParticleSystemInstance* c = w.spawn("sparks");
    HoParticleSystemInstance* loose = w.spawn("sparks", false);
    EProducer<HoParticleSystemInstance>& pool = w.world.content.instancePool();

    // These emitters have a null placement, so null must not be matched against that either.
    w.world.content.stopElementParticles(nullptr);
    EXPECT_EQ(w.world.content.activeParticles().count, 3) << "no emitter: nothing stops";

    // The loose emitter also comes from sparks, but this call goes by the kept list; the check
    // further down finds it still running.
    w.world.content.stopElementParticles(w.sparks);
    ASSERT_EQ(w.world.content.activeParticles().count, 1) << "both emitters of sparks stop";
    EXPECT_EQ(w.world.content.activeParticles().items[0], b);
    EXPECT_EQ(timesOnFreeList(pool, a), 1);
    EXPECT_EQ(timesOnFreeList(pool, c), 1);

    w.world.content.stopTransientEffects();
    EXPECT_EQ(w.world.content.activeParticles().count, 0);
    EXPECT_EQ(timesOnFreeList(pool, b), 1);
    EXPECT_EQ(timesOnFreeList(pool, loose), 0) << "an emitter not kept belongs to its caller";
    EXPECT_TRUE(loose->running);
    w.world.content.particlePools().recycleInstance(loose);
}

// A looping emitter whose loop hook stops its own emitter element, as a
// script may: it is returned once, after its own update, with its particles.
TEST(HoContentParticles, AnEmitterStoppedByItsOwnLoopHookIsReturnedOnceAfterItsUpdate)
{
    ParticlesWorld w;
    ASSERT_NE(w.sparks, nullptr);
    w.definition.emissionDuration = 2;
    w.definition.loopLength = 4;
    // Equal bounds leave no chance in the spawn interval. The short loop brings the hook well
    // within the 50 ticks allowed below.
    w.definition.spawnIntervalMin = w.definition.spawnIntervalMax = 1;
    // The hook is looked up in the script of the scene that owns the emitter element, not in that
    // of the room it is spawned in.
    HoScriptFunction* hook = w.particles->script->getFunction("e_emit_started");
    ASSERT_NE(hook, nullptr);
    // The lambda captures nothing, so the world reaches it through this pointer.
    hook->nativeUser = &w;
    hook->native = [](void* user, HoScriptCommand*) {
        auto* world = static_cast<ParticlesWorld*>(user);
        // This runs inside the update of the very emitter it stops. Recycling it on the spot would
        // let that update go on with an emitter already on the free list.
        world->world.content.stopElementParticles(world->sparks);
    };

    // The shared pool outlives a single test, so its length is compared before and after instead
    // of with a fixed number.
    const int sharedFree = freeListLength(HoParticlePools::shared().particles);
    HoParticleSystemInstance* looping = w.world.content.spawnParticleByName("sparks", nullptr, 1, w.room, 0, 0, true);
    ASSERT_NE(looping, nullptr);
    HoParticleSystemInstance* other = w.spawn("embers");
    // A looping emitter does not run out by itself, so its absence after these ticks is the hook's
    // work.
    w.tickUntilNoneKept(50);
    EXPECT_FALSE(w.world.content.activeParticles().contains(looping)) << "the hook stopped it";

    EProducer<HoParticleSystemInstance>& pool = w.world.content.instancePool();
    EXPECT_EQ(timesOnFreeList(pool, looping), 1);
    EXPECT_EQ(looping->particles.count, 0);
    EXPECT_EQ(timesOnFreeList(pool, other), 1);
    // Two emitters were in use at most, so the list is back at its start-up length.
    EXPECT_EQ(freeListLength(pool), 100);
    EXPECT_EQ(freeListLength(w.world.content.particlePool()), 1000) << "every particle came back to the content";
    EXPECT_EQ(freeListLength(HoParticlePools::shared().particles), sharedFree) << "none strayed into the shared pool";
}

class ContentOverclick : public contenttest::ContentFixture {};

TEST_F(ContentOverclick, StartUpMakesTheOverclickEmitterAndSceneSwitchesLeaveIt)
{
    write("data/scenes/particles/particles.scene", "O ho_punishment\n");
    write("data/scenes/hud/hud.scene", "");
    // The list names one scene a line, without the file extension.
    HoContent* content = start("data/scenes/particles/particles\ndata/scenes/hud/hud\n");
    ASSERT_NE(content, nullptr);
    ASSERT_NE(content->particlesScene(), nullptr);
    HoParticleSystemInstance* overclick = content->overclickParticle();
    ASSERT_NE(overclick, nullptr);
    EXPECT_EQ(overclick->owner, content->particlesScene()->findElement("ho_punishment"));
    EXPECT_EQ(overclick->scene, content->hudScene());
    EXPECT_EQ(overclick->placement, nullptr);
    EXPECT_EQ(overclick->depth, -1.0f);
    EXPECT_TRUE(overclick->looping);
    EXPECT_FALSE(content->activeParticles().contains(overclick)) << "not a kept emitter";

    // This ends the kept emitters, and the overclick emitter is not among them.
    content->stopTransientEffects();
    EXPECT_EQ(content->overclickParticle(), overclick);
    EXPECT_EQ(timesOnFreeList(content->instancePool(), overclick), 0) << "it lives on with the content";
}

// `goto_clean particles` takes the overclick emitter's source away: the
// emitter goes back to the pool, and the next tick makes it again from the
// new "ho_punishment" element (it drew from the freed one before).
TEST_F(ContentOverclick, ARebuildOfTheParticlesSceneMakesTheOverclickEmitterAgain)
{
    write("data/game.script", "on clean { goto_clean particles }\n");
    write("data/scenes/particles/particles.scene", "O ho_punishment\n");
    write("data/scenes/hud/hud.scene", "");
    HoContent* content = start("data/scenes/particles/particles\ndata/scenes/hud/hud\n");
    ASSERT_NE(content, nullptr);
    HoParticleSystemInstance* overclick = content->overclickParticle();
    ASSERT_NE(overclick, nullptr);

    // The mark only asks for the signal; the next tick runs the script's `goto_clean`.
    content->globalScene()->script->getSignal("clean")->fireNext = true;
    content->tick();
    content->endFrame();
    // Looked up after the end of the frame, when the name leads to the rebuilt element. The
    // emitter's address is not compared with the old one, because the pool may hand out the same
    // object again.
    ESceneElement* source = content->particlesScene()->findElement("ho_punishment");
    ASSERT_NE(content->overclickParticle(), nullptr);
    EXPECT_EQ(content->overclickParticle()->owner, source) << "the new element's";
    EXPECT_EQ(timesOnFreeList(content->instancePool(), content->overclickParticle()), 0);
    // One more frame with the old element gone, so an emitter still bound to it would be caught
    // reading freed memory under AddressSanitizer.
    content->tick();
    content->endFrame();
}

} // namespace
