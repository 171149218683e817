// Scene navigation and inventory commands through small scripts: what they
// hand to the content (a content that writes the calls down), the inventory
// values they change, their errors, and `goto_clean`'s rebuild from files.
#include "SceneWorld.h"

#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryItem.h"
#include "Saves/HoXmlArchive.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptContext.h"
#include "Support/FixtureTickContent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A content that records the operations the commands call.
class RecordingContent : public FixtureTickContent<> {
public:
    // The overrides below fill this by position inside braces, so the order of the fields matters:
    // a field put in the middle would shift the values of the calls after it. Fields an operation
    // leaves out keep their defaults, so a test can read a null scene or element as "none was
    // handed over".
    struct Call {
        std::string operation;
        HoScene* scene = nullptr;
        ESceneElement* element = nullptr;
        int number = 0;  // transparent, duration or kind
        HoInventoryItem* item = nullptr;
        HoScriptSignal* signal = nullptr;
        EValue* result = nullptr;
    };

    RecordingContent() : FixtureTickContent(nullptr, internName("main"), internName("main")) {}

    // Only written down, not passed to the base class, so the scene does not change and one room
    // can run several navigation commands in a row.
    void gotoScene(HoScene* scene, ESceneElement* entry) override { calls.push_back({"goto", scene, entry}); }
    void openScene(HoScene* scene, ESceneElement* opener, bool transparent) override
    {
        calls.push_back({"open", scene, opener, transparent ? 1 : 0});
    }
    void closeScene(HoScene* scene, int duration) override { calls.push_back({"close", scene, nullptr, duration}); }
    void closeMiniScenes() override { calls.push_back({"close_all"}); }
    // Unlike the other overrides this one also runs the real check, because the caller reads the
    // answer from `result`. The call is recorded first, with the address of the value, so a test
    // can compare it with the script variable.
    void checkLocationTasks(EValue* result, HoScene* scene) override
    {
        calls.push_back({"check", scene, nullptr, 0, nullptr, nullptr, result});
        HoContent::checkLocationTasks(result, scene);
    }
    // No animation runs here, so the `landed` signal is only recorded and nothing in this class
    // fires it.
    void startPickingAnimation(int kind, ESceneElement* element, HoInventoryItem* item,
                               HoScriptSignal* landed) override
    {
        calls.push_back({"flight", nullptr, element, kind, item, landed});
    }

    std::vector<Call> calls;
};

// A started content with the global scene "game" and the scenes the test
// adds; their files live in the scratch folder.
class NavWorld : public SceneWorld {
public:
    NavWorld()
    {
        registerMainCommandTable();
        // Gives the tick its scripts: the global scene's first, then those of the other loaded
        // scenes. The global scene is skipped in the loop so that it is not listed twice. Its
        // script is taken without a check, so a test must set the global scene and load it before
        // the first tick.
        content.liveScripts = [this](std::vector<HoScriptContext*>& live) {
            live.push_back(content.globalScene()->script);
            for (HoScene* other : content.scenes()) {
                if (other != content.globalScene() && other->loaded && other->script != nullptr)
                    live.push_back(other->script);
            }
        };
        content.startup();
    }

    // Writes the scene's two files and registers the scene, but does not load it; the test does
    // that when its other scenes are ready. The names must be set first, since the folder and the
    // file paths are built from them. A child "lens" of "room" is named "room_lens", so its
    // element file is scenes/room_lens/lens.scene: the folder takes the full name, the file the
    // local one.
    HoScene* add(const char* local, const std::string& sceneText, const std::string& scriptText,
                 HoScene* parent = nullptr)
    {
        auto* scene = new HoScene(&content);
        scene->setNames(local, parent);
        scene->folder = internName(path("scenes/" + std::string(scene->name)).c_str());
        scene->lazy = true;
        content.registerScene(scene);
        std::string base = "scenes/" + std::string(scene->name) + "/" + scene->localName;
        write(base + ".scene", sceneText);
        write(base + ".script", scriptText);
        return scene;
    }
    // The scene is made the content's global scene but still has to be loaded by the test. Scripts
    // count in its ## variables, which the tests read back through `variable`.
    HoScene* addGlobal(const std::string& scriptText = "")
    {
        HoScene* game = add("game", "", scriptText);
        content.setGlobalScene(game);
        return game;
    }
    HoInventoryItem* addItem(const char* itemName)
    {
        auto* item = new HoInventoryItem(itemName, &content);
        content.items().add(item);
        return item;
    }

