// The HUD's message fades and the pointer the content draws: which of the
// 16 pointers shows over what (read back from a 128 x 128 window under
// Xvfb) and the tooltip hand-over.
#include "ContentDrawingTest.h"

#include "Gameplay/HoInventoryItem.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSceneHoRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// --- HUD message ----------------------------------------------------------------

class HudMessage : public testing::Test {
protected:
    void SetUp() override
    {
        main = world.add("harbour");
        world.content.setMainSceneField(main);
        zero.setNumber(0.0f);
        main->noHud = &zero;  // the hud, and its message, are live
    }
    // Each updateEffects call is one tick, and a second has 100 of them, so a count of 25 stands
    // for a quarter of a second. The fades move only through these calls; no frame is drawn and no
    // input is polled.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            world.content.updateEffects();
    }
    float visibility() const { return world.content.hudMessageVisibility(); }

    TickWorld world;
    HoScene* main = nullptr;
    // A member rather than a local of SetUp, because main->noHud keeps its address for the whole
    // test.
    EValue zero;
};

TEST_F(HudMessage, FadesInAndOutOverHalfASecondAndANewOneStartsWhereTheOldOneIs)
{
    // 6 s with the default fade: 50 ticks in, 500 full, 50 out.
    world.content.showHudMessage("first", 600, 0);
    // Half of the 50-tick fade-in: 25 / 50 = 0.5. The counts in this test add up, so the next 25
    // ticks end the fade-in at tick 50.
    ticks(25);
    EXPECT_FLOAT_EQ(visibility(), 0.5f);
    ticks(25);
    EXPECT_FLOAT_EQ(visibility(), 1.0f);
    // 50 + 525 = 575 ticks are gone and 25 of the 600 remain, so the fade-out is halfway: 25 / 50
    // = 0.5. The last 25 ticks then end the message.
    ticks(525);
    EXPECT_FLOAT_EQ(visibility(), 0.5f);
    ticks(25);
    EXPECT_FALSE(world.content.hudMessage().active);
    EXPECT_FLOAT_EQ(visibility(), 0.0f);

    // A second message during the first's fade-in goes on from there.
    world.content.showHudMessage("first", 600, 0);
    ticks(20);
    world.content.showHudMessage("second", 600, 1);
    // 20 of 50 ticks gave 0.4, and the new message keeps that value instead of dropping to 0. It
    // needs only the remaining 30 ticks to be full, which the next step checks.
    EXPECT_FLOAT_EQ(visibility(), 0.4f);
    EXPECT_EQ(world.content.hudMessage().text, "second");
    ticks(30);
    EXPECT_FLOAT_EQ(visibility(), 1.0f);

    // 0 ticks fades the message out from full, keeping its text.
    world.content.showHudMessage("", 0, 0);
    EXPECT_FLOAT_EQ(visibility(), 1.0f);
    EXPECT_EQ(world.content.hudMessage().text, "second");
    // The fade-out takes the same 50 ticks as the fade-in: after 10 of them 40 / 50 = 0.8 is left,
    // and 40 more end the message.
    ticks(10);
    EXPECT_FLOAT_EQ(visibility(), 0.8f);
    ticks(40);
    EXPECT_FALSE(world.content.hudMessage().active);
}

