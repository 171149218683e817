// The inventory item's values as scripts see them, its pieces, picking and
// using, and how the content finds items by name.
#include "Core/HoBuiltinNames.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryItem.h"
#include "Gameplay/HoPlusInventoryItem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A name table holding the built-in names before anything else is interned.
struct BuiltinNameTable {
    BuiltinNameTable() { table.registerBuiltinNames(); }
    HoNameTable table;
};

// Members are built in declaration order: the table with its built-in names, then the scope that
// takes the table's address, then the content, whose initializer already calls internName. Moving
// content above scope_ would intern "main" before the scope is set up. Destruction runs the other
// way, so the content goes while the table still exists.
class InventoryWorld {
private:
    BuiltinNameTable names_;
    HoNameTableScope scope_{&names_.table};

public:
    HoContent content{nullptr, internName("main"), internName("main")};
};

} // namespace

TEST(HoInventoryItem, PropertiesAnswerByInternedNameAndPlusItemsAddTheirs)
{
    InventoryWorld world;
    HoInventoryItem item("key");
    const struct {
        const char* name;
        EValue* slot;
    } builtins[] = {
        {"name", &item.nameValue},          {"picked", &item.pickedValue},
        {"used", &item.usedValue},          {"count", &item.countValue},
        {"max_count", &item.maxCountValue}, {"total_count", &item.totalCountValue},
        {"index", &item.indexValue},        {"x", &item.xValue},
        {"y", &item.yValue},                {"on_hovering", &item.onHovering},
        {"on_hover", &item.onHover},        {"on_mouse_out", &item.onMouseOut},
        {"hover_pointer", &item.hoverPointer},
    };
    // The slots are compared by address, so the value handed out must be the item's own member and
    // not an equal copy.
    for (const auto& builtin : builtins)
        EXPECT_EQ(item.getProperty(lookupName(builtin.name)), builtin.slot) << builtin.name;
    EXPECT_STREQ(item.getProperty(name_name)->getText(), "key");
    EXPECT_EQ(item.getProperty(name_total_count)->numberOr(-1.0f), 0.0f) << "counts start at 0";
    // An interned name that is no property and a null name are separate cases; both give null.
    EXPECT_EQ(item.getProperty(internName("colour")), nullptr);
    EXPECT_EQ(item.getProperty(nullptr), nullptr);

    const char* plusOnly[] = {"state", "mark_active", "is_plus", "disable_scene", "disable_template"};
    for (const char* name : plusOnly)
        EXPECT_EQ(item.getProperty(lookupName(name)), nullptr) << name << " is for plus items";
    // The "_s01" ending is dropped from the name, so "box_s01" becomes "box". The plus item still
    // answers for the shared properties such as count, next to its own.
    HoPlusInventoryItem plus(nullptr, "box_s01");
    EXPECT_STREQ(plus.name, "box") << "named by its base name";
    EXPECT_EQ(plus.getProperty(name_state), &plus.stateValue);
    EXPECT_EQ(plus.getProperty(name_disable_template), &plus.disableTemplate);
    EXPECT_EQ(plus.getProperty(name_count), &plus.countValue);
    EXPECT_EQ(plus.isPlusValue.numberOr(0.0f), 1.0f);
}

TEST(HoInventoryItem, PiecesPickingAndUse)
{
    InventoryWorld world;
    HoInventoryItem item("key", &world.content);
    // 2.5 rounds to 3 and the new piece makes 4. max_count follows the total, and the second piece
    // below raises both to 5.
    item.totalCountValue.setNumber(2.5f);  // rounded half away from zero
    item.addPiece(false);
    EXPECT_EQ(item.totalCount(), 4);
    EXPECT_EQ(item.maxCountValue.number, 4.0f);
    EXPECT_FALSE(item.complex);
    item.addPiece(true);
    EXPECT_TRUE(item.complex);

    item.take(3, false);
    EXPECT_TRUE(item.isPicked());
    EXPECT_EQ(item.countValue.number, 3.0f);
    // With 3 already held, a plain int sum would overflow here; the count must still end at the
    // maximum of 5.
    item.take(2147483647, false);
    EXPECT_EQ(item.countValue.number, 5.0f) << "never above max_count";

    // The item is put in the hand before both untake and use, so that each is seen to empty it.
    world.content.setHandItem(&item);
    item.untake();
    EXPECT_FALSE(item.isPicked());
    EXPECT_EQ(world.content.handItem(), nullptr);
    world.content.setHandItem(&item);
    item.use();
    EXPECT_TRUE(item.isUsed());
    EXPECT_EQ(world.content.handItem(), nullptr);
}

TEST(HoInventoryItem, ElementNamesStandForItemsWithoutTheirPieceNumber)
{
    struct Case {
        const char* element;
        const char* item;
        bool numbered;
    };
    // A piece number is an underscore and exactly two digits at the end, with some text before it.
    // "_01" stays whole because cutting it would leave an empty name.
    const Case cases[] = {
        {"key_01", "key", true}, {"a_01", "a", true},          {"_01", "_01", false},  {"key", "key", false},
        {"key_1", "key_1", false}, {"key_0x", "key_0x", false}, {"key01", "key01", false}, {"", "", false},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected answer, so a call that leaves it
        // unwritten fails the check.
        bool numbered = !c.numbered;
        EXPECT_EQ(HoInventoryItem::itemNameOf(c.element, &numbered), c.item) << c.element;
        EXPECT_EQ(numbered, c.numbered) << c.element;
    }
    EXPECT_EQ(HoInventoryItem::itemNameOf(nullptr), "");
}

TEST(HoInventoryItem, TheContentFindsTheFirstItemOfANameWithoutInterningIt)
{
    InventoryWorld world;
    HoContent& content = world.content;
    auto* key = new HoInventoryItem("key", &content);
    auto* second = new HoInventoryItem("key", &content);
    auto* lamp = new HoInventoryItem("lamp", &content);
    for (HoInventoryItem* item : {key, second, lamp})
        content.items().add(item);

    EXPECT_EQ(content.findInventoryItem("key"), key) << "the first in list order";
    // The temporary string holds its own copy of the text at another address, so only a comparison
    // of characters can find the lamp.
    EXPECT_EQ(content.findInventoryItem(std::string("lamp").c_str()), lamp) << "by text, not by pointer";
    EXPECT_EQ(content.findInventoryItem("sword"), nullptr);
    // This has to come after the search for "sword": a null here shows that the failed search left
    // no new name in the table.
    EXPECT_EQ(lookupName("sword"), nullptr) << "a search interns nothing";
    EXPECT_EQ(content.findInventoryItem(nullptr), nullptr);
}
