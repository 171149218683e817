// Scripts on real scenes: a scene file and its script, loaded as the
// content loads them, find and change elements by name, reach elements of
// other scenes (loading a lazy scene on the way), and keep calling a
// function of a scene tree that was unloaded and loaded again.
#include "ContentWorld.h"

#include <gtest/gtest.h>

TEST(HoSceneScriptSeam, AScriptMovesAndSwitchesElementsByName)
{
    ContentWorld world;
    HoScene* game = world.addGlobal();
    HoScene* room = world.add("room");
    HoScene* hall = world.add("hall");
    HoScene* cellar = world.add("cellar");
    world.files(room, "O door\nX 1\nK 0 10\nO lamp\n",
                "init {\n  set $door.x 300\n  set $door.y 200\n}\n"
                "on switch_off {\n"
                "  set room::$lamp.active 0\n"
                "  set hall::$bell.y 42\n"
                "  add $door.x 5\n"
                "}\n");
    world.files(hall, "O bell\n", "");
    world.files(cellar, "O crate\n", "");
    for (HoScene* scene : {game, room, hall})
        scene->load();
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();

    ESceneElement* door = room->findElement("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->x.number, 300.0f) << "init ran after the scene file was read";
    room->tick();
    EXPECT_EQ(door->transform.absX.number, 300.0f) << "the element moved in the world too";
    EXPECT_EQ(door->transform.absY.number, 200.0f);

    room->script->getSignal("switch_off")->fireNext = true;
    world.tick();
    EXPECT_EQ(room->findElement("lamp")->active.number, 0.0f);
    EXPECT_EQ(hall->findElement("bell")->y.number, 42.0f) << "another scene's element, by name";
    EXPECT_EQ(door->x.number, 305.0f);
    EXPECT_TRUE(room->changedForSaving) << "arithmetic marks the scene for saving";
    room->changedForSaving = false;  // as a save leaves it
    room->script->getSignal("switch_off")->fireNext = true;
    world.tick();
    EXPECT_TRUE(room->changedForSaving) << "marked again through the flag the seam gave";

    // References by scene and element name (saved values) find scenes
    // through the content and load a lazy scene on the way.
    EValueEntities& entities = EValueEntities::current();
    EXPECT_FALSE(cellar->loaded);
    void* crate = entities.findReference(&world.content, vtElement, "cellar", "crate");
    EXPECT_TRUE(cellar->loaded);
    EXPECT_EQ(crate, cellar->findElement("crate"));
    EXPECT_EQ(entities.findReference(&world.content, vtScene, nullptr, "hall"), hall);
    EXPECT_EQ(entities.findReference(&world.content, vtElement, "nowhere", "crate"), nullptr);
}

TEST(HoSceneScriptSeam, CallsReachAFunctionOfATreeThatWasUnloaded)
{
    ContentWorld world;
    HoScene* game = world.addGlobal();
    HoScene* town = world.add("town");
    HoScene* attic = world.add("attic");
    HoScene* chest = world.add("zz_chest", attic);
    world.files(town, "", "on ping {\n  call attic:open_lid\n  call attic_zz_chest:count\n}\n");
    world.files(attic, "O lid\n", "fun open_lid { add ##opened 1 }\n");
    world.files(chest, "O coin\n", "fun count { add ##counted 1 }\n");
    for (HoScene* scene : {game, town, attic})
        scene->load();
    ASSERT_TRUE(chest->loaded) << "the child loaded with its root";

    attic->unload();
    EXPECT_FALSE(attic->loaded);
    EXPECT_FALSE(chest->loaded) << "children unload with their parent";
    EXPECT_EQ(attic->elements().count, 0);
    EXPECT_EQ(town->referenceLinks.count, 2) << "town's calls wait by name";

    town->script->getSignal("ping")->fireNext = true;
    world.tick();
    EXPECT_TRUE(attic->loaded) << "the call loaded the tree again";
    EXPECT_EQ(world.global("##opened"), 1.0f);
    EXPECT_EQ(world.global("##counted"), 1.0f);
    EXPECT_EQ(town->referenceLinks.count, 0);
    EXPECT_NE(attic->findElement("lid"), nullptr);
}
