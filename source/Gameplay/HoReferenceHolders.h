// The holders of references and the one sweep over them.
//
// A reference is a kind and a target address kept somewhere (a script value,
// a compiled word, an effect, the hand...). Every place that keeps one is a
// row of one table (HoReferenceHolders.cpp): a name and a walk that shows each
// reference it keeps to a visitor, with a way to drop it (make the value
// none, end the effect, let the flight go...). A new kind of holder is one
// new row there.
//
// Two visitors walk the table:
//  - the sweep (HoContent::sweepReferencesInto), when a scene's loaded state
//    goes (lazy unload, `goto_clean`, a clear) or a script retires: every
//    reference whose target is going is dropped;
//  - the lifetime check (HoContent::checkReferences, built with
//    STROVA_LIFETIME_CHECK): at the end of every frame and at the teardown a
//    reference to an object that is not alive (HoLiveObjects) is a fatal
//    error naming the holder and the object.
#pragma once

#include "Core/HoAddressRanges.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Core/EProducer.h"
#include "Core/HoKept.h"
#include "Script/EValue.h"
#include "SceneObjects/HoHeldReference.h"

class HoContent;
class HoScene;
class HoScriptContext;
class EPropertiesArray;

enum class HoRefKind {
    element,
    group,
    scene,
    inventoryItem,
    function,
    task,
    signal,
    variable,
    array,
    object,
    block,
    valueSlot,  // an EValue* bound elsewhere (a variable's value)
    scriptContext,
    closure,
    effect,
    board,
    picture,  // an element's picture (HoRenderable), from its scene's pools
};

// "element", "function"...: for the check's messages.
const char* referenceKindName(HoRefKind kind);

class HoReferenceVisitor {
public:
    virtual ~HoReferenceVisitor() = default;
    // One reference kept by holder (a short text naming it). drop clears or
    // ends the holder's reference; the sweep calls it for targets that go,
    // within this call (a HoDropRef is never kept).
    virtual void reference(const char* holder, HoRefKind kind, const void* target, HoDropRef drop) = 0;
};

// The reference a script value keeps, when its type names an object
// (elements, groups, scenes, items, functions, tasks, signals, variables,
// arrays, objects); dropping it makes the value none.
void visitValue(HoReferenceVisitor& visitor, const char* holder, EValue& slot);
// A pointer kept in slot, shown as a reference of kind; dropping it makes
// the slot null.
template <typename T>
void visitSlot(HoReferenceVisitor& visitor, const char* holder, HoRefKind kind, T*& slot)
{
    if (slot != nullptr)
        visitor.reference(holder, kind, slot, [&slot] { slot = nullptr; });
}
// The same for a kept reference (a row that shows one lets its holder drop
// it its own way before the sweep makes it null).
template <typename T>
void visitSlot(HoReferenceVisitor& visitor, const char* holder, HoRefKind kind, HoKept<T>& slot)
{
    if (slot != nullptr)
        visitor.reference(holder, kind, slot, [&slot] { slot = nullptr; });
}
// The kind of reference a value of type code valueType keeps; false for the
// types that name no object.
bool referenceKindOfValue(int32_t valueType, HoRefKind& kind);
// Every value of a property list (element named values, properties of
// objects, functions, tasks and signals): the handed-out ones and the free
// ones of its pool alike.
void visitProperties(HoReferenceVisitor& visitor, const char* holder, EPropertiesArray& properties);
// Every value of a pool of values.
void visitValuePool(HoReferenceVisitor& visitor, const char* holder, EProducer<EValue>& pool);
// The slots of an array: pointers to values, which a script may take from
// another scene's pool than the array's own (`set $x ##list` then
// `set $x[7] 5`, `map_array` sharing a list's slots, an alias `$x_05`).
// When that pool goes, the slot's value is copied into a new value of the
// array's owner (newValue()), so the array keeps what it held; then copied
// is called with the copy (whose own reference may go as well).
template <typename NewValue, typename Copied>
void visitArraySlots(HoReferenceVisitor& visitor, const char* holder, EValueArray& array, NewValue&& newValue,
                     Copied&& copied)
{
    for (int i = 0; i < array.count; ++i) {
        EValue* slot = array.items[i];
        if (slot == nullptr)
            continue;
        visitor.reference(holder, HoRefKind::valueSlot, slot, [&array, i, &newValue, &copied] {
            EValue* copy = newValue();
            if (copy != nullptr)
                *copy = *array.items[i];
            array.items[i] = copy;
            if (copy != nullptr)
                copied(*copy);
        });
    }
}

