// Named values and property lists.
//
// ENamedValue is a value followed by its interned name. EPropertiesArray holds
// the named values of one owner (a scene, an element, an inventory item, a
// script function, task, signal or object): the entries come from a pool in
// blocks of 100 and are listed in order of creation. Entries are never
// removed one by one; the whole list goes with its owner, or is emptied at
// once by clear() (the pool keeps the records until the owner goes, so
// pointers handed out earlier never dangle).
#pragma once

#include "Core/ENamedArray.h"
#include "Core/EProducer.h"
#include "Script/EValue.h"

struct ENamedValue {
    EValue value;
    const char* name = nullptr;  // interned
};

class EPropertiesArray {
public:
    EPropertiesArray() = default;
    EPropertiesArray(const EPropertiesArray&) = delete;
    EPropertiesArray& operator=(const EPropertiesArray&) = delete;

    // The entry whose name pointer equals name (searched in order of
    // creation; the name must be interned). When absent and create is set, a
    // new none entry of that name is appended and returned; else null.
    // A null name finds and creates nothing.
    ENamedValue* find(const char* name, bool create);

    // The value of find(name, create), or null.
    EValue* findValue(const char* name, bool create)
    {
        ENamedValue* entry = find(name, create);
        return entry ? &entry->value : nullptr;
    }

    // Empties the list. The records stay in the pool.
    void clear() { entries.clear(); }

    int count() const { return entries.count; }
    ENamedValue* at(int index) const { return entries.at(index); }

    EProducer<ENamedValue> pool;          // blocks of 100, entries start none
    ENamedArray<ENamedValue*> entries;    // in order of creation, grow step 10
};
