// The content's mini scenes: overlays opening and closing on the two stacks,
// their events, the cameras and alpha they animate, what covers the main
// scene, and closing them all.
#include "TickWorld.h"

#include "Core/HoScreenMetrics.h"
#include "Gameplay/EMiniSceneInfo.h"
#include "Gameplay/HoInventoryItem.h"
#include "SceneObjects/HoSceneCamera.h"
#include "Script/HoScriptTask.h"
#include "Support/SceneScriptRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// An overlay that writes down its lifecycle events ("<name> open").
class OverlayScene : public HoScene {
public:
    // `events` is borrowed, not owned. The overlays of one world push into the same list, so a
    // test can compare the order of events across scenes as well as within one.
    OverlayScene(HoContent* content, std::vector<std::string>* events) : HoScene(content), events_(events) {}
    void onOpen() override
    {
        // The note comes before the base call here and in the three overrides below, so an
        // overlay's own event stands in the list ahead of anything the base handler sets off.
        note("open");
        HoScene::onOpen();
    }
    void onOpened() override
    {
        note("opened");
        HoScene::onOpened();
    }
    void onClose() override
    {
        note("close");
        HoScene::onClose();
    }
    void onClosed() override
    {
        note("closed");
        HoScene::onClosed();
    }

private:
    // The name is read when the event fires, so a scene must have been through `setNames` before
    // it is opened.
    void note(const char* event) { events_->push_back(std::string(localName) + " " + event); }
    std::vector<std::string>* events_;
};

// A ticking content with an empty global scene, plus helpers that build loaded overlays, a main
// scene and openers, and look into the two overlay stacks. Tests drive it by calling `openScene`
// or `closeScene`, stepping `update(n)`, and then reading the events and the records.
class MiniWorld : public TickWorld {
public:
    // The logical screen is process-wide: these tests see the plain 2048 by
    // 1536 one, and the others get theirs back.
    explicit MiniWorld(const char* gameSettings = "") : TickWorld(gameSettings), savedScreen_(screenMetrics())
    {
        // The initialiser list has already copied the old metrics into `savedScreen_`, so
        // overwriting them here loses nothing. The camera tests below count on the centre (1024,
        // 768) this gives.
        screenMetrics() = HoScreenMetrics{};
        addGlobal("");
    }
    // Runs on an early return from a failed ASSERT as well, since each test keeps its world as a
    // local; the changed screen cannot leak into the next test.
    ~MiniWorld() { screenMetrics() = savedScreen_; }

    // A loaded overlay scene with its scene file and script.
    OverlayScene* overlay(const char* local, const std::string& scriptText = "", const std::string& sceneText = "")
    {
        // Each call makes a new scene, even under a name used before. `record` therefore looks
        // scenes up by pointer and not by name.
        auto* scene = new OverlayScene(&content, &events);
        scene->setNames(local, nullptr);
        // The folder follows from the local name alone, so two overlays of one name in the same
        // world share it.
        scene->folder = internName(path("scenes/" + std::string(local)).c_str());
        scene->lazy = true;
        content.registerScene(scene);
        // `files` takes the scene text first and the script second, the reverse of this helper's
        // own parameters.
        files(scene, sceneText, scriptText);
        // Loaded here although the scene is lazy: the tests reach for its script, `openTime` and
        // camera before they open it.
        scene->load();
        return scene;
    }
    // A loaded main scene.
    HoScene* main(const char* local = "harbour")
    {
        // A `RecordingScene` writes its ticks into the content's log as "harbour tick", which is
        // how a test can tell whether the main scene ran.
        RecordingScene* scene = add(local, true);
        files(scene, "", "");
        scene->load();
        content.setMainScene(scene);
        return scene;
    }
    // An element of scene standing in as an opener, at the centre (cx, cy).
    ESceneElement* opener(HoScene* scene, float cx, float cy)
    {
        // The element gets no name, only a centre, so it can be passed to `openScene` but is not
        // meant to be found by name.
        ESceneElement* element = scene->newElement();
        element->cx.setNumber(cx);
        element->cy.setNumber(cy);
        return element;
    }
    void setVariable(HoScene* scene, const char* name, float number)
    {
        // The name is given with its prefix, as a script writes it ("#layer").
        scene->script->getVariable(name)->value->setNumber(number);
    }
    EMiniSceneInfo* record(HoScene* scene)
    {
        // The bottom stack is searched first, so a scene with a record in both stacks yields the
        // bottom one. The result is null when the scene is not open. The stack drops the record on
        // the update after its `closed` event, so a kept pointer must not be read past that.
        for (EArray<EMiniSceneInfo*>* stack : {&content.bottomStack(), &content.topStack()}) {
            for (EMiniSceneInfo* info : *stack) {
                if (info->scene == scene)
                    return info;
            }
        }
        return nullptr;
    }
    std::vector<std::string> stackNames(EArray<EMiniSceneInfo*>& stack)
    {
        // Names run from the bottom of the stack to its top; a record without a scene shows as
        // "-".
        std::vector<std::string> names;
        for (EMiniSceneInfo* info : stack)
            names.emplace_back(info->scene != nullptr ? info->scene->localName : "-");
        return names;
    }
    std::vector<std::string> takeEvents()
    {
        // The swap leaves `events` empty, so each take returns just what fired since the one
        // before. Tests also call it to throw away the events of their set-up.
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

    std::vector<std::string> events;

private:
    // Filled in the constructor's initialiser list, before its body resets the shared metrics.
    HoScreenMetrics savedScreen_;
};

} // namespace

