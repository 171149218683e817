// Commands the block walks run in place, without the call through their
// handler: `set`, `add` and `sub` of a plain variable or an array slot that
// exists, from one of those or a literal: the commonest commands in loops
// and recursions, and `if` of two numbers. `set` and `add` of a scene
// variable named at run time ("::#%k") that exists take a path of their own
// (runSceneVariableInPlace), so the loops of plain arithmetic stay as tight.
//
// The behaviour is cmdSet's, cmdAdd's, cmdSub's and cmdIf's to the bit; any other
// shape of slots (paths, references left by unloading) is left to the
// handler. Slots are checked at every run, since unloading a scene tree can
// change what a slot holds.
#pragma once

#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

// The stored value a slot designates when it names a plain variable or an
// array slot that already exists, as HoScriptContext::read and write find
// it (null for a variable without a value). `inPlace` is cleared for every
// other shape, which only the resolver may follow.
inline EValue* storedInPlace(const EValue& slot, bool& inPlace)
{
    if (slot.type == vtVariable) {
        HoScriptVariable* variable = slot.getVariable();
        return variable != nullptr ? variable->value : nullptr;
    }
    if (slot.type == vtIndexing) {
        if (EValue* existing = HoScriptContext::existingArraySlot(*slot.getIndexing()))
            return existing;
    }
    inPlace = false;
    return nullptr;
}

// `set` of a plain variable or existing array slot from one of those or a
// literal, as cmdSet does; false for any other shape.
inline bool runSetInPlace(HoScriptCommand* command)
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
    if (target != nullptr)
        target->assign(source);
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

// `set` or `add` (add set) with a slot that names a scene variable at run
// time, the other slot a plain variable, array slot, literal or such a
// scene variable, as cmdSet and cmdAdd run them; false for any other shape.
bool runSceneVariableInPlace(HoScriptContext* context, HoScriptCommand* command, bool add);

// Runs command in place when it is one of the forms above; false when the
// caller must call its handler.
inline bool runCommandInPlace(HoScriptContext* context, HoScriptCommand* command)
{
    if (command->handler == &cmdSet)
        return runSetInPlace(command) || runSceneVariableInPlace(context, command, false);
    bool add = command->handler == &cmdAdd;
    if (!add && command->handler != &cmdSub)
        return command->handler == &cmdIf && runIfInPlace(context, command);
    HoScriptParameter* slots = command->parameters;
    if (slots == nullptr || command->description->signatureLength < 2)
        return false;
    bool inPlace = true;
    EValue* target = storedInPlace(slots[0], inPlace);
    if (!inPlace)
        return add && runSceneVariableInPlace(context, command, true);
    const EValue* operand = &slots[1];
    if (operand->type == vtVariable || operand->type == vtIndexing) {
        operand = storedInPlace(*operand, inPlace);
        if (!inPlace)
            return false;
    } else if (operand->type != vtNumber) {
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