// Runs one message of 100 ticks, which is all fade (50 in, 50 out), and looks at the three HUD
// elements it drives: once during the fade-in and once at its very end.
TEST_F(HudMessage, TheFaceIconGetsItsOwnPictureBackAndTheBackdropKeepsItsLeastAlpha)
{
    HoScene* hud = world.add("hud", true);
    world.files(hud, "O face_icon\nO portrait\nO msg_back\nO msg_text\n", "");
    hud->load();
    ESceneElement* face = hud->findElement("face_icon");
    ESceneElement* portrait = hud->findElement("portrait");
    ASSERT_NE(face, nullptr);
    HoContentGlobals& g = world.content.globals();
    g.faceIcon = face;
    g.messageBack = hud->findElement("msg_back");
    g.messageText = hud->findElement("msg_text");
    g.messageMinAlpha = 0.25f;
    // Remembered before the message starts, so that the end of the test can tell the icon's own
    // picture from the portrait it borrows through imageElement.
    HoRenderable* own = face->renderable;
    face->ownRenderable = own;
    face->imageElement = portrait;

    world.content.showHudMessage("hello", 100, 1);
    EXPECT_STREQ(g.messageText->textKey.getText(), "hello");
    // The visibility is 10 / 50 = 0.2 here. Icon and text follow it, while the backdrop stops at
    // messageMinAlpha, the larger of 0.2 and 0.25.
    ticks(10);
    EXPECT_FLOAT_EQ(face->customAlpha, 0.2f);
    EXPECT_FLOAT_EQ(g.messageText->customAlpha, 0.2f);
    EXPECT_FLOAT_EQ(g.messageBack->customAlpha, 0.25f);
    // Tick 100 ends the message: the borrowed picture is dropped and the icon is fully faded, but
    // the backdrop still stands at its least alpha of 0.25 rather than 0.
    ticks(90);
    EXPECT_EQ(face->imageElement, nullptr);
    EXPECT_EQ(face->renderable, own);
    EXPECT_FLOAT_EQ(face->customAlpha, 0.0f);
    EXPECT_FLOAT_EQ(g.messageBack->customAlpha, 0.25f);
}

TEST(HudPointerLight, PlaysEveryTimeoutOnlyWhenATimeoutIsSet)
{
    // One setting with a timeout, one with 0 and one without the key: the last two must behave
    // alike and never light a pointer. Each gets a world of its own, so no count carries over.
    for (const char* settings : {"pointers.lights.timeout=0.1\n", "pointers.lights.timeout=0\n", ""}) {
        SCOPED_TRACE(settings);
        TickWorld world(settings);
        HoScene* pointers = world.add("pointers", true);
        world.files(pointers, "O pointer_light_00\n", "");
        pointers->load();
        ESceneElement* light = pointers->findElement("pointer_light_00");
        ASSERT_NE(light, nullptr);
        world.content.globals().pointerLightElements[0] = light;
        // Any value other than 0 would do: it shows whether the light's animation was started over
        // (0) or left alone (7).
        light->currentTime = 7.0f;
        // A timeout of 0.1 s is 10 ticks. Nine must light nothing and the tenth lights pointer 0,
        // which pins the exact tick.
        for (int i = 0; i < 9; ++i)
            world.content.updatePointerLights();
        EXPECT_EQ(world.content.litPointer(), -1);
        world.content.updatePointerLights();
        const bool timed = std::string(settings).find("0.1") != std::string::npos;
        EXPECT_EQ(world.content.litPointer(), timed ? 0 : -1);
        EXPECT_EQ(light->currentTime, timed ? 0.0f : 7.0f) << "a light starts its animation over";
    }
}

// --- Pointer --------------------------------------------------------------------

std::string pictureElement(const std::string& name, const std::string& image, float w, float h)
{
    // The scene text of one element with a picture. W and H set the drawn size apart from the size
    // of the file: the 4 x 4 pictures below are shown at 16 or 40 units.
    return "O " + name + "\nI " + image + "\nW " + std::to_string(w) + "\nH " + std::to_string(h) + "\n";
}

// A drawing fixture with one scene under the pointer and a scene of pointer pictures. Each picture
// has one flat colour, so a single pixel read back tells which index was drawn. The light timeout
// is 0 so that no pointer light mixes with that colour.
class HudPointer : public ContentDrawingTest {
protected:
    HudPointer() : ContentDrawingTest("startup=harbour\npointers.lights.timeout=0\n") {}

