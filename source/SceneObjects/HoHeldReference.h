// A reference that an effect or a skeleton keeps outside its owner element:
// into a script (its context, a function, a block, a value slot) or to
// another element. The content's sweep walks them when something goes and
// calls drop for each reference into what goes; drop clears the reference
// or ends what holds it, so nothing reads the target once it is freed.
#pragma once

#include <functional>

struct HoHeldReference {
    enum Kind {
        kScript,    // HoScriptContext
        kFunction,  // HoScriptFunction
        kBlock,     // HoScriptBlock
        kElement,   // ESceneElement
        kValue,     // EValue: a variable's or property's slot
    };
};

// Called once per reference: its kind, its target and how to let go of it.
using HoHeldReferenceVisit =
    std::function<void(HoHeldReference::Kind kind, const void* target, const std::function<void()>& drop)>;
