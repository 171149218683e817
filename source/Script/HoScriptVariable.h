// HoScriptVariable: a named variable of a script, or a local of a block.
//
// A variable points to its value rather than holding it, so that a variable
// can be bound to a value that lives elsewhere (the "#scene" value of its
// context, a global the content keeps, a slot of an array the variable is an
// alias of). Variables come from the pool of their script context.
//
// The value is a kept reference: when what holds it goes (another scene's
// pool, a script that went), the sweep gives a variable of a live script a
// value of its own (none) and leaves any other without one.
#pragma once

#include "Core/HoKept.h"
#include "Script/EValue.h"

class HoScriptContext;
class HoSaveStream;

class HoScriptVariable {
public:
    // Writes or reads the variable's value (from stream version 10 on);
    // false when the stream fails.
    bool serializeBinary(HoSaveStream& stream);

    const char* name = nullptr;         // interned, sigil included ("$door", "##coins")
    HoKept<EValue> value;               // a value of the scene's pool, or the value bound at creation
    bool saved = false;                 // written with the scene's state: set for script-made variables,
                                        // cleared by the scene file for its element variables
    HoScriptContext* context = nullptr; // owner
};