// What goes in one sweep: address ranges (pools, objects) of what is
// unloaded, rebuilt or removed. Targets inside them are going.
class HoGoing {
public:
    void addRange(const void* begin, std::size_t bytes);
    template <typename T>
    void addObject(const T* object)
    {
        if (object != nullptr)
            addRange(object, sizeof(T));
    }
    template <typename T>
    void addPool(const EProducer<T>& pool)
    {
        pool.forEachRange([this](const T* first, int count) {
            addRange(first, sizeof(T) * static_cast<std::size_t>(count));
        });
    }
    // A script context and everything its pools hold.
    void addScript(const HoScriptContext* script);

    // Every range of other too.
    void addAll(const HoGoing& other);
    bool going(const void* target) const;
    bool empty() const { return ranges_.empty(); }
    // Calls f(begin, bytes) for every range (merged once a look-up ran).
    template <typename F>
    void forEachRange(F&& f) const
    {
        for (const HoAddressRange& range : ranges_)
            f(reinterpret_cast<const void*>(range.begin), static_cast<std::size_t>(range.end - range.begin));
    }

private:
    mutable std::vector<HoAddressRange> ranges_;
    mutable bool sorted_ = true;
};

// The script-side rows for one script alone (its values, variable slots,
// compiled words and closures), swept against going, then every kept
// reference into what goes; holderScene is the script's scene, where
// unlinked words wait by name.
void sweepScriptInto(HoScriptContext& script, HoScene* holderScene, const HoGoing& going);

// Marks every pool of script dead for the lifetime check (it waits in the
// limbo).
void markScriptPoolsDead(const HoScriptContext& script);

// One row of the table: a holder's name and its walk.
using HoHolderWalk = void (*)(HoContent& content, HoReferenceVisitor& visitor);
struct HoHolderRow {
    const char* name;
    HoHolderWalk walk;
};

// The table, in the order the sweep walks it.
const std::vector<HoHolderRow>& referenceHolderRows();

// The engine-side rows (HoEngineHolders.cpp): effects, skeletons, flights,
// the hand, the inventory bar, the pointer's use targets, IHO pieces and
// zoom zones, boards. What only becomes null when its target goes is a kept
// reference (Core/HoKept.h), not a row.
namespace holders {
void walkEffects(HoContent& content, HoReferenceVisitor& visitor);
void walkSkeletons(HoContent& content, HoReferenceVisitor& visitor);
void walkFlights(HoContent& content, HoReferenceVisitor& visitor);
void walkHand(HoContent& content, HoReferenceVisitor& visitor);
void walkInventoryBar(HoContent& content, HoReferenceVisitor& visitor);
void walkPointerItems(HoContent& content, HoReferenceVisitor& visitor);
void walkIhoPieces(HoContent& content, HoReferenceVisitor& visitor);
void walkBoards(HoContent& content, HoReferenceVisitor& visitor);
// The content's bound globals (HoContentGlobalsHolders.cpp).
void walkContentGlobals(HoContent& content, HoReferenceVisitor& visitor);
// The inventory items' values and properties (HoItemValueHolders.cpp).
void walkItemValues(HoContent& content, HoReferenceVisitor& visitor);
// The script-side rows (HoScriptHolders.cpp).
void walkScriptValues(HoContent& content, HoReferenceVisitor& visitor);
void walkVariableSlots(HoContent& content, HoReferenceVisitor& visitor);
void walkCompiledWords(HoContent& content, HoReferenceVisitor& visitor);
void walkClosuresAndEvents(HoContent& content, HoReferenceVisitor& visitor);
// The profile slots' values and arrays (HoProfileHolders.cpp).
void walkProfileValues(HoContent& content, HoReferenceVisitor& visitor);
} // namespace holders