TEST(HoContentMiniScenes, OpeningLastsOpenTimeAndEndsWithOpenedOnItsLastTick)
{
    MiniWorld world;
    world.main();
    OverlayScene* boat = world.overlay("zz_boat");
    ASSERT_NE(boat->openTime, nullptr);
    // Half a second is 50 ticks, as a tick is a hundredth of a second.
    boat->openTime->setNumber(0.5f);

    int blockingBefore = world.content.blockingCount();
    world.content.openScene(boat, nullptr, true);
    // `open` fires inside `openScene` itself, before any update; `opened` has to wait for the last
    // opening tick.
    EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"zz_boat open"});
    EXPECT_TRUE(boat->openedTransparent);
    EXPECT_EQ(world.content.blockingCount(), blockingBefore + 1);
    EMiniSceneInfo* record = world.record(boat);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->length, 50);
    EXPECT_EQ(record->state, EMiniSceneInfo::kStateOpening);

    // One tick of 50 gives a progress of 1/50 = 0.02. Alpha runs from 0 to 1, so it is 0.02 too,
    // while the zoom runs from 0.75 to 1 and stands at 0.755.
    world.content.update(1);
    EXPECT_FLOAT_EQ(record->progress, 0.02f);
    EXPECT_FLOAT_EQ(record->alpha, 0.02f) << "zoom alpha 0 by default";
    EXPECT_FLOAT_EQ(boat->camera->zoom, 0.25f * 0.02f + 0.75f) << "zoom scale 0.75 by default";
    // The overlay is the active scene from its first tick, while it is still opening.
    EXPECT_EQ(world.content.activeScene(), boat);

    // 1 + 48 = 49 ticks, one short of the length, so the state must not have changed yet. The
    // single update that follows is the fiftieth.
    world.content.update(48);
    EXPECT_TRUE(world.takeEvents().empty());
    EXPECT_EQ(record->state, EMiniSceneInfo::kStateOpening);
    world.content.update(1);
    EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"zz_boat opened"});
    EXPECT_EQ(record->state, EMiniSceneInfo::kStateOpen);
    EXPECT_FLOAT_EQ(record->progress, 1.0f);
    EXPECT_FLOAT_EQ(boat->camera->zoom, 1.0f);
    world.content.update(5);
    EXPECT_TRUE(world.takeEvents().empty()) << "an open overlay fires nothing more";

    // Open times that are odd, not numbers or unbound.
    struct Case {
        const char* what;
        bool bound;
        bool number;
        float seconds;
        int ticks;
    } cases[] = {
        {"0.2 s", true, true, 0.2f, 20},   {"too short to round to a tick", true, true, 0.004f, 1},
        {"negative", true, true, -3.0f, 1}, {"not a number", true, false, 0.0f, 1},
        {"never bound", false, false, 0.0f, 50},
    };
    // Lengths are seconds times 100, rounded, and at least 1: 0.2 s gives 20, 0.004 s would round
    // to 0 and gives 1, and -3 s gives 1 as well. A bound value that holds text also ends at 1,
    // but a null `openTime` falls back to the default of 50.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OverlayScene* scene = world.overlay("menu");
        if (!c.bound)
            scene->openTime = nullptr;
        else if (c.number)
            scene->openTime->setNumber(c.seconds);
        else
            scene->openTime->setText(internName("soon"));
        world.content.openScene(scene, nullptr, false);
        ASSERT_NE(world.record(scene), nullptr);
        EXPECT_EQ(world.record(scene)->length, c.ticks);
        EXPECT_FALSE(scene->openedTransparent);
        // Closing in 0 ticks and updating once takes the record off the stack, so the next case
        // starts with no overlay left open.
        world.content.closeScene(scene, 0);
        world.content.update(1);
    }
}

