// EValueResolver: follows what a value designates, for reading or writing.
//
// Every command reads a parameter by resolving it with write clear and writes
// through it by resolving with write set. The compiled value in the slot never
// changes, so every run resolves again and sees the current state.
//
// The script context derives from this class: it supplies the pools that new
// arrays and slot values come from (its own scene's, or the global scene's for
// "##" and "#&" variables) and its error report. Everything the referenced
// objects must answer (variable values, properties, scene objects) goes
// through EValueEntities.
#pragma once

#include "Script/EValue.h"

#include <atomic>
#include <cstdint>
#include <optional>

// Arrays reached through "##" and "#&" variables live as long as the global
// scene, so their slots must come from its pools.
bool isGlobalVariable(const EValue& base);

class EValueResolver {
public:
    // Writes to slots past this index are refused with an error: no script
    // needs a million slots, and a runaway index would exhaust memory.
    static constexpr int kMaxArrayIndex = (1 << 20) - 1;

    virtual ~EValueResolver() = default;

    // The stored value that value designates, or null.
    //
    // Reading: a variable gives its value; x[i] the slot of the array x when i
    // is below its count (null for a negative index, a missing slot or a base
    // that is not an array); a.b the property b of the element, scene,
    // inventory item, function, task, signal or script object a (null for
    // anything else); scene::object the object found in that scene; a script
    // object its own value; every other value itself.
    //
    // Writing differs: x[i] makes x an array when it is not one and grows it
    // to hold slot i (skipped slots stay null, the new slot is none); a.b
    // creates a missing property; a script object gives its assignable value
    // (set to the object itself when none); literals give null.
    EValue* resolveValue(EValue* value, bool write);

    // The slot an indexing designates: each index resolved for reading, a
    // number rounded half away from zero, anything else 0; x[i,j] is slot
    // 10 i + j. Negative for an invalid index (negative, or not a number
    // such as NaN). Large values saturate rather than overflow.
    long long computeIndex(EValueIndexing& indexing);

    // Drops every kept scene::object look-up (EValueSceneObject): called
    // whenever a script context is made or deleted and whenever another
    // entity source or scene seam is installed, since any of these can
    // change what a name finds.
    static void forgetCachedLookups();
    // The count forgetCachedLookups raises (never 0): whatever was kept
    // under an older count must be looked up again.
    static uint64_t lookupEpoch() { return lookupEpoch_.load(std::memory_order_acquire); }

protected:
    // A new empty array and a new none value, from the global scene's pools
    // when global is set, else from the resolving context's own scene.
    // Null when none can be made (the write then resolves to null).
    virtual EValueArray* newArray(bool global) = 0;
    virtual EValue* newValue(bool global) = 0;

    // Reports a script error (by default to the log, as "Error: <message>").
    virtual void reportError(const char* message);

private:
    static inline std::atomic<uint64_t> lookupEpoch_{1};

    EValue* resolveIndexing(EValueIndexing& indexing, bool write);
    EValue* resolveProperty(EValueProperty& property, bool write);
    EValue* resolveSceneObject(EValueSceneObject& sceneObject);
    EValue* resolveObject(HoScriptObject* object, bool write);
    std::optional<long long> indexPart(EValue* index);
};
