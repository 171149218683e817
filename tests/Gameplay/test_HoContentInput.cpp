// The content's input step and miss step, driven through the kit's injected
// mouse and keys: who gets a click (the HUD, the active scene, the dummy
// handler while input is blocked), drags, Escape, the overclick punishment
// of hidden-object scenes, the scroll arrows of the bar and the key a miss
// with an item in hand reports.
#include "TickWorld.h"

#include "Gameplay/HoContentGlobals.h"
#include "Gameplay/HoInventoryItem.h"
#include "Kit/KInput.h"
#include "Support/PictureFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A content with an engine, the game scene, the main scene "room" holding a
// door (100 x 100 at 1000, 700) in front of an area (400 x 200 around the
// same point), and input injected through the kit.
class InputWorld : public TickWorld {
public:
    explicit InputWorld(const std::string& roomScript, const std::string& gameScript = "",
                        const std::string& settings = "")
        : TickWorld(settings.c_str())
    {
        KInput::reset();
        // No window: the kit's pixels are the logical screen's units.
        KInput::setCursorBounds(2560, 1536);
        addGlobal(gameScript);
        room = add("room", true);
        files(room, "O door\nO area\nO key\n", roomScript);
        room->load();
        content.setMainScene(room);
        door = place(room, "door", 1000, 700, 100, 100, 1);
        area = place(room, "area", 1000, 700, 400, 200, 10);
    }
    ~InputWorld() { KInput::reset(); }

    // A second scene of the content (the "hud"), loaded.
    HoScene* addLoaded(const char* local, const std::string& sceneText, const std::string& scriptText)
    {
        HoScene* scene = add(local, true);
        files(scene, sceneText, scriptText);
        scene->load();
        return scene;
    }
    static ESceneElement* place(HoScene* scene, const char* name, float x, float y, float w, float h, float z)
    {
        ESceneElement* element = scene->findElement(name);
        element->x.setNumber(x);
        element->y.setNumber(y);
        element->z.setNumber(z);
        element->width = w;
        element->height = h;
        element->visible = true;
        return element;
    }
    // Binds the hooks and HUD elements, and lets the scenes settle.
    void begin()
    {
        content.bindScriptGlobals();
        frame();
        takePrinted();
    }

    // One engine frame: the poll, then ticks.
    void frame(int ticks = 1)
    {
        engine()->input().poll();
        content.update(ticks);
    }
    void moveTo(int x, int y) { KInput::injectMouseMove(x, y); }
    void button(bool down) { KInput::injectMouseButton(KInput::kButtonLeft, down); }
    // A press in one frame, the release in the next.
    void click(int x, int y)
    {
        moveTo(x, y);
        button(true);
        frame();
        button(false);
        frame();
    }

    HoScene* room = nullptr;
    ESceneElement* door = nullptr;
    ESceneElement* area = nullptr;
};

int count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

} // namespace

TEST(HoContentInput, ClicksReachTheHudBeforeTheSceneAndBlockedInputAnswersWithTheDummyHandler)
{
    InputWorld world("action open $door {\n init { enable }\n on_click { print door }\n}\n"
                     "fun on_dummy_click { print room_dummy }\n",
                     "fun on_generic_click %e { print generic }\n");
    HoScene* hud = world.addLoaded("hud", "O button\n",
                                   "action press $button {\n init { enable }\n on_click { print button }\n}\n");
    InputWorld::place(hud, "button", 300, 1450, 200, 100, 0);
    world.begin();

    world.click(1000, 700);
    EXPECT_EQ(world.takePrinted(), (std::vector<std::string>{"generic", "door"}));
    EXPECT_EQ(world.content.pointer().previousPointedElement, world.door) << "on_click shows the door";

    // The HUD's element takes the click; the room does not see it.
    world.click(300, 1450);
    EXPECT_EQ(world.takePrinted(), (std::vector<std::string>{"generic", "button"}));

    // A click on nothing goes to the room, which calls its dummy handler.
    world.click(1500, 200);
    EXPECT_EQ(world.takePrinted(), (std::vector<std::string>{"generic", "room_dummy"}));

    // The tick of a press names the scene the click went to; scenes that
    // tick under it (a board under the HUD) read it.
    auto pressedScene = [&](int x, int y) {
        world.moveTo(x, y);
        world.button(true);
        world.frame();
        HoScene* scene = world.content.pointer().clickScene;
        world.button(false);
        world.frame();
        EXPECT_EQ(world.content.pointer().clickScene, nullptr) << "only in the tick of the press";
        world.takePrinted();
        return scene;
    };
    EXPECT_EQ(pressedScene(300, 1450), hud);
    EXPECT_EQ(pressedScene(1000, 700), world.room);
    EXPECT_EQ(pressedScene(1500, 200), world.room);

    // During a transition the click never reaches the door.
    world.content.gotoScene(world.addLoaded("hall", "", ""), nullptr);
    world.frame();
    world.click(1000, 700);
    std::vector<std::string> printed = world.takePrinted();
    EXPECT_EQ(count(printed, "door"), 0);
    EXPECT_EQ(count(printed, "room_dummy"), 1);
}

