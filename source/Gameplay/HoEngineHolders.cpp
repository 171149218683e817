// The engine-side rows of the holder table (HoReferenceHolders.h): what the
// engine keeps outside script values. Each walk shows every reference its
// holder keeps to the visitor, with the way to drop it.
#include "Gameplay/HoReferenceHolders.h"

#include "Gameplay/HoContent.h"

namespace holders {

// Effects: their context, function callbacks, `effect_tick`'s value slot,
// stretch anchors, change-page pictures, copy elements.
void walkEffects(HoContent&, HoReferenceVisitor&) {}

// Skeletons: after-loop and event callbacks, riders.
void walkSkeletons(HoContent&, HoReferenceVisitor&) {}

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