    // Fires the scene's signal and runs one tick of the content, with the
    // scripts of every loaded scene live (the global scene first).
    void fire(HoScene* scene, const char* signalName)
    {
        // This only marks the signal; its block runs inside the tick that follows. The scene must
        // be loaded, as its script is used unchecked.
        scene->script->getSignal(signalName)->fireNext = true;
        content.tick();
    }
    // Fires signalName and returns the calls it made.
    std::vector<RecordingContent::Call> run(HoScene* scene, const char* signalName)
    {
        // Clearing first keeps calls of earlier ticks out of the result. The list is returned as a
        // copy, so it stays valid when a later run clears the recorder.
        content.calls.clear();
        fire(scene, signalName);
        return content.calls;
    }

    // The value belongs to the script the scene has at this moment. After a `goto_clean` the scene
    // has another script, so look the variable up again instead of keeping the pointer.
    EValue* variable(HoScene* scene, const char* variableName)
    {
        return scene->script->getVariable(variableName)->value;
    }

    RecordingContent content;
};

} // namespace

// One door is given different links for each case, and the recorded call shows which link won: the
// `goto_scene` value first, then the portal, then the hidden-object scene.
TEST(HoNavigationCommands, GotoFollowsTheElementsLinksInOrder)
{
    NavWorld world;
    world.addGlobal();
    HoScene* forest = world.add("forest", "", "");
    HoScene* cellar = world.add("cellar", "", "");
    HoScene* search = world.add("search", "", "");
    HoScene* room = world.add("room", "O door\n", "on go { goto $door }\non by_name { goto forest }\n");
    world.content.globalScene()->load();
    room->load();
    ESceneElement* door = room->findElement("door");
    ASSERT_NE(door, nullptr);

    struct Case {
        const char* what;
        HoScene* gotoScene;  // the element's goto_scene value, or none
        HoScene* portal;
        bool backPortal;
        HoScene* hoScene;
        HoScene* expected;
        bool entersThroughElement;
    };
    // A row that tests precedence sets two links to different scenes: the first has cellar as its
    // value and forest as its portal and must reach cellar, the second has forest as its portal
    // and search as its hidden-object scene and must reach forest.
    const Case cases[] = {
        {"goto_scene wins over the portal", cellar, forest, false, nullptr, cellar, true},
        {"portal", nullptr, forest, false, search, forest, true},
        {"back portal: the element is not handed on", nullptr, forest, true, nullptr, forest, false},
        {"hidden-object scene", nullptr, nullptr, false, search, search, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the `goto_scene` value of the first row would stay on the door and win in
        // the rows after it.
        door->namedValues.clear();
        if (c.gotoScene != nullptr)
            door->getNamedValue("goto_scene", true)->value.setScene(c.gotoScene);
        door->portalScene = c.portal;
        door->backPortal = c.backPortal;
        door->hoScene = c.hoScene;
        // Both flags are lowered before the run, so finding them raised afterwards proves that
        // this very `goto` did it.
        door->referenced = false;
        world.content.setTasksChanged(false);

        auto calls = world.run(room, "go");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].operation, "goto");
        EXPECT_EQ(calls[0].scene, c.expected);
        EXPECT_EQ(calls[0].element, c.entersThroughElement ? door : nullptr);
        EXPECT_TRUE(door->referenced);
        EXPECT_TRUE(world.content.tasksChanged());
    }

    // Going to a scene by its name involves no element, so none is handed on as the entry.
    auto calls = world.run(room, "by_name");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].scene, forest);
    EXPECT_EQ(calls[0].element, nullptr);
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
}

// A failed `goto` must leave no trace in the content: no call and no changed tasks, only the
// script error flag and a message. The three failures are a bare name that matches no scene, a
// variable whose text matches none, and an element without links.
TEST(HoNavigationCommands, GotoWithoutATargetReportsAndGoesNowhere)
{
    NavWorld world;
    world.addGlobal();
    world.add("forest", "", "");
    HoScene* room = world.add("room", "O door\n",
                              "on unknown { goto nowhere }\n"
                              "on unknown_text {\n set $where nowhere_else\n goto $where\n}\n"
                              "on known_text {\n set $where forest\n goto $where\n}\n"
                              "on dead_end { goto $door }\n");
    world.content.globalScene()->load();
    room->load();

    const struct {
        const char* signal;
        const char* messagePart;
    } cases[] = {
        {"unknown", "the scene to go to does not exist"},
        {"unknown_text", "there is no scene \"nowhere_else\""},
        {"dead_end", "element \"door\" leads to no scene"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        // The messages and both flags outlast a tick, so they are reset for each case; otherwise
        // the error of the first one would satisfy the checks of the next.
        world.messages.clear();
        world.content.setTasksChanged(false);
        world.content.setScriptErrorFlag(false);
        EXPECT_TRUE(world.run(room, c.signal).empty());
        EXPECT_FALSE(world.content.tasksChanged());
        EXPECT_TRUE(world.content.scriptErrorFlag());
        EXPECT_TRUE(world.hasMessage({"goto: ", c.messagePart})) << world.allMessages();
    }

    // The same form as the failing "unknown_text", but with the name of a registered scene: text
    // in a variable is looked up as a scene name at run time.
    auto calls = world.run(room, "known_text");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].scene, world.content.findScene("forest"));
}

