// What an element of one scene takes from another scene's (a picture, a
// parent, a group, a crop, a drop target, a clone's parts) when that other
// scene's loaded state goes (an unload, a `goto_clean`): the borrower falls
// back to what it had of its own, and nothing it keeps is freed under it.
// The lifetime check at the end of every tick and AddressSanitizer catch
// what a test's own checks miss.
#include "SceneObjects/ContentWorld.h"

#include "Core/HoBuiltinNames.h"
#include "Core/HoKept.h"
#include "Gameplay/HoRetired.h"
#include "Saves/HoSaveStream.h"
#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/HoEffectBreakUp.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoTextInput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The global scene "game", a "hud" that stays, and a "room" whose loaded
// state goes. The hall's `clean` rebuilds the room.
struct BorrowWorld : ContentWorld {
    BorrowWorld(const std::string& hudScript, const std::string& roomScript,
                const std::string& roomRecords = "O face:face.png\nI face.png\nO lamp\nX 1\nK 0 40\nY 1\nK 0 30\n")
    {
        game = addGlobal("");
        hud = add("hud");
        files(hud,
              "O arrow:arrow.png\nI arrow.png\nX 1\nK 0 100\nY 1\nK 0 50\n"
              "O face_icon:icon.png\nI icon.png\nO shelf_item\nC shelf\nc shelf_item\n",
              hudScript);
        hall = add("hall");
        files(hall, "O door\n", "on clean { goto_clean room }\n");
        room = add("room");
        files(room, roomRecords, roomScript);
        for (HoScene* scene : {game, hud, hall, room})
            scene->load();
        // A main scene that shows the HUD: its message runs.
        content.setMainScene(hall);
        arrow = hud->findElement("arrow");
    }

    enum class Goes { kUnload, kCleaned };
    // The room's loaded state goes, and the frame in which it went ends.
    void roomGoes(Goes how)
    {
        if (how == Goes::kUnload) {
            room->unload();
            tick();
        } else {
            fire(hall, "clean");
        }
    }
    void fire(HoScene* scene, const char* signalName)
    {
        scene->script->getSignal(signalName)->fireNext = true;
        tick();
    }
    // The HUD's frame: its tick and its drawing (no window: the pictures
    // draw nothing, but every element's parts are walked).
    void hudFrame()
    {
        hud->tick();
        hud->draw(1.0f, nullptr, false);
        tick();
    }

    HoScene* game = nullptr;
    HoScene* hud = nullptr;
    HoScene* hall = nullptr;
    HoScene* room = nullptr;
    ESceneElement* arrow = nullptr;
};

} // namespace

