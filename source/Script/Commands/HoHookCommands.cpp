// Event hooks and on-signal handlers.
//
// A hook runs in three passes of the content's tick: the scene update (it
// marks its task's element with what it reacts to), the hint search (it
// offers hint targets) and the ordinary step (it runs its block when the
// content's pointer slot for its event holds its task's element). The marks
// and hint offers come with the elements and the content's hint search; what
// is here is the ordinary step.
#include "Gameplay/HoContent.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

namespace {

bool ordinaryStep(HoScriptContext* context)
{
    HoContent* content = context->content;
    return content != nullptr && !content->updatePass() && !content->hintPass();
}

// Runs a hook's block as the handling of an event of its task: the task is
// "handling an event" while the block runs, then goes back (an action) or is
// reported (a task left in that state).
void fireHook(HoScriptContext* context, HoScriptCommand* command, HoScriptTask* task, int blockSlot)
{
    task->setState(HoScriptTask::kStateHandlingEvent);
    command->runBlockParameter(context, blockSlot, true);
    task->finishEvent();
}

} // namespace

void cmdOn(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* value = context->read(command->parameter(0));
    HoScriptSignal* signal = value != nullptr ? value->getSignal() : nullptr;
    if (signal == nullptr || !signal->hasFired())
        return;
    float active = signal->activeValue.type == vtNumber ? signal->activeValue.number : 0.0f;
    if (roundHalfAway(active) > 0)
        command->runBlockParameter(context, 1, true);
}

void cmdOnClick(HoScriptContext* context, HoScriptCommand* command)
{
    if (!ordinaryStep(context))
        return;
    HoScriptTask* task = context->currentTask();
    if (task == nullptr || task->element == nullptr || context->content->clickedElement() != task->element)
        return;
    fireHook(context, command, task, 1);
}

void cmdOnHint(HoScriptContext*, HoScriptCommand*) {}
void cmdOnLook(HoScriptContext*, HoScriptCommand*) {}
void cmdOnPick(HoScriptContext*, HoScriptCommand*) {}
void cmdOnUse(HoScriptContext*, HoScriptCommand*) {}
void cmdOnDummyUse(HoScriptContext*, HoScriptCommand*) {}
void cmdOnGoto(HoScriptContext*, HoScriptCommand*) {}
void cmdOnStartMove(HoScriptContext*, HoScriptCommand*) {}
void cmdOnMove(HoScriptContext*, HoScriptCommand*) {}
void cmdOnEndMove(HoScriptContext*, HoScriptCommand*) {}
void cmdOnRotate(HoScriptContext*, HoScriptCommand*) {}
void cmdOnPressed(HoScriptContext*, HoScriptCommand*) {}
void cmdOnReleased(HoScriptContext*, HoScriptCommand*) {}
void cmdOnHover(HoScriptContext*, HoScriptCommand*) {}
void cmdOnHovering(HoScriptContext*, HoScriptCommand*) {}
void cmdOnMouseOut(HoScriptContext*, HoScriptCommand*) {}
void cmdOnSlide(HoScriptContext*, HoScriptCommand*) {}