TEST(HoNavigationCommands, OpenAndCloseHandOverlaysToTheContent)
{
    NavWorld world;
    world.addGlobal();
    HoScene* zoom = world.add("room_zz", "", "");
    HoScene* menu = world.add("menu", "", "");
    // "menu" is both an element of the room and a scene of its own. `$menu` hands over the
    // element, plain `menu` the scene, so the two forms can be told apart by the recorded element.
    HoScene* room = world.add("room", "O lens\nO menu\nO drawer\nO plain\n",
                              "on open_zone { open $lens }\n"
                              "on open_named { open_transparent $menu }\n"
                              "on open_scene { open menu }\n"
                              "on open_nothing { open $plain }\n"
                              "on close_menu { close menu }\n"
                              "on close_top { close }\n"
                              "on close_all { close_all_scenes }\n");
    world.content.globalScene()->load();
    room->load();
    ESceneElement* lens = room->findElement("lens");
    ESceneElement* drawer = room->findElement("drawer");
    // The link is set by hand, so `open $lens` has a zoom zone to follow, while the elements
    // "menu" and "plain" have none.
    lens->zoomZoneScene = zoom;

    // An opening overlay ends a drag and leaves the element under the
    // pointer; the plain `open` settles the tracks of the scene below.
    HoPointerSlots& pointer = world.content.pointer();
    // A drag of the drawer is under way while the pointer is over the lens. Opening must end the
    // drag and report the drawer, the element pointed at before, as the one left.
    pointer.dragElement = drawer;
    pointer.previousPointedElement = drawer;
    pointer.pointedElement = lens;
    room->applyAllPending = false;
    auto calls = world.run(room, "open_zone");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "open");
    EXPECT_EQ(calls[0].scene, zoom);
    EXPECT_EQ(calls[0].element, lens);
    EXPECT_EQ(calls[0].number, 0) << "not transparent";
    EXPECT_TRUE(room->applyAllPending);
    EXPECT_EQ(pointer.dragElement, nullptr);
    EXPECT_EQ(pointer.dragEndedElement, nullptr) << "its end-of-move hooks ran at once";
    EXPECT_EQ(pointer.hoverLeftElement, drawer);
    EXPECT_TRUE(lens->referenced);

    // The slots start empty again, so a null `hoverLeftElement` after the transparent open is not
    // mixed up with the drawer left there by the plain one.
    pointer = HoPointerSlots{};
    room->applyAllPending = false;
    calls = world.run(room, "open_named");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].scene, menu) << "an element without a zoom zone opens the scene named like it";
    EXPECT_EQ(calls[0].element, room->findElement("menu"));
    EXPECT_EQ(calls[0].number, 1);
    EXPECT_FALSE(room->applyAllPending) << "a transparent overlay leaves the scene below as it is";
    EXPECT_EQ(pointer.hoverLeftElement, nullptr);

    calls = world.run(room, "open_scene");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].scene, menu);
    EXPECT_EQ(calls[0].element, nullptr);
    // "plain" has no zoom zone and no scene shares its name, so the lookup ends in null, yet the
    // call is still made.
    calls = world.run(room, "open_nothing");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].scene, nullptr) << "a missing scene is the content's to refuse";

    calls = world.run(room, "close_menu");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "close");
    EXPECT_EQ(calls[0].scene, menu);
    EXPECT_EQ(calls[0].number, -1) << "over the scene's own #close_time";
    // `close` without a parameter hands over a null scene and leaves it to the content to pick the
    // overlay.
    calls = world.run(room, "close_top");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].scene, nullptr);
    calls = world.run(room, "close_all");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "close_all");
}

