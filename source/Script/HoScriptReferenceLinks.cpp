// References across scene trees under lazy loading.
//
// A compiled parameter may hold a function of another scene's script (or a
// task, a signal or a variable of it, directly or inside a compiled path).
// When that scene's tree is unloaded those records go with its script, so the
// value becomes a placeholder number and a by-name record waits in its own
// scene's list; when the tree loads again the record gives the value the new
// entity of that name. `call` meets a placeholder when the tree is still
// unloaded and loads it first; other commands find no entity there and do
// nothing, rather than follow a pointer into the freed script.
#include "Script/HoScriptContext.h"

#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContextSeam.h"
#include "Script/HoScriptReferenceLink.h"

#include <vector>

namespace {

// The root of a scene's parent chain. The chain is walked at most this far,
// so a broken chain that loops ends the walk.
constexpr int kMaxSceneDepth = 64;

HoScene* topmostScene(HoScene* scene)
{
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    for (int i = 0; scene != nullptr && i < kMaxSceneDepth; ++i) {
        HoScene* parent = seam.parentScene(scene);
        if (parent == nullptr)
            break;
        scene = parent;
    }
    return scene;
}

// The scene and name of a script entity a value points to, or false.
bool entityOf(const EValue& value, HoScene*& scene, const char*& name)
{
    switch (value.type) {
    case vtFunction:
        if (HoScriptFunction* function = value.getFunction()) {
            scene = function->scene;
            name = function->name;
            return true;
        }
        return false;
    case vtTask:
        if (HoScriptTask* task = value.getTask()) {
            // A subtask has no name to be found by; its declared task is
            // relinked through the declaration instead.
            if (task->context == nullptr || task->parent != nullptr)
                return false;
            scene = task->context->scene;
            name = task->name;
            return true;
        }
        return false;
    case vtSignal:
        if (HoScriptSignal* signal = value.getSignal()) {
            if (signal->context == nullptr)
                return false;
            scene = signal->context->scene;
            name = signal->name;
            return true;
        }
        return false;
    case vtVariable:
        if (HoScriptVariable* variable = value.getVariable()) {
            // Locals of blocks belong to their block's script.
            if (variable->context == nullptr || variable->name == nullptr || variable->name[0] == '%')
                return false;
            scene = variable->context->scene;
            name = variable->name;
            return true;
        }
        return false;
    default:
        return false;
    }
}

void unlinkValue(EValue& value, HoScene* root, EArray<HoScriptReferenceLink*>& links)
{
    switch (value.type) {
    case vtProperty:
        if (EValueProperty* property = value.getProperty())
            unlinkValue(property->object, root, links);
        return;
    case vtIndexing:
        if (EValueIndexing* indexing = value.getIndexing()) {
            unlinkValue(indexing->base, root, links);
            unlinkValue(indexing->index, root, links);
            if (indexing->secondIndex != nullptr)
                unlinkValue(*indexing->secondIndex, root, links);
        }
        return;
    case vtSceneObject:
        if (EValueSceneObject* sceneObject = value.getSceneObject()) {
            unlinkValue(sceneObject->scene, root, links);
            unlinkValue(sceneObject->name, root, links);
        }
        return;
    default:
        break;
    }
    HoScene* scene = nullptr;
    const char* name = nullptr;
    if (!entityOf(value, scene, name) || topmostScene(scene) != root)
        return;
    auto* link = new HoScriptReferenceLink;
    link->slot = &value;
    link->scene = scene;
    link->type = value.type;
    link->name = name;
    float placeholder = static_cast<float>(links.count);
    links.add(link);
    value.setNumber(placeholder);
}

void unlinkBlock(HoScriptBlock* block, HoScene* root, EArray<HoScriptReferenceLink*>& links)
{
    for (HoScriptCommand* command : *block) {
        for (int slot = 0; slot < command->description->signatureLength; ++slot) {
            HoScriptParameter& parameter = command->parameters[slot];
            if (HoScriptBlock* nested = parameter.getBlock())
                unlinkBlock(nested, root, links);
            else
                unlinkValue(parameter, root, links);
        }
    }
}

} // namespace

void HoScriptContext::unlinkFunctionReferences(HoScriptBlock* block, HoScene* blockScene)
{
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    EArray<HoScriptReferenceLink*>* links = seam.referenceLinks(blockScene);
    if (block == nullptr || links == nullptr || scene == nullptr)
        return;
    HoScene* root = topmostScene(scene);
    unlinkBlock(block, root, *links);
    HoScriptCommand::slotsChanged();
    // A wait on a signal of the unloading tree could never be resumed; it
    // loses its signal and the next wait step drops it.
    if (HoScriptContext* holder = seam.sceneScript(blockScene)) {
        for (HoScriptClosure* closure : holder->waitClosures) {
            HoScriptSignal* signal = closure != nullptr ? closure->awaitedSignal : nullptr;
            if (signal != nullptr && signal->context != nullptr && topmostScene(signal->context->scene) == root)
                closure->awaitedSignal = nullptr;
        }
    }
}

void HoScriptContext::relinkFunctionReferences()
{
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    std::vector<HoScene*> scenes;
    seam.loadedScenes(content, scenes);
    for (HoScene* holder : scenes) {
        EArray<HoScriptReferenceLink*>* links = seam.referenceLinks(holder);
        if (links == nullptr)
            continue;
        for (int i = links->count - 1; i >= 0; --i) {
            HoScriptReferenceLink* link = links->items[i];
            if (link == nullptr || link->scene != scene)
                continue;
            // The placeholders after it move down one, so they stay below the
            // count and unique once the last record takes this one's place.
            for (int j = i; j < links->count; ++j) {
                HoScriptReferenceLink* later = links->items[j];
                if (later != nullptr && later->slot != nullptr && later->slot->isNumber())
                    later->slot->setNumber(later->slot->number - 1.0f);
            }
            if (link->slot != nullptr) {
                switch (link->type) {
                case vtFunction:
                    link->slot->setFunction(getFunction(link->name));
                    break;
                case vtTask:
                    link->slot->setTask(getTask(link->name));
                    break;
                case vtSignal:
                    link->slot->setSignal(getSignal(link->name));
                    break;
                default:
                    link->slot->setVariable(getVariable(link->name));
                    break;
                }
            }
            int last = links->count - 1;
            links->items[i] = links->items[last];
            links->items[last] = nullptr;
            links->count = last;
            delete link;
        }
    }
    HoScriptCommand::slotsChanged();
}
