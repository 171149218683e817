// Event hooks through small scripts on small scenes: marks in the update
// pass, offers in the hint pass and blocks run in the ordinary step when the
// pointer slots hold the hook's element.
#include "ContentWorld.h"

#include "Core/HoBuiltinNames.h"
#include "Script/Commands/HoHookRoutines.h"
#include "Script/HoScriptCommandDescription.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A command table of the tests' own: "hook_ran <word>" records the text of
// its parameter and whether HUD messages were suppressed then.
std::vector<std::string> g_ran;
// Sticky: cmdHookRan ORs into it, so one suppressed run among several leaves it true until the
// next HookWorld clears it.
bool g_ranSuppressed = false;
char g_hookRanName[] = "hook_ran";

// Adds one entry to g_ran for each run. A missing value or text is stored as "?", so a run with an
// unreadable parameter still shows up in ran() instead of looking like no run at all.
void cmdHookRan(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* value = context->read(command->parameter(0));
    const char* text = value != nullptr ? value->getText() : nullptr;
    g_ran.emplace_back(text != nullptr ? text : "?");
    g_ranSuppressed = g_ranSuppressed || hudMessagesSuppressed();
}

HoScriptCommandDescription g_testCommands[] = {
    {kCommandPlain, g_hookRanName, "*", cmdHookRan, 0},
    {kCommandPlain, "", "", nullptr, 0},
};

// A content with the global script and one scene "room" holding a door, a
// key and a bell, and the test command in every name table.
class HookWorld : public ContentWorld {
public:
    // Builds and loads the whole world in the order the scripts need: the command and its name are
    // known before any script text is loaded, and the global scene is loaded before the room, so
    // what its `init` sets (such as ##unique_dummy) comes first. Door and key are made visible
    // here; the bell is left to the tests that use it.
    explicit HookWorld(const std::string& roomScript, const std::string& globalScript = "",
                       const std::string& extraElements = "")
    {
        // The table list outlives a single world, so the test table is measured and appended once
        // per process; each further world would otherwise append it again.
        static std::once_flag once;
        std::call_once(once, [] {
            measureCommandSignatures(g_testCommands);
            commandTableList().appendTable(g_testCommands);
        });
        // Checked for every world, outside the call_once, because it concerns whichever name table
        // is current now.
        if (HoNameTable::current()->find(g_hookRanName) == nullptr)
            HoNameTable::current()->addInternedName(g_hookRanName);
        // The marks are global, so a new world starts them afresh. A test that builds two worlds
        // must check ran() for the first before it makes the second, and sees only the second's
        // marks after that.
        g_ran.clear();
        g_ranSuppressed = false;
        addGlobal(globalScript);
        room = add("room");
        files(room, "O door\nO key\nO bell\n" + extraElements, roomScript);
        content.globalScene()->load();
        room->load();
        door = room->findElement("door");
        key = room->findElement("key");
        door->visible = true;
        key->visible = true;
    }

    // The update pass of the room (marks cleared first), then its dispatch.
    void updatePass() { room->update(); }
    // Sets ##show_hint in the global script, then runs the room's top block directly, without a
    // tick, while the hint flag is up. The flag is taken down again so that later passes and ticks
    // on the same world are ordinary ones.
    void hintPass(float showHint)
    {
        content.globalScene()->script->getVariable("##show_hint")->value->setNumber(showHint);
        content.setHintPass(true);
        room->script->topBlock->execute(room->script);
        content.setHintPass(false);
    }
    // One ordinary tick with a slot holding element, cleared afterwards.
    void tickWith(HoKept<ESceneElement> HoPointerSlots::*slot, ESceneElement* element)
    {
        // The slot is passed as a pointer to member, so one helper serves every hook. It is
        // emptied after the tick; otherwise the next tick would find the element there again and
        // could run the block a second time.
        content.pointer().*slot = element;
        tick();
        content.pointer().*slot = nullptr;
    }
    HoScriptTask* task(const char* name) { return room->script->getTask(name); }

