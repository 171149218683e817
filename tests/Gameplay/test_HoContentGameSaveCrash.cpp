// A game killed at any moment of a profile save loses nothing: a child
// process saves the profile of a fixture content in a loop, its state rising
// each time, and is killed with SIGKILL at seeded random moments; the profile
// then loads with the previous or the new state, never a fresh start and
// never a damaged save. In both save modes.
#include "GameSaveWorld.h"

#include "Saves/HoSafeFile.h"
#include "Saves/HoSaveWriter.h"
#include "Support/KilledChild.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void saveForever(GameSaveWorld& world, int coins)
{
    if (world.content->xmlSaves())
        world.saves().startSaveWriter();
    for (;;) {
        world.change(++coins);
        world.content->saveProfile(true);
        // The writer takes the newest job first: a save queued before the
        // last one was written would starve the files queued earlier, which
        // the game never does (its saves are seconds apart).
        if (HoSaveWriter* writer = world.content->saveWriter())
            while (writer->queuedCount() > 0)
                usleep(200);
    }
}

void killAtRandom(const char* settings, const std::string& firstFile)
{
    GameSaveWorld world(settings);
    const std::string save = world.state(firstFile);
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> delayMicroseconds(500, 25000);
    float last = 0;
    for (int round = 0; round < 200 && !testing::Test::HasFailure(); ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            saveForever(world, static_cast<int>(last) + 1);
        // The first child lives until a save exists: every later kill meets
        // a save to keep whole.
        if (round == 0)
            killedchild::waitUntil([&] { return HoSafeFile::fileExists(save); });
        else
            usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ASSERT_NO_FATAL_FAILURE(killedchild::killAndReap(child));

        GameSaveWorld loaded(settings);
        loaded.useStateOf(world);
        const std::string path = loaded.content->profileSavePath("se", loaded.content->xmlSaves() ? "" : ".sav");
        ASSERT_TRUE(loaded.content->loadStateFile(path.c_str())) << "round " << round;
        EXPECT_GE(loaded.coins(), last) << "round " << round << ": an older state or a fresh start";
        EXPECT_FALSE(std::filesystem::exists(world.state("damaged"))) << "round " << round;
        last = loaded.coins();
    }
    EXPECT_GT(last, 0);
}

} // namespace

TEST(HoContentGameSaveCrash, AKilledBinarySaveLeavesThePreviousOrTheNewState)
{
    killAtRandom("", "profile_Anna_se.sav");
}

TEST(HoContentGameSaveCrash, AKilledXmlSaveLeavesThePreviousOrTheNewState)
{
    killAtRandom("serialization.xml=1\n", "profile_Anna_se/hall.sav");
}
