// The executor: how a block's commands run, and the signal and main-block
// steps of every tick.
//
// The top-level block runs every tick. Each command runs by its kind:
//
//   task, action   the block once per task, or once per subtask, with that
//                  (sub)task current; a completed task settles afterwards
//                  when nothing it started is pending any more
//   on             also while blocked, never in the hint pass
//   event hooks    while not blocked (or in the hint pass), and only while
//                  the current task is enabled
//   the others     while not blocked and outside the hint pass
//
// "Blocked" is the content's state for the whole tick: some blocking timed
// action (`after`, a blocking animation or effect) was pending in the
// previous tick, so clicks are not handled while it plays.
#include "Script/HoScriptContext.h"

#include "Gameplay/HoContent.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContextSeam.h"
#include "Script/HoScriptInlineCommands.h"

namespace {

void callHandler(HoScriptContext* context, HoScriptCommand* command)
{
    HoScriptCommand* previous = context->currentCommand;
    context->currentCommand = command;
    command->handler(context, command);
    context->currentCommand = previous;
}

// Runs a task or action declaration: the block once for the task, or once
// per subtask, then settles a completed task whose closures are all done.
void executeTask(HoScriptContext* context, HoScriptCommand* command)
{
    HoScriptParameter* taskSlot = command->parameter(0);
    HoScriptParameter* blockSlot = command->parameter(2);
    EValue* taskValue = context->read(taskSlot);
    HoScriptTask* task = taskValue != nullptr ? taskValue->getTask() : nullptr;
    HoScriptBlock* block = blockSlot != nullptr ? blockSlot->getBlock() : nullptr;
    if (task == nullptr || block == nullptr)
        return;
    HoContent* content = context->content;

    auto runFor = [&](HoScriptTask* current) {
        context->setCurrentTask(current);
        if (content != nullptr && content->hintPass()) {
            if (HoScriptContext* global = context->globalScript()) {
                HoScriptVariable* showHint = global->getVariable("##show_hint");
                if (showHint != nullptr && showHint->value != nullptr)
                    showHint->value->setNumber(1.0f);
            }
        }
        block->execute(context);
        if (context->retired)
            return;
        bool ordinaryStep = content == nullptr || (!content->updatePass() && !content->hintPass());
        if (ordinaryStep && task->state == HoScriptTask::kStateCompleted && task->pendingClosures.count == 0) {
            task->setState(HoScriptTask::kStateSettled);
            if (content != nullptr)
                content->setTasksChanged(true);
        }
    };
    if (task->subtasks.count == 0) {
        runFor(task);
    } else {
        for (int i = 0; i < task->subtasks.count && !context->retired; ++i)
            runFor(task->subtasks[i]);
    }
    context->setCurrentTask(nullptr);
}

} // namespace

void HoScriptBlock::execute(HoScriptContext* context)
{
    HoContent* content = context->content;
    HoScriptBlock* previousSpecial = context->specialBlock();
    const std::uint64_t retirements = content != nullptr ? content->retirements() : 0;
    context->setSpecialBlock(this);
    if (locals != nullptr)
        clearLocals();

    // A script that went under its own command, or under another script's
    // earlier in the pass, runs nothing more: no task header, no hook.
    for (int i = 0; i < count && !context->retired; ++i) {
        HoScriptCommand* command = items[i];
        const HoScriptCommandDescription* row = command->description;
        bool blocked = content != nullptr && content->isBusy();
        bool hintPass = content != nullptr && content->hintPass();
        switch (row->kind) {
        case kCommandTask:
            executeTask(context, command);
            break;
        case kCommandOn:
            if (row->handler != nullptr && !hintPass)
                callHandler(context, command);
            break;
        case kCommandEventHook: {
            HoScriptTask* task = context->currentTask();
            if (row->handler != nullptr && (!blocked || hintPass) && task != nullptr &&
                task->state == HoScriptTask::kStateEnabled)
                callHandler(context, command);
            break;
        }
        default:
            if (row->handler != nullptr && !blocked && !hintPass)
                callHandler(context, command);
            break;
        }
    }
    if (content != nullptr && content->retirements() != retirements)
        previousSpecial = standingOrNull(previousSpecial);
    context->setSpecialBlock(previousSpecial);
}

