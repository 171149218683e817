// What the pointer resting on an element does, through the content's ticks
// with the kit's injected mouse: the element's hover picture fades in and out
// (pixels read back from a 128 x 128 window under Xvfb), a text field takes
// the focus when pressed, and elements with a parallax record shift against
// the pointer.
#include "ContentDrawingTest.h"

#include "Kit/KInput.h"
#include "SceneObjects/HoTextInput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class HoContentHover : public ContentDrawingTest {
protected:
    HoContentHover() : ContentDrawingTest("startup=room\n") {}

    void SetUp() override
    {
        ContentDrawingTest::SetUp();
        KInput::reset();
        // No game window: the kit's pixels are the logical screen's units.
        KInput::setCursorBounds(128, 128);
        world.addGlobal("");
    }
    void TearDown() override
    {
        if (room != nullptr)
            room->unloadResources();
        KInput::reset();
        ContentDrawingTest::TearDown();
    }

    // The main scene "room" of these records and script, loaded with its
    // pictures.
    void loadRoom(const std::string& records, const std::string& script)
    {
        room = world.add("room", true);
        world.files(room, records, script);
        room->load();
        room->loadResources();
        world.content.setMainScene(room);
        world.content.setTransitionProgress(1.0f);
        world.content.bindScriptGlobals();
    }
    // A picture element of w x h centred on (x, y) showing image, written as
    // a 4 x 4 picture of colour under the room's folder.
    std::string picture(const std::string& name, const std::string& image, pictures::Colour colour, float x,
                        float y, float w, float h)
    {
        const std::string path = world.path("scenes/room/" + image);
        pictures::writeSolidPng(path, 4, 4, colour);
        return "O " + name + "\nI " + path + "\n" + placement(x, y, w, h);
    }
    static std::string placement(float x, float y, float w, float h)
    {
        return "W " + std::to_string(w) + "\nH " + std::to_string(h) + "\nX 1\nK 0 " + std::to_string(x) +
               "\nY 1\nK 0 " + std::to_string(y) + "\n";
    }

    // Engine frames of one tick each: the poll, then the tick.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            world.engine()->input().poll();
            world.content.update(1);
        }
    }
    void drawRoom()
    {
        window->setWorldView(0, 0, 0, 1, true);
        room->render(1.0f);
        HoTextureBatch::flush();
    }

    HoScene* room = nullptr;
};

} // namespace

TEST_F(HoContentHover, TheHoverPictureFadesInUnderThePointerAndOutAway)
{
    // door.png is red, its hover picture door_h.png blue.
    pictures::writeSolidPng(world.path("scenes/room/door_h.png"), 4, 4, pictures::kBlue);
    loadRoom(picture("door", "door.png", pictures::kRed, 64, 64, 40, 40),
             "action open $door {\n init { enable }\n on_click { print door }\n}\n");
    ESceneElement* door = room->findElement("door");

    KInput::injectMouseMove(10, 10);
    frames(3);
    drawRoom();
    EXPECT_TRUE(colourNear(pixel(64, 64), kRed)) << "not hovered";

    KInput::injectMouseMove(64, 64);
    frames(11);
    drawRoom();
    const Rgba halfway = pixel(64, 64);
    EXPECT_GT(halfway.b, 60) << halfway << " the hover picture shows partly";
    EXPECT_LT(halfway.b, 200) << halfway;
    EXPECT_GT(door->hoverLevel, 0.3f);
    EXPECT_LT(door->hoverLevel, 0.7f);
    frames(10);
    drawRoom();
    EXPECT_TRUE(colourNear(pixel(64, 64), kBlue)) << pixel(64, 64) << " fully lit after 20 ticks";
    EXPECT_EQ(world.content.pointer().hoveredElement, door);

    KInput::injectMouseMove(10, 10);
    frames(21);
    drawRoom();
    EXPECT_TRUE(colourNear(pixel(64, 64), kRed)) << pixel(64, 64) << " faded out again";
    EXPECT_EQ(world.content.pointer().hoveredElement, nullptr);
}

TEST_F(HoContentHover, APressGivesAnEmptyTextFieldTheFocusAndAPressElsewhereTakesIt)
{
    loadRoom("O KUIEdit_name\n" + placement(64, 64, 80, 20),
             "action name_field $KUIEdit_name {\n init { enable }\n on_pressed { print pressed }\n}\n");
    HoTextInput* field = room->findElement("KUIEdit_name")->textInput;
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->focused);

    KInput::injectMouseMove(64, 64);
    KInput::injectMouseButton(KInput::kButtonLeft, true);
    frames(1);
    KInput::injectMouseButton(KInput::kButtonLeft, false);
    frames(1);
    EXPECT_EQ(world.takePrinted(), std::vector<std::string>{"pressed"});
    EXPECT_TRUE(field->focused) << "hovered and pressed";

    KInput::injectMouseMove(10, 10);
    KInput::injectMouseButton(KInput::kButtonLeft, true);
    frames(1);
    KInput::injectMouseButton(KInput::kButtonLeft, false);
    frames(1);
    EXPECT_FALSE(field->focused) << "a press elsewhere";
}

TEST_F(HoContentHover, ParallaxShiftsRootElementsAgainstThePointer)
{
    // far: factor 40 on x only, smoothing 0.5; its child follows it; still
    // has no parallax record.
    loadRoom("O far\n" + placement(64, 64, 10, 10) + "p 40 1 0 0.5\n" + "O child\n" + placement(0, 0, 4, 4) +
                 "P far\n" + "O still\n" + placement(64, 32, 10, 10),
             "");
    ESceneElement* far = room->findElement("far");
    ESceneElement* child = room->findElement("child");
    ESceneElement* still = room->findElement("still");
    ASSERT_EQ(child->parent, far);

    // At the right edge and the bottom the pointer stands a full half screen
    // from the centre: x shifts by the whole factor, y (off) not at all.
    KInput::injectMouseMove(127, 127);
    frames(40);
    EXPECT_NEAR(far->transform.absX.numberOr(0), 64 - 40 * (127.0f / 64 - 1), 0.05f);
    EXPECT_FLOAT_EQ(far->transform.absY.numberOr(0), 64);
    EXPECT_NEAR(child->transform.absX.numberOr(0), far->transform.absX.numberOr(0), 0.05f) << "the child follows";
    EXPECT_FLOAT_EQ(still->transform.absX.numberOr(0), 64);

    // Back at the centre the shift dies away with the smoothing.
    KInput::injectMouseMove(64, 64);
    frames(40);
    EXPECT_NEAR(far->transform.absX.numberOr(0), 64, 0.05f);

    // A scene without pointer parallax keeps its elements where they are.
    room->pointerParallax = false;
    KInput::injectMouseMove(0, 64);
    frames(40);
    EXPECT_NEAR(far->transform.absX.numberOr(0), 64, 0.05f);
}