    // Found in the room when the world is built, not owned here. A script that rebuilds the room
    // (`goto_clean`) leaves door and key pointing at the old elements.
    HoScene* room = nullptr;
    ESceneElement* door = nullptr;
    ESceneElement* key = nullptr;
};

// The recorded marks in the order they ran, joined by commas: "down" and then "up" give "down,up",
// and no run gives "". One comparison thus checks count, order and text together.
std::string ran() 
{
    std::string text;
    for (const std::string& entry : g_ran)
        text += (text.empty() ? "" : ",") + entry;
    return text;
}

} // namespace

// Each hook gets a world of its own and three ticks: the key in the slot, then the door twice. The
// second door tick tells the two kinds apart: a fired block has settled its task by then and
// records "x" once, a run block finds the task still enabled and records "x,x".
TEST(HoHookCommands, OrdinaryStepRunsEachHookWhenItsSlotHoldsTheElement)
{
    struct Case {
        const char* hook;
        HoKept<ESceneElement> HoPointerSlots::*slot;
        bool settlesTask;  // fired: a task left handling the event is completed
    };
    // `on_move` names $key as its parameter, yet the first tick puts the key itself into
    // dragElement and nothing may run: the slot is compared with the task's element, the door, and
    // not with the parameter.
    const Case cases[] = {
        {"on_look { hook_ran x }", &HoPointerSlots::lookClicked, true},
        {"on_pick { hook_ran x }", &HoPointerSlots::pickClicked, true},
        {"on_click { hook_ran x }", &HoPointerSlots::clickedElement, true},
        {"on_rotate { hook_ran x }", &HoPointerSlots::rotatedElement, true},
        {"on_goto { hook_ran x }", &HoPointerSlots::gotoClicked, false},
        {"on_start_move { hook_ran x }", &HoPointerSlots::dragStartedElement, false},
        {"on_move $key { hook_ran x }", &HoPointerSlots::dragElement, false},
        {"on_end_move { hook_ran x }", &HoPointerSlots::dragEndedElement, false},
        {"on_hover { hook_ran x }", &HoPointerSlots::hoverEnteredElement, false},
        {"on_hovering { hook_ran x }", &HoPointerSlots::pointedElement, false},
        {"on_mouse_out { hook_ran x }", &HoPointerSlots::hoverLeftElement, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        HookWorld world(std::string("task open $door {\n init { enable }\n ") + c.hook + "\n}\n");
        world.tickWith(c.slot, world.key);
        EXPECT_EQ(ran(), "") << "another element in the slot";
        world.tickWith(c.slot, world.door);
        world.tickWith(c.slot, world.door);
        EXPECT_EQ(ran(), c.settlesTask ? "x" : "x,x")
            << "a fired task block completes its task; a run block leaves it enabled";
        EXPECT_EQ(world.task("open")->state, c.settlesTask ? HoScriptTask::kStateSettled : HoScriptTask::kStateEnabled);
    }
}

// The counterpart of the settling tasks above: the same `on_click` in an `action` fires on three
// ticks in a row, because the action does not stay settled.
TEST(HoHookCommands, AnActionGoesBackToEnabledAfterEachFiredBlock)
{
    HookWorld world("action ring $door {\n init { enable }\n on_click { hook_ran ring }\n}\n");
    for (int i = 0; i < 3; ++i)
        world.tickWith(&HoPointerSlots::clickedElement, world.door);
    EXPECT_EQ(ran(), "ring,ring,ring");
    EXPECT_EQ(world.task("ring")->state, HoScriptTask::kStateEnabled);
}

TEST(HoHookCommands, UpdatePassMarksVisibleOrActiveElementsOfEnabledTasks)
{
    // All these hooks mark the same door and share its one pointerIndex, so their order in the
    // script matters: `on_move` stands last and its 7 replaces what the earlier hooks wrote. The
    // task `later` has no `init { enable }` and so starts out disabled.
    HookWorld world("task open $door {\n init { enable }\n on_click 3 { }\n on_look { }\n on_pick 2.5 { }\n"
                    " on_goto -1.5 { }\n on_rotate { }\n on_move $key 2 7 { }\n}\n"
                    "task later $key {\n on_click { }\n}\n");
    world.updatePass();
    ESceneElement& door = *world.door;
    EXPECT_TRUE(door.clickable && door.lookable && door.pickable && door.gotoable && door.rotatable && door.movable);
    EXPECT_EQ(door.moveTarget, world.key);
    EXPECT_EQ(door.movingType, 2);
    EXPECT_EQ(door.pointerIndex, 7) << "the last hook's pointer stays";
    EXPECT_FALSE(world.key->clickable) << "a disabled task marks nothing";

    // Pointer indexes: rounded half away from zero, -1 without a number.
    struct Case {
        const char* hook;
        int pointer;
    };
    // Halves show the rounding direction: 2.5 gives 3 and -1.5 gives -2. The index is stored as a
    // uint8_t, so the expected value is cast the same way before comparing: -1 is kept as 255 and
    // -2 as 254.
    for (const Case& c : {Case{"on_click { }", -1}, Case{"on_click 3 { }", 3}, Case{"on_pick 2.5 { }", 3},
                          Case{"on_goto -1.5 { }", -2}, Case{"on_look x { }", -1}}) {
        SCOPED_TRACE(c.hook);
        // A world per case, so that the hook under test is the only one that writes the door's
        // pointerIndex.
        HookWorld one(std::string("task open $door {\n init { enable }\n ") + c.hook + "\n}\n");
        one.updatePass();
        EXPECT_EQ(one.door->pointerIndex, static_cast<uint8_t>(c.pointer));
    }

    // Enabling the task makes the key clickable from the next pass on; an
    // invisible, inactive element stays unmarked.
    world.task("later")->setState(HoScriptTask::kStateEnabled);
    world.updatePass();
    EXPECT_TRUE(world.key->clickable);
    // Either visible or active is enough for a mark, so both must be off to lose it. The key was
    // clickable after the last pass, so the false below also shows that a pass takes old marks
    // away; then active alone, with the key still invisible, brings the mark back.
    world.key->visible = false;
    world.key->active.setNumber(0.0f);
    world.updatePass();
    EXPECT_FALSE(world.key->clickable);
    world.key->active.setNumber(1.0f);
    world.updatePass();
    EXPECT_TRUE(world.key->clickable);
}

TEST(HoHookCommands, DisabledTasksNeitherMarkNorRun)
{
    HookWorld world("task open $door {\n on_click { hook_ran x }\n}\n");
    world.updatePass();
    EXPECT_FALSE(world.door->clickable);
    world.tickWith(&HoPointerSlots::clickedElement, world.door);
    EXPECT_EQ(ran(), "");
}

// Walks one press through its ticks. pressedElement carries the state between them: the press tick
// stores the door there, the release tick runs `on_released` for it and empties the slot, and with
// the slot empty a further tick has nothing to release.
TEST(HoHookCommands, PressedAndReleasedPairUpThroughThePressedElement)
{
    HookWorld world("action push $door {\n init { enable }\n on_pressed 0 { hook_ran down }\n"
                    " on_released 0 { hook_ran up }\n}\n");
    HoPointerSlots& pointer = world.content.pointer();
    pointer.pointedElement = world.door;
    world.tick();
    EXPECT_EQ(ran(), "") << "no press this tick";
    // The press needs this flag as well as the pointed element: the tick before had the door
    // pointed at and ran nothing. It is lowered right after the tick, so the next one counts as
    // holding and not as a second press.
    pointer.clickThisTick = true;
    pointer.primaryButtonDown = true;
    world.tick();
    pointer.clickThisTick = false;
    EXPECT_EQ(pointer.pressedElement, world.door);
    pointer.primaryButtonLatched = true;
    world.tick();
    EXPECT_EQ(ran(), "down") << "held: not yet released";
    // The button going up while pressedElement still holds the door is what makes the release.
    pointer.primaryButtonDown = false;
    world.tick();
    EXPECT_EQ(ran(), "down,up");
    EXPECT_EQ(pointer.pressedElement, nullptr);
    world.tick();
    EXPECT_EQ(ran(), "down,up") << "one release per press";
}

// A seam whose string table knows the texts the test names.
class LocalizedSeam : public TestSeam {
public:
    // Knows exactly one key, the one in `known`; every other text counts as missing.
    bool hasLocalizedText(const char* key) override { return known == key; }
    std::string known;
};

// One `on_use` hook marks two elements: the update pass makes the key takeable and the door its
// target. The ticks then try the ways a target can be met: a drop with the key in hand, mere
// pointing, and a click with an empty hand.
TEST(HoHookCommands, UseWithAPartnerElement)
{
    HookWorld world("action lock $door {\n init { enable }\n on_use $key 5 { hook_ran used }\n}\n",
                    "fun on_generic_dummy_use %text { hook_ran %text }\n");
    HoPointerSlots& pointer = world.content.pointer();
    world.updatePass();
    EXPECT_TRUE(world.key->takeable && world.key->clickable);
    EXPECT_EQ(world.key->usePartner, world.door);
    EXPECT_TRUE(world.door->useTarget);
    // Stops the test when the count is wrong, because the next line reads the first item.
    ASSERT_EQ(pointer.useTargets.count, 1);
    EXPECT_EQ(pointer.useTargets.items[0], world.door);

    // Released on the door with the key in hand: the block fires.
    world.content.setHeldElement(world.key);
    pointer.dropTarget = world.door;
    world.tick();
    EXPECT_EQ(ran(), "used");
    EXPECT_TRUE(pointer.clickHandled);
    EXPECT_EQ(world.door->pointerIndex, 5);
    // The test plays the part of the input code here: the slot and the handled flag are reset by
    // hand, so the later checks do not see what this drop left behind.
    pointer.dropTarget = nullptr;
    pointer.clickHandled = false;

    // Only pointed at with the key in hand: nothing runs, nothing is in use.
    pointer.useTargetPointed = world.door;
    world.tick();
    EXPECT_EQ(ran(), "used");
    EXPECT_EQ(pointer.hoverUseItem, nullptr);
    pointer.useTargetPointed = nullptr;

    // Clicked with an empty hand: the generic answer, with the scene and
    // task key when the string table has it, else "msg_dummy_use".
    world.content.clearHeldElement();
    world.tickWith(&HoPointerSlots::useTargetClicked, world.door);
    EXPECT_EQ(ran(), "used,msg_dummy_use");
    EXPECT_TRUE(pointer.clickHandled);
    LocalizedSeam seam;
    // The key is put together from the scene's name, "_dummy_use_" and the task's name: "room" and
    // "lock" give room_dummy_use_lock.
    seam.known = "room_dummy_use_lock";
    // The scope is declared after the seam it points to, so it ends first and never refers to a
    // destroyed seam.
    HoScriptContextSeamScope scope(&seam);
    world.tickWith(&HoPointerSlots::useTargetClicked, world.door);
    EXPECT_EQ(ran(), "used,msg_dummy_use,room_dummy_use_lock");
}

TEST(HoHookCommands, DummyUseRunsQuietlyWhenTheGameGivesOneAnswer)
{
    const char* room = "action lock $door {\n init { enable }\n on_dummy_use { hook_ran dummy }\n}\n";
    const char* game = "fun on_unique_dummy { hook_ran unique }\n";
    {
        HookWorld world(room, game);
        // The key is in the slot but the task belongs to the door, so its `on_dummy_use` stays
        // quiet.
        world.tickWith(&HoPointerSlots::useTargetClicked, world.key);
        EXPECT_EQ(ran(), "");
        world.tickWith(&HoPointerSlots::useTargetClicked, world.door);
        EXPECT_EQ(ran(), "dummy") << "##unique_dummy unset: the block alone";
        EXPECT_FALSE(g_ranSuppressed);
    }
    {
        // The variable is set to 0 and the unique answer is still given: what counts is that
        // ##unique_dummy is set, not that its value is nonzero.
        HookWorld world(room, std::string(game) + "init { set ##unique_dummy 0 }\n");
        world.tickWith(&HoPointerSlots::useTargetClicked, world.door);
        EXPECT_EQ(ran(), "dummy,unique");
        EXPECT_TRUE(g_ranSuppressed) << "the block ran with messages suppressed";
        EXPECT_FALSE(hudMessagesSuppressed()) << "and the flag is cleared after";
    }
}

// One task for each outcome: an element's task becomes a candidate, a task without an element goes
// to elementlessTasks, and `on_goto` on an element with a portal scene queues that scene. The
// `action` has a visible element and a matching hook but is still not offered.
TEST(HoHookCommands, HintPassOffersElementsTasksAndPortals)
{
    HookWorld world("task open $door {\n init { enable }\n on_click { }\n}\n"
                    "action ring $key {\n init { enable }\n on_pick { }\n}\n"
                    "task find_all {\n init { enable }\n on_hint { }\n}\n"
                    "task leave $bell {\n init { enable }\n on_goto { }\n}\n");
    HoHintSearch& search = world.content.hintSearch();
    HoScene* cellar = world.add("cellar");
    ESceneElement* bell = world.room->findElement("bell");
    bell->visible = true;
    bell->portalScene = cellar;
    world.hintPass(1);
    ASSERT_EQ(search.elementlessTasks.count, 1);
    EXPECT_EQ(search.elementlessTasks.items[0], world.task("find_all"));
    ASSERT_EQ(search.candidates.count, 1) << "the door of the task; the action's key is no hint";
    EXPECT_EQ(search.candidates.items[0].element, world.door);
    ASSERT_EQ(search.toVisitPortals.count, 1);
    EXPECT_EQ(search.toVisitPortals.items[0].scene, cellar);
    EXPECT_EQ(search.toVisitPortals.items[0].element, bell);

    // A scene already visited is not queued again.
    search.clear();
    // A visit is recorded as the pair of portal element and scene; the same pass that queued the
    // cellar before now leaves it out.
    search.visitedPortals.add({bell, cellar});
    world.hintPass(1);
    EXPECT_EQ(search.toVisitPortals.count, 0);

    // Inside a portal's scene the portal stands for the offers.
    search.clear();
    // Plays a search that has already stepped through a portal. The offers found in this room must
    // then carry the portal's element, here the key, so that a hint can point at the way in.
    search.hasCurrentPortal = true;
    search.currentPortal = {world.key, cellar};
    world.hintPass(1);
    EXPECT_EQ(search.elementlessTasks.count, 0) << "the element-less task is offered through the portal";
    EXPECT_EQ(search.candidates.items[0].portal, world.key);
}

// The box's "goto_scene" value names the scene to search, so the look is queued as a portal and
// not offered as an element. The second half repeats the pass with the glitter flag up, where the
// outcome is the other way round.
TEST(HoHookCommands, LookingIntoAMiniGameQueuesItsScene)
{
    HookWorld world("task play $mg_box {\n init { enable }\n on_look { }\n}\n", "", "O mg_box\n");
    HoScene* puzzle = world.add("puzzle");
    ESceneElement* box = world.room->findElement("mg_box");
    box->visible = true;
    box->getNamedValue("goto_scene", true)->value.setScene(puzzle);
    HoHintSearch& search = world.content.hintSearch();
    world.hintPass(1);
    EXPECT_EQ(search.candidates.count, 0);
    ASSERT_EQ(search.toVisitPortals.count, 1);
    EXPECT_EQ(search.toVisitPortals.items[0].scene, puzzle);
    search.clear();
    world.content.setGlitterPass(true);
    world.hintPass(1);
    world.content.setGlitterPass(false);
    EXPECT_EQ(search.candidates.count, 1) << "the glitter offers it as an element";
    EXPECT_EQ(search.toVisitPortals.count, 0);
}

namespace {

// A room whose door has a slide gesture, the arrow templates in the room
// itself; drags are driven through the pointer slots of update passes.
class SlideWorld : public HookWorld {
public:
    // The order matters: the door is placed first, the update pass then makes the arrows at the
    // door, and only after that can the arrow get a size. The templates are declared without one,
    // so it is set by hand and the transform is brought up to date to give press() an area to hit.
    // Without a slide record or arrow the constructor stops early.
    explicit SlideWorld(const std::string& slideParameters)
        : HookWorld("task open $door {\n init { enable }\n on_slide " + slideParameters + " { hook_ran done }\n}\n",
                    "", "O e__arrow_empty_\nO e__arrow_full_\n")
    {
        door->x.setNumber(100.0f);
        door->y.setNumber(100.0f);
        updatePass();  // button up: the arrows are made and placed on the door
        HoScriptTask::SlideRecord* record = task("open")->slide.get();
        if (record == nullptr || record->emptyArrow == nullptr)
            return;
        ESceneElement* arrow = record->emptyArrow;
        arrow->width = 40.0f;
        arrow->height = 40.0f;
        arrow->transform.pivotX.setNumber(0.5f);
        arrow->transform.pivotY.setNumber(0.5f);
        arrow->updateTransform();
    }

    // Presses on the arrow (at the door), then holds the button with the
    // pointer moved by dx, dy.
    void press()
    {
        // One pass with the click flag up starts the drag at (100, 100), the door's place. The
        // button stays down afterwards while the flag is lowered, so the holdAt() calls that
        // follow continue this drag.
        HoPointerSlots& pointer = content.pointer();
        pointer.x = 100.0f;
        pointer.y = 100.0f;
        pointer.primaryButtonDown = true;
        pointer.clickThisTick = true;
        updatePass();
        pointer.clickThisTick = false;
    }
    // The offset counts from the press point, not from the last call: holdAt(0, -100) followed by
    // holdAt(0, -199) is a drag of 199, not 299. The button is left as it is.
    void holdAt(float dx, float dy)
    {
        content.pointer().x = 100.0f + dx;
        content.pointer().y = 100.0f + dy;
        updatePass();
    }
    // How far the gesture has come, read from the full arrow's x2 property: 0 is empty, 1 is
    // complete. -1 stands for a property without a number, which no fill can be mistaken for.
    float fill() { return task("open")->slide->fullArrow->getProperty(name_x2)->numberOr(-1.0f); }
};

} // namespace

TEST(HoHookCommands, SlideAcceptsDragsInsideItsAngularWindow)
{
    // Screen y grows downward: an upward drag is 90 degrees.
    struct Case {
        const char* parameters;
        float degrees;
        bool completes;
    };
    // With the direction alone given, 28 degrees off still completes (62 and 118 about 90) and 35
    // off does not. The third parameter narrows the window: at 10, a drag at 75 is 15 off and
    // fails. Directions wrap round, so 450 means the same as 90.
    const Case cases[] = {
        {"90", 90, true},   {"90", 62, true},    {"90", 118, true},  {"90", 55, false},
        {"90", 125, false}, {"90", 270, false},  {"0", 0, true},     {"0", -25, true},
        {"0", 25, true},    {"0", -35, false},   {"0", 35, false},   {"0", 180, false},
        {"-90", -90, true}, {"450", 90, true},   {"90 200 10", 75, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameters) + " dragged at " + std::to_string(c.degrees));
        SlideWorld world(c.parameters);
        ASSERT_NE(world.task("open")->slide, nullptr);
        world.press();
        float radians = c.degrees * static_cast<float>(M_PI) / 180.0f;
        // 250 is more than the default distance of 200, so only the angle decides the outcome. The
        // sine is negated because screen y grows downward: 90 degrees becomes the offset (0,
        // -250).
        world.holdAt(250.0f * std::cos(radians), -250.0f * std::sin(radians));
        EXPECT_EQ(ran(), c.completes ? "done" : "");
        EXPECT_FLOAT_EQ(world.fill(), c.completes ? 1.0f : 0.0f);
    }
}

