// Closures: deferred runs of blocks, and the tick steps that run them.
//
// `after` makes a timed closure that runs when its count-down reaches 0;
// `wait` makes a wait closure that runs in the first tick its signal fires.
// A closure remembers the task and the special block current when it was
// made, with a copy of the block's local values, and runs with them again. A
// blocking closure stands in its task's pending list until it has run, so
// the task cannot settle while it waits.
#include "Script/HoScriptClosure.h"

#include "Gameplay/HoContent.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Removes the entry at index by moving the last entry into its place.
void removeSwapLastAt(EArray<HoScriptClosure*>& list, int index)
{
    int last = list.count - 1;
    if (index != last)
        list.items[index] = list.items[last];
    list.items[last] = nullptr;
    list.count = last;
}

void swapLocals(HoScriptClosure& closure)
{
    HoScriptBlock* block = closure.specialBlock;
    if (block == nullptr || block->locals == nullptr)
        return;
    int count = block->locals->count < closure.capturedLocals.count ? block->locals->count
                                                                     : closure.capturedLocals.count;
    for (int i = 0; i < count; ++i) {
        HoScriptVariable* local = block->locals->items[i];
        if (local == nullptr || local->value == nullptr)
            continue;
        EValue held = *local->value;
        *local->value = closure.capturedLocals[i];
        closure.capturedLocals[i] = held;
    }
}

// Runs closures taken out of a list, in the order they stood there, and
// deletes each after its run.
void runCollected(std::vector<HoScriptClosure*>& collected)
{
    for (HoScriptClosure* closure : collected) {
        closure->run();
        HoScriptContext::finishClosure(closure);
    }
}

} // namespace

HoScriptClosure* HoScriptCommand::makeClosure(HoScriptContext* context, int slot, bool nonBlocking)
{
    EValue* value = context->read(parameter(slot));
    HoScriptBlock* block = value != nullptr ? value->getBlock() : nullptr;
    // A retired script never runs it, and it would hold its task back.
    if (block == nullptr || context->retired)
        return nullptr;
    HoScriptTask* task = context->currentTask();
    if (block->count == 0 && task == nullptr)
        return nullptr;

    HoScriptClosure* closure = new HoScriptClosure;
    closure->context = context;
    closure->command = this;
    closure->block = block;
    closure->task = task;
    closure->specialBlock = context->specialBlock();
    closure->nonBlocking = nonBlocking;

    closure->listIn(context);
    if (task != nullptr && task->context != nullptr)
        closure->listIn(task->context);

    HoContent* content = context->content;
    if (content != nullptr && content->lazyLoad() && task != nullptr && task->context != nullptr &&
        task->context->scene != context->scene)
        HoScriptContextSeam::current().rememberClosure(task->context->scene, closure);

    HoScriptBlock* special = closure->specialBlock;
    if (special != nullptr && special->locals != nullptr && special->locals->count > 0) {
        closure->capturedLocals.setGrowStep(special->locals->count);
        for (HoScriptVariable* local : *special->locals)
            closure->capturedLocals.add(local != nullptr && local->value != nullptr ? *local->value : EValue{});
    }
    if (!nonBlocking && task != nullptr)
        task->pendingClosures.add(closure);
    return closure;
}

void HoScriptClosure::run()
{
    HoScriptContext* owner = context;
    if (owner == nullptr || block == nullptr || isDeadScript(owner))
        return;
    HoScriptTask* savedTask = owner->currentTask();
    HoScriptBlock* savedSpecial = owner->specialBlock();
    HoContent* content = owner->content;
    const std::uint64_t retirements = content != nullptr ? content->retirements() : 0;
    owner->setCurrentTask(task);
    owner->setSpecialBlock(specialBlock);
    swapLocals(*this);
    block->run(owner);
    swapLocals(*this);
    // A caller whose script went meanwhile gets nothing of it back.
    if (content != nullptr && content->retirements() != retirements) {
        savedTask = standingOrNull(savedTask);
        savedSpecial = standingOrNull(savedSpecial);
    }
    owner->setSpecialBlock(savedSpecial);
    owner->setCurrentTask(savedTask);
    if (task != nullptr)
        task->pendingClosures.removeSwapLast(this);
}

namespace {
std::atomic<std::uint64_t> closuresMade{0};
} // namespace

std::uint64_t HoScriptClosure::madeSoFar() { return closuresMade.load(std::memory_order_relaxed); }

HoScriptClosure::HoScriptClosure() : made(closuresMade.fetch_add(1, std::memory_order_relaxed) + 1)
{
    context.dropCalls<&HoScriptClosure::cutLoose>(this);
    block.dropCalls<&HoScriptClosure::cutLoose>(this);
    task.dropCalls<&HoScriptClosure::cutLoose>(this);
    specialBlock.dropCalls<&HoScriptClosure::cutLoose>(this);
    // A script that lists it goes: it leaves every list it stands in, that
    // script's too (made null alone, it would stay listed there).
    for (HoKept<HoScriptContext>& lister : listedBy)
        lister.dropCalls<&HoScriptClosure::cutLoose>(this);
}