TEST(HoNavigationCommands, CheckLocationTasksNeedsAScene)
{
    NavWorld world;
    world.addGlobal();
    HoScene* forest = world.add("forest", "", "");
    HoScene* room = world.add("room", "",
                              "on by_scene { check_location_tasks $state forest }\n"
                              "on by_text {\n set $where forest\n check_location_tasks $state $where\n}\n"
                              "on missing { check_location_tasks $state nowhere }\n");
    world.content.globalScene()->load();
    room->load();
    // Fetched once for the whole test: the room is not rebuilt here, so the pointer stays good and
    // can be compared with the `result` the command handed over.
    EValue* state = world.variable(room, "$state");

    for (const char* signal : {"by_scene", "by_text"}) {
        SCOPED_TRACE(signal);
        // Emptied before each run, so that the -1 read below must come from this check. Had the
        // check written nothing, `numberOr(-5.0f)` would give -5.
        state->setNone();
        auto calls = world.run(room, signal);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].scene, forest);
        EXPECT_EQ(calls[0].result, state);
        EXPECT_EQ(state->numberOr(-5.0f), -1.0f) << "an empty forest holds no work";
    }
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();

    auto calls = world.run(room, "missing");
    ASSERT_EQ(calls.size(), 1u) << "the check still runs";
    EXPECT_EQ(calls[0].scene, nullptr);
    EXPECT_TRUE(world.hasMessage({"input scene is invalid or missing!"})) << world.allMessages();
}

// What `pick` does depends on what the element carries: an inventory item sends it to the bar, the
// journal flag sends it to the journal without an item, and an element with neither is left alone
// when no partner is named.
TEST(HoNavigationCommands, PickTakesItemsAndStartsOneFlightPerElement)
{
    NavWorld world;
    // The global hook counts picks, not flights. Two picks of the piece give ##picks = 2 although
    // only the first starts a flight.
    world.addGlobal("fun e_on_pick %element {\n set ##picked %element\n add ##picks 1\n}\n");
    HoInventoryItem* key = world.addItem("key");
    key->maxCountValue.setNumber(3.0f);
    HoScene* room = world.add("room", "O key_piece\nO diary\nO vase\n",
                              "on pick_piece { pick $key_piece landed }\n"
                              "on pick_diary { pick $diary }\n"
                              "on pick_vase { pick $vase }\n");
    world.content.globalScene()->load();
    room->load();
    ESceneElement* piece = room->findElement("key_piece");
    ESceneElement* diary = room->findElement("diary");
    piece->inventory.setInventoryItem(key);
    piece->visible = diary->visible = true;
    diary->journal = true;

    // An item element: hidden on every pick, one flight into the bar.
    auto calls = world.run(room, "pick_piece");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "flight");
    EXPECT_EQ(calls[0].number, HoContent::kPickIntoBar);
    EXPECT_EQ(calls[0].element, piece);
    EXPECT_EQ(calls[0].item, key);
    EXPECT_EQ(calls[0].signal, room->script->getSignal("landed"));
    EXPECT_FALSE(piece->visible);
    EXPECT_TRUE(piece->referenced);
    EXPECT_EQ(world.variable(world.content.globalScene(), "##picked")->getElement(), piece);
    // The first pick hid the piece. It is shown again so that the second pick can be seen to hide
    // it, even though no flight starts.
    piece->visible = true;
    EXPECT_TRUE(world.run(room, "pick_piece").empty()) << "the second pick starts no flight";
    EXPECT_FALSE(piece->visible);
    EXPECT_EQ(world.variable(world.content.globalScene(), "##picks")->numberOr(0.0f), 2.0f);

    calls = world.run(room, "pick_diary");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].number, HoContent::kPickIntoJournal);
    EXPECT_EQ(calls[0].item, nullptr);
    EXPECT_EQ(calls[0].signal, nullptr);
    EXPECT_FALSE(diary->visible);

    // Any other element needs a hidden-object partner: without one nothing
    // happens.
    EXPECT_TRUE(world.run(room, "pick_vase").empty());
    EXPECT_EQ(room->findElement("vase")->hoInfo, nullptr);
}

// Here the variable holds the item and not an element, so there is nothing to fly and no call is
// recorded. Three picks in one block meet a limit of 2: the count goes to 1, then 2, and stays at
// 2.
TEST(HoNavigationCommands, PickTakesTheItemItself)
{
    NavWorld world;
    world.addGlobal();
    HoInventoryItem* coin = world.addItem("coin");
    coin->totalCountValue.setNumber(2.0f);
    coin->maxCountValue.setNumber(2.0f);
    HoScene* room = world.add("room", "", "on take {\n pick $it\n pick $it\n pick $it\n}\n");
    world.content.globalScene()->load();
    room->load();
    // Set after the load, because the variable lives in the room's script, which has to exist
    // first.
    world.variable(room, "$it")->setInventoryItem(coin);
    EXPECT_TRUE(world.run(room, "take").empty());
    EXPECT_TRUE(coin->isPicked());
    EXPECT_EQ(coin->countValue.numberOr(0.0f), 2.0f) << "one piece a pick, never above max_count";
}

