// The skeleton commands driving skeleton elements of a drawn test scene.
#include "SpineSceneFixture.h"

#include "Core/HoTexture.h"
#include "SceneObjects/HoRenderable.h"

#include <cmath>
#include <string>

using HoSpineCommandsTest = SpineSceneTest;

// A command without the loop parameter loops, and so does the number 1; 2, 0 and the text 1 in
// quotes do not. The result variable reads 1 for an animation started, 0 for an unknown name and
// -1 for a name that is not a text.
TEST_F(HoSpineCommandsTest, AnimationsLoopOnlyForExactlyOne)
{
    loadDoor();
    struct Case {
        const char* parameters;
        bool loops;
    } cases[] = {{"", true}, {" 1 -1 #r", true}, {" 2 -1 #r", false}, {" 0 -1 #r", false}, {" \"1\" -1 #r", false}};
    for (const Case& c : cases) {
        // The result is set back to 0 for each case, so that a 1 left by the case before cannot
        // pass.
        runScript(std::string("set #r 0\nsp_animate $door walk") + c.parameters);
        EXPECT_EQ(spine()->loops(), c.loops) << c.parameters;
        EXPECT_EQ(spine()->currentAnimation()->name, "walk");
        if (c.parameters[0] != '\0') {
            EXPECT_EQ(number("#r"), 1.0f) << c.parameters;
        }
    }
    runScript("sp_animate $door nope 1 -1 #r");
    EXPECT_EQ(number("#r"), 0.0f);
    EXPECT_TRUE(world.hasMessage({"Cannot find animation: nope"})) << world.allMessages();
    runScript("sp_animate $door 5 1 -1 #r");
    EXPECT_EQ(number("#r"), -1.0f) << "a name that is no text";
    EXPECT_TRUE(world.hasMessage({"There is no name"}));
}

TEST_F(HoSpineCommandsTest, AnimateWhileLoadingSucceedsAndAMissingNameFailsSilentlyLater)
{
    loadDoor();
    // While the new skeleton is not loaded, names are not checked: both commands answer 1 and
    // wait. After loading, the missing nope is passed over and raise, asked for last, plays.
    door()->setSpine(new SpineAnimation("data/spine/door/door.atlas", "data/spine/door/door.json", "t"));
    runScript("sp_animate $door nope 1 -1 #r\nsp_animate $door raise 2 -1 #q");
    EXPECT_EQ(number("#r"), 1.0f);
    EXPECT_EQ(number("#q"), 1.0f);
    // Cleared before loading, so the empty list at the end speaks for the load and the first tick
    // alone.
    world.messages.clear();
    door()->loadResources();
    ASSERT_TRUE(door()->spineLoaded);
    ticks(1);
    EXPECT_EQ(spine()->currentAnimation()->name, "raise");
    EXPECT_FALSE(spine()->loops());
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
}

TEST_F(HoSpineCommandsTest, ASecondAfterAnimateReplacesTheFirst)
{
    loadDoor();
    // The parameter 2 makes the walk play once, so that it has an end for the closures to wait
    // for.
    runScript("sp_animate $door walk 2\nsp_after_animate $door { set #first 1 }\n"
              "sp_after_animate $door { set #second 1 }");
    ASSERT_EQ(spine()->afterClosures().size(), 1u);
    // At 100 ticks a second the one-second walk is still running after 99 ticks and over by 102. A
    // script variable that was never set reads as NaN, which here shows that a closure has not
    // run.
    ticks(99);
    EXPECT_TRUE(std::isnan(number("#second"))) << "the walk lasts a second";
    ticks(3);
    EXPECT_EQ(number("#second"), 1.0f);
    EXPECT_TRUE(std::isnan(number("#first")));
    EXPECT_TRUE(spine()->afterClosures().empty());
    // One still waiting when the scene goes is dropped with its script.
    runScript("sp_after_animate $door { set #third 1 }");
    EXPECT_EQ(spine()->afterClosures().size(), 1u);
}

TEST_F(HoSpineCommandsTest, LoopsAndKeyedEventsCallScriptFunctionsBack)
{
    loadDoor();
    // (Formal parameters need a running game's content; these do without.)
    declare("fun counted {\n add #loops 1\n}\nfun stepped {\n add #steps 1\n}\n");
    runScript("set #loops 0\nset #steps 0\nsp_animate $door walk\nsp_after_loop $door &counted\n"
              "sp_after_event $door step &stepped");
    // 201 ticks are just past two rounds of the one-second walk, each with one step event, so both
    // counters read 2.
    ticks(201);
    EXPECT_EQ(number("#loops"), 2.0f);
    EXPECT_EQ(number("#steps"), 2.0f);
}

