// Tests of scenes: look-ups by interned name, settings, the zoom-zone
// companion layout, clearing, how scripts and values reach scenes, and the
// being-saved mark shared with the save writer thread.
#include "SceneWorld.h"

#include "Core/HoBuiltinNames.h"
#include "Script/ETaskInfo.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// Hands out the variable's own value and not a copy, so setting it changes what the scene's
// getters return next.
EValue* variable(HoScene& scene, const char* name) { return scene.script->getVariable(name)->value; }

} // namespace

TEST(HoScene, LookupsAndSettings)
{
    SceneWorld world;
    world.write("scenes/room/room.scene", "O door\nC doors\nc door\n");
    auto scene = world.makeScene("room");
    scene->loadLayout();

    EXPECT_NE(scene->findElement("door"), nullptr);
    // This name must not be interned by anything else in the test, or the next check could not
    // tell whether the look-up had added it.
    EXPECT_EQ(scene->findElement("never_named_anywhere"), nullptr);
    EXPECT_EQ(lookupName("never_named_anywhere"), nullptr) << "a look-up does not intern";
    EXPECT_NE(scene->findGroup("doors"), nullptr);
    // Elements and groups are looked up apart: door names an element and is not found as a group.
    EXPECT_EQ(scene->findGroup("door"), nullptr);
    EXPECT_EQ(scene->findElementTexture("door"), nullptr);

    EXPECT_FALSE(scene->isInventoryShown()) << "false before setup";
    // -1 stands for no forced pointer.
    EXPECT_EQ(scene->getForcedPointer(), -1);
    // setup() makes the settings variables with their starting values; the getters below read
    // those variables at each call, so a script's change counts at once.
    scene->setup();
    EXPECT_EQ(scene->mainGroupValue.getGroup(), &scene->mainGroup);
    EXPECT_EQ(variable(*scene, "#open_time")->number, 0.5f);
    EXPECT_EQ(variable(*scene, "#e_background_a")->number, 0.75f);
    EXPECT_EQ(variable(*scene, "#background_fade")->number, 1.0f);
    EXPECT_TRUE(scene->isInventoryShown());
    variable(*scene, "#no_inventory")->setNumber(1);
    EXPECT_FALSE(scene->isInventoryShown());

    // The layer is rounded to the nearest whole number and not cut off, which would give 1 and -1.
    // A value that is text counts as 0.
    struct Layer {
        EValue value;
        int expected;
    } layers[] = {{EValue::makeNumber(1.5f), 2}, {EValue::makeNumber(-1.5f), -2}, {EValue::makeText("top"), 0}};
    for (const Layer& layer : layers) {
        *variable(*scene, "#layer") = layer.value;
        EXPECT_EQ(scene->getLayer(), layer.expected);
    }
    EXPECT_EQ(scene->getForcedPointer(), -1) << "until a script sets a number";
    variable(*scene, "#e_forced_pointer")->setNumber(4);
    EXPECT_EQ(scene->getForcedPointer(), 4);
    EXPECT_FALSE(scene->isLockedOnOpen());
    variable(*scene, "#lock_on_open")->setNumber(1);
    EXPECT_TRUE(scene->isLockedOnOpen());

    // Names are interned, so the same name is the same pointer and comparing the pointers is
    // enough.
    EXPECT_EQ(scene->getProperty(name_name)->getText(), lookupName("room"));
    EXPECT_EQ(scene->getProperty(name_main_group), &scene->mainGroupValue);
    EXPECT_EQ(scene->getProperty(internName("wobble")), nullptr);
}

// Scripts list a scene's variables in the order they were made (saves and
// debugging dumps follow it), so setup makes its settings in a fixed order.
TEST(HoScene, SetupMakesItsSettingsInOrder)
{
    SceneWorld world;
    world.write("scenes/room/room.scene", "O door\n");
    auto scene = world.makeScene("room");
    scene->loadLayout();
    scene->setup();
    const std::vector<std::string> expected = {
        "#zoom_scale", "#zoom_alpha",      "#e_inventory_ho_w", "#no_inventory",     "#no_pointer",
        "#no_hud",     "#layer",           "#open_time",        "#close_time",       "#background_fade",
        "#e_background_r", "#e_background_g", "#e_background_b", "#e_background_a", "#non_blocking",
        "#background_music", "#background_music_random_seek"};
    // Variables outside the expected list are skipped, so others may be made before or between
    // these. A setting that is missing, made twice or made out of turn fails the comparison.
    std::vector<std::string> made;
    for (HoScriptVariable* madeVariable : scene->script->variables) {
        std::string variableName = madeVariable->name;
        if (std::find(expected.begin(), expected.end(), variableName) != expected.end())
            made.push_back(variableName);
    }
    EXPECT_EQ(made, expected);
    EXPECT_EQ(variable(*scene, "#background_fade")->number, 1.0f) << "set after the backdrop colour";
}

