// HoScriptObject: a script object, a bag of named properties.
//
// Scripts make objects by name ("*inventory") or with a generated name, set
// and read their properties (*obj.count, *obj.list[2]), assign them as a
// whole, and store them in data stores. An object's own value (vtObject)
// points to it; its assignable value is what a write to the object itself
// changes.
//
// Objects come from the pool of their script context and are never deleted
// one by one; what the data-store code keeps per object (its pending save
// request) goes with the object.
#pragma once

#include "Core/EArray.h"
#include "Script/ENamedValue.h"
#include "Script/EValue.h"

#include <memory>

class HoScriptContext;

// What the data-store code keeps for an object while a save of it is queued.
class HoScriptObjectSaveRequest {
public:
    virtual ~HoScriptObjectSaveRequest() = default;
};

class HoScriptObject {
public:
    HoScriptObject() = default;
    virtual ~HoScriptObject() = default;
    HoScriptObject(const HoScriptObject&) = delete;
    HoScriptObject& operator=(const HoScriptObject&) = delete;

    // A new object of context named name (interned), without properties.
    void initialize(HoScriptContext* owner, const char* internedName);

    // The property named name (interned here), or null; a missing one is
    // added as none when create is set. This is the only property look-up of
    // objects.
    virtual EValue* findProperty(const char* propertyName, bool create);

    // Empties the object: every object held by a property, directly or in a
    // slot of an array property, is reset as well; then every property and
    // array slot becomes none and the property list is emptied. Objects that
    // hold each other are each reset once.
    void reset();

    const char* name = nullptr;          // interned
    EPropertiesArray properties;
    EValue assignable;                   // what a write to the object itself changes
    EValue ownValue;                     // vtObject, this object
    HoScriptContext* context = nullptr;  // owner
    EArray<const char*> arrayPropertyNames;  // properties a data-store load made arrays (interned)
    std::unique_ptr<HoScriptObjectSaveRequest> saveRequest;

private:
    bool resetting_ = false;  // guards reset against objects that hold each other
};
