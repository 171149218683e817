/*
 * Holds the process-wide source of answers about referenced objects: callers go through current(),
 * which falls back to a do-nothing instance whenever install() has left the pointer null.
 */
#include "Script/EValueEntities.h"

#include "Script/EValueResolver.h"

#include <atomic>

namespace {

EValueEntities gKnowsNothing;
// Not owned: nothing here deletes the implementation, so whoever installs it must keep it alive
// while it can still be reached.
std::atomic<EValueEntities*> gInstalled{nullptr};

} // namespace

// With both names null, a non-null element prints as just "$:", since the text writer skips null
// names but still adds the colon.
EValueNames EValueEntities::namesOf(const EValue&, bool) { return {}; }
void* EValueEntities::findReference(HoContent*, EValueType, const char*, const char*) { return nullptr; }
EValue* EValueEntities::variableValue(HoScriptVariable*) { return nullptr; }
const char* EValueEntities::variableName(HoScriptVariable*) { return nullptr; }
EValue* EValueEntities::objectValue(HoScriptObject*) { return nullptr; }
EValue* EValueEntities::objectAssignableValue(HoScriptObject*) { return nullptr; }
EValue* EValueEntities::findProperty(const EValue&, const char*, bool) { return nullptr; }
EValue* EValueEntities::findSceneObject(HoScene*, const char*, EValueType) { return nullptr; }
HoScriptVariable* EValueEntities::findSceneVariable(HoScene*, const char*) { return nullptr; }
HoScriptContext* EValueEntities::variableScript(HoScene*) { return nullptr; }
EValueArray* EValueEntities::newSavedArray(HoContent*) { return nullptr; }
EValue* EValueEntities::newSavedValue(HoContent*) { return nullptr; }

EValueEntities& EValueEntities::current()
{
    // Acquire pairs with the release in install(), so a thread that sees the new pointer also sees
    // the object's construction.
    EValueEntities* installed = gInstalled.load(std::memory_order_acquire);
    return installed ? *installed : gKnowsNothing;
}

EValueEntities* EValueEntities::install(EValueEntities* entities)
{
    // Kept look-ups hold pointers obtained from the earlier implementation; raising the epoch
    // makes the resolver ask again.
    EValueResolver::forgetCachedLookups();
    return gInstalled.exchange(entities, std::memory_order_acq_rel);
}
