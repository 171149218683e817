/*
 * Exercises the log, folder lookup, file copying and listing, the millisecond clock and the
 * single-instance lock on the real system, without mocks. Tests that need files work in a fresh
 * folder under /tmp and delete it as their last step. The tests share one process, so the log
 * text, the environment variables and the instance lock outlive a test unless it resets them. The
 * instance test forks a child to play the second start and reads its answer from the exit code.
 */
#include "Kit/Base/KSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string makeTempFolder()
{
    // mkdtemp writes the generated name over the X's, so this must be a writable array; the
    // returned string copies it before the array goes away.
    char pattern[] = "/tmp/strova-kit-XXXXXX";
    return mkdtemp(pattern);
}

TEST(KSystemLog, LinesAreTimeStampedAndCutAtCapacity)
{
    KSystem::clearLog();
    KSystem::log("Game: state path is %s", "/x");
    // regex_match has to cover the whole text, so this also proves that the log holds just this
    // one line; hence the clearLog first.
    EXPECT_TRUE(std::regex_match(KSystem::logText(), std::regex(R"(\d\d:\d\d:\d\d: Game: state path is /x\n)")));

    std::string longText(500, 'a');
    // A stamp of 10 characters, 500 letters and a newline make 511, so 40 rounds offer 20440
    // characters. A kLogCapacity above that would need more rounds to fill the log.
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

TEST(KSystemPaths, DocumentsFolderFromUserDirs)
{
    std::string folder = makeTempFolder();
    setenv("HOME", "/home/player", 1);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    // The variable beats the file, as the end of this test shows, so one inherited from the
    // desktop session would hide every case below.
    unsetenv("XDG_DOCUMENTS_DIR");
    // The temporary stream truncates the old file and closes at the end of the statement, so each
    // case is fully on disk before documentsFolder reads it.
    auto userDirs = [&](const std::string& text) { std::ofstream(folder + "/user-dirs.dirs") << text; };

    struct Case {
        const char* file;
        const char* documents;
    };
    // $HOME counts only as a whole word: replacing the bare prefix would turn "$HOMEWORK/x" into
    // "/home/playerWORK/x". That entry, a relative path and a file without the documents key all
    // fall back to Documents under HOME.
    const Case cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         "/home/player/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/srv/papers\"\n", "/srv/papers"},
        {"XDG_DOCUMENTS_DIR=\"relative\"\n", "/home/player/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", "/home/player/Documents"},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/home/player/Documents"},
    };
    for (const Case& c : cases) {
        userDirs(c.file);
        EXPECT_EQ(KSystem::documentsFolder(), c.documents) << c.file;
    }
    std::filesystem::remove(folder + "/user-dirs.dirs");
    EXPECT_EQ(KSystem::documentsFolder(), "/home/player/Documents");
    setenv("XDG_DOCUMENTS_DIR", "/tmp/docs", 1);
    EXPECT_EQ(KSystem::documentsFolder(), "/tmp/docs") << "the environment wins";
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder);
}

TEST(KSystemFiles, CopiesReplaceTheTargetWholeOrNotAtAll)
{
    std::string folder = makeTempFolder();
    auto write = [](const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
    auto read = [](const std::string& path) {
        std::stringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        return text.str();
    };
    const std::string big(200000, 'x');
    write(folder + "/track.ogg", big);
    write(folder + "/target.ogg", "old");
    std::filesystem::create_directory(folder + "/sub");

    EXPECT_FALSE(KSystem::copyFile(folder + "/track.ogg", folder + "/target.ogg", false)) << "kept without overwrite";
    EXPECT_EQ(read(folder + "/target.ogg"), "old");
    EXPECT_TRUE(KSystem::copyFile(folder + "/track.ogg", folder + "/target.ogg", true));
    EXPECT_EQ(read(folder + "/target.ogg"), big);

    // A source that fails while it is read, a folder, a missing file: the
    // target keeps what it had.
    write(folder + "/target.ogg", "old");
    // On Linux /proc/self/mem opens normally but reading from address 0 fails, so the error comes
    // only after the source was opened.
    for (const std::string& source : {std::string("/proc/self/mem"), folder + "/sub", folder + "/missing"}) {
        EXPECT_FALSE(KSystem::copyFile(source, folder + "/target.ogg", true)) << source;
        EXPECT_EQ(read(folder + "/target.ogg"), "old") << source;
    }
    EXPECT_FALSE(KSystem::copyFile(folder + "/track.ogg", folder + "/no-folder/target.ogg", true));

    std::vector<KSystem::FolderEntry> entries;
    ASSERT_TRUE(KSystem::enumerateFolder(folder, entries));
    std::vector<std::string> listed;
    for (const KSystem::FolderEntry& entry : entries)
        listed.push_back(entry.name + (entry.isFolder ? "/" : ""));
    // Comparing vectors checks the order too, so the listing must come in this order and without
    // the "." and ".." entries.
    EXPECT_EQ(listed, (std::vector<std::string>{"sub/", "target.ogg", "track.ogg"})) << "no temporary file is left";
    EXPECT_FALSE(KSystem::enumerateFolder(folder + "/missing", entries));

    FILE* file = KSystem::openFile((folder + "/written.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(KSystem::openFile((folder + "/missing/x.png").c_str(), "wb"), nullptr);
    std::filesystem::remove_all(folder);
}

TEST(KSystemClock, MillisecondsCountFromTheProgramsStart)
{
    // This is the clock's first call in the program: a clock started by it
    // would read 0 after the wait.
    usleep(2000);
    uint32_t first = KSystem::getMilliseconds();
    EXPECT_GE(first, 2u);
    usleep(5000);
    // Whole milliseconds are enough here: from 2.9 to 7.9 the readings are 2 and 7, still 5 apart.
    EXPECT_GE(KSystem::getMilliseconds(), first + 5);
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
        // _exit ends the child at once, so it neither runs the remaining tests nor flushes output
        // buffers copied from the parent. Code 0 means it found the first instance.
        _exit(another ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The signal arrives asynchronously; give it a moment.
    bool told = false;
    // Waits at least 5 ms a round for up to 200 rounds, about a second, and stops at the first
    // request.
    for (int i = 0; i < 200 && !told; ++i) {
        told = KSystem::takeRaiseRequest();
        if (!told)
            usleep(5000);
    }
    EXPECT_TRUE(told);
    // Taking the request also clears it, so one second start is reported once.
    EXPECT_FALSE(KSystem::takeRaiseRequest());

    KSystem::releaseInstanceLock();
    // After the release the same process can become the first instance again, which takes the lock
    // anew and calls for the second release.
    EXPECT_FALSE(KSystem::activateExistingInstance(folder, "Game"));
    KSystem::releaseInstanceLock();
    std::filesystem::remove_all(folder);
}

} // namespace
