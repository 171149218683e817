// The engine's holders of references into what other scenes own, and the
// sweep that lets go of those into a scene or script that goes.
#include "Gameplay/HoEngineHolders.h"

#include "Gameplay/HoContent.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/Spine/SpineAnimation.h"
#include "Script/HoScriptFunction.h"

#include <vector>

namespace {

void visitElement(ESceneElement* element, const HoHeldReferenceVisit& visit)
{
    if (element == nullptr)
        return;
    // A drop may end an effect; none leaves the list during the walk.
    for (int i = 0; i < element->effects.count; ++i) {
        HoEffect* effect = element->effects.items[i];
        if (effect != nullptr && !effect->removed)
            effect->forEachReference(visit);
    }
    if (element->spine != nullptr)
        element->spine->forEachReference(visit);
}

} // namespace

void visitEffectAndSkeletonReferences(HoContent& content, const HoHeldReferenceVisit& visit)
{
    for (HoScene* scene : content.scenes()) {
        if (scene == nullptr || !scene->loaded)
            continue;
        for (ESceneElement* element : scene->elements())
            visitElement(element, visit);
        // Clones taken out of the list are still the scene's and still drawn.
        for (ESceneElement* clone : scene->clones) {
            if (!scene->elements().contains(clone))
                visitElement(clone, visit);
        }
    }
}

void dropEngineReferencesInto(HoContent& content, const HoScene* elementsOf, const HoScriptContext* script)
{
    if (elementsOf == nullptr && script == nullptr)
        return;
    visitEffectAndSkeletonReferences(content, [elementsOf, script](HoHeldReference::Kind kind, const void* target,
                                                                   const std::function<void()>& drop) {
        bool going = false;
        switch (kind) {
        case HoHeldReference::kScript:
            going = script != nullptr && target == script;
            break;
        case HoHeldReference::kFunction:
            going = script != nullptr && static_cast<const HoScriptFunction*>(target)->context == script;
            break;
        case HoHeldReference::kElement:
            going = elementsOf != nullptr && static_cast<const ESceneElement*>(target)->scene == elementsOf;
            break;
        case HoHeldReference::kBlock:
        case HoHeldReference::kValue:
            // Neither says whose it is: a block goes with the effect's
            // script (dropped with it), a value slot with its pool.
            break;
        }
        if (going)
            drop();
    });
}
