#include "Kit/Base/KSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string makeTempFolder()
{
    char pattern[] = "/tmp/strova-kit-XXXXXX";
    return mkdtemp(pattern);
}

TEST(KSystemLog, LinesAreTimeStampedAndCutAtCapacity)
{
    KSystem::clearLog();
    KSystem::log("Game: state path is %s", "/x");
    EXPECT_TRUE(std::regex_match(KSystem::logText(), std::regex(R"(\d\d:\d\d:\d\d: Game: state path is /x\n)")));

    std::string longText(500, 'a');
    for (int i = 0; i < 40; ++i)
        KSystem::log("%s", longText.c_str());
    EXPECT_EQ(KSystem::logText().size(), KSystem::kLogCapacity - 1);
    KSystem::clearLog();
}

TEST(KSystemPaths, FoldersFollowXdg)
{
    std::string folder = makeTempFolder();
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    EXPECT_EQ(KSystem::userDataFolder(), folder);
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(KSystem::userDataFolder(), "/home/player/.local/share");

    std::string nested = folder + "/Company/Game";
    EXPECT_TRUE(KSystem::makeFolders(nested));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(KSystem::makeFolders(nested)); // already there
    EXPECT_EQ(KSystem::makeDataPath("/abs/file"), "/abs/file");
    EXPECT_EQ(KSystem::makeDataPath("data/game.cfg"), std::filesystem::current_path().string() + "/data/game.cfg");
    std::filesystem::remove_all(folder);
}

TEST(KSystemInstance, SecondStartEndsAndTellsTheFirst)
{
    std::string folder = makeTempFolder();
    ASSERT_FALSE(KSystem::activateExistingInstance(folder, "Game"));

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A second process: it must see the first and end.
        bool another = KSystem::activateExistingInstance(folder, "Game");
        _exit(another ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The signal arrives asynchronously; give it a moment.
    bool told = false;
    for (int i = 0; i < 200 && !told; ++i) {
        told = KSystem::takeRaiseRequest();
        if (!told)
            usleep(5000);
    }
    EXPECT_TRUE(told);
    EXPECT_FALSE(KSystem::takeRaiseRequest());

    KSystem::releaseInstanceLock();
    EXPECT_FALSE(KSystem::activateExistingInstance(folder, "Game"));
    KSystem::releaseInstanceLock();
    std::filesystem::remove_all(folder);
}

} // namespace
