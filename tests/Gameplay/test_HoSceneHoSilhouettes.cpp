// Tests of the silhouette strip: switching back to the list for an object
// without a picture, pages shown after "#ho_next_slot_delay", refills once
// "#sil_refresh_after" slots are free, and fitting into the box.
#include "HoSceneWorld.h"

#include "Gameplay/HoContent.h"
#include "SceneObjects/HoParticleSystemInstance.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

using hotest::HoWorld;
using hotest::element;

namespace {

// Objects ho_o1 .. ho_oN, each with its silhouette sil_oN.
std::string withSilhouettes(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        text += element("ho_o" + n, 60.0f * i) + element("sil_o" + n, 60.0f * i, 600, 80);
    }
    return text;
}

// Completes an object as its last strike-out would.
void complete(HoSceneHOItem* item) { item->lastFoundIndex = item->foundCount = item->elements.count; }

int shownInStrip(const HoSceneHo& desk) { return desk.silhouettes.count; }

} // namespace

TEST(HoSceneHoSilhouettes, ObjectWithoutSilhouetteSwitchesBackToTheList)
{
    HoWorld world(element("ho_a") + element("sil_a") + element("ho_b", 300),
                  "init {\n  set #ho_is_siluete 1\n}\n");
    HoWorld::run(world.desk, "call ho_do_init");
    EXPECT_FALSE(world.find("sil_a")->visible) << "silhouettes start hidden";
    world.ticks(4);
    EXPECT_EQ(world.number("#ho_is_siluete"), 0.0f);
    EXPECT_FALSE(world.desk->silhouetteMode);
    for (const HoSceneHOItem* item : world.desk->items)
        EXPECT_TRUE(item->shown);
}

TEST(HoSceneHoSilhouettes, PagesAndRefills)
{
    // Pages of two; the second one 100 ticks after the first has gone.
    {
        HoWorld world(withSilhouettes(3), "init {\n  set #ho_is_siluete 1\n  set #ho_next_slot_delay 100\n"
                                          "  set #e_ho_siluete_visible_items_count 2\n}\n");
        HoWorld::run(world.desk, "call ho_do_init");
        world.ticks(4);
        ASSERT_TRUE(world.desk->silhouetteMode);
        ASSERT_EQ(shownInStrip(*world.desk), 2);
        EXPECT_EQ(world.desk->silhouettes[0], world.desk->items[0]);
        complete(world.desk->items[0]);
        complete(world.desk->items[1]);
        for (int t = 0; t < 400 && shownInStrip(*world.desk) > 0; ++t)
            world.ticks(1);
        ASSERT_EQ(shownInStrip(*world.desk), 0) << "the sand effects end";
        world.ticks(100);
        EXPECT_EQ(shownInStrip(*world.desk), 0) << "still waiting";
        world.ticks(2);
        ASSERT_EQ(shownInStrip(*world.desk), 1);
        EXPECT_EQ(world.desk->silhouettes[0], world.desk->items[2]);
    }
    // Five slots refilled once two are free.
    HoWorld world(withSilhouettes(7), "init {\n  set #ho_is_siluete 1\n  set #sil_refresh_after 2\n}\n");
    HoWorld::run(world.desk, "call ho_do_init");
    world.ticks(4);
    ASSERT_EQ(shownInStrip(*world.desk), 5);
    auto completeAndSettle = [&](HoSceneHOItem* item) {
        complete(item);
        for (int t = 0; t < 400 && world.desk->silhouettes.contains(item); ++t)
            world.ticks(1);
    };
    completeAndSettle(world.desk->silhouettes[0]);
    EXPECT_EQ(shownInStrip(*world.desk), 4) << "one free slot is not enough";
    completeAndSettle(world.desk->silhouettes[0]);
    world.ticks(1);
    EXPECT_EQ(shownInStrip(*world.desk), 5) << "two free slots refill the strip";
}

TEST(HoSceneHoSilhouettes, EachSilhouetteIsAnnouncedOnceAsItEntersTheStrip)
{
    // Two slots, refilled as soon as one is free.
    HoWorld world(withSilhouettes(3), "fun e_on_enable_ho_item %name {\n  add #enabled 1\n  set #last %name\n}\n"
                                      "init {\n  set #enabled 0\n  set #ho_is_siluete 1\n  set #sil_refresh_after 1\n"
                                      "  set #e_ho_siluete_visible_items_count 2\n}\n");
    HoWorld::run(world.desk, "call ho_do_init");
    world.ticks(10);
    ASSERT_EQ(shownInStrip(*world.desk), 2);
    EXPECT_EQ(world.number("#enabled"), 2.0f) << "once for each of the first two, not once a tick";
    for (const HoSceneHOItem* item : world.desk->silhouettes)
        EXPECT_TRUE(item->shown) << item->name;

    HoSceneHOItem* first = world.desk->silhouettes[0];
    complete(first);
    for (int t = 0; t < 400 && world.desk->silhouettes.contains(first); ++t)
        world.ticks(1);
    world.ticks(10);
    ASSERT_EQ(shownInStrip(*world.desk), 2);
    EXPECT_EQ(world.number("#enabled"), 3.0f) << "the third object entered once";
    EXPECT_EQ(HoWorld::text(*world.desk->variableValue("#last")), world.desk->items[2]->name);
}

