/*
 * Tests reading a whole file into an HoResourceFile buffer, from mounted archives or from the data
 * folder. Each test writes its files and archives through the fixtures, mounts the archives on the
 * single EArchiveResourceLoader instance, then reads by path and checks the bytes, size, position
 * and sometimes the log. The loader is shared state that outlives a single read, so mounts have to
 * be undone between tests and between key file cases.
 */
#include "Core/EArchiveResourceLoader.h"
#include "Core/HoResourceFile.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

using fixtures::DataFolder;

namespace {

// Takes the length from size(), so the terminating zero stays out of the comparison.
std::string contents(const HoResourceFile& file) { return std::string(file.data(), static_cast<size_t>(file.size())); }

class WholeFileReading : public ::testing::Test {
protected:
    // The destructor body runs before members are destroyed, so the loader goes while its folder
    // still exists, and the next test starts with nothing mounted.
    ~WholeFileReading() override { EArchiveResourceLoader::deleteInstance(); }
    DataFolder folder;
};

TEST_F(WholeFileReading, WholeFilesEndWithAZeroAndPreferTheArchive)
{
    fixtures::writeFile(folder / "game.xml", "<Game>disk</Game>");
    fixtures::writeFile(folder / "empty.cfg", "");
    // game.xml is also on disk with other text, so the text read tells which copy won.
    fixtures::writeZip(folder / "data.pak", {{"game.xml", "<Game>archive</Game>"}, {"data/empty.cfg", ""}});
    ASSERT_TRUE(EArchiveResourceLoader::instance()->mountArchive("data.pak"));

    struct Case {
        const char* path;
        bool readable;
        std::string expected;
    } cases[] = {
        {"game.xml", true, "<Game>archive</Game>"},
        {"empty.cfg", true, ""},
        {"data/empty.cfg", true, ""},
        {"data/missing.cfg", false, ""},
    };
    for (const Case& c : cases) {
        HoResourceFile file;
        ASSERT_EQ(file.readWholeFile(c.path), c.readable) << c.path;
        EXPECT_EQ(contents(file), c.expected) << c.path;
        EXPECT_EQ(file.position(), 0);
        if (c.readable) {
            // An empty file still has a buffer, holding just the zero; a null pointer marks a
            // failed read.
            ASSERT_NE(file.data(), nullptr);
            EXPECT_EQ(file.data()[file.size()], 0) << "terminating zero of " << c.path;
        } else {
            EXPECT_EQ(file.data(), nullptr);
        }
    }
}

TEST_F(WholeFileReading, ReadingAgainReplacesWhatTheBufferHeld)
{
    fixtures::writeFile(folder / "long.txt", std::string(5000, 'l'));
    fixtures::writeFile(folder / "short.txt", "short");
    HoResourceFile file;
    ASSERT_TRUE(file.readWholeFile("long.txt"));
    // Moves off the start, so the later check for position 0 proves that a new read rewinds.
    file.setPosition(4000);
    // The old buffer is released (a leak shows under the sanitizer build).
    ASSERT_TRUE(file.readWholeFile("short.txt"));
    EXPECT_EQ(contents(file), "short");
    EXPECT_EQ(file.position(), 0);
    // A failed read also drops the earlier content: "short" must not remain.
    EXPECT_FALSE(file.readWholeFile("missing.txt"));
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(file.data(), nullptr);
}

TEST_F(WholeFileReading, ShortReadFailsWithAnEmptyBuffer)
{
    fixtures::writeTar(folder / "data.pak", {{"scene.scene", fixtures::sampleText(8000)}});
    ASSERT_TRUE(EArchiveResourceLoader::instance()->mountArchive("data.pak"));
    // Cut after mounting, when the entry is already known as 8000 bytes. The 512-byte tar header
    // and 3000 bytes of content remain, so the read gets 3000 of 8000.
    ASSERT_EQ(truncate((folder / "data.pak").c_str(), 512 + 3000), 0);

    HoResourceFile file;
    EXPECT_FALSE(file.readWholeFile("scene.scene"));
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(file.data(), nullptr);
    EXPECT_NE(KSystem::logText().find("Resource: short read of 'scene.scene' (3000 of 8000 bytes)"), std::string::npos)
        << KSystem::logText();
}

// The password comes from the key file beside the archives, never from the program.
TEST_F(WholeFileReading, KeyFileUnlocksTheDataArchives)
{
    const std::string secret = "Strova-data-key";
    // Only the first line of the key file counts, with its line ending removed, and case matters.
    // An empty key file unlocks nothing, just like an absent one.
    struct Case {
        const char* keyFile; // null: no key file
        bool readable;
    } cases[] = {
        {nullptr, false},
        {"", false},
        {"Strova-data-key", true},
        {"Strova-data-key\r\nignored second line", true},
        {"Strova-data-key\n", true},
        {"strova-data-key", false},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps one case's key file from unlocking the next.
        DataFolder caseFolder;
        // The search for the password below then covers this case's messages alone.
        KSystem::clearLog();
        fixtures::writeZip(caseFolder / "data.pak", {{"game.xml", "<Game/>", true, secret}, {"plain.txt", "plain"}});
        fixtures::writeZip(caseFolder / "data_hd.pak", {{"hd.txt", "hd", false, secret}});
        if (c.keyFile)
            fixtures::writeFile(caseFolder / EArchiveResourceLoader::kKeyFileName, c.keyFile);

        EArchiveResourceLoader* loader = EArchiveResourceLoader::instance();
        // Mounting succeeds even with a missing or wrong key; the failure appears when a locked
        // entry is read.
        ASSERT_TRUE(loader->mountArchive("data.pak"));
        ASSERT_TRUE(loader->mountArchive("data_hd.pak"));
        HoResourceFile file;
        // Entries without a password stay readable in every case, even beside a locked one in the
        // same archive.
        EXPECT_TRUE(file.readWholeFile("plain.txt"));
        EXPECT_EQ(file.readWholeFile("game.xml"), c.readable) << (c.keyFile ? c.keyFile : "(no key file)");
        EXPECT_EQ(file.readWholeFile("hd.txt"), c.readable);
        EXPECT_EQ(KSystem::logText().find(secret), std::string::npos) << "the password must never be logged";
        // The loader outlives the loop pass, so these archives would otherwise still be mounted in
        // the next case.
        loader->unmountAll();
        EXPECT_TRUE(loader->mountedPaths().empty());
    }
}

TEST_F(WholeFileReading, MissingSdArchiveFallsThroughToTheFolder)
{
    fixtures::writeZip(folder / "data.pak", {{"game.xml", "<Game/>"}});
    // Present but never mounted: reading "hd picture" below would mean an archive was used without
    // being asked for.
    fixtures::writeZip(folder / "data_hd.pak", {{"data/ui.png", "hd picture"}});
    fixtures::writeFile(folder / "data/ui.png", "folder picture");
    EArchiveResourceLoader* loader = EArchiveResourceLoader::instance();

    EXPECT_TRUE(loader->mountArchive("data.pak"));
    EXPECT_FALSE(loader->mountArchive("data_sd.pak"));
    EXPECT_NE(KSystem::logText().find("Resource: missing archive '" + (folder / "data_sd.pak") + "'"), std::string::npos);
    // A failed mount adds no path and leaves the earlier archive in place.
    EXPECT_EQ(loader->mountedPaths(), std::vector<std::string> {folder / "data.pak"});

    HoResourceFile file;
    ASSERT_TRUE(file.readWholeFile("data/ui.png"));
    EXPECT_EQ(contents(file), "folder picture");
    ASSERT_TRUE(file.readWholeFile("game.xml"));
    EXPECT_EQ(contents(file), "<Game/>");
}

} // namespace
