// Tests of the engine's message hook and message level.
#include "Core/HoMessages.h"

#include "Kit/Base/KSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Received {
    std::vector<std::string> texts;
    Strova* engine = nullptr;
};

void collect(const char* text, void* userData, Strova* engine)
{
    auto* received = static_cast<Received*>(userData);
    received->texts.emplace_back(text);
    received->engine = engine;
}

void count(const char*, void* userData, Strova*) { static_cast<std::atomic<int>*>(userData)->fetch_add(1); }

} // namespace

TEST(HoMessages, PassesMessagesOnlyToAnInstalledHookAtANonNegativeLevel)
{
    EXPECT_FALSE(HoMessages::hasHook());
    EXPECT_FALSE(HoMessages::report("dropped")) << "no hook: messages are dropped";

    Received received;
    auto* engine = reinterpret_cast<Strova*>(&received);
    {
        HoMessageHookScope scope(&collect, &received, engine);
        KSystem::clearLog();
        EXPECT_TRUE(HoMessages::report("Error: Unknown command"));
        ASSERT_EQ(received.texts.size(), 1u);
        EXPECT_EQ(received.texts[0], "Error: Unknown command");
        EXPECT_EQ(received.engine, engine);
        EXPECT_NE(KSystem::logText().find("Error: Unknown command"), std::string::npos);

        HoMessages::setLevel(-1);
        EXPECT_FALSE(HoMessages::report("quiet"));
        HoMessages::setLevel(0);
        EXPECT_FALSE(HoMessages::report(nullptr));
        EXPECT_EQ(received.texts.size(), 1u);
    }
    EXPECT_FALSE(HoMessages::hasHook()) << "the scope puts the previous hook back";
}

TEST(HoMessagesThreads, ReportsFromTwoThreadsWhileTheHookChanges)
{
    std::atomic<int> delivered{0};
    HoMessageHookScope scope(&count, &delivered);
    std::atomic<bool> stop{false};
    std::thread installer([&] {
        while (!stop.load()) {
            HoMessages::installHook(&count, &delivered);
            HoMessages::setLevel(0);
        }
    });
    std::vector<std::thread> reporters;
    for (int t = 0; t < 2; ++t) {
        reporters.emplace_back([] {
            for (int i = 0; i < 500; ++i)
                HoMessages::report("Error: from the building thread");
        });
    }
    for (std::thread& reporter : reporters)
        reporter.join();
    stop.store(true);
    installer.join();
    EXPECT_EQ(delivered.load(), 1000);
}

TEST(HoMessages, ReportOnceTellsATextOnceUntilAHookIsInstalledAgain)
{
    Received received;
    {
        HoMessageHookScope scope(&collect, &received);
        EXPECT_TRUE(HoMessages::reportOnce("Scene file a.scene, line 3: junk"));
        EXPECT_FALSE(HoMessages::reportOnce("Scene file a.scene, line 3: junk")) << "a second content meets it again";
        EXPECT_TRUE(HoMessages::reportOnce("Scene file a.scene, line 4: junk"));
        EXPECT_TRUE(HoMessages::report("Scene file a.scene, line 3: junk")) << "report tells every time";
    }
    EXPECT_EQ(received.texts, (std::vector<std::string>{"Scene file a.scene, line 3: junk",
                                                        "Scene file a.scene, line 4: junk",
                                                        "Scene file a.scene, line 3: junk"}));
    HoMessageHookScope again(&collect, &received);
    EXPECT_TRUE(HoMessages::reportOnce("Scene file a.scene, line 3: junk")) << "a new run tells it again";
}
