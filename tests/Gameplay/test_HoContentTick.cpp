// The content's tick: its steps in their order, the ticks a frame runs,
// input edges, the active scene with its video hand-over, the busy flags,
// the live scenes and scripts of each pass, and the content's particles.
#include "TickWorld.h"

#include "Core/HoParticleSystem.h"
#include "Gameplay/EMiniSceneInfo.h"
#include "Kit/Base/KRandom.h"
#include "Kit/KInput.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Makes an overlay record on the heap, by default one that has just begun to open. Each caller
// adds it to the content's bottom or top stack and nothing here deletes it directly, so a kept
// pointer such as boatRecord must not be used after deleteAll() on its stack.
EMiniSceneInfo* overlay(HoScene* scene, int state = EMiniSceneInfo::kStateOpening, float progress = 0.0f)
{
    auto* record = new EMiniSceneInfo();
    record->scene = scene;
    record->state = state;
    record->progress = progress;
    // Longer than any of these tests runs, so the record keeps its state.
    record->length = 100000;
    return record;
}

// Turns scene pointers into names, in the same order, so that a failed comparison prints a
// readable list and a wrong order fails as well as a wrong set.
std::vector<std::string> localNames(const std::vector<HoScene*>& scenes)
{
    std::vector<std::string> names;
    for (HoScene* scene : scenes)
        names.emplace_back(scene->localName);
    return names;
}

} // namespace

// The recording content and scenes write each step into one shared log, and the whole list is
// compared, so a step that is added, dropped or moved fails here. Other tests in the file lean on
// this order, for example on tickTickables coming before endInputEdges.
TEST(HoContentTick, OneTickRunsItsStepsInTheirOrder)
{
    TickWorld world;
    world.content.setGlobalScene(world.add("game"));
    RecordingScene* harbour = world.add("harbour");
    world.content.setMainScene(harbour);

    world.content.update(1);
    // Entries with a scene's name in front come from that scene, the bare ones from the content
    // itself. The global scene precedes the main scene both when animations are applied and when
    // scenes tick.
    const std::vector<std::string> expected = {
        // Before each tick the live scenes take their animations' values.
        "game applyAllAnimations", "harbour applyAllAnimations",
        "updateVideoClips", "updateTransition", "updateMiniScenes", "updateActiveScene", "preTickLiveElements",
        "handleInput", "runScriptPasses", "handleMiss", "updateEffects",
        "tickLiveScenes", "game tick", "harbour tick",
        "updateInventoryScroll", "updatePointerLights", "updateLiveSoundVolumes", "updateSounds", "handleMouseWheel",
        "tickTickables", "endInputEdges", "releaseFinishedSounds"};
    EXPECT_EQ(world.content.log, expected);
    EXPECT_EQ(world.content.tickCounter(), 1u);

    // The autosave ends the tick only when scenes load lazily.
    world.content.setLazyLoad(true);
    // Without clearing, the first tick's 22 entries would still be in the log and the size check
    // below would count both ticks.
    world.content.log.clear();
    world.content.update(1);
    // An ASSERT, because back() on an empty log is undefined. The size also proves that lazy
    // loading adds one step and no other: 23 entries instead of 22.
    ASSERT_EQ(world.content.log.size(), expected.size() + 1);
    EXPECT_EQ(world.content.log.back(), "tickAutosave");
}

// A positive forced count replaces the granted one instead of adding to it: granted 5 with forced
// 1 runs 1 tick. Zero or a negative count forces nothing, so granted 2 with forced -1 still runs
// 2.
TEST(HoContentTick, AFrameRunsTheGrantedTicksOrExactlyTheForcedOnes)
{
    struct Case {
        int granted;
        int forced;
        uint32_t ticks;
    } cases[] = {{0, 0, 0}, {3, 0, 3}, {0, 1, 1}, {5, 1, 1}, {0, 2, 2}, {2, -1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "granted " << c.granted << ", forced " << c.forced);
        TickWorld world;
        world.content.forceTicks(c.forced);
        world.content.update(c.granted);
        EXPECT_EQ(world.content.tickCounter(), c.ticks);
        // This frame is granted no ticks, so a forced count left over from the frame before would
        // show up as a higher counter.
        world.content.update(0);
        EXPECT_EQ(world.content.tickCounter(), c.ticks) << "a forced count serves one frame";
    }
}

