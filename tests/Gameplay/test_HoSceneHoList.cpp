// Tests of the hidden-object list and found animation: slot layout, the
// size curve of the pop-and-shrink animation, the strike-out's growth and
// completion, the slot handed on when the list is longer than shown, and the
// dissolve emitters of a find, which the content keeps.
#include "HoSceneWorld.h"

#include "Core/HoAngleTables.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/HoParticleSystemInstance.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

using hotest::HoWorld;
using hotest::element;
using hotest::objects;

TEST(HoSceneHoList, SlotsAreLaidOutInColumnsAroundTheAnchor)
{
    struct Case {
        int count;
        int index;
        float x;
        float y;
    } cases[] = {
        {1, 0, 512, 711},                  // one column, one row
        {4, 3, 512 + 84, 711 - 11.5f},     // two columns, two rows
        {9, 4, 512, 711},                  // three by three: the middle
        {12, 11, 512 + 252, 711 - 23},     // four columns, three rows
        {16, 15, 512 + 252, 711 - 46},     // rows past three keep going down
        {INT_MAX, 0, 512 - 252, 711 + 23}, // a damaged save's count: four columns, three rows
    };
    HoWorld world(element("ho_a"));
    HoSceneHOItem item(world.desk, "ho_a");
    for (const Case& c : cases) {
        item.place(c.index, c.count);
        EXPECT_FLOAT_EQ(item.x, c.x) << c.count << " " << c.index;
        EXPECT_FLOAT_EQ(item.y, c.y) << c.count << " " << c.index;
        EXPECT_TRUE(item.shown);
        EXPECT_FLOAT_EQ(item.width, 168);
    }
}

TEST(HoSceneHoList, PopAndShrinkCurveThenStrikeOut)
{
    HoWorld world(element("ho_a", 300, 300, 40) + element("picked_ho_a", 300, 300, 40),
                  "init {\n  set #e_override_ho_pick 2\n}\n");
    HoWorld::run(world.desk, "call ho_do_init");
    world.ticks(3);
    ESceneElement* picked = world.find("picked_ho_a");
    EXPECT_FALSE(picked->visible) << "companions stay hidden until a find";
    world.find("ho_a")->pick();
    EXPECT_TRUE(picked->visible);
    struct Step {
        int tick;  // ticks after the find
        float size;
    } steps[] = {{1, 40}, {20, 40}, {30, 46}, {40, 52}, {55, 52 - 40 * 0.5f}, {69, 40 * (1.3f - 29.0f / 30)}};
    int done = 0;
    for (const Step& step : steps) {
        world.ticks(step.tick - done);
        done = step.tick;
        EXPECT_NEAR(picked->transform.w.numberOr(0), step.size, 0.01f) << "tick " << step.tick;
        EXPECT_NEAR(picked->transform.h.numberOr(0), step.size, 0.01f) << "tick " << step.tick;
        EXPECT_TRUE(picked->hoInfo->disappearing);
    }
    EXPECT_FALSE(world.find("ho_a")->visible) << "the element gives way to its companion";
    world.ticks(1);
    EXPECT_FALSE(picked->visible) << "gone after 70 ticks";
    EXPECT_FALSE(picked->hoInfo->disappearing);
    EXPECT_TRUE(picked->hoInfo->strikingOut);
}

TEST(HoSceneHoList, StrikeOutGrowsTwoATickAndCompletesPastTheText)
{
    // "AB" is 12 wide in the test font: the strike-out runs to 32.
    HoWorld world(element("ho_AB") + element("ho_BA", 300), "init {\n  set #e_override_ho_pick 3\n}\n");
    HoWorld::run(world.desk, "call ho_do_init");
    world.ticks(3);
    ESceneElement* ab = world.find("ho_AB");
    ASSERT_FLOAT_EQ(world.desk->entryWidth(world.desk->listFont(), "AB"), 12);
    ab->pick();
    world.ticks(70);
    ASSERT_TRUE(ab->hoInfo->strikingOut);
    HoSceneHOItem* item = ab->hoInfo->item;
    EXPECT_FLOAT_EQ(ab->hoInfo->strikeoutWidth, 2) << "the strike-out starts 70 ticks after the find";
    for (int k = 2; k <= 16; ++k) {
        world.ticks(1);
        EXPECT_FLOAT_EQ(ab->hoInfo->strikeoutWidth, 2.0f * k);
        EXPECT_EQ(item->foundCount, 0);
    }
    world.ticks(1);
    EXPECT_FALSE(ab->hoInfo->strikingOut) << "complete one tick after reaching 32";
    EXPECT_EQ(item->foundCount, 1);
    EXPECT_FLOAT_EQ(item->alpha, 0);
    EXPECT_TRUE(ab->hoInfo->found);
}

