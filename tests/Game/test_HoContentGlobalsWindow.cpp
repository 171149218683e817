// The content's globals and natives that look at the game window: the large
// texture support, the aspect correction and the engine's full-screen mark.
#include "Game/HoGameWindowFixture.h"

#include "Core/HoNameTable.h"
#include "Game/Strova.h"
#include "Game/StrovaScripting.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptContext.h"

namespace {

// The command table and scene scripting the content's globals come from.
struct SceneScriptingInstalled {
    SceneScriptingInstalled()
    {
        registerMainCommandTable();
        installSceneScripting();
    }
};

// An engine over the game, and its main content with the global scene
// "game", whose script globals the test binds.
struct WindowContent {
    explicit WindowContent(HoGame& game) : engine(&game), content(&engine, internName("main"), internName("main"))
    {
        scene->setNames("game", nullptr);
        content.registerScene(scene);
        content.setGlobalScene(scene);
    }

    SceneScriptingInstalled scripting;
    Strova engine;
    HoContent content;
    HoScene* scene = new HoScene(&content);
};

} // namespace

TEST_F(HoGameWindowTest, ContentGlobalsSeeTheWindow)
{
    struct Case {
        int maxTextureSize;
        float hdSupport;
    };
    for (const Case& c : {Case{4096, 1}, Case{2048, 0}}) {
        SCOPED_TRACE(c.maxTextureSize);
        HoGame& game = openGame(1920, 1080);
        ASSERT_NE(game.window(), nullptr);
        KWindow::fakeMaxTextureSize(c.maxTextureSize);
        WindowContent world(game);
        // The option asks for full screen, but the window is not: the mark
        // follows the window, so the engine's next tick switches it.
        game.options().fullscreen.setNumber(1);
        world.content.bindScriptGlobals();
        EXPECT_FALSE(world.engine.fullScreenState());

        HoScriptContext* script = world.scene->script;
        EXPECT_EQ(script->findVariable("##hd_support")->value->numberOr(-1), c.hdSupport);

        game.options().fullscreen.setNumber(0);
        for (float on : {0.0f, 1.0f}) {
            script->findVariable("##fixed_aspect_ratio")->value->setNumber(on);
            script->getFunction("update_aspect_ratio")->call(true, nullptr);
            EXPECT_EQ(game.window()->aspectCorrection(), on != 0.0f);
        }
    }
}

// The settings scene's switch reads ##hd_graphic as the archive choice and
// the interface scale do: any value that rounds to non-zero is on.
TEST_F(HoGameWindowTest, UpdateHdGraphicsReadsTheOptionAsTheArchivesDo)
{
    fixtures::writeTar(folder / "data_hd.pak", {{"data/quality.txt", "hd"}});
    fixtures::writeTar(folder / "data_sd.pak", {{"data/quality.txt", "sd"}});
    describe("<HDResolution>1</HDResolution>");
    HoGame& game = openGame(1920, 1080);
    ASSERT_NE(game.window(), nullptr);
    WindowContent world(game);
    world.content.bindScriptGlobals();
    HoScriptContext* script = world.scene->script;

    struct Step {
        float option;
        bool hd;
    };
    for (const Step& step : {Step{0, false}, Step{1, true}, Step{-1, true}, Step{0, false}, Step{-1, true}}) {
        SCOPED_TRACE(step.option);
        script->findVariable("##hd_graphic")->value->setNumber(step.option);
        script->getFunction("update_hd_graphics")->call(true, nullptr);
        EXPECT_EQ(game.isHdMode(), step.hd);
        EXPECT_EQ(fixtures::loadText("data/quality.txt"), step.hd ? "hd" : "sd");
        EXPECT_FLOAT_EQ(uiScale(), step.hd ? 1.0f : 0.5f);
    }
}