// The fill is the dragged length over the distance: 100 of 200 gives 0.5. At 199 the block has not
// run, at 200 it has.
TEST(HoHookCommands, SlideFillsTowardItsDistanceAndCompletesOnce)
{
    SlideWorld world("90");
    HoScriptTask::SlideRecord& record = *world.task("open")->slide;
    EXPECT_TRUE(record.emptyArrow->slidable);
    EXPECT_EQ(record.fullArrow->parent, record.emptyArrow);
    EXPECT_EQ(record.emptyArrow->pointerIndex, 4) << "the default arrow pointer";

    world.holdAt(0, -100);
    EXPECT_FALSE(record.dragging) << "held without a press on the arrow: no drag";
    world.press();
    EXPECT_TRUE(record.dragging);
    world.holdAt(0, -100);
    EXPECT_FLOAT_EQ(world.fill(), 0.5f);
    EXPECT_EQ(ran(), "");
    world.holdAt(0, -199);
    EXPECT_EQ(ran(), "");
    world.holdAt(0, -200);
    EXPECT_EQ(ran(), "done") << "the default distance is 200";
    world.holdAt(0, -260);
    world.holdAt(0, -300);
    EXPECT_EQ(ran(), "done") << "a button still held does not complete the gesture again";
    EXPECT_EQ(world.task("open")->state, HoScriptTask::kStateEnabled) << "the block runs without settling the task";

    // Released, the gesture starts over.
    world.content.pointer().primaryButtonDown = false;
    // The pass with the button up is needed: it empties the fill and ends the finished gesture, so
    // that the next press can complete it a second time.
    world.updatePass();
    EXPECT_FLOAT_EQ(world.fill(), 0.0f);
    world.press();
    world.holdAt(0, -200);
    EXPECT_EQ(ran(), "done,done");
}

