// Scene transitions: fade lengths from the scenes' times, a goto during a
// fade, the transition scene's countdown and steps, the order of the steps
// at the switch, the camera zoom toward the clicked element, and the first
// scene of a content that takes over from another.
#include "ContentFixture.h"
#include "TickWorld.h"

#include "Core/HoScreenMetrics.h"
#include "SceneObjects/HoSceneCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A content that writes down the steps other subsystems own.
class TransitionContent : public HoContent {
public:
    using HoContent::HoContent;
    using HoContent::updateTransition;

    Log* log = nullptr;

    bool saveProfile(bool force) override
    {
        note(force ? "save profile (forced)" : "save profile");
        return true;
    }
    void saveProfilesList() override { note("save profiles list"); }
    void playSceneMusic(HoScene* scene) override { note(std::string("music ") + scene->localName); }
    void resetHudForScene() override { note("reset hud"); }
    void closeMiniScenes() override { note("close mini scenes"); }

protected:
    void pauseSceneVideos(HoScene* scene) override { note(std::string(scene->localName) + " pause videos"); }
    void resumeSceneVideos(HoScene* scene) override { note(std::string(scene->localName) + " resume videos"); }

private:
    void note(const std::string& line)
    {
        if (log != nullptr)
            log->push_back(line);
    }
};

// A scene that writes down its lifecycle steps and resource changes.
class LifecycleScene : public HoScene {
public:
    LifecycleScene(HoContent* content, Log* log) : HoScene(content), log_(log) {}
    void onEnter() override
    {
        note("enter");
        HoScene::onEnter();
    }
    void onEntered() override
    {
        note("entered");
        HoScene::onEntered();
    }
    void onLeaving() override
    {
        note("leaving");
        HoScene::onLeaving();
    }
    void onLeave() override
    {
        note("leave");
        HoScene::onLeave();
    }
    void loadResources() override
    {
        note("load resources");
        HoScene::loadResources();
    }
    void unloadResources() override
    {
        note("unload resources");
        HoScene::unloadResources();
    }

private:
    void note(const char* what) { log_->push_back(std::string(localName) + " " + what); }
    Log* log_;
};

class TransitionWorld : public SceneWorld {
public:
    // The engine's data folder gets the game settings and, when given, the
    // content's "data/main/unload_helper.cfg".
    explicit TransitionWorld(const char* gameSettings = nullptr, const std::string& unloadHelper = "")
        : engineParts(makeEngine(gameSettings, unloadHelper)),
          content(engineParts ? engineParts->engine.get() : nullptr, internName("main"), internName("main"))
    {
        registerMainCommandTable();
        content.startup();
        content.log = &log;
        screenMetrics() = HoScreenMetrics();
    }

    static std::unique_ptr<TickEngine> makeEngine(const char* gameSettings, const std::string& unloadHelper)
    {
        if (gameSettings == nullptr)
            return nullptr;
        auto engine = std::make_unique<TickEngine>(gameSettings);
        if (!unloadHelper.empty())
            pictures::writeBytes("data/main/unload_helper.cfg", unloadHelper);
        return engine;
    }

    LifecycleScene* add(const char* local, bool lazy = false)
    {
        auto* scene = new LifecycleScene(&content, &log);
        scene->setNames(local, nullptr);
        scene->folder = internName(path("scenes/" + std::string(local)).c_str());
        scene->lazy = lazy;
        content.registerScene(scene);
        content.keepSystemScenes();
        return scene;
    }
    // A scene loaded from a scene file (so it has a camera and its settings).
    LifecycleScene* addLoaded(const char* local, const std::string& sceneText)
    {
        LifecycleScene* scene = add(local, true);
        std::string base = "scenes/" + std::string(local) + "/" + local;
        write(base + ".scene", sceneText);
        write(base + ".script", "");
        scene->load();
        return scene;
    }
    HoScene* addGlobal()
    {
        HoScene* game = addLoaded("game", "");
        content.setGlobalScene(game);
        return game;
    }
    EValue* global(const char* name) { return content.globalScene()->script->getVariable(name)->value; }
    // Ticks until the transition is idle (bounded); the log from here on.
    void finish()
    {
        for (int i = 0; i < 1000 && content.transitionState() != HoContent::kTransitionIdle; ++i)
            content.update(1);
    }

