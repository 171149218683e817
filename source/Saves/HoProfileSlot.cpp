#include "Saves/HoProfileSlot.h"

#include "Core/HoNameTable.h"

#include <cmath>

int HoProfileSlot::profileNumber(const EValue* indexValue)
{
    if (indexValue == nullptr || !indexValue->isNumber() || !std::isfinite(indexValue->number))
        return 0;
    float number = indexValue->number;
    float rounded = number >= 0.0f ? std::floor(number + 0.5f) : std::ceil(number - 0.5f);
    if (rounded < kFirstProfile || rounded > kLastProfile)
        return 0;
    return static_cast<int>(rounded);
}

HoScriptVariable* HoProfileSlot::findOrCreateVariable(const char* variableName)
{
    const char* interned = internName(variableName);
    if (interned == nullptr)
        return nullptr;
    if (HoScriptVariable* found = variables.find(interned))
        return found;
    HoScriptVariable* variable = variablePool_.alloc(1);
    variable->name = interned;
    variable->value = valuePool_.alloc(1);
    variable->saved = true;
    variable->context = nullptr;
    variables.add(variable);
    return variable;
}

void HoProfileSlot::reset()
{
    if (name != nullptr)
        *name = EValue();
    for (HoScriptVariable* variable : variables) {
        if (variable != nullptr && variable->value != nullptr)
            *variable->value = EValue();
    }
}
