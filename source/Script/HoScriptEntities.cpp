/*
 * Answers, for values that point at script entities, what those entities are called, what they
 * hold and where to find them. Requests about functions, tasks, signals, variables and script
 * objects are handled here, and other value types go on to EValueEntities. Look-ups that start
 * from a scene pass through scriptOf, which asks the installed seam for the scene's script
 * context, so a null scene or one without a script yields null. The class keeps no state of its
 * own: the EValue pointers it hands out for these entities point at storage they hold, so callers
 * edit the live value and must not delete it.
 */
#include "Script/HoScriptEntities.h"

#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

namespace {

const char* sceneNameOf(HoScriptContext* context, bool global)
{
    return context != nullptr ? HoScriptContextSeam::current().sceneName(context->scene, global) : nullptr;
}

} // namespace

HoScriptContext* HoScriptEntities::scriptOf(HoScene* scene)
{
    return scene != nullptr ? HoScriptContextSeam::current().sceneScript(scene) : nullptr;
}

EValueNames HoScriptEntities::namesOf(const EValue& reference, bool globalSceneName)
{
    // A reference whose entity pointer is null gives empty names. An object has a name but no
    // scene part, while the other three take theirs from the context they belong to.
    switch (reference.type) {
    case vtFunction:
        if (HoScriptFunction* function = reference.getFunction())
            return {sceneNameOf(function->context, globalSceneName), function->name};
        return {};
    case vtTask:
        if (HoScriptTask* task = reference.getTask())
            return {sceneNameOf(task->context, globalSceneName), task->name};
        return {};
    case vtSignal:
        if (HoScriptSignal* signal = reference.getSignal())
            return {sceneNameOf(signal->context, globalSceneName), signal->name};
        return {};
    case vtObject:
        if (HoScriptObject* object = reference.getObject())
            return {nullptr, object->name};
        return {};
    default:
        return EValueEntities::namesOf(reference, globalSceneName);
    }
}

// The result is an untyped pointer to the entity itself, not to its value, so the caller must cast
// it back to the class that matches type.
void* HoScriptEntities::findReference(HoContent* content, EValueType type, const char* scene, const char* name)
{
    if (type != vtFunction && type != vtTask && type != vtSignal)
        return EValueEntities::findReference(content, type, scene, name);
    if (scene == nullptr || name == nullptr)
        return nullptr;
    HoScriptContext* script = scriptOf(HoScriptContextSeam::current().findScene(content, scene));
    if (script == nullptr)
        return nullptr;
    if (type == vtFunction)
        return script->getFunction(name);
    if (type == vtTask)
        return script->getTask(name);
    return script->getSignal(name);
}

EValue* HoScriptEntities::variableValue(HoScriptVariable* variable)
{
    return variable != nullptr ? variable->value.get() : nullptr;
}

const char* HoScriptEntities::variableName(HoScriptVariable* variable)
{
    return variable != nullptr ? variable->name : nullptr;
}

EValue* HoScriptEntities::objectValue(HoScriptObject* object) { return object != nullptr ? &object->ownValue : nullptr; }

EValue* HoScriptEntities::objectAssignableValue(HoScriptObject* object)
{
    return object != nullptr ? &object->assignable : nullptr;
}

EValue* HoScriptEntities::findProperty(const EValue& owner, const char* name, bool create)
{
    // This check comes before the switch, so a null name never reaches the base class either.
    if (name == nullptr)
        return nullptr;
    switch (owner.type) {
    case vtFunction:
        if (HoScriptFunction* function = owner.getFunction()) {
            // Built-ins win over the property list and ignore create. Function built-ins are
            // matched by pointer, so name must be interned: a separate copy of the same text would
            // miss nameValue and go on to the list.
            EValue* builtin = function->getProperty(name);
            return builtin != nullptr ? builtin : function->properties.findValue(name, create);
        }
        return nullptr;
    case vtTask:
        if (HoScriptTask* task = owner.getTask()) {
            EValue* builtin = task->getProperty(name);
            return builtin != nullptr ? builtin : task->properties.findValue(name, create);
        }
        return nullptr;
    case vtSignal:
        if (HoScriptSignal* signal = owner.getSignal()) {
            EValue* builtin = signal->getProperty(name);
            return builtin != nullptr ? builtin : signal->properties.findValue(name, create);
        }
        return nullptr;
    case vtObject:
        if (HoScriptObject* object = owner.getObject())
            return object->findProperty(name, create);
        return nullptr;
    default:
        return EValueEntities::findProperty(owner, name, create);
    }
}

HoScriptVariable* HoScriptEntities::findSceneVariable(HoScene* scene, const char* name)
{
    HoScriptContext* script = scriptOf(scene);
    return script != nullptr && name != nullptr ? script->getVariable(name) : nullptr;
}

HoScriptContext* HoScriptEntities::variableScript(HoScene* scene) { return scriptOf(scene); }

EValue* HoScriptEntities::findSceneObject(HoScene* scene, const char* name, EValueType targetType)
{
    // Tested before the scene is looked at, so other target types reach the base class even when
    // the scene has no script.
    if (targetType != vtFunction && targetType != vtTask && targetType != vtSignal && targetType != vtVariable)
        return EValueEntities::findSceneObject(scene, name, targetType);
    HoScriptContext* script = scriptOf(scene);
    if (script == nullptr || name == nullptr)
        return nullptr;
    switch (targetType) {
    case vtFunction:
        // Unlike findReference, this gives the entity's ownValue, a value that refers back to it.
        // The function, task and signal cases rely on the context returning an entity for the
        // name.
        return &script->getFunction(name)->ownValue;
    case vtTask:
        return &script->getTask(name)->ownValue;
    case vtSignal:
        return &script->getSignal(name)->ownValue;
    // Only vtVariable gets here, and it yields the variable's current content rather than a
    // reference to the variable.
    default: {
        HoScriptVariable* variable = script->getVariable(name);
        return variable != nullptr ? variable->value.get() : nullptr;
    }
    }
}
