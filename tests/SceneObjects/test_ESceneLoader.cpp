// Tests of compiling scene text into records: alternatives, fields, strings,
// line ends and cut lines, the last line without a line break, and the
// messages for lines that do not fit the grammar.
#include "SceneDump.h"
#include "SceneFileWriter.h"
#include "SceneWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> compileText(const std::string& text)
{
    ESceneLoader loader;
    loader.loadText(text, "room.scene");
    return decodeRecords(loader);
}

} // namespace

TEST(ESceneLoader, LinesCompileToRecordsOfTheirAlternative)
{
    SceneWorld world;
    struct Case {
        const char* line;
        const char* record;
    } cases[] = {
        {"C doors:1:2", "C 0 s:doors i:1 i:2"},
        {"C doors", "C 1 s:doors"},
        {"K 5", "K 1 f:5"},
        {"K 10 0.5", "K 0 i:10 f:0.5"},
        {"K -20 -1.25", "K 0 i:-20 f:-1.25"},
        {"O door_01.png:door.png", "O 0 s:door_01.png:door.png"},
        {"I  pictures/old door.png", "I 0 s:pictures/old door.png"},
        {"p 0.5 1 0 0.25", "p 0 f:0.5 i:1 i:0 f:0.25"},
        {"F 110111111", "F 0 s:110111111"},
        {"O t\xc3\xbcr_01.png:t\xc3\xbcr.png", "O 0 s:t\xc3\xbcr_01.png:t\xc3\xbcr.png"},  // UTF-8 names stay whole
    };
    for (const Case& c : cases) {
        std::vector<std::string> records = compileText(std::string(c.line) + "\n");
        ASSERT_EQ(records.size(), 1u) << c.line;
        EXPECT_EQ(records[0], c.record) << c.line;
    }
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
}

TEST(ESceneLoader, LineEndsCommentsAndTheLastLine)
{
    SceneWorld world;
    // CR, LF and CR LF end lines; empty lines, a tag alone (told) and lines
    // whose first character has no grammar row (comments) compile to nothing.
    std::vector<std::string> records =
        compileText("; a comment\r\nW 10\rH 20\n\n   K\n# another comment\nU 0.25\r\nV 0.75");
    std::vector<std::string> expected = {"W 0 f:10", "H 0 f:20", "U 0 f:0.25", "V 0 f:0.75"};
    EXPECT_EQ(records, expected) << "the last line has no line break and is read all the same";
    EXPECT_EQ(world.messages,
        std::vector<std::string>{"Scene file room.scene, line 5: 'K' alone is no record; the line is skipped"});

    // A byte-order mark does not hide the first record.
    EXPECT_EQ(compileText("\xEF\xBB\xBFW 3\n"), std::vector<std::string>{"W 0 f:3"});
}

TEST(ESceneLoader, StringsAndLongLines)
{
    SceneWorld world;
    std::string name(200, 'n');
    std::vector<std::string> records = compileText("O " + name + "\n");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], "O 0 s:" + name) << "a 200-character string is read back whole";

    ESceneLoader loader;
    loader.loadText("O " + name + "\n", "room.scene");
    EXPECT_EQ(loader.data[8], 200) << "length byte";
    EXPECT_EQ(loader.size(), 8 + 204) << "the item fills 202 bytes rounded up to 204";

    // A line of 300 characters keeps its first 255 (the tag and its blank
    // are not part of the line text).
    std::string longName(300, 'x');
    records = compileText("I " + longName + "\nW 4\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], "I 0 s:" + std::string(255, 'x'));
    EXPECT_EQ(records[1], "W 0 f:4") << "the next line is not disturbed";
    EXPECT_TRUE(world.hasMessage({"room.scene, line 1:", "longer than 255"})) << world.allMessages();
}

TEST(ESceneLoader, FieldsThatFailBecomeZerosWithAMessage)
{
    SceneWorld world;
    struct Case {
        const char* text;
        const char* record;
        const char* message;  // null: no message
    } cases[] = {
        {"W\tten\n", "W 0 f:0", "line 1: the 'W' record needs a number as field 1"},
        {"G 1 1 255 x\n", "G 0 i:1 i:1 f:255 f:0 f:0 i:0 i:0 f:0 i:0 i:0 i:0 i:0", "needs a number as field 4"},
        {"\nq -\n", "q 0 i:0", "line 2: the 'q' record needs a whole number as field 1"},
        {"C doors:one:2\n", "C 1 s:doors:one:2", nullptr},
        {"K .5\n", "K 1 f:0", "needs a number as field 1"},
        // Junk a bad merge leaves: a character alone, words past a record.
        {"O\n", nullptr, "line 1: 'O' alone is no record; the line is skipped"},
        {"\n}", nullptr, "line 2: '}' alone is no record"},
        {";\n", nullptr, nullptr},
        {"O door: extra words\n", "O 0 s:door:", "the 'O' record takes 1 field; the rest of the line from 'extra' is ignored"},
        {"K 1 2 3\n", "K 0 i:1 f:2", "the 'K' record takes 2 fields; the rest of the line from '3' is ignored"},
        {"I door open.png\n", "I 0 s:door open.png", nullptr},
    };
    for (const Case& c : cases) {
        world.messages.clear();
        std::vector<std::string> records = compileText(c.text);
        if (c.record == nullptr) {
            EXPECT_TRUE(records.empty()) << c.text;
        } else {
            ASSERT_EQ(records.size(), 1u) << c.text;
            EXPECT_EQ(records[0], c.record) << c.text;
        }
        if (c.message != nullptr)
            EXPECT_TRUE(world.hasMessage({"Scene file room.scene", c.message})) << c.text << world.allMessages();
        else
            EXPECT_TRUE(world.messages.empty()) << c.text << world.allMessages();
    }
}

TEST(ESceneLoader, CompiledFileIsPreferredToText)
{
    SceneWorld world;
    world.write("scenes/room/room.scene", "W 1\n");
    std::string text = world.path("scenes/room/room.scene");
    ESceneLoader loader;
    ASSERT_TRUE(loader.load(text));
    EXPECT_FALSE(loader.fromCompiledFile);
    EXPECT_EQ(decodeRecords(loader), std::vector<std::string>{"W 0 f:1"});

    SceneFileWriter compiled;
    compiled.f('W', 2.0f);
    world.write("scenes/room/room.sceneb", compiled.bytes);
    ESceneLoader preferred;
    ASSERT_TRUE(preferred.load(text));
    EXPECT_TRUE(preferred.fromCompiledFile);
    EXPECT_EQ(decodeRecords(preferred), std::vector<std::string>{"W 0 f:2"});

    ESceneLoader missing;
    EXPECT_FALSE(missing.load(world.path("scenes/none/none.scene")));
}
