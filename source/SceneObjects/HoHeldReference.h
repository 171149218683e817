// A reference that an effect or a skeleton keeps outside its owner element:
// into a script (its context, a function, a block, a value slot) or to
// another element. The content's sweep walks them when something goes and
// calls drop for each reference into what goes; drop clears the reference
// or ends what holds it, so nothing reads the target once it is freed.
#pragma once

#include "Core/HoFunctionRef.h"

struct HoHeldReference {
    enum Kind {
        kScript,    // HoScriptContext
        kFunction,  // HoScriptFunction
        kBlock,     // HoScriptBlock
        kElement,   // ESceneElement
        kValue,     // EValue: a variable's or property's slot
    };
};

// How to let go of one reference (clear it, end what holds it).
using HoDropRef = HoFunctionRef<void()>;

// Called once per reference: its kind, its target and how to let go of it.
// Both are references to callables of the walk: nothing is copied or
// allocated per reference, which the lifetime check makes every frame.
using HoHeldReferenceVisit = HoFunctionRef<void(HoHeldReference::Kind kind, const void* target, HoDropRef drop)>;
