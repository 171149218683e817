// Tests of scene groups: the drawing roles of "crop_" and "mask_" groups as
// setup gives them and as run-time membership keeps them, and the
// membership test through parent chains.
#include "SceneWorld.h"

#include <gtest/gtest.h>

#include <map>

TEST(ESceneGroup, CropAndMaskGroupsGiveTheirMembersTheirShape)
{
    SceneWorld world;
    world.write("scenes/room/room.scene",
                "O crop_window\nO a\nO b\nO c\n"
                "O mask_glass\nI glass.png\nO d\n"
                "O mask_plain\nO e\n"
                "O f\n"
                "C crop_window\nc a\nc b\n"
                "C mask_glass\nc d\n"
                "C mask_plain\nc e\n"
                "C crop_nothing\nc f\n"
                "C others\nc c\n");
    auto scene = world.makeScene("room");
    scene->loadLayout();
    scene->setup();
    auto element = [&](const char* name) { return scene->findElement(name); };

    EXPECT_EQ(element("a")->cropElement, element("crop_window"));
    EXPECT_EQ(element("b")->cropElement, element("crop_window"));
    EXPECT_EQ(element("c")->cropElement, nullptr) << "other elements are not affected";
    EXPECT_EQ(element("d")->maskElement, element("mask_glass"));
    EXPECT_TRUE(element("mask_glass")->isMaskElement);
    EXPECT_EQ(element("e")->maskElement, nullptr) << "a mask without a picture masks nothing";
    EXPECT_FALSE(element("mask_plain")->isMaskElement);
    EXPECT_EQ(element("f")->cropElement, nullptr) << "no element of the crop group's name, no crop";
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        EXPECT_EQ(element(name)->maskElement == nullptr, std::string(name) != "d") << name;

    // Run-time membership keeps the roles in line.
    ESceneGroup* window = scene->findGroup("crop_window");
    window->addMember(element("c"));
    EXPECT_TRUE(window->changed);
    EXPECT_EQ(element("c")->cropElement, element("crop_window"));
    window->removeMember(element("a"));
    EXPECT_EQ(element("a")->cropElement, nullptr);
    ASSERT_EQ(window->memberList().count, 2);
    EXPECT_EQ(window->memberList()[0], element("c")) << "the last member takes the removed one's place";
    EXPECT_EQ(window->memberList()[1], element("b"));

    ESceneGroup* glass = scene->findGroup("mask_glass");
    glass->addMember(element("f"));
    EXPECT_EQ(element("f")->maskElement, element("mask_glass"));
    glass->removeMember(element("f"));
    EXPECT_EQ(element("f")->maskElement, nullptr);
    scene->findGroup("mask_plain")->addMember(element("f"));
    EXPECT_EQ(element("f")->maskElement, nullptr) << "joining a mask without a picture masks nothing";

    ESceneGroup* others = scene->findGroup("others");
    others->addMember(element("c"));
    EXPECT_FALSE(others->changed) << "adding a member again changes nothing";
    others->removeMember(element("a"));
    EXPECT_TRUE(others->changed) << "removing marks the group changed even for a stranger";
    EXPECT_EQ(others->memberList().count, 1);
}

TEST(ESceneGroup, LeavingAGroupTakesBackOnlyWhatThatGroupGave)
{
    SceneWorld world;
    world.write("scenes/room/room.scene",
                "O crop_window\nO crop_door\nO a\nO b\n"
                "O mask_glass\nI glass.png\nO mask_plain\nO c\n"
                "C crop_window\nc a\nc b\nC crop_door\nC crop_nothing\n"
                "C mask_glass\nc c\nC mask_plain\n");
    auto scene = world.makeScene("room");
    scene->loadLayout();
    scene->setup();
    auto element = [&](const char* name) { return scene->findElement(name); };
    auto group = [&](const char* name) { return scene->findGroup(name); };

    // c keeps glass's mask through a mask without a picture.
    group("mask_plain")->addMember(element("c"));
    group("mask_plain")->removeMember(element("c"));
    EXPECT_EQ(element("c")->maskElement, element("mask_glass"));
    // a keeps the window's crop through a crop group without an element.
    group("crop_nothing")->addMember(element("a"));
    group("crop_nothing")->removeMember(element("a"));
    EXPECT_EQ(element("a")->cropElement, element("crop_window"));
    // b, cropped by the door it joined last, keeps it on leaving the window.
    group("crop_door")->addMember(element("b"));
    group("crop_window")->removeMember(element("b"));
    EXPECT_EQ(element("b")->cropElement, element("crop_door"));
    group("crop_door")->removeMember(element("b"));
    EXPECT_EQ(element("b")->cropElement, nullptr);
    // A skeleton drawn through glass is cropped to it too: leaving glass
    // takes both back, while a's crop from the window stays.
    element("c")->cropElement = element("mask_glass");
    group("mask_glass")->addMember(element("a"));
    group("mask_glass")->removeMember(element("c"));
    group("mask_glass")->removeMember(element("a"));
    EXPECT_EQ(element("c")->maskElement, nullptr);
    EXPECT_EQ(element("c")->cropElement, nullptr);
    EXPECT_EQ(element("a")->cropElement, element("crop_window"));
}

