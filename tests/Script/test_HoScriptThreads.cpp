// Script commands that two threads run at once: a content being built on
// the content-switch thread runs its scripts while the current content runs
// its own.
#include "ScriptText.h"

#include "Script/HoScriptBlock.h"
#include "Script/HoScriptCommandHandlers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

// Every `hash` of the process names a function of its own, whichever thread
// runs it.
TEST(HoScriptThreads, HashNamesStayUniqueAcrossThreads)
{
    ScriptWorld world;
    world.addScene("game", true);
    FakeScene& first = world.addScene("first");
    FakeScene& second = world.addScene("second");
    constexpr int kPerThread = 2000;
    auto makeNames = [](FakeScene& scene, std::vector<std::string>& names) {
        HoScriptContext* script = scene.script.get();
        HoScriptFunction* make = script->getFunction("make");
        HoScriptBlock* body = make->funCommand->parameter(9)->getBlock();
        HoScriptCommand* hash = body->items[0];
        EValue* bag = script->getVariable("$bag")->value;
        for (int i = 0; i < kPerThread; ++i) {
            cmdHash(script, hash);
            names.push_back(bag->getFunction()->name);
        }
    };
    world.load(first, "fun make { hash $bag }\n");
    world.load(second, "fun make { hash $bag }\n");
    std::vector<std::string> firstNames, secondNames;
    std::thread other([&] { makeNames(second, secondNames); });
    makeNames(first, firstNames);
    other.join();

    std::set<std::string> all(firstNames.begin(), firstNames.end());
    all.insert(secondNames.begin(), secondNames.end());
    EXPECT_EQ(all.size(), 2u * kPerThread);
}