TEST(HoContentTick, AKeyPressAndAWheelTurnAreSeenByTheFirstTickOfTheFrameOnly)
{
    // The index under which the engine's input knows the key injected below as virtual key 65. The
    // two numberings differ, so they must be changed together.
    constexpr int kIndexA = 25;
    TickWorld world("");
    world.addGlobal("");
    RecordingScene* harbour = world.add("harbour", true);
    world.files(harbour, "", "on mouse_wheel_up { print up }\non mouse_wheel_down { print down }\n");
    // The script files have to be written before this call, which reads the two wheel handlers
    // from them.
    harbour->load();
    world.content.setMainScene(harbour);

    std::vector<bool> pressed;
    // Tickables run late in the tick but before endInputEdges, so the watcher still sees the press
    // in the tick it belongs to. One entry is stored per tick.
    TickAction watch([&] { pressed.push_back(world.engine()->input().isKeyJustPressed(kIndexA)); });
    world.content.tickables().add(&watch);

    // The injected input is static state shared by the whole process. It is reset here and again
    // at the end so that no key or wheel turn leaks in from another test or out to the next.
    KInput::reset();
    KInput::injectVirtualKey(65, true);
    KInput::injectWheel(120);
    // Injected events reach the engine's input through poll(), so a poll has to stand between each
    // injection and the update that should see it.
    world.engine()->input().poll();
    world.content.update(3);
    EXPECT_EQ(pressed, (std::vector<bool>{true, false, false}));
    // The wheel's signal is raised in the first tick and handled in the next.
    EXPECT_EQ(world.takePrinted(), std::vector<std::string>{"up"});

    KInput::injectWheel(-240);
    world.engine()->input().poll();
    // Two ticks are the least that can show the result: handleMouseWheel comes after
    // runScriptPasses, so the signal raised in tick 1 finds its handler in tick 2. The turn is
    // twice as large as the one before, yet the handler prints once.
    world.content.update(2);
    EXPECT_EQ(world.takePrinted(), std::vector<std::string>{"down"});
    KInput::reset();
}

// Idle and waiting exclude each other within a tick, while always runs in every tick, after
// whichever of the two was chosen.
TEST(HoContentTick, WithoutAnySceneTheGameScriptStillHearsIdleOrWaitingAndAlways)
{
    TickWorld world;
    world.addGlobal("on idle { print idle }\non waiting { print waiting }\non always { print always }\n");

    world.content.update(2);
    EXPECT_EQ(world.content.activeScene(), nullptr);
    EXPECT_TRUE(world.content.videos.empty()) << "no scene to pause or resume";
    EXPECT_EQ(world.takePrinted(), (std::vector<std::string>{"idle", "always", "idle", "always"}));
    EXPECT_TRUE(world.global("##active_scene")->getScene() == nullptr);

    // One added count blocks for a single tick: the first tick of the next frame reports waiting,
    // and the second is idle again without anything being taken back.
    world.content.addBlockingCount();
    world.content.update(2);
    EXPECT_EQ(world.takePrinted(), (std::vector<std::string>{"waiting", "always", "idle", "always"}));
}