// 3000000000 lies beyond the largest 32-bit int, 2147483647, and its negative beyond the smallest,
// so neither can be converted to an index; both fall back to 4. The 7 at the end shows that a
// fitting number in the same place is used.
TEST(HoHookCommands, SlidePointerBeyondAnyWholeNumberIsTheDefault)
{
    for (const char* pointer : {"3000000000", "-3000000000"}) {
        SlideWorld world(std::string("90 200 10 ") + pointer);
        ASSERT_NE(world.task("open")->slide, nullptr);
        EXPECT_EQ(world.task("open")->slide->emptyArrow->pointerIndex, 4) << pointer;
    }
    SlideWorld chosen("90 200 10 7");
    EXPECT_EQ(chosen.task("open")->slide->emptyArrow->pointerIndex, 7);
}

TEST(HoHookCommands, SlideOfDistanceZeroCompletesAtOnceInsideItsWindow)
{
    // The press itself is a drag of angle 0: inside the window of direction 0.
    SlideWorld right("0 0");
    right.press();
    EXPECT_EQ(ran(), "done");
    EXPECT_FLOAT_EQ(right.fill(), 1.0f);

    // Upward, the press alone is not enough: its angle of 0 is 90 degrees away from the direction.
    // One pixel up gives the angle 90, and with a distance of 0 any length will do.
    SlideWorld up("90 0");
    up.press();
    EXPECT_EQ(ran(), "");
    up.holdAt(0, -1);
    EXPECT_EQ(ran(), "done") << "the first step upward completes it";
    EXPECT_FLOAT_EQ(up.fill(), 1.0f);
}

