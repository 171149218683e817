// What points into a scene's script from elsewhere goes when that script
// goes (its scene unloaded, a `goto_clean` replacing it, the content ending):
// events on elements of other scenes, closures those elements hold, and
// closures standing in the pending lists of other scenes' tasks. Left
// behind, they touch freed memory (shown under AddressSanitizer) or keep
// a live task from ever settling.
#include "SceneObjects/ContentWorld.h"

#include "Core/HoNameTable.h"
#include "Gameplay/HoContentGlobals.h"
#include "Saves/HoProfileSlot.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "Script/EScriptEvent.h"
#include "Script/ETaskInfo.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The global scene "game" and the scenes "hud", "hall" and "room" (registered
// last, so deleted first when the content goes), each with the element its
// name suggests.
struct LifetimeWorld : ContentWorld {
    LifetimeWorld(const std::string& gameScript, const std::string& hallScript, const std::string& roomScript,
                  const std::string& roomObjects = "O lid\n")
    {
        game = addGlobal(gameScript);
        files(game, "O flag\n", gameScript);
        hud = add("hud");
        files(hud, "O arrow\n", "");
        hall = add("hall");
        files(hall, "O door\n", hallScript + "on clean { goto_clean room }\n");
        room = add("room");
        files(room, roomObjects, roomScript);
        for (HoScene* scene : {game, hud, room, hall})
            scene->load();
    }

    void fire(HoScene* scene, const char* signalName)
    {
        scene->script->getSignal(signalName)->fireNext = true;
        tick();
    }

    // Ticks the content and the HUD's elements while the HUD is loaded.
    void play(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            if (hud->loaded)
                hud->tick();
            tick();
        }
    }

    HoScene* game = nullptr;
    HoScene* hud = nullptr;
    HoScene* hall = nullptr;
    HoScene* room = nullptr;
};

} // namespace