TEST(HoContentMiniScenes, ClosingRunsItsCourseOrHappensAtOnce)
{
    MiniWorld world;
    HoScene* harbour = world.main();
    OverlayScene* boat = world.overlay("zz_boat");
    world.content.openScene(boat, nullptr, false);
    world.content.update(10);
    world.takeEvents();

    // A close during the opening starts the closing from its first tick.
    world.content.closeScene(boat, -1);
    // A length of -1 asks for the overlay's own time, here the default 50 ticks, where 0 or more
    // gives the ticks outright.
    EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"zz_boat close"});
    EMiniSceneInfo* record = world.record(boat);
    EXPECT_EQ(record->state, EMiniSceneInfo::kStateClosing);
    // The opening had reached 10/50 = 0.2, yet the first closing tick reads 1 - 1/50 = 0.98. The
    // closing does not carry on from where the opening stopped.
    world.content.update(1);
    EXPECT_FLOAT_EQ(record->progress, 1.0f - 1.0f / 50.0f);
    world.content.update(48);
    EXPECT_TRUE(world.takeEvents().empty());
    world.content.update(1);
    EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"zz_boat closed"});
    // The record may still be read here because it outlives `closed` by one tick. After the next
    // update `record` must not be touched.
    EXPECT_FLOAT_EQ(record->progress, 0.0f);
    ASSERT_EQ(world.content.bottomStack().count, 1) << "the record goes a tick after closed";
    world.content.update(1);
    EXPECT_EQ(world.content.bottomStack().count, 0);
    EXPECT_EQ(world.content.activeScene(), harbour);
    EXPECT_TRUE(world.takeEvents().empty());

    // Closing in 0 ticks fires both events together; the record goes with
    // the next update, without a second closed.
    world.content.openScene(boat, nullptr, false);
    // Ten ticks more than the opening needs; the spare ones change nothing in an open overlay.
    world.content.update(60);
    world.takeEvents();
    world.content.closeScene(boat, 0);
    EXPECT_EQ(world.takeEvents(), (std::vector<std::string>{"zz_boat close", "zz_boat closed"}));
    EXPECT_EQ(world.content.bottomStack().count, 1);
    world.content.update(1);
    EXPECT_EQ(world.content.bottomStack().count, 0);
    EXPECT_TRUE(world.takeEvents().empty());
    EXPECT_EQ(world.content.activeScene(), harbour);
}

TEST(HoContentMiniScenes, ClosingFindsTheTopmostOverlayOrOnlyCountsAsBlocking)
{
    MiniWorld world;
    world.main();
    OverlayScene* boat = world.overlay("zz_boat");
    OverlayScene* menu = world.overlay("menu");
    // "#layer" is set before the open because `openScene` picks the stack by it: 2 puts the menu
    // in the top stack, while the boat with its layer unset goes to the bottom one.
    world.setVariable(menu, "#layer", 2.0f);
    // A top overlay opened first is still the topmost.
    world.content.openScene(menu, nullptr, false);
    world.content.openScene(boat, nullptr, false);
    EXPECT_EQ(world.stackNames(world.content.topStack()), std::vector<std::string>{"menu"});
    EXPECT_EQ(world.stackNames(world.content.bottomStack()), std::vector<std::string>{"zz_boat"});
    world.content.update(60);
    world.takeEvents();

    // A null scene means the topmost overlay. The top stack comes first, so the menu closes
    // although the boat was opened after it.
    world.content.closeScene(nullptr, -1);
    EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"menu close"});
    EXPECT_EQ(world.record(boat)->state, EMiniSceneInfo::kStateOpen);

    // A scene open in one stack whose layer now points at the other gets a
    // second record there.
    world.setVariable(boat, "#layer", 3.0f);
    world.content.openScene(boat, nullptr, false);
    // The menu has only begun to close, so its record still lies under the boat's new one. The
    // boat's first record stays in the bottom stack, since the search for an open record covers
    // just the stack the layer names.
    EXPECT_EQ(world.stackNames(world.content.topStack()), (std::vector<std::string>{"menu", "zz_boat"}));
    EXPECT_EQ(world.stackNames(world.content.bottomStack()), std::vector<std::string>{"zz_boat"});

    // 100 ticks outlast both the menu's closing and the opening of the boat's second record. The
    // same again after `closeMiniScenes` lets the closings end and the records go, which the
    // ASSERT makes sure of before the empty case is tried.
    world.content.update(100);
    world.content.closeMiniScenes();
    world.content.update(100);
    ASSERT_EQ(world.content.bottomStack().count + world.content.topStack().count, 0);

    // Nothing open: a close of the topmost does nothing at all, a close of
    // a named scene still holds input for the tick.
    int blocking = world.content.blockingCount();
    world.takeEvents();
    world.content.closeScene(nullptr, -1);
    EXPECT_EQ(world.content.blockingCount(), blocking);
    world.content.closeScene(boat, -1);
    EXPECT_EQ(world.content.blockingCount(), blocking + 1);
    EXPECT_TRUE(world.takeEvents().empty());
}

