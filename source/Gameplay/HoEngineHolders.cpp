// The engine's holders of references into what other scenes own: the
// engine-side rows of the holder table (HoReferenceHolders.h), and the
// narrower drop of effects' and skeletons' references into a scene or a
// script that goes.
#include "Gameplay/HoEngineHolders.h"

#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/Spine/SpineAnimation.h"
#include "Script/HoScriptFunction.h"

#include <vector>

namespace {

enum class ElementHolder { effects, skeletons, both };

void visitElement(ESceneElement* element, ElementHolder which, const HoHeldReferenceVisit& visit)
{
    if (element == nullptr)
        return;
    if (which != ElementHolder::skeletons) {
        // A drop may end an effect; none leaves the list during the walk.
        for (int i = 0; i < element->effects.count; ++i) {
            HoEffect* effect = element->effects.items[i];
            if (effect != nullptr && !effect->removed)
                effect->forEachReference(visit);
        }
    }
    if (which != ElementHolder::effects && element->spine != nullptr)
        element->spine->forEachReference(visit);
}

void visitLoadedElements(HoContent& content, ElementHolder which, const HoHeldReferenceVisit& visit)
{
    for (HoScene* scene : content.scenes()) {
        // Every scene's lists: a scene that is not lazily loaded ticks and
        // holds effects without the loaded mark, and an unloaded one has
        // none listed.
        if (scene == nullptr)
            continue;
        for (ESceneElement* element : scene->elements())
            visitElement(element, which, visit);
        // Clones taken out of the list are still the scene's and still drawn.
        for (ESceneElement* clone : scene->clones) {
            if (!scene->elements().contains(clone))
                visitElement(clone, which, visit);
        }
    }
}

HoRefKind referenceKindOf(HoHeldReference::Kind kind)
{
    switch (kind) {
    case HoHeldReference::kScript:
        return HoRefKind::scriptContext;
    case HoHeldReference::kFunction:
        return HoRefKind::function;
    case HoHeldReference::kBlock:
        return HoRefKind::block;
    case HoHeldReference::kElement:
        return HoRefKind::element;
    case HoHeldReference::kValue:
        break;
    }
    return HoRefKind::valueSlot;
}

void walkElementHolders(HoContent& content, ElementHolder which, const char* holder, HoReferenceVisitor& visitor)
{
    visitLoadedElements(content, which,
                        [holder, &visitor](HoHeldReference::Kind kind, const void* target,
                                           const std::function<void()>& drop) {
                            visitor.reference(holder, referenceKindOf(kind), target, drop);
                        });
}

} // namespace

void visitEffectAndSkeletonReferences(HoContent& content, const HoHeldReferenceVisit& visit)
{
    visitLoadedElements(content, ElementHolder::both, visit);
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

namespace holders {

// Effects: their context, function callbacks, `effect_tick`'s value slot,
// stretch anchors, change-page pictures, brushes.
void walkEffects(HoContent& content, HoReferenceVisitor& visitor)
{
    walkElementHolders(content, ElementHolder::effects, "an effect", visitor);
}

// Skeletons: after-loop and event callbacks, riders.
void walkSkeletons(HoContent& content, HoReferenceVisitor& visitor)
{
    walkElementHolders(content, ElementHolder::skeletons, "a skeleton", visitor);
}

// Picking flights and their signals.
void walkFlights(HoContent&, HoReferenceVisitor&) {}

// The held element, its drop targets and the item in hand.
void walkHand(HoContent&, HoReferenceVisitor&) {}

// The inventory bar's items.
void walkInventoryBar(HoContent&, HoReferenceVisitor&) {}

// The pointer slots' elements and items.
void walkPointerItems(HoContent&, HoReferenceVisitor&) {}

// IHO pieces and zoom zones.
void walkIhoPieces(HoContent&, HoReferenceVisitor&) {}

// Match-3 and mahjong board values.
void walkBoards(HoContent&, HoReferenceVisitor&) {}

} // namespace holders