TEST(HoContentTick, TheTopmostOverlayIsActiveAndVideosFollowIt)
{
    TickWorld world;
    world.addGlobal("");
    RecordingScene* harbour = world.add("harbour");
    RecordingScene* boat = world.add("zz_boat");
    RecordingScene* menu = world.add("menu");
    EValue one;
    one.setNumber(1.0f);
    // The scene holds a pointer to the value, not a copy. A value of 1 marks the overlay as one
    // that does not block the scenes below.
    menu->nonBlocking = &one;
    world.content.setMainScene(harbour);

    world.content.update(1);
    EXPECT_EQ(world.content.activeScene(), harbour);
    EXPECT_EQ(world.global("##active_scene")->getScene(), harbour);
    EXPECT_TRUE(world.content.videos.empty()) << "there was no active scene before";

    // An overlay opening makes the content busy from the next tick on.
    EMiniSceneInfo* boatRecord = overlay(boat);
    // The record is still opening at progress 0, yet its scene becomes the active one in the very
    // next tick. Activity follows the place in the stacks, not how far the overlay has opened.
    world.content.bottomStack().add(boatRecord);
    world.content.update(1);
    EXPECT_EQ(world.content.activeScene(), boat);
    EXPECT_FALSE(world.content.isBusy());
    world.content.update(1);
    EXPECT_TRUE(world.content.isBusy());
    // The flag lags by one tick in this direction too: the next tick still reports the opening
    // counted before it, and the one after that reports the open state.
    boatRecord->state = EMiniSceneInfo::kStateOpen;
    world.content.update(1);
    EXPECT_TRUE(world.content.isBusy()) << "the flag tells the tick before";
    world.content.update(1);
    EXPECT_FALSE(world.content.isBusy());
    // Four ticks have run since the overlay was added, but there is one pause and one resume,
    // because videos are touched when the active scene changes and not on every tick.
    EXPECT_EQ(world.content.videos, (std::vector<std::string>{"pause harbour", "resume zz_boat"}));

    // A top overlay that does not block leaves the videos below playing.
    world.content.videos.clear();
    world.content.topStack().add(overlay(menu, EMiniSceneInfo::kStateOpen, 1.0f));
    world.content.update(1);
    EXPECT_EQ(world.content.activeScene(), menu);
    EXPECT_EQ(world.content.videos, std::vector<std::string>{"resume menu"});

    world.content.videos.clear();
    world.content.topStack().deleteAll();
    world.content.bottomStack().deleteAll();
    world.content.update(1);
    EXPECT_EQ(world.content.activeScene(), harbour);
    // Just the scene that was active and the one that becomes active appear. The boat was never
    // paused under the menu, so its removal leaves no entry.
    EXPECT_EQ(world.content.videos, (std::vector<std::string>{"pause menu", "resume harbour"}));
}

