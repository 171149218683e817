// Tests of the executor with small real scripts: the run rules against the
// blocked state, signal timing, closures and their order, task states from
// linking to settling, and the link and compile errors.
#include "ScriptText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns -1 for a variable that holds no number, which lets the tests tell "never set" from a
// count of 0.
float number(ScriptWorld& world, FakeScene& scene, const char* name)
{
    EValue& value = world.value(scene, name);
    return value.isNumber() ? value.number : -1.0f;
}

// The forest's task "open" on a door, enabled at once, whose on_click runs
// clickBody; the door is clicked for one tick.
HoScriptTask* clickDoorTask(ScriptWorld& world, FakeScene& forest, const std::string& clickBody)
{
    ESceneElement* door = forest.addElement("door");
    const std::string script = "task open $door {\n"
                               "  init { enable }\n"
                               "  on_click {\n" +
                               clickBody + "  }\n}\n";
    // The door is added before this load because linking happens during it and needs an element
    // for $door. The task's init has run as well by the time load returns, so the click finds it
    // enabled.
    world.load(forest, script.c_str());
    HoScriptTask* task = forest.script->getTask("open");
    world.content.setClickedElement(door);
    world.tick();
    return task;
}

} // namespace

TEST(HoScriptExecutor, APendingAfterBlocksHooksOfEveryScriptWhileOnStillRuns)
{
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    FakeScene& town = world.addScene("town");
    ESceneElement* door = town.addElement("door");
    world.load(forest, "on go {\n  after 2 { set ##after_ran 1 }\n}\n");
    world.load(town, "action open $door {\n"
                     "  init { enable }\n"
                     "  on_click { add ##clicks 1 }\n"
                     "}\n"
                     "on !!always { add ##ons 1 }\n");

    // Marks the signal as a script's own `signal` command would, so `on go` runs in the next tick.
    forest.script->getSignal("go")->fireNext = true;
    int blockedTicks = 0;
    // The 2 seconds last 200 ticks, at 100 ticks a second. The 203 ticks leave three in which a
    // click gets through, which is why the totals below are 200 and 3.
    for (int tick = 1; tick <= 203; ++tick) {
        // The click is set again before each tick, so a tick that counts no click can only be one
        // in which the hook was held back.
        world.content.setClickedElement(door);
        float clicksBefore = number(world, game, "##clicks");
        world.tick();
        // Works for the first click too: the count reads -1 while the variable is unset and 1
        // after the first `add`.
        bool clickRan = number(world, game, "##clicks") > clicksBefore;
        if (!clickRan)
            ++blockedTicks;
        // The block runs in the tick its count-down reaches 0: 200 ticks
        // after the tick that started it.
        EXPECT_EQ(number(world, game, "##after_ran") == 1.0f, tick >= 201) << "tick " << tick;
        EXPECT_EQ(number(world, game, "##ons"), static_cast<float>(tick)) << "`on` runs while blocked, tick " << tick;
    }
    EXPECT_EQ(blockedTicks, 200) << "no click is handled for the 200 ticks the after is pending";
    EXPECT_EQ(number(world, game, "##clicks"), 3.0f);
    EXPECT_FALSE(forest.script->isBusy());
}

TEST(HoScriptExecutor, AfterFxNeitherBlocksNorHoldsBackSettling)
{
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    HoScriptTask* task = clickDoorTask(world, forest,
                                       "    add ##clicks 1\n"
                                       "    complete\n"
                                       "    after_fx 1 { set ##late 1 }\n");
    EXPECT_EQ(task->state, HoScriptTask::kStateSettled) << "settles in the pass that completed it";
    // The after_fx closure is not entered in its task's pending list, so nothing keeps the
    // completed task from settling while the effect still has a second to run.
    EXPECT_EQ(task->pendingClosures.count, 0);
    EXPECT_FALSE(forest.script->isBusy());
    // 100 ticks are the full second. The block still runs although its task settled long before.
    world.tick(100);
    EXPECT_FALSE(world.content.isBusy());
    EXPECT_EQ(number(world, game, "##late"), 1.0f);
}

