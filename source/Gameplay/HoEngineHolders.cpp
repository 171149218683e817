// The engine-side rows of the holder table (HoReferenceHolders.h): what the
// engine keeps outside script values. Each walk shows every reference its
// holder keeps to the visitor, with the way to drop it.
#include "Gameplay/HoReferenceHolders.h"

#include "Gameplay/HoAparatusInventoryItem.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryIhoItem.h"
#include "Gameplay/HoPickingAnimation.h"
#include "Gameplay/HoSceneIho.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneHoRecords.h"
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

// Every element and clone of the loaded scenes, and the pieces their boards
// own (a piece on the board may also be listed by its scene: it is shown
// twice, which a drop or a check takes as well as once).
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
        scene->forEachBoardPiece([&visit](ESceneElement& piece) { visit(&piece); });
    }
}

// A list of kept elements: dropping one takes it out (from the back, so
// the indices still to come stay put) rather than leaving a null in it.
void visitElementList(HoReferenceVisitor& visitor, const char* holder, EArray<HoKept<ESceneElement>>& list)
{
    for (int i = list.count - 1; i >= 0; --i) {
        if (list.items[i] != nullptr)
            visitor.reference(holder, HoRefKind::element, list.items[i], [&list, i] { list.takeAt(i); });
    }
}

// What an item keeps that does more than become null: this tick's use
// targets leave the list, a group item lets go of all its groups.
void visitItemElements(HoReferenceVisitor& visitor, HoInventoryItem& item)
{
    visitElementList(visitor, "an item's use target", item.targets);
    if (auto* grouped = dynamic_cast<HoGroupInventoryItem*>(&item)) {
        auto unbind = [grouped] { grouped->unbindGroups(); };
        // Unbinding empties both lists: counted again at every step.
        for (int i = 0; i < grouped->roots.count; ++i)
            visitor.reference("a group item's root", HoRefKind::element, grouped->roots.items[i], unbind);
        for (int i = 0; i < grouped->groups.count; ++i)
            visitor.reference("a group item's group", HoRefKind::group, grouped->groups.items[i], unbind);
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
// landing raises (kept references; shown here for their drops and order).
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

// The hand: the held element (and the hidden-object twin it shows) and the
// targets it may be dropped on. Letting go of the held element gives back
// its picture too. The item in hand is a kept reference of its own.
void walkHand(HoContent& content, HoReferenceVisitor& visitor)
{
    auto letGo = [&content] {
        content.releaseHeldElementImage();
        content.heldElement_ = nullptr;
    };
    if (content.heldElement_ != nullptr)
        visitor.reference("the held element", HoRefKind::element, content.heldElement_, letGo);
    // Read only while the hand still holds its element.
    ESceneElement* held = content.heldElement_;
    if (held != nullptr && held->hoInfo != nullptr && held->hoInfo->target != nullptr)
        visitor.reference("the held element's twin", HoRefKind::element, held->hoInfo->target, letGo);
    visitElementList(visitor, "a drop target of the held element", content.heldDropTargets_);
}

// The inventory bar: its items (the content's own, listed for the check)
// and what every item keeps with a drop of its own.
void walkInventoryBar(HoContent& content, HoReferenceVisitor& visitor)
{
    EArray<HoInventoryItem*>& bar = content.barItems_;
    for (int i = bar.count - 1; i >= 0; --i) {
        if (bar.items[i] != nullptr)
            visitor.reference("an item of the bar", HoRefKind::inventoryItem, bar.items[i],
                              [&bar, i] { bar.takeAt(i); });
    }
    for (HoInventoryItem* item : content.items_)
        visitItemElements(visitor, *item);
    for (HoInventoryItem* item : content.barItems_) {
        if (!content.items_.contains(item))
            visitItemElements(visitor, *item);
    }
}

// This tick's use targets under the pointer (its other slots are kept
// references that become null on their own).
void walkPointerItems(HoContent& content, HoReferenceVisitor& visitor)
{
    visitElementList(visitor, "a use target under the pointer", content.pointer_.useTargets);
}

// IHO pieces and zoom zones: the elements each item's pieces are and show,
// and this tick's use targets of the items; what every element keeps of an
// item (its `inventory` value, the item its loads hold), such as a zoom
// zone's pieces under an IHO scene that set itself up again.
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
                for (HoKept<ESceneElement>* slot : {&piece->element, &piece->picked}) {
                    if (*slot != nullptr)
                        visitor.reference("an IHO piece", HoRefKind::element, *slot, [piece] {
                            piece->element = nullptr;
                            piece->picked = nullptr;
                        });
                }
            }
            visitElementList(visitor, "an IHO item's use target", item->targets);
        }
    }
    for (HoScene* scene : content.scenes()) {
        if (scene == nullptr)
            continue;
        scene->forEachLoadedElement([&visitor](ESceneElement& element) {
            visitValue(visitor, "an element's inventory item", element.inventory);
            if (element.heldItem != nullptr)
                visitor.reference("the item an element's load holds", HoRefKind::inventoryItem, element.heldItem,
                                  [&element] {
                                      element.heldItem = nullptr;
                                      element.heldItemLoads = 0;
                                      element.heldItemHolds = 0;
                                  });
        });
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