// The picked element takes the partner's place among the object's copies,
// so the object counts as found; one of another scene is let go of when its
// scene goes.
TEST(HoNavigationCommands, PickInTheHiddenObjectFormPutsTheElementInThePartnersPlace)
{
    for (bool otherScene : {false, true}) {
        SCOPED_TRACE(otherScene ? "the picked element is another scene's" : "the picked element is the scene's own");
        NavWorld world;
        world.addGlobal();
        // `closet::$cup` names an element of another scene. The room has a cup too, so the checks
        // on `cup` also show that the right one of the two was taken.
        const char* script = otherScene ? "on found { pick closet::$cup $shadow }\n" : "on found { pick $cup $shadow }\n";
        HoScene* room = world.add("room", "O shadow\nO cup\n", script);
        HoScene* closet = world.add("closet", "O cup\n", "");
        world.content.globalScene()->load();
        closet->load();
        room->load();
        ESceneElement* shadow = room->findElement("shadow");
        ESceneElement* cup = (otherScene ? closet : room)->findElement("cup");
        // A hand-made list object with the shadow as its one copy. The link goes both ways: the
        // entry lists the shadow, and the shadow's record points to the entry. `pick` finds the
        // object through that record.
        HoSceneHOItem listEntry;
        listEntry.elements.add(shadow);
        shadow->hoInfo = room->newHoInfo();
        shadow->hoInfo->item = &listEntry;

        world.run(room, "found");
        ASSERT_NE(cup->hoInfo, nullptr) << "a record is made for the picked element";
        EXPECT_TRUE(cup->hoInfo->picked == cup) << "the record is made for it";
        EXPECT_EQ(cup->hoInfo->item, &listEntry);
        EXPECT_TRUE(cup->hoInfo->found);
        EXPECT_EQ(listEntry.lastFoundIndex, 1);
        EXPECT_TRUE(shadow->referenced);
        // The count stays at 1 because the cup replaces the shadow; adding it instead would leave
        // the shadow in the list as a second copy.
        ASSERT_EQ(listEntry.elements.count, 1);
        EXPECT_TRUE(listEntry.elements[0] == cup) << "the object's element is the picked one";
        EXPECT_TRUE(listEntry.isFound());

        if (otherScene) {
            // The entry outlives the closet here, so it must not keep pointing at the closet's
            // cup. The reference is checked after the end of the frame, when the unloaded scene's
            // elements have been let go of.
            closet->unload();
            world.content.endFrame();
            EXPECT_TRUE(listEntry.elements[0] == nullptr) << "let go of with its scene";
        }
    }
}

// The amount is 1 by default, rounded, and held between 0 and the count; it is taken from both
// count and max_count. At max_count 0 the item is used up and stays picked. If only the count
// reached 0, the item is untaken, since more pieces can still be found.
TEST(HoNavigationCommands, UseTakesPiecesAndUsesUpOrUntakes)
{
    struct Case {
        const char* script;
        float count, maxCount;
        float countAfter, maxAfter;
        bool used, stillPicked;
    };
    // Two rows traced: with 2 of 4 and `use $it 10`, 2 are taken, leaving 0 of 2, so the item is
    // untaken but not used. With 5 of 6 and `use $it 1.5`, the amount rounds to 2 and leaves 3 of
    // 4.
    const Case cases[] = {
        {"use $it", 3, 5, 2, 4, false, true},
        {"use $it 10", 2, 2, 0, 0, true, true},   // never more than count
        {"use $it 10", 2, 4, 0, 2, false, false},  // count 0, more to come: untaken
        {"use $it 0", 1.4f, 0, 1, 0, true, true},  // rounds; max_count 0 is used up
        {"use $it 1.5", 5, 6, 3, 4, false, true},  // two pieces
        {"use $it -3", 2, 2, 2, 2, false, true},   // no negative use
        {"use $it", -2, 1, -2, 1, false, true},    // a negative count gives nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        NavWorld world;
        world.addGlobal();
        HoInventoryItem* key = world.addItem("key");
        HoScene* room = world.add("room", "", std::string("on go { ") + c.script + " }\n");
        world.content.globalScene()->load();
        room->load();
        world.variable(room, "$it")->setInventoryItem(key);
        // Set by hand as no pick runs here; only then does a cleared flag after the run show that
        // `use` untook the item.
        key->pickedValue.setNumber(1.0f);
        key->countValue.setNumber(c.count);
        key->maxCountValue.setNumber(c.maxCount);
        world.run(room, "go");
        // The fallback -99 occurs in no row, so a value that is no longer a number fails the check
        // instead of passing as 0.
        EXPECT_EQ(key->countValue.numberOr(-99.0f), c.countAfter);
        EXPECT_EQ(key->maxCountValue.numberOr(-99.0f), c.maxAfter);
        EXPECT_EQ(key->isUsed(), c.used);
        EXPECT_EQ(key->isPicked(), c.stillPicked);
    }
}

