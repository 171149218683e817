// Task states: switching tasks and their subtasks on and off, completing
// them, switching off every task or action of a scene for a while, adding
// subtasks per element and listing a scene's tasks.
//
// The temporary switch-off marks what it switched off, so switching back on
// restores exactly that: a task a script disabled on purpose stays disabled.
// No command here reports bad parameters; a slot of the wrong kind makes the
// command do nothing.
#include "Gameplay/HoContent.h"
#include "Script/Commands/HoElementRoutines.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

namespace {

// The task of slot 0, else the current task; with an element in slot 1, the
// subtask serving it when there is one.
void changeState(HoScriptContext* context, HoScriptCommand* command, int state)
{
    EValue* taskValue = context->read(command->parameter(0));
    HoScriptTask* task = taskValue != nullptr ? taskValue->getTask() : nullptr;
    if (task == nullptr)
        task = context->currentTask();
    if (task == nullptr)
        return;
    HoScriptTask* target = task;
    if (ESceneElement* element = elementParameter(context, command, 1)) {
        for (HoScriptTask* subtask : task->subtasks) {
            if (subtask->element == element) {
                target = subtask;
                break;
            }
        }
    }
    target->setState(state);
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    context->markSceneChanged();
    if (state == HoScriptTask::kStateCompleted && context->content != nullptr && context->content->lazyLoad())
        seam.requestLazySave(context->content);
}

HoScriptContext* sceneScriptParameter(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = context->read(command->parameter(slot));
    HoScene* scene = value != nullptr ? value->getScene() : nullptr;
    return scene != nullptr ? HoScriptContextSeam::current().sceneScript(scene) : nullptr;
}

// The state is written directly: the task-info digits and the script-visible
// switches keep what they said, as a save keeps the task enabled.
void switchOffForAWhile(HoScriptTask* task)
{
    if (task->state == HoScriptTask::kStateEnabled) {
        task->state = HoScriptTask::kStateDisabled;
        task->temporarilyDisabled = true;
    }
}

void switchBackOn(HoScriptTask* task)
{
    if (!task->temporarilyDisabled)
        return;
    if (task->state == HoScriptTask::kStateDisabled)
        task->state = HoScriptTask::kStateEnabled;
    task->temporarilyDisabled = false;
}

template <typename Change>
void changeEveryTask(HoScriptContext* context, HoScriptCommand* command, bool tasks, Change change)
{
    HoScriptContext* script = sceneScriptParameter(context, command, 0);
    if (script == nullptr)
        return;
    for (HoScriptTask* task : script->tasks) {
        if (task == nullptr || task->isTask != tasks)
            continue;
        change(task);
        for (HoScriptTask* subtask : task->subtasks) {
            if (subtask != nullptr)
                change(subtask);
        }
    }
}

} // namespace

void cmdDisable(HoScriptContext* context, HoScriptCommand* command)
{
    changeState(context, command, HoScriptTask::kStateDisabled);
}

void cmdEnable(HoScriptContext* context, HoScriptCommand* command)
{
    changeState(context, command, HoScriptTask::kStateEnabled);
}

void cmdComplete(HoScriptContext* context, HoScriptCommand* command)
{
    changeState(context, command, HoScriptTask::kStateCompleted);
}

void cmdTmpDisableAllTasks(HoScriptContext* context, HoScriptCommand* command)
{
    changeEveryTask(context, command, true, switchOffForAWhile);
}

void cmdEnableTmpDisabledTasks(HoScriptContext* context, HoScriptCommand* command)
{
    changeEveryTask(context, command, true, switchBackOn);
}

void cmdTmpDisableAllActions(HoScriptContext* context, HoScriptCommand* command)
{
    changeEveryTask(context, command, false, switchOffForAWhile);
}

void cmdEnableTmpDisabledActions(HoScriptContext* context, HoScriptCommand* command)
{
    changeEveryTask(context, command, false, switchBackOn);
}

void cmdTaskAdd(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* taskValue = context->read(command->parameter(0));
    HoScriptTask* task = taskValue != nullptr ? taskValue->getTask() : nullptr;
    if (task == nullptr)
        return;
    EValue* elements = context->read(command->parameter(1));
    if (ESceneElement* element = elements != nullptr ? elements->getElement() : nullptr) {
        element->referenced = true;
        task->getSubtask(element);
        return;
    }
    if (ESceneGroup* group = elements != nullptr ? elements->getGroup() : nullptr) {
        HoScriptContextSeam::current().markGroupReferenced(group);
        group->forEachMember([task](ESceneElement* member) { task->getSubtask(member); });
        return;
    }
    EValue* listValue = context->write(command->parameter(1));
    EValueArray* list = listValue != nullptr ? listValue->getArray() : nullptr;
    if (list == nullptr)
        return;
    for (EValue* slot : *list) {
        if (ESceneElement* element = slot != nullptr ? slot->getElement() : nullptr)
            task->getSubtask(element);
    }
}

void cmdGetTasksForScene(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    HoScriptContext* script = sceneScriptParameter(context, command, 1);
    if (script == nullptr && context->content != nullptr && context->content->activeScene() != nullptr)
        script = HoScriptContextSeam::current().sceneScript(context->content->activeScene());
    HoScriptContext* owner = longLivedPools(context);
    EValueArray* array = arrayOfTarget(owner, target);
    if (array == nullptr)
        return;
    if (script == nullptr)
        return;
    for (HoScriptTask* task : script->tasks) {
        if (task == nullptr || !task->isTask)
            continue;
        EValue* slot = owner->newSceneValue();
        if (slot == nullptr)
            return;
        slot->setTask(task);
        array->add(slot);
    }
}
