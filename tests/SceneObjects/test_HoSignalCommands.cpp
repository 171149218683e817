// Signal commands over a content's script ticks: a second time-out replaces
// the first, `abort` cancels only a time-out, and animation-time events fire
// their signal once per pass of the element's loop.
#include "ElementWorld.h"

#include "Script/HoScriptSignal.h"

#include <gtest/gtest.h>

TEST(HoSignalCommands, ASecondTimeOutReplacesTheFirstAndAbortCancelsOnlyATimeOut)
{
    ElementWorld world("signal later 1\nsignal later 2\nsignal now\nabort now", "",
                       "on later { add $later 1 }\non now { add $now 1 }\n");
    world.run();
    world.tick(2);
    EXPECT_EQ(world.number("$now"), 1.0f) << "abort does not withdraw a fire request";
    world.tick(196);
    EXPECT_EQ(world.number("$later"), -1.0f) << "not after the first command's second";
    world.tick(3);
    EXPECT_EQ(world.number("$later"), 1.0f) << "two seconds after the second command";
    world.tick(300);
    EXPECT_EQ(world.number("$later"), 1.0f) << "and only once";
}

TEST(HoSignalCommands, AnEventFiresOncePerLoopPassAndCanMoveOrGo)
{
    // The loop element's track ends at 300 ticks: its time wraps every 3 s.
    ElementWorld world("if $step = 1 { event ping $loop 1.5 }\n"
                       "if $step = 2 { event ping $loop 0.5 }\n"
                       "if $step = 3 { event ping $loop }",
                       "O loop\nX 2\nK 0 0\nK 300 10\n");
    ESceneElement* loop = world.element("loop");
    ASSERT_EQ(loop->trackEndTime, 300);
    HoScriptSignal* ping = world.room->script->getSignal("ping");
    auto firesOver = [&](int ticks) {
        std::vector<int> at;
        for (int t = 1; t <= ticks; ++t) {
            world.room->tick();
            if (ping->fireNext)
                at.push_back(static_cast<int>(loop->currentTime));
            ping->fireNext = false;
        }
        return at;
    };
    auto step = [&](float n) {
        world.room->script->getVariable("$step")->value->setNumber(n);
        world.run();
    };

    step(1);
    ASSERT_EQ(loop->scriptEvents.count, 1);
    EXPECT_EQ(firesOver(600), (std::vector<int>{150, 450}));
    step(2);
    EXPECT_EQ(loop->scriptEvents.count, 1) << "one event per signal, moved";
    EXPECT_EQ(firesOver(300), (std::vector<int>{650}));
    step(3);
    EXPECT_EQ(loop->scriptEvents.count, 0) << "no time removes it";
    EXPECT_TRUE(firesOver(300).empty());
}