// set_image and a top message's portrait show a room element's picture on
// a HUD element; when the room goes the HUD element shows its own again,
// and a later restore (the message's end) finds nothing of the room's.
TEST(CrossSceneBorrows, AShownPictureFallsBackToTheOwnOneWhenItsLenderGoes)
{
    const struct Case {
        const char* what;
        const char* command;
        const char* target;
        BorrowWorld::Goes goes;
    } cases[] = {
        {"set_image, the room unloaded", "set_image hud::$arrow $face", "arrow", BorrowWorld::Goes::kUnload},
        {"set_image, the room rebuilt", "set_image hud::$arrow $face", "arrow", BorrowWorld::Goes::kCleaned},
        {"msg_top's portrait", "msg_top hello hud::$face_icon $face 2", "face_icon", BorrowWorld::Goes::kUnload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run-time loading: the borrowed picture is held while shown.
        BorrowWorld world("init { set #runtime_loading 1 }\n", std::string("on go { ") + c.command + " }\n");
        world.content.bindScriptGlobals();
        ESceneElement* target = world.hud->findElement(c.target);
        HoRenderable* own = target->renderable;
        ASSERT_NE(own, nullptr);
        world.fire(world.room, "go");
        ESceneElement* face = world.room->findElement("face");
        ASSERT_EQ(target->renderable, face->renderable) << world.allMessages();

        world.roomGoes(c.goes);
        EXPECT_EQ(target->imageElement, nullptr);
        EXPECT_EQ(target->renderable, own);
        // The message runs out and gives back nothing more.
        for (int i = 0; i < 1000 && world.content.hudMessage().active; ++i)
            world.hudFrame();
        EXPECT_FALSE(world.content.hudMessage().active);
        EXPECT_EQ(target->renderable, own);
        world.hudFrame();

        // Borrowing again and giving back works as before.
        world.room->load();
        world.fire(world.room, "go");
        face = world.room->findElement("face");
        EXPECT_EQ(target->renderable, face->renderable);
        target->showOwnImage();
        EXPECT_EQ(target->renderable, own);
        EXPECT_EQ(target->ownRenderable, nullptr);
    }
}

// Borrows within the room, and the room's borrows from the HUD: when the
// room goes, every reference its elements kept into it goes too, in
// whatever order the sweep meets them (the lifetime check at the end of
// each tick), and the HUD may go after.
TEST(CrossSceneBorrows, BorrowsOfAnElementThatGoesLeaveNothingBehind)
{
    const struct Case {
        const char* what;
        const char* command;
        const char* roomRecords;
    } cases[] = {
        {"a picture of the room on a room element with its own", "set_image $face $lamp",
         "O face:face.png\nI face.png\nO lamp:lamp.png\nI lamp.png\n"},
        {"a picture of the room on a room element without one", "set_image $lamp $face",
         "O face:face.png\nI face.png\nO lamp\n"},
        {"a picture of the HUD on a room element", "set_image $face hud::$arrow",
         "O face:face.png\nI face.png\nO lamp\n"},
        {"a room element's borrowed picture lent on", "set_image $lamp $face\n set_image hud::$arrow $lamp",
         "O face:face.png\nI face.png\nO lamp:lamp.png\nI lamp.png\n"},
        // The shown picture's reference is made again after the lender's:
        // the sweep meets it first.
        {"a room element shown after one without a picture", "set_image $face $lamp\n set_image $face $bulb",
         "O face:face.png\nI face.png\nO lamp\nO bulb:bulb.png\nI bulb.png\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BorrowWorld world("", std::string("on go { ") + c.command + " }\n", c.roomRecords);
        world.fire(world.room, "go");
        world.roomGoes(BorrowWorld::Goes::kUnload);
        world.hudFrame();
        world.hud->unload();
        world.tick();
    }
}

// A HUD element linked to a room element stays where it was drawn, a root
// of its own, when the room goes.
TEST(CrossSceneBorrows, AChildOfAnotherScenesElementIsUnlinkedWhenItsParentGoes)
{
    BorrowWorld world("", "on go { link_element hud::$arrow $lamp }\n");
    world.fire(world.room, "go");
    ASSERT_EQ(world.arrow->parent, world.room->findElement("lamp")) << world.allMessages();
    world.hud->tick();
    const float x = world.arrow->transform.absX.numberOr(-1.0f);
    const float y = world.arrow->transform.absY.numberOr(-1.0f);

    world.roomGoes(BorrowWorld::Goes::kUnload);
    EXPECT_EQ(world.arrow->parent, nullptr);
    EXPECT_EQ(world.arrow->parentName, nullptr);
    world.hudFrame();
    EXPECT_FLOAT_EQ(world.arrow->transform.absX.numberOr(-1.0f), x);
    EXPECT_FLOAT_EQ(world.arrow->transform.absY.numberOr(-1.0f), y);
}

// A room element added to a HUD group leaves it when the room goes (unloaded
// or rebuilt); a HUD element added to a room's crop group loses the crop.
TEST(CrossSceneBorrows, GroupMembersAndShapesOfAnotherSceneGoWithIt)
{
    for (BorrowWorld::Goes how : {BorrowWorld::Goes::kUnload, BorrowWorld::Goes::kCleaned}) {
        SCOPED_TRACE(how == BorrowWorld::Goes::kUnload ? "unloaded" : "rebuilt");
        BorrowWorld world("on look { show $$shelf }\n",
                          "on go {\n group_add $lamp hud::$$shelf\n group_add hud::$arrow $$crop_frame\n}\n",
                          "O lamp\nO crop_frame\nC crop_frame\n");
        ESceneGroup* shelf = world.hud->findGroup("shelf");
        world.fire(world.room, "go");
        ASSERT_EQ(shelf->memberList().count, 2) << world.allMessages();
        ASSERT_EQ(world.arrow->cropElement, world.room->findElement("crop_frame"));

        world.roomGoes(how);
        ASSERT_EQ(shelf->memberList().count, 1);
        EXPECT_EQ(shelf->memberList()[0], world.hud->findElement("shelf_item"));
        EXPECT_EQ(world.arrow->cropElement, nullptr);
        world.fire(world.hud, "look");
        world.hudFrame();  // draws the group: nothing of the old room is read
    }

    // Members of its own scene come and go as before.
    BorrowWorld world("", "on go {\n group_add $lamp hud::$$shelf\n}\n", "O lamp\n");
    ESceneGroup* shelf = world.hud->findGroup("shelf");
    world.fire(world.room, "go");
    ESceneElement* lamp = world.room->findElement("lamp");
    ASSERT_EQ(shelf->memberList().count, 2);
    shelf->removeMember(lamp);
    EXPECT_EQ(shelf->memberList().count, 1);
    world.roomGoes(BorrowWorld::Goes::kUnload);
    EXPECT_EQ(shelf->memberList().count, 1);
}

// Engine code holding a room element across a script's `goto_clean` of the
// room adds nothing to a HUD group with it: a member kept there would be
// read (shown, drawn) after the limbo frees the old room.
TEST(CrossSceneBorrows, AGroupTakesNoRetiredMember)
{
    BorrowWorld world("on look { show $$shelf }\n", "", "O lamp\n");
    ESceneGroup* shelf = world.hud->findGroup("shelf");
    ESceneElement* lamp = world.room->findElement("lamp");
    {
        HoLifetimeBusy frame(&world.content);
        world.fire(world.hall, "clean");
        ASSERT_NE(world.room->findElement("lamp"), lamp) << "the room was rebuilt";
        shelf->addMember(lamp);
        shelf->appendMember(lamp);
        EXPECT_EQ(shelf->memberList().count, 1);
    }
    world.tick();
    world.fire(world.hud, "look");
    world.hudFrame();
    EXPECT_EQ(shelf->memberList().count, 1);
}

// The same engine code showing the old room's picture on a HUD element,
// raising the old element in the rebuilt room's drawing order or cloning it
// takes nothing of it: the arrow shows its own picture, whole (nothing
// borrowed is held), and nothing drawn reads the old room after the free.
TEST(CrossSceneBorrows, NothingShowsRaisesOrClonesARetiredElement)
{
    BorrowWorld world("", "");
    ESceneElement* face = world.room->findElement("face");
    HoRenderable* ownArrow = world.arrow->renderable;
    {
        HoLifetimeBusy frame(&world.content);
        world.fire(world.hall, "clean");
        ASSERT_NE(world.room->findElement("face"), face) << "the room was rebuilt";
        world.arrow->showImageOf(face);
        EXPECT_EQ(world.arrow->imageElement, nullptr);
        EXPECT_EQ(world.arrow->renderable, ownArrow);
        EXPECT_EQ(world.arrow->ownRenderable, nullptr);
        const int drawn = world.room->drawList.count;
        world.room->raiseElement(face);
        EXPECT_EQ(world.room->drawList.count, drawn);
        EXPECT_EQ(world.hud->cloneElement(face, "face_copy"), nullptr);
    }
    world.tick();
    world.hudFrame();
    world.room->tick();
    world.room->draw(1.0f, nullptr, false);
    world.tick();
}

// The HUD clones a room element: the clone keeps its own copies of the
// room's pooled parts (hot spots, crop values, text field), and its
// borrowed picture goes with the room.
TEST(CrossSceneBorrows, ACloneOfAnotherScenesElementOwnsCopiesOfItsParts)
{
    BorrowWorld world("on copy { clone_element room::$face face_copy }\n", "",
                      "O lamp\nO face:face.png\nI face.png\nP lamp\nq 1\nQ 3\nu 0\nv 0\nu 4\nv 0\nu 0\nv 4\n");
    ESceneElement* face = world.room->findElement("face");
    face->getProperty(name_x1)->setNumber(0.25f);
    face->setTextInput(new HoTextInput(12, true));
    face->textInput->element = face;
    world.fire(world.hud, "copy");
    ESceneElement* copy = world.hud->findElement("face_copy");
    ASSERT_NE(copy, nullptr) << world.allMessages();
    ASSERT_EQ(copy->renderable, face->renderable);
    ASSERT_EQ(copy->parent, world.room->findElement("lamp"));
    ASSERT_EQ(copy->hotspotCount, 1);
    EXPECT_NE(copy->hotspots, face->hotspots);
    EXPECT_NE(copy->cropX, face->cropX);
    ASSERT_NE(copy->textInput, nullptr);
    EXPECT_NE(copy->textInput, face->textInput);
    EXPECT_EQ(copy->textInput->element, copy);

    world.roomGoes(BorrowWorld::Goes::kUnload);
    EXPECT_EQ(copy->renderable, nullptr);
    EXPECT_EQ(copy->parent, nullptr);
    EXPECT_EQ(copy->hotspots[0].points[1].x, 4.0f);
    EXPECT_EQ(copy->hotspots[0].points[3].x, 0.0f) << "the closing point came along";
    EXPECT_EQ(copy->getProperty(name_x1)->number, 0.25f);
    copy->hitTest(1.0f, 1.0f);
    world.hudFrame();
}

// The other links an element keeps to another scene's (a drop target set by
// `on_move`, a use partner, a text bounder, a crop, a mask) are let go.
TEST(CrossSceneBorrows, LinksToAnotherScenesElementsAreLetGo)
{
    using Link = HoKept<ESceneElement> ESceneElementFields::*;
    for (Link link : {&ESceneElementFields::moveTarget, &ESceneElementFields::usePartner,
                      &ESceneElementFields::forcedBounder, &ESceneElementFields::cropElement,
                      &ESceneElementFields::maskElement, &ESceneElementFields::spineMaskElement}) {
        BorrowWorld world("", "");
        ESceneElement* lamp = world.room->findElement("lamp");
        world.arrow->*link = lamp;
        world.hudFrame();
        world.roomGoes(BorrowWorld::Goes::kUnload);
        EXPECT_EQ(world.arrow->*link, nullptr);
        world.hudFrame();
    }
}

// A room element put into a value slot of the HUD that scripts write (an
// element's built-in or transform value, a scene's built-in value or
// variable) becomes none when the room is rebuilt: the HUD reading it next
// finds no element (it read the freed one, shown under AddressSanitizer).
TEST(CrossSceneBorrows, ValueSlotsOfAnotherSceneLetGoOfAnElementThatGoes)
{
    const struct Case {
        const char* what;
        const char* roomCommand;
        const char* hudReader;
        EValue* (*slot)(BorrowWorld&);
    } cases[] = {
        {"an element's built-in value", "set hud::$arrow.x $lamp", "on look { show $arrow.x }\n",
         [](BorrowWorld& w) { return w.arrow->getProperty(name_x); }},
        {"an element's text", "set hud::$arrow.text $lamp", "on look { show $arrow.text }\n",
         [](BorrowWorld& w) { return w.arrow->getProperty(name_text); }},
        {"an element's transform value", "set hud::$arrow.abs_x $lamp", "on look { show $arrow.abs_x }\n",
         [](BorrowWorld& w) { return w.arrow->getProperty(name_abs_x); }},
        {"a scene's variable", "get_scene #s hud\n set #s.probe $lamp",
         "on look {\n get_scene #s hud\n show #s.probe\n}\n",
         [](BorrowWorld& w) { return w.hud->variables.findValue(internName("probe"), false); }},
        {"a scene's built-in value", "get_scene #s hud\n set #s.z_index $lamp",
         "on look {\n get_scene #s hud\n show #s.z_index\n}\n",
         [](BorrowWorld& w) { return w.hud->getProperty(name_z_index); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BorrowWorld world(c.hudReader, std::string("on go {\n ") + c.roomCommand + "\n}\n");
        world.fire(world.room, "go");
        EValue* slot = c.slot(world);
        ASSERT_NE(slot, nullptr);
        ASSERT_EQ(slot->getElement(), world.room->findElement("lamp")) << world.allMessages();

        world.roomGoes(BorrowWorld::Goes::kCleaned);
        world.tick();  // the old room is freed at the end of a frame
        EXPECT_TRUE(c.slot(world)->isNone());
        world.fire(world.hud, "look");
        world.hudFrame();
    }
}

// A save may name a parent, a text bounder and a shown element of another
// scene: once loaded, they are let go like those a script set.
TEST(CrossSceneBorrows, LinksLoadedFromASaveGoWithTheirScene)
{
    BorrowWorld world("", "on go {\n link_element hud::$arrow $lamp\n set_image hud::$arrow $face\n}\n");
    HoRenderable* own = world.arrow->renderable;
    world.fire(world.room, "go");
    ESceneElement* lamp = world.room->findElement("lamp");
    world.arrow->forcedBounder = lamp;
    HoSaveStream out(&world.content);
    out.beginWrite();
    ASSERT_TRUE(world.hud->serializeBinary(out));
    world.arrow->detachFromParent();
    world.arrow->forcedBounder = nullptr;
    world.arrow->showOwnImage();

    HoSaveStream in(&world.content);
    ASSERT_TRUE(in.beginRead(out.bytes()));
    char tag = 0;
    const char* sceneName = nullptr;
    ASSERT_TRUE(in.serializeBytes(&tag, 1) && in.serializeText(sceneName));
    ASSERT_TRUE(world.hud->serializeBinary(in));
    ASSERT_EQ(world.arrow->parent, lamp);
    ASSERT_EQ(world.arrow->forcedBounder, lamp);
    ASSERT_EQ(world.arrow->imageElement, world.room->findElement("face"));

    world.roomGoes(BorrowWorld::Goes::kUnload);
    EXPECT_EQ(world.arrow->parent, nullptr);
    EXPECT_EQ(world.arrow->forcedBounder, nullptr);
    EXPECT_EQ(world.arrow->imageElement, nullptr);
    EXPECT_EQ(world.arrow->renderable, own);
    world.hudFrame();
}

// A page turn whose page shows a borrowed picture ends when the picture's
// lender goes, though the page element stays.
TEST(CrossSceneBorrows, APageTurnEndsWhenItsBorrowedPagePictureGoes)
{
    BorrowWorld world("", "on go { set_image hud::$face_icon $face }\n");
    world.fire(world.room, "go");
    ESceneElement* page = world.hud->findElement("face_icon");
    ASSERT_EQ(page->imageElement, world.room->findElement("face")) << world.allMessages();
    world.arrow->addEffect(new HoEffectChangePage(world.arrow, page, page, true));
    world.hudFrame();
    ASSERT_EQ(world.arrow->effects.count, 1);

    world.roomGoes(BorrowWorld::Goes::kUnload);
    for (int i = 0; i < 3; ++i)
        world.hudFrame();
    EXPECT_EQ(world.arrow->effects.count, 0);
}

// A HUD element that ignores the camera, linked to a room element: the HUD's
// camera hangs only its own elements on its helper, so the room's element
// keeps its place in its own scene (it was ticked by both scenes) and is not
// in the HUD's draw list when the room is rebuilt (read there once freed,
// shown under AddressSanitizer).
TEST(CrossSceneBorrows, ACameraHangsNothingOfAnotherScene)
{
    BorrowWorld world("", "on go {\n link_element hud::$arrow $lamp\n set hud::$arrow.ignore_camera 1\n}\n");
    world.fire(world.room, "go");
    ESceneElement* lamp = world.room->findElement("lamp");
    ASSERT_EQ(world.arrow->parent, lamp) << world.allMessages();
    world.hudFrame();
    world.hudFrame();
    EXPECT_EQ(lamp->parent, nullptr);
    EXPECT_FALSE(world.hud->drawList.contains(lamp));
    EXPECT_EQ(world.arrow->parent, lamp) << "it follows the room's element, not the HUD's camera";

    world.roomGoes(BorrowWorld::Goes::kCleaned);
    world.tick();  // the old room is freed at the end of a frame
    world.hudFrame();
    EXPECT_EQ(world.arrow->parent, nullptr);
}

// A picture lent on: the HUD's arrow shows its icon's picture while the icon
// shows the room's face. When the room goes the icon shows its own again,
// and so does the arrow (it showed nothing at all).
TEST(CrossSceneBorrows, APictureLentOnFallsBackToTheOwnOneWhenItsSourceGoes)
{
    BorrowWorld world("", "on go {\n set_image hud::$face_icon $face\n set_image hud::$arrow hud::$face_icon\n}\n");
    ESceneElement* icon = world.hud->findElement("face_icon");
    HoRenderable* ownArrow = world.arrow->renderable;
    HoRenderable* ownIcon = icon->renderable;
    world.fire(world.room, "go");
    ESceneElement* face = world.room->findElement("face");
    ASSERT_EQ(world.arrow->renderable, face->renderable) << world.allMessages();
    ASSERT_EQ(world.arrow->imageElement, icon);

    world.roomGoes(BorrowWorld::Goes::kUnload);
    EXPECT_EQ(icon->renderable, ownIcon);
    EXPECT_EQ(world.arrow->renderable, ownArrow);
    EXPECT_EQ(world.arrow->imageElement, nullptr);
    world.hudFrame();
    world.arrow->showOwnImage();
    EXPECT_EQ(world.arrow->renderable, ownArrow);
    world.hudFrame();
}

// Engine code that resolved a room element before a call into a script, and
// stores it after the script's `goto_clean` of the room (the sweep ran in
// between), takes nothing: a kept reference reads null and a script value
// none, until the limbo frees the old room; the free's own last sweep and
// the lifetime check then find nothing pointing there. The frame is held
// open as a command on the stack would hold it.
TEST(CrossSceneBorrows, WhatAScriptRetiredMeanwhileIsNotStoredAfterTheCall)
{
    BorrowWorld world("", "");
    ESceneElement* face = world.room->findElement("face");
    ASSERT_NE(face, nullptr);
    HoKept<ESceneElement> kept;
    EValue value, copied;
    EValue resolved;  // what a retired script's own slot still names
    resolved.setElement(face);
    const std::size_t refused = keptrefs::refusedCount();
    {
        HoLifetimeBusy frame(&world.content);
        world.fire(world.hall, "clean");
        ESceneElement* rebuilt = world.room->findElement("face");
        ASSERT_NE(rebuilt, face) << "the room was rebuilt";
        kept = face;
        value.setElement(face);
        copied.assign(&resolved);  // `set`
        EXPECT_EQ(kept.get(), nullptr);
        EXPECT_TRUE(value.isNone());
        EXPECT_TRUE(copied.isNone());
        EXPECT_EQ(keptrefs::refusedCount(), refused + 3);
        kept = rebuilt;
        value.setElement(rebuilt);
        EXPECT_EQ(kept.get(), rebuilt);
        EXPECT_EQ(value.getElement(), rebuilt);
    }
    world.tick();
    EXPECT_FALSE(keptrefs::retired(face)) << "freed: the address is anyone's again";
}

// A value copied from one set before the sweep reaches the retired element
// by a path no setter sees: the limbo's last sweep before the free makes it
// none, so nothing reads the freed element through it.
TEST(CrossSceneBorrows, TheLimboSweepsWhatItFreesOnceMore)
{
    BorrowWorld world("", "");
    ESceneElement* face = world.room->findElement("face");
    HoScriptVariable* slot = world.game->script->getVariable("##stray");
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->value, nullptr);
    EValue early;
    early.setElement(face);
    {
        HoLifetimeBusy frame(&world.content);
        world.fire(world.hall, "clean");
        *slot->value = early;  // a plain copy, after the sweep
        EXPECT_EQ(slot->value->getElement(), face);
    }
    // The free alone: the frame's lifetime check would stop on the copy.
    world.content.freeRetired();
    EXPECT_TRUE(slot->value->isNone());
    world.tick();
}

// The content's teardown with an overlay still holding its resources at
// run-time loading: its clone of a room element shows the room's picture,
// and the room, registered later, is deleted first. Every scene gives its
// resources back before any is deleted, so the clone's release reads the
// picture while it is there (AddressSanitizer sees a late read).
TEST(CrossSceneBorrows, TheTeardownReleasesEveryScenesResourcesBeforeDeletingAny)
{
    const struct Case {
        const char* what;
        const char* hudScript;
    } cases[] = {
        {"run-time loading", "init { set #runtime_loading 1 }\non copy { clone_element room::$face face_copy }\n"},
        {"locked open", "init { set #lock_on_open 1 }\non copy { clone_element room::$face face_copy }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto world = std::make_unique<BorrowWorld>(c.hudScript, "");
        world->content.bindScriptGlobals();
        world->hud->acquireResources();
        world->fire(world->hud, "copy");
        ESceneElement* copy = world->hud->findElement("face_copy");
        ASSERT_NE(copy, nullptr) << world->allMessages();
        ASSERT_EQ(copy->renderable, world->room->findElement("face")->renderable);
        world->hudFrame();
        world.reset();
    }
}
