// Tests of the scene lifecycle: loading and unloading scene trees, the
// signals of entering, leaving, opening and closing in their order, pending
// work when a scene is left or closed, resources held across a scene tree,
// settling before a save, and the saved state read while the save writer
// may still be writing.
#include "ContentWorld.h"

#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoXmlArchive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The texts the scripts printed since the last call, then forgotten.
std::vector<std::string> takePrinted(SceneWorld& world)
{
    std::vector<std::string> printed = world.messages;
    world.messages.clear();
    return printed;
}

} // namespace

TEST(HoSceneLifecycle, LoadingAnySceneOfATreeLoadsTheWholeLazyTree)
{
    ContentWorld world;
    HoScene* game = world.addGlobal();
    HoScene* harbor = world.add("harbor");
    HoScene* boat = world.add("zz_boat", harbor);
    HoScene* box = world.add("zz_box", boat);
    HoScene* dock = world.add("dock", harbor, false);  // loaded by the content, not by trees
    HoScene* crane = world.add("crane", dock);
    HoScene* mill = world.add("mill");
    // The root's initialisation sees its zone's element: every layout of
    // the tree is read before any script initialises.
    world.files(harbor, "O quay\n", "init {\n  add ##inits 1\n  set ##rope_x harbor_zz_boat::$rope.x\n}\n");
    world.files(boat, "O rope\nX 1\nK 0 77\n", "init { add ##inits 1 }\n");
    world.files(box, "O coin\n", "init { add ##inits 1 }\n");
    for (HoScene* scene : {dock, crane, mill})
        world.files(scene, "O thing\n", "init { add ##inits 100 }\n");

    HoContent starting(nullptr, internName("main"), internName("main"));
    HoScene early(&starting);
    early.lazy = true;
    early.load();
    EXPECT_FALSE(early.loaded) << "nothing loads while the content starts up";

    game->load();
    world.content.setActiveScene(mill);
    world.content.setMainScene(mill);
    box->load();
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
    for (HoScene* scene : {harbor, boat, box})
        EXPECT_TRUE(scene->loaded && scene->layoutLoaded) << scene->name;
    EXPECT_EQ(world.global("##inits"), 3.0f);
    EXPECT_EQ(world.global("##rope_x"), 77.0f);
    EXPECT_FALSE(crane->loaded) << "a scene the content loads itself stops the descent";
    EXPECT_EQ(dock->elements().count, 0);
    EXPECT_FALSE(mill->loaded);
    EXPECT_EQ(world.content.activeScene(), mill) << "the content gets its active scene back";
    EXPECT_EQ(world.content.mainScene(), mill);
    EXPECT_EQ(game->script->getVariable("##active_scene")->value->getScene(), mill);
    EXPECT_EQ(game->script->getVariable("##main_scene")->value->getScene(), mill);

    harbor->load();
    boat->load();
    EXPECT_EQ(world.global("##inits"), 3.0f) << "a loaded tree does not load again";
}

TEST(HoSceneLifecycle, UnloadRunsWhatOtherScenesKeptForItsTasks)
{
    ContentWorld world;
    HoScene* game = world.addGlobal();
    HoScene* town = world.add("town");
    HoScene* attic = world.add("attic");
    world.files(town, "", "on never { print kept_for_attic }\n");
    world.files(attic, "O lid\n", "task dust $lid { }\n");
    for (HoScene* scene : {game, town, attic})
        scene->load();

    // A closure made in town while a task of attic was current waits in
    // town's timed list and stands in attic's list of closures.
    HoScriptClosure* kept = ContentWorld::closureOf(town, "never");
    kept->task = attic->script->getTask("dust");
    kept->countdown = 500;
    town->script->timedClosures.add(kept);
    attic->closures.add(kept);
    attic->beingSaved.store(true);

    attic->unload();
    EXPECT_EQ(takePrinted(world), std::vector<std::string>{"kept_for_attic"});
    EXPECT_EQ(town->script->timedClosures.count, 0);
    EXPECT_EQ(attic->closures.count, 0);
    EXPECT_FALSE(attic->loaded);
    EXPECT_FALSE(attic->layoutLoaded);
    EXPECT_FALSE(attic->beingSaved.load());
    EXPECT_EQ(attic->elements().count, 0);
    EXPECT_NE(attic->findElement("lid"), nullptr) << "a look-up loads the unloaded scene again";
    EXPECT_TRUE(attic->loaded);

    // A scene the content loads itself (not lazy) never unloads.
    HoScene* lobby = world.add("lobby", nullptr, false);
    world.files(lobby, "O bench\n", "");
    lobby->loadLayout();
    lobby->unload();
    EXPECT_TRUE(lobby->layoutLoaded);
    EXPECT_NE(lobby->findElement("bench"), nullptr);
}