TEST(HoContentInput, HoveringEntersAndLeavesThePointedElement)
{
    InputWorld world("task open $door {\n init { enable }\n on_click { }\n on_hover { print enter }\n"
                     " on_mouse_out { print leave }\n}\n");
    world.begin();
    world.moveTo(1000, 700);
    world.frame(3);
    world.moveTo(1500, 200);
    world.frame(2);
    EXPECT_EQ(world.takePrinted(), (std::vector<std::string>{"enter", "leave"}));
}

TEST(HoContentInput, PressAndReleaseOnAMovableElementStartAndDropTheDrag)
{
    struct Case {
        const char* label;
        int heldFrames;  // frames the button stays down after the press
        std::vector<std::string> expected;
    } cases[] = {
        {"held", 2, {"press", "started", "dragging", "dropped"}},
        {"held one more frame", 1, {"press", "started", "dropped"}},
        {"released before the next tick", 0, {"press", "dropped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InputWorld world("task drag $door {\n init { enable }\n on_move $area 0 { }\n}\n");
        world.begin();
        std::vector<std::string> seen;
        TickAction watch([&] {
            const HoPointerSlots& pointer = world.content.pointer();
            if (pointer.dragStartedElement == world.door)
                seen.push_back("started");
            else if (pointer.dragEndedElement == world.door)
                seen.push_back("dropped");
            else if (pointer.clickThisTick && pointer.dragElement == world.door)
                seen.push_back("press");
            else if (pointer.dragElement == world.door)
                seen.push_back("dragging");
        });
        world.content.tickables().add(&watch);
        world.moveTo(1000, 700);
        world.button(true);
        world.frame();
        for (int i = 0; i < c.heldFrames; ++i)
            world.frame();
        world.button(false);
        world.frame();
        world.frame();
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(world.content.dragCandidate(), nullptr);
    }
}

// An overlay that opens during a drag ends it: the dragged element's
// `on_end_move` handlers run at once (those of other elements do not; one
// that opens an overlay too does not end the drag again), the command goes
// on in its own task, and the drag does not come back while the button
// stays down.
TEST(HoContentInput, AnOverlayOpenedDuringADragEndsTheDragAtOnce)
{
    InputWorld world("task drag $door {\n init { enable }\n on_move $area 0 {\n  print moving\n  open menu\n"
                     "  complete\n }\n on_end_move {\n  print door_ended\n  open menu\n }\n}\n"
                     "action other $area {\n init { enable }\n on_end_move { print area_ended }\n}\n");
    world.addLoaded("menu", "", "");
    world.begin();
    world.moveTo(1000, 700);
    world.button(true);
    world.frame();
    EXPECT_EQ(world.takePrinted(), (std::vector<std::string>{"moving", "door_ended"}));
    EXPECT_EQ(world.content.dragCandidate(), nullptr);
    HoScriptTask* drag = world.room->script->tasks.find(lookupName("drag"));
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->state == HoScriptTask::kStateCompleted || drag->state == HoScriptTask::kStateSettled)
        << "`complete` after `open` still finds its task: " << drag->state;

    drag->setState(HoScriptTask::kStateEnabled);
    world.frame(2);
    world.button(false);
    world.frame(2);
    EXPECT_EQ(world.takePrinted(), std::vector<std::string>{}) << "the drag neither resumes nor ends twice";
}

// The overlay a drag opens ends the drag, and the `on_end_move` hook that
// runs then rebuilds the room: the `open` of the room's old script goes no
// further with the door that went, and the frames after it hold nothing of
// the old room (the lifetime check of the sanitizer build).
TEST(HoContentInput, AnOpenWhoseEndMoveHookRebuildsTheRoomKeepsNothingOfIt)
{
    InputWorld world("task drag $door {\n init { enable }\n on_move $area 0 {\n  open $door\n }\n"
                     " on_end_move {\n  add ##ends 1\n  goto_clean room\n }\n}\n");
    HoScene* overlay = world.addLoaded("door", "", "");
    world.begin();
    HoScriptContext* old = world.room->script;
    world.moveTo(1000, 700);
    world.button(true);
    world.frame();
    ASSERT_NE(world.room->script, old) << "the hook rebuilt the room";
    EXPECT_EQ(world.global("##ends")->numberOr(0.0f), 1.0f);
    EXPECT_NE(world.content.activeScene(), overlay);
    world.button(false);
    world.frame(3);
}

TEST(HoContentInput, ADraggedElementKeepsToItsAreaByItsMoveMode)
{
    // Pressed at the door's centre and dragged far up and right, outside the
    // area that spans x 800..1200 and y 600..800.
    struct Case {
        int mode;
        float x, y;
    } cases[] = {
        {0, 1200, 600},   // both axes held inside the area
        {1, 1200, 700},   // x only; y stays the element's own
        {2, 1700, 100},   // the script decides: unclamped
        {3, 1000, 600},   // y only; x stays the element's own
        {7, 1000, 700},   // no such mode: nothing moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        InputWorld world("task drag $door {\n init { enable }\n on_move $area " + std::to_string(c.mode) +
                         " { }\n}\nfun pre_process_move %e { print placed }\n");
        world.begin();
        world.moveTo(1000, 700);
        world.button(true);
        world.frame();
        world.moveTo(1700, 100);
        world.frame();
        world.frame();
        EXPECT_FLOAT_EQ(world.door->transform.absX.numberOr(0), c.x);
        EXPECT_FLOAT_EQ(world.door->transform.absY.numberOr(0), c.y);
        if (c.mode == 2) {
            EXPECT_EQ(count(world.takePrinted(), "placed"), 2);
            EXPECT_EQ(world.door->getNamedValue("forced_x", false)->value.numberOr(0), 1700.0f);
        }
        world.button(false);
        world.frame();
    }
}