TEST(HoContentScriptLifetimes, EventsOnOtherScenesElementsGoWithTheirSignalsScript)
{
    enum class Then { kUnloadRoom, kCleanRoom, kUnloadHudThenRoom };
    const struct Case {
        const char* what;
        Then then;
    } cases[] = {
        {"the room unloaded", Then::kUnloadRoom},
        {"the room rebuilt by goto_clean", Then::kCleanRoom},
        {"the HUD unloaded first, then the room", Then::kUnloadHudThenRoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LifetimeWorld world("", "", "init { event sig hud::$arrow 0 }\n");
        ESceneElement* arrow = world.hud->findElement("arrow");
        ASSERT_EQ(arrow->scriptEvents.count, 1) << world.allMessages();
        // Its time stands at 0, so the event meets it on every tick.
        arrow->active.setNumber(0.0f);
        arrow->currentTime = 0.0f;
        world.hud->tick();
        ASSERT_TRUE(world.room->script->getSignal("sig")->fireNext) << "the event fires while its script lives";
        world.play(3);

        switch (c.then) {
        case Then::kUnloadRoom:
            world.room->unload();
            EXPECT_EQ(arrow->scriptEvents.count, 0);
            break;
        case Then::kCleanRoom: {
            HoScriptContext* old = world.room->script;
            world.fire(world.hall, "clean");
            ASSERT_NE(world.room->script, old);
            // The new script's `init` sets its own event; the old one's is gone.
            ASSERT_EQ(arrow->scriptEvents.count, 1);
            EXPECT_EQ(arrow->scriptEvents[0]->signal->context, world.room->script);
            break;
        }
        case Then::kUnloadHudThenRoom:
            world.hud->unload();
            EXPECT_EQ(world.room->script->signalEvents.count, 0) << "the freed element's event left the script";
            world.room->unload();
            break;
        }
        world.play(3);
    }
}

// A room task leaves a completion block on an element of the global scene,
// deleted last when the content goes: the script `goto_clean` retired must
// not leave it pointing at the room, deleted before.
TEST(HoContentScriptLifetimes, ClosuresOfARetiredScriptHeldElsewhereOutliveTheContentsScenes)
{
    auto world = std::make_unique<LifetimeWorld>(
        "", "",
        "task dust $lid { init {\n"
        " add ##inits 1\n"
        " if ##inits = 1 { after_animate_fx game::$flag { print flag_done } }\n"
        "} }\n");
    ESceneElement* flag = world->game->findElement("flag");
    ASSERT_NE(flag->afterAnimateClosure, nullptr) << world->allMessages();

    world->fire(world->hall, "clean");
    ASSERT_EQ(world->global("##inits"), 2.0f) << "the room was rebuilt";
    ASSERT_NE(flag->afterAnimateClosure, nullptr) << "the element keeps what it holds";
    EXPECT_EQ(flag->afterAnimateClosure->context, nullptr) << "cut loose: it runs nothing of the retired script";

    world.reset();  // the content goes, the room before the game
}

// A hall task calls room functions that wait, for a time and for a signal:
// the waits stand in the hall task's pending list. When `goto_clean` retires
// the room's script, which never ticks again, they go and the hall settles
// (so its scene is saved again).
TEST(HoContentScriptLifetimes, ARetiredScriptsClosuresLeaveTheTasksOfOtherScenes)
{
    LifetimeWorld world("", "task walk $door { init {\n call room:arm\n call room:hold\n} }\n",
                        "fun arm { after 1 { print armed } }\nfun hold { wait never { print met } }\n");
    ASSERT_TRUE(world.hall->script->isBusy()) << world.allMessages();
    ASSERT_EQ(world.room->script->timedClosures.count, 1);
    ASSERT_EQ(world.room->script->waitClosures.count, 1);

    world.fire(world.hall, "clean");
    EXPECT_FALSE(world.hall->script->isBusy());
    world.play(150);
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
}

// The room waits on a hall signal, which stands marked as awaited: the mark
// keeps the hall busy (and unsaved) until the signal fires. When the room's
// script goes, its wait goes, and so does the mark.
TEST(HoContentScriptLifetimes, ARetiredScriptsWaitsOnOtherScenesSignalsLeaveThemIdle)
{
    LifetimeWorld world("", "",
                        "init {\n add ##inits 1\n if ##inits = 1 { wait hall:ring { print rung } }\n}\n");
    ASSERT_TRUE(world.hall->script->isBusy()) << world.allMessages();

    world.fire(world.hall, "clean");
    ASSERT_EQ(world.global("##inits"), 2.0f) << "the room was rebuilt";
    EXPECT_FALSE(world.hall->script->isBusy());
    world.fire(world.hall, "ring");
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
}

// A hall task calls a room function that rebuilds the room and then goes on
// to wait: the retired script finishing the function makes no closures,
// which would stand in the hall task's pending list for good.
TEST(HoContentScriptLifetimes, ARetiredScriptFinishingItsCommandMakesNoClosuresOrEvents)
{
    LifetimeWorld world("",
                        "task walk $door { init { call room:reset } }\n",
                        "fun reset {\n goto_clean room\n after 1 { print late }\n"
                        " wait never { print met }\n event sig hud::$arrow 0\n}\n");
    ASSERT_NE(world.room->script, nullptr);
    EXPECT_FALSE(world.hall->script->isBusy()) << world.allMessages();
    EXPECT_EQ(world.hud->findElement("arrow")->scriptEvents.count, 0);
    world.play(150);
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
}

// A room's script moves a HUD element with a per-tick and a finish function
// of its own, then the room goes (unloaded as at a lazy switch, or rebuilt
// by `goto_clean`). The effect goes on moving the element, but calls
// nothing of the script that went: its functions were freed (shown under
// AddressSanitizer) or belong to a retired script that runs nothing more.
TEST(HoContentScriptLifetimes, EffectsOnOtherScenesElementsDropCallbacksIntoAScriptThatGoes)
{
    for (bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "the room rebuilt by goto_clean" : "the room unloaded");
        LifetimeWorld world("", "",
                            "fun each { add ##ticks 1 }\nfun done { add ##done 1 }\n"
                            "on go { effect_move hud::$arrow 600 400 0 30 &each &done }\n");
        ESceneElement* arrow = world.hud->findElement("arrow");
        world.fire(world.room, "go");
        ASSERT_EQ(arrow->effects.count, 1) << world.allMessages();
        world.play(3);
        const float ticks = world.global("##ticks");
        ASSERT_GT(ticks, 0.0f) << "the effect calls back while its script lives";

        if (rebuilt)
            world.fire(world.hall, "clean");
        else
            world.room->unload();
        const float x = arrow->x.numberOr(0.0f);
        world.play(5);
        EXPECT_EQ(world.global("##ticks"), ticks) << "nothing of the script that went runs";
        EXPECT_NE(arrow->x.numberOr(0.0f), x) << "the effect still moves the element";
        world.play(3000);
        EXPECT_EQ(world.global("##done"), -1.0f);
        EXPECT_EQ(arrow->effects.count, 0) << "it ended at its time";
    }
}

