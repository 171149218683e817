// Tests of the maths commands: `math` precedence, the arithmetic commands'
// defaults and edge values, `set_random` bounds and the two shuffles (seeded
// repeats, and staying on the array whatever the generator draws).
#include "ScriptText.h"

#include "Kit/Base/KRandom.h"
#include "Script/Commands/HoFlowRoutines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The numbers of an array variable's slots, "?" for a slot that is no number.
std::string arrayText(EValue& value)
{
    EValueArray* array = value.getArray();
    if (array == nullptr)
        return "no array";
    std::string text;
    for (EValue* slot : *array) {
        if (!text.empty())
            text += ",";
        text += slot != nullptr && slot->isNumber() ? numberText(slot->number) : "?";
    }
    return text;
}

// Fills ##list with 0..count-1 in a new world and runs line after it.
std::string shuffled(const char* line, int count = 10)
{
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    std::string text = "init {\n  for %i 0 " + std::to_string(count - 1) + " { set ##list[%i] %i }\n  " + line + "\n}\n";
    world.load(forest, text.c_str());
    return arrayText(world.value(game, "##list"));
}

} // namespace

TEST(HoMathCommands, MathAppliesProductsBeforeSumsLeftToRight)
{
    struct Case {
        const char* expression;
        const char* stored;  // "t:unset" when nothing is stored
        const char* error;   // the message reported, or null
    } cases[] = {
        {"10 - 2 * 3", "n:4", nullptr},
        {"7 % 4 + 1", "n:4", nullptr},
        {"8 / 2 / 2", "n:2", nullptr},
        {"2 - 3 * 4 * 5", "n:-58", nullptr},
        {"-7 % 3", "n:-1", nullptr},  // the sign of the dividend
        {"1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10", "n:55", nullptr},
        {"1 * 2 * 3 * 4 * 5 * 6 * 7 * 8 * 9 - 10", "n:362870", nullptr},
        {"##four * 3 - 1", "n:11", nullptr},
        // A zero divisor gives 0 rather than an infinity.
        {"6 / 0 + 1", "n:1", nullptr},
        {"5 % 0", "n:0", nullptr},
        // Operands and operators that do not pair up store nothing.
        {"5", "t:unset", nullptr},
        {"5 +", "t:unset", nullptr},
        {"2 * ~text", "t:unset", nullptr},
        {"2 ^ 3", "t:unset", "Error: Invalid math operand \"^\""},
        {"1 + 2 ! 3", "t:unset", "Error: Invalid math operand \"!\""},
    };
    ScriptWorld world;
    MessageCatcher catcher;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    // The targets are set by the game scene, whose changes are its own.
    std::string presets = "init {\n  set ##four 4\n";
    std::string text = "init {\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        presets += "  set ##r" + std::to_string(i) + " ~unset\n";
        text += "  math ##r" + std::to_string(i) + " " + cases[i].expression + "\n";
    }
    presets += "}\n";
    text += "}\n";
    world.load(game, presets.c_str());
    int changesBefore = forest.changes;
    world.load(forest, text.c_str());
    std::vector<std::string> errors;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(compiledText(world.value(game, ("##r" + std::to_string(i)).c_str())), cases[i].stored)
            << cases[i].expression;
        if (cases[i].error != nullptr)
            errors.emplace_back(cases[i].error);
    }
    EXPECT_EQ(catcher.messages, errors);
    EXPECT_EQ(forest.changes, changesBefore) << "math does not mark the scene changed";
}

