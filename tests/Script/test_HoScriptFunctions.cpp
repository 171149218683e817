// Tests of script functions: `call` with arguments and recursion, calls from
// native code, native functions, task-functions of subtasks, function
// references across an unloaded scene tree, and runaway recursion.
#include "ScriptText.h"

#include "Gameplay/HoReferenceHolders.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// What the sweep of an unload does to holder's script when the scripts of
// the scenes gone go.
void sweepInto(FakeScene& holder, std::initializer_list<FakeScene*> gone)
{
    HoGoing going;
    for (FakeScene* scene : gone)
        going.addScript(scene->script.get());
    sweepScriptInto(*holder.script, holder.scene(), going);
}

float number(ScriptWorld& world, FakeScene& scene, const char* name)
{
    EValue& value = world.value(scene, name);
    return value.isNumber() ? value.number : -1.0f;
}

} // namespace

TEST(HoScriptFunctions, CallPassesArgumentsAndLocalsExistOncePerFunction)
{
    ScriptWorld world;
    MessageCatcher catcher;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    world.load(forest, "fun sum %a %b {\n"
                       "  set %s %a\n"
                       "  add %s %b\n"
                       "  set ##sum %s\n"
                       "}\n"
                       "fun down %n {\n"
                       "  print in %n\n"
                       "  if %n > 0 {\n"
                       "    set %m %n\n"
                       "    sub %m 1\n"
                       "    call down %m\n"
                       "    print after %n %m\n"
                       "  }\n"
                       "}\n"
                       "init {\n"
                       "  set %x 5\n"
                       "  call sum %x 7\n"
                       "  call down 1\n"
                       "  call never_declared 1\n"
                       "  call never_declared 2\n"
                       "}\n");
    EXPECT_EQ(number(world, game, "##sum"), 12.0f);
    // The inner call resets the caller's locals and leaves its formal none.
    // A function no `fun` declares is told once, where it was first called.
    EXPECT_EQ(catcher.messages,
        (std::vector<std::string>{"in 1", "in 0", "after ? ?",
            "Error in script forest, line 19: call never_declared: no function of that name is declared"}));
}

TEST(HoScriptFunctions, NativeCodeCallsFunctionsByName)
{
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    forest.addElement("door");
    world.load(forest, "fun on_resume %arg {\n"
                       "  set ##got %arg\n"
                       "  set ##task #@\n"
                       "}\n"
                       "task open $door {\n"
                       "  fun inside {\n"
                       "    set ##task #@\n"
                       "    set ##element #$\n"
                       "  }\n"
                       "}\n"
                       "fun no_formals { add ##calls 1 }\n");
    HoScriptContext& script = *forest.script;
    HoScriptTask* open = script.getTask("open");
    HoScriptTask* previous = script.getTask("previous");
    script.setCurrentTask(previous);

    HoScriptFunction* onResume = script.getFunction("on_resume");
    EXPECT_EQ(compiledText(*onResume->getProperty(lookupName("is_defined"))), "n:1");
    EValue argument = EValue::makeNumber(4.0f);
    EValue* formal = onResume->funCommand->parameter(1)->getVariable()->value;
    formal->setNumber(99.0f);
    onResume->callWithArgument(&argument);
    EXPECT_EQ(number(world, game, "##got"), 4.0f);
    EXPECT_EQ(world.value(game, "##task").getTask(), previous) << "a top-level function keeps the caller's task";
    EXPECT_EQ(formal->number, 99.0f) << "the first formal gets its value back";

    // A function declared in a task block runs with that task current.
    script.getFunction("inside")->call(true, nullptr);
    EXPECT_EQ(world.value(game, "##task").getTask(), open);
    EXPECT_EQ(compiledText(world.value(game, "##element")), "el:forest/door");
    EXPECT_EQ(world.content.currentTask(), previous);
    EXPECT_EQ(world.value(game, "#@").getTask(), previous);

    script.getFunction("no_formals")->callWithArgument(&argument);
    EXPECT_EQ(number(world, game, "##calls"), 1.0f);

    // A function only looked up is not declared and does nothing.
    HoScriptFunction* looked = script.getFunction("looked_up");
    EXPECT_TRUE(looked->getProperty(lookupName("is_defined"))->isNone());
    looked->call(true, nullptr);
    looked->callWithArgument(&argument);
    EXPECT_EQ(world.content.currentTask(), previous);
}

