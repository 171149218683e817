// HoScriptSignal: a named signal of a script.
//
// A signal is fired by `signal` (at once or after a time-out) and fires in the
// next tick's signal step: `on` handlers and waits see it during that tick
// only. Its "active" value (1 when made) switches its `on` handlers: they run
// only while it rounds to more than 0.
//
// Signals come from the pool of their script context and are never deleted
// one by one.
#pragma once

#include "Script/ENamedValue.h"
#include "Script/EValue.h"

class HoScriptContext;

class HoScriptSignal {
public:
    HoScriptSignal() = default;
    HoScriptSignal(const HoScriptSignal&) = delete;
    HoScriptSignal& operator=(const HoScriptSignal&) = delete;

    // A new signal of context named name (interned): no marks, no time-out,
    // "active" 1.
    void initialize(HoScriptContext* owner, const char* internedName);

    // The built-in properties: "name", "scene" (the script's "#scene" value)
    // and "active"; null for any other name.
    EValue* getProperty(const char* internedName);

    // Fired in this tick.
    bool hasFired() const { return fired; }

    HoScriptContext* context = nullptr;  // owner
    const char* name = nullptr;          // interned
    EValue nameValue;                    // "name" (vtText)
    EValue ownValue;                     // vtSignal, this signal
    bool fired = false;                  // fired in this tick
    bool fireNext = false;               // to fire in the next signal step
    bool waiting = false;                // a wait is pending on it
    int timeout = 0;                     // ticks left before it is marked to fire
    EValue activeValue;                  // "active"
    EPropertiesArray properties;
};