TEST_F(HoSpineCommandsTest, UnloadingFromTheSkeletonsOwnCallbackIsSafe)
{
    loadDoor();
    // The function removes the skeleton whose event is calling it. The set after sp_unload shows
    // that the function still runs to its end.
    declare("fun stepped {\n sp_unload $door\n set #unloaded 1\n}\n");
    runScript("sp_animate $door walk\nsp_after_event $door step &stepped");
    ticks(60);
    EXPECT_EQ(number("#unloaded"), 1.0f);
    EXPECT_EQ(door()->spine, nullptr);
    EXPECT_FALSE(door()->spineLoaded);
    // The element must tick and draw without a skeleton; the point 20 above the door, where the
    // arm's bone would be, stays black.
    ticks(5);
    drawScene();
    EXPECT_TRUE(colourNear(pixel(64, 44), kBlack));
}

TEST_F(HoSpineCommandsTest, AttachingAnElementTwiceKeepsTheSecondAttachment)
{
    loadDoor("O key\n");
    // Attaching again replaces the first entry instead of adding one, so a single detach is enough
    // to empty the list.
    runScript("sp_attach_element $door $key hand\nsp_attach_element $door $key hand");
    ASSERT_EQ(spine()->attachedElements().size(), 1u);
    ticks(1);
    // The key rides the arm's bone, 20 above the door.
    ESceneElement* key = scene->findElement("key");
    EXPECT_NEAR(key->x.number, 64.0f, 0.01f);
    EXPECT_NEAR(key->y.number, 44.0f, 0.01f);
    runScript("sp_dettach_element $door $key");
    EXPECT_TRUE(spine()->attachedElements().empty());
}

TEST_F(HoSpineCommandsTest, SkinsSlotsSpeedSeekAndTheirMessages)
{
    loadDoor();
    // One script mixes commands that work with ones that fail, and a failing one does not stop
    // those after it. The time stays at 0.5, since neither seeking to -1 nor to a text moves it.
    runScript("sp_set_skin $door default\nsp_set_skin $door gold\nsp_show_slot $door hand\n"
              "sp_show_slot $door nope 0\nsp_rotate_slot $door hand\nsp_set_speed $door 2\n"
              "sp_animate $door walk\nsp_seek $door 0.5\nsp_seek $door -1\nsp_seek $door \"x\"");
    EXPECT_TRUE(world.hasMessage({"Cannot find skin: gold"})) << world.allMessages();
    EXPECT_TRUE(world.hasMessage({"Cannot find slot: nope"}));
    EXPECT_TRUE(spine()->isSlotHidden("hand")) << "two parameters hide";
    EXPECT_FLOAT_EQ(spine()->skeletonData->bones[1]->rotation, 1.0f) << "rotated by 1 degree by default";
    EXPECT_FLOAT_EQ(spine()->animationState()->timeScale, 2.0f);
    EXPECT_FLOAT_EQ(spine()->animationState()->current->time, 0.5f);
    // The defaults are opposite: with two parameters sp_show_slot hides its slot, while
    // sp_show_parent_slot shows it along with those beneath. The 0 hides root first, so that
    // showing has something to undo.
    runScript("sp_show_parent_slot $door root 0");
    EXPECT_TRUE(spine()->isSlotHidden("root"));
    runScript("sp_show_parent_slot $door root");
    EXPECT_FALSE(spine()->isSlotHidden("hand")) << "two parameters show the slot and its descendants";
    EXPECT_FALSE(spine()->isSlotHidden("root"));
}

TEST_F(HoSpineCommandsTest, OnlyASkeletonThatLoadedCountsAsLoaded)
{
    writeSkeleton("bare", R"({"bones": [{"name": "root"}], "animations": {"a": {}}})");
    loadDoor("O other\nO copy\n");
    // The closure of sp_load runs only on success. After the failure the skeleton object stays
    // with spineLoaded false, and copying from it leaves the copy unloaded too. Loading door into
    // the same element then works and runs the closure.
    runScript("sp_load $other bare { set #ran 1 }");
    ESceneElement* other = scene->findElement("other");
    ASSERT_NE(other->spine, nullptr) << "kept, not loaded";
    EXPECT_FALSE(other->spineLoaded);
    EXPECT_TRUE(std::isnan(number("#ran")));
    runScript("sp_copy_animation $other $copy");
    EXPECT_FALSE(scene->findElement("copy")->spineLoaded);

    runScript("sp_load $other door { set #ran 1 }");
    EXPECT_TRUE(other->spineLoaded);
    EXPECT_EQ(number("#ran"), 1.0f);
    world.messages.clear();
    runScript("sp_copy_animation $door $copy");
    ESceneElement* copy = scene->findElement("copy");
    EXPECT_TRUE(copy->spineLoaded);
    // The copy has a skeleton object of its own and does not share the door's.
    EXPECT_NE(copy->spine, spine());
    EXPECT_TRUE(world.messages.empty()) << "a copy that works tells nothing: " << world.allMessages();
}