TEST(HoScriptExecutor, ASignalFiredInTickNIsSeenInTickNPlusOneOnly)
{
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    world.load(forest, "on go { signal s }\n"
                       "on s { add ##seen 1 }\n"
                       "on later { add ##later 1 }\n"
                       "on start_later { signal later 0.5 }\n"
                       "on cancel { abort later }\n");
    HoScriptSignal* s = forest.script->getSignal("s");

    forest.script->getSignal("go")->fireNext = true;
    world.tick();  // N: `on go` fires s
    EXPECT_EQ(number(world, game, "##seen"), -1.0f);
    // Firing only marks the signal for the next tick. That is why `on s` has not run yet, although
    // it stands after `on go` in the text.
    EXPECT_TRUE(s->fireNext);
    world.tick();  // N+1
    EXPECT_EQ(number(world, game, "##seen"), 1.0f);
    EXPECT_FALSE(s->hasFired()) << "the fired mark ends with its tick";
    world.tick();  // N+2
    EXPECT_EQ(number(world, game, "##seen"), 1.0f);

    // A time-out of 0.5 s fires after 50 ticks; `abort` cancels a pending one.
    forest.script->getSignal("start_later")->fireNext = true;
    world.tick();
    // The tick before this one started the count, and 49 more leave it one short. In the 50th the
    // signal fires and `on later` runs within that same tick, so no extra tick is needed as with a
    // plain `signal`.
    world.tick(49);
    EXPECT_EQ(number(world, game, "##later"), -1.0f);
    world.tick();
    EXPECT_EQ(number(world, game, "##later"), 1.0f);
    forest.script->getSignal("start_later")->fireNext = true;
    world.tick(10);
    forest.script->getSignal("cancel")->fireNext = true;
    // Long enough for the remaining 40 ticks of the second time-out to pass several times over, so
    // a count still at 1 means that it was cancelled and not merely late.
    world.tick(100);
    EXPECT_EQ(number(world, game, "##later"), 1.0f);
}

TEST(HoScriptExecutor, WaitInACompletedTasksHookHoldsItsSettling)
{
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    HoScriptTask* task = clickDoorTask(world, forest,
                                       "    complete\n"
                                       "    wait opened { set ##after_wait #@.is_completed }\n");
    // `complete` does not end the hook: the `wait` after it still runs and adds a closure to the
    // task. While that closure is pending the task stays completed, and settles only once it is
    // gone.
    EXPECT_EQ(task->state, HoScriptTask::kStateCompleted);
    EXPECT_EQ(task->pendingClosures.count, 1);
    EXPECT_TRUE(forest.script->isBusy());
    world.tick(5);
    EXPECT_EQ(task->state, HoScriptTask::kStateCompleted) << "still waiting";
    EXPECT_EQ(world.content.completedTaskCount(), 1) << "counted again in every tick it stays completed";
    EXPECT_TRUE(world.content.hasCompletedTasks());

    // Signals are matched by name, so firing it from outside releases the wait just as a script
    // would.
    forest.script->getSignal("opened")->fireNext = true;
    world.tick();
    // The wait ran with its task current, then the task settled in the same tick.
    EXPECT_EQ(number(world, game, "##after_wait"), 1.0f);
    EXPECT_EQ(task->state, HoScriptTask::kStateSettled);
    EXPECT_TRUE(world.content.tasksChanged());
    EXPECT_FALSE(forest.script->isBusy());
}

TEST(HoScriptExecutor, TimedClosuresRunInListOrderAndFlushSoonestFirst)
{
    ScriptWorld world;
    MessageCatcher catcher;
    world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    world.load(forest, "on go {\n"
                       "  after 0.05 { print five }\n"
                       "  after 0.03 { print three_a }\n"
                       "  after 0.03 { print three_b }\n"
                       "}\n"
                       "on pair {\n"
                       "  after 0.02 { print first }\n"
                       "  after 0.01 { print early }\n"
                       "  after 0.02 { print second }\n"
                       "}\n");
    forest.script->getSignal("pair")->fireNext = true;
    world.tick(3);
    // "early" has one tick to go and the others two, so it runs first although it was added
    // second. "first" and "second" run out in the same tick and keep the order in which they were
    // added.
    EXPECT_EQ(catcher.messages, (std::vector<std::string>{"early", "first", "second"}));

    catcher.messages.clear();
    forest.script->getSignal("go")->fireNext = true;
    // One tick only starts the three closures, with 5, 3 and 3 ticks to go; the flush then runs
    // them at once without waiting for their time.
    world.tick();
    forest.script->flushTimedClosures();
    // Shortest time first, but closures with equal times come out last added first: three_b before
    // three_a, the reverse of what ordinary ticks do with equal times.
    EXPECT_EQ(catcher.messages, (std::vector<std::string>{"three_b", "three_a", "five"}));
}

