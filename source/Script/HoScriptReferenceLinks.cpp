// References across scene trees under lazy loading and rebuilds.
//
// A compiled parameter may hold a function of another scene's script (or a
// task, a signal or a variable of it, or an element or group of that scene,
// directly or inside a compiled path). When that scene's script or elements
// go (an unload, a `goto_clean`), the sweep (HoReferenceHolders) meets the
// value and unlinks it here: the value becomes none and a by-name record
// waits in its own scene's list; when the scene loads again (or its rebuild
// is done) the record gives the value the new entity of that name. `call`
// meets such a value when the tree is still unloaded and loads it first;
// other commands find none there and do nothing, rather than follow a
// pointer into the freed script.
#include "Script/HoScriptContext.h"

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "Script/HoScriptContextSeam.h"
#include "Script/HoScriptReferenceLink.h"

#include <vector>

namespace {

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
    case vtElement:
        if (ESceneElement* element = value.getElement()) {
            scene = element->scene;
            name = element->name;
            return scene != nullptr && name != nullptr;
        }
        return false;
    case vtGroup:
        if (ESceneGroup* group = value.getGroup()) {
            scene = group->scene;
            name = group->name;
            return scene != nullptr && name != nullptr;
        }
        return false;
    default:
        return false;
    }
}

} // namespace

void HoScriptContext::unlinkSlot(EValue& slot, HoScene* holderScene)
{
    HoScene* scene = nullptr;
    const char* name = nullptr;
    EArray<HoScriptReferenceLink*>* links = HoScriptContextSeam::current().referenceLinks(holderScene);
    if (links != nullptr && entityOf(slot, scene, name)) {
        auto* link = new HoScriptReferenceLink;
        link->slot = &slot;
        link->scene = scene;
        link->type = slot.type;
        link->name = name;
        links->add(link);
    }
    // None, not a number a comparison could take for a value, until the
    // record gives it back.
    slot.setNone();
    HoScriptCommand::slotsChanged();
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
            // A slot written since (a variable of a compiled path set
            // anew) keeps what it holds.
            if (link->slot != nullptr && link->slot->isNone()) {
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
                case vtElement:
                    if (ESceneElement* element = seam.findElement(scene, link->name))
                        link->slot->setElement(element);
                    break;
                case vtGroup:
                    if (ESceneGroup* group = seam.findGroup(scene, link->name))
                        link->slot->setGroup(group);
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
