// HoScriptReferenceLink: a reference waiting for its scene to load again.
//
// With lazy loading a scene tree can be unloaded and loaded again, which
// deletes its script and makes new records for its functions, tasks, signals
// and variables. A compiled value of another scene that pointed at one of
// them is turned into a number (a placeholder) and this record keeps what is
// needed to find it again by name: the value, the scene it belongs to, its
// type and its name. The record stands in the list of the scene whose script
// holds the value (HoScriptContextSeam::referenceLinks) until that scene
// loads and relinks it (HoScriptContext::relinkFunctionReferences).
#pragma once

#include "Core/HoKept.h"
#include "Script/EValue.h"

#include <cstdint>

class HoScene;

struct HoScriptReferenceLink {
    // The parameter slot (or part of a compiled path) holding the
    // placeholder; none once the holder's script goes.
    HoKept<EValue> slot;
    HoScene* scene = nullptr;    // the scene the entity belongs to
    int32_t type = 0;            // vtFunction, vtTask, vtSignal or vtVariable
    const char* name = nullptr;  // the entity's interned name
};
