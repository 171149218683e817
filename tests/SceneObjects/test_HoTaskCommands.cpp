// Task commands on a real scene: the temporary switch-off and its undoing,
// subtasks added per element, and the listing of a scene's tasks.
#include "ElementWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two tasks and one action, all enabled while loading, each on an element of its own. The mix lets
// the tests tell commands for tasks from commands for actions.
const char* const kTasks = "task open $a { init { enable } }\n"
                           "task shut $b { init { enable } }\n"
                           "action look $c { init { enable } }\n";

} // namespace

TEST(HoTaskCommands, SwitchingOffTwiceAndBackOnceRestoresOnlyWhatWasSwitchedOff)
{
    // Each run carries out just the block whose number matches $step. Block 1 disables shut
    // outright, then switches off twice: the second pass meets open already disabled and must
    // leave its mark in place, or step 2 could not bring it back.
    ElementWorld world("if $step = 1 { disable shut\ntmp_disable_all_tasks #scene\ntmp_disable_all_tasks #scene }\n"
                       "if $step = 2 { enable_tmp_disabled_tasks #scene }\n"
                       "if $step = 3 { tmp_disable_all_actions #scene }\n"
                       "if $step = 4 { enable_tmp_disabled_actions #scene }",
                       "", kTasks);
    HoScriptTask* open = world.room->script->getTask("open");
    HoScriptTask* shut = world.room->script->getTask("shut");
    HoScriptTask* look = world.room->script->getTask("look");
    ASSERT_EQ(open->state, HoScriptTask::kStateEnabled);
    // Task states carry over from one step to the next, so the order of the calls below matters.
    auto step = [&](float n) {
        world.room->script->getVariable("$step")->value->setNumber(n);
        world.run();
    };

    step(1);
    EXPECT_EQ(open->state, HoScriptTask::kStateDisabled);
    EXPECT_TRUE(open->temporarilyDisabled);
    EXPECT_EQ(open->isEnabledValue.numberOr(-1), 1.0f) << "the state is written directly";
    EXPECT_FALSE(shut->temporarilyDisabled) << "disabled on purpose before";
    EXPECT_EQ(look->state, HoScriptTask::kStateEnabled) << "actions are not tasks";

    step(2);
    EXPECT_EQ(open->state, HoScriptTask::kStateEnabled);
    EXPECT_FALSE(open->temporarilyDisabled);
    // It never received the temporary mark, so the undoing passes over it.
    EXPECT_EQ(shut->state, HoScriptTask::kStateDisabled);

    step(3);
    // The mirror of step 1: now the action goes off, while open, enabled again by step 2, is left
    // alone.
    EXPECT_EQ(look->state, HoScriptTask::kStateDisabled);
    EXPECT_EQ(open->state, HoScriptTask::kStateEnabled);
    step(4);
    EXPECT_EQ(look->state, HoScriptTask::kStateEnabled);
}

TEST(HoTaskCommands, SubtasksPerElementAndTheListOfTasks)
{
    ElementWorld world("task_add open $b\ntask_add open $$pair\ntask_add shut $list\n"
                       "get_tasks_for_scene $found #scene\nget_tasks_for_scene $found",
                       "", kTasks);
    HoScriptContext* script = world.room->script;
    EValueArray* list = script->arrayPool.alloc(1);
    // One element value and one scene value. The scene is no element, so shut ends with b, its
    // own, and c.
    for (EValue* element : {&world.c->selfValue, &script->sceneValue}) {
        EValue* slot = script->newSceneValue();
        *slot = *element;
        list->add(slot);
    }
    script->getVariable("$list")->value->setArray(list);
    // The second get_tasks_for_scene names no scene, so the room has to be the active one before
    // the run.
    world.content.setActiveScene(world.room);
    world.run();

    HoScriptTask* open = script->getTask("open");
    ASSERT_EQ(open->subtasks.count, 2) << "a moves into a subtask of its own beside b's";
    EXPECT_EQ(open->subtasks[0]->element, world.a);
    EXPECT_EQ(open->subtasks[1]->element, world.b);
    EXPECT_TRUE(world.b->referenced);
    HoScriptTask* shut = script->getTask("shut");
    ASSERT_EQ(shut->subtasks.count, 2) << "only the element values of the array";
    EXPECT_EQ(shut->subtasks[1]->element, world.c);

    std::string names;
    for (EValue* slot : *script->getVariable("$found")->value->getArray())
        names += std::string(slot->getTask()->name) + " ";
    EXPECT_EQ(names, "open shut open shut ") << "tasks only, appended twice";
}