TEST(HoSceneHoSilhouettes, AZoomZoneWithoutItsBackgroundSaysSoOnce)
{
    HoWorld world(withSilhouettes(2), "init {\n  set #ho_is_siluete 1\n}\n");
    world.desk->isZoomZone = true;
    HoWorld::run(world.desk, "call ho_do_init");
    world.ticks(20);
    ASSERT_TRUE(world.desk->silhouetteMode);
    int reports = 0;
    for (const std::string& message : world.messages)
        reports += message.find("Missing element \"inventory_mho_background\" in scene") != std::string::npos;
    EXPECT_EQ(reports, 1) << world.allMessages();
}

TEST(HoSceneHoSilhouettes, ScriptCountsBeyondAnyWholeNumberAreHeldAtTheLargest)
{
    // Every object fits one page of more slots than any whole number.
    {
        HoWorld world(withSilhouettes(3), "init {\n  set #ho_is_siluete 1\n"
                                          "  set #e_ho_siluete_visible_items_count 3000000000\n}\n");
        HoWorld::run(world.desk, "call ho_do_init");
        world.ticks(4);
        EXPECT_EQ(shownInStrip(*world.desk), 3);
    }
    // A refill waiting for more free slots than there are never comes.
    {
        HoWorld world(withSilhouettes(3), "init {\n  set #ho_is_siluete 1\n  set #sil_refresh_after 3000000000\n}\n");
        HoWorld::run(world.desk, "call ho_do_init");
        world.ticks(4);
        EXPECT_EQ(shownInStrip(*world.desk), 0);
    }
    // A page delay past every whole number keeps the next page waiting.
    HoWorld world(withSilhouettes(2), "init {\n  set #ho_is_siluete 1\n  set #ho_next_slot_delay 3000000000\n"
                                      "  set #e_ho_siluete_visible_items_count 1\n}\n");
    HoWorld::run(world.desk, "call ho_do_init");
    world.ticks(4);
    ASSERT_EQ(shownInStrip(*world.desk), 1);
    complete(world.desk->items[0]);
    for (int t = 0; t < 400 && shownInStrip(*world.desk) > 0; ++t)
        world.ticks(1);
    ASSERT_EQ(shownInStrip(*world.desk), 0) << "the sand effects end";
    world.ticks(5);
    EXPECT_EQ(shownInStrip(*world.desk), 0) << "still waiting";
}

TEST(HoSceneHoSilhouettes, AnySlotCountFromAScriptWhileTheStripIsRefilled)
{
    // Five of seven objects shown, refilled one free slot at a time; then a
    // script sets a slot count that is no whole number of slots at all.
    struct Case {
        float visible;
        int shown;  // in the strip afterwards
    } cases[] = {
        {std::nanf(""), 5},                                   // no slots: nothing more comes
        {static_cast<float>(INT_MIN), 5},                     // fewer than none
        {-std::numeric_limits<float>::infinity(), 5},
        {3e9f, 7},                                            // more than any: every object fits
        {std::numeric_limits<float>::infinity(), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visible);
        HoWorld world(withSilhouettes(7), "init {\n  set #ho_is_siluete 1\n  set #sil_refresh_after 1\n"
                                          "  set #e_ho_siluete_visible_items_count 5\n}\n");
        HoWorld::run(world.desk, "call ho_do_init");
        world.ticks(4);
        ASSERT_EQ(shownInStrip(*world.desk), 5);
        world.desk->variableValue("#e_ho_siluete_visible_items_count")->setNumber(c.visible);
        world.ticks(2);
        EXPECT_EQ(shownInStrip(*world.desk), c.shown);
    }
}

TEST(HoSceneHoSilhouettes, SilhouettesFitTheirBoxAndSlideIn)
{
    HoWorld world(element("ho_a") + "O sil_a\nW 600\nH 150\n", "init {\n  set #ho_is_siluete 1\n}\n");
    HoWorld::run(world.desk, "call ho_do_init");
    world.ticks(4);
    ESceneElement* silhouette = world.find("sil_a");
    EXPECT_FLOAT_EQ(silhouette->width, 300) << "the wider side fills the 300 box";
    EXPECT_FLOAT_EQ(silhouette->height, 75);
    const float before = world.desk->items[0]->x;
    world.ticks(1);
    EXPECT_NEAR(std::abs(world.desk->items[0]->x - before), 1.0f, 1e-4) << "one unit a tick towards its slot";
    EXPECT_FLOAT_EQ(world.desk->items[0]->y, 512);

    // A silhouette of no size is left as it is.
    silhouette->width = 0;
    world.desk->fitSilhouette(silhouette);
    EXPECT_FLOAT_EQ(silhouette->width, 0);
}

TEST(HoSceneHoSilhouettes, AGoneSceneLetsItsFoundBurstsEnd)
{
    HoWorld world(element("ho_a"));
    HoParticleSystemInstance burst;
    auto* scene = new HoSceneHo(nullptr);
    scene->silhouetteParticles.add(HoKeptEmitter::of(&burst));
    delete scene;
    EXPECT_TRUE(burst.finished) << "told to stop emitting";
}

