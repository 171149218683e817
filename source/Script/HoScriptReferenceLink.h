// HoScriptReferenceLink: a function reference waiting for its scene to load
// again.
//
// With lazy loading a scene tree can be unloaded and loaded again, which
// makes new function records. A compiled parameter of another scene that
// pointed at a function of the unloaded tree is turned into a number (a
// placeholder) and this record keeps what is needed to find the function
// again by name: the slot, the function's scene and the function's name. The
// record stands in the list of the scene whose script holds the slot
// (HoScriptContextSeam::referenceLinks) until the function's scene loads and
// relinks it (HoScriptContext::relinkFunctionReferences).
#pragma once

class HoScene;
struct EValue;

struct HoScriptReferenceLink {
    EValue* slot = nullptr;              // the parameter slot, holding the placeholder number
    HoScene* scene = nullptr;            // the scene of the function
    const char* functionName = nullptr;  // interned
};
