// A process killed at any moment of a save leaves the previous or the new
// state, never a missing or damaged file: a child writes a profiles-list
// stream and a save container in a loop with a rising counter, and is killed
// with SIGKILL at seeded random moments.
#include "Core/HoNameTable.h"
#include "Saves/HoSafeFile.h"
#include "Saves/HoSaveContainer.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoSaveWriter.h"
#include "Support/ArchiveFixtures.h"
#include "Support/KilledChild.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void writeForever(const std::string& folder, int32_t counter)
{
    std::atomic<bool> mark{false};
    HoSaveWriter writer(mark);
    writer.start();
    std::string list = folder + "/profiles.sav";
    std::string temporary = folder + "/profiles.temp";
    for (;;) {
        ++counter;
        HoSaveStream stream;
        stream.beginWrite();
        stream.serializeInt(counter);
        std::string padding(3000, static_cast<char>('a' + counter % 26));  // a few pieces per file
        const char* text = padding.c_str();
        stream.serializeText(text);
        stream.openForWrite(list.c_str(), temporary.c_str());
        stream.close();
        writer.queue(new HoSaveJob((folder + "/global.sav").c_str(),
                                   ("<counter value=\"" + std::to_string(counter) + "\"/>" + padding).c_str(),
                                   nullptr));
    }
}

// The counter of the list, or -1 when there is no list; fails the test when
// the list is there but damaged.
int32_t listCounter(const std::string& folder)
{
    std::string path = folder + "/profiles.sav";
    if (!HoSafeFile::fileExists(path))
        return -1;
    HoSaveStream stream;
    int32_t counter = -2;
    const char* text = nullptr;
    EXPECT_TRUE(stream.openForRead(path.c_str()) && stream.serializeInt(counter) && stream.serializeText(text))
        << "damaged list";
    return counter;
}

int32_t containerCounter(const std::string& folder)
{
    std::string text;
    HoSaveContainer::ReadResult result = HoSaveContainer::read(folder + "/global.sav", text);
    if (result == HoSaveContainer::ReadResult::missing)
        return -1;
    EXPECT_EQ(result, HoSaveContainer::ReadResult::read) << "damaged container";
    const std::string prefix = "<counter value=\"";
    if (text.compare(0, prefix.size(), prefix) != 0)
        return -2;
    return std::stoi(text.substr(prefix.size()));
}

} // namespace

TEST(SaveCrash, AKilledWriterLeavesThePreviousOrTheNewState)
{
    HoNameTable names;
    HoNameTableScope scope(&names);
    fixtures::DataFolder folder;
    std::mt19937 random(20261214);
    // A synced write takes some 10 to 20 ms on a disk: the kills fall before,
    // inside and between writes.
    std::uniform_int_distribution<int> delayMicroseconds(1000, 80000);
    int32_t lastList = -1;
    int32_t lastContainer = -1;
    for (int round = 0; round < 200 && !HasFailure(); ++round) {
        int32_t start = std::max(lastList, lastContainer) + 1;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            writeForever(folder.path(), start);
        // The first writer lives until both files exist: every later kill
        // then meets files to keep whole.
        if (round == 0) {
            killedchild::waitUntil([&] {
                return HoSafeFile::fileExists(folder.path() + "/profiles.sav") &&
                       HoSafeFile::fileExists(folder.path() + "/global.sav");
            });
        } else {
            usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        }
        ASSERT_NO_FATAL_FAILURE(killedchild::killAndReap(child));

        int32_t list = listCounter(folder.path());
        int32_t container = containerCounter(folder.path());
        // Once a file was there it stays, and its state never goes back.
        EXPECT_GE(list, lastList) << "round " << round;
        EXPECT_GE(container, lastContainer) << "round " << round;
        lastList = list;
        lastContainer = container;
    }
    EXPECT_GE(lastList, 0);
    EXPECT_GT(lastContainer, 0);
}
