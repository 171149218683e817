// Profile and content names in save paths: legal Windows file names stay
// exactly as they are; anything that could leave the state folder or break
// the file system is mapped, and different names stay different.
#include "Saves/HoSaveFileNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

TEST(HoSaveFileNames, LegalNamesKeepTheirExactFileName)
{
    const char* names[] = {"Anna", "Jean-Luc 2", ".hidden", "..", "a..b", "trailing.", "ümlaut ñ 漢字", "50% done",
                           "name with spaces ", "semi;colon", "(x)[y]{z}", "CON"};
    for (const char* name : names)
        EXPECT_EQ(HoSaveFileNames::namePart(name), name) << name;
    EXPECT_EQ(HoSaveFileNames::profileSavePath("/state", false, "Anna", "se", ".sav"), "/state/profile_Anna_se.sav");
    EXPECT_EQ(HoSaveFileNames::profileSavePath("/state", true, "Anna", "ce", ".bak"), "/state/CE/profile_Anna_ce.bak");
    EXPECT_EQ(HoSaveFileNames::profileSavePath("/state", false, "Anna", "se", ""), "/state/profile_Anna_se");
}

TEST(HoSaveFileNames, DangerousNamesAreMappedInsideTheStateFolder)
{
    struct Case {
        const char* name;
        const char* part;
    };
    const Case cases[] = {
        {"../../etc/passwd", "..:2F..:2Fetc:2Fpasswd"},
        {"a\\b", "a:5Cb"},
        {"/", ":2F"},
        {"tab\there", "tab:09here"},
        {"new\nline", "new:0Aline"},
        {"a:b", "a:3Ab"},
        {"q?*<>|\"", "q:3F:2A:3C:3E:7C:22"},
        {"del\x7F", "del:7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string part = HoSaveFileNames::namePart(c.name);
        EXPECT_EQ(part, c.part);
        std::string back;
        EXPECT_TRUE(HoSaveFileNames::nameOfPart(part, back));
        EXPECT_EQ(back, c.name) << "the name is found again from its part";
        std::string path = HoSaveFileNames::profileSavePath("/state", false, c.name, "se", ".temp");
        std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
        EXPECT_EQ(normal.parent_path(), "/state");
        EXPECT_EQ(path.find('/', 7), std::string::npos);
    }
    // A content name (which scripts may make) is mapped the same way.
    EXPECT_EQ(HoSaveFileNames::profileSavePath("/state", false, "Anna", "../x", ".sav"), "/state/profile_Anna_..:2Fx.sav");
    // Files inside a save folder never name the folder itself or its parent.
    EXPECT_EQ(HoSaveFileNames::fileInSaveFolder("/s/p", ".."), "/s/p/:2E:2E");
    EXPECT_EQ(HoSaveFileNames::fileInSaveFolder("/s/p", "a/b.sav"), "/s/p/a:2Fb.sav");
    EXPECT_EQ(HoSaveFileNames::fileInSaveFolder("/s/p", "global.sav"), "/s/p/global.sav");
}

TEST(HoSaveFileNames, NoProfileNoPathAndLongNamesFitAndStayApart)
{
    EXPECT_EQ(HoSaveFileNames::profileSavePath("/state", false, nullptr, "se", ".sav"), "");
    EXPECT_EQ(HoSaveFileNames::profileSavePath("/state", false, "", "se", ".sav"), "");
    EXPECT_EQ(HoSaveFileNames::profileSavePath("", false, "Anna", "se", ".sav"), "");

    std::set<std::string> parts;
    for (const std::string& name : {std::string(300, 'x'), std::string(300, 'x') + "y", std::string(299, 'x') + "/",
                                    std::string(100, '/'), std::string(150, 'x') + "\xC3\xA9" + std::string(50, 'x')}) {
        std::string part = HoSaveFileNames::namePart(name.c_str());
        EXPECT_LE(part.size(), HoSaveFileNames::kMaxNamePartBytes);
        EXPECT_EQ(part.find('/'), std::string::npos);
        parts.insert(part);
        std::string file = "profile_" + part + "_" + part + ".temp";
        EXPECT_LE(file.size(), 255u);
    }
    EXPECT_EQ(parts.size(), 5u);
    // A cut never splits a UTF-8 character.
    std::string accented;
    for (int i = 0; i < 100; ++i)
        accented += "\xC3\xA9";
    std::string part = HoSaveFileNames::namePart(accented.c_str());
    std::string kept = part.substr(0, part.rfind(':'));
    EXPECT_EQ(kept.size() % 2, 0u);
}

// Only a part namePart makes gives a name back: a cut name's part, an escape
// of a byte that needs none, lower-case or broken escapes, and a bare
// separator give none.
TEST(HoSaveFileNames, PartsThatNameNoProfileGiveNoName)
{
    const std::string cut = HoSaveFileNames::namePart(std::string(200, 'x').c_str());
    std::string name;
    for (const std::string& part : {cut, std::string("a:41"), std::string("a:2f"), std::string("a:2"),
                                    std::string("a:"), std::string("a/b"), std::string(""), std::string(":00")}) {
        EXPECT_FALSE(HoSaveFileNames::nameOfPart(part, name)) << part;
    }
    EXPECT_TRUE(HoSaveFileNames::nameOfPart("Anna", name));
    EXPECT_EQ(name, "Anna");
}
