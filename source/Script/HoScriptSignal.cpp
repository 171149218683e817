/*
 * Resets a pooled signal to its starting state and looks up its built-in properties, returning
 * pointers to the live values rather than copies.
 */
#include "Script/HoScriptSignal.h"

#include "Core/HoBuiltinNames.h"
#include "Script/HoScriptContext.h"

void HoScriptSignal::initialize(HoScriptContext* owner, const char* internedName)
{
    context = owner;
    name = internedName;
    nameValue.setText(internedName);
    ownValue.setSignal(this);
    fired = false;
    fireNext = false;
    waiting = false;
    timeout = 0;
    activeValue.setNumber(1.0f);
    properties.clear();
}

EValue* HoScriptSignal::getProperty(const char* internedName)
{
    // Names are compared by address, so the argument must be interned.
    if (internedName == name_name)
        return &nameValue;
    if (internedName == name_scene)
        return context != nullptr ? &context->sceneValue : nullptr;
    if (internedName == name_active)
        return &activeValue;
    return nullptr;
}
