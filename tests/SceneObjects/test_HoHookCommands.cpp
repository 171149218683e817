// Event hooks through small scripts on small scenes: marks in the update
// pass, offers in the hint pass and blocks run in the ordinary step when the
// pointer slots hold the hook's element.
#include "ContentWorld.h"

#include "Script/Commands/HoHookRoutines.h"
#include "Script/HoScriptCommandDescription.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// A command table of the tests' own: "hook_ran <word>" records the text of
// its parameter and whether HUD messages were suppressed then.
std::vector<std::string> g_ran;
bool g_ranSuppressed = false;
char g_hookRanName[] = "hook_ran";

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
    explicit HookWorld(const std::string& roomScript, const std::string& globalScript = "",
                       const std::string& extraElements = "")
    {
        static std::once_flag once;
        std::call_once(once, [] {
            measureCommandSignatures(g_testCommands);
            commandTableList().appendTable(g_testCommands);
        });
        if (HoNameTable::current()->find(g_hookRanName) == nullptr)
            HoNameTable::current()->addInternedName(g_hookRanName);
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
    void hintPass(float showHint)
    {
        content.globalScene()->script->getVariable("##show_hint")->value->setNumber(showHint);
        content.setHintPass(true);
        room->script->topBlock->execute(room->script);
        content.setHintPass(false);
    }
    // One ordinary tick with a slot holding element, cleared afterwards.
    void tickWith(ESceneElement* HoPointerSlots::*slot, ESceneElement* element)
    {
        content.pointer().*slot = element;
        tick();
        content.pointer().*slot = nullptr;
    }
    HoScriptTask* task(const char* name) { return room->script->getTask(name); }

    HoScene* room = nullptr;
    ESceneElement* door = nullptr;
    ESceneElement* key = nullptr;
};

std::string ran() 
{
    std::string text;
    for (const std::string& entry : g_ran)
        text += (text.empty() ? "" : ",") + entry;
    return text;
}

} // namespace

TEST(HoHookCommands, OrdinaryStepRunsEachHookWhenItsSlotHoldsTheElement)
{
    struct Case {
        const char* hook;
        ESceneElement* HoPointerSlots::*slot;
        bool settlesTask;  // fired: a task left handling the event is completed
    };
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
    for (const Case& c : {Case{"on_click { }", -1}, Case{"on_click 3 { }", 3}, Case{"on_pick 2.5 { }", 3},
                          Case{"on_goto -1.5 { }", -2}, Case{"on_look x { }", -1}}) {
        SCOPED_TRACE(c.hook);
        HookWorld one(std::string("task open $door {\n init { enable }\n ") + c.hook + "\n}\n");
        one.updatePass();
        EXPECT_EQ(one.door->pointerIndex, static_cast<uint8_t>(c.pointer));
    }

    // Enabling the task makes the key clickable from the next pass on; an
    // invisible, inactive element stays unmarked.
    world.task("later")->setState(HoScriptTask::kStateEnabled);
    world.updatePass();
    EXPECT_TRUE(world.key->clickable);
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

TEST(HoHookCommands, PressedAndReleasedPairUpThroughThePressedElement)
{
    HookWorld world("action push $door {\n init { enable }\n on_pressed 0 { hook_ran down }\n"
                    " on_released 0 { hook_ran up }\n}\n");
    HoPointerSlots& pointer = world.content.pointer();
    pointer.pointedElement = world.door;
    world.tick();
    EXPECT_EQ(ran(), "") << "no press this tick";
    pointer.clickThisTick = true;
    pointer.primaryButtonDown = true;
    world.tick();
    pointer.clickThisTick = false;
    EXPECT_EQ(pointer.pressedElement, world.door);
    pointer.primaryButtonLatched = true;
    world.tick();
    EXPECT_EQ(ran(), "down") << "held: not yet released";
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
    bool hasLocalizedText(const char* key) override { return known == key; }
    std::string known;
};

TEST(HoHookCommands, UseWithAPartnerElement)
{
    HookWorld world("action lock $door {\n init { enable }\n on_use $key 5 { hook_ran used }\n}\n",
                    "fun on_generic_dummy_use %text { hook_ran %text }\n");
    HoPointerSlots& pointer = world.content.pointer();
    world.updatePass();
    EXPECT_TRUE(world.key->takeable && world.key->clickable);
    EXPECT_EQ(world.key->usePartner, world.door);
    EXPECT_TRUE(world.door->useTarget);
    ASSERT_EQ(pointer.useTargets.count, 1);
    EXPECT_EQ(pointer.useTargets.items[0], world.door);

    // Released on the door with the key in hand: the block fires.
    world.content.setHeldElement(world.key);
    pointer.dropTarget = world.door;
    world.tick();
    EXPECT_EQ(ran(), "used");
    EXPECT_TRUE(pointer.clickHandled);
    EXPECT_EQ(world.door->pointerIndex, 5);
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
    seam.known = "room_dummy_use_lock";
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
        world.tickWith(&HoPointerSlots::useTargetClicked, world.key);
        EXPECT_EQ(ran(), "");
        world.tickWith(&HoPointerSlots::useTargetClicked, world.door);
        EXPECT_EQ(ran(), "dummy") << "##unique_dummy unset: the block alone";
        EXPECT_FALSE(g_ranSuppressed);
    }
    {
        HookWorld world(room, std::string(game) + "init { set ##unique_dummy 0 }\n");
        world.tickWith(&HoPointerSlots::useTargetClicked, world.door);
        EXPECT_EQ(ran(), "dummy,unique");
        EXPECT_TRUE(g_ranSuppressed) << "the block ran with messages suppressed";
        EXPECT_FALSE(hudMessagesSuppressed()) << "and the flag is cleared after";
    }
}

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
    search.visitedPortals.add({bell, cellar});
    world.hintPass(1);
    EXPECT_EQ(search.toVisitPortals.count, 0);

    // Inside a portal's scene the portal stands for the offers.
    search.clear();
    search.hasCurrentPortal = true;
    search.currentPortal = {world.key, cellar};
    world.hintPass(1);
    EXPECT_EQ(search.elementlessTasks.count, 0) << "the element-less task is offered through the portal";
    EXPECT_EQ(search.candidates.items[0].portal, world.key);
}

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
    world.content.setLocationCheckPass(true);
    world.hintPass(1);
    EXPECT_EQ(search.candidates.count, 1) << "the location check offers it as an element";
}
