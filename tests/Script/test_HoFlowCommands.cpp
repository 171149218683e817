// Tests of the flow commands: the comparison of `if` and the condition
// chains of `if2` to `if4`, the loops, `do`, `call` with eight arguments,
// group membership, `print` and the scheduling of `after`.
#include "ScriptText.h"

#include "SceneObjects/ESceneGroup.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptClosure.h"

#include <gtest/gtest.h>

#include <limits>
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
    // `add` without its number adds 0, and is told as the script is read.
    std::vector<std::string> expected = {"Error in script forest, line 11: Too few parameters: add takes 2, 1 given",
                                         "up 1",   "up 2",      "up 3",      "down 3",      "down 2",
                                         "down 1", "rounded 1", "rounded 2", "after before"};
    EXPECT_EQ(catcher.messages, expected);
    EXPECT_EQ(compiledText(world.value(game, "##q")), "n:0") << "division by 0 stores 0";
    EXPECT_EQ(compiledText(world.value(game, "##t")), "n:6") << "a text divisor divides by 1";
    EXPECT_EQ(compiledText(world.value(game, "##u")), "n:0");
    EXPECT_EQ(compiledText(world.value(game, "##copy")), "none");
    EXPECT_GT(forest.changes, 0) << "arithmetic marks the scene changed";
}

// Loops of plain arithmetic run from values found once, and a loop of one
// addition keeps its running sum aside: the results, the loop variable and
// the changed-for-saving marks are those of running each command in turn.
TEST(HoFlowCommands, ArithmeticLoopsMatchStepByStep)
{
    ScriptWorld world;
    MessageCatcher catcher;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    world.load(forest, "fun run {\n"
                       "  for %i 1 4 { add ##text %i }\n"
                       "  for %i 1 3 { sub ##down 2 }\n"
                       "  for %i 1 3 { add ##twice ##twice }\n"
                       "  for %i 1 3 {\n"
                       "    add %i 10\n"
                       "    add ##own %i\n"
                       "  }\n"
                       "  for %i 1 3 {\n"
                       "    set ##last %i\n"
                       "    add ##sum ##last\n"
                       "  }\n"
                       "  for %i 1 3 { add ##tenth 0.1 }\n"
                       "  print after %i\n"
                       "}\n"
                       "init {\n"
                       "  set ##text ~words\n"
                       "  set ##down 100\n"
                       "  set ##twice 1\n"
                       "  set ##own 0\n"
                       "  set ##last 0\n"
                       "  set ##sum 0\n"
                       "  set ##tenth 0\n"
                       "  call run\n"
                       "}\n");
    EXPECT_EQ(catcher.messages, std::vector<std::string>{"after ?"}) << "the loop variable gets its old contents back";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"##text", "n:10"},  // a text counts as 0
        {"##down", "n:94"},
        {"##twice", "n:8"},  // the amount is the target itself
        {"##own", "n:36"},   // the loop variable changed inside the pass
        {"##last", "n:3"},
        {"##sum", "n:6"},
        {"##tenth", compiledText(EValue::makeNumber(0.1f + 0.1f + 0.1f))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compiledText(world.value(game, c.name)), c.text) << c.name;
    EXPECT_EQ(forest.changes, 7 + 4 + 3 + 3 + 6 + 6 + 3) << "one mark per command run";
}

TEST(HoFlowCommands, ConditionChainsBindAndTighterThanOr)
{
    ScriptWorld world;
    MessageCatcher catcher;
    world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    forest.addElement("door");
    world.load(forest, "init {\n"
                       // true | false & false: "|" stops on true
                       "  if3 1 = 1 | 1 = 2 & 1 = 2 { print a then } { print a else }\n"
                       "  if3 1 = 2 | 1 = 1 & 1 = 2 { print b then } { print b else }\n"
                       "  if3 1 = 2 | 1 = 1 & 1 = 1 { print c then } { print c else }\n"
                       // (true & false) | (true & true)
                       "  if4 1 = 1 & 1 = 2 | 1 = 1 & 1 = 1 { print d then } { print d else }\n"
                       "  if4 1 = 1 & 1 = 2 | 1 = 2 & 1 = 1 { print e then } { print e else }\n"
                       "  if4 1 = 2 | 1 = 2 | 1 = 2 | 1 = 1 { print f then } { print f else }\n"
                       "  if2 1 = 2 & 1 = 1 { print g then } { print g else }\n"
                       "  if2 1 = 1 { print h then } { print h else }\n"
                       "  if2 1 = 1 ^ 1 = 2 { print i then } { print i else }\n"
                       // `if` through scripts: texts only equal or differ,
                       // numbers equal within 0.0001, an element counts as 0
                       "  set %t abc\n"
                       "  if %t = abc { print j same }\n"
                       "  if %t < abc { print never }\n"
                       "  if %t < abd { print k differ } else { print never }\n"
                       "  if 0 = 0.00005 { print l equal }\n"
                       "  if 0 < 0.00005 { print never } else { print m not-below }\n"
                       "  if $door = 0 { print n element-is-0 }\n"
                       "  if %unset <> $door { print o none-differs }\n"
                       "}\n");
    std::vector<std::string> expected = {
        "a then", "b else", "c then", "d then", "e else", "f then", "g else",
        "Error: Missing logic operand",  // and neither block runs
        "Error: Unknown logic operand \"^\"", "i then",  // the word is skipped
        "j same", "k differ", "l equal", "m not-below", "n element-is-0", "o none-differs",
    };
    EXPECT_EQ(catcher.messages, expected);
}

