// The game's pause and resume driven by the window's real focus under Xvfb:
// a focus loss lets go of the carried element, suspends the sounds, dims the
// screen under the content's "paused_menu" scene and stops the engine; a
// resume while still in the background changes nothing; focus back runs
// everything again, with the global script's on_resume and the settings read
// anew.
//
// Pixels are read from the back buffer before the flip that would show them,
// as the other drawing tests do: after a flip the back buffer holds nothing
// defined.
#include "Game/HoGameWindowFixture.h"

#include "Core/HoAngleTables.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Kit/KSound.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptVariable.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

constexpr const char* kTitle = "strova-pause-test";

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string commandOutput(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    char line[128] = {};
    std::string text = fgets(line, sizeof line, pipe) != nullptr ? line : "";
    pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

class HoGamePauseMainLoop : public HoGameWindowTest {
protected:
    void SetUp() override
    {
        HoGameWindowTest::SetUp();
        if (!std::getenv("DISPLAY") || !run("command -v xdotool >/dev/null && command -v xwininfo >/dev/null"))
            GTEST_SKIP() << "needs an X display, xdotool and xwininfo";
        // The game's main routine makes them with the window; without them
        // every element's quad has no size and nothing of a scene is drawn.
        buildSinCosTables();
    }

    // A content with the white picture, a room of red with a lens to carry,
    // and, when asked, a "paused_menu" scene: a green panel at the centre.
    void writeGame(bool pausedMenu)
    {
        describe(std::string("<WideScreen>0</WideScreen><GameName>") + kTitle + "</GameName>");
        fixtures::writeFile(folder / "data/content.cfg", "main=main\n");
        fixtures::writeFile(folder / "data/game.cfg",
                            "startup=room\nparticle_multiplier=2\ndisable_mouse=1\ncursor_speed=3\n");
        std::string scenes = "data/scenes/common/images/images\n";
        if (pausedMenu)
            scenes += "data/scenes/common/paused_menu/paused_menu\n";
        fixtures::writeFile(folder / "data/main/scenes.cfg", scenes + "data/scenes/room/room\n");
        fixtures::writeFile(folder / "data/game.script", "fun on_startup {\n  set ##resumed 0\n  set ##untaken 0\n}\n"
                                                         "fun on_resume {\n  add ##resumed 1\n}\n"
                                                         "fun on_untake_element {\n  add ##untaken 1\n}\n");
        writePicture("data/scenes/common/images/white.png", {{255, 255, 255, 255}}, 8, 8);
        fixtures::writeFile(folder / "data/scenes/common/images/images.scene", "O white.png:white.png\nI white.png\nW 8\nH 8\n");
        writePicture("data/scenes/common/paused_menu/panel.png", {{0, 255, 0, 255}}, 40, 30);
        fixtures::writeFile(folder / "data/scenes/common/paused_menu/paused_menu.scene",
                            "O panel.png:panel.png\nI panel.png\nW 400\nH 300\nX 1\nK 0 1024\nY 1\nK 0 768\n");
        writePicture("data/scenes/room/background.png", {{255, 0, 0, 255}}, 16, 16);
        writePicture("data/scenes/room/lens.png", {{0, 0, 255, 255}}, 10, 10);
        fixtures::writeFile(folder / "data/scenes/room/room.scene",
                            "O BACKGROUND.png:background.png\nI background.png\nW 2048\nH 1536\nZ 1\nK 0 100\n"
                            "O lens.png:lens.png\nI lens.png\nW 100\nH 100\nX 1\nK 0 300\nY 1\nK 0 300\nZ 1\nK 0 50\n");
    }

    // Runs the game's frames until the condition holds; false when it never does.
    bool framesUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 600; ++i) {
            game->frame();
            if (condition())
                return true;
            usleep(2000);
        }
        return false;
    }

    // Starts the game and plays until the room is fully shown.
    HoContent* startInRoom()
    {
        HoGame& opened = openGame(1920, 1080);
        if (opened.window() == nullptr)
            return nullptr;
        windowId = commandOutput(std::string("xdotool search --name '^") + kTitle + "$' | head -n1");
        if (windowId.empty() || !run("xdotool windowmove --sync " + windowId + " 0 0 windowfocus --sync " + windowId))
            return nullptr;
        HoContent* content = nullptr;
        bool inRoom = framesUntil([&] {
            Strova* engine = game->engine();
            content = engine != nullptr ? engine->currentContent() : nullptr;
            return content != nullptr && content->mainScene() != nullptr &&
                   content->transitionProgress() == 1.0f && game->window()->isForeground();
        });
        return inRoom ? content : nullptr;
    }

    // The focus goes to the root window, as when the player switches away.
    bool loseFocus()
    {
        std::string root = commandOutput("xwininfo -root | awk '/Window id:/{print $4}'");
        return !root.empty() && run("xdotool windowfocus " + root);
    }

    // Handles the window's messages, as a frame starts with, until the
    // window knows it lost the focus; no frame is drawn or flipped meanwhile.
    bool messagesUntilInBackground()
    {
        for (int i = 0; i < 600; ++i) {
            game->window()->processMessages();
            if (!game->window()->isForeground())
                return true;
            usleep(2000);
        }
        return false;
    }

    float globalNumber(HoContent* content, const char* name)
    {
        HoScriptVariable* variable = content->globalScene()->script->findVariable(name);
        return variable != nullptr && variable->value != nullptr ? variable->value->numberOr(-1) : -1;
    }

    std::string windowId;
};

} // namespace

