// The script-side rows of the holder table (HoReferenceHolders.h): values at
// any depth, the value slots variables are bound to, compiled words of other
// scenes, closures and events.
#include "Gameplay/HoReferenceHolders.h"

#include "Gameplay/HoContent.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/ESceneElement.h"
#include "Script/EScriptEvent.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"

#include <algorithm>
#include <vector>

namespace {

template <typename T, typename F>
void forEachPooled(EProducer<T>& pool, F&& f)
{
    pool.forEachHandedOut([&](const T* first, int count) {
        for (int i = 0; i < count; ++i)
            f(const_cast<T&>(first[i]));
    });
}

// Every value a script keeps: its scene value, values, and the values and
// properties of its functions, tasks, signals and objects (the built-in
// ones too: scripts may write any). Pools hand out
// objects from blocks and never take one back, so walking what the blocks
// handed out finds every value at any depth (array slots, properties,
// locals) without following a single pointer. The slots of its arrays may
// lead into other scenes' pools: one that goes is copied into the script's
// scene.
void visitScript(HoReferenceVisitor& visitor, HoScriptContext& script)
{
    visitValue(visitor, "a script's scene value", script.sceneValue);
    visitValuePool(visitor, "a script value", script.valuePool);
    forEachPooled(script.functionPool, [&](HoScriptFunction& function) {
        for (EValue* value : {&function.nameValue, &function.isDefinedValue})
            visitValue(visitor, "a function's built-in value", *value);
        visitProperties(visitor, "a property of a function", function.properties);
    });
    forEachPooled(script.taskPool, [&](HoScriptTask& task) {
        visitValue(visitor, "a task's element", task.elementValue);
        for (EValue* value : {&task.nameValue, &task.isEnabledValue, &task.isCompletedValue})
            visitValue(visitor, "a task's built-in value", *value);
        visitProperties(visitor, "a property of a task", task.properties);
    });
    forEachPooled(script.signalPool, [&](HoScriptSignal& signal) {
        for (EValue* value : {&signal.nameValue, &signal.activeValue})
            visitValue(visitor, "a signal's built-in value", *value);
        visitProperties(visitor, "a property of a signal", signal.properties);
    });
    forEachPooled(script.objectPool, [&](HoScriptObject& object) {
        visitValue(visitor, "an object's value", object.assignable);
        visitProperties(visitor, "a property of an object", object.properties);
    });
    auto newValue = [&script] { return script.newSceneValue(); };
    auto copied = [&visitor](EValue& copy) { visitValue(visitor, "an array slot's copy", copy); };
    forEachPooled(script.arrayPool, [&](EValueArray& array) {
        visitArraySlots(visitor, "an array's slot", array, newValue, copied);
    });
}

// The compiled words of script (parameter slots and the parts of compiled
// paths), kept for holderScene. Script entities, elements and groups come
// back by name when their scene loads again; anything else a word holds just
// goes.
void visitCompiledWords(HoReferenceVisitor& visitor, HoScriptContext& script, HoScene* holderScene)
{
    auto word = [&visitor, holderScene](EValue& slot) {
        const bool byName = slot.type == vtFunction || slot.type == vtTask || slot.type == vtSignal ||
                            slot.type == vtVariable || slot.type == vtElement || slot.type == vtGroup;
        HoRefKind kind;
        if (!byName || !referenceKindOfValue(slot.type, kind)) {
            visitValue(visitor, "a compiled word", slot);
            return;
        }
        if (slot.pointer != nullptr)
            visitor.reference("a compiled word", kind, slot.pointer,
                              [&slot, holderScene] { HoScriptContext::unlinkSlot(slot, holderScene); });
    };
    forEachPooled(script.parameterPool, [&](HoScriptParameter& parameter) { word(parameter); });
    forEachPooled(script.indexingPool, [&](EValueIndexing& indexing) {
        word(indexing.base);
        word(indexing.index);
    });
    forEachPooled(script.propertyPool, [&](EValueProperty& property) { word(property.object); });
    forEachPooled(script.sceneObjectPool, [&](EValueSceneObject& sceneObject) {
        word(sceneObject.scene);
        word(sceneObject.name);
    });
}

// The closures script lists (its own queues, and every closure made by it or
// for one of its tasks, wherever it waits), each once.
void collectClosures(HoScriptContext& script, std::vector<HoScriptClosure*>& closures)
{
    for (EArray<HoScriptClosure*>* list : {&script.referringClosures, &script.timedClosures, &script.waitClosures}) {
        for (HoScriptClosure* closure : *list) {
            if (closure != nullptr && std::find(closures.begin(), closures.end(), closure) == closures.end())
                closures.push_back(closure);
        }
    }
}

// What a closure refers to is kept (HoKept) and cut loose when it goes;
// the values it captured are walked here.
void visitClosures(HoReferenceVisitor& visitor, const std::vector<HoScriptClosure*>& closures)
{
    for (HoScriptClosure* closure : closures) {
        for (EValue& local : closure->capturedLocals)
            visitValue(visitor, "a closure's captured local", local);
    }
}

// The value slot each variable of script is bound to (its own, a block
// local's, or one bound elsewhere at its making). A slot that goes with
// another pool is unbound: the variable gets a value of its own, none. (The
// variables of a script that went are left without one by the kept
// references' pass.)
void visitVariableSlots(HoReferenceVisitor& visitor, HoScriptContext& script)
{
    forEachPooled(script.variablePool, [&](HoScriptVariable& variable) {
        if (variable.value == nullptr)
            return;
        visitor.reference("a variable's value slot", HoRefKind::valueSlot, variable.value, [&variable, &script] {
            HoScriptContext* owner = variable.context != nullptr ? variable.context : &script;
            variable.value = owner->newSceneValue();
            // Compiled records keep the value a variable had.
            HoScriptCommand::slotsChanged();
        });
    });
}

class ScriptSweep final : public HoReferenceVisitor {
public:
    explicit ScriptSweep(const HoGoing& going) : going_(going) {}
    void reference(const char*, HoRefKind, const void* target, HoDropRef drop) override
    {
        if (target != nullptr && going_.going(target) && drop)
            drop();
    }

private:
    const HoGoing& going_;
};

} // namespace