TEST(HoNavigationCommands, UseWithoutAnItemTakesTheOneDroppedThisTick)
{
    NavWorld world;
    world.addGlobal();
    HoInventoryItem* key = world.addItem("key");
    HoScene* room = world.add("room", "", "on go { use }\n");
    world.content.globalScene()->load();
    room->load();
    key->countValue.setNumber(1.0f);
    key->maxCountValue.setNumber(1.0f);

    world.run(room, "go");
    EXPECT_FALSE(key->isUsed()) << "nothing dropped, nothing used";
    // Put in just before the run, since the slot stands for a drop of the current tick. The key
    // has 1 of 1, so the default amount takes both values to 0 and the item is used up.
    world.content.pointer().droppedItem = key;
    world.run(room, "go");
    EXPECT_TRUE(key->isUsed());
    EXPECT_EQ(key->countValue.numberOr(-1.0f), 0.0f);
}

TEST(HoNavigationCommands, UntakeEmptiesTheHand)
{
    NavWorld world;
    world.addGlobal();
    HoInventoryItem* key = world.addItem("key");
    HoScene* room = world.add("room", "O shell\n", "on back { untake 1 }\non drop { untake }\n");
    world.content.globalScene()->load();
    room->load();

    EXPECT_TRUE(world.run(room, "back").empty()) << "an empty hand flies nothing back";

    // With an item in hand `untake 1` records one flight that carries the item but no element, and
    // the hand is empty right after the tick, without waiting for the flight.
    world.content.setHandItem(key);
    auto calls = world.run(room, "back");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].number, HoContent::kPickBackToBar);
    EXPECT_EQ(calls[0].item, key);
    EXPECT_EQ(calls[0].element, nullptr);
    EXPECT_EQ(world.content.handItem(), nullptr);

    ESceneElement* shell = room->findElement("shell");
    // The hand is filled again, this time with an element held too, to show that a plain `untake`
    // clears both.
    world.content.setHandItem(key);
    world.content.setHeldElement(shell);
    EXPECT_TRUE(world.run(room, "drop").empty()) << "no flight without the number 1";
    EXPECT_EQ(world.content.handItem(), nullptr);
    EXPECT_EQ(world.content.heldElement(), nullptr);
}

TEST(HoNavigationCommands, InventoryStateTakesOnlyTheFourStates)
{
    NavWorld world;
    world.addGlobal();
    HoScene* room = world.add("room", "",
                              "on s0 { inventory_state 0 }\non s3 { inventory_state 3 }\n"
                              "on s4 { inventory_state 4 }\non half { inventory_state 2.5 }\n"
                              "on text { inventory_state open }\non none { inventory_state }\n");
    world.content.globalScene()->load();
    room->load();
    const struct {
        const char* signal;
        int expected;
    } steps[] = {{"s3", 3}, {"s4", 3}, {"half", 3}, {"text", 3}, {"none", 3}, {"s0", 0}};
    // The order of the steps matters. State 3 is set first so that a wrongly accepted 4, text or
    // missing parameter could show as a change, and 0 comes last to show that a valid state is
    // still taken after the others.
    for (const auto& step : steps) {
        world.run(room, step.signal);
        EXPECT_EQ(world.content.inventoryBarState(), step.expected) << step.signal;
    }
}

