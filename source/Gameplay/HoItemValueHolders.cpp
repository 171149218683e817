// The inventory items' values as a row of the holder table
// (HoReferenceHolders.h): the values scripts read and write through an
// item's property table (its hover hooks, which start-up binds to the
// inventory scene's `s_inventory_item_*` functions, its hover pointer, the
// plus items' values) and the named values scripts add to it. A value may
// hold any function, element or other object of any scene; one that goes
// becomes none. A hover hook that held a function of the inventory scene's
// script keeps its name, so that scene's next script binds it again.
#include "Gameplay/HoReferenceHolders.h"

#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryIhoItem.h"
#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoSceneIho.h"
#include "Script/HoScriptFunction.h"

#include <iterator>

namespace {

// A hover hook holding a function of the inventory scene's script waits, once
// the sweep takes it out, for the function of that name in the scene's next
// script (HoInventoryItem::hookWaitsFor). A function of any other scene goes
// as any value's.
void visitHoverHook(HoReferenceVisitor& visitor, const HoScene* inventoryScene, EValue& hook, const char*& waitsFor)
{
    HoScriptFunction* function = hook.getFunction();
    if (function == nullptr || inventoryScene == nullptr) {
        visitValue(visitor, "an item's hover hook", hook);
        return;
    }
    // The sweep drops what goes before the frame's end frees it: the
    // function is still there to read.
    visitor.reference("an item's hover hook", HoRefKind::function, function,
                      [&hook, &waitsFor, function, inventoryScene] {
                          if (function->scene == inventoryScene)
                              waitsFor = function->name;
                          hook.setNone();
                      });
}

void visitItemValues(HoReferenceVisitor& visitor, const HoScene* inventoryScene, HoInventoryItem& item)
{
    for (EValue* value :
         {&item.nameValue, &item.pickedValue, &item.usedValue, &item.countValue, &item.maxCountValue,
          &item.totalCountValue, &item.indexValue, &item.xValue, &item.yValue, &item.hoverPointer, &item.stateValue,
          &item.markActive, &item.isPlusValue, &item.disableScene, &item.disableTemplate})
        visitValue(visitor, "an item's value", *value);
    for (size_t i = 0; i < std::size(kItemHoverHooks); ++i)
        visitHoverHook(visitor, inventoryScene, item.*kItemHoverHooks[i], item.hookWaitsFor[i]);
    visitProperties(visitor, "an item's property", item.properties);
}

} // namespace

namespace holders {

void walkItemValues(HoContent& content, HoReferenceVisitor& visitor)
{
    const HoScene* inventoryScene = content.inventoryScene();
    for (HoInventoryItem* item : content.items())
        visitItemValues(visitor, inventoryScene, *item);
    for (HoInventoryItem* item : content.barItems()) {
        if (!content.items().contains(item))
            visitItemValues(visitor, inventoryScene, *item);
    }
    for (HoScene* scene : content.scenes()) {
        if (auto* iho = dynamic_cast<HoSceneIho*>(scene)) {
            for (HoInventoryIhoItem* item : iho->items)
                visitItemValues(visitor, inventoryScene, *item);
        }
    }
}

} // namespace holders