// Arrows cloned into a scene holding its resources load at once; the scene's
// unload gives that load back, at run-time loading too.
TEST(HoHookCommands, SlideArrowsGiveBackTheirLoadWithTheScene)
{
    for (bool runTime : {false, true}) {
        SCOPED_TRACE(runTime ? "run-time loading" : "loaded with the scene");
        HookWorld world("task open $door {\n init { enable }\n on_slide 0 0 { hook_ran done }\n}\n", "",
                        "O e__arrow_empty_\nO e__arrow_full_\n");
        if (runTime)
            world.room->script->getVariable("#runtime_loading")->value->setNumber(1.0f);
        // Loaded before the update pass, because that pass clones the arrows: they must come into
        // a scene that already holds its resources for the load at once to happen.
        world.room->loadResources();
        world.updatePass();
        HoScriptTask::SlideRecord* slide = world.task("open")->slide.get();
        ASSERT_NE(slide, nullptr);
        ASSERT_NE(slide->emptyArrow, nullptr);
        ASSERT_NE(slide->fullArrow, nullptr);
        EXPECT_EQ(slide->emptyArrow->resourceLoads, 1);
        world.room->unloadResources();
        EXPECT_EQ(slide->emptyArrow->resourceLoads, 0);
        EXPECT_EQ(slide->fullArrow->resourceLoads, 0);
    }
}