    void SetUp() override
    {
        ContentDrawingTest::SetUp();
        world.addGlobal("");
        main = world.add("harbour", true);
        world.files(main, "O door\nO portal\n", "");
        main->load();
        world.content.setMainSceneField(main);
        world.content.setActiveScene(main);
        world.content.setTransitionProgress(1.0f);

        // Pointers 0, 3, 4 and 14 in colours of their own.
        pointers = world.add("pointers", true);
        std::string text;
        const struct {
            int index;
            pictures::Colour colour;
        } shown[] = {{0, pictures::kGreen}, {3, pictures::kWhite}, {4, pictures::kRed}, {14, pictures::kBlue}};
        for (const auto& s : shown) {
            // Element names carry two digits, pointer_03 but pointer_14, hence the added zero
            // below 10.
            const std::string name = "pointer_" + std::string(s.index < 10 ? "0" : "") + std::to_string(s.index);
            const std::string picture = world.path("scenes/pointers/" + name + ".png");
            pictures::writeSolidPng(picture, 4, 4, s.colour);
            text += pictureElement(name, picture, 16, 16);
        }
        world.files(pointers, text, "");
        pointers->lazy = true;
        pointers->load();
        pointers->loadResources();
        // A second pass, because the elements can be looked up only after the scene text collected
        // in the first one has been loaded.
        for (const auto& s : shown) {
            const std::string name = "pointer_" + std::string(s.index < 10 ? "0" : "") + std::to_string(s.index);
            world.content.globals().pointerElements[s.index] = pointers->findElement(name.c_str());
        }
        // The middle of the 128 x 128 window, and the pixel that drawn() reads.
        world.content.pointer().x = 64;
        world.content.pointer().y = 64;
    }
    void TearDown() override
    {
        // The pointer pictures go before the base class takes down what its SetUp made, the
        // reverse of the order in SetUp.
        pointers->unloadResources();
        ContentDrawingTest::TearDown();
    }

    // The pixel under the pointer after drawing it over black.
    Rgba drawn()
    {
        window->setWorldView(0, 0, 0, 1, true);
        world.content.renderPointers();
        // The quads are batched; without the flush the pixel could be read before the pointer
        // reaches the window.
        HoTextureBatch::flush();
        return pixel(64, 64);
    }

    HoScene* main = nullptr;
    HoScene* pointers = nullptr;
};

const Rgba kGreen{0, 255, 0, 255}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// The steps build on each other: the door stays in pickPointed through the punishment and the
// disabling, so each change of colour comes from the one value just set.
TEST_F(HudPointer, ThePointerFollowsWhatLiesUnderItThePunishmentAndTheDisabledMark)
{
    ESceneElement* door = main->findElement("door");
    ESceneElement* portal = main->findElement("portal");
    portal->pointerIndex = 3;
    HoPointerSlots& slots = world.content.pointer();
    EValue* disabled = world.global("##pointers_disabled");

    EXPECT_TRUE(colourNear(drawn(), kGreen)) << "nothing under it: 0";
    slots.pickPointed = door;
    EXPECT_TRUE(colourNear(drawn(), kRed)) << "an on_pick element without its own index: 4";
    EXPECT_EQ(world.content.pointerIndex(), 4);

    world.content.setPunishmentTime(30);
    EXPECT_TRUE(colourNear(drawn(), kBlue)) << "during the punishment: 14";
    world.content.setPunishmentTime(0);

    disabled->setNumber(1.0f);
    EXPECT_TRUE(colourNear(drawn(), kGreen)) << "pointers disabled: 4 shows as 0";
    slots.pickPointed = nullptr;
    // The disabled mark is still 1 here. It turned the door's 4 into 0, but the portal's own index
    // 3 is shown all the same.
    slots.gotoPointed = portal;
    EXPECT_TRUE(colourNear(drawn(), kWhite)) << "a panning pointer stays";
    disabled->setNumber(0.0f);
    EXPECT_EQ(world.content.litPointer(), -1);
}

TEST_F(HudPointer, PointerTakeNamesTheHandPointerEvenDuringThePunishment)
{
    HoInventoryItem lamp("lamp", &world.content);  // no picture: only the pointer draws
    world.content.setHandItem(&lamp);
    world.global("##pointer_take")->setNumber(3.0f);
    world.content.setPunishmentTime(30);
    EXPECT_TRUE(colourNear(drawn(), kWhite)) << "##pointer_take while punished: 3";
    // ##pointer_take is still 3, so only the empty hand brings back the punishment's pointer. It
    // also lets go of lamp, a local, before it goes out of scope.
    world.content.setHandItem(nullptr);
    EXPECT_TRUE(colourNear(drawn(), kBlue)) << "with nothing in hand the punishment shows: 14";
    world.content.setPunishmentTime(0);
}