TEST(HoFlowCommands, WhileForEachAndDo)
{
    ScriptWorld world;
    MessageCatcher catcher;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    ESceneElement* a = forest.addElement("a");
    ESceneElement* b = forest.addElement("b");
    ESceneElement* c = forest.addElement("c");
    ESceneElement* d = forest.addElement("d");
    ESceneGroup group;
    group.init(nullptr, "plain");
    for (ESceneElement* member : {a, b, c})
        group.appendMember(member);
    world.value(forest, "#grp").setGroup(&group);
    world.load(forest, "init {\n"
                       "  set %i 0\n"
                       "  while %i < 3 {\n"
                       "    print w %i\n"
                       "    add %i 1\n"
                       "  }\n"
                       // the block may grow the array it walks
                       "  set $list[0] 1\n"
                       "  set $list[2] ~b\n"
                       "  set %v ~kept\n"
                       "  for_each %v $list {\n"
                       "    print e %v\n"
                       "    if %v = 1 { set $list[3] ~late }\n"
                       "  }\n"
                       "  print after %v\n"
                       "  for_each %v ~nothing { print never }\n"
                       // removing members while walking them: the walk goes
                       // by index and the last member moves into each
                       // removed one's place, so the walk sees a then b
                       "  for_each %m #grp {\n"
                       "    print m %m\n"
                       "    group_remove %m #grp\n"
                       "  }\n"
                       "  group_add $d #grp\n"
                       "  group_add $d #grp\n"
                       "  group_add ~x #grp\n"
                       // each run of a do block starts with fresh locals
                       "  for %i 1 2 {\n"
                       "    do {\n"
                       "      print do %z\n"
                       "      set %z 1\n"
                       "    }\n"
                       "  }\n"
                       "  while 1 = 1 { add ##spins 1 }\n"
                       "}\n");
    std::vector<std::string> expected = {
        "w 0",       "w 1",       "w 2",  "e 1",  "e ?",
        "e b",       "e late",    "after kept", "m $forest:a", "m $forest:b",
        "do ?",      "do ?",      "Error: while stopped after 1000000 passes",
    };
    EXPECT_EQ(catcher.messages, expected);
    EXPECT_EQ(std::vector<ESceneElement*>(group.memberList().begin(), group.memberList().end()),
              (std::vector<ESceneElement*>{c, d}));
    EXPECT_TRUE(group.changed);
    EXPECT_EQ(compiledText(world.value(game, "##spins")), "n:1e+06") << "the runaway loop stopped";
}

TEST(HoFlowCommands, CallTakesEightArguments)
{
    ScriptWorld world;
    MessageCatcher catcher;
    world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    world.load(forest, "fun eight %a %b %c %d %e %f %g %h {\n"
                       "  print %a %b %c %d %e %f %g %h\n"
                       "}\n"
                       "init {\n"
                       "  call eight 1 2 3 4 5 6 7 8\n"
                       "  call eight 1 ~x\n"
                       "  set %n 9\n"
                       "  call eight %n\n"
                       "}\n");
    std::vector<std::string> expected = {"1 2 3 4 5 6 7 8", "1 x ? ? ? ? ? ?", "9 ? ? ? ? ? ? ?"};
    EXPECT_EQ(catcher.messages, expected);
}

// The commands run in place copy values without the retired check's call;
// while anything is retired they leave the copy to the handler, which
// refuses a value naming a retired object as any other `set` does.
TEST(HoFlowCommands, SetsRunInPlaceTakeNoRetiredObject)
{
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    world.load(forest, "fun copy {\n"
                       "  set ##walked ##held\n"        // the block walk's records
                       "  for %i 1 2 {\n"               // the loop's passes, from the slots
                       "    set ##looped ##held\n"
                       "    set %k ~#held\n"
                       "    set ##named ::#%k\n"        // a scene variable named at run time
                       "  }\n"
                       "}\n"
                       "init {\n"
                       "  set #held 0\n"
                       "  set ##held 0\n"
                       "}\n");
    int gone = 0;
    for (EValue* held : {&world.value(game, "##held"), &world.value(forest, "#held")}) {
        held->pointer = &gone;  // stored before it was retired
        held->type = vtElement;
    }
    const int owner = 0;
    keptrefs::addRetired(&owner, &gone, sizeof gone);
    const std::size_t refusedBefore = keptrefs::refusedCount();
    forest.script->getFunction("copy")->call(true, nullptr);
    keptrefs::forgetRetired(&owner);

    for (const char* name : {"##walked", "##looped", "##named"})
        EXPECT_TRUE(world.value(game, name).isNone()) << name;
    EXPECT_EQ(keptrefs::refusedCount(), refusedBefore + 5);
}

TEST(HoFlowCommands, AfterSchedulesInRoundedTicks)
{
    ScriptWorld world;
    MessageCatcher catcher;
    world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");
    world.load(forest, "init {\n"
                       "  after 0.004 { print a }\n"
                       "  after -1 { print b }\n"
                       "  after 0.015 { print c }\n"
                       "  after_fx 2 { print d }\n"
                       // The lowest countdown: due at once, and it must not wrap.
                       "  after -99999999999999999999999999999999999999 { print e }\n"
                       "  after 1 { }\n"  // no closure without a task, but it still blocks
                       "}\n");
    std::vector<int> countdowns;
    for (HoScriptClosure* closure : forest.script->timedClosures)
        countdowns.push_back(closure->countdown);
    EXPECT_EQ(countdowns, (std::vector<int>{0, -100, 2, 200, std::numeric_limits<int>::min()}));
    EXPECT_EQ(world.content.blockingCount(), 5) << "after counts, after_fx does not";
    world.tick();
    EXPECT_EQ(catcher.messages, (std::vector<std::string>{"a", "b", "e"}));
    world.tick();
    EXPECT_EQ(catcher.messages, (std::vector<std::string>{"a", "b", "e", "c"}));
}
