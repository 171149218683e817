// What the block walks run in place, without the call through a handler,
// from the records of HoScriptSteps.h: `set`, `add` and `sub` of a plain
// variable, an array slot that exists or a scene variable named at run time
// ("::#%k") that exists, from one of those or a literal (the commonest
// commands in loops and recursions), `if` of two numbers and `call` of a
// script function. The passes of `for` run the same commands in place from
// their slots (runCommandInPlace): a pass through the records measured
// slower for loop bodies of one or two commands.
//
// The behaviour is cmdSet's, cmdAdd's, cmdSub's, cmdIf's and cmdCall's to
// the bit; any other shape of slots (paths, references left by unloading),
// and a value that is missing or of another type at run time, is left to
// the handler.
#pragma once

#include "Gameplay/HoContent.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

#include <bit>
#include <cmath>

// The stored value a slot designates when it names a plain variable or an
// array slot that already exists, as HoScriptContext::read and write find
// it (null for a variable without a value). `inPlace` is cleared for every
// other shape, which only the resolver may follow.
inline EValue* storedInPlace(const EValue& slot, bool& inPlace)
{
    if (slot.type == vtVariable) {
        HoScriptVariable* variable = slot.getVariable();
        return variable != nullptr ? variable->value.get() : nullptr;
    }
    if (slot.type == vtIndexing) {
        if (EValue* existing = HoScriptContext::existingArraySlot(*slot.getIndexing()))
            return existing;
    }
    inPlace = false;
    return nullptr;
}

// Copies source into target as EValue::assign does, or returns false while
// any object is retired: assign's check of the source then calls out of
// line, and a call here makes the compiler save registers on entry to every
// command run in place (the native `call` of a loop body too). Retired
// objects are rare and short-lived; meanwhile the handler copies.
inline bool copiedInPlace(EValue* target, const EValue* source)
{
    if (keptrefs::retiredRanges.load(std::memory_order_acquire) != 0) [[unlikely]]
        return false;
    if (source != nullptr)
        *target = *source;
    else
        target->setNone();
    return true;
}

// `set` of a plain variable or existing array slot from one of those or a
// literal, as cmdSet does; false for any other shape.
inline bool runSetInPlace(HoScriptContext* context, HoScriptCommand* command)
{
    HoScriptParameter* slots = command->parameters;
    if (slots == nullptr || command->description->signatureLength < 2)
        return false;
    bool inPlace = true;
    EValue* target = storedInPlace(slots[0], inPlace);
    if (!inPlace)
        return false;
    const EValue* source = &slots[1];
    switch (source->type) {
    case vtVariable:
    case vtIndexing:
        source = storedInPlace(*source, inPlace);
        if (!inPlace)
            return false;
        break;
    case vtProperty:
    case vtSceneObject:
    case vtObject:
        return false;
    default:
        break;
    }
    if (target != nullptr) {
        if (!copiedInPlace(target, source))
            return false;
        context->markSceneChanged();
    }
    return true;
}

// `if` of two numbers (plain variables, existing array slots or literals)
// under a literal operator, fused with its branch as cmdIf runs it; false
// for any other shape.
inline bool runIfInPlace(HoScriptContext* context, HoScriptCommand* command)
{
    HoScriptParameter* slots = command->parameters;
    if (slots == nullptr || command->description->signatureLength != 6 || slots[1].type != vtText)
        return false;
    bool inPlace = true;
    const EValue* left = slots[0].type == vtNumber ? &slots[0] : storedInPlace(slots[0], inPlace);
    const EValue* right = slots[2].type == vtNumber ? &slots[2] : storedInPlace(slots[2], inPlace);
    if (!inPlace || left == nullptr || right == nullptr || left->type != vtNumber || right->type != vtNumber)
        return false;
    const char* op = slots[1].getText();
    if (HoScriptBlock* block = slots[compareNumbers(left->number, right->number, op != nullptr ? op : "") ? 3 : 5].getBlock())
        block->run(context);
    return true;
}

// The stored value an operand designates, as HoScriptContext::read and
// write find it (the slot itself for a literal; null for a variable without
// a value). `inPlace` is cleared for an array slot that does not exist yet,
// a scene variable the resolver must find, a shape only the resolver
// follows, and a slot that no longer has its shape.
inline EValue* locateOperand(const HoScriptOperand& operand, bool& inPlace)
{
    const EValue* slot = operand.slot;
    switch (operand.kind) {
    case HoScriptOperand::kValue:
        return operand.value;
    case HoScriptOperand::kArraySlot: {
        // HoScriptContext::existingArraySlot with its values kept.
        const EValue* index = operand.index;
        EValueArray* array = operand.value->getArray();
        if (array != nullptr && index->type == vtNumber && index->number >= 0.0f) {
            double position = static_cast<double>(index->number) + 0.5;
            if (position < static_cast<double>(array->count)) {
                if (EValue* existing = array->items[static_cast<int>(position)])
                    return existing;
            }
        }
        break;
    }
    case HoScriptOperand::kVariable:
        if (slot->type == vtVariable) {
            auto* variable = static_cast<HoScriptVariable*>(slot->pointer);
            return variable != nullptr ? variable->value.get() : nullptr;
        }
        break;
    case HoScriptOperand::kIndexing:
        if (slot->type == vtIndexing) {
            if (EValue* existing = HoScriptContext::existingArraySlot(*static_cast<const EValueIndexing*>(slot->pointer)))
                return existing;
        }
        break;
    case HoScriptOperand::kSceneVariable:
        if (slot->type == vtSceneObject && slot->pointer != nullptr) {
            if (EValue* kept = HoScriptContext::keptSceneVariable(*static_cast<const EValueSceneObject*>(slot->pointer)))
                return kept;
        }
        break;
    case HoScriptOperand::kOther:
        break;
    default:
        return operand.slot;
    }
    inPlace = false;
    return nullptr;
}

