// Key-value data stores: the file they write, what loads, the save version
// and its rules, and the keys and paths they refuse.
#include "Saves/HoScriptObjectStore.h"
#include "Saves/XMLDataStore.h"
#include "Script/ScriptWorld.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The version node is changed where it stands rather than removed and added again. The first save
// puts it after "found"; "late" is set afterwards, so in the second file it follows save_version,
// which now reads 4.
TEST(XMLDataStore, SavingTwiceKeepsOneVersionUpdatedInPlace)
{
    fixtures::DataFolder folder;
    XMLDataStore store("achievements", folder.path().c_str());
    EXPECT_EQ(store.filePath(), folder / "achievements_store.xml");
    store.reset();
    ASSERT_TRUE(store.setValue("found", "1|3"));
    ASSERT_TRUE(store.save(3));
    ASSERT_TRUE(store.setValue("late", "2|x"));
    ASSERT_TRUE(store.save(4));
    EXPECT_EQ(fixtures::readFile(store.filePath()), "<?xml version=\"1.0\"?>\n"
                                                    "<value>\n"
                                                    "\t<found data=\"1|3\" />\n"
                                                    "\t<save_version data=\"4\" />\n"
                                                    "\t<late data=\"2|x\" />\n"
                                                    "</value>\n");
    // No temporary file may be left beside the store once a save has succeeded.
    EXPECT_FALSE(std::filesystem::exists(store.filePath() + ".temp"));

    XMLDataStore back("achievements", folder.path().c_str());
    // Loading with a newer current version still succeeds; the stored 4 being lower than 5 only
    // marks the store as deprecated.
    ASSERT_TRUE(back.load(5));
    EXPECT_EQ(back.storedSaveVersion(), 4);
    EXPECT_TRUE(back.isDeprecated());

    // A nested store lives in an element of its parent's document, so it has no file to write. Its
    // reset must keep that element and its type attribute.
    std::unique_ptr<XMLDataStore> nested = store.subStore("inner");
    ASSERT_TRUE(nested->setValue("a", "1|1"));
    EXPECT_FALSE(nested->save(1)) << "only a top-level store writes its file";
    nested->reset();
    EXPECT_STREQ(nested->element().attribute("type").value(), "store") << "a nested reset keeps the element";
}

TEST(XMLDataStore, WhatLoadsAndWhatDoesNot)
{
    using Failure = XMLDataStore::LoadFailure;
    struct Case {
        const char* text;
        int currentVersion;
        bool loads;
        Failure failure;
        int storedVersion;
        bool deprecated;
    };
    // A store without save_version counts as version 0, so it is deprecated when the current
    // version is 1 but not when it is 0. "7th" reads as 7, from its leading digit. A root with
    // nothing but white space in it is Empty, whereas a wrong root name, an unclosed element or no
    // text at all is Damaged.
    const Case cases[] = {
        {"<value><a data=\"1|1\"/><save_version data=\"3\"/></value>", 3, true, Failure::None, 3, false},
        {"<value><a data=\"1|1\"/><save_version data=\"3\"/></value>", 4, true, Failure::None, 3, true},
        {"<value><a data=\"1|1\"/></value>", 1, true, Failure::None, 0, true},
        {"<value><a data=\"1|1\"/></value>", 0, true, Failure::None, 0, false},
        {"<value><save_version data=\"7th\"/></value>", 7, true, Failure::None, 7, false},
        {"<value/>", 0, false, Failure::Empty, 0, false},
        {"<value>\n</value>", 0, false, Failure::Empty, 0, false},
        {"<other><a data=\"1\"/></other>", 0, false, Failure::Damaged, 0, false},
        {"<value><a data=\"1|1\"></value>", 0, false, Failure::Damaged, 0, false},
        {"", 0, false, Failure::Damaged, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XMLDataStore store("s", "/nowhere");
        EXPECT_EQ(store.parse(c.text, c.currentVersion), c.loads);
        EXPECT_EQ(store.isLoaded(), c.loads);
        EXPECT_EQ(store.lastLoadFailure(), c.failure);
        EXPECT_EQ(store.storedSaveVersion(), c.storedVersion);
        EXPECT_EQ(store.isDeprecated(), c.deprecated);
    }
    // A file that is not there is reported as Missing, apart from Damaged, so a caller can tell a
    // first run from a broken store.
    XMLDataStore missing("s", "/nowhere");
    EXPECT_FALSE(missing.load(0));
    EXPECT_EQ(missing.lastLoadFailure(), Failure::Missing);
}

TEST(XMLDataStore, SaveVersionComesFromTheGameScript)
{
    // Without a content or a game script the version is 1, not 0, so a store that carries no
    // version would be deprecated there.
    EXPECT_EQ(currentSaveVersion(nullptr), 1) << "no content";
    ScriptWorld world;
    EXPECT_EQ(currentSaveVersion(&world.content), 1) << "no game script";
    FakeScene& game = world.addScene("game", true);
    EXPECT_EQ(currentSaveVersion(&world.content), 0) << "never set: no store is ever deprecated";
    struct Case {
        const char* script;
        int version;
    };
    // The fraction is dropped towards zero: -2.9 gives -2, where rounding down would give -3. A
    // value that is not a number counts as 0.
    const Case cases[] = {
        {"init { set #SAVE_VERSION 2.9 }", 2},
        {"init { set #SAVE_VERSION -2.9 }", -2},
        {"init { set #SAVE_VERSION \"three\" }", 0},
        {"init { set #SAVE_VERSION 12 }", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        world.renewScript(game);
        world.load(game, c.script);
        // The version is asked for again after each script has loaded, so it must follow the
        // current script and not be remembered from an earlier call.
        EXPECT_EQ(currentSaveVersion(&world.content), c.version);
    }
}

TEST(XMLDataStore, KeysThatAreNoXmlNamesAndOverlongPathsAreRefused)
{
    fixtures::DataFolder folder;
    XMLDataStore store("keys", folder.path().c_str());
    store.reset();
    // A key becomes an element name, so it must start with a letter, an underscore or a character
    // beyond ASCII; digits, dots and hyphens may only follow. The last key ends in a two-byte
    // UTF-8 letter.
    for (const char* key : {"list.3", "_hidden", "a-b", "x:y", "caf\xc3\xa9"})
        EXPECT_TRUE(store.setValue(key, "1|1")) << key;
    // Setting a value and opening a nested store both create an element, so both must refuse the
    // same keys.
    for (const char* key : {"", "3rd", "two words", "a<b", "-x", ".x", "a\"b", "a/b"}) {
        EXPECT_FALSE(store.setValue(key, "1|1")) << key;
        EXPECT_EQ(store.subStore(key), nullptr) << key;
    }
    ASSERT_TRUE(store.save(1));
    XMLDataStore back("keys", folder.path().c_str());
    EXPECT_TRUE(back.load(1)) << "every key written reads back";

    // A path over the limit is never cut into the path of another file.
    const std::string longName(XMLDataStore::kMaxPathLength, 'n');
    // The name alone already uses up the limit, so adding the folder and the "_store.xml" ending
    // surely exceeds it. The path is then left empty, and both save and load return false.
    XMLDataStore overlong(longName.c_str(), folder.path().c_str());
    EXPECT_EQ(overlong.filePath(), "");
    EXPECT_NE(KSystem::logText().find("is longer than 1023 characters"), std::string::npos);
    overlong.reset();
    EXPECT_FALSE(overlong.save(1));
    EXPECT_FALSE(overlong.load(1));
    EXPECT_EQ(storeFilePath("s", ""), "") << "no game, no state folder";
}