// Two calls share the work: drawing compares the text under the pointer with the one shown and
// sets the counters, and updateEffects then moves them. That is why drawn() is called here with
// its colour ignored.
TEST_F(HudPointer, TheTooltipHandOverRestartsItsCountersAndFadesOutOver25Ticks)
{
    ESceneElement* door = main->findElement("door");
    door->tooltipText = internName("door_tip");
    door->tooltipActive.setNumber(1.0f);
    HoPointerSlots& slots = world.content.pointer();
    slots.lookPointed = door;
    drawn();
    EXPECT_TRUE(world.content.isTooltipShowing());
    EXPECT_EQ(world.content.tooltipText(), "door_tip") << "a key without text shows as itself";
    for (int i = 0; i < 10; ++i)
        world.content.updateEffects();
    EXPECT_EQ(world.content.pointerAnimationCounter(), 10);

    slots.lookPointed = nullptr;
    drawn();
    EXPECT_FALSE(world.content.isTooltipShowing());
    // The draw that finds no text starts the countdown at 25, a quarter of a second; five ticks
    // later 20 are left.
    EXPECT_EQ(world.content.pointerPauseCountdown(), 25);
    for (int i = 0; i < 5; ++i)
        world.content.updateEffects();
    EXPECT_EQ(world.content.pointerPauseCountdown(), 20);

    // A new text during the fade-out starts over.
    ESceneElement* portal = main->findElement("portal");
    portal->tooltipText = internName("portal_tip");
    portal->tooltipActive.setNumber(1.0f);
    // The portal is pointed at through another slot than the door was, and its text is taken up
    // just the same, with 20 ticks of the old fade-out still to go.
    slots.gotoPointed = portal;
    drawn();
    EXPECT_EQ(world.content.tooltipText(), "portal_tip");
    EXPECT_EQ(world.content.pointerAnimationCounter(), 0);
    EXPECT_EQ(world.content.pointerPauseCountdown(), 0);

    // tooltip_active 0 gives no text.
    portal->tooltipActive.setNumber(0.0f);
    drawn();
    EXPECT_FALSE(world.content.isTooltipShowing());
}

} // namespace

// The same held element is drawn twice, and only the scene's isHiddenObject flag changes in
// between, so the flag alone decides between blue and red.
TEST_F(HudPointer, AnElementHeldInAHiddenObjectSceneShowsItsTwinsPicture)
{
    // A blue object whose place in the scene, its twin, is red; 40 units
    // square, so it shows around the 16-unit pointer.
    const std::string blue = world.path("scenes/harbour/blue.png"), red = world.path("scenes/harbour/red.png");
    pictures::writeSolidPng(blue, 4, 4, pictures::kBlue);
    pictures::writeSolidPng(red, 4, 4, pictures::kRed);
    HoScene* desk = world.add("desk", true);
    world.files(desk, pictureElement("ho_cup", blue, 40, 40) + pictureElement("target_ho_cup", red, 40, 40), "");
    desk->load();
    desk->loadResources();
    ESceneElement* cup = desk->findElement("ho_cup");
    cup->hoInfo = desk->newHoInfo();
    cup->hoInfo->target = desk->findElement("target_ho_cup");
    world.content.setActiveScene(desk);
    world.content.setHeldElement(cup);

    drawn();
    // Pixel (50, 50) is 14 units from the pointer on both axes: inside the held picture, which
    // reaches 20 units each way, and outside the pointer's own, which reaches 8.
    EXPECT_TRUE(colourNear(pixel(50, 50), ::kBlue)) << pixel(50, 50) << " its own picture outside a hidden-object scene";
    desk->isHiddenObject = true;
    drawn();
    EXPECT_TRUE(colourNear(pixel(50, 50), ::kRed)) << pixel(50, 50) << " its twin's";

    // The content lets go of the cup and the scene before the desk's pictures are unloaded.
    // TearDown unloads only the pointers, so the desk has to be unloaded here.
    world.content.clearHeldElement();
    world.content.setActiveScene(main);
    desk->unloadResources();
}
