// HoScriptEntities: how values reach the script entities.
//
// Values hold variables, functions, tasks, signals and script objects by
// pointer; this implementation of EValueEntities answers for them: their
// names (text forms, saves), the values of variables and objects, their
// properties (the built-in ones first, then the property list), and the
// look-up of functions, tasks, signals and variables of a scene's script
// (found or made there).
//
// Scenes, elements, groups, inventory items and sounds are answered by the
// classes that own them: they derive from this class, handle their own types
// and pass the others on to it. For those types this class knows nothing.
#pragma once

#include "Script/EValueEntities.h"

class HoScriptContext;

class HoScriptEntities : public EValueEntities {
public:
    EValueNames namesOf(const EValue& reference, bool globalSceneName) override;
    void* findReference(HoContent* content, EValueType type, const char* scene, const char* name) override;
    EValue* variableValue(HoScriptVariable* variable) override;
    const char* variableName(HoScriptVariable* variable) override;
    EValue* objectValue(HoScriptObject* object) override;
    EValue* objectAssignableValue(HoScriptObject* object) override;
    EValue* findProperty(const EValue& owner, const char* name, bool create) override;
    EValue* findSceneObject(HoScene* scene, const char* name, EValueType targetType) override;
    HoScriptVariable* findSceneVariable(HoScene* scene, const char* name) override;
    HoScriptContext* variableScript(HoScene* scene) override;

    // The script context of a scene, or null.
    static HoScriptContext* scriptOf(HoScene* scene);
};