TEST(HoScriptFunctions, NativeFunctionsGetTheCallingCommand)
{
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    struct Seen {
        HoScriptContext* context = nullptr;
        std::string argument;
    } seen;
    HoScriptFunction* native = game.script->getFunction("native_thing");
    native->nativeUser = &seen;
    native->native = [](void* user, HoScriptCommand* command) {
        auto* record = static_cast<Seen*>(user);
        EValue* value = command != nullptr ? command->parameter(1) : nullptr;
        record->argument = value != nullptr && value->getText() ? value->getText() : "";
    };
    world.load(forest, "init { call &&native_thing ~hello }\n");
    EXPECT_EQ(seen.argument, "hello");

    // With an argument handed by the engine rather than a command: the
    // native body runs, with no command to read.
    seen.argument = "not called";
    EValue argument = EValue::makeNumber(3.0f);
    native->callWithArgument(&argument);
    EXPECT_EQ(seen.argument, "");
}

TEST(HoScriptFunctions, EachSubtaskHasATaskFunctionOfItsOwn)
{
    // Two subtasks declare the task-function .done; each subtask's click
    // calls its own, which completes the current task. With one function
    // shared by all subtasks the first click would complete the subtask
    // linked last.
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    ESceneElement* first = forest.addElement("gem_a");
    forest.addElement("gem_b");
    world.setArrayOf(forest, "$gems", {"$gem_a", "$gem_b"});
    world.load(forest, "task collect $gems {\n"
                       "  init { enable }\n"
                       "  fun .done {\n"
                       "    set ##done_by #@.name\n"
                       "    complete\n"
                       "  }\n"
                       "  on_click { call #@.done }\n"
                       "}\n");
    HoScriptTask* collect = forest.script->getTask("collect");
    ASSERT_EQ(collect->subtasks.count, 2);
    world.content.setClickedElement(first);
    world.tick();
    EXPECT_EQ(compiledText(world.value(game, "##done_by")), "t:collect_gem_a");
    EXPECT_EQ(collect->subtasks[0]->state, HoScriptTask::kStateCompleted);
    EXPECT_EQ(collect->subtasks[1]->state, HoScriptTask::kStateEnabled);
}

TEST(HoScriptFunctions, AFunctionReferenceSurvivesALazyUnloadAndRelink)
{
    ScriptWorld world;
    world.content.setLazyLoad(true);
    FakeScene& game = world.addScene("game", true);
    FakeScene& town = world.addScene("town");
    FakeScene& forest = world.addScene("forest");
    FakeScene& glade = world.addScene("glade");
    glade.parent = &forest;  // glade belongs to forest's tree
    const char* forestScript = "fun greet { add ##greeted 1 }\n";
    const char* gladeScript = "fun wave { add ##waved 1 }\n";
    world.load(forest, forestScript);
    world.load(glade, gladeScript);
    world.load(town, "on ping {\n  call forest:greet\n  call glade:wave\n}\n");
    world.onLoadScene = [&](FakeScene& scene) {
        FakeScene* root = &scene;
        while (root->parent != nullptr)
            root = root->parent;
        for (FakeScene* member : {&forest, &glade}) {
            member->loaded = true;
            world.load(*member, member == &forest ? forestScript : gladeScript);
        }
        for (FakeScene* member : {&forest, &glade})
            member->script->relinkFunctionReferences();
    };

    // The forest tree unloads: town's slots become placeholders with records.
    sweepInto(town, {&forest, &glade});
    ASSERT_EQ(town.referenceLinks.count, 2);
    for (FakeScene* member : {&forest, &glade}) {
        member->loaded = false;
        world.renewScript(*member);
    }
    EXPECT_EQ(blockText(town.script->topBlock).find("fn:"), std::string::npos);

    // Calling meets the placeholder, loads the tree and finds the new function.
    town.script->getSignal("ping")->fireNext = true;
    world.tick();
    EXPECT_EQ(number(world, game, "##greeted"), 1.0f);
    EXPECT_EQ(number(world, game, "##waved"), 1.0f);
    EXPECT_EQ(town.referenceLinks.count, 0);
    EXPECT_EQ(town.script->topBlock->items[0]->parameter(1)->getBlock()->items[0]->parameter(0)->getFunction(),
              forest.script->getFunction("greet"));
}