TEST_F(HoGamePauseMainLoop, FocusLossPausesUnderThePausedMenuAndFocusBackResumes)
{
    writeGame(true);
    HoContent* content = startInRoom();
    ASSERT_NE(content, nullptr) << "the game never showed its room in the foreground";
    ESceneElement* lens = content->mainScene()->findElement("lens");
    ASSERT_NE(lens, nullptr);
    lens->takeInHand();
    ASSERT_EQ(content->heldElement(), lens);
    content->setParticleMultiplier(0.5f);
    KInput::setMouseEnabled(true);
    KInput::setCursorSpeed(1.0f);

    // The room's frame, then the focus lost before it is shown: the window's
    // message pauses the game, which draws its pause screen into that frame.
    game->step();
    // (The carried lens is drawn at the pointer, wherever the X server left it.)
    EXPECT_EQ(logicalPixel(100, 1400), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(logicalPixel(2000, 20), (Rgba{255, 0, 0, 255}));
    // The menu's camera left off centre, as an overlay's zoom may leave it:
    // the pause screen puts it back at the screen centre.
    HoScene* menu = content->findScene("paused_menu");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->camera, nullptr);
    menu->camera->zoomCentreX = 300.0f;
    menu->camera->zoomCentreY = 200.0f;
    ASSERT_TRUE(loseFocus());
    ASSERT_TRUE(messagesUntilInBackground()) << "the window never lost the focus";
    EXPECT_FALSE(game->engine()->isRunning());
    // The menu's panel (824..1224 by 618..918) at full opacity over the room
    // dimmed by black at 0.75, across the whole screen.
    EXPECT_EQ(logicalPixel(1030, 775), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(logicalPixel(830, 625), (Rgba{0, 255, 0, 255}));
    for (auto [x, y] : {std::pair{100.0f, 1400.0f}, {2000.0f, 20.0f}, {810.0f, 775.0f}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        EXPECT_TRUE(colourNear(logicalPixel(x, y), Rgba{64, 0, 0, 255}));
    }
    EXPECT_TRUE(KSound::isSuspended());
    EXPECT_EQ(content->heldElement(), nullptr) << "the carried lens went back";
    EXPECT_EQ(globalNumber(content, "##untaken"), 1.0f);
    EXPECT_TRUE(game->pauseMenuShown());
    // The paused frames go on without the engine drawing or ticking.
    const uint32_t ticks = content->tickCounter();
    game->frame();
    EXPECT_EQ(content->tickCounter(), ticks);

    // Still in the background: a resume changes nothing.
    game->resume();
    EXPECT_FALSE(game->engine()->isRunning());
    EXPECT_EQ(globalNumber(content, "##resumed"), 0.0f);
    EXPECT_TRUE(KSound::isSuspended());

    ASSERT_TRUE(run("xdotool windowfocus --sync " + windowId));
    ASSERT_TRUE(framesUntil([&] { return game->engine()->isRunning(); })) << "the focus came back without a resume";
    EXPECT_FALSE(KSound::isSuspended());
    EXPECT_EQ(globalNumber(content, "##resumed"), 1.0f);
    EXPECT_EQ(content->particleMultiplier(), 1.0f) << "particle_multiplier 2, clamped";
    EXPECT_FALSE(KInput::isMouseEnabled());
    EXPECT_EQ(KInput::cursorSpeed(), 3.0f);
    game->step();
    EXPECT_EQ(logicalPixel(100, 1400), (Rgba{255, 0, 0, 255})) << "the room draws again";
    EXPECT_EQ(logicalPixel(1030, 775), (Rgba{255, 0, 0, 255})) << "without the menu";
}

TEST_F(HoGamePauseMainLoop, WithoutAPausedMenuNothingIsDrawnOverTheRoom)
{
    writeGame(false);
    HoContent* content = startInRoom();
    ASSERT_NE(content, nullptr) << "the game never showed its room in the foreground";
    EXPECT_FALSE(game->pauseMenuShown());
    game->step();
    game->pause();
    EXPECT_FALSE(game->engine()->isRunning());
    EXPECT_EQ(logicalPixel(1030, 775), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(logicalPixel(100, 1400), (Rgba{255, 0, 0, 255}));
    game->resume();
    EXPECT_TRUE(game->engine()->isRunning());
}

// Letting go of the carried element runs its scripts, which may wait for the
// foreground (a first texture load) and handle the window's events
// meanwhile. When the focus-gained event resumes the game then, the pause
// must not stop it again: the window is in the foreground and no other
// resume would come.
TEST_F(HoGamePauseMainLoop, AResumeWhileTheCarriedElementGoesBackKeepsTheGameRunning)
{
    writeGame(true);
    fixtures::writeFile(folder / "data/game.script", "fun on_startup {\n  set ##untaken 0\n}\n"
                                                     "fun on_untake_element {\n  add ##untaken 1\n  call focus_back\n}\n");
    HoContent* content = startInRoom();
    ASSERT_NE(content, nullptr) << "the game never showed its room in the foreground";
    HoScriptFunction* focusBack = content->globalScene()->script->getFunction("focus_back");
    ASSERT_NE(focusBack, nullptr);
    focusBack->native = [](void* user, HoScriptCommand*) { static_cast<HoGame*>(user)->resume(); };
    focusBack->nativeUser = game.get();
    ESceneElement* lens = content->mainScene()->findElement("lens");
    ASSERT_NE(lens, nullptr);
    lens->takeInHand();

    game->pause();
    EXPECT_EQ(globalNumber(content, "##untaken"), 1.0f);
    EXPECT_EQ(content->heldElement(), nullptr);
    EXPECT_TRUE(game->engine()->isRunning()) << "resumed while the lens went back";
    EXPECT_FALSE(KSound::isSuspended());
    const uint32_t ticks = content->tickCounter();
    content->forceTicks(1);
    game->step();
    EXPECT_EQ(content->tickCounter(), ticks + 1) << "the game goes on";
}

// The carried element's hook takes another element into the hand: the
// pause leaves that one in the hand.
TEST_F(HoGamePauseMainLoop, AnElementTheUntakeHookTakesStaysInTheHand)
{
    writeGame(false);
    fixtures::writeFile(folder / "data/game.script", "fun on_untake_element {\n  call take_other\n}\n");
    HoContent* content = startInRoom();
    ASSERT_NE(content, nullptr) << "the game never showed its room in the foreground";
    ESceneElement* lens = content->mainScene()->findElement("lens");
    ESceneElement* background = content->mainScene()->findElement("BACKGROUND");
    ASSERT_NE(lens, nullptr);
    ASSERT_NE(background, nullptr);
    HoScriptFunction* takeOther = content->globalScene()->script->getFunction("take_other");
    ASSERT_NE(takeOther, nullptr);
    takeOther->native = [](void* user, HoScriptCommand*) { static_cast<ESceneElement*>(user)->takeInHand(); };
    takeOther->nativeUser = background;
    lens->takeInHand();

    game->pause();
    EXPECT_EQ(content->heldElement(), background);
}

// The display's suspension (kit events 16 and 17) stops the loop only for a
// full-screen game.
TEST_F(HoGameWindowTest, DisplaySuspensionStopsOnlyAFullScreenGame)
{
    for (float fullscreen : {0.0f, 1.0f}) {
        SCOPED_TRACE(fullscreen);
        HoGame& opened = openGame(1920, 1080);
        opened.options().fullscreen.setNumber(fullscreen);
        KEvent suspend;
        suspend.type = K_EVENT_SUSPENDED;
        opened.onWindowEvent(suspend);
        EXPECT_EQ(opened.isSuspended(), fullscreen != 0.0f);
        KEvent resumed;
        resumed.type = K_EVENT_RESUMED;
        opened.onWindowEvent(resumed);
        EXPECT_FALSE(opened.isSuspended());
    }
}