// Three passes with a fresh press each, and a tick, give the missing arrows several chances to be
// reported; the messages are counted because one report is wanted, not merely some.
TEST(HoHookCommands, SlideWithoutArrowTemplatesReportsOnceAndStaysIdle)
{
    HookWorld world("task open $door {\n init { enable }\n on_slide 0 0 { hook_ran done }\n}\n");
    HoPointerSlots& pointer = world.content.pointer();
    pointer.primaryButtonDown = true;
    pointer.clickThisTick = true;
    for (int i = 0; i < 3; ++i)
        world.updatePass();
    world.tick();
    EXPECT_EQ(ran(), "");
    int reports = 0;
    for (const std::string& message : world.messages)
        reports += message.find("There is no arrows in over_hud") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 1) << world.allMessages();

    // The "over_hud" scene's arrows serve a scene without its own.
    HookWorld hud("task open $door {\n init { enable }\n on_slide 90 0 { hook_ran done }\n}\n");
    HoScene* overHud = hud.add("over_hud");
    hud.files(overHud, "O arrow_empty\nO arrow_full\n", "");
    overHud->load();
    // The registry entry lets the room's hook find the scene by its name. Its templates are called
    // arrow_empty and arrow_full, but the arrow made from them stands in the room as
    // e__arrow_empty_.
    hud.seam.registry.push_back(overHud);
    hud.updatePass();
    ASSERT_NE(hud.task("open")->slide, nullptr);
    EXPECT_NE(hud.task("open")->slide->emptyArrow, nullptr);
    EXPECT_EQ(hud.room->findElement("e__arrow_empty_"), hud.task("open")->slide->emptyArrow);
    EXPECT_FALSE(hud.hasMessage({"There is no arrows"}));
}

// A press whose block takes the element's scene away (a `goto_clean`) leaves
// nothing pressed: the slot is set before the block, and the sweep empties it.
TEST(HoHookCommands, APressWhoseBlockRebuildsTheSceneLeavesNothingPressed)
{
    HookWorld world(
        "action push $door {\n init { enable }\n on_pressed 0 {\n hook_ran down\n goto_clean room\n }\n}\n");
    HoPointerSlots& pointer = world.content.pointer();
    // Kept for its address only. After the tick the room has been rebuilt and this element may be
    // gone, so the pointer is compared below and must not be followed.
    ESceneElement* door = world.door;
    pointer.pointedElement = door;
    pointer.clickThisTick = true;
    pointer.primaryButtonDown = true;
    world.tick();
    ASSERT_EQ(ran(), "down");
    ASSERT_NE(world.room->findElement("door"), door) << "the room was rebuilt";
    EXPECT_EQ(pointer.pressedElement, nullptr);
}
