// The inventory items' values as a row of the holder table
// (HoReferenceHolders.h): the values scripts read and write through an
// item's property table (its hover hooks, which start-up binds to the
// inventory scene's `s_inventory_item_*` functions, its hover pointer, the
// plus items' values) and the named values scripts add to it. A value may
// hold any function, element or other object of any scene; one that goes
// becomes none.
#include "Gameplay/HoReferenceHolders.h"

#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryIhoItem.h"
#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoSceneIho.h"

namespace {

void visitItemValues(HoReferenceVisitor& visitor, HoInventoryItem& item)
{
    for (EValue* value :
         {&item.nameValue, &item.pickedValue, &item.usedValue, &item.countValue, &item.maxCountValue,
          &item.totalCountValue, &item.indexValue, &item.xValue, &item.yValue, &item.onHovering, &item.onHover,
          &item.onMouseOut, &item.hoverPointer, &item.stateValue, &item.markActive, &item.isPlusValue,
          &item.disableScene, &item.disableTemplate})
        visitValue(visitor, "an item's value", *value);
    visitProperties(visitor, "an item's property", item.properties);
}

} // namespace

namespace holders {

void walkItemValues(HoContent& content, HoReferenceVisitor& visitor)
{
    for (HoInventoryItem* item : content.items())
        visitItemValues(visitor, *item);
    for (HoInventoryItem* item : content.barItems()) {
        if (!content.items().contains(item))
            visitItemValues(visitor, *item);
    }
    for (HoScene* scene : content.scenes()) {
        if (auto* iho = dynamic_cast<HoSceneIho*>(scene)) {
            for (HoInventoryIhoItem* item : iho->items)
                visitItemValues(visitor, *item);
        }
    }
}

} // namespace holders
