// Tests of tasks: subtasks by element, states and their task-info digits,
// and the end of an event.
#include "ScriptWorld.h"

#include <gtest/gtest.h>

namespace {

// Stand-in elements: only their addresses matter.
struct Elements {
    char storage[4];
    // The pointer is the address of one char in storage, so it must be compared and never
    // dereferenced. Indexes 0 to 3 give four distinct non-null addresses, valid while the Elements
    // object lives.
    ESceneElement* at(int i) { return reinterpret_cast<ESceneElement*>(&storage[i]); }
};

} // namespace

TEST(HoScriptTask, GetSubtaskMovesTheOwnElementIntoASubtask)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    Elements elements;
    ESceneElement* e = elements.at(0);
    ESceneElement* f = elements.at(1);

    HoScriptTask* task = forest.script->getTask("open_door");
    task->isTask = true;
    // The task starts out bound directly to e and enabled, so the first request for another
    // element has both a binding and a state to pass on.
    task->setElement(e);
    task->setState(HoScriptTask::kStateEnabled);
    EXPECT_EQ(task->getSubtask(e), task) << "a task serves its own element itself";

    HoScriptTask* forF = task->getSubtask(f);
    // One request for f yields two subtasks: e's binding moves to index 0 first, then f is
    // appended at index 1, and the task itself is left without an element.
    ASSERT_EQ(task->subtasks.count, 2);
    EXPECT_EQ(task->element, nullptr);
    EXPECT_EQ(task->elementValue.getElement(), nullptr);
    HoScriptTask* forE = task->subtasks[0];
    EXPECT_EQ(forE->element, e);
    EXPECT_EQ(task->subtasks[1], forF);
    EXPECT_EQ(forF->element, f);
    EXPECT_EQ(forF->elementValue.getElement(), f);
    for (HoScriptTask* subtask : {forE, forF}) {
        EXPECT_EQ(subtask->parent, task);
        EXPECT_TRUE(subtask->isTask);
        // Both subtasks start in the state the parent had when it was split, here enabled.
        EXPECT_EQ(subtask->state, HoScriptTask::kStateEnabled);
        EXPECT_STREQ(subtask->name, "");
        EXPECT_EQ(subtask->context, forest.script.get());
    }
    EXPECT_EQ(task->getSubtask(f), forF);
    // After the split, asking for e gives its subtask and no longer the task, so a pointer
    // obtained before the split now stands for the parent.
    EXPECT_EQ(task->getSubtask(e), forE);
    EXPECT_EQ(task->subtasks.count, 2);
    EXPECT_EQ(forest.script->tasks.count, 1) << "subtasks are not found by name";

    // A task without an element gets one subtask per element asked for.
    HoScriptTask* action = forest.script->getTask("look");
    // With no element of its own to move, the task gets just the requested subtask at index 0, and
    // its unset isTask carries over.
    HoScriptTask* forG = action->getSubtask(elements.at(2));
    ASSERT_EQ(action->subtasks.count, 1);
    EXPECT_EQ(action->subtasks[0], forG);
    EXPECT_FALSE(forG->isTask);
}

TEST(HoScriptTask, StatesSetTheirValuesAndTaskInfoDigits)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    HoScriptContext& script = *forest.script;

    struct Case {
        int state;
        float enabled;
        float completed;
    };
    // The rows run in order on one task, so each starts from what the last one left. State 2
    // appears twice: the first leaves completed at 0, the last follows state 5 and keeps it at 1.
    const Case cases[] = {
        {1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 0, 1}, {5, 0, 1}, {2, 1, 1},  // completion sticks
    };
    HoScriptTask* task = script.getTask("walk");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        task->setState(c.state);
        EXPECT_EQ(task->state, c.state);
        // The fallback of -1 matches no expected value, so a value that holds no number fails
        // instead of passing as 0.
        EXPECT_EQ(task->isEnabledValue.numberOr(-1), c.enabled);
        EXPECT_EQ(task->isCompletedValue.numberOr(-1), c.completed);
    }

    // Tasks bound to the scene's records write their digits: the task at 0,
    // its subtasks at 1 + index.
    forest.taskInfos.emplace_back();
    forest.taskInfos.back().name = internName("open_door");
    forest.taskInfos.back().state = "1111";
    forest.taskInfos.emplace_back();
    forest.taskInfos.back().name = internName("light");
    forest.taskInfos.back().state = "1";
    forest.taskInfos.emplace_back();
    forest.taskInfos.back().name = internName("blank");
    forest.taskInfos.back().state = "";
    Elements elements;
    HoScriptTask* door = script.getTask("open_door");
    HoScriptTask* light = script.getTask("light");
    HoScriptTask* blank = script.getTask("blank");
    // Records and tasks both exist before this call; afterwards a task points to the record of its
    // own name, while "walk", which has none, keeps a null taskInfo.
    script.runInitialization();
    ASSERT_EQ(door->taskInfo, &forest.taskInfos[0]);
    EXPECT_EQ(task->taskInfo, nullptr);
    for (int i = 0; i < 3; ++i) {
        door->getSubtask(elements.at(i));
        light->getSubtask(elements.at(i));
    }
    door->subtasks[2]->setState(2);
    // Subtask index 2 writes at position 1 + 2 = 3, turning "1111" into "1112".
    EXPECT_EQ(forest.taskInfos[0].state, "1112");
    door->setState(4);
    // The task's own digit is position 0; its subtasks' digits stay as they were.
    EXPECT_EQ(forest.taskInfos[0].state, "4112");

    // A record shorter than the subtasks grows rather than being overrun.
    light->subtasks[2]->setState(5);
    // Position 3 lies beyond the one-character "1", so the text grows to four characters, with '0'
    // filling the gap at positions 1 and 2.
    EXPECT_EQ(forest.taskInfos[1].state, "1005");
    // A record without text takes no digits.
    blank->setState(2);
    EXPECT_EQ(forest.taskInfos[2].state, "");
}

TEST(HoScriptTask, FinishEventEnablesActionsAndCompletesTasks)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest");
    HoScriptContext& script = *forest.script;
    MessageCatcher catcher;

    HoScriptTask* action = script.getTask("look");
    action->setState(HoScriptTask::kStateHandlingEvent);
    action->finishEvent();
    EXPECT_EQ(action->state, HoScriptTask::kStateEnabled);
    EXPECT_TRUE(catcher.messages.empty());
    EXPECT_FALSE(world.content.tasksChanged()) << "not a gameplay scene";

    forest.gameplay = true;
    HoScriptTask* task = script.getTask("open_door");
    // This flag decides the outcome of finishEvent: a task ends completed, where the action above
    // returned to enabled.
    task->isTask = true;
    task->setState(HoScriptTask::kStateHandlingEvent);
    task->finishEvent();
    EXPECT_EQ(task->state, HoScriptTask::kStateCompleted);
    EXPECT_EQ(task->isCompletedValue.numberOr(0), 1.0f);
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_EQ(catcher.messages[0], "Error: State of task open_door in script forest is invalid!");
    EXPECT_TRUE(world.content.tasksChanged());

    // A hook that changed the state itself is left alone.
    task->setState(HoScriptTask::kStateDisabled);
    // finishEvent moves the state on just when it is still kStateHandlingEvent.
    task->finishEvent();
    EXPECT_EQ(task->state, HoScriptTask::kStateDisabled);
}