TEST(HoSceneLifecycle, StepsFireTheirSignalsInOrder)
{
    ContentWorld world;
    world.addGlobal();
    HoScene* hall = world.add("hall");
    std::string script;
    for (const char* signal : {"enter", "entered", "leaving", "leave", "open", "opened", "close", "closed"})
        script += std::string("on ") + signal + " { print " + signal + " }\n";
    world.files(hall, "O clock\nI clock.png\nO rug\n", script);
    world.write("scenes/hall/clock.png", "");  // its picture exists; its pixels are never read
    world.content.globalScene()->load();
    hall->load();

    ESceneElement* clock = hall->findElement("clock");
    ESceneElement* rug = hall->findElement("rug");
    clock->currentTime = 35.0f;
    clock->hoverLevel = 0.7f;
    rug->currentTime = -20.0f;
    rug->hoverLevel = 0.7f;

    struct Step {
        void (HoScene::*call)();
        const char* signal;
    } steps[] = {
        {&HoScene::onEnter, "enter"}, {&HoScene::onEntered, "entered"}, {&HoScene::onLeaving, "leaving"},
        {&HoScene::onLeave, "leave"}, {&HoScene::onOpen, "open"},       {&HoScene::onOpened, "opened"},
        {&HoScene::onClose, "close"}, {&HoScene::onClosed, "closed"},
    };
    HoInventoryItem key("key", &world.content);
    for (const Step& step : steps) {
        world.content.setHandItem(&key);
        (hall->*step.call)();
        world.tick();
        EXPECT_EQ(takePrinted(world), std::vector<std::string>{step.signal});
        EXPECT_EQ(world.content.handItem(), step.call == &HoScene::onLeave ? nullptr : &key)
            << step.signal << ": only leaving drops the item in hand";
        if (step.call == &HoScene::onEnter) {
            EXPECT_EQ(clock->currentTime, 0.0f) << "entering rewinds the animations";
            EXPECT_EQ(rug->currentTime, -20.0f) << "a time below 0 is left alone";
            EXPECT_EQ(clock->hoverLevel, 0.0f) << "pictures lose their hover highlight";
            EXPECT_EQ(rug->hoverLevel, 0.7f) << "an element without a picture has none to lose";
        }
    }
    world.tick();
    EXPECT_TRUE(world.messages.empty()) << "each signal fires once";
    world.content.setHandItem(nullptr);
}

TEST(HoSceneLifecycle, LeavingRunsTimedBlocksAndDropsElementCallbacksClosingRunsBoth)
{
    struct Case {
        void (HoScene::*step)();
        std::vector<std::string> printed;
    } cases[] = {
        {&HoScene::onLeave, {"late"}},
        {&HoScene::onClosed, {"late", "faded"}},
    };
    for (const Case& c : cases) {
        ContentWorld world;
        world.addGlobal();
        HoScene* hall = world.add("hall");
        world.files(hall, "O curtain\n",
                    "on go { after 5 { print late } }\n"
                    "on fade_done { print faded }\n");
        world.content.globalScene()->load();
        hall->load();
        hall->script->getSignal("go")->fireNext = true;
        world.tick();
        ASSERT_EQ(hall->script->timedClosures.count, 1);
        ESceneElement* curtain = hall->findElement("curtain");
        curtain->fadeEndClosure = ContentWorld::closureOf(hall, "fade_done");

        (hall->*c.step)();
        EXPECT_EQ(takePrinted(world), c.printed) << "at once, before any tick";
        EXPECT_EQ(hall->script->timedClosures.count, 0);
        EXPECT_EQ(curtain->fadeEndClosure, nullptr);
        EXPECT_FALSE(hall->leaving);
        world.tick(10);
        EXPECT_TRUE(world.messages.empty()) << "nothing runs twice";
    }
}