TEST(HoMathCommands, ArithmeticDefaultsAndEdgeValues)
{
    struct Case {
        const char* command;
        const char* preset;  // the target's value before; "" for none
        const char* operands;
        float stored;
    } cases[] = {
        {"abs", "", "-3", 3.0f},
        {"abs", "", "", 0.0f},
        {"sqrt", "", "16", 4.0f},
        {"sqrt", "", "-1", NAN},
        {"pow", "", "2 10", 1024.0f},
        {"pow", "", "", 1.0f},  // 0 to the power 0
        {"sin", "", "90", 1.0f},
        {"sin", "", "", 0.0f},
        {"cos", "", "", 0.99985f},  // a missing angle is 1 degree
        {"cos", "", "180", -1.0f},
        {"atan", "", "1 1", 45.0f},
        {"atan", "", "-1 -1", -135.0f},
        {"atan", "", "", 0.0f},
        {"floor", "", "-2.5", -3.0f},
        {"floor", "", "", 1.0f},
        {"set_int", "", "-2.5", -3.0f},
        {"set_int", "", "2.5", 3.0f},
        {"set_int", "", "0.49999997", 0.0f},  // no float rounding up to 1
        {"set_int", "", "3000000000", 3e9f},         // beyond the int range
        {"add", "~x", "2", 2.0f},
        {"sub", "5", "2", 3.0f},
        {"mul", "5", "~x", 0.0f},
        {"div", "6", "0", 0.0f},
        {"div", "6", "~x", 6.0f},
        {"div", "~x", "2", 0.0f},
        {"modulo", "20", "-7", 6.0f},
        {"modulo", "-7", "3", -1.0f},
        {"modulo", "7", "0.5", 0.0f},  // the divisor truncates to 0
        {"modulo", "7.9", "2.9", 1.0f},
        {"modulo", "9", "", 0.0f},
    };
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    std::string text = "init {\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string target = "##r" + std::to_string(i);
        text += "  set " + target + " " + cases[i].preset + "\n";
        text += "  " + std::string(cases[i].command) + " " + target + " " + cases[i].operands + "\n";
    }
    text += "}\n";
    world.load(forest, text.c_str());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EValue& stored = world.value(game, ("##r" + std::to_string(i)).c_str());
        ASSERT_TRUE(stored.isNumber()) << c.command << " " << c.operands;
        if (std::isnan(c.stored))
            EXPECT_TRUE(std::isnan(stored.number)) << c.command << " " << c.operands;
        else
            EXPECT_NEAR(stored.number, c.stored, 1e-4f * std::max(1.0f, std::fabs(c.stored)))
                << c.command << " " << c.preset << " " << c.operands;
    }

    // Only set and the arithmetic commands mark the scene changed; math and
    // modulo do not, and a literal target is left alone.
    FakeScene& field = world.addScene("field");
    world.load(field, "init {\n  modulo %a 2\n  math %a 1 + 1\n  abs 5 -2\n  set 5 1\n}\n");
    EXPECT_EQ(field.changes, 0);
    FakeScene& meadow = world.addScene("meadow");
    world.load(meadow, "init { floor %b 2.5 }\n");
    EXPECT_EQ(meadow.changes, 1);
}

