// Save files on disk: the crash-safe write and its failures, damaged files
// moved aside, stream files and their key, save containers and the XML
// archive's files.
#include "Saves/HoSafeFile.h"
#include "Saves/HoSaveContainer.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "Script/FakeValueEntities.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::vector<std::string> filesUnder(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct FaultScope {
    explicit FaultScope(HoSafeFile::Fault fault) { HoSafeFile::injectFault(fault); }
    ~FaultScope() { HoSafeFile::injectFault(HoSafeFile::Fault::None); }
};

bool writeStream(const std::string& path, int32_t counter)
{
    HoSaveStream stream;
    stream.beginWrite();
    stream.serializeInt(counter);
    stream.openForWrite(path.c_str());
    return stream.close();
}

} // namespace

TEST(HoSafeFile, AFailedWriteOrRenameLeavesTheOldFileAndNoTemporary)
{
    fixtures::DataFolder folder;
    const std::string path = folder / "profiles.sav";
    ASSERT_TRUE(writeStream(path, 1));
    const std::string before = fixtures::readFile(path);

    for (HoSafeFile::Fault fault : {HoSafeFile::Fault::Write, HoSafeFile::Fault::ShortWrite, HoSafeFile::Fault::Rename}) {
        FaultScope scope(fault);
        KSystem::clearLog();
        EXPECT_FALSE(HoSafeFile::writeFile(path, "new", 3));
        EXPECT_FALSE(writeStream(path, 2));
        EXPECT_FALSE(HoSaveContainer::write(path, "<new/>"));
        EXPECT_EQ(fixtures::readFile(path), before);
        EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string> {"profiles.sav"});
        EXPECT_NE(KSystem::logText().find("left as it was"), std::string::npos);
    }

    // A stream whose body failed never replaces the file.
    HoSaveStream broken;
    broken.beginWrite();
    std::string tooLong(HoSaveStream::kMaxChunk + 1, 'x');
    const char* text = tooLong.c_str();
    EXPECT_FALSE(broken.serializeText(text));
    broken.openForWrite(path.c_str());
    EXPECT_FALSE(broken.close());
    EXPECT_EQ(fixtures::readFile(path), before);
}

// The first save writes only the save, each later one keeps the previous
// save as the backup; a failing write, short write or rename leaves both.
TEST(HoSafeFile, RotationKeepsThePreviousSaveAsBackup)
{
    fixtures::DataFolder folder;
    const std::string save = folder / "profile_a_se.sav";
    const std::string backup = folder / "profile_a_se.bak";
    const std::string temporary = folder / "profile_a_se.temp";
    auto rotate = [&](const std::string& text) {
        return HoSafeFile::writeRotating(save, backup, temporary, text.data(), text.size());
    };
    ASSERT_TRUE(rotate("first"));
    EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string> {"profile_a_se.sav"});
    ASSERT_TRUE(rotate("second"));
    EXPECT_EQ(fixtures::readFile(save), "second");
    EXPECT_EQ(fixtures::readFile(backup), "first");
    ASSERT_TRUE(rotate("third"));
    EXPECT_EQ(fixtures::readFile(backup), "second");

    for (HoSafeFile::Fault fault : {HoSafeFile::Fault::Write, HoSafeFile::Fault::ShortWrite, HoSafeFile::Fault::Rename}) {
        FaultScope scope(fault);
        EXPECT_FALSE(rotate("fourth"));
        EXPECT_EQ(fixtures::readFile(save), "third");
        EXPECT_EQ(fixtures::readFile(backup), "second");
        EXPECT_EQ(filesUnder(folder.path()), (std::vector<std::string> {"profile_a_se.bak", "profile_a_se.sav"}));
    }
}

TEST(HoSafeFile, DamagedFilesAreMovedAsideNeverDeleted)
{
    fixtures::DataFolder folder;
    fixtures::writeFile(folder / "global.sav", "junk");
    std::string first = HoSafeFile::moveAside(folder / "global.sav");
    fixtures::writeFile(folder / "global.sav", "more junk");
    std::string second = HoSafeFile::moveAside(folder / "global.sav");
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, second);
    EXPECT_EQ(fixtures::readFile(first), "junk");
    EXPECT_EQ(fixtures::readFile(second), "more junk");
    EXPECT_NE(first.find("/damaged/"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "global.sav"));
    EXPECT_TRUE(HoSafeFile::moveAside(folder / "absent.sav").empty());
}

