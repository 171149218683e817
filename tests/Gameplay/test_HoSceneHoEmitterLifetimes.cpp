// The emitters a hidden-object scene and the content start for a find, when
// what they draw at goes while they run: the silhouette strip's found
// bursts, the dissolve emitters of a find, and a picking flight's click and
// found sparks. The scene unloaded or rebuilt by `goto_clean` (or the
// particles scene rebuilt) gives each back to the pool; whoever kept it
// reads null, and the next frames tick and draw without touching it. Each
// frame ends with the lifetime check; AddressSanitizer sees the rest.
#include "HoSceneWorld.h"

#include "Core/HoAngleTables.h"
#include "Core/HoParticleSystem.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoPickingAnimation.h"
#include "SceneObjects/HoParticleSystemInstance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hotest::HoWorld;
using hotest::element;

namespace {

constexpr const char* kEmitters[] = {"ho_siluete_found", "ho_dissolve",  "ho_dissolve2",   "ho_dissolve3",
                                     "ho_dissolve4",     "ho_dissolve5", "ho_found",       "object_found",
                                     "object_found2",    "object_found3", "object_found4", "object_pick_click",
                                     "ho_punishment"};

// A hidden-object desk, loaded lazily, over a particles scene whose
// emitters all run one long definition; flights shrink their element (so
// they start a click emitter at it).
struct EmitterDesk : HoWorld {
    EmitterDesk(const std::string& sceneText, const std::string& scriptText)
        : HoWorld(sceneText, scriptText, files())
    {
        definition.parse("Q 0 0 1\nE 100000\nL 1\n", nullptr, "test");
        if (!desk->loaded)
            desk->load();
        particles = content->findScene("particles");
        for (ESceneElement* emitter : particles->elements())
            emitter->particleSystem = &definition;
        // The wipe runs over the element's turned box.
        buildSinCosTables();
    }
    static std::vector<std::pair<std::string, std::string>> files()
    {
        std::string records;
        for (const char* name : kEmitters)
            records += element(name);
        return {{"data/game.cfg", "startup=home\nlocalization.charset=1\ntextures.atlas_format=png\n"
                                  "hud.inventory.font=1\ninventory.pickup.scale.allowed=1\nlazy_load=1\n"},
                {"data/main/scenes.cfg", "data/scenes/home/home\ndata/scenes/common/particles/particles\n"
                                         "data/scenes/extras/ho_desk/ho_desk\n"},
                {"data/scenes/common/particles/particles.scene", records},
                {"data/scenes/common/particles/particles.script", ""}};
    }

    // How many times instance lies on the content's free list.
    int timesFree(const HoParticleSystemInstance* instance)
    {
        int times = 0;
        int seen = 0;
        for (const HoParticleSystemInstance* at = content->instancePool().recycled; at != nullptr && seen <= 100000;
             at = at->nextRecycled, ++seen)
            times += at == instance ? 1 : 0;
        return times;
    }
    // Frames of the content and the desk, drawn as the content draws them.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            content->tick();
            desk->tick();
            desk->renderSilhouettes();
            content->renderSceneParticles(desk);
            content->renderPickingAnimations();
            content->endFrame();
        }
    }

    enum class Goes { kUnload, kCleaned };
    void deskGoes(Goes how)
    {
        if (how == Goes::kUnload)
            desk->unload();
        else
            run(desk, "goto_clean ho_desk");
        content->endFrame();
    }

    HoParticleSystem definition;
    HoScene* particles = nullptr;
};

const struct {
    const char* what;
    EmitterDesk::Goes how;
} kDeskGoes[] = {{"the desk unloaded", EmitterDesk::Goes::kUnload},
                 {"the desk rebuilt by goto_clean", EmitterDesk::Goes::kCleaned}};

} // namespace

// A silhouette found: its burst runs at the silhouette when the desk goes.
TEST(HoSceneHoEmitterLifetimes, SilhouetteBurstsGoBackWhenTheDeskGoes)
{
    for (const auto& c : kDeskGoes) {
        SCOPED_TRACE(c.what);
        EmitterDesk world(element("ho_a") + element("sil_a", 60, 600, 80) + element("ho_b", 300) +
                              element("sil_b", 120, 600, 80),
                          "init {\n  set #ho_is_siluete 1\n}\n");
        HoWorld::run(world.desk, "call ho_do_init");
        world.ticks(4);
        ASSERT_EQ(world.desk->silhouettes.count, 2) << world.allMessages();
        HoSceneHOItem* found = world.desk->silhouettes[0];
        found->lastFoundIndex = found->foundCount = found->elements.count;
        world.ticks(2);
        ASSERT_EQ(world.desk->silhouetteParticles.count, 1);
        HoParticleSystemInstance* burst = world.desk->keptEmitter(world.desk->silhouetteParticles[0]);
        ASSERT_NE(burst, nullptr);
        ASSERT_TRUE(burst->running);
        ASSERT_EQ(burst->placement, found->silhouette);

        world.deskGoes(c.how);
        EXPECT_EQ(world.timesFree(burst), 1);
        for (const HoKeptEmitter& kept : world.desk->silhouetteParticles)
            EXPECT_EQ(kept.instance, nullptr);
        world.frames(3);
        EXPECT_EQ(world.desk->silhouetteParticles.count, 0);
        EXPECT_EQ(world.timesFree(burst), 1);
    }
}