// `call` of a declared script function of the same scene with its plan, as
// callScriptFunction does; false for any other call (natives, functions of
// other scenes, formals that are not plain locals, a placeholder left by
// unloading).
inline bool runCallInPlace(HoScriptContext* context, HoScriptCommand* command)
{
    const HoScriptCallPlan* plan = command->callPlan.get();
    if (plan == nullptr || plan->generation != HoScriptCommand::slotGeneration() ||
        command->parameters[0].type != vtFunction || command->parameters[0].pointer != plan->function ||
        plan->function->funCommand != plan->declaration) {
        plan = planScriptCall(command);
        if (plan == nullptr)
            return false;
    }
    HoScriptFunction* function = plan->function;
    if (function->native != nullptr || function->scene != context->scene)
        return false;

    // Every argument is read before anything changes, so an argument may
    // name the function's own formals.
    union Copy {
        Copy() {}
        EValue value;
    };
    Copy arguments[HoScriptCallPlan::kArguments];
    unsigned given = 0;
    for (int k = 0; k < plan->argumentCount; ++k) {
        HoScriptParameter* slot = plan->arguments[k];
        if (slot == nullptr)
            continue;
        bool inPlace = true;
        EValue* value = locateOperand(plan->argumentOperands[k], inPlace);
        if (!inPlace)
            value = context->read(slot);
        if (value == nullptr || value->isNone())
            continue;
        arguments[k].value = *value;
        given |= 1u << k;
    }
    if (HoScriptLocals* locals = plan->body != nullptr ? plan->body->locals : nullptr) {
        if (locals->count == plan->localCount) {
            for (int k = 0; k < plan->localCount; ++k) {
                if (EValue* local = plan->localValues[k])
                    local->setNone();
            }
        } else {
            for (int k = 0; k < locals->count; ++k) {
                HoScriptVariable* local = locals->items[k];
                if (local != nullptr && local->value != nullptr)
                    local->value->setNone();
            }
        }
    }
    Copy saved[HoScriptCallPlan::kArguments];
    EValue* formals[HoScriptCallPlan::kArguments];
    unsigned assigned = 0;
    for (unsigned rest = given; rest != 0; rest &= rest - 1) {
        int k = std::countr_zero(rest);
        EValue* target = plan->formalValues[k];
        if (target == nullptr)
            continue;
        saved[k].value = *target;
        *target = arguments[k].value;
        formals[k] = target;
        assigned |= 1u << k;
    }
    // HoScriptFunction::callScript, here without the call, for a body that
    // is the special block already (a function calling itself): it is that
    // again after the call, as every setter puts back what it found and a
    // sweep that takes it leaves null, which putting it back would give too.
    // Any other body is made the special block there.
    HoScriptContext* owner = function->context;
    HoContent* content = owner->content;
    HoScriptBlock* body = plan->body;
    if (HoScriptFunction::callDepth >= HoScriptFunction::kMaxCallDepth ||
        (plan->specialBlock && body != nullptr && content != nullptr && content->currentSpecialBlock() != body)) {
        function->callScript(body, plan->specialBlock);  // refuses with its error when nested too deeply
    } else {
        HoScriptTask* savedTask = content != nullptr ? content->currentTask() : nullptr;
        if (function->owningTask != nullptr)
            owner->setCurrentTask(function->owningTask);
        ++HoScriptFunction::callDepth;
        // The plan is not read once the body runs: a call inside may make
        // it again.
        if (body != nullptr)
            body->run(owner);
        --HoScriptFunction::callDepth;
        // Only a change needs undoing, and a caller whose script went
        // meanwhile gets nothing of it back.
        if (content != nullptr && (function->owningTask != nullptr || content->currentTask() != savedTask))
            owner->setCurrentTask(standingOrNull(savedTask));
    }
    for (unsigned rest = assigned; rest != 0; rest &= rest - 1) {
        int k = std::countr_zero(rest);
        *formals[k] = saved[k].value;
    }
    return true;
}