TEST(HoScriptFunctions, CommandsThatRanBeforeAnUnloadFollowTheRelinkedTree)
{
    // The block runs once before the tree unloads, so whatever it kept of
    // its slots (the function called, the variable written) is of the old
    // script, which stays alive here: while the tree is away nothing may
    // reach it, and once it is back only the new script is written.
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& town = world.addScene("town");
    FakeScene& forest = world.addScene("forest");
    const char* forestScript = "fun greet %n { add ##greeted %n }\n";
    world.load(forest, forestScript);
    world.load(town, "on ping {\n"
                     "  call forest:greet 2\n"
                     "  add $forest:count 1\n"
                     "  if $forest:count > 1 {\n"
                     "    add $forest:count 10\n"
                     "  }\n"
                     "}\n");
    world.onLoadScene = [&](FakeScene& scene) {
        scene.loaded = true;
        world.load(scene, forestScript);
        scene.script->relinkFunctionReferences();
    };
    auto ping = [&] {
        town.script->getSignal("ping")->fireNext = true;
        world.tick();
    };
    ping();
    ASSERT_EQ(number(world, game, "##greeted"), 2.0f);
    ASSERT_EQ(number(world, forest, "$count"), 1.0f);

    sweepInto(town, {&forest});
    forest.loaded = false;
    std::unique_ptr<HoScriptContext> old = std::move(forest.script);
    world.renewScript(forest);
    HoScriptVariable* oldCount = old->findVariable(internName("$count"));
    ping();
    EXPECT_EQ(number(world, game, "##greeted"), 2.0f) << "no lazy loading: the call finds a placeholder";
    EXPECT_EQ(oldCount->value->number, 1.0f) << "the unloaded script is left alone";

    world.content.setLazyLoad(true);
    ping();
    EXPECT_EQ(number(world, game, "##greeted"), 4.0f);
    EXPECT_EQ(number(world, forest, "$count"), 1.0f) << "the new script's variable";
    EXPECT_EQ(oldCount->value->number, 1.0f);
    ping();
    EXPECT_EQ(number(world, forest, "$count"), 12.0f);
}

TEST(HoScriptFunctions, SignalsTasksAndVariablesOfAnUnloadedTreeAreRelinkedToo)
{
    // Other kinds of reference into the unloaded tree would point into its
    // freed script; they wait by name like functions do, and a wait on one
    // of its signals is dropped.
    ScriptWorld world;
    world.content.setLazyLoad(true);
    FakeScene& game = world.addScene("game", true);
    FakeScene& town = world.addScene("town");
    FakeScene& forest = world.addScene("forest");
    const char* forestScript = "on opened { add ##opened 1 }\n";
    world.load(forest, forestScript);
    world.load(town, "on ping {\n"
                     "  signal forest:opened\n"
                     "  set $forest:count forest::#count\n"
                     "  set ##state @forest:quest.is_enabled\n"
                     "}\n"
                     "on listen { wait forest:opened { add ##waited 1 } }\n");
    town.script->getSignal("listen")->fireNext = true;
    world.tick();
    ASSERT_EQ(town.script->waitClosures.count, 1);

    sweepInto(town, {&forest});
    EXPECT_EQ(town.referenceLinks.count, 4);
    forest.loaded = false;
    world.renewScript(forest);

    town.script->getSignal("ping")->fireNext = true;
    world.tick(2);
    EXPECT_EQ(town.script->waitClosures.count, 0) << "the wait on the unloaded signal is dropped";
    EXPECT_EQ(number(world, game, "##waited"), -1.0f);

    forest.loaded = true;
    world.load(forest, forestScript);
    forest.script->relinkFunctionReferences();
    EXPECT_EQ(town.referenceLinks.count, 0);
    world.value(forest, "#count").setNumber(6.0f);
    town.script->getSignal("ping")->fireNext = true;
    world.tick(2);
    EXPECT_EQ(number(world, game, "##opened"), 1.0f);
    EXPECT_EQ(number(world, forest, "$count"), 6.0f);
    EXPECT_EQ(number(world, game, "##state"), 0.0f);
}