namespace holders {

void walkScriptValues(HoContent& content, HoReferenceVisitor& visitor)
{
    for (HoScene* scene : content.scenes()) {
        if (scene == nullptr)
            continue;
        scene->visitLoadedValues(visitor);
        if (scene->script != nullptr)
            visitScript(visitor, *scene->script);
    }
}

void walkVariableSlots(HoContent& content, HoReferenceVisitor& visitor)
{
    for (HoScene* scene : content.scenes()) {
        if (scene != nullptr && scene->script != nullptr)
            visitVariableSlots(visitor, *scene->script);
    }
}

void walkCompiledWords(HoContent& content, HoReferenceVisitor& visitor)
{
    for (HoScene* scene : content.scenes()) {
        if (scene != nullptr && scene->script != nullptr)
            visitCompiledWords(visitor, *scene->script, scene);
    }
}

void walkClosuresAndEvents(HoContent& content, HoReferenceVisitor& visitor)
{
    std::vector<HoScriptClosure*> closures;
    std::vector<EScriptEvent*> events;
    for (HoScene* scene : content.scenes()) {
        if (scene == nullptr)
            continue;
        if (scene->script != nullptr)
            collectClosures(*scene->script, closures);
        scene->forEachOwnedElement([&events](ESceneElement& element) {
            for (EScriptEvent* event : element.scriptEvents) {
                if (event != nullptr && event->signal != nullptr)
                    events.push_back(event);
            }
        });
    }
    visitClosures(visitor, closures);
    for (EScriptEvent* event : events) {
        visitor.reference("an element's script event", HoRefKind::signal, event->signal, [event] {
            event->signal = nullptr;
            event->dropFromHolder();
        });
    }
}

} // namespace holders

void sweepScriptInto(HoScriptContext& script, HoScene* holderScene, const HoGoing& going)
{
    ScriptSweep sweep(going);
    visitScript(sweep, script);
    visitVariableSlots(sweep, script);
    visitCompiledWords(sweep, script, holderScene);
    std::vector<HoScriptClosure*> closures;
    collectClosures(script, closures);
    visitClosures(sweep, closures);
    keptrefs::dropInto([&going](const void* target) { return going.going(target); });
}
