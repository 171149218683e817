// A small stand-in for the scenes, elements and script entities that values
// point to, so values can be resolved, printed and saved before those classes
// exist. Entities are plain records; EValue pointers to them are cast to the
// engine's (incomplete) types and back, never dereferenced as those types.
#pragma once

#include "Core/EProducer.h"
#include "Core/HoNameTable.h"
#include "Script/ENamedValue.h"
#include "Script/EValueEntities.h"
#include "Script/EValueResolver.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

struct FakeEntity {
    EValueType type = vtNone;
    const char* name = nullptr;        // interned
    const char* globalName = nullptr;  // scenes: the name saves use
    FakeEntity* scene = nullptr;       // owning scene (elements, groups, script entities)
    EValue own;                        // the entity's own value
    EValue assignable;                 // script objects
    EValue x;                          // a built-in property "x" (elements, scenes)
    EPropertiesArray properties;
};

struct FakeVariable {
    const char* name = nullptr;
    EValue* value = nullptr;
};

class FakeValueEntities : public EValueEntities {
public:
    FakeValueEntities() : scope_(&names_), entitiesScope_(this) {}

    // A scene, and an entity of a type in a scene (or without one).
    EValue scene(const char* name, const char* globalName = nullptr)
    {
        FakeEntity& entity = add(vtScene, name, nullptr);
        entity.globalName = internName(globalName ? globalName : name);
        return entity.own;
    }
    EValue entity(EValueType type, const char* name, const EValue& sceneValue = EValue{})
    {
        return add(type, name, fake(sceneValue)).own;
    }
    // A variable holding a new value.
    HoScriptVariable* variable(const char* name, const EValue& value = EValue{})
    {
        FakeVariable& variable = variables.emplace_back();
        variable.name = internName(name);
        variable.value = values.alloc(1);
        *variable.value = value;
        return reinterpret_cast<HoScriptVariable*>(&variable);
    }
    static EValue* valueOf(HoScriptVariable* variable) { return reinterpret_cast<FakeVariable*>(variable)->value; }
    static FakeEntity* fake(const EValue& value) { return static_cast<FakeEntity*>(value.pointer); }

    EValueNames namesOf(const EValue& reference, bool globalSceneName) override
    {
        FakeEntity* entity = fake(reference);
        if (entity == nullptr)
            return {};
        auto sceneName = [&](FakeEntity* s) { return s ? (globalSceneName ? s->globalName : s->name) : nullptr; };
        if (entity->type == vtScene)
            return {nullptr, sceneName(entity)};
        return {sceneName(entity->scene), entity->name};
    }

    void* findReference(HoContent*, EValueType type, const char* sceneName, const char* name) override
    {
        for (FakeEntity& entity : entities) {
            bool sameScene = sceneName == nullptr || (entity.scene && std::strcmp(entity.scene->globalName, sceneName) == 0);
            const char* ownName = entity.type == vtScene ? entity.globalName : entity.name;
            if (entity.type == type && sameScene && std::strcmp(ownName, name) == 0)
                return &entity;
        }
        return nullptr;
    }

    EValue* variableValue(HoScriptVariable* variable) override { return valueOf(variable); }
    const char* variableName(HoScriptVariable* variable) override
    {
        return reinterpret_cast<FakeVariable*>(variable)->name;
    }
    EValue* objectValue(HoScriptObject* object) override { return &reinterpret_cast<FakeEntity*>(object)->own; }
    EValue* objectAssignableValue(HoScriptObject* object) override
    {
        return &reinterpret_cast<FakeEntity*>(object)->assignable;
    }

    EValue* findProperty(const EValue& owner, const char* name, bool create) override
    {
        FakeEntity* entity = fake(owner);
        if (entity == nullptr)
            return nullptr;
        if ((entity->type == vtElement || entity->type == vtScene) && name == internName("x"))
            return &entity->x;
        return entity->properties.findValue(name, create);
    }

    EValue* findSceneObject(HoScene* sceneObject, const char* name, EValueType target) override
    {
        auto* sceneEntity = reinterpret_cast<FakeEntity*>(sceneObject);
        for (FakeEntity& entity : entities) {
            if (entity.type == target && entity.scene == sceneEntity && std::strcmp(entity.name, name) == 0)
                return &entity.own;
        }
        if (target == vtFunction || target == vtTask || target == vtSignal)
            return &add(target, name, sceneEntity).own;
        return nullptr;
    }

    EValueArray* newSavedArray(HoContent*) override { return arrays.alloc(1); }
    EValue* newSavedValue(HoContent*) override { return values.alloc(1); }

    std::deque<FakeEntity> entities;
    std::deque<FakeVariable> variables;
    EProducer<EValue> values;
    EProducer<EValueArray> arrays;

private:
    FakeEntity& add(EValueType type, const char* name, FakeEntity* owner)
    {
        FakeEntity& entity = entities.emplace_back();
        entity.type = type;
        entity.name = internName(name);
        entity.scene = owner;
        entity.own.setPointer(type, &entity);
        return entity;
    }

    HoNameTable names_;
    HoNameTableScope scope_;
    EValueEntitiesScope entitiesScope_;
};

// A resolver with two pool sets (its own scene's and the global scene's), so
// tests see where new arrays and slot values come from.
class FakeResolver : public EValueResolver {
public:
    EProducer<EValue> localValues, globalValues;
    EProducer<EValueArray> localArrays, globalArrays;
    int globalAllocations = 0;
    int localAllocations = 0;
    std::vector<std::string> errors;

protected:
    EValueArray* newArray(bool global) override
    {
        ++(global ? globalAllocations : localAllocations);
        return (global ? globalArrays : localArrays).alloc(1);
    }
    EValue* newValue(bool global) override
    {
        ++(global ? globalAllocations : localAllocations);
        return (global ? globalValues : localValues).alloc(1);
    }
    void reportError(const char* message) override { errors.emplace_back(message); }
};
