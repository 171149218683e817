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

namespace {

// Relinks nest: looking an element up may load a lazy scene, whose load
// relinks the same lists. A link is therefore only marked done (no scene,
// no slot) while any relink walks, and the done ones leave their lists when
// the outermost walk ends.
thread_local int relinkWalks = 0;

void dropDoneLinks(HoScriptContextSeam& seam, HoContent* content)
{
    std::vector<HoScene*> scenes;
    seam.loadedScenes(content, scenes);
    for (HoScene* holder : scenes) {
        EArray<HoScriptReferenceLink*>* links = seam.referenceLinks(holder);
        if (links == nullptr)
            continue;
        int kept = 0;
        for (int i = 0; i < links->count; ++i) {
            HoScriptReferenceLink* link = links->items[i];
            if (link != nullptr && link->scene == nullptr)
                delete link;
            else if (link != nullptr)
                links->items[kept++] = link;
        }
        for (int i = kept; i < links->count; ++i)
            links->items[i] = nullptr;
        links->count = kept;
    }
}

} // namespace

void HoScriptContext::relinkFunctionReferences()
{
    HoScriptContextSeam& seam = HoScriptContextSeam::current();
    std::vector<HoScene*> scenes;
    seam.loadedScenes(content, scenes);
    ++relinkWalks;
    for (HoScene* holder : scenes) {
        EArray<HoScriptReferenceLink*>* links = seam.referenceLinks(holder);
        if (links == nullptr)
            continue;
        // By index, the bound read again: a nested relink or sweep adds links.
        for (int i = 0; i < links->count && !retired; ++i) {
            HoScriptReferenceLink* link = links->items[i];
            if (link == nullptr || link->scene != scene)
                continue;
            // Taken as it stands and marked done before anything can load:
            // a nested relink must not meet it again, and the link itself
            // may be gone after a look-up (its holder given a fresh script).
            HoKept<EValue> slot(link->slot.get());
            const char* name = link->name;
            const int32_t type = link->type;
            link->scene = nullptr;
            link->slot = nullptr;
            // A slot written since (a variable of a compiled path set
            // anew) keeps what it holds.
            if (slot == nullptr || !slot->isNone())
                continue;
            switch (type) {
            case vtFunction:
                slot->setFunction(getFunction(name));
                break;
            case vtTask:
                slot->setTask(getTask(name));
                break;
            case vtSignal:
                slot->setSignal(getSignal(name));
                break;
            case vtElement: {
                ESceneElement* element = seam.findElement(scene, name);
                // The look-up may have loaded scenes: what it found is taken
                // only while this script and the slot still stand.
                if (element != nullptr && slot != nullptr && !retired)
                    slot->setElement(element);
                break;
            }
            case vtGroup: {
                ESceneGroup* group = seam.findGroup(scene, name);
                if (group != nullptr && slot != nullptr && !retired)
                    slot->setGroup(group);
                break;
            }
            default:
                slot->setVariable(getVariable(name));
                break;
            }
        }
    }
    if (--relinkWalks == 0)
        dropDoneLinks(seam, content);
    HoScriptCommand::slotsChanged();
}
