// Commands the block walks run in place, without the call through their
// handler: `set`, `add` and `sub` of a plain variable from a plain variable
// or a literal, the commonest commands in loops and recursions.
//
// The behaviour is cmdSet's, cmdAdd's and cmdSub's to the bit; any other
// shape of slots (paths, references left by unloading) is left to the
// handler. Slots are checked at every run, since unloading a scene tree can
// change what a slot holds.
#pragma once

#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

// `set` of a plain variable from a plain variable or a literal, as cmdSet
// does; false for any other shape.
inline bool runSetInPlace(HoScriptCommand* command)
{
    HoScriptParameter* slots = command->parameters;
    if (slots == nullptr || command->description->signatureLength < 2 || slots[0].type != vtVariable)
        return false;
    const EValue* source = &slots[1];
    switch (source->type) {
    case vtVariable: {
        HoScriptVariable* variable = source->getVariable();
        source = variable != nullptr ? variable->value : nullptr;
        break;
    }
    case vtIndexing:
    case vtProperty:
    case vtSceneObject:
    case vtObject:
        return false;
    default:
        break;
    }
    HoScriptVariable* variable = slots[0].getVariable();
    if (EValue* target = variable != nullptr ? variable->value : nullptr)
        target->assign(source);
    return true;
}

// Runs command in place when it is one of the forms above; false when the
// caller must call its handler.
inline bool runCommandInPlace(HoScriptContext* context, HoScriptCommand* command)
{
    if (command->handler == &cmdSet)
        return runSetInPlace(command);
    bool add = command->handler == &cmdAdd;
    if (!add && command->handler != &cmdSub)
        return false;
    HoScriptParameter* slots = command->parameters;
    if (slots == nullptr || command->description->signatureLength < 2 || slots[0].type != vtVariable)
        return false;
    const EValue* operand = &slots[1];
    if (operand->type == vtVariable) {
        HoScriptVariable* variable = operand->getVariable();
        operand = variable != nullptr ? variable->value : nullptr;
    } else if (operand->type != vtNumber) {
        return false;
    }
    HoScriptVariable* variable = slots[0].getVariable();
    EValue* target = variable != nullptr ? variable->value : nullptr;
    if (target == nullptr)
        return true;
    float current = target->type == vtNumber ? target->number : 0.0f;
    float amount = operand != nullptr && operand->type == vtNumber ? operand->number : 0.0f;
    target->setNumber(add ? current + amount : current - amount);
    context->markSceneChanged();
    return true;
}
