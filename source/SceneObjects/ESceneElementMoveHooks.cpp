// Ending a drag in the scripts' terms when the game takes the pointer away.
//
// A drag normally ends when the button is released: the content records the
// element as drag-ended and the `on_end_move` hooks of its tasks run in the
// next ordinary step. When an overlay opens (or the game saves) while the
// element is still held, that release never comes, so the element's
// `on_end_move` handlers are run here at once, as if it had been released.
#include "SceneObjects/ESceneElement.h"

#include "Core/HoBuiltinNames.h"
#include "Core/HoKept.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptTask.h"

namespace {

// Runs the `on_end_move` handlers directly in a task declaration's block,
// with task current. Nested task declarations are not entered. A handler
// that retires the script (a `goto_clean` of its scene) ends the run.
void runEndMoveHandlers(HoScriptContext* context, HoScriptBlock* block, HoScriptTask* task)
{
    context->setCurrentTask(task);
    for (int i = 0; i < block->count && !context->retired; ++i) {
        HoScriptCommand* command = block->items[i];
        const HoScriptCommandDescription* row = command != nullptr ? command->description : nullptr;
        if (row == nullptr || row->kind != kCommandEventHook || row->name != name_on_end_move || row->handler == nullptr)
            continue;
        HoScriptCommand* previous = context->currentCommand;
        context->currentCommand = command;
        row->handler(context, command);
        context->currentCommand = previous;
    }
}

} // namespace

void ESceneElement::runEndMoveHooks()
{
    HoScriptContext* context = scene != nullptr ? scene->script : nullptr;
    HoContent* content = context != nullptr ? context->content : nullptr;
    if (context == nullptr || content == nullptr || context->topBlock == nullptr)
        return;

    // The hooks recognise their element through the drag-ended slot; the
    // slot and the running task are given back afterwards, so the command
    // that ended the drag goes on in its own task.
    // A hook may take away the scene of the element that ended the drag
    // before, of this element or of the running task: the element is kept
    // (it reads null once it went), the task is given back only while its
    // script stands.
    HoPointerSlots& pointer = content->pointer();
    HoKept<ESceneElement> previousEnded(pointer.dragEndedElement);
    HoScriptTask* previousTask = context->currentTask();
    HoCallOut out(content);
    pointer.dragEndedElement = this;

    HoScriptBlock* top = context->topBlock;
    for (int i = 0; i < top->count && !context->retired; ++i) {
        HoScriptCommand* command = top->items[i];
        const HoScriptCommandDescription* row = command != nullptr ? command->description : nullptr;
        if (row == nullptr || row->kind != kCommandTask)
            continue;
        EValue* taskValue = context->read(command->parameter(0));
        HoScriptTask* task = taskValue != nullptr ? taskValue->getTask() : nullptr;
        HoScriptParameter* blockSlot = command->parameter(2);
        HoScriptBlock* block = blockSlot != nullptr ? blockSlot->getBlock() : nullptr;
        if (task == nullptr || block == nullptr)
            continue;
        if (task->subtasks.count == 0) {
            if (task->element == this)
                runEndMoveHandlers(context, block, task);
            continue;
        }
        for (int s = 0; s < task->subtasks.count && !context->retired; ++s) {
            HoScriptTask* subtask = task->subtasks[s];
            if (subtask != nullptr && subtask->element == this)
                runEndMoveHandlers(context, block, subtask);
        }
    }

    pointer.dragEndedElement = previousEnded.get();
    context->setCurrentTask(out.changed() ? standingOrNull(previousTask) : previousTask);
}