TEST(HoContentMiniScenes, ReopeningAnOpenOverlayOnlyBringsItToTheTop)
{
    MiniWorld world;
    world.main();
    OverlayScene* boat = world.overlay("zz_boat");
    OverlayScene* chest = world.overlay("zz_chest");
    OverlayScene* map = world.overlay("zz_map");
    world.content.openScene(boat, nullptr, false);
    world.content.openScene(chest, nullptr, false);
    world.content.openScene(map, nullptr, false);
    world.content.update(60);
    world.takeEvents();
    // Kept to show that the reopening moves this very record instead of making a fresh one that
    // would start opening again.
    EMiniSceneInfo* boatRecord = world.record(boat);

    int blocking = world.content.blockingCount();
    world.content.openScene(boat, nullptr, false);
    EXPECT_EQ(world.stackNames(world.content.bottomStack()),
              (std::vector<std::string>{"zz_chest", "zz_map", "zz_boat"}));
    EXPECT_EQ(world.record(boat), boatRecord) << "the same record, as it was";
    EXPECT_EQ(boatRecord->state, EMiniSceneInfo::kStateOpen);
    EXPECT_TRUE(world.takeEvents().empty());
    // An ordinary `openScene` raises the blocking count by one; a mere move to the top leaves it
    // alone and fires no event.
    EXPECT_EQ(world.content.blockingCount(), blocking);
    world.content.update(1);
    EXPECT_EQ(world.content.activeScene(), boat);

    // Nothing opens while the main scene fades out.
    OverlayScene* note = world.overlay("zz_note");
    // The state is set by hand and put back with no update between, so no fade runs and the
    // refusal comes from the state alone.
    world.content.setTransitionState(HoContent::kTransitionFadeOut);
    world.content.openScene(note, nullptr, false);
    world.content.setTransitionState(HoContent::kTransitionIdle);
    EXPECT_EQ(world.record(note), nullptr);
    EXPECT_TRUE(world.takeEvents().empty());
}

TEST(HoContentMiniScenes, PlusScenesOpenOneAtATimeAndReopeningOneClosesIt)
{
    MiniWorld world;
    world.main();
    OverlayScene* lamp = world.overlay("lamp");
    OverlayScene* box = world.overlay("box");
    OverlayScene* boat = world.overlay("zz_boat");
    // The boat stays an ordinary overlay, to show that the one-at-a-time rule applies among plus
    // scenes and leaves others open.
    lamp->isPlus = box->isPlus = true;

    world.content.openScene(boat, nullptr, false);
    world.content.openScene(lamp, nullptr, false);
    world.content.update(60);
    world.takeEvents();

    world.content.openScene(box, nullptr, false);
    // The open plus scene starts closing before the new one opens, and both events fire within the
    // one call.
    EXPECT_EQ(world.takeEvents(), (std::vector<std::string>{"lamp close", "box open"}));
    EXPECT_EQ(world.record(lamp)->state, EMiniSceneInfo::kStateClosing);
    EXPECT_EQ(world.record(boat)->state, EMiniSceneInfo::kStateOpen) << "other overlays stay";
    // 60 ticks see the lamp through its 50 of closing and one more to drop its record, and the box
    // through its opening.
    world.content.update(60);
    world.takeEvents();

    world.content.openScene(box, nullptr, false);
    // An ordinary overlay would move to the top here; an open plus scene closes instead, so the
    // same call works as a toggle.
    EXPECT_EQ(world.takeEvents(), std::vector<std::string>{"box close"});
    EXPECT_EQ(world.record(box)->state, EMiniSceneInfo::kStateClosing);
    // The box is still listed because it is only closing. The lamp's record has gone by now.
    EXPECT_EQ(world.stackNames(world.content.bottomStack()), (std::vector<std::string>{"zz_boat", "box"}));
}

