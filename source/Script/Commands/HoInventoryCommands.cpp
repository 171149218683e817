// Inventory: picking items and elements up, using items, emptying the hand
// and switching the inventory bar.
#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryItem.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneParts.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"

#include <algorithm>

namespace {

EValue* slotValue(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    return context->read(command->parameter(slot));
}

// The game script's `e_on_pick`, told which element is picked.
void callGlobalOnPick(HoScriptContext* context, ESceneElement* element)
{
    HoScriptContext* global = context->globalScript();
    const char* functionName = lookupName("e_on_pick");
    HoScriptFunction* function =
        global != nullptr && functionName != nullptr ? global->functions.find(functionName) : nullptr;
    if (function == nullptr)
        return;
    EValue argument;
    argument.setElement(element);
    function->callWithArgument(&argument);
}

void hide(ESceneElement* element)
{
    element->visible = false;
    // The scene applies visibility to changed elements only.
    element->changed = true;
}

void startFlight(HoScriptContext* context, int kind, ESceneElement* element, HoInventoryItem* item,
                 HoScriptSignal* landed)
{
    if (context->content != nullptr)
        context->content->startPickingAnimation(kind, element, item, landed);
}

// The hidden-object form of `pick`: the element becomes a found piece of the
// hidden object that partner stands for, in partner's place among the
// object's copies, so the object is complete once its copies are found and
// partner is no longer one of them. The element may be another scene's: the
// object keeps it in a kept reference.
void pickAsHiddenObject(HoScriptContext* context, HoScriptCommand* command, ESceneElement* element)
{
    EValue* second = slotValue(context, command, 1);
    ESceneElement* partner = second != nullptr ? second->getElement() : nullptr;
    if (partner == nullptr)
        return;
    partner->referenced = true;
    if (partner->hoInfo == nullptr)
        return;
    if (element->hoInfo == nullptr) {
        if (element->scene == nullptr)
            return;
        element->hoInfo = element->scene->newHoInfo();
        element->hoInfo->reset(element);
    }
    HoSceneHOItem* item = partner->hoInfo->item;
    element->hoInfo->item = item;
    if (item != nullptr && element != partner) {
        int place = -1;
        bool listed = false;
        for (int i = 0; i < item->elements.count; ++i) {
            place = place < 0 && item->elements[i] == partner ? i : place;
            listed = listed || item->elements[i] == element;
        }
        if (place >= 0 && !listed)
            item->elements[place] = element;
    }
    element->pick();
}

} // namespace

void cmdPick(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* first = slotValue(context, command, 0);
    if (first == nullptr)
        return;
    if (HoInventoryItem* item = first->getInventoryItem()) {
        item->take(1, 0);
        return;
    }
    ESceneElement* element = first->getElement();
    if (element == nullptr)
        return;
    element->referenced = true;
    {
        // The game's hook may take the element's scene away (a
        // `goto_clean`): nothing is picked then. When it took this script
        // away too, its slots (the landing signal) are not read again.
        HoKept<ESceneElement> picked(element);
        callGlobalOnPick(context, element);
        if (context->retired)
            return;
        element = picked;
        if (element == nullptr)
            return;
    }

    EValue* second = slotValue(context, command, 1);
    HoScriptSignal* landed = second != nullptr ? second->getSignal() : nullptr;
    if (HoInventoryItem* item = element->inventory.getInventoryItem()) {
        // Picking the same element again only hides it: one flight per
        // element, so the item is never counted twice.
        bool first = !element->pickedOnce;
        element->pickedOnce = true;
        hide(element);
        if (first)
            startFlight(context, HoContent::kPickIntoBar, element, item, landed);
        return;
    }
    if (element->journal) {
        hide(element);
        startFlight(context, HoContent::kPickIntoJournal, element, nullptr, landed);
        return;
    }
    pickAsHiddenObject(context, command, element);
}

void cmdUse(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* first = slotValue(context, command, 0);
    HoInventoryItem* item = first != nullptr ? first->getInventoryItem() : nullptr;
    if (item == nullptr && context->content != nullptr)
        item = context->content->pointer().droppedItem;
    if (item == nullptr)
        return;

    int count = roundToInt(item->countValue.numberOr(0.0f));
    int pieces = roundToInt(numberParameter(context, command, 1, 1.0f));
    // Never more than the item holds; a negative count uses nothing.
    pieces = std::max(0, std::min(pieces, count));
    // In double: a saturated max_count minus the pieces stays in range.
    double remaining = static_cast<double>(count) - pieces;
    double remainingMax = static_cast<double>(roundToInt(item->maxCountValue.numberOr(0.0f))) - pieces;
    item->countValue.setNumber(static_cast<float>(remaining));
    item->maxCountValue.setNumber(static_cast<float>(remainingMax));
    if (roundToInt(remainingMax) == 0)
        item->use();
    else if (roundToInt(remaining) == 0)
        item->untake();
}

void cmdUntake(HoScriptContext* context, HoScriptCommand* command)
{
    HoContent* content = context->content;
    if (content == nullptr)
        return;
    if (ESceneElement* held = content->heldElement()) {
        content->clearHeldElement();
        held->releaseFromHand();
    }
    HoInventoryItem* item = content->handItem();
    if (item == nullptr)
        return;
    EValue* flag = slotValue(context, command, 0);
    if (flag != nullptr && flag->isNumber() && flag->number == 1.0f)
        content->startPickingAnimation(HoContent::kPickBackToBar, nullptr, item, nullptr);
    content->setHandItem(nullptr);
}

void cmdInventoryState(HoScriptContext* context, HoScriptCommand* command)
{
    HoContent* content = context->content;
    EValue* value = slotValue(context, command, 0);
    if (content == nullptr || value == nullptr || !value->isNumber())
        return;
    for (int state = 0; state <= 3; ++state) {
        if (value->number == static_cast<float>(state)) {
            content->setInventoryBarState(state);
            return;
        }
    }
}