// A scene with a parent is known by the parent's name, an underscore and its own name, while
// localName keeps the short form.
TEST(HoScene, ChildSceneNames)
{
    SceneWorld world;
    auto location = world.makeScene("harbor");
    auto zone = std::make_unique<HoScene>(nullptr);
    zone->setNames("zz_boat", location.get());
    EXPECT_EQ(zone->name, lookupName("harbor_zz_boat"));
    EXPECT_EQ(zone->localName, lookupName("zz_boat"));
    EXPECT_EQ(zone->parentSceneValue.getScene(), location.get());
}

// The companion is chosen by the size of the zone's BACKGROUND, rounded: 1024.4 by 767.6 leads to
// zz_1024_768. Its BACKGROUND_ROOT at (100, 200, 7) then shifts the zone's elements: lamp goes
// from x 10 to 110 and from depth 3 to 10. lamp_glow hangs on lamp and so keeps its x of 1, but
// depth is not passed on by a parent, and it gets the 7 itself.
TEST(HoScene, ZoomZoneTakesItsCompanionLayout)
{
    SceneWorld world;
    world.write("scenes/zz_desk/zz_desk.scene",
                "O BACKGROUND\nW 1024.4\nH 767.6\n"
                "O lamp\nX 2\nK 0 10\nK 5 20\nZ 1\nK 3\n"
                "O lamp_glow\nP lamp\nX 1\nK 0 1\n");
    world.write("scenes/companions/zz_1024_768.scene", "O BACKGROUND_ROOT\nX 1\nK 100\nY 1\nK 200\nZ 1\nK 7\n");

    auto companion = world.makeScene("zz_1024_768", "scenes/companions");
    // The companion has to be in the registry to be found. It is not loaded itself: the zone reads
    // the companion's layout into its own elements.
    world.seam.registry.push_back(companion.get());

    auto zone = world.makeScene("zz_desk", "scenes/zz_desk");
    // Set before loadLayout(), which looks for a companion when the scene is marked as a zoom
    // zone.
    zone->isZoomZone = true;
    zone->loadLayout();
    ESceneElement* lamp = zone->findElement("lamp");
    ASSERT_NE(zone->findElement("BACKGROUND_ROOT"), nullptr) << "the companion's elements join the zone";
    EXPECT_EQ(lamp->x.number, 110.0f) << "a parentless element moves with BACKGROUND_ROOT";
    EXPECT_EQ(lamp->z.number, 10.0f);
    EXPECT_EQ(zone->findElement("lamp_glow")->x.number, 1.0f) << "a child keeps its offset";
    EXPECT_EQ(zone->findElement("lamp_glow")->z.number, 7.0f) << "every element's depth moves";
    EXPECT_EQ(zone->findElement("BACKGROUND_ROOT")->x.number, 100.0f) << "the companion's own are not moved";
    ASSERT_EQ(zone->tracks.count, 1);
    // The keys have to move along with the element, or playing the track would pull lamp back to
    // 10.
    EXPECT_EQ(zone->tracks[0]->keyValues[0], 110.0f) << "the track keys move the same way";
    EXPECT_EQ(zone->tracks[0]->keyValues[1], 120.0f);

    // Without a companion of that size, or with a backdrop of its own,
    // nothing more is read.
    world.seam.registry.clear();
    auto alone = world.makeScene("zz_desk", "scenes/zz_desk");
    alone->isZoomZone = true;
    alone->loadLayout();
    EXPECT_EQ(alone->findElement("BACKGROUND_ROOT"), nullptr);
    EXPECT_EQ(alone->findElement("lamp")->x.number, 10.0f);
}

// Pointers taken before clear(), such as door and pending, are dead after it and must not be used
// again.
TEST(HoScene, ClearDropsWhatWasLoaded)
{
    SceneWorld world;
    world.write("scenes/room/room.scene", "O door\nq 1\nQ 3\nC doors\nc door\nX 2\nK 0 1\nK 1 2\n");
    auto scene = world.makeScene("room");
    scene->loadLayout();
    ESceneElement* door = scene->findElement("door");
    // The scene takes over this closure and frees it, so the test does not delete it.
    auto* pending = new HoScriptClosure();
    pending->task = scene->script->getTask("open");  // what puts it in the scene's list
    door->animationEndClosure = pending;
    // The closure is now known in two places, the element and the scene's list; clearing has to
    // free it once and empty both.
    scene->closures.add(pending);
    scene->cloneElement(door, "door_copy");
    scene->referenceLinks.add(new HoScene::ReferenceLinks());

    scene->clear();
    EXPECT_EQ(scene->elements().count, 0);
    EXPECT_EQ(scene->drawList.count, 0);
    EXPECT_EQ(scene->groups.count, 0);
    EXPECT_EQ(scene->tracks.count, 0);
    EXPECT_EQ(scene->closures.count, 0) << "the pending closure was freed with its element";
    EXPECT_EQ(scene->referenceLinks.count, 0) << "a fresh script context starts without links";
    // The script context is replaced and not just emptied, and the new one already has its #scene
    // variable.
    ASSERT_NE(scene->script, nullptr);
    EXPECT_NE(scene->script->findVariable("#scene"), nullptr);

    // The scene loads again from its file.
    scene->loadLayout();
    EXPECT_NE(scene->findElement("door"), nullptr);
    // Loading again makes a new element, and $door has to point to that one and not to the one
    // freed by clear().
    EXPECT_EQ(scene->script->findVariable("$door")->value->getElement(), scene->findElement("door"));
}