TEST(HoContentMiniScenes, OnlyAFullyOpenBlockingOverlayCoversTheMainScene)
{
    MiniWorld world;
    HoScene* harbour = world.main();
    OverlayScene* boat = world.overlay("zz_boat");
    OverlayScene* menu = world.overlay("menu");
    world.setVariable(menu, "#layer", 2.0f);
    world.setVariable(menu, "#non_blocking", 1.0f);
    // Runs one update and counts the main scene's ticks in it: 1 when it ran, 0 when it was
    // covered. Each call moves the world on a tick, which the counts below include.
    auto mainTicks = [&] {
        std::vector<std::string>& log = world.content.log;
        log.clear();
        world.content.update(1);
        return std::count(log.begin(), log.end(), "harbour tick");
    };

    EXPECT_FALSE(world.content.isMiniSceneCoveringMain());
    world.content.openScene(menu, nullptr, false);
    world.content.update(60);
    EXPECT_FALSE(world.content.isMiniSceneCoveringMain()) << "a non-blocking overlay lets the scene show";
    EXPECT_EQ(mainTicks(), 1);

    world.content.openScene(boat, nullptr, false);
    // 49 ticks leave the boat one short of open. The `mainTicks` call below is the fiftieth, and
    // the main scene already misses that tick: covering is judged after the overlays have moved on
    // in the same update.
    world.content.update(49);
    EXPECT_FALSE(world.content.isMiniSceneCoveringMain()) << "still opening";
    EXPECT_EQ(mainTicks(), 0) << "opened in this tick, so the main scene stops";
    EXPECT_TRUE(world.content.isMiniSceneCoveringMain());

    world.content.closeScene(boat, -1);
    // The boat leaves the open state as soon as its closing starts, so the main scene ticks again
    // through the whole closing and not just after it.
    EXPECT_EQ(mainTicks(), 1) << "closing uncovers it";
    EXPECT_FALSE(world.content.isMiniSceneCoveringMain());
    (void)harbour;
}

TEST(HoContentMiniScenes, ClosingThemAllGivesEachScriptALastStep)
{
    MiniWorld world;
    world.main();
    OverlayScene* chest = world.overlay("zz_chest");
    OverlayScene* boat = world.overlay("zz_boat", "on close { print boat_closing }\n");
    OverlayScene* menu = world.overlay("menu", "on close { print menu_closing }\n");
    world.setVariable(menu, "#layer", 2.0f);
    // This keeps the menu out of `closeMiniScenes`, so neither its `close` event nor its
    // "menu_closing" may turn up below.
    world.setVariable(menu, "#e_block_autoclose", 1.0f);
    world.content.openScene(chest, nullptr, false);
    world.content.openScene(boat, nullptr, false);
    world.content.openScene(menu, nullptr, false);
    world.content.update(60);
    world.takeEvents();
    world.takePrinted();
    // A task the chest's script completed while covered by the boat.
    chest->script->getTask("found_key")->state = HoScriptTask::kStateCompleted;

    // No update runs between here and the checks. Whatever is printed or counted comes from the
    // last step that `closeMiniScenes` itself gives the scripts.
    int completed = world.content.completedTaskCount();
    world.content.closeMiniScenes();
    EXPECT_EQ(world.takeEvents(), (std::vector<std::string>{"zz_boat close", "zz_chest close"}))
        << "from the top of the bottom stack down; the menu may not be closed";
    EXPECT_EQ(world.takePrinted(), std::vector<std::string>{"boat_closing"}) << "the closing boat's script ran";
    // The chest's completed task is counted during that last step, though the chest lay under the
    // boat.
    EXPECT_EQ(world.content.completedTaskCount(), completed + 1);
    EXPECT_EQ(world.record(menu)->state, EMiniSceneInfo::kStateOpen);
    EXPECT_EQ(world.record(chest)->state, EMiniSceneInfo::kStateClosing);
}

// A closure of that last step that rebuilds its own overlay (`goto_clean`)
// retires the script it ran in: the step ends there, and none of the old
// script's completed tasks is counted.
TEST(HoContentMiniScenes, ALastStepEndsWithTheScriptItsClosureRetired)
{
    MiniWorld world;
    world.main();
    OverlayScene* boat = world.overlay("zz_boat");
    world.content.openScene(boat, nullptr, false);
    world.content.update(60);
    // 0.01 s is one tick, and no update follows, so the closure comes due in the step that
    // `closeMiniScenes` runs.
    runInScene(boat, "after 0.01 { goto_clean zz_boat }");
    HoScriptContext* old = boat->script;
    // Set on the old script, so a step that went on past the rebuild would raise the count.
    old->getTask("found_key")->state = HoScriptTask::kStateCompleted;

    const int completed = world.content.completedTaskCount();
    world.content.closeMiniScenes();
    // Without a real rebuild the check below would prove nothing, so this one stops the test.
    ASSERT_NE(boat->script, old) << world.allMessages();
    EXPECT_EQ(world.content.completedTaskCount(), completed);
}