// A find's five dissolve emitters, which the desk places on every tick of
// the wipe, run when the desk goes mid-dissolve: they end with it rather
// than running on over its next state.
TEST(HoSceneHoEmitterLifetimes, DissolveEmittersGoBackWhenTheDeskGoesMidDissolve)
{
    for (const auto& c : kDeskGoes) {
        SCOPED_TRACE(c.what);
        EmitterDesk world(element("ho_a") + element("ho_b", 300), "");
        HoWorld::run(world.desk, "call ho_do_init");
        world.ticks(3);
        world.find("ho_a")->pick();
        world.ticks(70);
        HoSceneElementHoInfo* info = world.find("ho_a")->hoInfo;
        ASSERT_TRUE(info->disappearing);
        std::vector<HoParticleSystemInstance*> dissolve;
        for (const HoKeptEmitter& kept : info->dissolveEmitters)
            dissolve.push_back(world.desk->keptEmitter(kept));
        for (HoParticleSystemInstance* emitter : dissolve) {
            ASSERT_NE(emitter, nullptr);
            ASSERT_TRUE(emitter->running);
        }

        world.deskGoes(c.how);
        for (HoParticleSystemInstance* emitter : dissolve)
            EXPECT_TRUE(emitter->finished) << "told to stop emitting";
        for (int i = 0; i < 400 && world.content->activeParticles().count > 0; ++i)
            world.frames(1);
        EXPECT_EQ(world.content->activeParticles().count, 0);
        for (HoParticleSystemInstance* emitter : dissolve)
            EXPECT_EQ(world.timesFree(emitter), 1);
    }
}

// A find flies into the bar with its click emitter at the element and its
// found sparks from the particles scene. Mid-flight the desk goes (the
// click emitter goes with the element) or the particles scene is rebuilt
// (the sparks go with their sources): the flight lands all the same and
// the item takes its piece.
TEST(HoSceneHoEmitterLifetimes, AFlightsEmittersGoWithTheirElementMidFlight)
{
    enum class Goes { kDeskUnload, kDeskCleaned, kParticlesCleaned };
    const struct {
        const char* what;
        Goes goes;
    } cases[] = {{"the desk unloaded", Goes::kDeskUnload},
                 {"the desk rebuilt by goto_clean", Goes::kDeskCleaned},
                 {"the particles scene rebuilt by goto_clean", Goes::kParticlesCleaned}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmitterDesk world("O shell:shell.png\nI shell.png\nW 40\nH 40\nX 1\nK 0 100\nY 1\nK 0 100\n", "");
        auto* item = new HoInventoryItem("shell", world.content);
        world.content->items().add(item);
        world.content->startPickingAnimation(HoContent::kPickIntoBar, world.find("shell"), item, nullptr);
        ASSERT_EQ(world.content->pickingAnimations().size(), 1u) << world.allMessages();
        const HoPickingAnimation* flight = world.content->pickingAnimations().front().get();  // until the scene goes
        HoParticleSystemInstance* click = flight->clickParticle;
        ASSERT_NE(click, nullptr) << "the element shrinks with a click emitter";
        ASSERT_NE(world.content->overclickParticle(), nullptr);
        std::vector<HoParticleSystemInstance*> sparks;
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(flight->particles[i], nullptr);
            sparks.push_back(flight->particles[i]);
        }
        world.frames(3);

        switch (c.goes) {
        case Goes::kDeskUnload:
            world.deskGoes(EmitterDesk::Goes::kUnload);
            break;
        case Goes::kDeskCleaned:
            world.deskGoes(EmitterDesk::Goes::kCleaned);
            break;
        case Goes::kParticlesCleaned:
            HoWorld::run(world.desk, "goto_clean particles");
            world.content->endFrame();
            break;
        }
        // A flight whose scene went may have ended with it.
        const HoPickingAnimation* still = world.content->pickingAnimations().empty()
                                              ? nullptr
                                              : world.content->pickingAnimations().front().get();
        if (c.goes == Goes::kParticlesCleaned) {
            for (HoParticleSystemInstance* spark : sparks)
                EXPECT_EQ(world.timesFree(spark), 1);
            if (still != nullptr) {
                for (const auto& spark : still->particles)
                    EXPECT_EQ(spark, nullptr);
            }
            world.frames(1);
            ASSERT_NE(world.content->overclickParticle(), nullptr) << "the overclick emitter is made again";
            EXPECT_EQ(world.content->overclickParticle()->owner, world.particles->findElement("ho_punishment"));
        } else {
            EXPECT_EQ(world.timesFree(click), 1);
            if (still != nullptr) {
                EXPECT_EQ(still->element, nullptr);
                EXPECT_EQ(still->clickParticle, nullptr);
            }
        }
        for (int i = 0; i < 400 && !world.content->pickingAnimations().empty(); ++i)
            world.frames(1);
        EXPECT_TRUE(world.content->pickingAnimations().empty());
        EXPECT_TRUE(item->isPicked()) << "landed: the item took its piece";
        world.frames(2);
    }
}
