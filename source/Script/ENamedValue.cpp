/*
 * Looks up entries and creates them on demand, keeping the caller's name pointer, which must
 * outlive the list.
 */
#include "Script/ENamedValue.h"

ENamedValue* EPropertiesArray::find(const char* name, bool create)
{
    if (name == nullptr)
        return nullptr;
    ENamedValue* entry = entries.find(name);
    if (entry != nullptr || !create)
        return entry;
    entry = pool.alloc(1);
    entry->value.setNone();
    entry->name = name;
    entries.add(entry);
    return entry;
}