TEST(HoScriptExecutor, ClosuresCarryTheirTaskAndTheLocalsOfTheirTime)
{
    ScriptWorld world;
    MessageCatcher catcher;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    forest.addElement("door");
    world.load(forest, "task open $door {\n"
                       "  init {\n"
                       "    set %x 1\n"
                       "    after 0.01 { print %x #$ ; later: the value of its time, its task's element\n"
                       "      add %x 10\n"
                       "      after 0.01 { print %x }\n"
                       "    }\n"
                       "    set %x 2\n"
                       "    print %x #$\n"
                       "  }\n"
                       "}\n");
    // Printed during load, before any tick, because init runs there. The closure was made while %x
    // was 1, and the later `set %x 2` must not reach it.
    EXPECT_EQ(catcher.messages, (std::vector<std::string>{"2 $forest:door"}));
    world.tick(3);
    // The closure prints its own 1 and then adds 10 to it. The inner closure is made after that
    // and so carries 11, one further tick later.
    EXPECT_EQ(catcher.messages, (std::vector<std::string>{"2 $forest:door", "1 $forest:door", "11"}));
    // With no hook or closure running, "#@" must no longer name a task; an empty value and a null
    // task both count as that.
    EXPECT_TRUE(world.value(game, "#@").isNone() || world.value(game, "#@").getTask() == nullptr);
}

TEST(HoScriptExecutor, TasksFromLinkingToInitialisation)
{
    ScriptWorld world;
    MessageCatcher catcher;
    world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    forest.addElement("door");
    forest.addElement("gem_a");
    forest.addElement("gem_b");
    // $gems holds the two gems; $nothing holds no element.
    world.setArrayOf(forest, "$gems", {"$gem_a", "$gem_b"});
    world.load(forest, "task open $door { init { enable } }\n"
                       "action look $door { }\n"
                       "task collect $gems {\n"
                       "  init { enable }\n"
                       "}\n"
                       "task ghost $nothing { init { enable } }\n"
                       "task hinted $nothing {\n"
                       "  init { enable }\n"
                       "  on_hint { }\n"
                       "}\n");
    // The text after << is evaluated only when the check fails, that is when there is a message,
    // so front() is not called on an empty list.
    EXPECT_TRUE(catcher.messages.empty()) << catcher.messages.front();

    HoScriptTask* open = forest.script->getTask("open");
    EXPECT_TRUE(open->isTask);
    EXPECT_EQ(open->state, HoScriptTask::kStateEnabled);
    EXPECT_EQ(compiledText(open->elementValue), "el:forest/door");
    HoScriptTask* look = forest.script->getTask("look");
    EXPECT_FALSE(look->isTask);
    // An action without an init that enables it ends linking as disabled, unlike "open" above.
    EXPECT_EQ(look->state, HoScriptTask::kStateDisabled);

    // One subtask per element, named after task and element, each
    // initialised with itself current; the task itself ends disabled.
    HoScriptTask* collect = forest.script->getTask("collect");
    ASSERT_EQ(collect->subtasks.count, 2);
    EXPECT_EQ(collect->state, HoScriptTask::kStateDisabled);
    for (int i = 0; i < 2; ++i) {
        HoScriptTask* subtask = collect->subtasks[i];
        EXPECT_STREQ(subtask->displayName(), i == 0 ? "collect_gem_a" : "collect_gem_b");
        EXPECT_STREQ(subtask->name, "");
        EXPECT_EQ(subtask->state, HoScriptTask::kStateEnabled);
        EXPECT_TRUE(subtask->isTask);
    }
    // Subtasks are not entered in the script's own task list: their name is empty, the joined name
    // is for display, and they are reached through the parent's list.
    EXPECT_EQ(forest.script->tasks.find(lookupName("collect_gem_a")), nullptr);

    // A task whose variable holds no element stays disabled unless it offers hints.
    EXPECT_EQ(forest.script->getTask("ghost")->state, HoScriptTask::kStateDisabled);
    // The same empty variable as for the ghost task; the on_hint hook alone makes the difference.
    EXPECT_EQ(forest.script->getTask("hinted")->state, HoScriptTask::kStateEnabled);
}