// What a room's script still had timed runs as the room unloads, with the
// room still the script's own: a command looking the room's script up by its
// scene finds it.
TEST(HoContentScriptLifetimes, TimedClosuresAnUnloadRunsStillFindTheirScenesScript)
{
    LifetimeWorld world("", "", "init {\n set #count 7\n after 100000 { set ##seen ::#count }\n}\n");
    world.play(2);
    ASSERT_EQ(world.global("##seen"), -1.0f) << world.allMessages();
    world.room->unload();
    EXPECT_EQ(world.global("##seen"), 7.0f) << world.allMessages();
}

namespace {

// Notes, as its rebuild starts over, whether it still holds settings read
// from the script that went.
class SettingsNotingScene : public HoScene {
public:
    using HoScene::HoScene;
    void startGameStateOver() override
    {
        heldOldSettings = noHud != nullptr || backgroundMusic != nullptr || openTime != nullptr;
    }
    bool heldOldSettings = false;
};

} // namespace

// A `goto_clean` lets go of the settings the scene read from its old script
// as the script goes, not only when the rebuild's setup reads them again.
TEST(HoContentScriptLifetimes, ARebuiltSceneLetsGoOfTheSettingsOfItsOldScript)
{
    ContentWorld world;
    world.addGlobal("on clean { goto_clean room }\n");
    auto* room = world.add<SettingsNotingScene>("room");
    world.files(room, "O lid\n", "");
    world.content.globalScene()->load();
    room->load();
    ASSERT_NE(room->noHud, nullptr);
    world.content.globalScene()->script->getSignal("clean")->fireNext = true;
    world.tick();
    ASSERT_NE(room->noHud, nullptr) << "the rebuild's setup read them from the new script";
    EXPECT_FALSE(room->heldOldSettings);
}

// A global array gets slots of the room's pool in several ways: written
// through a room variable holding it, shared with a room list by
// `map_array`, written through a room function's formal, or aliased by a
// room variable "$x_07". When the room goes, the array keeps what those
// slots held (copied into the game scene), and the hall reads it.
TEST(HoContentScriptLifetimes, AGlobalArrayKeepsTheSlotsARoomGaveIt)
{
    const struct Case {
        const char* what;
        const char* roomScript;
    } cases[] = {
        {"written through a room variable", "init {\n set #x ##arr\n set #x[7] 5\n}\n"},
        {"shared with a room list by map_array",
         "fun all %v %keep { set %keep 1 }\ninit {\n set #list[7] 5\n map_array ##arr #list &all\n}\n"},
        {"written through a formal", "fun fill %p { set %p[7] 5 }\ninit { call fill ##arr }\n"},
        {"aliased by a room variable", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LifetimeWorld world("init { set ##arr[0] 1 }\n", "on look { set ##seen ##arr[7] }\n", c.roomScript);
        if (c.roomScript[0] == '\0') {
            // An alias made at run time, as a name read from a value makes it.
            HoScriptContext* room = world.room->script;
            room->getVariable("#x")->value->setArray(world.game->script->getVariable("##arr")->value->getArray());
            room->getVariable("#x_07")->value->setNumber(5.0f);
        }
        world.fire(world.hall, "look");
        ASSERT_EQ(world.global("##seen"), 5.0f) << world.allMessages();
        world.game->script->getVariable("##seen")->value->setNone();

        world.room->unload();
        world.tick();  // the end of the frame frees the room's old state
        world.fire(world.hall, "look");
        EXPECT_EQ(world.global("##seen"), 5.0f);
    }
}

// A profile variable given an element or a list of the room: when the room
// goes, the element becomes none and the list's contents stay in the
// profile, which then writes them into the profiles list.
TEST(HoContentScriptLifetimes, AProfileKeepsNothingOfARoomThatGoesButItsListsContents)
{
    LifetimeWorld world("", "",
                        "on keep {\n set #&kept $lid\n set #list[0] 3\n set #list[1] 4\n set #list[2] #list\n"
                        " set #&list #list\n}\n");
    HoProfileSlot& slot = world.content.profileSlot(2);
    world.content.bindProfileVariables(slot);
    world.fire(world.room, "keep");
    auto value = [&slot](const char* name) -> EValue& { return *slot.variables.find(lookupName(name))->value; };
    ASSERT_EQ(value("#&kept").type, vtElement) << world.allMessages();
    ASSERT_EQ(value("#&list").type, vtArray);

    world.room->unload();
    world.tick();

    EXPECT_TRUE(value("#&kept").isNone());
    EValueArray* list = value("#&list").getArray();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 3);
    EXPECT_EQ(list->items[0]->numberOr(0), 3.0f);
    EXPECT_EQ(list->items[1]->numberOr(0), 4.0f);
    EXPECT_EQ(list->items[2]->getArray(), list) << "the list that held itself holds its copy";
    HoSaveStream out;
    out.beginWrite();
    EXPECT_TRUE(slot.serializeBinary(out));
    pugi::xml_document document;
    HoXmlArchive archive(&world.content);
    archive.saving = true;
    archive.cursor = document.append_child("PROFILE");
    EXPECT_TRUE(slot.serializeXml(archive));
}