    Log log;  // outlives the content, whose destruction still notes steps
    std::unique_ptr<TickEngine> engineParts;
    TransitionContent content;
};

// Fade lengths come from the scene times in seconds, rounded half away from
// zero in single precision, and are never shorter than one tick.
TEST(HoContentTransition, FadeLengthsFromTheSceneTimes)
{
    struct Case {
        const char* what;
        bool bound;
        EValue seconds;
        int ticks;
    };
    auto number = [](float n) { EValue v; v.setNumber(n); return v; };
    EValue text;
    text.setText("soon");
    const Case cases[] = {
        {"unbound", false, {}, 50},
        {"0.004 s rounds to 0 ticks", true, number(0.004f), 1},
        {"1.255 s", true, number(1.255f), 126},
        {"0.5 s", true, number(0.5f), 50},
        {"not a number", true, text, 1},
        {"negative", true, number(-3.0f), 1},
        {"beyond any tick count", true, number(1.0e30f), 1000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransitionWorld world;
        world.addGlobal();
        LifecycleScene* harbour = world.add("harbour");
        LifecycleScene* lighthouse = world.add("lighthouse");
        EValue closing = c.seconds;
        EValue opening = c.seconds;
        harbour->closeTime = c.bound ? &closing : nullptr;
        lighthouse->openTime = c.bound ? &opening : nullptr;
        world.content.setMainScene(harbour);
        world.content.setTransitionProgress(1.0f);

        world.content.gotoScene(lighthouse, nullptr);
        EXPECT_EQ(world.content.transitionState(), HoContent::kTransitionFadeOut);
        EXPECT_EQ(world.content.transitionLength(), c.ticks) << "fade-out";
        EXPECT_EQ(world.content.transitionTick(), 0);

        world.content.setTransitionState(HoContent::kTransitionSwitch);
        EXPECT_FALSE(world.content.switchToPendingScene());
        EXPECT_EQ(world.content.mainScene(), lighthouse);
        EXPECT_EQ(world.content.transitionLength(), c.ticks) << "fade-in";
        harbour->closeTime = lighthouse->openTime = nullptr;
    }
}

TEST(HoContentTransition, ASecondGotoGoesOnFromTheCurrentLevel)
{
    TransitionWorld world;
    world.addGlobal();
    LifecycleScene* harbour = world.add("harbour");
    LifecycleScene* lighthouse = world.add("lighthouse");
    LifecycleScene* cellar = world.add("cellar");
    world.content.setMainScene(harbour);
    world.content.setTransitionProgress(1.0f);

    world.content.gotoScene(lighthouse, nullptr);
    world.content.stepFadeOut();
    EXPECT_FLOAT_EQ(world.content.transitionProgress(), 1.0f - 1.0f / 50.0f);

    // Mid-fade at 0.25 of a 50-tick fade: the new fade starts at tick 37.
    world.content.setTransitionProgress(0.25f);
    world.content.gotoScene(cellar, nullptr);
    EXPECT_EQ(world.content.transitionTarget(), cellar);
    EXPECT_EQ(world.content.transitionTick(), 37);
    world.content.stepFadeOut();
    EXPECT_FLOAT_EQ(world.content.transitionProgress(), 0.24f);

    // The same target again restarts nothing and holds nothing more.
    int blocking = world.content.blockingCount();
    world.log.clear();
    world.content.gotoScene(cellar, nullptr);
    EXPECT_EQ(world.content.transitionTick(), 38);
    EXPECT_EQ(world.content.blockingCount(), blocking);
    EXPECT_EQ(world.log, (Log{"close mini scenes"})) << "no second leaving, no music";

    // A goto during a fade-in ends its fade-out at the next step.
    world.content.setTransitionState(HoContent::kTransitionFadeIn);
    world.content.setTransitionProgress(0.6f);
    world.content.gotoScene(lighthouse, nullptr);
    EXPECT_EQ(world.content.transitionTick(), 49);
    world.content.stepFadeOut();
    EXPECT_EQ(world.content.transitionState(), HoContent::kTransitionSwitch);
    EXPECT_FLOAT_EQ(world.content.transitionProgress(), 0.0f);
}

// A cutscene may wait for its music before it fades out; a skipped cutscene,
// a fade into its own target and other scenes never wait. Without music
// playing the wait ends at the next step, which fades out in the same tick.
TEST(HoContentTransition, ACutsceneWaitsForItsMusic)
{
    struct Case {
        const char* what;
        bool cutscene;
        float skipped;
        bool fadeToTarget;
        int state;
    };
    const Case cases[] = {
        {"cutscene", true, 0.0f, false, HoContent::kTransitionCutsceneMusic},
        {"skipped cutscene", true, 1.0f, false, HoContent::kTransitionFadeOut},
        {"cutscene fading into its target", true, 0.0f, true, HoContent::kTransitionFadeOut},
        {"location", false, 0.0f, false, HoContent::kTransitionFadeOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransitionWorld world("wait_for_cutscene_music=1\n");
        world.addGlobal();
        LifecycleScene* film = world.add("film");
        LifecycleScene* lighthouse = world.add("lighthouse");
        film->isCutscene = c.cutscene;
        film->script->getVariable("#e_cutscene_skipped")->value->setNumber(c.skipped);
        if (c.fadeToTarget)
            film->script->getVariable("#e_fade_to_scene")->value->setScene(lighthouse);
        world.content.setMainScene(film);
        world.content.setTransitionProgress(1.0f);

        world.content.gotoScene(lighthouse, nullptr);
        EXPECT_EQ(world.content.transitionState(), c.state);
        world.content.updateTransition();
        EXPECT_EQ(world.content.transitionState(), HoContent::kTransitionFadeOut);
        EXPECT_EQ(world.content.transitionTick(), 1);
    }
}

// The switch waits while a transition scene shows for its time: 1.0 s sets
// a countdown of 100 on the first run, counts it down on the next 100 and
// switches on the 102nd.
TEST(HoContentTransition, TheSwitchWaitsForTheTransitionScene)
{
    TransitionWorld world;
    world.addGlobal();
    LifecycleScene* harbour = world.add("harbour");
    LifecycleScene* lighthouse = world.add("lighthouse");
    LifecycleScene* curtain = world.add("curtain");
    curtain->script->getVariable("#transition_scene_time")->value->setNumber(1.0f);
    world.global("##transition_scene")->setScene(curtain);
    world.content.setMainScene(harbour);

    world.content.gotoScene(lighthouse, nullptr);
    world.content.setTransitionState(HoContent::kTransitionSwitch);
    int runs = 0;
    while (runs < 500 && world.content.switchToPendingScene())
        ++runs;
    EXPECT_EQ(runs + 1, 102);
    EXPECT_EQ(world.content.mainScene(), lighthouse);
    EXPECT_EQ(world.content.switchCountdown(), -1);
}

// The transition scene's own state (set while the engine switches contents)
// fades over its time; a time that truncates to no tick at all ends the
// state at once with the scene fully shown, never dividing by zero.
TEST(HoContentTransition, TheTransitionSceneStateEndsEvenWithoutTicks)
{
    struct Case {
        const char* what;
        float seconds;
        bool isNumber;
        int steps;
        float lastProgress;
    };
    const Case cases[] = {
        {"1 s", 1.0f, true, 100, 0.01f},
        {"0.004 s", 0.004f, true, 1, 0.0f},
        {"0 s", 0.0f, true, 1, 0.0f},
        {"no number", 0.0f, false, 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransitionWorld world;
        world.addGlobal();
        LifecycleScene* curtain = world.add("curtain");
        EValue* time = curtain->script->getVariable("#transition_scene_time")->value;
        if (c.isNumber)
            time->setNumber(c.seconds);
        world.global("##transition_scene")->setScene(curtain);
        world.content.setTransitionState(HoContent::kTransitionScene);
        world.content.setTransitionProgress(1.0f);

        int steps = 0;
        while (steps < 500 && world.content.transitionState() == HoContent::kTransitionScene) {
            EXPECT_TRUE(world.content.stepTransitionScene());
            ++steps;
            ASSERT_TRUE(std::isfinite(world.content.transitionProgress()));
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_FLOAT_EQ(world.content.transitionProgress(), c.lastProgress);
        EXPECT_EQ(world.content.transitionState(), HoContent::kTransitionIdle);
    }

    // Without a scene in "##transition_scene" the state waits.
    TransitionWorld world;
    world.addGlobal();
    world.content.setTransitionState(HoContent::kTransitionScene);
    EXPECT_FALSE(world.content.stepTransitionScene());
    EXPECT_EQ(world.content.transitionState(), HoContent::kTransitionScene);
}

// Every step of a whole transition, in order, driven by the content's ticks.
TEST(HoContentTransition, LifecycleStepsInOrder)
{
    TransitionWorld world;
    world.addGlobal();
    LifecycleScene* hud = world.add("hud");
    hud->isSystem = true;
    world.content.setHudScene(hud);
    LifecycleScene* harbour = world.add("harbour");
    LifecycleScene* lighthouse = world.add("lighthouse");
    EValue hudShown;
    hudShown.setNumber(0.0f);
    for (HoScene* scene : {harbour, lighthouse}) {
        scene->isGameplay = true;
        scene->noHud = &hudShown;
    }

    world.content.gotoScene(harbour, nullptr);
    EXPECT_EQ(world.content.transitionState(), HoContent::kTransitionSwitch) << "no main scene: switch at once";
    world.finish();
    EXPECT_FLOAT_EQ(world.content.transitionProgress(), 1.0f);
    EXPECT_EQ(world.log, (Log{"close mini scenes", "music harbour", "save profile (forced)", "save profiles list",
                              "harbour load resources", "harbour resume videos", "reset hud", "hud enter",
                              "harbour enter", "music harbour", "harbour entered"}))
        << "the first gameplay scene is saved too, before any scene is active";

    world.log.clear();
    world.content.gotoScene(lighthouse, nullptr);
    EXPECT_EQ(world.log, (Log{"close mini scenes", "harbour leaving", "music lighthouse"}));
    world.log.clear();
    int ticks = 0;
    while (ticks < 1000 && world.content.transitionState() != HoContent::kTransitionSwitch) {
        world.content.update(1);
        ++ticks;
    }
    EXPECT_EQ(world.log, (Log{"hud leave", "harbour leave"}));
    EXPECT_FLOAT_EQ(world.content.transitionProgress(), 0.0f);
    EXPECT_EQ(world.content.mainScene(), harbour) << "the switch comes in the next tick";

    world.log.clear();
    lighthouse->cameraEffectCount = 3;
    world.content.update(1);
    EXPECT_EQ(world.content.mainScene(), lighthouse);
    EXPECT_EQ(lighthouse->cameraEffectCount, 0) << "the entered scene's camera effects start over";
    EXPECT_EQ(world.content.transitionState(), HoContent::kTransitionFadeIn);
    EXPECT_FLOAT_EQ(world.content.transitionProgress(), 1.0f / 50.0f) << "the first fade-in step in the same tick";
    world.finish();
    EXPECT_EQ(world.log, (Log{"harbour unload resources", "save profile (forced)", "save profiles list",
                              "lighthouse load resources", "lighthouse resume videos", "reset hud", "hud enter",
                              "lighthouse enter", "music lighthouse",
                              // the tick's choice of the active scene follows
                              "harbour pause videos", "lighthouse resume videos", "lighthouse entered"}));
    EXPECT_EQ(world.global("##main_scene")->getScene(), lighthouse);
}

// Entering a location in lazy mode: the helper's scenes for it are
// unloaded, scenes with saved state waiting are loaded, and the scenes its
// elements lead to are loaded ahead; with single_scene every lazy scene of
// another location goes instead.
TEST(HoContentTransition, LazyScenesAtTheSwitch)
{
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "single_scene" : "lazy_load");
        TransitionWorld world(single ? "lazy_load=1\nsingle_scene=1\n" : "lazy_load=1\n", "lighthouse=cellar\n");
        ASSERT_TRUE(world.content.lazyLoad());
        world.addGlobal();
        LifecycleScene* harbour = world.addLoaded("harbour", "");
        LifecycleScene* cellar = world.addLoaded("cellar", "");
        LifecycleScene* attic = world.addLoaded("attic", "");
        LifecycleScene* archive = world.add("archive", true);
        archive->savedStateMark = true;
        LifecycleScene* shore = world.add("shore", true);
        world.write("scenes/shore/shore.scene", "");
        world.write("scenes/archive/archive.scene", "");
        LifecycleScene* lighthouse = world.addLoaded("lighthouse", "O portal_shore\nW 10\nH 10\n");
        lighthouse->findElement("portal_shore")->portalScene = shore;
        for (HoScene* scene : {harbour, lighthouse})
            scene->isGameplay = true;
        world.content.setMainScene(harbour);

        world.content.gotoScene(lighthouse, nullptr);
        world.content.setTransitionState(HoContent::kTransitionSwitch);
        EXPECT_FALSE(world.content.switchToPendingScene());
        EXPECT_TRUE(lighthouse->loaded);
        EXPECT_FALSE(cellar->loaded) << "named by the helper";
        EXPECT_FALSE(cellar->unloadMark);
        EXPECT_EQ(harbour->loaded, !single);
        EXPECT_EQ(attic->loaded, !single);
        EXPECT_EQ(archive->loaded, !single) << "saved state waits for it";
        EXPECT_EQ(shore->loaded, !single) << "the portal's scene, loaded ahead";
    }
}

// An entry of the helper naming a scene inside another scene's tree (a
// zoom zone) is refused with its file and line: unloaded on its own, the
// child would never load again while its root stays loaded.
TEST(HoContentTransition, TheHelperRefusesAChildSceneNamedAlone)
{
    TransitionWorld world("lazy_load=1\n", "harbour=attic\nlighthouse=cellar_zoom\n");
    world.addGlobal();
    LifecycleScene* harbour = world.addLoaded("harbour", "");
    LifecycleScene* cellar = world.add("cellar", true);
    LifecycleScene* zoom = world.add("cellar_zoom", true);
    zoom->setNames("zoom", cellar);
    for (const char* scene : {"cellar", "cellar_zoom"})
        world.write(std::string("scenes/") + scene + "/" + scene + ".scene", "");
    cellar->load();
    ASSERT_TRUE(zoom->loaded) << "loaded with its root";
    LifecycleScene* lighthouse = world.addLoaded("lighthouse", "");
    for (HoScene* scene : {harbour, lighthouse})
        scene->isGameplay = true;
    world.content.setMainScene(harbour);

    for (int visit = 0; visit < 2; ++visit) {
        world.content.gotoScene(lighthouse, nullptr);
        world.finish();
        EXPECT_TRUE(zoom->loaded) << "a scene tree unloads as a whole";
        world.content.gotoScene(harbour, nullptr);
        world.finish();
    }
    size_t told = 0;
    for (const std::string& message : world.messages)
        told += message.find("unload_helper.cfg, line 2: cellar_zoom") != std::string::npos ? 1 : 0;
    EXPECT_EQ(told, 1u) << world.allMessages();
}

// The fade-out zooms the main scene's camera toward the clicked element,
// keeping the zoom centre where the zoomed picture still covers the screen.
TEST(HoContentTransition, TheCameraZoomsTowardTheClickedElement)
{
    struct Case {
        const char* what;
        const char* settings;
        bool hiddenObjectTarget;
        float zoom;
    };
    const Case cases[] = {
        {"default zoom 2", "", false, 2.0f},
        {"configured", "scenes.transition.camera_zoom=3\n", false, 3.0f},
        {"hidden-object target", "scenes.transition_ho.camera_zoom=4\n", true, 4.0f},
        {"hidden-object setting for another target", "scenes.transition_ho.camera_zoom=4\n", false, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransitionWorld world(c.settings);
        world.addGlobal();
        LifecycleScene* harbour = world.addLoaded("harbour", "O door\nW 10\nH 10\n");
        LifecycleScene* lighthouse = world.add("lighthouse");
        lighthouse->isHiddenObject = c.hiddenObjectTarget;
        ESceneElement* door = harbour->findElement("door");
        ASSERT_NE(door, nullptr);
        ASSERT_NE(harbour->camera, nullptr);
        world.content.setMainScene(harbour);
        world.content.setTransitionProgress(1.0f);

        world.content.gotoScene(lighthouse, door);
        door->cx.setNumber(-200.0f);
        door->cy.setNumber(1700.0f);
        float z = c.zoom;
        for (int step = 0; step < 50; ++step) {
            world.content.stepFadeOut();
            world.content.applyTransitionZoom();
            float p = world.content.transitionProgress();
            float zoom = (1.0f - z) * p + z;
            float x = std::max(std::min((1024.0f + 200.0f) * p - 200.0f, 1024.0f * zoom), 2048.0f - 1024.0f * zoom);
            float y = std::max(std::min((768.0f - 1700.0f) * p + 1700.0f, 768.0f * zoom), 1536.0f - 768.0f * zoom);
            ASSERT_FLOAT_EQ(harbour->camera->zoom, zoom) << step;
            ASSERT_FLOAT_EQ(harbour->camera->zoomCentreX, x) << step;
            ASSERT_FLOAT_EQ(harbour->camera->zoomCentreY, y) << step;
        }
        // Fully zoomed at the end: the centre is held at the screen's edges.
        EXPECT_FLOAT_EQ(harbour->camera->zoom, z);
        EXPECT_FLOAT_EQ(harbour->camera->zoomCentreX, std::max(-200.0f, 2048.0f - 1024.0f * z));
        EXPECT_FLOAT_EQ(harbour->camera->zoomCentreY, std::min(1700.0f, 768.0f * z));
    }
}

// A content built elsewhere takes over at the current content's switch step
// and, on its first tick, enters the start-up scene of data/game.cfg.
class HoContentTransitionEngine : public contenttest::ContentFixture {};

TEST_F(HoContentTransitionEngine, APendingContentEntersTheStartUpScene)
{
    write("data/se/scenes.cfg", "data/scenes/se/gate\n");
    HoContent* main = start("data/scenes/main/gate\n", "startup=gate\n", "se=se\n");
    ASSERT_NE(main, nullptr);
    engine->setRunning(true);
    engine->frame();
    ASSERT_NE(main->mainScene(), nullptr);
    EXPECT_EQ(main->mainScene(), main->findScene("gate"));

    ASSERT_TRUE(engine->switchContentAsync("se"));
    engine->waitForContentSwitch();
    HoContent* se = engine->pendingContent();
    ASSERT_NE(se, nullptr);
    EXPECT_EQ(se->mainScene(), nullptr);

    // The old content leaves its scene; the new one waits for the switch.
    main->gotoScene(nullptr, nullptr);
    for (int frame = 0; frame < 500 && engine->currentContent() == main; ++frame) {
        main->forceTicks(1);
        engine->frame();
    }
    ASSERT_EQ(engine->currentContent(), se);
    EXPECT_EQ(se->transitionState(), HoContent::kTransitionSwitch);
    se->forceTicks(1);
    engine->frame();
    EXPECT_EQ(se->mainScene(), se->findScene("gate"));
    EXPECT_EQ(se->transitionState(), HoContent::kTransitionFadeIn);
}

// The first scene of a content that takes over runs its `on enter` once,
// as a scene walked into does: the switch step's tick runs no pointer pass,
// which would run it before the script's own step.
TEST_F(HoContentTransitionEngine, TheFirstSceneOfAContentThatTakesOverRunsItsEnterOnce)
{
    const char* counting = "on enter {\n  add #entered 1\n}\n";
    write("data/scenes/main/gate.script", counting);
    write("data/scenes/se/gate.script", counting);
    write("data/se/scenes.cfg", "data/scenes/se/gate\n");
    HoContent* main = start("data/scenes/main/gate\n", "startup=gate\n", "se=se\n");
    ASSERT_NE(main, nullptr);
    engine->setRunning(true);
    auto entered = [](HoContent* content) {
        HoScene* gate = content->findScene("gate");
        return gate->script->getVariable("#entered")->value->numberOr(0.0f);
    };
    for (int frame = 0; frame < 3; ++frame)
        engine->frame();
    EXPECT_EQ(entered(main), 1.0f);

    ASSERT_TRUE(engine->switchContentAsync("se"));
    engine->waitForContentSwitch();
    HoContent* se = engine->pendingContent();
    ASSERT_NE(se, nullptr);
    main->gotoScene(nullptr, nullptr);
    for (int frame = 0; frame < 500 && engine->currentContent() == main; ++frame) {
        main->forceTicks(1);
        engine->frame();
    }
    ASSERT_EQ(engine->currentContent(), se);
    for (int frame = 0; frame < 3; ++frame) {
        se->forceTicks(1);
        engine->frame();
    }
    EXPECT_EQ(se->mainScene(), se->findScene("gate"));
    EXPECT_EQ(entered(se), 1.0f);
}

} // namespace

// A location's script moves a HUD element with a per-tick and a finish
// function of its own and goes to another location; with lazy_load and
// single_scene the location it left unloads at the switch. The effect goes on
// without calling the freed functions (shown under AddressSanitizer).
TEST(HoContentTransition, AnEffectOnTheHudOutlivesTheLocationWhoseScriptStartedIt)
{
    TransitionWorld world("lazy_load=1\nsingle_scene=1\n");
    world.addGlobal();
    LifecycleScene* hud = world.addLoaded("hud", "O arrow\n");
    hud->lazy = false;
    LifecycleScene* harbour = world.add("harbour", true);
    world.write("scenes/harbour/harbour.scene", "");
    world.write("scenes/harbour/harbour.script",
                "fun each { add ##ticks 1 }\nfun done { add ##done 1 }\n"
                "on go { effect_move hud::$arrow 600 400 0 30 &each &done\n goto lighthouse }\n");
    LifecycleScene* lighthouse = world.addLoaded("lighthouse", "");
    harbour->load();
    for (HoScene* scene : {harbour, lighthouse})
        scene->isGameplay = true;
    world.content.setHudScene(hud);
    world.content.gotoScene(harbour, nullptr);
    world.finish();

    harbour->script->getSignal("go")->fireNext = true;
    world.content.update(1);
    ESceneElement* arrow = hud->findElement("arrow");
    ASSERT_EQ(arrow->effects.count, 1) << world.allMessages();
    world.finish();
    ASSERT_EQ(world.content.mainScene(), lighthouse) << world.allMessages();
    ASSERT_FALSE(harbour->loaded) << "single_scene unloads the location left";
    const float ticks = world.global("##ticks")->numberOr(0.0f);
    world.content.update(5);
    EXPECT_EQ(world.global("##ticks")->numberOr(0.0f), ticks);
    EXPECT_EQ(arrow->effects.count, 1) << "the effect still runs";
}