// A `pre_process_move` that rebuilds the dragged element's scene ends the
// placing there: the old element, waiting in the limbo, takes no place from
// the script's answer, and the drag does not go on with it.
TEST(HoContentInput, APreProcessMoveRebuildingItsSceneLeavesTheOldElementUnplaced)
{
    InputWorld world("task drag $door {\n init { enable }\n on_move $area 2 { }\n}\n"
                     "fun pre_process_move %e {\n add ##calls 1\n set $door.forced_x 5\n goto_clean room\n}\n");
    world.begin();
    ESceneElement* old = world.door;
    world.moveTo(1000, 700);
    world.button(true);
    world.frame();
    world.moveTo(1100, 700);
    world.frame();
    ASSERT_EQ(world.global("##calls")->numberOr(0.0f), 1.0f);
    ASSERT_NE(world.room->findElement("door"), old) << "rebuilt";
    EXPECT_EQ(old->heldX, 1100.0f) << "the retired door was placed by the answer";
    EXPECT_EQ(world.content.dragCandidate(), nullptr);
    world.button(false);
    world.frame();
    EXPECT_EQ(world.global("##calls")->numberOr(0.0f), 1.0f);
}

TEST(HoContentInput, EscapeEmptiesTheHandAndCallsOnEscape)
{
    InputWorld world("fun on_escape { print room_escape }\n", "fun on_escape { print game_escape }\n");
    world.begin();
    auto* lamp = new HoInventoryItem("lamp", &world.content);
    world.content.items().add(lamp);
    world.content.setHandItem(lamp);
    KInput::injectVirtualKey(27, true);
    world.frame();
    EXPECT_EQ(world.content.handItem(), nullptr);
    EXPECT_EQ(world.takePrinted(), std::vector<std::string>{"room_escape"}) << "the active scene's own first";
    KInput::injectVirtualKey(27, false);
    world.frame();

    // While input is blocked (an overlay opening) Escape waits.
    world.content.setHandItem(lamp);
    world.content.openScene(world.addLoaded("hall", "", ""), nullptr, false);
    world.frame();
    KInput::injectVirtualKey(27, true);
    world.frame();
    EXPECT_EQ(world.content.handItem(), lamp);
    EXPECT_TRUE(world.takePrinted().empty());
}