TEST(HoNavigationCommands, GotoCleanRebuildsTheSceneAndItsChildrenFromTheirFiles)
{
    NavWorld world;
    world.addGlobal();
    HoScene* room = world.add("room", "O door\nO lamp\n",
                              "init { set #visits 0 }\n"
                              "fun greet { add ##greeted 1 }\n"
                              "on play {\n add #visits 1\n hide $lamp\n}\n");
    // A child of the room, so its full name is "room_zz". The command names only the room, and the
    // child must be rebuilt with it.
    HoScene* zone = world.add("zz", "O lens\n", "init { set #opened 0 }\non play { set #opened 1 }\n", room);
    // The command comes from a third scene, so the script that runs it is not one of those being
    // replaced. The hall also calls into the room, which tests that the call finds the new script.
    HoScene* hall = world.add("hall", "",
                              "on clean { goto_clean room }\n"
                              "on greet { call room:greet }\n");
    world.content.globalScene()->load();
    room->load();
    hall->load();
    ESceneElement* oldLamp = room->findElement("lamp");
    // Shown by hand so that `hide $lamp` makes a visible change; the test first makes sure that
    // the old state differs from a fresh one.
    oldLamp->visible = true;
    const int elementsBefore = room->elements().count;
    world.fire(room, "play");
    world.fire(zone, "play");
    ASSERT_FALSE(oldLamp->visible);
    ASSERT_EQ(world.variable(room, "#visits")->numberOr(0.0f), 1.0f);

    auto calls = world.run(hall, "clean");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "goto");
    EXPECT_EQ(calls[0].scene, room);
    EXPECT_EQ(calls[0].element, nullptr);

    // None of the scripts here sets `#singleplay`, so the 1 in both scenes comes from the rebuild
    // itself.
    for (HoScene* scene : {room, zone}) {
        SCOPED_TRACE(scene->name);
        EXPECT_EQ(world.variable(scene, "#singleplay")->numberOr(0.0f), 1.0f);
    }
    // The fallback -1 separates a variable that the init really set to 0 from one that has no
    // number at all.
    EXPECT_EQ(world.variable(room, "#visits")->numberOr(-1.0f), 0.0f) << "the script state starts over";
    EXPECT_EQ(world.variable(zone, "#opened")->numberOr(-1.0f), 0.0f);
    // Looked up again because the rebuild replaced the room's elements. The old pointer serves
    // only for the comparison below and must not be read through any more.
    ESceneElement* lamp = room->findElement("lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_NE(lamp, oldLamp) << "a fresh element from the file";
    EXPECT_EQ(room->elements().count, elementsBefore) << "nothing left over from before";
    EXPECT_NE(zone->findElement("lens"), nullptr);

    // The hall's call into the room reaches the room's new script.
    world.fire(hall, "greet");
    EXPECT_EQ(world.variable(world.content.globalScene(), "##greeted")->numberOr(0.0f), 1.0f);
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
}

TEST(HoNavigationCommands, GotoCleanOfTheCallingSceneStopsItsOldScript)
{
    // The script running the command is the one being replaced: it runs
    // nothing more (not the rest of its block, not the rest of the tick),
    // also when the command runs from one of its waits, and it stays in
    // memory until the end of the frame.
    NavWorld world;
    world.addGlobal();
    // `add ##after 1` stands behind the command in both blocks, so any value above 0 means that
    // the replaced script ran on. The counter is global and so survives the rebuild of the room.
    HoScene* room = world.add("room", "O lamp\n",
                              "on clean {\n goto_clean room\n add ##after 1\n}\n"
                              "on later {\n after 0.01 {\n  goto_clean room\n  add ##after 1\n }\n}\n");
    world.content.globalScene()->load();
    room->load();
    HoScriptContext* first = room->script;
    world.fire(room, "clean");
    EXPECT_NE(room->script, first);
    EXPECT_EQ(world.variable(world.content.globalScene(), "##after")->numberOr(0.0f), 0.0f);

    // The first rebuild gave the room a new script. The second half starts from that one, so the
    // wait belongs to it and is replaced together with it.
    HoScriptContext* second = room->script;
    world.fire(room, "later");
    // The script has no block named "tick"; these two lines only let time pass so that the wait of
    // 0.01 runs out.
    world.fire(room, "tick");
    world.fire(room, "tick");
    EXPECT_NE(room->script, second) << "the wait ran its rebuild";
    EXPECT_EQ(world.variable(world.content.globalScene(), "##after")->numberOr(0.0f), 0.0f);
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
}

// The first load runs the init with ##armed unset, giving ##inits = 1. The hall arms it and
// rebuilds the room, whose init runs again, giving 2, and asks for another rebuild. Were that not
// refused, each rebuild would start the next without end. The hall's own command still goes to the
// room, hence the single call.
TEST(HoNavigationCommands, GotoCleanFromAnInitItRunsIsRefused)
{
    NavWorld world;
    world.addGlobal();
    HoScene* room = world.add("room", "O lamp\n",
                              "init {\n add ##inits 1\n if ##armed = 1 {\n  goto_clean room\n }\n}\n");
    HoScene* hall = world.add("hall", "", "on clean {\n set ##armed 1\n goto_clean room\n}\n");
    world.content.globalScene()->load();
    room->load();
    hall->load();
    auto calls = world.run(hall, "clean");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].scene, room);
    EXPECT_EQ(world.variable(world.content.globalScene(), "##inits")->numberOr(0.0f), 2.0f);
    EXPECT_TRUE(world.hasMessage({"goto_clean: room"})) << world.allMessages();
}

