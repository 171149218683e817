#include "Script/EValueResolver.h"

#include "Kit/Base/KSystem.h"
#include "Script/EValueEntities.h"
#include "Script/HoScriptContext.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Index parts beyond this saturate, so 10 i + j cannot overflow.
constexpr double kIndexSaturation = 1e15;

bool isPropertyOwner(int32_t type)
{
    switch (type) {
    case vtElement:
    case vtScene:
    case vtInventoryItem:
    case vtFunction:
    case vtTask:
    case vtSignal:
    case vtObject:
        return true;
    default:
        return false;
    }
}

bool isSceneObjectTarget(int32_t type)
{
    switch (type) {
    case vtElement:
    case vtGroup:
    case vtFunction:
    case vtTask:
    case vtSignal:
    case vtVariable:
        return true;
    default:
        return false;
    }
}

// A name whose look-up may be kept: not a local ("%", found in whatever block
// is current) and not an alias of an array slot ("_" and two digits, which
// binds the slot again at every look-up).
bool isKeptVariableName(const char* name)
{
    if (name[0] == '%')
        return false;
    size_t length = std::strlen(name);
    bool digits = length > 3 && name[length - 3] == '_' && name[length - 2] >= '0' && name[length - 2] <= '9' &&
                  name[length - 1] >= '0' && name[length - 1] <= '9';
    return !digits;
}

} // namespace

bool isGlobalVariable(const EValue& base)
{
    HoScriptVariable* variable = base.getVariable();
    if (variable == nullptr)
        return false;
    const char* name = EValueEntities::current().variableName(variable);
    return name != nullptr && std::strlen(name) > 2 && name[0] == '#' && (name[1] == '#' || name[1] == '&');
}

void EValueResolver::forgetCachedLookups() { lookupEpoch_.fetch_add(1, std::memory_order_acq_rel); }

void EValueResolver::reportError(const char* message)
{
    KSystem::log("Error: %s", message);
}

EValue* EValueResolver::resolveValue(EValue* value, bool write)
{
    if (value == nullptr)
        return nullptr;
    switch (value->type) {
    case vtVariable: {
        HoScriptVariable* variable = value->getVariable();
        return variable ? EValueEntities::current().variableValue(variable) : nullptr;
    }
    case vtIndexing:
        return value->pointer ? resolveIndexing(*value->getIndexing(), write) : nullptr;
    case vtProperty:
        return value->pointer ? resolveProperty(*value->getProperty(), write) : nullptr;
    case vtSceneObject:
        return value->pointer ? resolveSceneObject(*value->getSceneObject()) : nullptr;
    case vtObject:
        return resolveObject(value->getObject(), write);
    default:
        return write ? nullptr : value;
    }
}

std::optional<long long> EValueResolver::indexPart(EValue* index)
{
    EValue* resolved = resolveValue(index, false);
    if (resolved == nullptr || resolved->type != vtNumber)
        return 0;
    double rounded = std::round(static_cast<double>(resolved->number));
    if (std::isnan(rounded))
        return std::nullopt;
    if (rounded > kIndexSaturation)
        return static_cast<long long>(kIndexSaturation);
    if (rounded < -kIndexSaturation)
        return -static_cast<long long>(kIndexSaturation);
    return static_cast<long long>(rounded);
}

long long EValueResolver::computeIndex(EValueIndexing& indexing)
{
    std::optional<long long> first = indexPart(&indexing.index);
    if (!first)
        return -1;
    if (indexing.secondIndex == nullptr)
        return *first;
    std::optional<long long> second = indexPart(indexing.secondIndex);
    if (!second)
        return -1;
    return *first * 10 + *second;
}

EValue* EValueResolver::resolveIndexing(EValueIndexing& indexing, bool write)
{
    long long index = computeIndex(indexing);
    if (index < 0)
        return nullptr;

    if (!write) {
        EValue* base = resolveValue(&indexing.base, false);
        EValueArray* array = base ? base->getArray() : nullptr;
        if (array == nullptr || index >= array->count)
            return nullptr;
        return array->items[index];
    }

    if (index > kMaxArrayIndex) {
        char message[96];
        std::snprintf(message, sizeof message, "Array index %lld is too large (at most %d)", index, kMaxArrayIndex);
        reportError(message);
        return nullptr;
    }

    bool global = isGlobalVariable(indexing.base);
    EValue* base = resolveValue(&indexing.base, false);
    if (base == nullptr) {
        // Only a property written directly on a script object ("*obj.list[2]")
        // is created here; one reached through a variable stays missing.
        EValueProperty* property = indexing.base.getProperty();
        if (property == nullptr || property->object.getObject() == nullptr)
            return nullptr;
        base = EValueEntities::current().findProperty(property->object, property->name, true);
        global = false;
        if (base == nullptr)
            return nullptr;
    }

    EValueArray* array = base->getArray();
    if (array == nullptr) {
        array = newArray(global);
        if (array == nullptr)
            return nullptr;
        base->setArray(array);
    }
    int slotIndex = static_cast<int>(index);
    EValue* slot = array->at(slotIndex);
    if (slot == nullptr) {
        slot = newValue(global);
        if (slot == nullptr)
            return nullptr;
        slot->setNone();
        array->setAt(slotIndex, slot);
    }
    return slot;
}