// The hall rebuilds the room in the middle of a tick's main-block pass: the
// room's old script, collected for that pass before, runs nothing of it (its
// top-level commands run every tick the content is not blocked).
TEST(HoContentScriptLifetimes, AScriptRetiredEarlierInAPassRunsNothingMoreOfIt)
{
    LifetimeWorld world("", "", "add ##ticks 1\n");
    world.play(2);
    const float ticks = world.global("##ticks");
    ASSERT_EQ(ticks, 2.0f) << world.allMessages();
    world.fire(world.hall, "clean");
    EXPECT_EQ(world.global("##ticks"), ticks);
}

// What an unloading room still had timed runs first, while the room is
// whole: the effects it starts on the lid go with the room's effects, and
// its clone with the room. Run after the effects went, a shine stayed on the
// lid and gave it back its look as the room's pools were freed, its picture
// already gone (shown by the undefined-behaviour sanitizer).
TEST(HoContentScriptLifetimes, TimedClosuresAnUnloadRunsMakeNothingThatOutlivesTheRoom)
{
    ContentWorld world;
    world.addGlobal();
    HoScene* room = world.add("room");
    world.files(room, "O lid:lid.png\nI lid.png\nW 100\nH 50\n",
                "init { after 100000 {\n effect_ghostout $lid 1 { }\n effect_shine $lid 1 1 1\n"
                " clone_element $lid lid_copy\n set ##ran 1\n} }\n");
    world.content.globalScene()->load();
    room->load();
    world.tick();
    room->unload();
    EXPECT_EQ(world.global("##ran"), 1.0f) << world.allMessages();
    world.tick(3);
}

