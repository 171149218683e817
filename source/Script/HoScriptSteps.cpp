#include "Script/HoScriptSteps.h"

#include "Script/HoScriptBlock.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptVariable.h"

namespace {

// The value a plain variable slot leads to, or null.
EValue* valueOfVariableSlot(const EValue& slot)
{
    HoScriptVariable* variable = slot.type == vtVariable ? slot.getVariable() : nullptr;
    return variable != nullptr ? variable->value.get() : nullptr;
}

// The operand of a slot, or false for a shape only the resolver follows.
bool takeApart(EValue& slot, HoScriptOperand& operand)
{
    switch (slot.type) {
    case vtVariable:
        operand = {HoScriptOperand::kVariable, &slot};
        if (EValue* value = valueOfVariableSlot(slot)) {
            operand.kind = HoScriptOperand::kValue;
            operand.value = value;
        }
        return true;
    case vtIndexing: {
        operand = {HoScriptOperand::kIndexing, &slot};
        // As HoScriptContext::existingArraySlot takes it apart.
        const EValueIndexing* indexing = slot.getIndexing();
        if (indexing == nullptr || indexing->secondIndex != nullptr)
            return true;
        EValue* base = valueOfVariableSlot(indexing->base);
        const EValue* index = indexing->index.type == vtVariable ? valueOfVariableSlot(indexing->index) : &indexing->index;
        if (base != nullptr && index != nullptr) {
            operand.kind = HoScriptOperand::kArraySlot;
            operand.value = base;
            operand.index = index;
        }
        return true;
    }
    case vtSceneObject:
        // Whether the resolver kept the scene's script is seen at run time.
        if (slot.pointer == nullptr)
            return false;
        operand = {HoScriptOperand::kSceneVariable, &slot};
        return true;
    case vtProperty:
    case vtObject:
        return false;
    default:
        operand = {HoScriptOperand::kLiteral, &slot};
        return true;
    }
}

// A side of `if` run in place: a number, or a variable or array slot
// (whose value is checked when it runs).
bool takeApartNumber(HoScriptParameter& slot, HoScriptOperand& operand)
{
    if (slot.type == vtNumber) {
        operand = {HoScriptOperand::kLiteral, &slot};
        return true;
    }
    return takeApart(slot, operand) && operand.kind != HoScriptOperand::kLiteral;
}

HoScriptStep stepFor(HoScriptCommand* command)
{
    HoScriptStep step;
    step.command = command;
    HoScriptCommandHandler handler = command->handler;
    if (handler == nullptr) {
        step.op = HoScriptStep::kSkip;
        return step;
    }
    HoScriptParameter* slots = command->parameters;
    int length = command->description != nullptr ? command->description->signatureLength : 0;
    if (slots == nullptr)
        return step;
    HoScriptStep taken = step;
    if (handler == &cmdSet || handler == &cmdAdd || handler == &cmdSub) {
        if (length < 2 || !takeApart(slots[0], taken.a) || taken.a.kind == HoScriptOperand::kLiteral ||
            !takeApart(slots[1], taken.b))
            return step;
        // Arithmetic takes a literal amount only when it is a number.
        if (handler != &cmdSet && taken.b.kind == HoScriptOperand::kLiteral && slots[1].type != vtNumber)
            return step;
        taken.op = handler == &cmdSet ? HoScriptStep::kSet : handler == &cmdAdd ? HoScriptStep::kAdd : HoScriptStep::kSub;
        return taken;
    }
    if (handler == &cmdIf) {
        if (length != 6 || slots[1].type != vtText || !takeApartNumber(slots[0], taken.a) ||
            !takeApartNumber(slots[2], taken.b))
            return step;
        const char* op = slots[1].getText();
        taken.compare = op != nullptr ? numberComparisonOf(op) : NumberComparison::kNever;
        taken.then = slots[3].getBlock();
        taken.otherwise = slots[5].getBlock();
        taken.op = HoScriptStep::kIf;
        return taken;
    }
    if (handler == &cmdCall && length >= 1) {
        taken.op = HoScriptStep::kCall;
        return taken;
    }
    return step;
}

} // namespace

HoScriptOperand operandOf(EValue& slot)
{
    HoScriptOperand operand;
    if (!takeApart(slot, operand))
        operand = {HoScriptOperand::kOther, &slot};
    return operand;
}

void buildBlockSteps(const HoScriptBlock& block, HoScriptBlockSteps& steps)
{
    // Resized to the same length, the vector keeps its records where they
    // are: a walk of the same block further up the stack reads them again.
    steps.steps.resize(static_cast<size_t>(block.count));
    for (int i = 0; i < block.count; ++i)
        steps.steps[static_cast<size_t>(i)] = stepFor(block.items[i]);
    steps.generation = HoScriptCommand::slotGeneration();
    steps.commandCount = block.count;
}