TEST(HoContentMiniScenes, TheBounceCurveOvershootsWhileAZoomZoneOpens)
{
    const HoContent::BounceCurve curve;
    EXPECT_FLOAT_EQ(curve.at(0.0f), 0.0f);
    // The curve's end is compared with a tolerance, as it comes only near 1; its start is held to
    // 0 by the closer float comparison.
    EXPECT_NEAR(curve.at(1.0f), 1.0f, 1e-5f);
    float peak = 0.0f;
    float peakAt = 0.0f;
    // Samples the curve in steps of 0.001 to find its highest point and where it lies.
    for (int i = 0; i <= 1000; ++i) {
        float p = static_cast<float>(i) / 1000.0f;
        if (curve.at(p) > peak) {
            peak = curve.at(p);
            peakAt = p;
        }
    }
    EXPECT_NEAR(peak, 1.095f, 0.005f);
    // Late in the opening, then it settles back onto 1.
    EXPECT_GT(peakAt, 0.85f);
    EXPECT_LT(peakAt, 0.95f);

    struct Case {
        const char* settings;
        bool zoomZone;
        float zoomEnabled;  // < 0: unset
        float expected;     // the zoom after 45 of 50 ticks; < 0: untouched
    } cases[] = {
        {"scenes.zoom_zones.bounce=1\n", true, -1.0f, curve.at(0.9f)},
        {"scenes.zoom_zones.bounce=1\n", false, -1.0f, 0.25f * 0.9f + 0.75f},
        {"", true, -1.0f, 0.25f * 0.9f + 0.75f},
        {"scenes.zoom_zones.bounce=1\nscenes.zoom_zones.zoom_scale=0.5\n", false, 1.7f, 0.5f * 0.9f + 0.5f},
        {"scenes.zoom_zones.bounce=1\n", true, 0.0f, -1.0f},
    };
    // 45 of 50 ticks is a progress of 0.9. The plain zoom is then 0.25 * 0.9 + 0.75 = 0.975, or
    // 0.5 * 0.9 + 0.5 = 0.95 with a scale of 0.5. With the bounce set, a zoom zone takes the
    // curve's value as it is, without the scale; an overlay that is no zoom zone keeps the plain
    // line. An enabled value of 1.7 counts as on.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.settings << (c.zoomZone ? "zoom zone" : "overlay") << " enabled "
                                        << c.zoomEnabled);
        MiniWorld world(c.settings);
        world.main();
        OverlayScene* boat = world.overlay("zz_boat");
        boat->isZoomZone = c.zoomZone;
        if (c.zoomEnabled >= 0.0f)
            world.setVariable(boat, "#e_zz_zoom_enabled", c.zoomEnabled);
        // 3 lies outside what the opening produces, so a zoom still at 3 shows that a disabled one
        // was never written.
        boat->camera->zoom = 3.0f;
        world.content.openScene(boat, nullptr, false);
        world.content.update(45);
        EXPECT_FLOAT_EQ(boat->camera->zoom, c.expected < 0.0f ? 3.0f : c.expected);
    }
}