// The three flags answer different questions. A transition alone is busy but not busy beyond the
// transition; a picking animation is the reverse; a completed task counts beyond the transition as
// well and also sets its own flag.
TEST(HoContentTick, BusyFlagsDescribeWhatTheTickBeforeCounted)
{
    struct Case {
        const char* what;
        // Runs among the tickables, near the end of the tick, so what it counts cannot affect the
        // earlier steps of that same tick.
        std::function<void(HoContent&)> duringTick;
        bool busy;
        bool beyondTransition;
        bool completedTasks;
    } cases[] = {
        {"nothing", [](HoContent&) {}, false, false, false},
        {"a transition", [](HoContent& c) { c.setTransitionState(HoContent::kTransitionFadeOut); }, true, false, false},
        {"a transition and a blocking fade",
         [](HoContent& c) {
             c.setTransitionState(HoContent::kTransitionFadeIn);
             c.addBlockingCount();
         },
         true, true, false},
        {"a picking animation", [](HoContent& c) { c.addActivity(); }, false, true, false},
        {"a completed task", [](HoContent& c) { c.addCompletedTasks(1); }, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TickWorld world;
        // The action repeats in each of the three ticks. Counts last for one tick, so the flags
        // read after the third tick describe what the second one added.
        TickAction action([&] { c.duringTick(world.content); });
        world.content.tickables().add(&action);
        // A transition is counted by the tick after it started, and seen by
        // the one after that.
        world.content.update(3);
        EXPECT_EQ(world.content.isBusy(), c.busy);
        EXPECT_EQ(world.content.isBusyBeyondTransition(), c.beyondTransition);
        EXPECT_EQ(world.content.hasCompletedTasks(), c.completedTasks);
    }
}

TEST(HoContentTick, LiveScenesOfEachPassInTheirOrders)
{
    // game, main scene harbour, bottom overlay zz_boat, hud, inventory_scene,
    // top overlay menu, over_hud, system_messages, pointers; curtain as the
    // transition scene and lighthouse as harbour's fade target.
    struct Live {
        TickWorld world;
        RecordingScene* harbour;
        RecordingScene* boat;
        RecordingScene* menu;
        RecordingScene* curtain;
        RecordingScene* lighthouse;
        EMiniSceneInfo* boatRecord;
        // A member and not a local of a case's setup, because the scenes keep its address in noHud
        // and nonBlocking.
        EValue one;
        Live()
        {
            one.setNumber(1.0f);
            world.addGlobal("");
            harbour = world.add("harbour", true);
            world.files(harbour, "", "");
            harbour->load();
            // Registered but placed in no stack, like the curtain below, so neither is expected in
            // a list unless a case makes it the fade target or the transition scene.
            lighthouse = world.add("lighthouse");
            boat = world.add("zz_boat");
            world.content.setHudScene(world.add("hud"));
            world.add("inventory_scene");
            menu = world.add("menu");
            for (const char* system : {"over_hud", "system_messages", "pointers"})
                world.add(system);
            curtain = world.add("curtain");
            world.content.setMainScene(harbour);
            boatRecord = overlay(boat);
            world.content.bottomStack().add(boatRecord);
            world.content.topStack().add(overlay(menu));
        }
        // Ticks the live scenes directly, without a content tick, and reads the visiting order
        // from the log. Each line is cut at its first space, "harbour tick" giving "harbour", so
        // scene names here must not contain spaces.
        std::vector<std::string> ticked()
        {
            world.content.log.clear();
            world.content.forEachActiveScene(&HoScene::tick);
            std::vector<std::string> names;
            for (const std::string& line : world.content.log)
                names.push_back(line.substr(0, line.find(' ')));
            return names;
        }
        // Chooses the active scene anew, then maps each script in the pass back to its scene by
        // pointer. A script that belongs to no registered scene would be left out of the list
        // silently.
        std::vector<std::string> scripted()
        {
            world.content.updateActiveScene();
            std::vector<std::string> names;
            for (HoScriptContext* script : world.content.activeScripts()) {
                for (HoScene* scene : world.content.scenes())
                    if (scene->script == script)
                        names.emplace_back(scene->localName);
            }
            return names;
        }
    };
    using Names = std::vector<std::string>;

    // The two lists differ on purpose. In the plain case the scripts of the main scene and the
    // bottom overlay are held back by the blocking menu although both scenes tick, and
    // inventory_scene runs its script without being ticked here.
    struct Case {
        const char* what;
        std::function<void(Live&)> setUp;
        Names ticked;
        Names scripted;
    } cases[] = {
        {"plain", [](Live&) {},
         {"game", "harbour", "zz_boat", "hud", "menu", "over_hud", "system_messages", "pointers"},
         {"game", "menu", "hud", "inventory_scene", "over_hud", "system_messages", "pointers"}},
        {"#no_hud", [](Live& l) { l.harbour->noHud = &l.one; },
         {"game", "harbour", "zz_boat", "menu", "over_hud", "system_messages", "pointers"},
         {"game", "menu", "inventory_scene", "over_hud", "system_messages", "pointers"}},
        {"##paused", [](Live& l) { l.world.global("##paused")->setNumber(1.0f); },
         {"game", "menu", "over_hud", "system_messages", "pointers"},
         {"game", "menu", "hud", "inventory_scene", "over_hud", "system_messages", "pointers"}},
        {"##paused with the bottom overlay only",
         [](Live& l) {
             l.world.global("##paused")->setNumber(1.0f);
             // With the menu gone the boat is the topmost overlay and takes its place in both
             // lists. Pausing drops the main scene and the hud from the ticks but leaves the
             // script list unpaused.
             l.world.content.topStack().deleteAll();
         },
         {"game", "zz_boat", "over_hud", "system_messages", "pointers"},
         {"game", "zz_boat", "hud", "inventory_scene", "over_hud", "system_messages", "pointers"}},
        {"an overlay covering the main scene", [](Live& l) { l.boatRecord->progress = 1.0f; },
         {"game", "zz_boat", "hud", "menu", "over_hud", "system_messages", "pointers"},
         {"game", "menu", "hud", "inventory_scene", "over_hud", "system_messages", "pointers"}},
        {"a fully open overlay that does not block, active",
         [](Live& l) {
             l.boatRecord->progress = 1.0f;
             l.boat->nonBlocking = &l.one;
             // The menu blocks, and while it is on top the main scene's script would not run.
             // Removing it makes the boat active, and since the boat does not block, the main
             // scene stays in both lists even at full progress.
             l.world.content.topStack().deleteAll();
         },
         {"game", "harbour", "zz_boat", "hud", "over_hud", "system_messages", "pointers"},
         {"game", "harbour", "zz_boat", "hud", "inventory_scene", "over_hud", "system_messages", "pointers"}},
        {"a transition scene while the fade runs",
         [](Live& l) {
             l.world.global("##transition_scene")->setScene(l.curtain);
             // Overrides the finished fade set before the setup, so the transition scene is live.
             // It ticks after all the others and its script does not join the pass.
             l.world.content.setTransitionProgress(0.5f);
         },
         {"game", "harbour", "zz_boat", "hud", "menu", "over_hud", "system_messages", "pointers", "curtain"},
         {"game", "menu", "hud", "inventory_scene", "over_hud", "system_messages", "pointers"}},
        {"a fade into the main scene's target",
         [](Live& l) {
             // The main scene's own variable and the content's transition target name the same
             // scene here. It then ticks just before the main scene, while the script list stays
             // as in the plain case.
             l.harbour->script->getVariable("#e_fade_to_scene")->value->setScene(l.lighthouse);
             l.world.content.setTransitionTargetScene(l.lighthouse);
         },
         {"game", "lighthouse", "harbour", "zz_boat", "hud", "menu", "over_hud", "system_messages", "pointers"},
         {"game", "menu", "hud", "inventory_scene", "over_hud", "system_messages", "pointers"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Live live;
        // A finished fade is the common starting point. It must be set before the case's setup, or
        // it would overwrite the progress that a case chooses.
        live.world.content.setTransitionProgress(1.0f);
        c.setUp(live);
        EXPECT_EQ(live.ticked(), c.ticked);
        EXPECT_EQ(live.scripted(), c.scripted);
    }

    // The element passes take every overlay, the hud between the stacks.
    Live live;
    std::vector<HoScene*> scenes = live.world.content.liveElementScenes();
    EXPECT_EQ(localNames(scenes), (Names{"game", "harbour", "zz_boat", "hud", "inventory_scene", "menu", "over_hud",
                                         "system_messages", "pointers"}));
    // A scene open in both stacks is visited once.
    live.world.content.topStack().add(overlay(live.boat));
    // The boat keeps its place from the bottom stack, before the hud, and does not appear again
    // after the menu.
    EXPECT_EQ(live.ticked(), (Names{"game", "harbour", "zz_boat", "hud", "menu", "over_hud", "system_messages",
                                    "pointers"}));
}

TEST(HoContentTick, TheContentsParticlesAdvanceWithItsTicksUnlessPaused)
{
    // A fixed seed makes the particles' random values the same on every run.
    KRandom::mersenneSeed(5489);
    TickWorld world;
    world.addGlobal("");
    RecordingScene* harbour = world.add("harbour");
    HoParticleSystem definition;
    definition.reset();
    definition.parse("Q 0 0 0.1\nE 100\nL 0.1\n", nullptr, "test");

    // The pointer is good while the emitter is alive. After the last update below it has gone back
    // to the pool, so the test then asks the content's list and no longer reads this instance.
    HoParticleSystemInstance* sparks =
        world.content.startFreeParticles(&definition, nullptr, harbour, nullptr, 0, 0, false);
    world.global("##paused")->setNumber(1.0f);
    world.content.update(3);
    EXPECT_EQ(sparks->particles.count, 0) << "a paused game's particles stand still";

    world.global("##paused")->setNumber(0.0f);
    // Exactly one particle after one tick: the three paused ticks are not made up for when the
    // game goes on.
    world.content.update(1);
    EXPECT_EQ(sparks->particles.count, 1);
    world.content.update(30);
    EXPECT_EQ(world.content.activeParticles().count, 0) << "a finished emitter goes back to the pool";
}
