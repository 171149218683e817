#include "Script/ENamedValue.h"
#include "Script/EValue.h"

#include "Core/HoNameTable.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(EValue, IsAWholePayloadAndATypeCode)
{
    EValue v;
    EXPECT_EQ(v.type, vtNone);
    EXPECT_EQ(v.bits, 0u);

    // A number stored over a pointer must not keep the pointer's high half,
    // or two equal numbers would not be identical.
    int anything = 0;
    v.setPointer(vtElement, &anything);
    v.setNumber(2.5f);
    EXPECT_TRUE(v.identical(EValue::makeNumber(2.5f)));

    uint64_t late = (uint64_t{1} << 40) + 7;
    EXPECT_EQ(EValue::makeTime(late).time, late);
    EXPECT_FALSE(EValue::makeTime(late).identical(EValue::makeTime(7)));

    EValue copy;
    copy.assign(&v);
    EXPECT_TRUE(copy.identical(v));
    copy.assign(nullptr);
    EXPECT_TRUE(copy.isNone());

    // Typed getters answer only for their own type.
    EValueArray array;
    EValue arrayValue = EValue::makePointer(vtArray, &array);
    EXPECT_EQ(arrayValue.getArray(), &array);
    EXPECT_EQ(arrayValue.getObject(), nullptr);
    EXPECT_EQ(EValue::makeNumber(1).getArray(), nullptr);
    EXPECT_EQ(EValue::makeText("a").getText(), std::string("a"));
    EXPECT_EQ(EValue::makeNumber(1).numberOr(-1), 1);
    EXPECT_EQ(EValue::makeText("1").numberOr(-1), -1);
}

TEST(EValue, TypeNames)
{
    EXPECT_STREQ(valueTypeName(vtNone), "vtNone");
    EXPECT_STREQ(valueTypeName(vtInventoryItem), "vtInventoryItem");
    EXPECT_STREQ(valueTypeName(vtTime), "vtTime");
    for (int unused : {3, 20, -1, 22})
        EXPECT_EQ(valueTypeName(unused), nullptr) << unused;
    EXPECT_FALSE(isPointerValueType(vtNumber));
    EXPECT_FALSE(isPointerValueType(vtTime));
    EXPECT_TRUE(isPointerValueType(vtText));
    EXPECT_TRUE(isPointerValueType(vtObject));
}

TEST(EPropertiesArray, FindsByInternedNameAndCreatesOnRequest)
{
    HoNameTable names;
    HoNameTableScope scope(&names);
    EPropertiesArray properties;
    const char* count = internName("count");
    const char* label = internName("label");

    EXPECT_EQ(properties.find(count, false), nullptr);
    EXPECT_EQ(properties.find(nullptr, true), nullptr);

    ENamedValue* first = properties.find(count, true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->value.isNone());
    first->value.setNumber(4);
    properties.find(label, true);
    EXPECT_EQ(properties.find(count, true), first);  // found, not created again
    ASSERT_EQ(properties.count(), 2);
    EXPECT_EQ(properties.at(0)->name, count);
    EXPECT_EQ(properties.at(1)->name, label);

    // Equal text that is not the interned pointer finds nothing.
    char copy[8];
    std::strcpy(copy, "count");
    EXPECT_EQ(properties.find(copy, false), nullptr);

    // Emptying the list leaves earlier records valid; a new entry starts none.
    properties.clear();
    EXPECT_EQ(properties.count(), 0);
    EXPECT_EQ(first->value.number, 4);
    EXPECT_TRUE(properties.findValue(count, true)->isNone());
}