// Scripts and values know no scene types; they go through two tables of calls, HoScriptContextSeam
// and EValueEntities. The test calls those tables directly and checks that they lead to this
// scene's own objects.
TEST(HoScene, ScriptsAndValuesReachTheScene)
{
    SceneWorld world;
    world.write("scenes/room/room.scene", "O door\nC doors\nc door\n");
    auto scene = world.makeScene("room");
    scene->setNames("room", nullptr);
    scene->loadLayout();
    scene->isGameplay = true;
    auto* info = new ETaskInfo();
    info->name = internName("open_door");
    scene->tasks.add(info);
    // A saved reference holds names alone, so the scene has to be registered for room to lead to
    // it; attic is not registered and gives null.
    world.seam.registry.push_back(scene.get());

    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    EXPECT_EQ(seam.sceneScript(scene.get()), scene->script);
    EXPECT_EQ(seam.sceneName(scene.get(), false), lookupName("room"));
    EXPECT_EQ(seam.findTaskInfo(scene.get(), lookupName("open_door")), info);
    EXPECT_TRUE(seam.isGameplayScene(scene.get()));
    EXPECT_NE(seam.newSceneValue(scene.get()), nullptr);

    EValueEntities& entities = EValueEntities::current();
    ESceneElement* door = scene->findElement("door");
    ESceneGroup* doors = scene->findGroup("doors");
    EValueNames names = entities.namesOf(door->selfValue, true);
    EXPECT_EQ(names.scene, lookupName("room"));
    EXPECT_EQ(names.name, lookupName("door"));
    EXPECT_EQ(entities.namesOf(doors->selfValue, false).name, lookupName("doors"));
    EXPECT_EQ(entities.namesOf(EValue::makePointer(vtScene, scene.get()), true).name, lookupName("room"));

    EXPECT_EQ(entities.findReference(nullptr, vtElement, "room", "door"), door);
    EXPECT_EQ(entities.findReference(nullptr, vtGroup, "room", "doors"), doors);
    EXPECT_EQ(entities.findReference(nullptr, vtScene, nullptr, "room"), scene.get());
    EXPECT_EQ(entities.findReference(nullptr, vtElement, "attic", "door"), nullptr);

    // Cleared first, so the check after the look-up shows that findSceneObject() itself marks the
    // element as referenced.
    door->referenced = false;
    // The result is the address of the element's own value, so callers share it and do not get a
    // copy.
    EXPECT_EQ(entities.findSceneObject(scene.get(), "door", vtElement), &door->selfValue);
    EXPECT_TRUE(door->referenced);
    EXPECT_EQ(entities.findSceneObject(scene.get(), "doors", vtGroup), &doors->selfValue);
    EXPECT_EQ(entities.findSceneObject(scene.get(), "nobody", vtElement), nullptr);

    EValue sceneValue = EValue::makePointer(vtScene, scene.get());
    EXPECT_EQ(entities.findProperty(sceneValue, name_local_name, false), &scene->localNameValue);
    // The last argument asks for a missing property to be made; the new value lives among the
    // scene's variables, where the look-up below finds the same address.
    EValue* custom = entities.findProperty(sceneValue, internName("is_ready"), true);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(scene->variables.findValue(lookupName("is_ready"), false), custom);
    // The camera's names, written before the scene has a camera, make no scene value.
    ASSERT_EQ(scene->camera, nullptr);
    for (const char* cameraName : {name_scale, name_x, name_y, name_pointer_x, name_pointer_y}) {
        EXPECT_EQ(entities.findProperty(sceneValue, cameraName, true), nullptr) << cameraName;
        // A refused name must leave nothing behind in the scene's variables either.
        EXPECT_EQ(scene->variables.findValue(cameraName, false), nullptr) << cameraName;
    }
}

TEST(HoSceneThreads, BeingSavedMarkIsSharedWithTheWriter)
{
    SceneWorld world;
    auto scene = world.makeScene("room");
    // Set before the thread starts; otherwise the wait below could find the mark clear and return
    // before the writer had run.
    scene->beingSaved.store(true);
    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        // The writer finishes the scene's document, then clears the mark.
        std::this_thread::yield();
        // The order of these two stores is the point of the test: writerDone is set before the
        // mark is released, so whoever sees the mark cleared also sees the finished work. Swapped,
        // the wait could end with writerDone still false.
        writerDone.store(true);
        scene->beingSaved.store(false, std::memory_order_release);
    });
    scene->waitWhileBeingSaved();
    // A check that goes on after failing, because leaving the test before join() would destroy a
    // running thread object and end the whole program.
    EXPECT_TRUE(writerDone.load()) << "the wait ends only once the writer cleared the mark";
    writer.join();
    EXPECT_FALSE(scene->beingSaved.load());
}
