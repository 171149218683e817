#include "Script/EValueText.h"

#include "Script/FakeValueEntities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

TEST(EValueText, NumberForms)
{
    struct Case {
        float number;
        const char* text;
    };
    const Case cases[] = {
        {2.5f, "2.50"},   {3.0f, "3"},       {2.999f, "3"},   {-1.5f, "-1.50"},
        {0.004f, "0"},    {-0.004f, "0"},    {0.01f, "0.01"}, {-2.5f, "-2.50"},
        {100.0f, "100"},  {2.995f, "3"},     {12.345f, "12.35"},
        {-7.0f, "-7"},    {1e10f, "10000000000"},  // past the int range: still the whole number
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueText(EValue::makeNumber(c.number)), c.text) << c.number;

    // Not-a-number and infinities print without undefined conversions.
    EXPECT_EQ(valueText(EValue::makeNumber(std::numeric_limits<float>::infinity())), "inf");
    EXPECT_FALSE(valueText(EValue::makeNumber(std::nanf(""))).empty());
}

TEST(EValueText, EveryTypeHasItsForm)
{
    FakeValueEntities world;
    EValue forest = world.scene("forest", "main/forest");
    EValueArray array;
    int block = 0;
    HoScriptVariable* holdsNumber = world.variable("$n", EValue::makeNumber(4));

    struct Case {
        EValue value;
        const char* text;
    };
    const Case cases[] = {
        {EValue::makeText("hello"), "hello"},
        {EValue::makePointer(vtText, nullptr), ""},
        {world.entity(vtElement, "door", forest), "$forest:door"},
        {world.entity(vtGroup, "doors", forest), "$$doors"},
        {forest, "c'forest"},
        {world.entity(vtInventoryItem, "key"), "^key"},
        {world.entity(vtSound, "data/sounds/click"), "s'data/sounds/click"},
        {world.entity(vtFunction, "open", forest), "&forest:open"},
        {world.entity(vtTask, "find_key", forest), "@forest:find_key"},
        {world.entity(vtSignal, "opened", forest), "!forest:opened"},
        {EValue::makePointer(vtVariable, holdsNumber), "4"},
        {EValue{}, "?"},
        {world.entity(vtObject, "o_chest"), "Object: o_chest"},
        {EValue::makeTime((uint64_t{1} << 40) + 5), "1099511627781"},
        {EValue::makePointer(vtArray, &array), ""},
        {EValue::makePointer(vtBlock, &block), ""},
        {EValue::makePointer(vtIdentifier, "word"), ""},
        // A null reference prints its prefix only.
        {EValue::makePointer(vtElement, nullptr), "$"},
        {EValue::makePointer(vtScene, nullptr), "c'"},
        {EValue::makePointer(vtSignal, nullptr), "!"},
        {EValue::makePointer(vtObject, nullptr), "Object: "},
        {EValue::makePointer(vtVariable, nullptr), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueText(c.value), c.text) << valueTypeName(c.value.type);
}

TEST(EValueText, ObjectsShowTheirAssignableValueWithoutLooping)
{
    FakeValueEntities world;
    EValue chest = world.entity(vtObject, "o_chest");
    FakeValueEntities::fake(chest)->assignable.setNumber(2.5f);
    EXPECT_EQ(valueText(chest), "Object: o_chest Value: 2.50");

    // Writing through an object makes its assignable value the object itself;
    // printing it must stop rather than recurse forever.
    FakeValueEntities::fake(chest)->assignable = chest;
    EXPECT_EQ(valueText(chest), "Object: o_chest Value: Object: o_chest");

    // Two objects holding each other, and a variable holding itself.
    EValue box = world.entity(vtObject, "o_box");
    FakeValueEntities::fake(chest)->assignable = box;
    FakeValueEntities::fake(box)->assignable = chest;
    EXPECT_EQ(valueText(chest), "Object: o_chest Value: Object: o_box Value: Object: o_chest");
    HoScriptVariable* selfish = world.variable("$self");
    FakeValueEntities::valueOf(selfish)->setVariable(selfish);
    EXPECT_EQ(valueText(EValue::makePointer(vtVariable, selfish)), "");
}

TEST(EValueText, BoundedBufferNeverOverflows)
{
    // Guard bytes after the buffer show any write past its end.
    char memory[16];
    std::memset(memory, '#', sizeof memory);
    char* buffer = memory;
    const size_t capacity = 8;
    std::strcpy(buffer, "ab");

    EXPECT_TRUE(appendValueText(EValue::makeNumber(2.5f), buffer, capacity));
    EXPECT_STREQ(buffer, "ab2.50");
    EXPECT_FALSE(appendValueText(EValue::makeText("xyz"), buffer, capacity));
    EXPECT_STREQ(buffer, "ab2.50x");  // cut to the room left, still terminated
    EXPECT_FALSE(appendValueText(EValue::makeText("more"), buffer, capacity));
    EXPECT_STREQ(buffer, "ab2.50x");
    for (size_t i = capacity; i < sizeof memory; ++i)
        EXPECT_EQ(memory[i], '#') << i;

    // A cut never splits a UTF-8 character: "é" is two bytes and only one fits.
    std::strcpy(buffer, "abcdef");
    EXPECT_FALSE(appendValueText(EValue::makeText("\xC3\xA9"), buffer, capacity));
    EXPECT_STREQ(buffer, "abcdef");

    // A buffer without a terminator inside its capacity is left alone.
    std::memset(buffer, 'z', capacity);
    EXPECT_FALSE(appendValueText(EValue::makeText("q"), buffer, capacity));
    EXPECT_EQ(memory[capacity - 1], 'z');
    EXPECT_FALSE(appendValueText(EValue::makeText("q"), buffer, 0));
}

TEST(EValueText, NumberStart)
{
    struct Case {
        const char* text;
        bool start;
    };
    const Case cases[] = {{"5", true},   {"-5", true},  {"0.5", true}, {"-", false}, {"-x", false},
                          {".5", false}, {"-.5", false}, {"", false},  {"a1", false}, {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(isNumberStart(c.text), c.start) << (c.text ? c.text : "(null)");
}

namespace {

// A locale with a comma for decimals and dots grouping thousands, so the
// grouping is tested whatever locales the machine has installed.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

TEST(EValueText, LocalNumbers)
{
    std::locale classic = std::locale::classic();
    EXPECT_EQ(formatLocalNumber(12, classic), "12");
    EXPECT_EQ(formatLocalNumber(1234.5f, classic), "1234.50");
    EXPECT_EQ(formatLocalNumber(-3, classic), "-3");

    std::locale comma(classic, new CommaDecimals);
    EXPECT_EQ(formatLocalNumber(1234.5f, comma), "1.234,50");
    EXPECT_EQ(formatLocalNumber(1234567, comma), "1.234.567");

    try {
        std::locale english("en_US.UTF-8");
        EXPECT_EQ(formatLocalNumber(1234.5f, english), "1,234.50");
    } catch (const std::runtime_error&) {
        // en_US.UTF-8 is not installed here; the grouping is covered above.
    }
}

TEST(EValueText, LocalNumbersSurviveAMissingUserLocale)
{
    const char* saved = std::getenv("LC_ALL");
    std::string restore = saved ? saved : "";
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    EXPECT_EQ(formatLocalNumber(12), "12");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(formatLocalNumber(2.5f), "2.50");
    if (saved)
        setenv("LC_ALL", restore.c_str(), 1);
    else
        unsetenv("LC_ALL");
}