TEST(ESceneGroup, MembershipCountsTheTopmostAncestor)
{
    SceneWorld world;
    world.write("scenes/room/room.scene",
                "O table\nO cup\nP table\nO spoon\nP cup\nO shelf\nO loop_a\nP loop_b\nO loop_b\nP loop_a\n"
                "C furniture\nc table\nC empty\n");
    auto scene = world.makeScene("room");
    scene->loadLayout();
    ESceneGroup* furniture = scene->findGroup("furniture");
    ASSERT_NE(furniture, nullptr);
    struct Case {
        const char* element;
        bool outside;
    } cases[] = {{"table", false}, {"cup", false}, {"spoon", false}, {"shelf", true}, {"loop_a", true}};
    for (const Case& c : cases)
        EXPECT_EQ(furniture->isOutside(scene->findElement(c.element)), c.outside) << c.element;
    EXPECT_TRUE(scene->findGroup("empty")->isOutside(scene->findElement("table"))) << "an empty group holds nothing";
}

// A member added at run time that goes before its group (a board's figure
// or tile, an item let go, a copy) leaves it, whatever its scene, every
// listing of it; the scene file's members stay (they go with the group).
TEST(ESceneGroup, AMemberThatGoesLeavesTheGroup)
{
    SceneWorld world;
    world.write("scenes/room/room.scene", "O a\nO b\nC shelf\nc a\n");
    auto scene = world.makeScene("room");
    scene->loadLayout();
    scene->setup();
    ESceneGroup* shelf = scene->findGroup("shelf");
    ESceneElement* a = scene->findElement("a");
    ESceneElement* b = scene->findElement("b");

    ESceneElement* figure = ESceneElement::constructCopy(*b);
    figure->scene = scene.get();
    shelf->addMember(figure);
    shelf->addMember(b);
    ASSERT_EQ(shelf->memberList().count, 3);
    shelf->changed = false;
    delete figure;  // lets go of every reference into it
    ASSERT_EQ(shelf->memberList().count, 2);
    EXPECT_TRUE(shelf->memberList().contains(a));
    EXPECT_TRUE(shelf->memberList().contains(b));
    EXPECT_TRUE(shelf->changed);

    // One taken out and added again is kept once more.
    ESceneElement* tile = ESceneElement::constructCopy(*b);
    tile->scene = scene.get();
    shelf->addMember(tile);
    shelf->removeMember(tile);
    shelf->addMember(tile);
    delete tile;
    EXPECT_EQ(shelf->memberList().count, 2);
    EXPECT_FALSE(shelf->memberList().contains(tile));
}

// A walk over the members whose visit takes members out or frees them: the
// last member, moved into a taken slot, is still visited, once; one that
// left or went before its turn is not.
TEST(ESceneGroup, AWalkVisitsEveryMemberStillListedOnce)
{
    SceneWorld world;
    world.write("scenes/room/room.scene", "O a\nO b\nO c\nO d\nC shelf\nc a\nc b\nc c\nc d\n");
    auto scene = world.makeScene("room");
    scene->loadLayout();
    scene->setup();
    ESceneGroup* shelf = scene->findGroup("shelf");
    ESceneElement* figure = ESceneElement::constructCopy(*scene->findElement("a"));
    figure->scene = scene.get();
    shelf->addMember(figure);  // listed last
    ESceneElement* c = scene->findElement("c");

    std::map<ESceneElement*, int> visits;
    shelf->forEachMember([&](ESceneElement* member) {
        ++visits[member];
        if (visits.size() == 1) {
            shelf->removeMember(member);  // the copy moves into a's slot
            shelf->removeMember(c);       // d moves into c's slot
        }
        if (member == scene->findElement("b"))
            delete figure;  // goes before its turn
    });
    const std::map<ESceneElement*, int> expected = {
        {scene->findElement("a"), 1}, {scene->findElement("b"), 1}, {scene->findElement("d"), 1}};
    EXPECT_EQ(visits, expected);
}
