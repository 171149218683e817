// Particle emitters and the lifetimes of what they draw from: an emitter
// whose source or place goes (its room unloaded or rebuilt, the particles
// scene rebuilt) goes back to its pool rather than reading the freed
// element; the emitters of every scene a `goto_clean` rebuilds go back; a
// loop hook whose script went is not called; and a loop hook that replaces
// the fading emitter under its own update leaves that update whole. Left
// behind, each touched freed memory (shown under AddressSanitizer).
#include "SceneObjects/ContentWorld.h"

#include "Core/HoParticleSystem.h"
#include "Gameplay/HoInventoryItem.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoSceneHoRecords.h"
#include "Script/HoScriptFunction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// How many times instance lies on the free list of pool.
int timesOnFreeList(const EProducer<HoParticleSystemInstance>& pool, const HoParticleSystemInstance* instance)
{
    int times = 0;
    int seen = 0;
    for (const HoParticleSystemInstance* at = pool.recycled; at != nullptr && seen <= 100000;
         at = at->nextRecycled, ++seen)
        times += at == instance ? 1 : 0;
    return times;
}

// The global scene "game", a "hud" and a "hall" that stay, a "room" with a
// child "closet", and the "particles" scene of the emitter sources. Every
// element named below emits from one definition, set again on the new
// elements of a rebuild.
struct EmitterWorld : ContentWorld {
    explicit EmitterWorld(const std::string& roomScript)
    {
        game = addGlobal("");
        hud = add("hud");
        files(hud, "O arrow\n", "");
        hall = add("hall");
        files(hall, "O door\n", "on clean_room { goto_clean room }\non clean_particles { goto_clean particles }\n");
        room = add("room");
        files(room, "O lamp\nO glow\n", roomScript);
        closet = add("closet", room);
        files(closet, "O candle\n", "");
        particles = add("particles");
        files(particles, "O sparks\n", "");
        for (HoScene* scene : {game, hud, hall, room, closet, particles})
            scene->load();
        content.keepSystemScenes();
        definition.parse("Q 0 0 1\nE 100\nL 1\n", nullptr, "test");
        giveDefinitions();
    }

    void giveDefinitions()
    {
        for (HoScene* scene : {hud, room, closet, particles}) {
            for (ESceneElement* element : scene->elements()) {
                if (element != nullptr && element->particleSystem == nullptr)
                    element->particleSystem = &definition;
            }
        }
    }
    void fire(HoScene* scene, const char* signalName)
    {
        scene->script->getSignal(signalName)->fireNext = true;
        tick();
        giveDefinitions();
    }
    EProducer<HoParticleSystemInstance>& pool() { return content.instancePool(); }
    int keptEmitters()
    {
        int count = 0;
        for (HoParticleSystemInstance* instance : content.activeParticles())
            count += instance != nullptr ? 1 : 0;
        return count;
    }

    HoScene* game = nullptr;
    HoScene* hud = nullptr;
    HoScene* hall = nullptr;
    HoScene* room = nullptr;
    HoScene* closet = nullptr;
    HoScene* particles = nullptr;
    HoParticleSystem definition;
};

} // namespace