// `set` marks its scene changed whichever way it runs: in place in a block, as a top-level line of the main
// block, and into a scene variable named by a path.
TEST(HoMathCommands, SetMarksTheSceneChangedOnEveryPath)
{
    const struct {
        const char* label;
        const char* script;
    } cases[] = {
        {"plain variable in a block", "init { set #door_open 1 }\n"},
        {"text into an array slot", "init {\n  set #list[0] 1\n  set #list[0] ~open\n}\n"},
        {"top-level line", "set #door_open 1\n"},
        {"scene variable path", "init { set ::#door_open 1 }\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptWorld world;
        world.addScene("game", true);
        FakeScene& forest = world.addScene("forest");
        world.load(forest, c.script);
        world.tick();
        EXPECT_GT(forest.changes, 0);
    }
}

TEST(HoMathCommands, SetRandomStaysWithinItsBounds)
{
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    KRandom::mersenneSeed(5489);
    // Counts every value drawn for 0..3, and values outside each range.
    world.load(forest, "init {\n"
                       "  for %i 1 400 {\n"
                       "    set_random %r 1 1\n"
                       "    if %r <> 1 { add ##outside 1 }\n"
                       "    set_random %r 0 3\n"
                       "    add ##seen[%r] 1\n"
                       "    set_random %r -3 -1\n"
                       "    if %r > -1 { add ##outside 1 }\n"
                       "    if %r < -3 { add ##outside 1 }\n"
                       "  }\n"
                       "}\n");
    EXPECT_TRUE(world.value(game, "##outside").isNone()) << "no draw left its range (-3..-1 never gives 0)";
    EValueArray* seen = world.value(game, "##seen").getArray();
    ASSERT_NE(seen, nullptr);
    ASSERT_EQ(seen->count, 4) << "nothing above 3 was drawn";
    for (EValue* count : *seen)
        EXPECT_TRUE(count != nullptr && count->isNumber() && count->number > 50.0f) << arrayText(world.value(game, "##seen"));
}

TEST(HoMathCommands, SeededShufflesRepeatTheirOrder)
{
    // The orders of the C run-time generator's draws, worked out by hand
    // from its recurrence; the same seeds give them on every run.
    EXPECT_EQ(shuffled("shuffle_array_a ##list 7 0"), "3,2,4,7,5,9,8,0,6,1");
    EXPECT_EQ(shuffled("shuffle_array_a ##list 7 0"), "3,2,4,7,5,9,8,0,6,1");
    EXPECT_EQ(shuffled("shuffle_array_a ##list 3 2"), "8,4,7,1,5,9,0,2,6,3") << "seed 2 x 100000 + 3";
    EXPECT_EQ(shuffled("shuffle_array_a ##list 7 0 1 4"), "0,3,2,1,4,5,6,7,8,9") << "only slots 1 to 3";
    EXPECT_EQ(shuffled("shuffle_array_a ##list 7 0 4 2"), "0,1,2,3,4,5,6,7,8,9") << "an empty range";
    EXPECT_EQ(shuffled("shuffle_array_a ##missing 7 0"), "0,1,2,3,4,5,6,7,8,9");

    // After its shuffle, shuffle_array_a reseeds from the clock, so the draws
    // that follow are not those of its seed.
    shuffled("shuffle_array_a ##list 7 0");
    std::vector<int> after;
    for (int i = 0; i < 4; ++i)
        after.push_back(KRandom::crtRand());
    KRandom::crtSeed(7);
    std::vector<int> seeded;
    for (int i = 0; i < 2 * 11 + 4; ++i)
        seeded.push_back(KRandom::crtRand());
    EXPECT_NE(after, std::vector<int>(seeded.end() - 4, seeded.end()));

    KRandom::crtSeed(42);
    EXPECT_EQ(shuffled("shuffle_array ##list"), "0,1,6,9,2,4,5,7,8,3");
    KRandom::crtSeed(42);
    EXPECT_EQ(shuffled("shuffle_array ##list"), "0,1,6,9,2,4,5,7,8,3");
    EXPECT_EQ(shuffled("shuffle_array ##list", 1), "0");

    EXPECT_EQ(shuffleSeed(7, 0), 7u);
    EXPECT_EQ(shuffleSeed(7, 1), 100007u);
    EXPECT_EQ(shuffleSeed(0, 1e9), static_cast<uint32_t>(INT_MAX)) << "saturates rather than overflows";
}

namespace {

// A generator that draws the extremes and values no C generator returns.
int hostileDraws[] = {KRandom::kCrtRandMax, 0, INT_MAX, -1, KRandom::kCrtRandMax - 1, INT_MIN, 16383};
int hostileIndex = 0;
int hostileDraw() { return hostileDraws[hostileIndex++ % std::size(hostileDraws)]; }

struct TestArray {
    std::vector<EValue> values;
    EValueArray array;

    explicit TestArray(int count) : values(count)
    {
        for (int i = 0; i < count; ++i) {
            values[i].setNumber(static_cast<float>(i));
            array.add(&values[i]);
        }
    }
    // Slots outside first..end-1 untouched and every value still there once.
    bool onlyRangeMoved(int first, int end) const
    {
        std::vector<EValue*> sorted(array.items, array.items + array.count);
        for (int i = 0; i < array.count; ++i) {
            if ((i < first || i >= end) && array.items[i] != &values[i])
                return false;
        }
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < array.count; ++i) {
            if (sorted[i] != &values[i])
                return false;
        }
        return true;
    }
};

} // namespace

