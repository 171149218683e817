// Content switches on the content-switch thread: the old content keeps
// running while the new one is built, the hand-over waits for the switch
// step, pushed contents come back without a rebuild, and no second switch
// can drop a built content.
#include "Game/RecordingContent.h"

#include "Core/ENotificationCenter.h"
#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Kit/KInput.h"
#include "Kit/KSound.h"
#include "Kit/KSoundTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>

using enginetest::EngineFixture;
using enginetest::RecordingContent;
using enginetest::run;

namespace {

// Holds a content's start-up until the test lets it go.
class Gate {
public:
    void arriveAndWait()
    {
        std::unique_lock lock(lock_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void waitForArrival()
    {
        std::unique_lock lock(lock_);
        changed_.wait(lock, [this] { return arrived_; });
    }
    void open()
    {
        std::lock_guard lock(lock_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool arrived_ = false;
    bool open_ = false;
};

// Counts the named notifications of one name on the engine's centre.
class NotificationCounter : public ENotificationHandler {
public:
    void onNotification() override { ++count; }
    int count = 0;
};

class StrovaContentThreads : public EngineFixture {
protected:
    void TearDown() override
    {
        KSound::shutdown();
        EngineFixture::TearDown();
    }

    // Pushes se over main, hands it over and ends its fade-in: se plays,
    // main is kept pushed. Returns se.
    static RecordingContent* pushSeAndPlayIt(Strova& engine, RecordingContent* main)
    {
        if (!engine.pushContent("se"))
            return nullptr;
        EXPECT_EQ(engine.pushedContent(), main);
        engine.waitForContentSwitch();
        engine.frame();
        main->setTransitionState(HoContent::kTransitionSwitch);
        engine.frame();
        RecordingContent* se = recording(engine.currentContent());
        if (se == main)
            return nullptr;
        se->setTransitionState(HoContent::kTransitionIdle);  // its fade-in has ended
        return se;
    }

    void countSeNotifications(std::shared_ptr<NotificationCounter>& counter, std::shared_ptr<ENotificationObserver>& observer)
    {
        counter = std::make_shared<NotificationCounter>();
        observer = std::make_shared<ENotificationObserver>();
        observer->setHandler("data_se_content_loaded", counter);
        ENotificationCenter::instance().addObserver("data_se_content_loaded", observer);
    }

    int countOf(const std::string& line) const
    {
        std::vector<std::string> lines = events.lines();
        return int(std::count(lines.begin(), lines.end(), line));
    }

    float loadingPercentageOf(RecordingContent* content)
    {
        EValue* value = content->activeScene()->script->getVariable("#e_content_loading_percentage")->value;
        return value->numberOr(-1.0f);
    }
};

} // namespace

TEST_F(StrovaContentThreads, NewContentIsBuiltWhileTheOldRunsThenHandedOver)
{
    fixtures::writeFile(folder / "data/game.cfg", "scenes.transition.on_content_change=1\n");
    Gate gate;
    hooks.onStartup = [&gate](RecordingContent& content) {
        if (std::string(content.name()) == "se") {
            content.engine()->setLoadPercentage(40);
            gate.arriveAndWait();
        }
    };
    Strova engine(game.get());
    RecordingContent* main = startMainContent(engine);
    main->makeActiveScene();
    std::shared_ptr<NotificationCounter> seLoaded;
    std::shared_ptr<ENotificationObserver> observer;
    countSeNotifications(seLoaded, observer);

    ASSERT_TRUE(engine.switchContentAsync("se"));
    EXPECT_EQ(main->transitionState(), HoContent::kTransitionScene) << "the old content starts leaving at once";
    EXPECT_FLOAT_EQ(main->transitionProgress(), 1.0f);
    gate.waitForArrival();

    // The old content keeps running and shows the progress of the build.
    EXPECT_TRUE(engine.isLoading());
    uint32_t ticks = main->tickCounter();
    for (int frame = 0; frame < 3; ++frame) {
        main->forceTicks(1);
        engine.frame();
    }
    EXPECT_EQ(main->tickCounter(), ticks + 3);
    EXPECT_FLOAT_EQ(loadingPercentageOf(main), 40.0f);
    // Its ticks leave the display mode alone meanwhile: Alt+Return changes
    // nothing until the load is over.
    const float fullscreen = game->options().fullscreen.numberOr(-1.0f);
    KInput::injectVirtualKey(18, true);
    KInput::injectVirtualKey(KInput::kKeyReturn, true);
    main->forceTicks(1);
    engine.frame();
    KInput::injectVirtualKey(KInput::kKeyReturn, false);
    KInput::injectVirtualKey(18, false);
    main->forceTicks(1);
    engine.frame();
    EXPECT_EQ(game->options().fullscreen.numberOr(-1.0f), fullscreen);
    EXPECT_EQ(engine.currentContent(), main);
    EXPECT_FALSE(engine.switchContentAsync("ce")) << "one switch at a time";
    EXPECT_NE(takeMessages().at(0).find("refused"), std::string::npos);

    gate.open();
    engine.waitForContentSwitch();
    EXPECT_FALSE(engine.isLoading());
    RecordingContent* se = recording(engine.pendingContent());
    ASSERT_NE(se, nullptr);
    EXPECT_NE(se->startupThread, std::this_thread::get_id());
    EXPECT_FALSE(main->contentLoadedFired()) << "signals are fired by the frame, on the main thread";

    // Until the old content reaches its switch step, it stays current.
    engine.frame();
    EXPECT_TRUE(main->contentLoadedFired());
    EXPECT_EQ(engine.currentContent(), main);
    EXPECT_FALSE(engine.switchContentAsync("ce")) << "a built content waits; another switch would drop it";
    EXPECT_NE(takeMessages().at(0).find("refused"), std::string::npos);
    EXPECT_EQ(countOf("construct ce from extras"), 0);
    EXPECT_EQ(seLoaded->count, 0);

    main->setTransitionState(HoContent::kTransitionSwitch);
    engine.frame();
    EXPECT_EQ(engine.currentContent(), se);
    EXPECT_EQ(engine.pendingContent(), nullptr);
    EXPECT_EQ(se->transitionState(), HoContent::kTransitionSwitch);
    EXPECT_EQ(countOf("destroy main"), 1);
    EXPECT_EQ(seLoaded->count, 1);

    // The next switch may start now.
    EXPECT_TRUE(engine.switchContentAsync("ce"));
    engine.waitForContentSwitch();
    EXPECT_EQ(countOf("construct ce from extras"), 1);
}

// A content built on the switch thread selects a profile and fills its
// "&" variables while the main thread ticks the current content, whose
// script fills the same profile's variables: each content fills its own
// slots, and the current content's are never touched from the switch thread.
TEST_F(StrovaContentThreads, AContentBeingBuiltFillsItsOwnProfileSlotsWhileTheCurrentOneTicks)
{
    fixtures::writeFile(folder / "data/game.script",
                        "fun on_startup {\n call select_profile 2\n set #i 0\n"
                        " while #i < 20000 {\n  add #&coins 1\n  add #i 1\n }\n}\n"
                        "fun spend {\n add #&coins 1\n}\n");
    Gate gate;
    hooks.onStartup = [&gate](RecordingContent& content) {
        if (std::string(content.name()) == "se")
            gate.arriveAndWait();
    };
    hooks.onTick = [](RecordingContent& content) {
        if (std::string(content.name()) == "main")
            content.gameScene()->script->getFunction("spend")->call(true, nullptr);
    };
    Strova engine(game.get());
    RecordingContent* main = startMainContent(engine);
    main->makeActiveScene();
    const char* coins = Strova::internName("#&coins");
    HoScriptVariable* mainCoins = main->profileSlot(2).variables.find(coins);
    ASSERT_NE(mainCoins, nullptr);
    ASSERT_EQ(mainCoins->value->numberOr(0.0f), 20000.0f);

    ASSERT_TRUE(engine.switchContentAsync("se"));
    gate.waitForArrival();
    gate.open();
    int ticks = 0;
    while (engine.contentSwitchRunning()) {
        main->forceTicks(1);
        engine.frame();
        ++ticks;
    }
    engine.waitForContentSwitch();
    RecordingContent* se = recording(engine.pendingContent());
    ASSERT_NE(se, nullptr);
    EXPECT_EQ(mainCoins->value->numberOr(0.0f), 20000.0f + float(ticks)) << "only the current content's ticks";
    HoScriptVariable* seCoins = se->profileSlot(2).variables.find(coins);
    ASSERT_NE(seCoins, nullptr);
    EXPECT_EQ(seCoins->value->numberOr(0.0f), 20000.0f);
}

TEST_F(StrovaContentThreads, PushThenPopRestoresTheFirstContentWithoutRebuild)
{
    std::filesystem::create_directories(folder / "data/sounds");
    fixtures::writeFile(folder / "data/sounds/theme.wav",
                        [] {
                            auto bytes = soundtest::makeWav(1, 22050, 16, soundtest::sineValues(1, 22050, 1.0, 330, 0.5));
                            return std::string(bytes.begin(), bytes.end());
                        }());
    Strova engine(game.get());
    RecordingContent* main = startMainContent(engine);
    main->makeActiveScene();
    HoSound* theme = engine.resources().getSound("data/sounds/theme", true);
    ASSERT_NE(theme->kitSound(), nullptr);
    main->setCurrentMusic(theme, 1.0f);
    std::shared_ptr<NotificationCounter> seLoaded;
    std::shared_ptr<ENotificationObserver> observer;
    countSeNotifications(seLoaded, observer);

    RecordingContent* se = pushSeAndPlayIt(engine, main);
    ASSERT_NE(se, nullptr);
    EXPECT_EQ(engine.pushedContent(), main);
    EXPECT_EQ(countOf("destroy main"), 0) << "a pushed content stays alive";
    EXPECT_EQ(seLoaded->count, 0) << "se replaced nothing: the old content was kept";

    // A second push would lose the first pushed content: refused.
    EXPECT_FALSE(engine.pushContent("ce"));
    EXPECT_NE(takeMessages().at(0).find("already pushed"), std::string::npos);
    EXPECT_EQ(engine.pushedContent(), main);
    EXPECT_FALSE(engine.hasContentSwitchThread());

    se->makeActiveScene();
    theme->stop();
    ASSERT_TRUE(engine.switchContentAsync("main"));
    engine.waitForContentSwitch();
    EXPECT_EQ(engine.pendingContent(), main);
    EXPECT_EQ(engine.pushedContent(), nullptr);
    EXPECT_EQ(countOf("profiles main"), 1);
    engine.frame();
    EXPECT_TRUE(se->contentLoadedFired());
    EXPECT_TRUE(theme->isPlaying()) << "the pushed content's music resumes";

    se->setTransitionState(HoContent::kTransitionSwitch);
    engine.frame();
    EXPECT_EQ(engine.currentContent(), main);
    EXPECT_EQ(main->transitionState(), HoContent::kTransitionSwitch);
    EXPECT_EQ(countOf("destroy se"), 1);
    EXPECT_EQ(countOf("construct main from main"), 1) << "brought back, not rebuilt";
    theme->stop();
}

// A save failure reported while the switch thread brings a pushed content
// back, before that content waits as pending, is not told by the content
// about to leave (its notice would go with it) but by the one that comes back.
TEST_F(StrovaContentThreads, ASaveFailureWaitsForTheSwitchThread)
{
    Gate gate;
    hooks.onReloadProfiles = [&gate](RecordingContent& content) {
        if (std::string(content.name()) == "main")
            gate.arriveAndWait();
    };
    Strova engine(game.get());
    RecordingContent* main = startMainContent(engine);
    main->makeActiveScene();
    RecordingContent* se = pushSeAndPlayIt(engine, main);
    ASSERT_NE(se, nullptr);
    HoScriptSignal* toldBySe = se->gameScene()->script->getSignal("save_failed");

    ASSERT_TRUE(engine.switchContentAsync("main"));
    gate.waitForArrival();
    ASSERT_FALSE(engine.isLoading());
    ASSERT_EQ(engine.pendingContent(), nullptr);
    se->reportSaveFailure("/stores");
    engine.frame();
    EXPECT_FALSE(toldBySe->fireNext) << "not while the switch runs";

    gate.open();
    engine.waitForContentSwitch();
    ASSERT_EQ(engine.pendingContent(), main);
    engine.frame();
    EXPECT_FALSE(toldBySe->fireNext);
    se->setTransitionState(HoContent::kTransitionSwitch);
    engine.frame();
    ASSERT_EQ(engine.currentContent(), main);
    EXPECT_TRUE(main->gameScene()->script->getSignal("save_failed")->fireNext);
}

TEST_F(StrovaContentThreads, ChangeToTheCurrentContentOnlyFiresContentLoaded)
{
    Strova engine(game.get());
    RecordingContent* main = startMainContent(engine);
    main->makeActiveScene();
    std::vector<std::string> before = events.lines();

    ASSERT_TRUE(engine.switchContentAsync("main"));
    engine.waitForContentSwitch();
    EXPECT_EQ(engine.pendingContent(), nullptr);
    EXPECT_FALSE(main->contentLoadedFired());
    engine.frame();
    EXPECT_TRUE(main->contentLoadedFired());
    EXPECT_EQ(engine.currentContent(), main);
    EXPECT_EQ(main->transitionState(), HoContent::kTransitionIdle);
    EXPECT_EQ(events.lines(), before);
}

// A build that ends after the fade-out has ended (the switch step of a later
// tick, or one that waited for the build) still brings its content in: the
// switch step hands it over instead of entering the start-up scene of the
// content that leaves, which would keep it waiting and refuse every later
// switch.
TEST_F(StrovaContentThreads, TheSwitchStepHandsOverAContentBuiltMeanwhile)
{
    fixtures::writeFile(folder / "data/game.cfg", "startup=harbour\n");
    Strova engine(game.get());
    RecordingContent* main = startMainContent(engine);
    HoScene* room = main->makeActiveScene();
    ASSERT_TRUE(engine.switchContentAsync("se"));
    main->setTransitionState(HoContent::kTransitionSwitch);  // a goto without a scene has faded out
    engine.waitForContentSwitch();
    RecordingContent* se = recording(engine.pendingContent());
    ASSERT_NE(se, nullptr);

    main->tick();
    EXPECT_EQ(main->mainScene(), room) << "no scene of the leaving content is entered";
    EXPECT_EQ(main->transitionState(), HoContent::kTransitionSwitch);
    engine.frame();
    EXPECT_EQ(engine.currentContent(), se);
    EXPECT_EQ(engine.pendingContent(), nullptr);
    EXPECT_TRUE(engine.switchContentAsync("ce")) << "later switches are not refused";
    engine.waitForContentSwitch();
}

// `change_content` and a `goto` without a scene, with the build still
// running when the fade-out reaches the switch step: the step waits for the
// build, and the content it built comes in.
TEST_F(StrovaContentThreads, TheSwitchStepWaitsForABuildStillRunningAndHandsItOver)
{
    fixtures::writeFile(folder / "data/game.cfg", "startup=harbour\n");
    Gate gate;
    hooks.onStartup = [&gate](RecordingContent& content) {
        if (std::string(content.name()) == "se")
            gate.arriveAndWait();
    };
    bool buildingAtTheStep = false;
    hooks.onTransitionStep = [&](RecordingContent& content) {
        if (std::string(content.name()) != "main" || content.transitionState() != HoContent::kTransitionSwitch)
            return;
        buildingAtTheStep = content.engine()->contentSwitchRunning();
        gate.open();  // the build goes on while the step runs
    };
    Strova engine(game.get());
    // A failed check must not leave the build waiting as the engine goes.
    struct OpenAtTheEnd {
        Gate& gate;
        ~OpenAtTheEnd() { gate.open(); }
    } openAtTheEnd {gate};
    RecordingContent* main = startMainContent(engine);
    HoScene* room = sceneWithScript(main, "on change {\n change_content se\n goto\n}\n");
    events.clear();
    takeMessages();
    run(room, "change");
    gate.waitForArrival();
    EXPECT_TRUE(takeMessages().empty()) << "the goto fades out toward the content being built";
    EXPECT_EQ(countOf("goto none"), 1);

    main->setTransitionState(HoContent::kTransitionSwitch);  // the fade-out has ended
    HoScene* shown = main->mainScene();
    main->tick();
    EXPECT_TRUE(buildingAtTheStep);
    EXPECT_FALSE(engine.hasContentSwitchThread()) << "the step waited for the build";
    RecordingContent* se = recording(engine.pendingContent());
    ASSERT_NE(se, nullptr);
    EXPECT_EQ(main->mainScene(), shown) << "no scene of the leaving content is entered";
    EXPECT_EQ(main->transitionState(), HoContent::kTransitionSwitch);
    engine.frame();
    EXPECT_EQ(engine.currentContent(), se);
    EXPECT_EQ(engine.pendingContent(), nullptr);
    EXPECT_EQ(countOf("destroy main"), 1);
}

// The first content is built inside the engine's load: a switch its start-up
// asks for is refused as in any build, not started beside it.
TEST_F(StrovaContentThreads, ASwitchAskedForByTheFirstContentsStartUpIsRefused)
{
    Strova engine(game.get());
    bool accepted = true;
    hooks.onStartup = [&](RecordingContent& content) {
        if (std::string(content.name()) == "main")
            accepted = engine.switchContentAsync("se");
    };
    startMainContent(engine);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(engine.hasContentSwitchThread());
    EXPECT_EQ(countOf("construct se from bonus"), 0);
    EXPECT_EQ(takeMessages(),
              (std::vector<std::string>{
                  "The switch to content \"se\" is refused: it was asked for while a content is being built."}));
}

// The engine goes right after a switch started: the build ends first and the
// built content goes with the engine.
TEST_F(StrovaContentThreads, EngineEndsWhileASwitchBuilds)
{
    {
        Strova engine(game.get());
        engine.load();
        ASSERT_TRUE(engine.switchContentAsync("ce"));
    }
    EXPECT_EQ(countOf("destroy ce"), 1);
    EXPECT_EQ(countOf("destroy main"), 1);
}

// A change of graphics quality replaces the archives and the atlas index
// that a content being built reads (its scenes look their pictures up there):
// the change waits for the build to end.
TEST_F(StrovaContentThreads, AQualityChangeWaitsForTheContentBeingBuilt)
{
    const char* region = Strova::internName("sheet/region.png");
    Gate gate;
    std::atomic<int> lookUps {0};
    hooks.onStartup = [&](RecordingContent& content) {
        if (std::string(content.name()) != "se")
            return;
        gate.arriveAndWait();
        for (int i = 0; i < 1000; ++i)
            lookUps += content.engine()->findAtlasTextureInfo(region) == nullptr ? 1 : 0;
    };
    game->createEngine();
    Strova& engine = *game->engine();
    ASSERT_TRUE(engine.switchContentAsync("se"));
    gate.waitForArrival();
    gate.open();
    const bool hd = game->isHdMode();
    game->options().hdGraphics.setNumber(hd ? 0.0f : 1.0f);
    EXPECT_TRUE(game->setHdGraphics(!hd));
    EXPECT_FALSE(engine.hasContentSwitchThread()) << "the build ended before the archives went";
    EXPECT_EQ(lookUps.load(), 1000);
    EXPECT_NE(engine.pendingContent(), nullptr);
}

// A `goto_clean` of the current content's game scene while a switch builds
// another content: the current content hands its new forced-full-screen hook
// to the engine at once, so the engine never runs the old script's function,
// freed at the frame's end.
TEST_F(StrovaContentThreads, AGameSceneRebuiltDuringASwitchHandsItsNewHookToTheEngine)
{
    fixtures::writeFile(folder / "data/game.script", "fun on_forced_fullscreen_mode { }\non clean { goto_clean #scene }\n");
    Gate gate;
    hooks.onStartup = [&gate](RecordingContent& content) {
        if (std::string(content.name()) == "se")
            gate.arriveAndWait();
    };
    Strova engine(game.get());
    RecordingContent* main = startMainContent(engine);
    main->makeActiveScene();
    ASSERT_EQ(engine.forcedFullscreenFunction(), main->globals().onForcedFullscreenMode);
    HoScriptContext* old = main->globalScene()->script;
    ASSERT_TRUE(engine.switchContentAsync("se"));
    gate.waitForArrival();
    main->globalScene()->script->getSignal("clean")->fireNext = true;
    main->forceTicks(1);
    engine.frame();  // the old script is freed at its end
    EXPECT_NE(main->globalScene()->script, old);
    EXPECT_EQ(engine.forcedFullscreenFunction(), main->globals().onForcedFullscreenMode);
    engine.runForcedFullscreenFunction();  // a small desktop asks for full screen
    gate.open();
    engine.waitForContentSwitch();
}

// A content built and waiting for its hand-over is not the current one: what
// it binds (a lazy globals scene loading in it) leaves the engine's hook to
// the current content, whose script it names; were the waiting content then
// dropped (a failed load), the engine would keep a freed function.
TEST_F(StrovaContentThreads, APendingContentLeavesTheEnginesHookToTheCurrentOne)
{
    fixtures::writeFile(folder / "data/game.script", "fun on_forced_fullscreen_mode { }\n");
    Strova engine(game.get());
    RecordingContent* main = startMainContent(engine);
    main->makeActiveScene();
    ASSERT_NE(main->globals().onForcedFullscreenMode, nullptr);
    ASSERT_TRUE(engine.switchContentAsync("se"));
    engine.waitForContentSwitch();
    HoContent* pending = engine.pendingContent();
    ASSERT_NE(pending, nullptr);
    ASSERT_FALSE(engine.isLoading());
    EXPECT_FALSE(pending->holdsEngineBindings());
    pending->bindScriptGlobals();
    EXPECT_EQ(engine.forcedFullscreenFunction(), main->globals().onForcedFullscreenMode);
}