void HoScriptBlock::run(HoScriptContext* context) { walkBlock(context, this); }

void HoScriptBlock::rebuildSteps()
{
    if (steps_ == nullptr)
        steps_ = std::make_unique<HoScriptBlockSteps>();
    buildBlockSteps(*this, *steps_);
}

void HoScriptBlock::clearLocals()
{
    if (locals == nullptr)
        return;
    for (HoScriptVariable* local : *locals) {
        if (local != nullptr && local->value != nullptr)
            local->value->setNone();
    }
}

void HoScriptCommand::runBlockParameter(HoScriptContext* context, int slot, bool resetLocals)
{
    HoScriptParameter* parameter = this->parameter(slot);
    HoScriptBlock* block = parameter != nullptr ? parameter->getBlock() : nullptr;
    if (block == nullptr)
        return;
    if (description->signature[slot] != kSignatureLocalBlock) {
        block->run(context);
        return;
    }
    // Every script call comes here: the content's special block is set
    // directly rather than through the context's out-of-line accessors.
    HoContent* content = context->content;
    HoScriptBlock* previous = content != nullptr ? content->currentSpecialBlock() : nullptr;
    const std::uint64_t retirements = content != nullptr ? content->retirements() : 0;
    if (content != nullptr)
        content->setCurrentSpecialBlock(block);
    if (resetLocals)
        block->clearLocals();
    block->run(context);
    if (content != nullptr)
        content->setCurrentSpecialBlock(content->retirements() != retirements ? standingOrNull(previous) : previous);
}

void HoScriptBlock::preloadSounds(HoScriptContext* context)
{
    if (context->loadsSoundsAtRuntime())
        return;
    for (HoScriptCommand* command : *this) {
        for (int slot = 0; slot < command->description->signatureLength; ++slot) {
            HoScriptParameter& parameter = command->parameters[slot];
            if (HoSound* sound = parameter.getSound())
                context->acquireSound(sound);
            else if (HoScriptBlock* block = parameter.getBlock())
                block->preloadSounds(context);
        }
    }
}

// --- The signal and main-block steps ------------------------------------------------

void HoScriptContext::advanceSignals()
{
    for (HoScriptSignal* signal : signals) {
        if (signal->timeout > 0) {
            --signal->timeout;
            if (signal->timeout == 0)
                signal->fireNext = true;
        }
        if (signal->fireNext) {
            signal->fired = true;
            signal->fireNext = false;
            signal->waiting = false;
        }
    }
}

void HoScriptContext::runMainBlock()
{
    if (topBlock != nullptr && !retired)
        topBlock->execute(this);
}

void HoScriptContext::endFrameSignals()
{
    for (HoScriptSignal* signal : signals)
        signal->fired = false;
    int completed = 0;
    for (HoScriptTask* task : tasks) {
        if (task->state == HoScriptTask::kStateCompleted)
            ++completed;
    }
    if (content != nullptr && completed > 0)
        content->addCompletedTasks(completed);
}

bool HoScriptContext::isBusy() const
{
    if (waitClosures.count > 0)
        return true;
    for (HoScriptClosure* closure : timedClosures) {
        if (closure != nullptr && !closure->nonBlocking)
            return true;
    }
    for (HoScriptSignal* signal : signals) {
        if (signal->waiting)
            return true;
    }
    for (HoScriptTask* task : tasks) {
        if (task->pendingClosures.count > 0)
            return true;
        for (HoScriptTask* subtask : task->subtasks) {
            if (subtask->pendingClosures.count > 0)
                return true;
        }
    }
    return false;
}
