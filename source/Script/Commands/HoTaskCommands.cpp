// Task states.
//
// The commands of this family that are still empty get their behaviour as
// the systems they drive are built.
#include "Gameplay/HoContent.h"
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
    EValue* elementValue = context->read(command->parameter(1));
    if (ESceneElement* element = elementValue != nullptr ? elementValue->getElement() : nullptr) {
        for (HoScriptTask* subtask : task->subtasks) {
            if (subtask->element == element) {
                target = subtask;
                break;
            }
        }
    }
    target->setState(state);
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    seam.markSceneChanged(context->scene);
    if (state == HoScriptTask::kStateCompleted && context->content != nullptr && context->content->lazyLoad())
        seam.requestLazySave(context->content);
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

void cmdTmpDisableAllTasks(HoScriptContext*, HoScriptCommand*) {}
void cmdEnableTmpDisabledTasks(HoScriptContext*, HoScriptCommand*) {}
void cmdTmpDisableAllActions(HoScriptContext*, HoScriptCommand*) {}
void cmdEnableTmpDisabledActions(HoScriptContext*, HoScriptCommand*) {}
void cmdTaskAdd(HoScriptContext*, HoScriptCommand*) {}
void cmdGetTasksForScene(HoScriptContext*, HoScriptCommand*) {}
