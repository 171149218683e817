#include "Gameplay/HoInventoryItem.h"

#include "Core/HoBuiltinNames.h"
#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"

#include <algorithm>
#include <cstring>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Script values are floats; counts beyond this stay put rather than lose
// whole steps to rounding.
constexpr float kLargestExactCount = 16777216.0f;

} // namespace

HoInventoryItem::HoInventoryItem(const char* itemName, HoContent* owningContent)
    : name(internName(itemName != nullptr ? itemName : "")), content(owningContent)
{
    nameValue.setText(name);
    for (EValue* number : {&pickedValue, &usedValue, &countValue, &maxCountValue, &totalCountValue, &indexValue,
                           &xValue, &yValue, &stateValue, &markActive, &isPlusValue})
        number->setNumber(0.0f);
}

EValue* HoInventoryItem::getProperty(const char* propertyName)
{
    if (propertyName == nullptr)
        return nullptr;
    const struct {
        const char* name;
        EValue* slot;
    } builtins[] = {
        {name_name, &nameValue},          {name_picked, &pickedValue},
        {name_used, &usedValue},          {name_count, &countValue},
        {name_max_count, &maxCountValue}, {name_total_count, &totalCountValue},
        {name_index, &indexValue},        {name_x, &xValue},
        {name_y, &yValue},                {name_on_hovering, &onHovering},
        {name_on_hover, &onHover},        {name_on_mouse_out, &onMouseOut},
        {name_hover_pointer, &hoverPointer},
    };
    for (const auto& builtin : builtins) {
        if (builtin.name == propertyName)
            return builtin.slot;
    }
    if (kind != kKindPlus)
        return nullptr;
    const struct {
        const char* name;
        EValue* slot;
    } plusBuiltins[] = {
        {name_state, &stateValue},       {name_mark_active, &markActive},
        {name_is_plus, &isPlusValue},    {name_disable_scene, &disableScene},
        {name_disable_template, &disableTemplate},
    };
    for (const auto& builtin : plusBuiltins) {
        if (builtin.name == propertyName)
            return builtin.slot;
    }
    return nullptr;
}

void HoInventoryItem::take(int amount, bool)
{
    pickedValue.setNumber(1.0f);
    int limit = roundToInt(maxCountValue.numberOr(0.0f));
    int held = roundToInt(countValue.numberOr(0.0f));
    // Widened so a huge amount cannot overflow on its way to the limit.
    long long total = static_cast<long long>(held) + std::max(amount, 0);
    countValue.setNumber(static_cast<float>(std::min<long long>(total, std::max(limit, held))));
}

void HoInventoryItem::untake()
{
    pickedValue.setNumber(0.0f);
    if (content != nullptr && content->handItem() == this)
        content->setHandItem(nullptr);
}

void HoInventoryItem::use()
{
    usedValue.setNumber(1.0f);
    if (content != nullptr && content->handItem() == this)
        content->setHandItem(nullptr);
    releaseResources();
}

void HoInventoryItem::addPiece(bool numberedPiece)
{
    float pieces = static_cast<float>(roundToInt(totalCountValue.numberOr(0.0f)));
    if (pieces < kLargestExactCount)
        pieces += 1.0f;
    totalCountValue.setNumber(pieces);
    maxCountValue.setNumber(pieces);
    if (numberedPiece)
        complex = true;
}

bool HoInventoryItem::isPicked() const { return roundToInt(pickedValue.numberOr(0.0f)) != 0; }
bool HoInventoryItem::isUsed() const { return roundToInt(usedValue.numberOr(0.0f)) != 0; }
int HoInventoryItem::totalCount() const { return roundToInt(totalCountValue.numberOr(0.0f)); }

std::string HoInventoryItem::itemNameOf(const char* elementName, bool* numberedPiece)
{
    std::string itemName = elementName != nullptr ? elementName : "";
    size_t length = itemName.size();
    bool numbered = length > 3 && itemName[length - 3] == '_' && isDigit(itemName[length - 2]) &&
                    isDigit(itemName[length - 1]);
    if (numbered)
        itemName.resize(length - 3);
    if (numberedPiece != nullptr)
        *numberedPiece = numbered;
    return itemName;
}