// A HUD element holds the completion block of an animation that a script of
// another scene started, while a task of a third scene (or of that same
// other scene) was current. Whichever of those scenes goes first, or when
// the animation is started again, the block runs at most once and nothing
// freed is touched (the fault shows under AddressSanitizer).
TEST(HoSceneLifecycle, ElementCallbacksOutliveTheScenesThatMadeOrRanThem)
{
    enum class Then { kRestart, kUnloadRoom, kEndThenUnloadRoom, kDropContent };
    struct Case {
        const char* what;
        const char* gameScript;
        const char* roomScript;
        Then then;
        std::vector<std::string> printed;
    };
    const char* globalAnimates = "fun anim_hud { animate hud::$gem 0 2 1 { print hud_done } }\n";
    const char* roomCalls = "task dust $lid { init { call &&anim_hud } }\n";
    const char* roomAnimates = "task dust $lid { init { animate hud::$gem 0 2 1 { print room_done } } }\n";
    const Case cases[] = {
        {"global function for the room's task, restarted", globalAnimates, roomCalls, Then::kRestart, {}},
        {"global function for the room's task, room unloaded", globalAnimates, roomCalls, Then::kUnloadRoom,
         {"hud_done"}},
        {"global function for the room's task, ended and queued, room unloaded", globalAnimates, roomCalls,
         Then::kEndThenUnloadRoom, {"hud_done"}},
        {"the room's own script, room unloaded", "", roomAnimates, Then::kUnloadRoom, {}},
        {"the room's own script, ended and queued, room unloaded", "", roomAnimates, Then::kEndThenUnloadRoom, {}},
        {"the room's own script, the content goes first", "", roomAnimates, Then::kDropContent, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentWorld world;
        HoScene* game = world.addGlobal(c.gameScript);
        HoScene* hud = world.add("hud");
        HoScene* room = world.add("room");  // deleted first when the content goes
        world.files(hud, "O gem\n", "");
        world.files(room, "O lid\n", c.roomScript);
        for (HoScene* scene : {game, hud, room})
            scene->load();
        ESceneElement* gem = hud->findElement("gem");
        ASSERT_NE(gem->animationEndClosure, nullptr) << world.allMessages();

        auto playOn = [&](int ticks) {
            for (int i = 0; i < ticks; ++i) {
                hud->tick();
                world.tick();
            }
        };
        switch (c.then) {
        case Then::kRestart:
            gem->startAnimation(0, -100, 1.0f, false, nullptr);
            room->unload();
            break;
        case Then::kUnloadRoom:
            room->unload();
            break;
        case Then::kEndThenUnloadRoom:
            while (gem->animationActive)
                hud->tick();
            ASSERT_EQ(hud->script->timedClosures.count, 1) << "the block waits for the next closure step";
            room->unload();
            break;
        case Then::kDropContent:
            break;
        }
        if (c.then != Then::kDropContent) {
            playOn(300);
            EXPECT_EQ(gem->animationEndClosure, nullptr);
        }
        EXPECT_EQ(takePrinted(world), c.printed);
    }
}

TEST(HoSceneLifecycle, ResourcesComeAndGoAcrossASceneTree)
{
    ContentWorld world;
    world.addGlobal();
    HoScene* harbor = world.add("harbor");
    HoScene* boat = world.add("zz_boat", harbor);   // a zoom zone: with its location
    HoScene* dock = world.add("dock", harbor);      // a gameplay scene of its own
    HoScene* menu = world.add("menu", harbor);      // an overlay
    HoScene* attic = world.add("attic", harbor);    // an overlay locked on open
    HoScene* mill = world.add("mill");              // the location harbor fades to
    HoScene* cellar = world.add("cellar");
    boat->isZoomZone = true;
    dock->isGameplay = true;
    for (HoScene* scene : {harbor, boat, dock, menu, attic, mill, cellar}) {
        std::string init = scene == attic ? "init { set #lock_on_open 1 }\n" : "";
        world.files(scene, "O thing\n", init + "on never { sound bell_" + scene->localName + " }\n");
    }
    world.content.globalScene()->load();
    harbor->load();
    mill->load();
    harbor->script->getVariable("#e_fade_to_scene")->value->setScene(mill);
    auto held = [&](const char* bell) { return world.seam.soundReferences(std::string("bell_") + bell); };

    harbor->loadResources();
    EXPECT_EQ(held("harbor"), 1);
    EXPECT_EQ(held("zz_boat"), 1) << "a zoom zone's sounds come with its location";
    EXPECT_EQ(held("menu"), 1) << "so do an overlay's";
    EXPECT_EQ(held("dock"), 0) << "a gameplay child holds its own";
    EXPECT_EQ(held("attic"), 0) << "a scene locked on open loads when opened";
    EXPECT_EQ(held("mill"), 1) << "the scene faded to loads with the scene";
    EXPECT_TRUE(harbor->resourcesHeld && boat->resourcesHeld && mill->resourcesHeld);
    EXPECT_EQ(harbor->fadeTargetScene, mill);

    harbor->unloadResources();
    for (const char* bell : {"harbor", "zz_boat", "menu", "mill"})
        EXPECT_EQ(held(bell), 0) << bell;
    EXPECT_FALSE(harbor->resourcesHeld || boat->resourcesHeld || mill->resourcesHeld);
    EXPECT_EQ(harbor->fadeTargetScene, nullptr);

    // The transition's target keeps what it holds.
    harbor->loadResources();
    world.content.setTransitionTarget(mill);
    harbor->unloadResources();
    EXPECT_EQ(held("mill"), 1);
    EXPECT_TRUE(mill->resourcesHeld);
    mill->unloadResources();
    world.content.setTransitionTarget(nullptr);

    // Locked on open: loaded on every opening, freed on every closing.
    // Otherwise opening holds nothing more, but loads an unloaded scene.
    for (int visit = 0; visit < 2; ++visit) {
        attic->onOpen();
        EXPECT_EQ(held("attic"), 1);
        attic->onClosed();
        EXPECT_EQ(held("attic"), 0);
    }
    boat->onOpen();
    EXPECT_EQ(held("zz_boat"), 0);
    EXPECT_FALSE(cellar->loaded);
    cellar->acquireResources();
    EXPECT_TRUE(cellar->loaded);
    EXPECT_EQ(held("cellar"), 0);

    // A scene of its own kind holds its resources from the first opening to
    // the release.
    mill->customSystemMode = true;
    mill->acquireResources();
    mill->acquireResources();
    EXPECT_EQ(held("mill"), 1);
    mill->releaseResources();
    EXPECT_EQ(held("mill"), 0);
    EXPECT_FALSE(mill->customResourcesHeld);

    // Unloading a tree gives back what it held, though nothing released it.
    harbor->loadResources();
    harbor->unload();
    for (const char* bell : {"harbor", "zz_boat", "menu"})
        EXPECT_EQ(held(bell), 0) << bell;
    EXPECT_FALSE(harbor->resourcesHeld || boat->resourcesHeld);
}

TEST(HoSceneLifecycle, AnElementLoadsItsInventoryItemAndReleasesItUnlessPicked)
{
    ContentWorld world;
    world.addGlobal();
    HoScene* attic = world.add("attic");  // locked on open: its destructor releases what it holds
    world.files(attic, "O key\nO lamp\n", "init { set #lock_on_open 1 }\n");
    world.content.globalScene()->load();
    attic->load();
    auto* key = new HoInventoryItem(internName("key"), &world.content);
    world.content.items().add(key);
    ESceneElement* element = attic->findElement("key");
    element->inventory.setInventoryItem(key);
    // An item the content does not list (its items go before its scenes
    // when it is destroyed) is left alone.
    HoInventoryItem stray(internName("lamp"), &world.content);
    attic->findElement("lamp")->inventory.setInventoryItem(&stray);

    attic->onOpen();
    EXPECT_TRUE(key->loaded);
    EXPECT_TRUE(stray.loaded);
    attic->onClosed();
    EXPECT_FALSE(key->loaded) << "not picked: released with the element";
    EXPECT_TRUE(stray.loaded) << "not the content's";

    key->pickedValue.setNumber(1.0f);
    attic->onOpen();
    EXPECT_TRUE(key->loaded);
    attic->onClosed();
    EXPECT_TRUE(key->loaded) << "picked: the bar shows it";

    // Destroyed with the scene open: the content frees the key before the
    // scene releases its element (a sanitizer build sees any late touch).
    key->pickedValue.setNumber(0.0f);
    attic->onOpen();
    stray.releaseResources();
    // The stray goes before the content: what keeps it lets go, as of any
    // item that goes.
    HoGoing going;
    going.addObject(&stray);
    world.content.sweepReferencesInto(going);
}

// An element and its clone each hold the item while loaded (drawn at
// run-time loading): whichever unloads first leaves the item loaded for the
// other, and the last one releases it. A picked item keeps the holds for the
// bar until it is used; an `inventory` changed while loaded gives back the
// item the load took.
TEST(HoSceneLifecycle, AnElementAndItsCloneEachHoldTheirInventoryItem)
{
    ContentWorld world;
    world.addGlobal();
    HoScene* attic = world.add("attic");
    world.files(attic, "O key\n", "");
    world.content.globalScene()->load();
    attic->load();
    auto* key = new HoInventoryItem(internName("key"), &world.content);
    world.content.items().add(key);
    ESceneElement* source = attic->findElement("key");
    source->inventory.setInventoryItem(key);
    ESceneElement* clone = attic->cloneElement(source, "key_copy");
    ASSERT_NE(clone, nullptr);

    for (bool cloneFirst : {true, false}) {
        SCOPED_TRACE(cloneFirst ? "the clone unloads first" : "the source unloads first");
        source->loadResources();
        clone->loadResources();
        EXPECT_EQ(key->resourceHolds(), 2);
        (cloneFirst ? clone : source)->unloadResources();
        EXPECT_TRUE(key->loaded) << "the other still holds it";
        EXPECT_EQ(key->resourceHolds(), 1);
        (cloneFirst ? source : clone)->unloadResources();
        EXPECT_FALSE(key->loaded);
        EXPECT_EQ(key->resourceHolds(), 0);
    }

    HoInventoryItem lamp(internName("lamp"), &world.content);
    source->loadResources();
    source->inventory.setInventoryItem(&lamp);
    source->unloadResources();
    EXPECT_FALSE(key->loaded) << "the item the load took goes back";
    EXPECT_FALSE(lamp.loaded);
    source->inventory.setInventoryItem(key);

    key->pickedValue.setNumber(1.0f);
    source->loadResources();
    clone->loadResources();
    source->unloadResources();
    clone->unloadResources();
    EXPECT_TRUE(key->loaded) << "picked: the bar shows it";
    key->use();
    EXPECT_FALSE(key->loaded) << "used: every hold goes";
    EXPECT_EQ(key->resourceHolds(), 0);

    // A room shown again after its item was used holds it only while
    // loaded; a room loaded before the use has nothing left to give back.
    for (int visit = 0; visit < 2; ++visit) {
        source->loadResources();
        source->unloadResources();
    }
    EXPECT_FALSE(key->loaded) << "used: released with the element";
    // Used twice (a script set it back meanwhile) while elements held it:
    // only the element loaded after the last use still holds it.
    ESceneElement* third = attic->cloneElement(source, "key_copy2");
    key->usedValue.setNumber(0.0f);
    source->loadResources();
    key->use();
    key->usedValue.setNumber(0.0f);
    clone->loadResources();
    key->use();
    third->loadResources();
    source->unloadResources();
    clone->unloadResources();
    EXPECT_TRUE(key->loaded) << "the element loaded after the last use still holds it";
    third->unloadResources();
    EXPECT_FALSE(key->loaded);
    EXPECT_EQ(key->resourceHolds(), 0);

    // One element loaded twice with a use between: only its load after the
    // use has a hold to give back.
    key->usedValue.setNumber(0.0f);
    source->loadResources();
    key->use();
    source->loadResources();
    clone->loadResources();
    source->unloadResources();
    source->unloadResources();
    EXPECT_TRUE(key->loaded) << "the clone still holds it";
    clone->unloadResources();
    EXPECT_FALSE(key->loaded);
    EXPECT_EQ(key->resourceHolds(), 0);
}

TEST(HoSceneLifecycle, ScenesFadingToEachOtherLoadOnce)
{
    ContentWorld world;
    world.addGlobal();
    HoScene* east = world.add("east");
    HoScene* west = world.add("west");
    for (HoScene* scene : {east, west})
        world.files(scene, "", std::string("on never { sound bell_") + scene->localName + " }\n");
    world.content.globalScene()->load();
    east->load();
    west->load();
    east->script->getVariable("#e_fade_to_scene")->value->setScene(west);
    west->script->getVariable("#e_fade_to_scene")->value->setScene(east);

    east->loadResources();
    EXPECT_EQ(world.seam.soundReferences("bell_east"), 1);
    EXPECT_EQ(world.seam.soundReferences("bell_west"), 1);
    east->unloadResources();
    EXPECT_EQ(world.seam.soundReferences("bell_east"), 0);
    EXPECT_EQ(world.seam.soundReferences("bell_west"), 0);
}

TEST(HoSceneLifecycle, SettlingBeforeASaveRunsPendingWorkSoonestFirst)
{
    ContentWorld world;
    world.addGlobal();
    HoScene* hall = world.add("hall");
    world.files(hall, "O door\nO lamp\nO far\nO idle\n",
                "on go { after 0.3 { print timed } }\n"
                "on door_done { print animation_end }\n"
                "on lamp_loop { print after_loop }\n"
                "on far_done { print far }\n");
    world.content.globalScene()->load();
    hall->load();
    hall->script->getSignal("go")->fireNext = true;
    world.tick();  // 30 ticks to go

    ESceneElement* door = hall->findElement("door");
    door->currentTime = 40.0f;
    door->animateTo = 50;  // 10 ticks to go
    door->animationEndClosure = ContentWorld::closureOf(hall, "door_done");
    ESceneElement* lamp = hall->findElement("lamp");
    lamp->trackEndTime = 100;
    lamp->currentTime = 180.0f;  // 20 ticks to the loop's end
    lamp->afterAnimatePending = true;
    lamp->afterAnimateClosure = ContentWorld::closureOf(hall, "lamp_loop");
    ESceneElement* far = hall->findElement("far");
    far->animateTo = 2000000000;  // beyond the horizon: never settled
    far->animationEndClosure = ContentWorld::closureOf(hall, "far_done");
    ESceneElement* idle = hall->findElement("idle");
    idle->afterAnimatePending = true;  // waits for a loop without a callback

    // The after callback is queued, then runs from the queue.
    EXPECT_EQ(hall->flushPendingCompletions(), 4);
    EXPECT_EQ(takePrinted(world), (std::vector<std::string>{"animation_end", "after_loop", "timed"}));
    EXPECT_FALSE(idle->afterAnimatePending);
    EXPECT_FALSE(lamp->afterAnimatePending);
    EXPECT_TRUE(hall->hasPendingElementCallbacks()) << "the far callback stays";
    EXPECT_NE(far->animationEndClosure, nullptr);
    EXPECT_EQ(hall->flushPendingCompletions(), 0);
}

TEST(HoSceneLifecycle, SettlingStopsWhenWorkKeepsMakingWork)
{
    ContentWorld world;
    world.addGlobal();
    HoScene* hall = world.add("hall");
    world.files(hall, "", "fun again { after 1 { call again } }\non go { call again }\n");
    world.content.globalScene()->load();
    hall->load();
    hall->script->getSignal("go")->fireNext = true;
    world.tick();
    ASSERT_EQ(hall->script->timedClosures.count, 1);

    EXPECT_EQ(hall->flushPendingCompletions(), HoScene::kMaxSettledCompletions);
    EXPECT_TRUE(world.hasMessage({"hall", "settling for a save"})) << world.allMessages();
    EXPECT_EQ(hall->script->timedClosures.count, 1) << "the last one is left pending";
}

TEST(HoSceneLifecycleThreads, SavedStateIsReadOnceTheWriterIsDone)
{
    ContentWorld world;
    world.addGlobal();
    HoScene* hall = world.add("hall");
    world.files(hall, "O door\n", "");
    world.content.setXmlArchive(std::make_unique<HoXmlArchive>(&world.content));
    HoXmlArchive* archive = world.content.xmlArchive();
    archive->beginSave("saves");
    pugi::xml_node globalCursor = archive->cursor;
    pugi::xml_document* saved = archive->loadSceneDocument("hall");
    saved->append_child("SceneState");
    archive->saving = true;
    world.content.globalScene()->load();

    KSystem::clearLog();
    hall->beingSaved.store(true);
    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        // The writer finishes the scene's document once the reader waits.
        while (KSystem::logText().find("Tryed loading while saving: hall") == std::string::npos)
            std::this_thread::yield();
        writerDone.store(true);
        hall->beingSaved.store(false, std::memory_order_release);
    });
    hall->load();
    writer.join();
    EXPECT_TRUE(writerDone.load()) << "the state was read after the writer finished";
    EXPECT_EQ(archive->sceneDocuments.count("hall"), 0u) << "the scene's document is freed";
    EXPECT_EQ(archive->cursor, globalCursor) << "the archive is back where it was";
    EXPECT_TRUE(archive->saving);
}
