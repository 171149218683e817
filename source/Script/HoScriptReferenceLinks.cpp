// Function references across scene trees under lazy loading.
//
// A compiled parameter may hold a function of another scene's script. When
// that scene's tree is unloaded its function records go with its script, so
// the parameter becomes a placeholder number and a by-name record waits in
// its own scene's list; when the tree loads again the record gives the slot
// the new function of that name. `call` meets a placeholder when the tree is
// still unloaded and loads it first.
#include "Script/HoScriptContext.h"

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

void unlinkBlock(HoScriptBlock* block, HoScene* root, EArray<HoScriptReferenceLink*>& links)
{
    for (HoScriptCommand* command : *block) {
        for (int slot = 0; slot < command->description->signatureLength; ++slot) {
            HoScriptParameter& parameter = command->parameters[slot];
            if (HoScriptBlock* nested = parameter.getBlock()) {
                unlinkBlock(nested, root, links);
                continue;
            }
            HoScriptFunction* function = parameter.getFunction();
            if (function == nullptr || topmostScene(function->scene) != root)
                continue;
            auto* link = new HoScriptReferenceLink;
            link->slot = &parameter;
            link->scene = function->scene;
            link->functionName = function->name;
            float placeholder = static_cast<float>(links.count);
            links.add(link);
            parameter.setNumber(placeholder);
        }
    }
}

} // namespace

void HoScriptContext::unlinkFunctionReferences(HoScriptBlock* block, HoScene* blockScene)
{
    EArray<HoScriptReferenceLink*>* links = HoScriptContextSeam::current().referenceLinks(blockScene);
    if (block == nullptr || links == nullptr || scene == nullptr)
        return;
    unlinkBlock(block, topmostScene(scene), *links);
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
            if (link->slot != nullptr)
                link->slot->setFunction(getFunction(link->functionName));
            int last = links->count - 1;
            links->items[i] = links->items[last];
            links->items[last] = nullptr;
            links->count = last;
            delete link;
        }
    }
}