TEST(HoContentMiniScenes, TheOverlayCameraTravelsByItsPositionMode)
{
    // Opened from (1900, 1400) and looked at half way (zoom 0.875): the
    // mirrored origin is (148, 136) and the centre (1024, 768).
    struct Case {
        const char* what;
        const char* settings;
        float sceneMode;  // "#scene_transition"; < 0: unset
        float openerX, openerY;
        bool plusItem;    // a plus scene whose item sits at (300, 1400) in the bar
        float x, y;
    } cases[] = {
        {"centred", "", -1, 1900, 1400, false, 1024, 768},
        {"from the origin", "scenes.zoom_zones.transition=1\n", -1, 1900, 1400, false, 586, 452},
        {"from an origin at 0", "scenes.zoom_zones.transition=1\n", -1, 0, 0, false, 1024, 768},
        {"from a plus item", "scenes.zoom_zones.transition=1\n", -1, 0, 0, true, 1386, 452},
        {"at the origin, offset", "scenes.zoom_zones.transition=1\n", 2, 1900, 1400, false, 138, 116},
        {"inside the margins", "scenes.zoom_zones.transition=3\n", -1, 1900, 1400, false, 274, 373},
        {"from the origin, landscape", "scenes.zoom_zones.transition=4\n", -1, 1900, 1400, false, 586, 452},
        {"unknown", "scenes.zoom_zones.transition=9\n", -1, 1900, 1400, false, 5, 6},
    };
    // The origin is mirrored through the screen: 2048 - 1900 = 148 and 1536 - 1400 = 136. Half way
    // from there to the centre is (148 + 1024) / 2 = 586 and (136 + 768) / 2 = 452. The plus item
    // at 300 mirrors to 1748, giving 1386. An origin at 0 counts as none and leaves the camera
    // centred.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MiniWorld world(c.settings);
        HoScene* harbour = world.main();
        // The window of the overlay: 800 by 600.
        OverlayScene* boat = world.overlay(c.plusItem ? "lamp" : "zz_boat", "", "O WINDOW_ZONE\nW 800\nH 600\n");
        // The scene's own mode wins over the game's setting: the row with mode 2 has 1 in its
        // settings, yet the camera stays at the mirrored origin instead of travelling.
        if (c.sceneMode >= 0.0f)
            world.setVariable(boat, "#scene_transition", c.sceneMode);
        ESceneElement* opener = nullptr;
        // A plus scene is opened here with a null opener. Its origin comes from the inventory item
        // that shares the scene's name, which is why this overlay is called "lamp".
        if (c.plusItem) {
            boat->isPlus = true;
            auto* item = new HoInventoryItem("lamp", &world.content);
            item->xValue.setNumber(300.0f);
            item->yValue.setNumber(1400.0f);
            world.content.items().add(item);
        } else {
            opener = world.opener(harbour, c.openerX, c.openerY);
            // In mode 2 the offsets are taken off the mirrored origin: 148 - 10 = 138 and 136 - 20
            // = 116. The row "from the origin" has the same offsets and is not shifted by them.
            opener->getNamedValue("scene_offset_x", true)->value.setNumber(10.0f);
            opener->getNamedValue("scene_offset_y", true)->value.setNumber(20.0f);
        }
        // Marks that no known mode yields. The row with the unknown mode expects them back, so its
        // centre is left alone while the zoom still runs.
        boat->camera->zoomCentreX = 5.0f;
        boat->camera->zoomCentreY = 6.0f;
        world.content.openScene(boat, opener, false);
        world.content.update(25);
        EXPECT_FLOAT_EQ(boat->camera->zoom, 0.875f);
        EXPECT_FLOAT_EQ(boat->camera->zoomCentreX, c.x);
        EXPECT_FLOAT_EQ(boat->camera->zoomCentreY, c.y);
    }
}

