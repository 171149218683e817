// Small routines the content uses to read its scenes' script variables and
// call their functions: a value counts as set only when it is a number.
#pragma once

#include "Core/HoNameTable.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"
#include "Script/HoScriptVariable.h"

#include <algorithm>
#include <cmath>

namespace contentscripts {

// Rounded half away from zero; a value out of range or no number at all
// gives a bounded whole number rather than undefined behaviour.
inline int roundedInt(float value)
{
    if (!std::isfinite(value))
        return 0;
    double rounded = std::round(static_cast<double>(value));
    return static_cast<int>(std::clamp(rounded, -1.0e9, 1.0e9));
}

inline bool isNumberOne(const EValue* value) { return value != nullptr && value->isNumber() && value->number == 1.0f; }

inline bool isNonZeroNumber(const EValue* value)
{
    return value != nullptr && value->isNumber() && value->number != 0.0f;
}

inline EValue* sceneValue(const HoScene* scene, const char* variableName)
{
    if (scene == nullptr || scene->script == nullptr)
        return nullptr;
    HoScriptVariable* variable = scene->script->findVariable(variableName);
    return variable != nullptr ? variable->value.get() : nullptr;
}

// A script function of the scene that has something to run; null otherwise.
inline HoScriptFunction* sceneFunction(const HoScene* scene, const char* functionName)
{
    if (scene == nullptr || scene->script == nullptr)
        return nullptr;
    const char* interned = lookupName(functionName);
    HoScriptFunction* function = interned != nullptr ? scene->script->functions.find(interned) : nullptr;
    if (function == nullptr || (!function->isDeclared() && function->native == nullptr))
        return nullptr;
    return function;
}

inline bool hasBody(const HoScriptFunction* function)
{
    return function != nullptr && (function->isDeclared() || function->native != nullptr);
}

// A declared body gets the argument in its first formal; a native one runs
// as it is.
inline void callWith(HoScriptFunction* function, const EValue& argument)
{
    if (function->isDeclared())
        function->callWithArgument(&argument);
    else
        function->call(true, nullptr);
}

// callWith for a hook that may be missing, with a number.
inline void callWithNumber(HoScriptFunction* function, float number)
{
    if (!hasBody(function))
        return;
    EValue argument;
    argument.setNumber(number);
    callWith(function, argument);
}

} // namespace contentscripts