TEST(HoNavigationCommands, GotoCleanWithoutATargetReports)
{
    NavWorld world;
    world.addGlobal();
    // No scene has this name, so the command must stop with a message before it rebuilds anything
    // or goes anywhere.
    HoScene* room = world.add("room", "", "on clean { goto_clean nowhere }\n");
    world.content.globalScene()->load();
    room->load();
    EXPECT_TRUE(world.run(room, "clean").empty());
    EXPECT_TRUE(world.hasMessage({"goto_clean: "})) << world.allMessages();
}

TEST(HoNavigationCommands, GotoCleanFromAnInitOfTheLoadingTreeInitialisesEachBuildOnce)
{
    // An init of a tree being loaded rebuilds a close-up of the same tree:
    // the rebuild runs the close-up's init. Before the load reached it, the
    // load does not run it again; after, the rebuild is a second build.
    struct Case {
        // The scene whose init holds the `goto_clean`. The inits run in the order room, lens, box.
        // From "room" the rebuild runs the lens init before the load gets there, which then skips
        // it: 1. From "box" the load has already run it, and the rebuild adds one more: 2.
        const char* rebuilder;
        float roomInits, lensInits, boxInits;
    } cases[] = {
        {"room", 1.0f, 1.0f, 1.0f},
        {"box", 1.0f, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rebuilder);
        NavWorld world;
        HoScene* game = world.addGlobal();
        // Builds an init that counts in a global variable named after its scene. Only the scene
        // picked by the row also gets the `goto_clean` line.
        auto init = [&c](const std::string& counter) {
            return "init {\n add ##" + counter + " 1\n" +
                   (counter == c.rebuilder ? " goto_clean room_lens\n" : "") + "}\n";
        };
        HoScene* room = world.add("room", "O door\n", init("room"));
        world.add("lens", "O glass\n", init("lens"), room);
        world.add("box", "O lid\n", init("box"), room);
        game->load();
        room->load();
        EXPECT_EQ(world.variable(game, "##room")->numberOr(0.0f), c.roomInits);
        EXPECT_EQ(world.variable(game, "##lens")->numberOr(0.0f), c.lensInits);
        EXPECT_EQ(world.variable(game, "##box")->numberOr(0.0f), c.boxInits);
        // No message means that the rebuild was accepted: an init may rebuild another scene of its
        // tree, while one that rebuilds its own scene is refused.
        EXPECT_TRUE(world.messages.empty()) << world.allMessages();
    }
}

// A close-up saved with a mark (XML saves) loads again with its tree: it
// gets its saved state, unless an init of the tree rebuilt it clean.
TEST(HoNavigationCommands, ACloseUpRebuiltByAnInitOfItsLoadingTreeTakesNoSavedState)
{
    for (bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "rebuilt" : "kept");
        NavWorld world;
        HoScene* game = world.addGlobal();
        // The condition is false at the first load, as ##armed is not set yet. The test arms it
        // only before the second load, so the lens can be saved in between without having been
        // rebuilt.
        HoScene* room = world.add("room", "O door\n", "init {\n if ##armed = 1 {\n  goto_clean room_lens\n }\n}\n");
        HoScene* lens = world.add("lens", "O glass\n", "init {\n set #mark 0\n}\n", room);
        game->load();
        room->load();
        // The init sets the mark to 0 on each load, so a 7 found after the second load can only
        // come from the saved state.
        world.variable(lens, "#mark")->setNumber(7.0f);
        world.content.setXmlArchive(std::make_unique<HoXmlArchive>(&world.content));
        HoXmlArchive* archive = world.content.xmlArchive();
        // The document is stored under the lens's full name and the cursor is placed at its root,
        // so that `serializeScene` writes there. The `saving` flag must be true while it writes
        // and is lowered again before the room is loaded.
        auto& document = archive->sceneDocuments[lens->name];
        document = std::make_unique<pugi::xml_document>();
        archive->cursor = *document;
        archive->saving = true;
        ASSERT_TRUE(archive->serializeScene(lens));
        archive->saving = false;
        room->unload();

        // Set after the unload and before the load, because the room's init reads it during that
        // load. The variable belongs to the global scene, which stays loaded.
        world.variable(game, "##armed")->setNumber(rebuilt ? 1.0f : 0.0f);
        room->load();
        // Kept, the lens runs its init (0) and then takes the saved 7. Rebuilt by the room's init,
        // it keeps the clean 0, since a saved state put on top would undo the `goto_clean`.
        EXPECT_EQ(world.variable(lens, "#mark")->numberOr(-1.0f), rebuilt ? 0.0f : 7.0f);
        EXPECT_TRUE(world.messages.empty()) << world.allMessages();
    }
}