TEST(HoScriptFunctions, UnlinkedSlotsReadAsNoneUntilTheirRecordsResolve)
{
    ScriptWorld world;
    world.addScene("game", true);
    FakeScene& town = world.addScene("town");
    FakeScene& a = world.addScene("a");
    FakeScene& b = world.addScene("b");
    world.load(a, "fun f { }\n");
    world.load(b, "fun f { }\n");
    world.load(town, "init {\n  call a:f\n  call b:f\n  call a:f\n  call b:f\n}\n");
    sweepInto(town, {&a});
    sweepInto(town, {&b});
    HoScriptBlock* calls = town.script->topBlock->items[0]->parameter(0)->getBlock();
    auto slotText = [&] {
        std::string text;
        for (HoScriptCommand* call : *calls)
            text += compiledText(*call->parameter(0)) + " ";
        return text;
    };
    // None, not a number a comparison or an `add` could take for a value.
    EXPECT_EQ(slotText(), "none none none none ");
    world.renewScript(a);
    world.load(a, "fun f { }\n");
    a.script->relinkFunctionReferences();
    EXPECT_EQ(slotText(), "fn:a/f none fn:a/f none ");
    EXPECT_EQ(town.referenceLinks.count, 2);
}

TEST(HoScriptFunctions, RunawayRecursionStopsWithAnError)
{
    ScriptWorld world;
    MessageCatcher catcher;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    world.load(forest, "fun again {\n  add ##depth 1\n  call again\n}\ninit { call again }\n");
    EXPECT_EQ(number(world, game, "##depth"), static_cast<float>(HoScriptFunction::kMaxCallDepth));
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_EQ(catcher.messages[0], "Error: Script function calls nested too deeply: again");
}

TEST(HoScriptFunctions, SoundVariantsNeverRepeatAndASingleOneIsTaken)
{
    ScriptWorld world;
    world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    FakeSound* single = world.addSound("data/sounds/one:1");
    single->variants.push_back(world.addSound("data/sounds/one01"));
    FakeSound* steps = world.addSound("data/sounds/step:3");
    for (const char* name : {"data/sounds/step01", "data/sounds/step02", "data/sounds/step03"})
        steps->variants.push_back(world.addSound(name));
    // A block that never runs: the stand-in sounds only answer look-ups.
    world.load(forest, "on never {\n  sound one:1\n  sound step:3\n  sound plain\n}\n");
    HoScriptBlock* init = forest.script->topBlock->items[0]->parameter(1)->getBlock();
    HoScriptContext* script = forest.script.get();

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(init->items[0]->getSoundParameter(script, 0), single->variants[0]->sound());
    HoSound* last = nullptr;
    int seen[3] = {};
    for (int i = 0; i < 300; ++i) {
        HoSound* chosen = init->items[1]->getSoundParameter(script, 0);
        EXPECT_NE(chosen, last);
        last = chosen;
        for (int v = 0; v < 3; ++v)
            seen[v] += chosen == steps->variants[v]->sound();
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_EQ(ScriptWorld::fake(init->items[2]->getSoundParameter(script, 0))->path, "data/sounds/plain");

    // The scene's resources acquire every sound its scripts name.
    forest.script->topBlock->preloadSounds(script);
    EXPECT_EQ(single->references, 1);
    EXPECT_EQ(steps->references, 1);
    world.value(forest, "#runtime_loading").setNumber(1.0f);
    forest.script->topBlock->preloadSounds(script);
    EXPECT_EQ(single->references, 1) << "sounds loaded at run time are not preloaded";
}