namespace {

int printed(const LifetimeWorld& world, const std::string& text)
{
    int count = 0;
    for (const std::string& message : world.messages)
        count += message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

} // namespace

// A room's action hooked on a HUD element, or a task of the room or of the
// hall, leaves a block pending in the room's script (timed, or waiting for a
// signal); a `goto_clean` retires that script. Its blocks never run, and
// nothing of it holds the content busy past the rebuild's own transition:
// pointer hooks answer again as soon as the fade into the rebuilt room ends.
TEST(HoContentScriptLifetimes, ARetiredScriptsHooksOnOtherScenesElementsAndPendingBlocksRunNoMore)
{
    const std::string hook = "action ring hud::$arrow {\n init { enable }\n on_click {\n  add ##rings 1\n";
    const struct Case {
        const char* what;
        std::string hallScript;
        std::string roomScript;
        bool clickFirst; // the hook's first click leaves the pending block
    } cases[] = {
        {"nothing pending", "", hook + " }\n}\n", true},
        {"a blocking after in the hook", "", hook + "  if ##rings = 1 { after 0.3 { add ##late 1 } }\n }\n}\n", true},
        {"a signal wait in the hook", "", hook + "  if ##rings = 1 { wait never { add ##late 1 } }\n }\n}\n", true},
        {"a blocking after in a room task", "",
         hook + " }\n}\ntask dust $lid { init {\n add ##inits 1\n if ##inits = 1 { after 0.3 { add ##late 1 } }\n} }\n",
         false},
        {"a signal wait in a room task", "",
         hook + " }\n}\ntask dust $lid { init {\n add ##inits 1\n if ##inits = 1 { wait never { add ##late 1 } }\n} }\n",
         false},
        {"a blocking after of a room function in a hall task", "task walk $door { init { call room:arm } }\n",
         hook + " }\n}\nfun arm { after 0.3 { add ##late 1 } }\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LifetimeWorld world("", c.hallScript, c.roomScript);
        ESceneElement* arrow = world.hud->findElement("arrow");
        auto click = [&] {
            world.content.pointer().clickedElement = arrow;
            world.tick();
            world.content.pointer().clickedElement = nullptr;
        };
        if (c.clickFirst) {
            click();
            ASSERT_EQ(world.global("##rings"), 1.0f) << world.allMessages();
        }
        HoScriptContext* old = world.room->script;

        world.fire(world.hall, "clean");
        ASSERT_NE(world.room->script, old) << "the room was rebuilt";
        // The rebuild goes to the room, and that transition holds the
        // content as every goto does: its switch, then the room's fade-in
        // (half a second unless the room says otherwise), made one tick long
        // here. The busy flags tell the tick before, so the content is idle
        // two ticks after the goto. A blocking `after` of the old script adds
        // two: the switch waits while the content was busy beyond the
        // transition, and the `after` still counted in the tick before the
        // goto and in the goto's own tick, before the goto retired it. After
        // that the retired script adds nothing.
        world.room->openTime->setNumber(0.01f);
        constexpr int kTransitionTicks = 4;
        int ticks = 0;
        while (world.content.isBusy() || world.content.transitionState() != HoContent::kTransitionIdle) {
            ASSERT_LT(ticks, kTransitionTicks) << "busy past the rebuild's transition";
            world.tick();
            ++ticks;
        }
        click();
        EXPECT_EQ(world.global("##rings"), c.clickFirst ? 2.0f : 1.0f) << "the new script's hook, not the retired one's too";
        world.play(60);
        EXPECT_EQ(world.global("##late"), -1.0f) << "the retired script's pending block never ran";
        EXPECT_FALSE(world.content.isBusy());
    }
}

// A content hook is a function of the game scene's script: when `goto_clean`
// retires that script, the hook is bound to the new script's function, and
// a call runs it once.
TEST(HoContentScriptLifetimes, AContentHookOfARetiredScriptIsBoundToItsSuccessor)
{
    LifetimeWorld world("fun on_invalid_use { print invalid }\n", "on clean_game { goto_clean game }\n", "");
    world.content.bindScriptGlobals();
    HoContentGlobals& globals = world.content.globals();
    ASSERT_NE(globals.onInvalidUse, nullptr);
    HoScriptContext* old = world.game->script;

    world.fire(world.hall, "clean_game");
    ASSERT_NE(world.game->script, old) << "the game scene was rebuilt";
    ASSERT_NE(globals.onInvalidUse, nullptr);
    EXPECT_EQ(globals.onInvalidUse->context, world.game->script);
    globals.onInvalidUse->call(true, nullptr);
    EXPECT_EQ(printed(world, "invalid"), 1) << world.allMessages();
    world.play(3);
}

// A loop body that retires its own script (a `goto_clean` of its scene,
// directly or from a function it calls), or the scene whose group it walks,
// is its last pass: nothing more runs, nothing is rebuilt again, and nothing
// of the scene that went is stored. A `while` ends without spinning to its
// limit.
TEST(HoContentScriptLifetimes, ALoopEndsWithThePassThatRetiredItsScript)
{
    const struct Case {
        const char* what;
        const char* roomScript;
        const char* hallScript = "";  // when given, the hall runs the loop
    } cases[] = {
        {"for", "on go { for #i 1 3 {\n add ##passes 1\n goto_clean room\n set ##kept $lid\n} }\n"},
        {"for, rebuilding from a function it calls",
         "fun reset { goto_clean room }\non go { for #i 1 3 {\n add ##passes 1\n call reset\n set ##kept $lid\n} }\n"},
        {"for counting down", "on go { for #i 3 1 -1 {\n add ##passes 1\n goto_clean room\n} }\n"},
        {"while", "on go { while ##passes < 3 {\n add ##passes 1\n goto_clean room\n} }\n"},
        {"for_each over another scene's group", "",
         "on go { for_each #v room::$$g {\n add ##passes 1\n goto_clean room\n set ##kept #v\n} }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LifetimeWorld world("", c.hallScript, std::string("init { add ##inits 1 }\n") + c.roomScript,
                            "O lid\nO box\nC g\nc lid\nc box\n");
        world.fire(*c.hallScript != 0 ? world.hall : world.room, "go");
        EXPECT_EQ(world.global("##passes"), 1.0f) << world.allMessages();
        EXPECT_EQ(world.global("##inits"), 2.0f) << "rebuilt once";
        EXPECT_EQ(printed(world, "while stopped"), 0) << world.allMessages();
        world.tick();  // the old room is freed
        EXPECT_TRUE(world.game->script->getVariable("##kept")->value->isNone());
    }
}

// The hall walks the room's list, and its body rebuilds the room: the list
// it walked went with the old script, so the walk ends there rather than
// hand the body elements of the room that went.
TEST(HoContentScriptLifetimes, AForEachOverAnotherScenesListEndsWhenTheListGoes)
{
    LifetimeWorld world("",
                        "on walk { for_each #v room::#list {\n add ##passes 1\n goto_clean room\n"
                        " set ##last #v\n} }\n",
                        "init {\n set #list[0] $lid\n set #list[1] $lid\n}\n");
    world.fire(world.hall, "walk");
    EXPECT_EQ(world.global("##passes"), 1.0f) << world.allMessages();
    world.tick();  // the old room is freed
    EXPECT_TRUE(world.game->script->getVariable("##last")->value->isNone());
}

// A global array holds slots the room lent it. The hall's comparator or
// filter rebuilds the room on its first call: the sweep moves the lent slots
// into the game scene, and the sort and the map go on with those, keeping
// nothing of the room's pool (freed at the end of the frame, where a slot
// written back from before the call would lead).
TEST(HoContentScriptLifetimes, SortAndMapGoOnWithTheSlotsASweepMoved)
{
    const std::string once = " add ##calls 1\n if ##calls = 1 { goto_clean room }\n";
    const struct Case {
        const char* signal;
        float expected[3];  // ##arr[0..2] after a sort, ##small[0..1] after a map
    } cases[] = {
        {"sort", {2.0f, 5.0f, 9.0f}},
        {"map", {5.0f, 2.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        LifetimeWorld world("init { set ##arr[0] 9 }\n",
                            "fun before %a %b %r {\n" + once + " set %r 0\n if %a < %b { set %r 1 }\n}\n" +
                                "fun keep %v %k {\n" + once + " set %k 0\n if %v < 8 { set %k 1 }\n}\n" +
                                "on sort {\n sort_array ##arr &before\n set ##out ##arr\n}\n"
                                "on map { map_array ##out ##arr &keep }\n"
                                "on look {\n set ##o0 ##out[0]\n set ##o1 ##out[1]\n set ##o2 ##out[2]\n}\n",
                            "init {\n set #x ##arr\n set #x[1] 5\n set #x[2] 2\n}\n");
        world.fire(world.hall, c.signal);
        ASSERT_GT(world.global("##calls"), 1.0f) << world.allMessages();
        world.tick();  // the old room is freed
        world.fire(world.hall, "look");
        EXPECT_EQ(world.global("##o0"), c.expected[0]);
        EXPECT_EQ(world.global("##o1"), c.expected[1]);
        EXPECT_EQ(world.global("##o2"), c.expected[2]);
    }
}

// The hall maps or sorts the room's array with a function that rebuilds the
// room: the array in its place afterwards is another one, so the command
// stops, writes nothing rather than mix the new array's slots into the old
// one's order or choices, and says so in one line.
TEST(HoContentScriptLifetimes, AMapOrSortStopsWhenItsSourceArrayIsReplaced)
{
    const struct Case {
        const char* command;
        const char* said;
    } cases[] = {
        {"map_array ##out room::#arr &keep", "map_array stopped: its source array went"},
        {"sort_array room::#arr &before\n set ##out 1", "sort_array stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        LifetimeWorld world("",
                            "fun keep %v %k {\n add ##calls 1\n if ##calls = 1 { goto_clean room }\n set %k 1\n}\n"
                            "fun before %a %b %r {\n add ##calls 1\n if ##calls = 1 { goto_clean room }\n"
                            " set %r 1\n}\n"
                            "on go {\n " + std::string(c.command) + "\n}\n",
                            "init {\n set #arr[0] 1\n set #arr[1] 2\n set #arr[2] 3\n}\n");
        world.fire(world.hall, "go");
        EXPECT_EQ(world.global("##calls"), 1.0f) << world.allMessages();
        EXPECT_EQ(printed(world, c.said), 1) << world.allMessages();
        if (c.command[0] == 'm') {
            EXPECT_TRUE(world.game->script->getVariable("##out")->value->isNone());
        }
        world.play(2);
    }
}

// A loop variable gets its old value back after the loop, except what the
// loop retired: a variable that held a room element before a loop that
// rebuilt the room is none afterwards, not the element that went.
TEST(HoContentScriptLifetimes, ARestoredValueIsNotAnElementTheBodyRetired)
{
    const struct Case {
        const char* what;
        const char* hallScript;
    } cases[] = {
        {"for", "on go {\n set #v room::$lid\n for #v 1 2 { goto_clean room }\n"
                " if_element #v { set ##held 1 } else { set ##held 2 }\n}\n"},
        {"for_each", "on go {\n set #v room::$lid\n set #l[0] 1\n for_each #v #l { goto_clean room }\n"
                     " if_element #v { set ##held 1 } else { set ##held 2 }\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LifetimeWorld world("", c.hallScript, "");
        world.fire(world.hall, "go");
        EXPECT_EQ(world.global("##held"), 2.0f) << world.allMessages();
        EXPECT_TRUE(world.hall->script->getVariable("#v")->value->isNone()) << "not the retired element";
        world.play(2);
    }
}

// A function of one script cannot take a task of another as its own: the
// call would make that task current after a rebuild of its scene freed it.
TEST(HoContentScriptLifetimes, ATaskFunctionOfAnotherScriptsTaskIsRefused)
{
    LifetimeWorld world("", "task walk $door { }\n",
                        "fun @hall:walk.go { add ##went 1 }\non keep { set ##go @hall:walk.go }\n");
    EXPECT_EQ(printed(world, "Error in script room, line 1: A task-function must belong to a task of its own script"), 1)
        << world.allMessages();
    HoScriptTask* walk = world.hall->script->getTask("walk");
    EXPECT_EQ(walk->properties.findValue("go", false), nullptr) << "nothing was bound";
    world.fire(world.hall, "clean");
    world.play(3);
}

// A script declares only functions of its own: bound to a room's body, a
// function of the game script or the hall kept calling that body after a
// lazy unload freed it (shown under AddressSanitizer), and made a room task
// that went its own. Refused, the function keeps its own declaration.
TEST(HoContentScriptLifetimes, AFunctionOfAnotherScriptIsNotDeclared)
{
    const struct Case {
        const char* roomScript;
        const char* said;
        bool hallOwns;  // else the game script owns the function
    } cases[] = {
        {"fun &&helper { add ##room 1 }\n", "line 1: A function of another script cannot be declared here: game:helper",
         false},
        {"fun game:helper { add ##room 1 }\n", "line 1: A function of another script cannot be declared here", false},
        {"task dust $lid {\n fun &&helper { add ##room 1 }\n}\n", "line 2: A function of another script", false},
        {"fun hall:helper { add ##room 1 }\n", "line 1: A function of another script cannot be declared here: hall:helper",
         true},
    };
    const std::string owner = "fun helper { add ##own 1 }\non go { call helper }\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roomScript);
        LifetimeWorld world(c.hallOwns ? "" : owner, c.hallOwns ? owner : "", c.roomScript);
        EXPECT_EQ(printed(world, std::string("Error in script room, ") + c.said), 1) << world.allMessages();
        world.room->unload();
        world.tick();  // the room's script is freed
        world.fire(c.hallOwns ? world.hall : world.game, "go");
        EXPECT_EQ(world.global("##own"), 1.0f) << "the function's own body";
        EXPECT_EQ(world.global("##room"), -1.0f);
        EXPECT_EQ(world.content.currentTask(), nullptr);
    }
}

// A `call` whose lazy load of the function's scene retires the caller (the
// loaded scene's init rebuilds the caller's scene) ends there: a retired
// script runs nothing more, its calls included. The room rebuilt while the
// hall is away compiles its call to the hall's function before the hall's
// script is read, so the call itself loads the hall.
TEST(HoContentScriptLifetimes, ACallWhoseLoadRetiredItsCallerCallsNothing)
{
    LifetimeWorld world("on clean_room { goto_clean room }\n",
                        "init {\n if ##armed = 1 { goto_clean room }\n}\nfun helper %n { add ##calls %n }\n",
                        "on go {\n set ##armed 1\n call hall:helper 1\n}\n");
    world.hall->unload();
    world.fire(world.game, "clean_room");
    HoScriptContext* old = world.room->script;
    world.fire(world.room, "go");
    ASSERT_TRUE(world.hall->loaded) << world.allMessages();
    ASSERT_NE(world.room->script, old) << "the room was rebuilt";
    EXPECT_EQ(world.global("##calls"), -1.0f);
    world.play(3);
}

// A hook block that retires its own script (a `goto_clean` of its scene)
// leaves its old task as it was: no false report that the task ended in a
// bad state, and no state digit written into the scene's task record, which
// the rebuilt task has bound by then.
TEST(HoContentScriptLifetimes, AHookThatRetiredItsScriptLeavesItsOldTaskUnsettled)
{
    for (const char* kind : {"task", "action"}) {
        SCOPED_TRACE(kind);
        LifetimeWorld world("", "",
                            std::string(kind) + " open $lid {\n init { enable }\n on_click {\n goto_clean room\n"
                                                " complete\n }\n}\n");
        auto* record = new ETaskInfo();  // the scene owns it
        record->name = internName("open");
        record->state = "0";
        world.room->tasks.add(record);
        world.room->script->bindTaskInfos();
        HoScriptContext* old = world.room->script;

        world.content.pointer().clickedElement = world.room->findElement("lid");
        world.tick();
        world.content.pointer().clickedElement = nullptr;
        ASSERT_NE(world.room->script, old) << "the room was rebuilt";
        EXPECT_EQ(world.room->script->getTask("open")->taskInfo, record);
        EXPECT_EQ(printed(world, "is invalid"), 0) << world.allMessages();
        EXPECT_EQ(record->state, "3") << "the old task's last state, written before its script went";
        world.play(3);
    }
}

// What the engine put aside across a call into a script is given back only
// while it stands: an `on_end_move` hook or a function that rebuilds the
// room leaves neither the room's old task current nor its old element as
// the one whose drag ended.
TEST(HoContentScriptLifetimes, ACallThatRetiredItsCallerGivesNothingOfItBack)
{
    enum class Call { kEndMoveHooks, kFunction, kFunctionCallingAnother, kFunctionCallingItself };
    const struct Case {
        const char* what;
        Call call;
    } cases[] = {
        {"the on_end_move hooks", Call::kEndMoveHooks},
        {"a global function", Call::kFunction},
        {"a room function calling a global one", Call::kFunctionCallingAnother},
        // Its calls run in place, with its body the special block already.
        {"a room function calling itself", Call::kFunctionCallingItself},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LifetimeWorld world("fun reset { goto_clean room }\n", "",
                            "action drag $lid {\n init { enable }\n on_end_move {\n add ##ends 1\n goto_clean room\n }\n"
                            "}\naction dust $lid { init { enable } }\nfun go { call game:reset }\n"
                            "fun down %n {\n if %n > 0 {\n sub %n 1\n call down %n\n add ##ends 1\n } else {\n"
                            " goto_clean room\n }\n}\n");
        HoScriptContext* old = world.room->script;
        ESceneElement* lid = world.room->findElement("lid");
        HoScriptTask* dust = old->getTask("dust");
        old->setCurrentTask(dust);  // the command that ended the drag runs in its own task
        world.content.pointer().dragEndedElement = lid;
        switch (c.call) {
        case Call::kEndMoveHooks:
            lid->runEndMoveHooks();
            EXPECT_EQ(world.global("##ends"), 1.0f) << world.allMessages();
            break;
        case Call::kFunction:
            world.game->script->getFunction("reset")->call(true, nullptr);
            break;
        case Call::kFunctionCallingAnother:
            old->getFunction("go")->call(true, nullptr);
            break;
        case Call::kFunctionCallingItself: {
            EValue depth = EValue::makeNumber(3.0f);
            old->getFunction("down")->callWithArgument(&depth);
            EXPECT_EQ(world.global("##ends"), -1.0f) << "never set: no caller ran on after the rebuild";
            break;
        }
        }
        ASSERT_NE(world.room->script, old) << "the room was rebuilt";
        EXPECT_EQ(world.content.currentTask(), nullptr);
        EXPECT_EQ(world.content.currentSpecialBlock(), nullptr);
        EXPECT_EQ(world.content.pointer().dragEndedElement, nullptr);
        EXPECT_EQ(world.game->script->currentTaskValue()->getTask(), nullptr);
        world.play(3);
    }
}

// A room's compiled `##arr[i]` word is the room's own record: a rebuild of
// the game scene frees the game's old script, and the room still reads the
// global array through its word (freed with the game's script, it was read
// after the free: shown under AddressSanitizer).
TEST(HoContentScriptLifetimes, AWordIndexingAGlobalArrayOutlivesARebuildOfTheGameScene)
{
    LifetimeWorld world("init { set ##arr[0] 4 }\n", "on clean_game { goto_clean game }\n",
                        "on look {\n set #i 0\n set ##seen ##arr[#i]\n set ##seen2 ##arr[0]\n}\n");
    world.fire(world.room, "look");
    ASSERT_EQ(world.global("##seen"), 4.0f) << world.allMessages();
    HoScriptContext* old = world.game->script;
    world.fire(world.hall, "clean_game");
    ASSERT_NE(world.game->script, old) << "the game scene was rebuilt";
    world.tick();  // the game's old script is freed
    world.fire(world.room, "look");
    EXPECT_EQ(world.global("##seen"), 4.0f);
    EXPECT_EQ(world.global("##seen2"), 4.0f);
}
