// Tests of the flow commands the executor is tested with: the comparison of
// `if`, counted loops, arithmetic defaults and `print`.
#include "ScriptText.h"

#include "Script/Commands/HoFlowRoutines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(HoFlowCommands, CompareValuesByKind)
{
    int element = 0;
    EValue anElement = EValue::makePointer(vtElement, &element);
    EValue none;
    struct Case {
        EValue left;
        const char* op;
        EValue right;
        bool holds;
    } cases[] = {
        {EValue::makeNumber(0.0f), "=", EValue::makeNumber(0.00005f), true},  // equal within 0.0001
        {EValue::makeNumber(0.0f), "<", EValue::makeNumber(0.00005f), false},
        {EValue::makeNumber(1.0f), "<=", EValue::makeNumber(1.00001f), true},
        {EValue::makeNumber(2.0f), ">", EValue::makeNumber(1.0f), true},
        {EValue::makeNumber(2.0f), "<>", EValue::makeNumber(1.0f), true},
        {EValue::makeNumber(2.0f), ">x", EValue::makeNumber(1.0f), false},
        {EValue::makeNumber(2.0f), "!", EValue::makeNumber(1.0f), false},
        {EValue::makeText("abc"), "=", EValue::makeText("abc"), true},
        {EValue::makeText("abc"), "<", EValue::makeText("abc"), false},  // any other operator: different
        {EValue::makeText("abc"), "<", EValue::makeText("abd"), true},
        {anElement, "=", EValue::makeNumber(0.0f), true},  // a side that is no number counts as 0
        {none, "=", none, true},
        {none, "<>", anElement, true},
        {none, "<>", none, false},
        {anElement, "=", anElement, true},
        {anElement, "<", anElement, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareValues(&c.left, &c.right, c.op), c.holds)
            << compiledText(c.left) << " " << c.op << " " << compiledText(c.right);
    }
    EXPECT_TRUE(compareValues(nullptr, &none, "="));
}

TEST(HoFlowCommands, LoopsArithmeticAndPrint)
{
    ScriptWorld world;
    MessageCatcher catcher;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    world.load(forest, "init {\n"
                       "  set %i ~before\n"
                       "  for %i 1 3 { print up %i }\n"
                       "  for %i 3 1 -1 { print down %i }\n"
                       "  for %i 1 3 0 { print never }\n"
                       "  for %i 1 1.5 { print rounded %i }\n"
                       "  print after %i\n"
                       "  div ##q 0\n"
                       "  set ##t 6\n"
                       "  div ##t ~text\n"
                       "  add ##u\n"
                       "  set ##copy $missing[4]\n"
                       "}\n");
    std::vector<std::string> expected = {"up 1",   "up 2",      "up 3",      "down 3",      "down 2",
                                         "down 1", "rounded 1", "rounded 2", "after before"};
    EXPECT_EQ(catcher.messages, expected);
    EXPECT_EQ(compiledText(world.value(game, "##q")), "n:0") << "division by 0 stores 0";
    EXPECT_EQ(compiledText(world.value(game, "##t")), "n:6") << "a text divisor divides by 1";
    EXPECT_EQ(compiledText(world.value(game, "##u")), "n:0");
    EXPECT_EQ(compiledText(world.value(game, "##copy")), "none");
    EXPECT_GT(forest.changes, 0) << "arithmetic marks the scene changed";
}
