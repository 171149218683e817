// The engine-side rows of the holder table (HoReferenceHolders.h): what the
// engine keeps outside script values. Each walk shows every reference its
// holder keeps to the visitor, with the way to drop it.
#include "Gameplay/HoReferenceHolders.h"

#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryIhoItem.h"
#include "Gameplay/HoPickingAnimation.h"
#include "Gameplay/HoSceneIho.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/Spine/SpineAnimation.h"
#include "Script/HoScriptFunction.h"

#include <vector>

namespace {

HoRefKind refKindOf(HoHeldReference::Kind kind)
{
    switch (kind) {
    case HoHeldReference::kScript: return HoRefKind::scriptContext;
    case HoHeldReference::kFunction: return HoRefKind::function;
    case HoHeldReference::kBlock: return HoRefKind::block;
    case HoHeldReference::kElement: return HoRefKind::element;
    case HoHeldReference::kValue: return HoRefKind::valueSlot;
    }
    return HoRefKind::element;
}

const char* effectHolderName(HoHeldReference::Kind kind)
{
    switch (kind) {
    case HoHeldReference::kScript: return "an effect's script";
    case HoHeldReference::kFunction: return "an effect's function callback";
    case HoHeldReference::kBlock: return "an effect's block callback";
    case HoHeldReference::kElement: return "an effect's anchor, page or brush";
    case HoHeldReference::kValue: return "effect_tick's value slot";
    }
    return "an effect";
}

const char* skeletonHolderName(HoHeldReference::Kind kind)
{
    return kind == HoHeldReference::kElement ? "a skeleton's rider" : "a skeleton's after-loop or event function";
}

// Every element and clone of the loaded scenes.
template <typename Visit>
void forEachLoadedElement(HoContent& content, const Visit& visit)
{
    for (HoScene* scene : content.scenes()) {
        // Every scene's lists: a scene that is not lazily loaded ticks and
        // holds effects without the loaded mark, and an unloaded one has
        // none listed.
        if (scene == nullptr)
            continue;
        for (ESceneElement* element : scene->elements())
            visit(element);
        for (ESceneElement* clone : scene->clones) {
            if (!scene->elements().contains(clone))
                visit(clone);
        }
    }
}

} // namespace

namespace holders {

// Effects: their context, function callbacks, `effect_tick`'s value slot,
// stretch anchors, change-page pictures, the brush.
void walkEffects(HoContent& content, HoReferenceVisitor& visitor)
{
    forEachLoadedElement(content, [&visitor](ESceneElement* element) {
        if (element == nullptr)
            return;
        for (int i = 0; i < element->effects.count; ++i) {
            HoEffect* effect = element->effects.items[i];
            if (effect == nullptr || effect->removed)
                continue;
            effect->forEachReference(
                [&visitor](HoHeldReference::Kind kind, const void* target, HoDropRef drop) {
                    visitor.reference(effectHolderName(kind), refKindOf(kind), target, drop);
                });
        }
    });
}

// Skeletons: after-loop and event callbacks, riders.
void walkSkeletons(HoContent& content, HoReferenceVisitor& visitor)
{
    forEachLoadedElement(content, [&visitor](ESceneElement* element) {
        if (element == nullptr || element->spine == nullptr)
            return;
        element->spine->forEachReference(
            [&visitor](HoHeldReference::Kind kind, const void* target, HoDropRef drop) {
                visitor.reference(skeletonHolderName(kind), refKindOf(kind), target, drop);
            });
    });
}

// Picking flights: the element and item each carries and the signal its
// landing raises.
void walkFlights(HoContent& content, HoReferenceVisitor& visitor)
{
    for (const auto& record : content.pickingAnimations()) {
        HoPickingAnimation* flight = record.get();
        // The signal first: a flight ended for its item raises it.
        if (flight->signal != nullptr)
            visitor.reference("a flight's landing signal", HoRefKind::signal, flight->signal,
                              [flight] { flight->signal = nullptr; });
        if (flight->element != nullptr)
            visitor.reference("a flight's element", HoRefKind::element, flight->element, [flight] {
                flight->element = nullptr;
                flight->shrinkCountdown = 0;
            });
        // A flight into an item that goes ends where it is.
        if (flight->item != nullptr)
            visitor.reference("a flight's item", HoRefKind::inventoryItem, flight->item, [&content, flight] {
                flight->item = nullptr;
                flight->element = nullptr;
                content.finishPickingAnimation(flight);
            });
    }
}

// The held element, its drop targets and the item in hand: let go of by
// forgetElementsOf and forgetItemsOf for now (not yet a row: items made
// outside the content are not registered with the check).
void walkHand(HoContent&, HoReferenceVisitor&) {}

// The inventory bar's items: let go of by forgetItemsOf for now (not yet a
// row: the bar outlives the content's items at its teardown).
void walkInventoryBar(HoContent&, HoReferenceVisitor&) {}

// The pointer slots' elements and items: let go of by forgetElementsOf and
// forgetItemsOf for now (not yet a row).
void walkPointerItems(HoContent&, HoReferenceVisitor&) {}

// IHO pieces and zoom zones: the elements each item's pieces are and show,
// and the silhouette.
void walkIhoPieces(HoContent& content, HoReferenceVisitor& visitor)
{
    for (HoScene* scene : content.scenes()) {
        auto* iho = dynamic_cast<HoSceneIho*>(scene);
        if (iho == nullptr)
            continue;
        for (HoInventoryIhoItem* item : iho->items) {
            for (HoInventoryIhoItem::Piece* piece : item->pieces) {
                // A piece whose element goes keeps its name, to be bound
                // again when its scene comes back.
                for (ESceneElement** slot : {&piece->element, &piece->picked}) {
                    if (*slot != nullptr)
                        visitor.reference("an IHO piece", HoRefKind::element, *slot, [piece] {
                            piece->element = nullptr;
                            piece->picked = nullptr;
                        });
                }
            }
        }
    }
}

// Match-3 and mahjong boards: their event functions and return slots, the
// lists and values they handed out into script pools, the values scripts
// put into their arrays and properties, their elements.
void walkBoards(HoContent& content, HoReferenceVisitor& visitor)
{
    for (HoScene* scene : content.scenes()) {
        if (scene != nullptr)
            scene->visitBoardReferences(visitor);
    }
}

} // namespace holders

