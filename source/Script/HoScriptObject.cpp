#include "Script/HoScriptObject.h"

#include "Core/HoNameTable.h"

namespace {

// Resets the object a value holds, directly or in the slots of an array.
void resetHeldObjects(const EValue& value)
{
    if (HoScriptObject* object = value.getObject()) {
        object->reset();
        return;
    }
    if (EValueArray* array = value.getArray()) {
        for (EValue* slot : *array) {
            if (slot == nullptr)
                continue;
            if (HoScriptObject* object = slot->getObject())
                object->reset();
            slot->setNone();
        }
    }
}

} // namespace

void HoScriptObject::initialize(HoScriptContext* owner, const char* internedName)
{
    name = internedName;
    properties.clear();
    assignable.setNone();
    ownValue.setObject(this);
    context = owner;
    arrayPropertyNames.clear();
    saveRequest.reset();
    resetting_ = false;
}

EValue* HoScriptObject::findProperty(const char* propertyName, bool create)
{
    if (propertyName == nullptr)
        return nullptr;
    const char* interned = create ? internName(propertyName) : lookupName(propertyName);
    return interned != nullptr ? properties.findValue(interned, create) : nullptr;
}

void HoScriptObject::reset()
{
    // An object may hold itself or an object that holds it; one reset each
    // is enough, and a second would never end.
    if (resetting_)
        return;
    resetting_ = true;
    arrayPropertyNames.clear();
    for (ENamedValue* property : properties.entries) {
        resetHeldObjects(property->value);
        property->value.setNone();
    }
    properties.clear();
    resetting_ = false;
}