TEST(HoSceneHoList, AStrikeOutOfAnySpeedEnds)
{
    // "AB" strikes out to 32 by 2 a tick, from 2 on its first tick: 15 more
    // ticks, then one to complete.
    struct Case {
        const char* what;
        float speed;
        float widthFromASave;  // replaces the width as the strike-out starts; 0: none
        int ticksToFind;       // from the start of the strike-out
    } cases[] = {
        {"no number: the usual speed", std::nanf(""), 0, 16},
        {"none: at once", 0, 0, 1},
        {"backwards: at once", -5, 0, 1},
        {"a save holds no width", 2, std::nanf(""), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HoWorld world(element("ho_AB") + element("ho_BA", 300),
                      "init {\n  set #e_override_ho_pick 3\n  set #e_ho_strikeout_speed 2\n}\n");
        HoWorld::run(world.desk, "call ho_do_init");
        world.desk->variableValue("#e_ho_strikeout_speed")->setNumber(c.speed);
        world.ticks(3);
        ESceneElement* ab = world.find("ho_AB");
        ab->pick();
        world.ticks(70);
        ASSERT_TRUE(ab->hoInfo->strikingOut);
        if (c.widthFromASave != 0)
            ab->hoInfo->strikeoutWidth = c.widthFromASave;
        HoSceneHOItem* item = ab->hoInfo->item;
        int ticks = 0;
        while (ticks < 200 && item->foundCount == 0) {
            world.ticks(1);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticksToFind);
        EXPECT_FALSE(ab->hoInfo->strikingOut);
        EXPECT_TRUE(ab->hoInfo->found);
    }
}

TEST(HoSceneHoList, CompletedSlotGoesToTheNextWaitingObject)
{
    HoWorld world(objects(4), "init {\n  set #e_override_ho_pick 3\n}\n");
    HoWorld::run(world.desk, "call ho_do_init 0 2 0 0");
    ASSERT_EQ(world.desk->items.count, 2) << "the trim leaves two";
    // Two more wait beyond the two shown.
    world.desk->objectCount = 1;
    HoSceneHOItem* first = world.desk->items[0];
    HoSceneHOItem* second = world.desk->items[1];
    world.ticks(3);
    first->elements[0]->pick();
    world.ticks(100);
    EXPECT_EQ(world.desk->items[0], second) << "the waiting object takes the free slot";
    EXPECT_EQ(second->index, 0);
    EXPECT_EQ(world.desk->items[1], first);
    EXPECT_EQ(first->index, 1);
}

TEST(HoSceneHoList, DisabledItemsLeaveTheListUntilEnabled)
{
    // A zoom zone lays its list out again every tick around its background.
    for (bool zoomZone : {false, true}) {
        SCOPED_TRACE(zoomZone ? "zoom zone" : "location");
        HoWorld world(element("ho_a") + element("ho_b", 300) + element("inventory_mho_background", 300, 400, 200));
        world.desk->isZoomZone = zoomZone;
        HoWorld::run(world.desk, "call ho_do_init");
        world.ticks(3);
        HoWorld::run(world.desk, "set #e_ho_disable_items 1");
        world.ticks(2);
        for (const HoSceneHOItem* item : world.desk->items)
            EXPECT_TRUE(!item->shown && item->disabled);
        world.find("ho_a")->clickPickable();
        EXPECT_FALSE(world.find("ho_a")->hoInfo->foundTriggered) << "a hidden entry takes no clicks";
        HoWorld::run(world.desk, "set #e_ho_disable_items 0");
        world.ticks(1);
        for (const HoSceneHOItem* item : world.desk->items)
            EXPECT_TRUE(item->shown && !item->disabled);
    }
}

TEST(HoSceneHoList, AZoomZoneListTakesItsSlotSizeFromTheScene)
{
    HoWorld world(objects(5) + element("inventory_mho_background", 300, 400, 200));
    world.desk->isZoomZone = true;
    HoWorld::run(world.desk, "set #e_inventory_ho_dw 100\nset #e_inventory_ho_dh 40\ncall ho_do_init 0 5");
    world.ticks(3);
    ASSERT_EQ(world.desk->items.count, 5);
    for (const HoSceneHOItem* item : world.desk->items) {
        SCOPED_TRACE(item->index);
        EXPECT_FLOAT_EQ(item->width, 100);
        EXPECT_FLOAT_EQ(item->height, 40);
        // Three columns, two rows around the background's centre.
        EXPECT_FLOAT_EQ(item->x, 300 - 100 + 100 * static_cast<float>(item->index % 3));
        EXPECT_FLOAT_EQ(item->y, 400 + 20 - 40 * static_cast<float>(item->index / 3));
    }
}

TEST(HoSceneHoList, AnOverridingPickBeyondAnyWholeNumberNamesNoAnimation)
{
    HoWorld world(element("ho_a", 300, 300, 40) + element("picked_ho_a", 300, 300, 40),
                  "init {\n  set #e_override_ho_pick 3000000000\n}\n");
    HoWorld::run(world.desk, "call ho_do_init");
    world.ticks(3);
    world.find("ho_a")->pick();
    world.ticks(5);
    ESceneElement* picked = world.find("picked_ho_a");
    EXPECT_EQ(picked->hoInfo->disappearType, INT_MAX) << "saturated, not wrapped round to a known kind";
    EXPECT_NEAR(picked->transform.w.numberOr(0), 40.0f, 0.01f);
}

// A scene switch gives the content's kept emitters back to its pool, and the
// next find takes them for its own dissolve. The first find's record must
// not end them when its own animation ends: they are the second one's now.
TEST(HoSceneHoList, DissolveEmittersGivenBackAreNoLongerTheFirstFindsToEnd)
{
    std::string particles;
    for (const char* name : {"ho_dissolve", "ho_dissolve2", "ho_dissolve3", "ho_dissolve4", "ho_dissolve5", "ho_found"})
        particles += element(name);
    HoWorld world(element("ho_a") + element("ho_b", 300), "",
                  {{"data/main/scenes.cfg", "data/scenes/home/home\ndata/scenes/common/particles/particles\n"
                                            "data/scenes/extras/ho_desk/ho_desk\n"},
                   {"data/scenes/common/particles/particles.scene", particles},
                   {"data/scenes/common/particles/particles.script", ""}});
    ASSERT_NE(world.desk, nullptr);
    // The wipe runs over the element's turned box, which needs the angle
    // tables (the game's main routine builds them with the window).
    buildSinCosTables();
    HoWorld::run(world.desk, "call ho_do_init");
    world.ticks(3);
    auto& kept = world.content->activeParticles();

    world.find("ho_a")->pick();
    world.ticks(70);
    ASSERT_EQ(kept.count, 5) << "the first find's dissolve";
    world.content->stopTransientEffects();
    ASSERT_EQ(kept.count, 0);

    world.find("ho_b")->pick();
    world.ticks(70);
    ASSERT_EQ(kept.count, 5) << "the second find's dissolve, from the instances given back";
    std::vector<HoParticleSystemInstance*> second;
    for (HoParticleSystemInstance* emitter : kept)
        second.push_back(emitter);
    world.ticks(40);
    ASSERT_FALSE(world.find("ho_a")->hoInfo->disappearing) << "the first find's animation is over";
    EXPECT_TRUE(world.find("ho_b")->hoInfo->disappearing);
    for (HoParticleSystemInstance* emitter : second)
        EXPECT_FALSE(emitter->finished) << "still the second find's";
}