TEST(HoScriptExecutor, LinkAndCompileErrors)
{
    // Each text is paired with the full list of messages it must give, and an empty list means
    // that it is accepted. `show` is refused at the top level and directly inside a task block,
    // but the last text has it inside `on s` without an error.
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {"show door", {"Error: show cannot be used as root command"}},
        {"task t $door {\n  show door\n}", {"Error: show cannot be used as root command"}},
        {"on_click { }", {"Error: on_click outside of task/action block"}},
        {"task t $door { }\naction t $door { }", {"Error: Duplicate task declaration: forest:t"}},
        {"fun 5 { }", {"Error: Invalid function declaration"}},
        {"fun f x %y { }", {"Error: Formal function parameters must start with % - x"}},
        {"fun a. { }", {"Error: Invalid property of task-function"}},
        {"fun #x.f { }", {"Error: Invalid task of task-function"}},
        {"task t $door {\n  fun @t.f { }\n}", {"Error: Task-function inside task should be named .function-name"}},
        // Only the top level links tasks: a task inside a task block is not
        // linked, and its block is not checked.
        {"task t $door {\n  task inner $door { show x }\n}", {}},
        {"fun @t.f { }\ntask t $door {\n  fun .g { }\n  on_click { }\n}\non s { show x }", {}},
    };
    for (const Case& c : cases) {
        // A fresh world for each text, since many of them declare a task t and would otherwise be
        // reported as duplicates of one another.
        ScriptWorld world;
        MessageCatcher catcher;
        world.addScene("game", true);
        FakeScene& forest = world.addScene("forest");
        forest.addElement("door");
        world.load(forest, c.text);
        EXPECT_EQ(catcher.messages, c.messages) << c.text;
    }
}

// Messages name a scene by its global name, which tells apart two child
// scenes of the same local name: the script file's label, a command name
// used as a function, a duplicate task and a task left handling its event.
TEST(HoScriptExecutor, MessagesNameTheSceneByItsGlobalName)
{
    ScriptWorld world;
    MessageCatcher catcher;
    world.addScene("game", true);
    FakeScene& desk = world.addScene("desk");
    // Differs from the local name "desk" and is set before loading, because the messages from
    // loading already carry it.
    desk.globalName = internName("harbour/desk");
    desk.addElement("door");
    world.files["data/scenes/desk.script"] = "frobnicate\ncall show\ntask t $door { }\naction t $door { }\n";
    // Read from the file table instead of passing the text straight to load, so that the message
    // about the unknown command has a file label and a line. The path uses the local name, the
    // message the global one.
    desk.script->loadSceneScripts();
    desk.script->compile();
    HoScriptTask* task = desk.script->getTask("t");
    // The state is forced by hand, because finishEvent reports a task that is still marked as
    // handling its event.
    task->setState(HoScriptTask::kStateHandlingEvent);
    task->finishEvent();
    const std::vector<std::string> expected = {
        "Error in script harbour/desk, line 1: Unknown command \"frobnicate\"",
        "Error: Command name used as name of function - harbour/desk:show",
        "Error: call cannot be used as root command",
        "Error: Duplicate task declaration: harbour/desk:t",
        "Error: State of task t in script harbour/desk is invalid!"};
    // The order counts as well. The single line `call show` gives two messages: one for using a
    // command's name as a function, one for `call` standing at the top level.
    EXPECT_EQ(catcher.messages, expected);
}