HoScriptClosure::~HoScriptClosure() { unlist(); }

void HoScriptClosure::listIn(HoScriptContext* script)
{
    if (script == nullptr)
        return;
    for (HoKept<HoScriptContext>& slot : listedBy) {
        if (slot == script)
            return;
        if (slot == nullptr) {
            slot = script;
            script->referringClosures.add(this);
            return;
        }
    }
}

void HoScriptClosure::unlist()
{
    for (HoKept<HoScriptContext>& script : listedBy) {
        if (script != nullptr)
            script->referringClosures.removeSwapLast(this);
        script = nullptr;
    }
}

void HoScriptClosure::cutLoose()
{
    unlist();
    if (task != nullptr) {
        task->pendingClosures.removeSwapLast(this);
        if (task->context != nullptr)
            HoScriptContextSeam::current().forgetClosure(task->context->scene, this);
    }
    context = nullptr;
    command = nullptr;
    block = nullptr;
    task = nullptr;
    specialBlock = nullptr;
    awaitedSignal = nullptr;
    capturedLocals.clear();
    // Its holder may still queue it: an empty run holds nothing back.
    nonBlocking = true;
}

HoScriptClosure* HoScriptClosure::takeOverRun()
{
    auto* runner = new HoScriptClosure;
    runner->context = context;
    runner->command = command;
    runner->block = block;
    runner->task = task;
    runner->specialBlock = specialBlock;
    runner->capturedLocals = std::move(capturedLocals);
    runner->countdown = countdown;
    runner->awaitedSignal = awaitedSignal;
    runner->nonBlocking = nonBlocking;
    runner->made = made;
    for (HoScriptContext* script : listedBy)
        runner->listIn(script);
    if (task != nullptr && task->pendingClosures.contains(this))
        task->pendingClosures.add(runner);
    cutLoose();
    return runner;
}

void HoScriptContext::finishClosure(HoScriptClosure* closure)
{
    if (closure == nullptr)
        return;
    if (HoScriptTask* task = closure->task) {
        task->pendingClosures.removeSwapLast(closure);
        if (task->context != nullptr)
            HoScriptContextSeam::current().forgetClosure(task->context->scene, closure);
    }
    delete closure;
}

void HoScriptContext::tickTimedClosures()
{
    for (HoScriptClosure* closure : timedClosures) {
        if (closure == nullptr)
            continue;
        // A closure already due stays as it is: one scheduled for a huge
        // negative time holds the lowest count, which must not wrap.
        if (closure->countdown > 0)
            --closure->countdown;
        if (closure->countdown > 0 && !closure->nonBlocking && content != nullptr)
            content->addBlockingCount();
    }
    // Taken out from the last position down, so the entry a removal moves
    // into the freed place has been looked at already.
    std::vector<HoScriptClosure*> due;
    for (int i = timedClosures.count - 1; i >= 0; --i) {
        HoScriptClosure* closure = timedClosures.items[i];
        if (closure == nullptr || closure->countdown <= 0) {
            removeSwapLastAt(timedClosures, i);
            if (closure != nullptr)
                due.push_back(closure);
        }
    }
    std::vector<HoScriptClosure*> inOrder(due.rbegin(), due.rend());
    runCollected(inOrder);
}

void HoScriptContext::resumeSignalWaits()
{
    std::vector<HoScriptClosure*> due;
    for (int i = waitClosures.count - 1; i >= 0; --i) {
        HoScriptClosure* closure = waitClosures.items[i];
        if (closure == nullptr || closure->awaitedSignal == nullptr) {
            removeSwapLastAt(waitClosures, i);
            finishClosure(closure);
        } else if (closure->awaitedSignal->fired) {
            removeSwapLastAt(waitClosures, i);
            due.push_back(closure);
        }
    }
    std::vector<HoScriptClosure*> inOrder(due.rbegin(), due.rend());
    runCollected(inOrder);
}

void HoScriptContext::flushTimedClosures()
{
    int flushed = 0;
    while (timedClosures.count > 0) {
        if (flushed == kMaxFlushedClosures) {
            reportError("Timed closures kept making new ones while the scene was left; the rest were dropped");
            while (timedClosures.count > 0) {
                HoScriptClosure* closure = timedClosures.items[timedClosures.count - 1];
                removeSwapLastAt(timedClosures, timedClosures.count - 1);
                finishClosure(closure);
            }
            return;
        }
        // The soonest first; of equal counts the one standing last.
        int soonest = 0;
        for (int i = 1; i < timedClosures.count; ++i) {
            HoScriptClosure* closure = timedClosures.items[i];
            HoScriptClosure* best = timedClosures.items[soonest];
            if (closure == nullptr || (best != nullptr && closure->countdown <= best->countdown))
                soonest = i;
        }
        HoScriptClosure* closure = timedClosures.items[soonest];
        removeSwapLastAt(timedClosures, soonest);
        ++flushed;
        if (closure == nullptr)
            continue;
        closure->run();
        finishClosure(closure);
    }
}