TEST(HoSaveStream, FilesRoundTripUnderTheKeyTheyWereWrittenWith)
{
    fixtures::DataFolder folder;
    FakeValueEntities world;
    struct Case {
        const char* key;  // the key file's first line; null for none
        bool scrambled;
    };
    const Case cases[] = {
        {nullptr, false},
        {"0x2C1B3C6D 0x297A2D39 0x9E3779B9 3\n", true},
        {"not a key\n", false},
    };
    std::string longest(HoSaveStream::kMaxChunk, 'a');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "no key file");
        std::filesystem::remove(folder / HoSaveScrambleKey::kFileName);
        if (c.key)
            fixtures::writeFile(folder / HoSaveScrambleKey::kFileName, c.key);

        HoSaveStream writer;
        writer.beginWrite();
        int32_t number = 0x01020304;
        const char* text = longest.c_str();
        ASSERT_TRUE(writer.serializeInt(number));
        ASSERT_TRUE(writer.serializeText(text));
        ASSERT_TRUE(writer.openForWrite("state.sav"));
        ASSERT_TRUE(writer.close());
        std::string bytes = fixtures::readFile(folder / "state.sav");
        EXPECT_EQ(bytes.find(std::string(64, 'a')) == std::string::npos, c.scrambled);

        HoSaveStream reader;
        ASSERT_TRUE(reader.openForRead("state.sav"));
        EXPECT_EQ(reader.version, HoSaveStream::kVersion);
        int32_t numberBack = 0;
        const char* textBack = nullptr;
        EXPECT_TRUE(reader.serializeInt(numberBack));
        EXPECT_TRUE(reader.serializeText(textBack));
        EXPECT_EQ(numberBack, number);
        EXPECT_EQ(std::string(textBack ? textBack : ""), longest);
    }

    // The key's values never reach the log.
    EXPECT_EQ(KSystem::logText().find("2C1B3C6D"), std::string::npos);
    HoSaveScrambleKey key;
    EXPECT_FALSE(HoSaveScrambleKey::parse("1 2 3 6", key));  // rotation beyond the byte
    EXPECT_FALSE(HoSaveScrambleKey::parse("1 2 3", key));
    EXPECT_TRUE(HoSaveScrambleKey::parse("1,2,3,4\r\n", key));
    EXPECT_EQ(key.rotationShift, 4u);

    // A missing file does not open; a file with a damaged header opens.
    HoSaveStream reader;
    EXPECT_FALSE(reader.openForRead("absent.sav"));
    EXPECT_FALSE(reader.fileOpened);
    fixtures::writeFile(folder / "bad.sav", "0123456789abcdef");
    EXPECT_FALSE(reader.openForRead("bad.sav"));
    EXPECT_TRUE(reader.fileOpened);
}

TEST(HoXmlArchive, FilesAreContainersAndEmptyOrDamagedOnesAreHandled)
{
    fixtures::DataFolder folder;
    FakeValueEntities world;
    const std::string saveFolder = folder / "profile_Ann_main";

    HoXmlArchive archive;
    ASSERT_TRUE(archive.beginSave(saveFolder.c_str()));
    int32_t coins = 12;
    archive.serializeInt("coins", coins);
    EXPECT_TRUE(archive.writeAll());
    EXPECT_FALSE(archive.globalDocument.first_child());
    std::string text;
    ASSERT_EQ(HoSaveContainer::read(saveFolder + "/global.sav", text), HoSaveContainer::ReadResult::read);
    EXPECT_EQ(text, "<coins type=\"int\" value=\"12\" />\n");

    // A scene document left empty writes nothing, and the earlier file stays.
    fixtures::writeFile(saveFolder + "/forest.sav", "earlier");
    archive.beginSave(saveFolder.c_str());
    archive.sceneDocuments["forest"] = std::make_unique<pugi::xml_document>();
    archive.writeAll();
    EXPECT_EQ(fixtures::readFile(saveFolder + "/forest.sav"), "earlier");

    HoXmlArchive reader;
    ASSERT_TRUE(reader.load(saveFolder.c_str(), false));
    int32_t coinsBack = 0;
    // The global file was written again above, holding nothing.
    EXPECT_FALSE(reader.serializeInt("coins", coinsBack));

    // A file that is no container, or holds no XML, is moved aside on load.
    for (const std::string& bytes : {std::string("earlier"), std::string()}) {
        if (bytes.empty())
            ASSERT_TRUE(HoSaveContainer::write(saveFolder + "/forest.sav", "<unclosed"));
        else
            fixtures::writeFile(saveFolder + "/forest.sav", bytes);
        KSystem::clearLog();
        pugi::xml_document* document = reader.loadSceneDocument("forest");
        ASSERT_NE(document, nullptr);
        EXPECT_FALSE(document->first_child());
        EXPECT_FALSE(std::filesystem::exists(saveFolder + "/forest.sav"));
        EXPECT_NE(KSystem::logText().find("moved to"), std::string::npos);
    }

    // One that cannot be moved aside (a file stands where its folder
    // "damaged" would go) stays as it is, and no archive of the run saves
    // over it while it is there.
    const std::string stuck = folder / "profile_Bea_main";
    std::filesystem::create_directories(stuck);
    fixtures::writeFile(stuck + "/damaged", "a file, not a folder");
    fixtures::writeFile(stuck + "/global.sav", "scribbles");
    HoXmlArchive damagedReader;
    ASSERT_TRUE(damagedReader.load(stuck.c_str(), false));
    EXPECT_TRUE(damagedReader.takeDamageFound());
    for (const bool removed : {false, true}) {
        if (removed)
            std::filesystem::remove(stuck + "/global.sav");  // the player took it away
        archive.beginSave(stuck.c_str());
        archive.serializeInt("coins", coins);
        EXPECT_EQ(archive.writeAll(), removed);
        if (!removed) {
            EXPECT_EQ(fixtures::readFile(stuck + "/global.sav"), "scribbles");
        }
    }
    EXPECT_EQ(HoSaveContainer::read(stuck + "/global.sav", text), HoSaveContainer::ReadResult::read);

    // Too long a folder is refused, not cut.
    std::string tooLong = folder / std::string(HoXmlArchive::kMaxPathBytes, 'x');
    EXPECT_FALSE(archive.beginSave(tooLong.c_str()));
    EXPECT_FALSE(archive.writeAll()) << "nothing was saved";
    EXPECT_FALSE(reader.load(tooLong.c_str(), false));

    // So is a folder that cannot be made: a plain file stands in its way.
    fixtures::writeFile(folder / "blocker", "a file, not a folder");
    archive.beginSave((folder / "blocker/saves").c_str());
    archive.serializeInt("coins", coins);
    EXPECT_FALSE(archive.writeAll());
}