// The copy draws the skeleton in place of its picture, whose hold goes back
// at once: no later unload could find it.
TEST_F(HoSpineCommandsTest, CopyingASkeletonGivesBackThePictureItReplaces)
{
    pictures::writeSolidPng("scenes/t/red.png", 4, 4, pictures::kRed);
    engine.acquireTextureLists();
    loadDoor("O copy:red.png\nI red.png\nW 20\nH 20\n");
    ESceneElement* copy = scene->findElement("copy");
    ASSERT_NE(copy->renderable, nullptr);
    HoTexture* red = copy->renderable->getTexture();
    ASSERT_NE(red, nullptr);
    // There is one hold to begin with, so the 0 after copying means that exactly this one was
    // returned.
    ASSERT_EQ(red->refCount(), 1);
    runScript("sp_copy_animation $door $copy");
    EXPECT_EQ(copy->renderable, nullptr);
    EXPECT_EQ(red->refCount(), 0);
    scene->unloadResources();
    EXPECT_EQ(red->refCount(), 0) << "given back once";
    scene->loadResources();
}

// At run-time loading set_image holds the picture it borrows: a skeleton
// copied over it gives that hold back.
TEST_F(HoSpineCommandsTest, CopyingASkeletonOverABorrowedPictureGivesItsHoldBack)
{
    pictures::writeSolidPng("scenes/t/red.png", 4, 4, pictures::kRed);
    pictures::writeSolidPng("scenes/t/blue.png", 4, 4, pictures::kBlue);
    engine.acquireTextureLists();
    loadDoor("O copy:red.png\nI red.png\nW 20\nH 20\nO blue:blue.png\nI blue.png\nW 20\nH 20\n");
    runScript("set #runtime_loading 1");
    ASSERT_NE(scene->findElement("blue")->renderable, nullptr);
    HoTexture* blue = scene->findElement("blue")->renderable->getTexture();
    ASSERT_NE(blue, nullptr);
    ASSERT_EQ(blue->refCount(), 1);
    runScript("set_image $copy $blue");
    // One hold is blue's own, the other the one set_image took for copy.
    ASSERT_EQ(blue->refCount(), 2);
    runScript("sp_copy_animation $door $copy");
    EXPECT_EQ(scene->findElement("copy")->renderable, nullptr);
    EXPECT_EQ(blue->refCount(), 1) << "the borrowed hold went back; blue's own is left";
}

// The skeleton lists its after-loop and event functions and its riders for
// the content's sweep: once dropped (their script or element going), none is
// called or drawn again.
TEST_F(HoSpineCommandsTest, DroppedCallbacksAndRidersAreNeitherCalledNorKept)
{
    loadDoor("O key\n");
    declare("fun counted {\n add #loops 1\n}\nfun stepped {\n add #steps 1\n}\n");
    runScript("set #loops 0\nset #steps 0\nsp_animate $door walk\nsp_after_loop $door &counted\n"
              "sp_after_event $door step &stepped\nsp_attach_element $door $key hand");
    std::vector<HoHeldReference::Kind> kinds;
    // Each reference is dropped while the skeleton is still going through them. They come in a
    // fixed order: the loop function, the event function, then the rider.
    spine()->forEachReference([&kinds](HoHeldReference::Kind kind, const void*, HoDropRef drop) {
        kinds.push_back(kind);
        drop();
    });
    EXPECT_EQ(kinds, (std::vector<HoHeldReference::Kind>{HoHeldReference::kFunction, HoHeldReference::kFunction,
                                                          HoHeldReference::kElement}));
    // The same length as in the loop test above, where both counters reach 2; here they must stay
    // at 0.
    ticks(201);
    EXPECT_EQ(number("#loops"), 0.0f);
    EXPECT_EQ(number("#steps"), 0.0f);
    EXPECT_TRUE(spine()->attachedElements().empty());
}
