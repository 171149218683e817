// EValueEntities: what values need from the objects they point to.
//
// Values hold scenes, elements, groups, inventory items, sounds and script
// entities by pointer only. This interface is where those classes answer for
// them: their names (for text forms and saves), the values of variables and
// script objects, their properties, the look-up of scene objects by name, and
// the pools that save readers take restored arrays and values from.
//
// One implementation serves the process. The engine installs it once before
// any script runs; until then (and in tests that install none) the default
// instance knows nothing: names are null, look-ups find nothing, pools give
// nothing. The installed pointer is atomic; the implementation itself must
// suit the threads that use values (the main thread and the thread that
// builds a content).
#pragma once

#include "Script/EValue.h"

class HoContent;
class HoScriptContext;

// The names a reference carries: `name` is the object's own name; `scene` is
// the name of the scene it belongs to (elements, groups, and the script of a
// function, task or signal), null for the others.
struct EValueNames {
    const char* scene = nullptr;
    const char* name = nullptr;
};

class EValueEntities {
public:
    virtual ~EValueEntities() = default;

    // Names of a reference value: elements {scene, element}, groups {scene,
    // group}, scenes {-, scene}, inventory items {-, item}, sounds {-, resource
    // name}, functions, tasks and signals {scene of their script, name},
    // script objects {-, object}. globalSceneName asks for the scene's global
    // name (saves) rather than its plain name (text forms). Null pointers and
    // other types give {null, null}.
    virtual EValueNames namesOf(const EValue& reference, bool globalSceneName);

    // For save readers: the object of a reference type found by its names
    // (functions, tasks and signals are created in the scene's script when
    // missing; sounds are fetched from the resource cache and acquired), or
    // null when nothing answers to them.
    virtual void* findReference(HoContent* content, EValueType type, const char* scene, const char* name);

    // A variable's value and interned name.
    virtual EValue* variableValue(HoScriptVariable* variable);
    virtual const char* variableName(HoScriptVariable* variable);

    // A script object's own value (vtObject, pointing to the object) and its
    // assignable value.
    virtual EValue* objectValue(HoScriptObject* object);
    virtual EValue* objectAssignableValue(HoScriptObject* object);

    // The property `name` (interned) of an element, scene, inventory item,
    // function, task, signal or script object: the owner's built-in property
    // first, then its property list; a missing list entry is created when
    // create is set (never for a built-in name). Looking at an element marks it
    // referenced. Null when nothing answers.
    virtual EValue* findProperty(const EValue& owner, const char* name, bool create);

    // The object named name in scene, by target type: an element or group
    // (found; looking marks an element referenced) gives its own value; a
    // function, task or signal (found or created in the scene's script) its own
    // value; a variable (found or created) its value. Null when missing.
    virtual EValue* findSceneObject(HoScene* scene, const char* name, EValueType targetType);
    // The variable of the scene's script named name, found or created as
    // findSceneObject does; null when there is none or the implementation
    // has no variables to give (the resolver then asks findSceneObject).
    virtual HoScriptVariable* findSceneVariable(HoScene* scene, const char* name);
    // The script context whose getVariable findSceneVariable answers with
    // for the scene, and whose variables' values variableValue gives
    // directly; null when variables are answered otherwise (the default).
    // Lets the resolver find a variable named at run time with one probe.
    virtual HoScriptContext* variableScript(HoScene* scene);

    // Pools of the save readers: a new empty array from the engine's array
    // pool, and a new none value from the content's value pool.
    virtual EValueArray* newSavedArray(HoContent* content);
    virtual EValue* newSavedValue(HoContent* content);

    // The installed implementation, or the default one that knows nothing.
    static EValueEntities& current();
    // Installs entities (null restores the default) and returns the previous
    // installation (null when it was the default).
    static EValueEntities* install(EValueEntities* entities);
};

// Installs an implementation for a scope (tests) and restores the previous one.
class EValueEntitiesScope {
public:
    explicit EValueEntitiesScope(EValueEntities* entities) : previous_(EValueEntities::install(entities)) {}
    ~EValueEntitiesScope() { EValueEntities::install(previous_); }
    EValueEntitiesScope(const EValueEntitiesScope&) = delete;
    EValueEntitiesScope& operator=(const EValueEntitiesScope&) = delete;

private:
    EValueEntities* previous_;
};