EValue* EValueResolver::resolveProperty(EValueProperty& property, bool write)
{
    EValue* owner = resolveValue(&property.object, false);
    if (owner == nullptr || property.name == nullptr || !isPropertyOwner(owner->type) || owner->pointer == nullptr)
        return nullptr;
    return EValueEntities::current().findProperty(*owner, property.name, write);
}

EValue* EValueResolver::resolveSceneObject(EValueSceneObject& sceneObject)
{
    EValue* scene = resolveValue(&sceneObject.scene, false);
    // A name read from a variable ("::#%k") while the scene's script is kept
    // for it: the entities that gave the script give a variable's own value.
    EValue* name = nullptr;
    if (sceneObject.name.type == vtVariable && sceneObject.cachedName == nullptr && sceneObject.cachedEntity != nullptr &&
        sceneObject.cachedEpoch == lookupEpoch()) {
        HoScriptVariable* variable = sceneObject.name.getVariable();
        name = variable != nullptr ? variable->value.get() : nullptr;
    } else {
        name = resolveValue(&sceneObject.name, false);
    }
    if (scene == nullptr || scene->getScene() == nullptr || name == nullptr || name->getText() == nullptr)
        return nullptr;
    if (!isSceneObjectTarget(sceneObject.targetType))
        return nullptr;
    EValueEntities& entities = EValueEntities::current();
    HoScene* owner = scene->getScene();
    const char* text = name->getText();
    int32_t target = sceneObject.targetType;
    if (target == vtElement || target == vtGroup)
        return entities.findSceneObject(owner, text, static_cast<EValueType>(target));
    // Script entities of a context never go while it lives, so a look-up
    // holds until a context or the entity source changes (the epoch).
    uint64_t epoch = lookupEpoch();
    // Only a name written in the script is kept: a name read from a variable
    // ("::#%k") changes from run to run and would only thrash the entry. For
    // a variable the scene's script is kept instead (with no name: the name
    // slot's kind never changes, so the two uses never meet), and each run
    // costs one probe of its name index.
    if (sceneObject.name.type != vtText) {
        if (target != vtVariable)
            return entities.findSceneObject(owner, text, static_cast<EValueType>(target));
        if (sceneObject.cachedEpoch != epoch || sceneObject.cachedScene != owner) {
            sceneObject.cachedEpoch = epoch;
            sceneObject.cachedScene = owner;
            sceneObject.cachedName = nullptr;
            sceneObject.cachedEntity = entities.variableScript(owner);
        }
        auto* script = static_cast<HoScriptContext*>(sceneObject.cachedEntity);
        if (script == nullptr)
            return entities.findSceneObject(owner, text, vtVariable);
        HoScriptVariable* variable = script->getVariable(text);
        return variable != nullptr ? variable->value.get() : nullptr;
    }
    if (sceneObject.cachedEpoch == epoch && sceneObject.cachedScene == owner && sceneObject.cachedName == text) {
        if (target == vtVariable)
            return entities.variableValue(static_cast<HoScriptVariable*>(sceneObject.cachedEntity));
        return static_cast<EValue*>(sceneObject.cachedEntity);
    }
    void* found = nullptr;
    EValue* result = nullptr;
    if (target == vtVariable) {
        HoScriptVariable* variable = entities.findSceneVariable(owner, text);
        if (variable == nullptr)
            return entities.findSceneObject(owner, text, vtVariable);
        if (isKeptVariableName(text))
            found = variable;
        result = entities.variableValue(variable);
    } else {
        result = entities.findSceneObject(owner, text, static_cast<EValueType>(target));
        found = result;
    }
    if (found != nullptr) {
        sceneObject.cachedEpoch = epoch;
        sceneObject.cachedScene = owner;
        sceneObject.cachedName = text;
        sceneObject.cachedEntity = found;
    }
    return result;
}

EValue* EValueResolver::resolveObject(HoScriptObject* object, bool write)
{
    if (object == nullptr)
        return nullptr;
    EValueEntities& entities = EValueEntities::current();
    if (!write)
        return entities.objectValue(object);
    EValue* assignable = entities.objectAssignableValue(object);
    if (assignable != nullptr && assignable->isNone())
        assignable->setObject(object);
    return assignable;
}