TEST(HoContentInput, QuickEmptyClicksAboveTheHudStripArePunished)
{
    struct Case {
        const char* label;
        int y;
        int gapFrames;  // frames between presses (each click takes 2)
        bool singleplay;
        int clicks;
        int punishedAt;  // 0: never
    } cases[] = {
        // The first click opens the window; the third within it punishes.
        {"quick clicks", 500, 0, false, 5, 4},
        {"the HUD strip", 1400, 0, false, 8, 0},
        {"20 ticks apart", 500, 18, false, 6, 0},
        {"single play", 500, 0, true, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InputWorld world("fun ho_punishment { print punished }\non dummy_click { print dummy_click }\n",
                         "fun on_dummy_click { print blocked }\n");
        world.room->script->getVariable("#has_overclick")->value->setNumber(1);
        world.room->script->getVariable("#singleplay")->value->setNumber(c.singleplay ? 1 : 0);
        world.global("##overclick_limit")->setNumber(3);
        world.begin();
        int punishedAt = 0;
        for (int i = 1; i <= c.clicks; ++i) {
            world.click(1500, c.y);
            for (int gap = 0; gap < c.gapFrames; ++gap)
                world.frame();
            std::vector<std::string> printed = world.takePrinted();
            if (punishedAt == 0 && count(printed, "punished") == 1)
                punishedAt = i;
            if (punishedAt == 0) {
                EXPECT_EQ(count(printed, "dummy_click"), 1) << "click " << i;
            }
        }
        EXPECT_EQ(punishedAt, c.punishedAt);
        if (c.punishedAt == 0)
            continue;
        // Input stays blocked through the 20 s of punishment, then comes back.
        EXPECT_GT(world.content.punishmentTime(), 1900);
        world.click(1000, 700);
        EXPECT_EQ(world.takePrinted(), (std::vector<std::string>{"blocked", "dummy_click"}));
        world.frame(2000);
        world.click(1500, 500);
        EXPECT_EQ(world.takePrinted(), std::vector<std::string>{"dummy_click"});
        EXPECT_EQ(world.content.punishmentTime(), 0);
    }
}

TEST(HoContentInput, AMissWithAnItemInHandReportsItsLocalizedKey)
{
    // The door is a use target (of the key); the lamp in hand is wrong there.
    const std::string roomScript = "task open $door {\n init { enable }\n on_use $key { }\n}\n";
    const std::string gameScript = "fun on_invalid_use %key { set ##miss_key %key }\n";
    struct Case {
        const char* label;
        bool localized;
        int x, y;
        const char* key;
    } cases[] = {
        {"a localized use target", true, 1000, 700, "lamp_miss_door"},
        {"a use target without text", false, 1000, 700, "lamp_miss"},
        {"empty space", true, 1500, 200, "lamp_miss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InputWorld world(roomScript, gameScript);
        if (c.localized) {
            pictures::writeBytes("Localization.loc", "<LOCALIZATION><TEXT><TEXT_KEY>lamp_miss_door</TEXT_KEY>"
                                                     "<TEXT_VALUE>Not with a lamp.</TEXT_VALUE></TEXT></LOCALIZATION>");
            world.engine()->loadLocalization();
        }
        world.begin();
        HoInventoryItem lamp("lamp", &world.content);
        world.content.setHandItem(&lamp);
        world.click(c.x, c.y);
        const char* key = world.global("##miss_key")->getText();
        EXPECT_STREQ(key != nullptr ? key : "(none)", c.key);
        EXPECT_EQ(world.content.handItem(), nullptr) << "a miss empties the hand";
    }

    // Without an item in hand the hook hears an empty value; a name too long
    // for a key is cut rather than written past the end.
    InputWorld world(roomScript, gameScript);
    world.begin();
    world.global("##miss_key")->setNumber(5);
    world.content.pointer().pressConsumed = true;
    world.content.handleMiss();
    EXPECT_TRUE(world.global("##miss_key")->isNone());

    std::string longName(1500, 'x');
    HoInventoryItem longItem(longName.c_str(), &world.content);
    world.content.setHandItem(&longItem);
    world.click(1500, 200);
    const char* key = world.global("##miss_key")->getText();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(std::string(key), std::string(1023, 'x'));
}

TEST(HoContentInput, ScrollArrowsStayWithinTheBar)
{
    InputWorld world("", "fun on_scroll_inventory_begin { print begin }\nfun on_scroll_inventory_end { print end }\n");
    HoScene* hud = world.addLoaded("hud", "O _hud_inventory_left\nO _hud_inventory_right\n",
                                   "action l $_hud_inventory_left {\n init { enable }\n on_click { }\n}\n"
                                   "action r $_hud_inventory_right {\n init { enable }\n on_click { }\n}\n");
    InputWorld::place(hud, "_hud_inventory_left", 100, 1450, 100, 100, 0);
    InputWorld::place(hud, "_hud_inventory_right", 1900, 1450, 100, 100, 0);
    world.begin();
    // The content owns the items: they go after its bar.
    auto fillBar = [&](int n) {
        world.content.barItems().clear();
        for (int i = 0; i < n; ++i) {
            auto* item = new HoInventoryItem(("item" + std::to_string(i)).c_str(), &world.content);
            world.content.items().add(item);
            world.content.barItems().add(item);
        }
    };

    // The arrows take clicks only once the bar stands still.
    auto settle = [&] {
        for (int tick = 0; tick < 200 && world.content.inventoryScrollPosition() !=
                                             static_cast<float>(world.content.inventoryFirstVisible());
             ++tick)
            world.frame();
        world.frame();
    };

    // Fewer items than places: nowhere to scroll, the arrows take no click.
    fillBar(3);
    world.click(1900, 1450);
    EXPECT_EQ(world.content.inventoryFirstVisible(), 0);
    EXPECT_TRUE(world.takePrinted().empty());

    // Ten items in eight places scroll by one up to 2, and back to 0; an
    // arrow with nowhere to go takes no click.
    fillBar(10);
    std::vector<int> firsts;
    for (int x : {1900, 1900, 1900, 100, 100, 100}) {
        settle();
        world.click(x, 1450);
        firsts.push_back(world.content.inventoryFirstVisible());
    }
    EXPECT_EQ(firsts, (std::vector<int>{1, 2, 2, 1, 0, 0}));
    EXPECT_EQ(world.takePrinted(), (std::vector<std::string>{"end", "begin"}));

    // A click on the right arrow that reaches a bar of fewer items than
    // places (items used up in the tick it was made) scrolls nowhere, and
    // the bar's end was not reached by scrolling.
    fillBar(3);
    world.content.pointer().clickedElement = world.content.globals().hudInventoryRight;
    world.content.handleScrollArrows();
    world.content.pointer().clickedElement = nullptr;
    EXPECT_EQ(world.content.inventoryFirstVisible(), 0);
    EXPECT_TRUE(world.takePrinted().empty());
}

// The right arrow counts the bar after on_scroll_inventory, which may use up
// items: nine left in eight places scroll to the end, eight nowhere.
TEST(HoContentInput, TheRightArrowCountsTheBarAfterTheScrollHook)
{
    struct Case {
        int usedByHook;
        int first;
        std::vector<std::string> printed;
    } cases[] = {{1, 1, {"end"}}, {2, 0, {"end"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usedByHook);
        InputWorld world("", "fun on_scroll_inventory {\n use ##spare_0\n if ##uses > 1 {\n  use ##spare_1\n }\n}\n"
                             "fun on_scroll_inventory_end { print end }\n");
        HoScene* hud = world.addLoaded("hud", "O _hud_inventory_left\nO _hud_inventory_right\n", "");
        world.begin();
        for (int i = 0; i < 10; ++i) {
            auto* item = new HoInventoryItem(("item" + std::to_string(i)).c_str(), &world.content);
            world.content.items().add(item);
            item->take(1, 0);
            if (i < 2)
                world.global(("##spare_" + std::to_string(i)).c_str())->setInventoryItem(item);
        }
        world.global("##uses")->setNumber(static_cast<float>(c.usedByHook));
        ASSERT_EQ(world.content.barItems().count, 10);
        ASSERT_EQ(world.content.inventoryFirstVisible(), 0);
        world.takePrinted();

        world.content.pointer().clickedElement = hud->findElement("_hud_inventory_right");
        world.content.handleScrollArrows();
        world.content.pointer().clickedElement = nullptr;
        EXPECT_EQ(world.content.barItems().count, 10 - c.usedByHook) << world.allMessages();
        EXPECT_EQ(world.content.inventoryFirstVisible(), c.first);
        EXPECT_EQ(world.takePrinted(), c.printed);
    }
}

TEST(HoContentInput, TheInventoryBandAtTheBottomDependsOnTheBarState)
{
    InputWorld world("", "", "hud.inventory.x_range_in=300\nhud.inventory.x_range_out=100\n");
    world.begin();
    struct Case {
        int barState;
        int x, y;
        bool inside;
    } cases[] = {
        {0, 301, 1500, true},   {0, 300, 1500, false}, {0, 1000, 1496, true}, {0, 1000, 1495, false},
{2, 101, 1400, true},  {2, 100, 1400, false}, {2, 2460, 1500, true},
        {2, 2461, 1500, false},
    };
    for (const Case& c : cases) {
        world.moveTo(c.x, c.y);
        world.frame();
        // After the frame: the bar's own slide would change the state.
        world.content.setInventoryBarState(c.barState);
        EXPECT_EQ(world.content.isPointerInInventoryRange(), c.inside)
            << "state " << c.barState << " at " << c.x << ", " << c.y;
    }
}

// A scene that unloads frees its elements: the content lets go of every one
// it pointed to across ticks, and keeps what belongs to other scenes.
TEST(HoContentInput, AnUnloadedSceneLeavesNoElementInThePointerSlots)
{
    InputWorld world("task drag $door {\n init { enable }\n on_move $area 0 { }\n}\n");
    world.begin();
    HoScene* hall = world.addLoaded("hall", "O lamp\n", "");
    ESceneElement* lamp = hall->findElement("lamp");
    world.moveTo(1000, 700);
    world.button(true);
    world.frame();
    world.frame();
    ASSERT_EQ(world.content.dragCandidate(), world.door);
    ASSERT_EQ(world.content.pointer().previousPointedElement, world.door);
    world.content.pointer().rotatedElement = lamp;
    world.content.heldDropTargets().add(world.area);
    world.content.heldDropTargets().add(lamp);

    world.room->unload();
    const HoPointerSlots& pointer = world.content.pointer();
    EXPECT_EQ(world.content.dragCandidate(), nullptr);
    for (ESceneElement* slot : {pointer.pointedElement, pointer.previousPointedElement, pointer.dragElement,
                                pointer.dragStartedElement, pointer.pressedElement, pointer.hoveredElement,
                                pointer.movePointed})
        EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(pointer.rotatedElement, lamp) << "another scene's element stays";
    ASSERT_EQ(world.content.heldDropTargets().count, 1);
    EXPECT_EQ(world.content.heldDropTargets().items[0], lamp);
    world.button(false);
    world.frame(2);  // ticks after the unload touch nothing freed
}