TEST(HoContentMiniScenes, TheFirstBottomOverlayPullsTheMainCamera)
{
    MiniWorld world("scenes.zoom_zones.camera_scale=2\nscenes.zoom_zones.zoom_alpha=0.4\n");
    HoScene* harbour = world.main();
    OverlayScene* boat = world.overlay("zz_boat");
    OverlayScene* chest = world.overlay("zz_chest");
    world.content.openScene(boat, world.opener(harbour, 1900.0f, 1400.0f), false);
    // At half way the main zoom is 1 + (2 - 1) * 0.5 = 1.5 and the centre (1462, 1084). The main
    // camera moves toward the opener itself, not toward its mirror image as the overlay's camera
    // does. Alpha starts at 0.4 and reaches 0.7.
    world.content.update(25);
    EXPECT_FLOAT_EQ(harbour->camera->zoom, 1.5f);
    EXPECT_FLOAT_EQ(harbour->camera->zoomCentreX, (1900.0f - 1024.0f) * 0.5f + 1024.0f);
    EXPECT_FLOAT_EQ(harbour->camera->zoomCentreY, (1400.0f - 768.0f) * 0.5f + 768.0f);
    EXPECT_FLOAT_EQ(world.record(boat)->alpha, 0.6f * 0.5f + 0.4f);
    world.content.update(25);
    EXPECT_FLOAT_EQ(harbour->camera->zoom, 2.0f);
    EXPECT_FLOAT_EQ(harbour->camera->zoomCentreX, 1900.0f);

    // A second overlay leaves the main camera alone.
    world.content.openScene(chest, world.opener(harbour, 100.0f, 100.0f), false);
    world.content.update(10);
    // Were the second overlay heeded, the centre would have begun to move toward its opener at
    // (100, 100).
    EXPECT_FLOAT_EQ(harbour->camera->zoom, 2.0f);
    EXPECT_FLOAT_EQ(harbour->camera->zoomCentreX, 1900.0f);

    // The overlay's own values win over the game's; a camera zoom of 0
    // keeps the main camera where it is.
    world.content.closeScene(chest, 0);
    // Both are changed while the boat is open and take effect on the next update, so these values
    // are read as the overlay runs and not fixed when it opens.
    world.setVariable(boat, "#e_zz_camera_scale", 3.0f);
    world.setVariable(boat, "#e_zz_camera_zoom", 0.0f);
    // A mark: with the camera zoom at 0 the scale still goes to 3, but the centre must stay at 7.
    harbour->camera->zoomCentreX = 7.0f;
    world.content.update(1);
    EXPECT_FLOAT_EQ(harbour->camera->zoom, 3.0f);
    EXPECT_FLOAT_EQ(harbour->camera->zoomCentreX, 7.0f);

    // Closed, the main camera is back at its rest.
    world.setVariable(boat, "#e_zz_camera_zoom", 1.0f);
    // The camera zoom is on again so that the closing may move the centre. The tenth tick brings
    // the progress to 0, where the zoom is 1 and the centre that of the screen.
    world.content.closeScene(boat, 10);
    world.content.update(10);
    EXPECT_FLOAT_EQ(harbour->camera->zoom, 1.0f);
    EXPECT_FLOAT_EQ(harbour->camera->zoomCentreX, 1024.0f);
    EXPECT_FLOAT_EQ(harbour->camera->zoomCentreY, 768.0f);
}

// A goto through a door closes the open close-up first, whose `on close`
// rebuilds the door's location (a `goto_clean`): the transition then zooms
// toward no element, not toward the door that went.
TEST(HoContentMiniScenes, AGotoThroughADoorThatTheClosingOverlayTookAwayZoomsTowardNothing)
{
    MiniWorld world;
    // The lighthouse is main only for a moment; it serves as a loaded place to go to once the
    // harbour takes over.
    HoScene* lighthouse = world.main("lighthouse");
    HoScene* harbour = world.add("harbour", true);
    world.files(harbour, "O door\n", "");
    harbour->load();
    world.content.setMainScene(harbour);
    OverlayScene* chest = world.overlay("zz_chest", "on close { goto_clean harbour }\n");
    world.content.openScene(chest, nullptr, false);
    world.content.update(60);
    // Fetched before the `goto`, as a command would hold it. Afterwards the pointer is only
    // compared, never followed.
    ESceneElement* door = harbour->findElement("door");

    world.content.gotoScene(lighthouse, door);
    // The old door waits in the limbo until the end of the frame, so the new one cannot have been
    // given its address and differing pointers do prove a rebuild.
    ASSERT_NE(harbour->findElement("door"), door) << "the harbour was rebuilt" << world.allMessages();
    EXPECT_EQ(world.content.zoomElement(), nullptr);
    // Frees the old harbour, so a reference to it that was still held would come to light here.
    world.content.endFrame();
}

// `open` ends a drag first, and the dragged element's `on_end_move` rebuilds
// the room its opener stands in, and with it the script that asked: nothing
// opens, and nothing of the old room is kept past the frame.
TEST(HoContentMiniScenes, AnOpenWhoseDragEndRebuiltTheOpenersRoomKeepsNothingOfIt)
{
    MiniWorld world;
    HoScene* room = world.add("room", true);
    world.files(room, "O zz_chest\nO lid\n",
                "task drag $lid {\n init { enable }\n on_end_move { goto_clean room }\n}\n");
    room->load();
    world.content.setMainScene(room);
    OverlayScene* chest = world.overlay("zz_chest");
    ESceneElement* opener = room->findElement("zz_chest");
    // Puts a drag in progress without any pointer input; `open` then has one to end, which runs
    // the lid's `on_end_move`.
    world.content.pointer().dragElement = room->findElement("lid");

    runInScene(room, "open $zz_chest");
    ASSERT_NE(room->findElement("zz_chest"), opener) << "the room was rebuilt" << world.allMessages();
    // The hook retired the script that asked: it opens nothing.
    EXPECT_EQ(world.record(chest), nullptr);
    // The first end of frame frees the old room. The updates and the second end of frame then run
    // the content on without it, where a leftover reference would be used or found.
    world.content.endFrame();
    world.content.update(5);
    world.content.endFrame();
}