// A scene switch gives the content's kept bursts back to its pool, where the
// next effect takes them, kept by the content or not: the scene must not stop
// that effect, nor, when it goes, mark it.
TEST(HoSceneHoSilhouettes, BurstsTheContentLetGoAreNoLongerTheScenes)
{
    HoWorld world(element("ho_a"));
    ESceneElement* a = world.find("ho_a");
    for (bool nextKept : {false, true}) {
        SCOPED_TRACE(nextKept ? "the next effect is kept by the content" : "the next effect is free");
        HoParticleSystemInstance* burst = world.content->spawnParticle(a, a, 0, world.desk, 0, 0, true, -1);
        ASSERT_NE(burst, nullptr);
        const HoKeptEmitter found = HoKeptEmitter::of(burst);
        world.desk->silhouetteParticles.add(found);
        EXPECT_EQ(world.desk->keptEmitter(found), burst) << "kept by the content";

        world.content->stopTransientEffects();
        HoParticleSystemInstance* next = world.content->spawnParticle(a, nullptr, 0, world.desk, 0, 0, nextKept, -1);
        ASSERT_EQ(next, burst) << "the pool hands out the instance given back last";
        next->finished = false;
        world.desk->updateSilhouetteParticles();
        EXPECT_FALSE(next->finished) << "another effect's emitter now";
        EXPECT_EQ(world.desk->silhouetteParticles.count, 0);

        world.desk->silhouetteParticles.add(found);
        world.desk->resetSilhouettes();
        EXPECT_FALSE(next->finished) << "left alone by a reset";
        EXPECT_EQ(world.desk->silhouetteParticles.count, 0);
        world.content->stopTransientEffects();
    }
}

// The strip's hooks may make the items go: announcing a silhouette starts
// the search over (`ho_reset`), one leaving the strip rebuilds the scene
// (`goto_clean`). The layout that ran the hook ends there rather than
// reading the items that went.
TEST(HoSceneHoSilhouettes, AStripHookThatMakesTheItemsGoEndsTheLayout)
{
    const std::string strip = "init {\n  set #resets 0\n  set #ho_is_siluete 1\n}\n";
    {
        HoWorld world(withSilhouettes(2), "fun e_on_enable_ho_item %name {\n  if #resets < 1 {\n   add #resets 1\n"
                                          "   call ho_reset\n  }\n}\n" + strip);
        HoWorld::run(world.desk, "call ho_do_init");
        world.ticks(5);
        EXPECT_EQ(world.number("#resets"), 1.0f);
        EXPECT_EQ(world.desk->items.count, 2);
        EXPECT_EQ(shownInStrip(*world.desk), 2) << "the new search's strip";
    }
    {
        HoWorld world(withSilhouettes(2), "fun e_on_remove_sil_ho_item %name {\n  goto_clean ho_desk\n}\n" + strip);
        HoWorld::run(world.desk, "call ho_do_init");
        world.ticks(5);
        ASSERT_EQ(shownInStrip(*world.desk), 2);
        complete(world.desk->silhouettes[0]);
        world.ticks(2);
        EXPECT_FALSE(world.desk->started);
        EXPECT_EQ(world.desk->items.count, 0);
    }
}

// A found silhouette's burst is placed at the silhouette, with no offset of
// its own; the silhouette, hidden while its sand runs, keeps following its
// item through its forced position.
TEST(HoSceneHoSilhouettes, AFoundSilhouetteBurstsAtItselfAndIsPlacedWhileHidden)
{
    HoWorld world(element("ho_a") + element("sil_a", 60, 600, 80), "init {\n  set #ho_is_siluete 1\n}\n",
                  {{"data/main/scenes.cfg", "data/scenes/home/home\ndata/scenes/common/particles/particles\n"
                                            "data/scenes/extras/ho_desk/ho_desk\n"},
                   {"data/scenes/common/particles/particles.scene", element("ho_siluete_found")},
                   {"data/scenes/common/particles/particles.script", ""}});
    HoWorld::run(world.desk, "call ho_do_init");
    world.ticks(4);
    ASSERT_EQ(shownInStrip(*world.desk), 1);
    HoSceneHOItem* item = world.desk->silhouettes[0];
    ESceneElement* silhouette = world.find("sil_a");
    complete(item);
    world.ticks(1);
    ASSERT_FALSE(silhouette->visible);
    ASSERT_EQ(world.desk->silhouetteParticles.count, 1);
    const HoParticleSystemInstance* burst = world.desk->keptEmitter(world.desk->silhouetteParticles[0]);
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->placement.get(), silhouette);
    EXPECT_EQ(burst->offsetX, 0.0f) << "not the item's position over the silhouette's own";
    EXPECT_EQ(burst->offsetY, 0.0f);

    world.ticks(1);
    EXPECT_TRUE(silhouette->holdPosition);
    EXPECT_FLOAT_EQ(silhouette->heldX, item->x);
    EXPECT_FLOAT_EQ(silhouette->heldY, item->y);
}