// `set` or `add` (add set) with a slot that names a scene variable at run
// time, the other slot a plain variable, array slot, literal or such a
// scene variable, as cmdSet and cmdAdd run them; false for any other shape.
bool runSceneVariableInPlace(HoScriptContext* context, HoScriptCommand* command, bool add);

// Runs command in place when it is one of the forms above; false when the
// caller must call its handler.
inline bool runCommandInPlace(HoScriptContext* context, HoScriptCommand* command)
{
    if (command->handler == &cmdSet) {
        if (runSetInPlace(context, command))
            return true;
        [[unlikely]] return runSceneVariableInPlace(context, command, false);
    }
    bool add = command->handler == &cmdAdd;
    if (!add && command->handler != &cmdSub)
        return command->handler == &cmdIf && runIfInPlace(context, command);
    HoScriptParameter* slots = command->parameters;
    if (slots == nullptr || command->description->signatureLength < 2)
        return false;
    bool inPlace = true;
    EValue* target = storedInPlace(slots[0], inPlace);
    if (!inPlace) [[unlikely]]
        return add && runSceneVariableInPlace(context, command, true);
    const EValue* operand = &slots[1];
    if (operand->type == vtVariable || operand->type == vtIndexing) {
        operand = storedInPlace(*operand, inPlace);
        if (!inPlace)
            return false;
    } else if (operand->type != vtNumber) [[unlikely]] {
        return add && runSceneVariableInPlace(context, command, true);
    }
    if (target == nullptr)
        return true;
    float current = target->type == vtNumber ? target->number : 0.0f;
    float amount = operand != nullptr && operand->type == vtNumber ? operand->number : 0.0f;
    target->setNumber(add ? current + amount : current - amount);
    context->markSceneChanged();
    return true;
}

// A `set`, `add` or `sub` record, as cmdSet, cmdAdd and cmdSub run it;
// false when the handler must run.
inline bool runAssignmentStep(HoScriptContext* context, const HoScriptStep& step)
{
    bool inPlace = true;
    EValue* target = locateOperand(step.a, inPlace);
    const EValue* source = locateOperand(step.b, inPlace);
    if (!inPlace)
        return false;
    if (step.op == HoScriptStep::kSet) {
        if (target != nullptr) {
            if (!copiedInPlace(target, source))
                return false;
            context->markSceneChanged();
        }
        return true;
    }
    if (target == nullptr)
        return true;
    float current = target->type == vtNumber ? target->number : 0.0f;
    float amount = source != nullptr && source->type == vtNumber ? source->number : 0.0f;
    target->setNumber(step.op == HoScriptStep::kAdd ? current + amount : current - amount);
    context->markSceneChanged();
    return true;
}

// The branch an `if` record takes, or null for none; false when either side
// is no number and the handler must run.
inline bool chooseIfBranch(const HoScriptStep& step, HoScriptBlock*& branch)
{
    bool inPlace = true;
    const EValue* left = locateOperand(step.a, inPlace);
    const EValue* right = locateOperand(step.b, inPlace);
    if (!inPlace || left == nullptr || right == nullptr || left->type != vtNumber || right->type != vtNumber)
        return false;
    branch = compareNumbersBy(step.compare, left->number, right->number) ? step.then : step.otherwise;
    return true;
}

// Walks the records of block: what HoScriptBlock::run does.
inline void walkBlock(HoScriptContext* context, HoScriptBlock* block)
{
    HoScriptCommand* previous = context->currentCommand;
    const HoScriptStep* steps = block->currentSteps()->steps.data();
    // The records are read again after anything that may run other scripts:
    // a load or a link there makes them again (and this block's may move).
    for (int i = 0; i < block->count; ++i) {
        // A script that went under its own command (a `goto_clean` of its
        // scene, an unload) runs nothing more of the pass.
        if (context->retired)
            break;
        const HoScriptStep& step = steps[i];
        HoScriptCommand* command = step.command;
        context->currentCommand = command;
        switch (step.op) {
        case HoScriptStep::kSkip:
            continue;
        case HoScriptStep::kSet:
        case HoScriptStep::kAdd:
        case HoScriptStep::kSub:
            if (runAssignmentStep(context, step))
                continue;
            break;
        case HoScriptStep::kIf: {
            HoScriptBlock* branch = nullptr;
            if (!chooseIfBranch(step, branch))
                break;
            if (branch == nullptr)
                continue;
            // An `if` that ends its block (a function's body often is one)
            // goes on with its branch in this walk: nothing of the block is
            // left to run after it. Only the top-level block gains commands
            // at run time.
            if (i + 1 == block->count && block != context->topBlock) {
                block = branch;
                steps = block->currentSteps()->steps.data();
                i = -1;
                continue;
            }
            branch->run(context);
            steps = block->currentSteps()->steps.data();
            continue;
        }
        case HoScriptStep::kCall:
            if (runCallInPlace(context, command)) {
                steps = block->currentSteps()->steps.data();
                continue;
            }
            break;
        default:
            break;
        }
        command->handler(context, command);
        steps = block->currentSteps()->steps.data();
    }
    context->currentCommand = previous;
}
