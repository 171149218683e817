// The HUD message commands through small scripts: display times, the global
// script's msg_show and on_show_bbt, portraits of msg_top, and the quiet
// `on_dummy_use` block.
#include "ContentWorld.h"

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "SceneObjects/HoRenderable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const char* kGlobalHooks =
    "fun msg_show %value {\n add ##shows 1\n set ##shown_with %value\n}\n"
    "fun on_show_bbt {\n add ##bbt 1\n}\n";

class MessageWorld : public ContentWorld {
public:
    MessageWorld(const std::string& commands, const std::string& globalScript = kGlobalHooks,
                 const std::string& roomScript = "")
    {
        addGlobal(globalScript);
        room = add("room");
        files(room, "O face:face.png\nI face.png\nO portrait:portrait.png\nI portrait.png\nO other\nO door\nO key\n",
              "on go {\n" + commands + "\n}\n" + roomScript);
        content.globalScene()->load();
        room->load();
    }
    void run() { onBlock(room, "go")->run(room->script); }
    ESceneElement* element(const char* name) { return room->findElement(name); }
    const HoContent::HudMessage& message() const { return content.hudMessage(); }

    HoScene* room = nullptr;
};

} // namespace

TEST(HoMessageCommands, MsgTimesAndTheGlobalHooks)
{
    struct Case {
        const char* script;
        const char* text;
        int ticks;
        float shows, bbt, shownWith;
    } cases[] = {
        {"msg hello", "hello", 600, 1, 1, -1},
        {"msg hello 2.5 7", "hello", 250, 1, 1, 7},
        // No msg_show, on_show_bbt all the same; 0 ticks only fades out
        // what shows, so the text stays as it was.
        {"msg hello 0 7", "", 0, -1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        MessageWorld world(c.script);
        world.run();
        EXPECT_EQ(world.message().shownCount, 1);
        EXPECT_EQ(world.message().text, c.text);
        EXPECT_EQ(world.message().ticks, c.ticks);
        EXPECT_EQ(world.message().flag, 0);
        EXPECT_EQ(world.global("##shows"), c.shows);
        EXPECT_EQ(world.global("##bbt"), c.bbt);
        EXPECT_EQ(world.global("##shown_with"), c.shownWith);
    }
}

// A message that would show an empty bar (no text, or a key the string
// table lacks) shows nothing, calls no hook and is told once at its line. A
// message of no time only fades out the one showing: its text is not read.
TEST(HoMessageCommands, AnEmptyMessageIsToldAndNotShown)
{
    struct Case {
        const char* script;
        const char* told;  // null: shown, nothing told
    } cases[] = {
        {"msg no_such_text_key 3", "msg: the string table has no text \"no_such_text_key\"; nothing is shown"},
        {"msg 5", "msg: its first parameter is no text; nothing is shown"},
        {"msg_top no_such_text_key $face $portrait 3",
         "msg_top: the string table has no text \"no_such_text_key\"; nothing is shown"},
        {"msg hello 3", nullptr},
        {"msg no_such_text_key 0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        MessageWorld world(c.script);
        world.seam.stringTable = std::set<std::string>{"hello"};
        world.run();
        world.run();
        std::vector<std::string> errors;
        for (const std::string& message : world.messages) {
            if (message.find("Error in script") != std::string::npos)
                errors.push_back(message);
        }
        if (c.told == nullptr) {
            EXPECT_EQ(world.message().shownCount, 2);
            EXPECT_TRUE(errors.empty()) << world.allMessages();
            continue;
        }
        EXPECT_EQ(world.message().shownCount, 0);
        EXPECT_EQ(world.global("##shows"), -1.0f) << "msg_show is not called";
        EXPECT_EQ(world.global("##bbt"), -1.0f) << "on_show_bbt is not called";
        EXPECT_EQ(world.element("face")->imageElement, nullptr);
        ASSERT_EQ(errors.size(), 1u) << world.allMessages();
        EXPECT_NE(errors[0].find(std::string(", line 2: ") + c.told), std::string::npos) << errors[0];
    }
}

TEST(HoMessageCommands, DefaultTimeFromTheGameSettingsAndNoHooksNeeded)
{
    MessageWorld world("msg hello", "");
    world.seam.setSetting("hud.msg.default_time", "1.5");
    world.run();
    EXPECT_EQ(world.message().shownCount, 1);
    EXPECT_EQ(world.message().ticks, 150);
}

TEST(HoMessageCommands, MsgTopShowsAPortraitOnlyForTwoElements)
{
    MessageWorld world("msg_top hi $face $portrait 1\n");
    ESceneElement* face = world.element("face");
    HoRenderable* own = face->renderable;
    world.run();
    EXPECT_EQ(world.message().flag, 1);
    EXPECT_EQ(world.message().ticks, 100);
    EXPECT_EQ(world.message().text, "hi");
    EXPECT_EQ(face->imageElement, world.element("portrait"));
    EXPECT_EQ(face->renderable, world.element("portrait")->renderable);
    EXPECT_EQ(face->ownRenderable, own);
    EXPECT_EQ(world.global("##bbt"), -1.0f) << "msg_top does not call on_show_bbt";
    EXPECT_EQ(world.global("##shows"), 1.0f);

    MessageWorld plain("msg_top hi 3 $portrait\n");
    plain.run();
    EXPECT_EQ(plain.message().shownCount, 1);
    EXPECT_EQ(plain.element("face")->imageElement, nullptr);
    EXPECT_EQ(plain.element("portrait")->imageElement, nullptr);
}

namespace {

// A picture that counts the holds taken on it.
// Listed alive like a picture of a scene's pools: elements keep it.
class CountedPicture : public HoRenderable {
public:
    CountedPicture() : HoRenderable(kSceneImage) { liveobjects::madeWhole(this); }
    ~CountedPicture() override
    {
        liveobjects::freedWhole(this);
        keptrefs::releasedWhole(this);
    }
    HoTexture* getTexture() override { return nullptr; }
    KGraphic* getGraphic() override { return nullptr; }
    void getFrameRect(int32_t, float rect[4]) override { rect[0] = rect[1] = rect[2] = rect[3] = 0.0f; }
    bool getLoopTime(int32_t, int32_t& loopTime) override { return (loopTime = 0) != 0; }
    void acquireTextures() override { ++holds; }
    void releaseTextures() override { --holds; }
    void draw(ESceneElement*, float, const float*, const float*) override {}
    void collectTextures(EArray<const char*>&) override {}
    int holds = 0;
};

} // namespace

// At run-time loading the portrait of msg_top is held while face_icon shows
// it: a second portrait gives the first back, and the HUD gives back the
// last when it gives the icon its own picture back.
TEST(HoMessageCommands, APortraitIsHeldOnlyWhileShown)
{
    MessageWorld world("msg_top hi $face $portrait 1\nmsg_top again $face $other 1\n", kGlobalHooks,
                       "init {\n  set #runtime_loading 1\n}\n");
    CountedPicture first;
    CountedPicture second;
    ESceneElement* face = world.element("face");
    HoRenderable* own = face->renderable;
    world.element("portrait")->renderable = &first;
    world.element("other")->renderable = &second;
    world.content.globals().faceIcon = face;
    world.content.setMainScene(world.room);  // whose HUD runs the message
    world.run();
    EXPECT_EQ(face->renderable, &second);
    EXPECT_EQ(first.holds, 0) << "the replaced portrait is given back";
    EXPECT_EQ(second.holds, 1);
    world.tick(200);
    EXPECT_EQ(face->renderable, own) << "the message is over";
    EXPECT_EQ(second.holds, 0);
    world.element("portrait")->renderable = nullptr;
    world.element("other")->renderable = nullptr;
}

TEST(HoMessageCommands, AQuietDummyUseSilencesMsgButNotMsgTop)
{
    for (const char* command : {"msg hello", "msg_top hello"}) {
        SCOPED_TRACE(command);
        MessageWorld world("", std::string(kGlobalHooks) + "fun on_unique_dummy { }\ninit { set ##unique_dummy 0 }\n",
                           "action lock $door {\n init { enable }\n on_dummy_use { " + std::string(command) + " }\n}\n");
        world.room->findElement("door")->visible = true;
        world.room->findElement("key")->visible = true;
        world.content.pointer().useTargetClicked = world.room->findElement("door");
        world.tick();
        world.content.pointer().useTargetClicked = nullptr;
        bool top = std::string(command) == "msg_top hello";
        EXPECT_EQ(world.message().shownCount, top ? 1 : 0);
        EXPECT_EQ(world.global("##shows"), top ? 1.0f : -1.0f);
    }
}

// The global msg_show rebuilds the room whose script runs msg_top: the
// room's face went with the old room, and no HUD element is left showing it.
TEST(HoMessageCommands, APortraitOfACallerTakenAwayByMsgShowIsNotShown)
{
    ContentWorld world;
    world.addGlobal("fun msg_show %value {\n goto_clean room\n}\n");
    HoScene* hud = world.add("hud");
    world.files(hud, "O arrow\n", "");
    HoScene* room = world.add("room");
    world.files(room, "O face:face.png\nI face.png\n", "on go {\n msg_top hello hud::$arrow $face 6\n}\n");
    for (HoScene* scene : {world.content.globalScene(), hud, room})
        scene->load();
    ESceneElement* arrow = hud->findElement("arrow");
    ESceneElement* oldFace = room->findElement("face");
    room->script->getSignal("go")->fireNext = true;
    world.tick();
    ASSERT_NE(room->findElement("face"), oldFace) << "the room was rebuilt" << world.allMessages();
    EXPECT_EQ(arrow->imageElement, nullptr);
    EXPECT_EQ(world.content.hudMessage().text, "hello");
    world.tick();
}
