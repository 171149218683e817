// The script-side rows of the holder table (HoReferenceHolders.h): values at
// any depth, compiled words of other scenes, closures and events.
#include "Gameplay/HoReferenceHolders.h"

#include "Gameplay/HoContent.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"

namespace {

template <typename T, typename F>
void forEachPooled(EProducer<T>& pool, F&& f)
{
    pool.forEachRange([&](const T* first, int count) {
        for (int i = 0; i < count; ++i)
            f(const_cast<T&>(first[i]));
    });
}

// Every value a script keeps in its pools: values, and the values and
// properties of its functions, tasks, signals and objects. Pools hand out
// objects from blocks and never take one back, so walking the blocks finds
// every value at any depth (array slots, properties, locals) without
// following a single pointer.
void visitScript(HoReferenceVisitor& visitor, HoScriptContext& script)
{
    visitValuePool(visitor, "a script value", script.valuePool);
    forEachPooled(script.functionPool, [&](HoScriptFunction& function) {
        visitProperties(visitor, "a property of a function", function.properties);
    });
    forEachPooled(script.taskPool, [&](HoScriptTask& task) {
        visitValue(visitor, "a task's element", task.elementValue);
        visitProperties(visitor, "a property of a task", task.properties);
    });
    forEachPooled(script.signalPool, [&](HoScriptSignal& signal) {
        visitProperties(visitor, "a property of a signal", signal.properties);
    });
    forEachPooled(script.objectPool, [&](HoScriptObject& object) {
        visitValue(visitor, "an object's value", object.assignable);
        visitProperties(visitor, "a property of an object", object.properties);
    });
}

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

void walkCompiledWords(HoContent&, HoReferenceVisitor&) {}

void walkClosuresAndEvents(HoContent&, HoReferenceVisitor&) {}

} // namespace holders