TEST(HoMathCommands, ShufflesStayOnTheArrayWhateverTheGeneratorDraws)
{
    struct Case {
        int count, first, end;  // the range asked for
        int movedFirst, movedEnd;  // the slots that may move
    } cases[] = {
        {5, 0, 5, 0, 5},             // draws past the end wrap into the range
        {5, -3, 99, 0, 5},           // a range beyond the array is clamped to it
        {5, 3, 2, 0, 0},             // nothing to do
        {10, 2, 3, 0, 0},            // one slot stays where it is
        {40000, 0, 40000, 0, 40000},  // wider than one draw: no division by 0
    };
    for (const Case& c : cases) {
        TestArray slots(c.count);
        hostileIndex = 0;
        shuffleArrayRange(slots.array, c.first, c.end, hostileDraw);
        EXPECT_TRUE(slots.onlyRangeMoved(c.movedFirst, c.movedEnd)) << c.count << " " << c.first << ".." << c.end;
    }

    // A wide range reaches slots that one draw of 0..32767 never names.
    TestArray wide(40000);
    KRandom::crtSeed(1);
    shuffleArrayRange(wide.array, 0, 40000, KRandom::crtRand);
    EXPECT_TRUE(wide.onlyRangeMoved(0, 40000));
    int movedHigh = 0;
    for (int i = 32769; i < 40000; ++i)
        movedHigh += wide.array.items[i] != &wide.values[i];
    EXPECT_GT(movedHigh, 1000);

    for (int count : {2, 3, 40000}) {
        TestArray slots(count);
        hostileIndex = 0;
        shuffleArraySlots(slots.array, hostileDraw);
        EXPECT_TRUE(slots.onlyRangeMoved(0, count)) << count;
    }
}

// The same lines run through their handlers (top-level commands, one tick)
// and in place (inside a block) leave the same arrays and the same changed
// marks: slots that exist are taken directly, new and negative slots go
// through the resolver either way.
TEST(HoMathCommands, ArraySlotsGiveTheSameResultsInPlaceAndThroughHandlers)
{
    const char* lines = "set ##a[0] 5\n"
                        "set ##a[1] 2\n"
                        "set ##i 1\n"
                        "set ##a[0] ##a[##i]\n"
                        "add ##a[##i] ##a[0]\n"
                        "sub ##a[0] 0.5\n"
                        "add ##s ##a[1]\n"
                        "sub ##s ##a[0]\n"
                        "set ##a[3] ##a[1]\n"
                        "add ##t ##a[2]\n"
                        "set ##u ##a[9]\n"
                        "add ##a[1.5] 1\n";
    auto run = [&](bool inBlock) {
        ScriptWorld world;
        FakeScene& game = world.addScene("game", true);
        FakeScene& forest = world.addScene("forest");
        std::string text = inBlock ? "init {\n" + std::string(lines) + "}\n" : std::string(lines);
        world.load(forest, text.c_str());
        if (!inBlock)
            world.tick();
        return arrayText(world.value(game, "##a")) + " s=" + compiledText(world.value(game, "##s")) +
               " t=" + compiledText(world.value(game, "##t")) + " u=" + compiledText(world.value(game, "##u"));
    };
    std::string inPlace = run(true);
    EXPECT_EQ(inPlace, run(false));
    EXPECT_EQ(inPlace.substr(0, inPlace.find(' ')), "1.5,4,1,4");
}