// The emitter a script started from or at a room element: the room goes,
// and then whoever drew or ticked the emitter reads the element no more.
TEST(HoContentParticleLifetimes, AnEmitterWhoseSourceOrPlaceWentGoesBackToItsPool)
{
    const struct Case {
        const char* what;
        const char* roomScript;
        std::function<HoParticleSystemInstance*(EmitterWorld&)> emitter;  // after `start` fired
        std::function<void(EmitterWorld&)> roomGoes;
        std::function<void(EmitterWorld&)> thenDraw;
    } cases[] = {
        {"particles hud::$arrow $lamp, the room unloaded", "on start { particles hud::$arrow $lamp }\n",
         [](EmitterWorld& w) -> HoParticleSystemInstance* { return w.hud->findElement("arrow")->particles; },
         [](EmitterWorld& w) {
             w.room->unload();
             w.tick();
         },
         [](EmitterWorld& w) {
             w.hud->tick();
             EXPECT_EQ(w.hud->findElement("arrow")->particles, nullptr);
         }},
        {"emit $lamp $lamp 0 0 1 1, the room rebuilt", "on start { emit $lamp $lamp 0 0 1 1 }\n",
         [](EmitterWorld& w) -> HoParticleSystemInstance* {
             return w.keptEmitters() == 1
                        ? static_cast<HoParticleSystemInstance*>(w.content.activeParticles().items[0])
                        : nullptr;
         },
         [](EmitterWorld& w) { w.fire(w.hall, "clean_room"); },
         [](EmitterWorld& w) {
             // The fade out of the rebuilt room draws its free-standing emitters.
             w.content.renderSceneParticles(w.room);
             EXPECT_EQ(w.keptEmitters(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmitterWorld world(c.roomScript);
        world.fire(world.room, "start");
        HoParticleSystemInstance* emitter = c.emitter(world);
        ASSERT_NE(emitter, nullptr) << world.allMessages();
        world.hud->tick();
        world.tick();
        ASSERT_TRUE(emitter->running);

        c.roomGoes(world);
        c.thenDraw(world);
        EXPECT_EQ(timesOnFreeList(world.pool(), emitter), 1);
        world.tick();
    }
}

// `goto_clean particles` rebuilds the sources of the content's emitters:
// every emitter started from the old ones goes back to the pool, whoever
// held it (the kept list, an element's emitting and fading places, an item's
// hover emitter, a hidden-object record) reads null, and new emitters start
// from the new elements.
TEST(HoContentParticleLifetimes, RebuildingTheParticlesSceneStopsEveryEmitterOfItsElements)
{
    EmitterWorld world("on start { particles hud::$arrow particles::$sparks }\n");
    world.fire(world.room, "start");
    world.fire(world.room, "start");  // the first emitter fades, a second emits
    ESceneElement* arrow = world.hud->findElement("arrow");
    HoParticleSystemInstance* emitting = arrow->particles;
    HoParticleSystemInstance* fading = arrow->secondaryParticles;
    HoParticleSystemInstance* kept = world.content.spawnParticleByName("sparks", nullptr, 1, world.room, 0, 0, true);
    auto* item = new HoInventoryItem("lamp", &world.content);
    world.content.items().add(item);
    item->hoverParticle = world.content.spawnParticleByName("sparks", nullptr, 1, world.hud, 0, 0, false);
    HoParticleSystemInstance* hover = item->hoverParticle;
    HoKeptEmitter sparkle =
        HoKeptEmitter::of(world.content.spawnParticleByName("sparks", nullptr, 0, world.room, 0, 0, true));
    for (HoParticleSystemInstance* emitter : {emitting, fading, kept, hover, sparkle.instance.get()}) {
        ASSERT_NE(emitter, nullptr) << world.allMessages();
        EXPECT_EQ(emitter->owner, world.particles->findElement("sparks"));
    }

    world.fire(world.hall, "clean_particles");
    world.hud->tick();
    world.content.renderSceneParticles(world.room);
    EXPECT_EQ(world.keptEmitters(), 0);
    EXPECT_EQ(arrow->particles, nullptr);
    EXPECT_EQ(arrow->secondaryParticles, nullptr);
    EXPECT_EQ(item->hoverParticle, nullptr);
    EXPECT_EQ(sparkle.instance, nullptr);
    for (HoParticleSystemInstance* emitter : {emitting, fading, kept, hover})
        EXPECT_EQ(timesOnFreeList(world.pool(), emitter), 1);

    HoParticleSystemInstance* again = world.content.spawnParticleByName("sparks", nullptr, 1, world.room, 0, 0, true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->owner, world.particles->findElement("sparks")) << "the new element is the source";
    world.tick(3);
}

// `goto_clean room` rebuilds the room and its closet: the emitters of both
// scenes' old elements go back to the content's pool with the rebuild,
// before the old elements wait out the frame, and none to another pool.
TEST(HoContentParticleLifetimes, AGotoCleanGivesBackTheEmittersOfEverySceneItRebuilds)
{
    EmitterWorld world("");
    HoParticlePools& pools = world.content.particlePools();
    ESceneElement* lamp = world.room->findElement("lamp");
    ESceneElement* candle = world.closet->findElement("candle");
    lamp->particles = pools.obtainInstance(nullptr);
    candle->particles = pools.obtainInstance(nullptr);
    HoParticleSystemInstance* lamps = lamp->particles;
    HoParticleSystemInstance* candles = candle->particles;
    lamp->tickParticles();
    candle->tickParticles();
    ASSERT_TRUE(candles->running);
    const HoParticleSystemInstance* sharedFree = HoParticlePools::shared().instances.recycled;

    world.hall->script->getSignal("clean_room")->fireNext = true;
    world.content.tick();
    ASSERT_NE(world.closet->findElement("candle"), candle) << "the closet was rebuilt";
    EXPECT_EQ(timesOnFreeList(world.pool(), lamps), 1);
    EXPECT_EQ(timesOnFreeList(world.pool(), candles), 1) << "the child's element gave its emitter back";
    world.content.endFrame();
    EXPECT_EQ(timesOnFreeList(world.pool(), candles), 1);
    EXPECT_EQ(HoParticlePools::shared().instances.recycled, sharedFree) << "nothing went to the shared pool";
}

// Clones that each run an emitter go, with their emitters, in walks over
// the kept references that do not grow with their number: when a
// `goto_clean` rebuilds their room (the emitters go back together as their
// source goes) and when their content ends (the scene gives its emitters
// back together, then frees its clones together).
TEST(HoContentParticleLifetimes, ClonesWithEmittersGoWithoutAWalkEach)
{
    auto walksToFree = [](int clones, bool contentEnds) {
        std::string copies = "on copies {\n";
        for (int i = 0; i < clones; ++i)
            copies += " clone_element $lamp copy\n";
        auto world = std::make_unique<EmitterWorld>(copies + "}\n");
        world->room->findElement("lamp")->particles = world->content.particlePools().obtainInstance(nullptr);
        world->fire(world->room, "copies");
        EXPECT_EQ(world->room->clones.count, clones) << world->allMessages();
        std::vector<HoParticleSystemInstance*> emitters;
        for (ESceneElement* clone : world->room->clones) {
            clone->tickParticles();
            EXPECT_TRUE(clone->particles != nullptr && clone->particles->running);
            emitters.push_back(clone->particles);
        }
        const std::size_t before = keptrefs::walks();
        if (contentEnds) {
            world.reset();
            return keptrefs::walks() - before;
        }
        world->fire(world->hall, "clean_room");
        const std::size_t walks = keptrefs::walks() - before;
        for (HoParticleSystemInstance* emitter : emitters)
            EXPECT_EQ(timesOnFreeList(world->pool(), emitter), 1);
        return walks;
    };
    for (bool contentEnds : {false, true}) {
        SCOPED_TRACE(contentEnds ? "the content ends" : "goto_clean");
        EXPECT_EQ(walksToFree(10, contentEnds), walksToFree(60, contentEnds));
    }
}

// A loop hook is a function of a script: once that script went, the
// emitter's next loop calls nothing.
TEST(HoContentParticleLifetimes, ALoopHookWhoseScriptWentIsNotCalled)
{
    EmitterWorld world("fun e_emit_started { add ##loops 1 }\n");
    world.definition.emissionDuration = 1;
    world.definition.loopLength = 2;
    HoParticleSystemInstance* emitter = world.content.particlePools().obtainInstance(nullptr);
    ESceneElement* arrow = world.hud->findElement("arrow");
    emitter->start(arrow, true, world.hud, arrow, 0.0f, 0.0f, 0.0f);
    emitter->loopFunction = world.room->script->getFunction("e_emit_started");
    for (int i = 0; i < 3; ++i)
        emitter->update(HoParticleSystemInstance::kModeSpawn);
    ASSERT_EQ(world.global("##loops"), 1.0f) << world.allMessages();

    world.room->unload();
    world.tick();  // the room's script is freed at the end of the frame
    for (int i = 0; i < 3; ++i)
        emitter->update(HoParticleSystemInstance::kModeSpawn);
    EXPECT_EQ(world.global("##loops"), 1.0f);
    EXPECT_EQ(emitter->loopFunction, nullptr);
    world.content.particlePools().recycleInstance(emitter);
}

// The lamp's emitter has a looping sub-system whose hook runs `particles` on
// the lamp: the first loop moves the emitter to the fading place, the next
// replaces the fading emitter while its sub-emitter is in its own update.
// The replaced emitter goes back to the pool once that update is over.
TEST(HoContentParticleLifetimes, ALoopHookReplacingTheFadingEmitterLeavesItsUpdateWhole)
{
    EmitterWorld world("fun e_emit_started {\n add ##loops 1\n particles $lamp $glow\n}\n");
    HoParticleSystem looping;
    looping.parse("Q 0 0 0.02 0.03\nE 100\nL 1\n", nullptr, "sub");
    HoParticleSystem lampDefinition;
    lampDefinition.parse("Q 0 0 100\nE 100\nL 1\n", nullptr, "lamp");
    lampDefinition.subSystems.add(&looping);
    ESceneElement* lamp = world.room->findElement("lamp");
    lamp->particleSystem = &lampDefinition;
    lamp->particles = world.content.particlePools().obtainInstance(nullptr);
    lamp->hasParticles = true;
    lamp->active.setNumber(1.0f);
    // Started advancing only (no cloud pre-emitted at once), then spawning,
    // so the emitter still has particles to fade when it is replaced.
    lamp->speed.setNumber(0.5f);
    HoParticleSystemInstance* first = lamp->particles;
    lamp->tickParticles();
    lamp->speed.setNumber(1.0f);

    for (int i = 0; i < 8 && world.global("##loops") < 2.0f; ++i)
        lamp->tickParticles();
    ASSERT_EQ(world.global("##loops"), 2.0f) << world.allMessages();
    EXPECT_EQ(timesOnFreeList(world.pool(), first), 1) << "given back after its update";
    ASSERT_NE(lamp->secondaryParticles, nullptr);
    EXPECT_NE(lamp->secondaryParticles, first);
    EXPECT_EQ(lamp->secondaryParticles->owner, world.room->findElement("glow"));
    ASSERT_NE(lamp->particles, nullptr);
    EXPECT_TRUE(lamp->particles->running);
    lamp->tickParticles();
    world.tick();
}
