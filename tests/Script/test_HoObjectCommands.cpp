// The object and time commands (`dump`, `new_object`, time stamps) and the
// publisher and platform rows.
#include "ScriptText.h"

#include "Kit/Base/KSystem.h"
#include "Script/Commands/HoObjectRoutines.h"
#include "Script/HoScriptObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The time scripts see as now; a test moves it forward by hand, so elapsed seconds come out exact.
// It is a global because testClock, handed over as a plain function pointer, can carry no state.
std::time_t g_now = 0;
std::time_t testClock() { return g_now; }

// The wall clock stands still at g_now while it lives.
struct ClockScope {
    explicit ClockScope(std::time_t start) { g_now = start, setScriptWallClock(&testClock); }
    ~ClockScope() { setScriptWallClock(nullptr); }
};

} // namespace

TEST(HoObjectCommands, DumpWritesOneLinePerPropertyAndSlot)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest", true);
    MessageCatcher catcher;
    world.load(forest, "init {\n"
                       "  set *bag.n 3\n"
                       "  set *bag.a[0] 1\n"
                       "  set *bag.a[1] 2\n"
                       "  dump *bag\n"
                       "  dump 5\n"
                       "  dump $nothing\n"
                       "}\n");
    // The count of 2 covers n and a, not the array slots, which get lines of their own. The number
    // after Array is the highest index, not the slot count: slots 0 and 1 print as 1.
    const std::vector<std::string> expected = {
        "Dumping object: bag (properties: 2) Value: ?",
        " n : 3",
        " a : Array (1)",
        " -  [0]: 1",
        " -  [1]: 2",
    };
    EXPECT_EQ(catcher.messages, expected) << "a value that is no object writes nothing";
}

// Dump opens right both times it meets it, under other and under list[0], but prints left by name
// alone, as left is already being dumped. Following it again would go round left, right, left
// without end. Another "- " marks each level down.
TEST(HoObjectCommands, DumpOfObjectsHoldingEachOtherEnds)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest", true);
    MessageCatcher catcher;
    world.load(forest, "init {\n"
                       "  set *left.other *right\n"
                       "  set *right.other *left\n"
                       "  set *left.list[0] *right\n"
                       "  dump *left\n"
                       "}\n");
    const std::vector<std::string> expected = {
        "Dumping object: left (properties: 2) Value: ?",
        " other : Object: right",
        " - other : Object: left",
        " list : Array (0)",
        " -  [0] Object:\tright",
        " - - other : Object: left",
    };
    EXPECT_EQ(catcher.messages, expected);
}

TEST(HoObjectCommands, NewObjectGivesEveryCallItsOwnObject)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest", true);
    // $first takes the first object before the second call overwrites $o; without that step no
    // variable would lead to it any more.
    HoScriptContext& script = world.load(forest, "init {\n  new_object $o\n  set $first $o\n  new_object $o\n}\n");
    HoScriptObject* first = world.value(forest, "$first").getObject();
    HoScriptObject* second = world.value(forest, "$o").getObject();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The context looks objects up by name, so two objects sharing one could not be told apart
    // there.
    EXPECT_STRNE(first->name, second->name);
    EXPECT_EQ(script.objects.find(first->name), first) << "the first stays in the context";
}

TEST(HoObjectCommands, TimeStampsAndElapsedSeconds)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest", true);
    ClockScope clock(1700000000);
    // The targets preset to 7 show whether get_time_sec wrote to them. At 1700000090 the number
    // 1699999000 would give about 1090 if it were accepted, so a 7 left in place proves the
    // refusal.
    HoScriptContext& script = world.load(forest, "init {\n  get_timestamp $stamp\n  get_timestamp_local $local\n}\n"
                                                 "fun later {\n"
                                                 "  get_time_sec $elapsed $stamp\n"
                                                 "  set $zero 7\n  get_time_sec $zero ~0\n"
                                                 "  set $word 7\n  get_time_sec $word ~soon\n"
                                                 "  set $number 7\n  get_time_sec $number 1699999000\n"
                                                 "}\n");
    EXPECT_STREQ(world.value(forest, "$stamp").getText(), "1700000000");
    EXPECT_STREQ(world.value(forest, "$local").getText(), "1700000000");

    // Moving the clock between init and later makes the difference 1700000090 - 1700000000 = 90.
    g_now += 90;
    script.getFunction("later")->call(true, nullptr);
    EXPECT_EQ(world.value(forest, "$elapsed").numberOr(-1), 90);
    EXPECT_EQ(world.value(forest, "$zero").numberOr(-1), 7) << "a stamp of 0 changes nothing";
    EXPECT_EQ(world.value(forest, "$word").numberOr(-1), 7) << "a text without a number";
    EXPECT_EQ(world.value(forest, "$number").numberOr(-1), 7) << "the stamp must be a text";
}

TEST(HoPlatformCommands, NetworkStateAndPublisherRows)
{
    ScriptWorld world;
    FakeScene& forest = world.addScene("forest", true);
    KSystem::clearLog();
    world.load(forest, "init {\n  ios_network_state $net\n  ios_network_state 5\n  qrn_rate\n  qrn_tell_friend\n}\n");
    EXPECT_EQ(world.value(forest, "$net").numberOr(-1), 1);
    // The literal is no place to write: its slot keeps the 5.
    std::vector<std::string> literals;
    // The literal's compiled slot is reached through the script: the top block holds init, one of
    // init's parameters holds the body block, and that holds the commands. A null from parameter()
    // ends the walk over the slots.
    for (HoScriptCommand* init : *forest.script->topBlock) {
        for (int slot = 0; init->parameter(slot) != nullptr; ++slot) {
            const HoScriptBlock* block = init->parameter(slot)->getBlock();
            if (block == nullptr)
                continue;
            for (const HoScriptCommand* command : *block) {
                if (std::string(command->description->name) == "ios_network_state")
                    literals.push_back(compiledText(*command->parameter(0)));
            }
        }
    }
    // Had the command written its 1 into the literal, the second text would be n:1.
    EXPECT_EQ(literals, (std::vector<std::string>{"var:$net", "n:5"}));
    EXPECT_EQ(KSystem::logText(), "") << "no hook, no log line";

    // With a catcher in place the two commands send their texts to it, and the log, empty until
    // here, gets the rating line too.
    MessageCatcher catcher;
    FakeScene& lake = world.addScene("lake");
    world.load(lake, "init {\n  qrn_rate 1\n  qrn_tell_friend\n}\n");
    EXPECT_EQ(catcher.messages, (std::vector<std::string>{"QRN rate game", "QRN Tell a friend"}));
    EXPECT_NE(KSystem::logText().find("QRN rate game"), std::string::npos);
}
