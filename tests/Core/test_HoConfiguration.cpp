// Tests of configuration files: the grammar, look-ups, the number readings,
// saving and reloading, and look-ups while another thread adds.
#include "Core/HoConfiguration.h"
#include "Core/HoNameTable.h"
#include "Core/HoTextNumbers.h"
#include "Support/MessageCatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test a temporary folder and a name table of its own. The table is declared before the
// scope that takes its address, and so outlives it.
class HoConfigurationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep runs that happen at the same time out of each
        // other's folders.
        folder_ = fs::temp_directory_path() /
                  ("strova_cfg_" + std::to_string(getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was stopped early may have left a folder of the same name behind.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string pathOf(const char* name) const { return (folder_ / name).string(); }

    static void writeFile(const std::string& path, const std::string& bytes)
    {
        // Binary mode keeps the line breaks exactly as the test wrote them. The unnamed stream
        // closes at the end of the statement, so the bytes are in the file before anyone loads it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    HoNameTable names_;
    HoNameTableScope scope_{&names_};
    fs::path folder_;
};

// The length is passed along, so a text with a zero byte inside reaches the loader whole.
void loadText(HoConfiguration& config, const std::string& text) { config.loadFromText(text.data(), text.size()); }

}  // namespace

TEST_F(HoConfigurationTest, GrammarOfLines)
{
    struct Expected {
        const char* key;
        const char* text;
        int asInt;
        float asFloat;
    };
    // The two lengths lie on either side of the storage limit: 31 characters still fit inside the
    // record, 32 go to the pool.
    const std::string inline31(31, '7');
    const std::string pooled32(32, '7');
    const std::string file = "a=1\r\n"
                             "a=\r\n"
                             "=5\r\n"
                             "b=b=c\r\n"
                             " ;x\r\n"
                             ";x\r\n"
                             "\r\n"
                             "key = 1\r\n"
                             "scene_entry\r\n"
                             "n=12abc\r\n"
                             "f=1.5\r\n"
                             "s=true\r\n"
                             "i=" + inline31 + "\r\n"
                             "p=" + pooled32 + "\n"
                             "last=-0.25";  // no line break at the end
    // The integer reader takes each character's distance from "0" without checking for a digit.
    // For "12abc" that is 12, then 12 * 10 + 49 = 169, 169 * 10 + 50 = 1740 and 1740 * 10 + 51 =
    // 17451. A point counts as -2, so "1.5" gives (10 - 2) * 10 + 5 = 85. A line without "="
    // becomes a value under the empty key; blank lines and lines that start with ";" give no
    // value.
    const Expected expected[] = {
        {"a", "1", 1, 1.0f},
        {"a", "", 0, 0.0f},
        {"", "5", 5, 5.0f},
        {"b", "b=c", parseInt("b=c"), parseFloat("b=c")},  // split at the first "="
        {"", " ;x", 0, 0.0f},     // ";" after a blank is no comment
        {"key ", " 1", 0, 0.0f},  // nothing trimmed
        {"", "scene_entry", parseInt("scene_entry"), parseFloat("scene_entry")},
        {"n", "12abc", 17451, 17451.0f},
        {"f", "1.5", 85, 1.5f},
        {"s", "true", 75343, 75343.0f},
        {"i", inline31.c_str(), parseInt(inline31.c_str()), parseFloat(inline31.c_str())},
        {"p", pooled32.c_str(), 0, 0.0f},  // long texts read 0 after loading
        {"last", "-0.25", 175, -0.25f},
    };

    HoConfiguration config;
    loadText(config, file);
    const auto& values = config.values();
    ASSERT_EQ(values.count, static_cast<int>(std::size(expected)));
    // Values stay in file order and repeated keys are all kept, so position i can be compared
    // directly.
    for (int i = 0; i < values.count; ++i) {
        const HoConfigurationValue* value = values.items[i];
        const Expected& e = expected[i];
        // Keys are interned, so equal names are equal pointers.
        EXPECT_EQ(value->key, internName(e.key)) << "value " << i;
        EXPECT_STREQ(value->text(), e.text) << "value " << i;
        EXPECT_EQ(value->asInt, e.asInt) << "value " << i;
        EXPECT_FLOAT_EQ(value->asFloat, e.asFloat) << "value " << i;
    }

    // Inline against pooled storage.
    const HoConfigurationValue* shortValue = config.find("i");
    EXPECT_EQ(shortValue->longText, nullptr);
    EXPECT_EQ(shortValue->text(), shortValue->inlineText);
    const HoConfigurationValue* longValue = config.find("p");
    ASSERT_NE(longValue->longText, nullptr);
    EXPECT_STREQ(longValue->inlineText, "");

    // The first of repeated keys wins; the empty key is a key like any other.
    EXPECT_STREQ(config.find("a")->text(), "1");
    // Three lines have the empty key, and "=5" is the first of them.
    EXPECT_STREQ(config.find("")->text(), "5");
    // The stored key is "key " with its blank, so the name without it is not found.
    EXPECT_EQ(config.find("key"), nullptr);
}

TEST_F(HoConfigurationTest, LookUpsNeverIntern)
{
    HoConfiguration config;
    loadText(config, "speed=3\n");
    EXPECT_EQ(config.find("never_seen_key"), nullptr);
    // Had the look-up above interned its key, the name would be in the table by now.
    EXPECT_EQ(lookupName("never_seen_key"), nullptr);
    EXPECT_EQ(config.find(nullptr), nullptr);
    EXPECT_STREQ(config.getText("speed", "none"), "3");
    EXPECT_STREQ(config.getText("never_seen_key", "none"), "none");
    // A name that the table knows but no value uses must still give no result.
    internName("interned_elsewhere");
    EXPECT_EQ(config.find("interned_elsewhere"), nullptr);
}

TEST_F(HoConfigurationTest, AddAndSet)
{
    HoConfiguration config;
    // A new value is empty and can be found at once, before any text is set.
    HoConfigurationValue* value = config.add("volume");
    EXPECT_EQ(value->key, lookupName("volume"));
    EXPECT_STREQ(value->text(), "");
    EXPECT_EQ(value->asInt, 0);
    EXPECT_EQ(config.find("volume"), value);

    value->set("0.75");
    EXPECT_STREQ(value->text(), "0.75");
    EXPECT_FLOAT_EQ(value->asFloat, 0.75f);

    // A long text is kept by pointer and read whole.
    const std::string longDigits(40, '1');
    value->set(longDigits.c_str());
    // Pointers are compared here: a long text is not copied, so the string passed to set must live
    // as long as the value uses it.
    EXPECT_EQ(value->text(), longDigits.c_str());
    EXPECT_STREQ(value->inlineText, "");
    // Unlike a long text that comes from a file, which reads 0, one given to set has its number
    // read.
    EXPECT_EQ(value->asInt, parseInt(longDigits.c_str()));
    EXPECT_NE(value->asInt, 0);

    // Going back to a short text must clear the long pointer, or text() would go on returning the
    // old long one.
    value->set("short");
    EXPECT_EQ(value->longText, nullptr);
    value->set(nullptr);
    EXPECT_STREQ(value->text(), "");

    EXPECT_EQ(config.add(nullptr)->key, nullptr);
}

TEST_F(HoConfigurationTest, LoadsFromFileAndUnloads)
{
    const std::string path = pathOf("game.cfg");
    writeFile(path, "startup=intro\r\nlazy_load=1\r\n");
    HoConfiguration config(path.c_str());
    EXPECT_EQ(config.getLoadMode(), 1);
    ASSERT_TRUE(config.load());
    EXPECT_EQ(config.values().count, 2);  // no empty value after the last CR LF
    EXPECT_STREQ(config.getText("startup", ""), "intro");

    // A reload keeps the records found before it alive.
    const HoConfigurationValue* before = config.find("lazy_load");
    // Loading again replaces the list, so the count stays 2 instead of growing to 4, while the
    // record taken above can still be read.
    ASSERT_TRUE(config.load());
    EXPECT_EQ(config.values().count, 2);
    EXPECT_EQ(before->asInt, 1);

    // Unloading also empties the value pool, so the old record is not touched after this point.
    // The path is kept, which lets the next load work.
    config.unload();
    EXPECT_EQ(config.values().count, 0);
    EXPECT_EQ(config.valuePool().blocks.count, 0);
    EXPECT_EQ(config.find("startup"), nullptr);
    ASSERT_TRUE(config.load());
    EXPECT_EQ(config.find("lazy_load")->asInt, 1);

    HoConfiguration missing(pathOf("missing.cfg").c_str());
    EXPECT_FALSE(missing.load());
    EXPECT_EQ(missing.values().count, 0);
    EXPECT_STREQ(missing.getText("startup", "fallback"), "fallback");
}

// A setting that takes a number and holds a word gives its default and says
// where it is, once however often it is read.
TEST_F(HoConfigurationTest, WordsWhereNumbersBelongAreToldOnce)
{
    MessageCatcher catcher;
    HoConfiguration config("data/game.cfg");
    loadText(config, "; sizes\nhud.inventory.visible_items=four\ntooltip.plane.height=tall\nw=-3\nh=12 ; px\nempty=\n");
    // The number and integer columns serve both as the default passed in and as the expected
    // result. The rows for w and h hold their own numbers, so for them the point is that nothing
    // is told.
    struct Case {
        const char* key;
        float number;
        int integer;
        const char* told; // null: nothing
    } cases[] = {
        {"hud.inventory.visible_items", 8, 8,
            "Configuration data/game.cfg, line 2: hud.inventory.visible_items=four is not a number; 8 is used"},
        {"tooltip.plane.height", 22.5f, 22, "Configuration data/game.cfg, line 3: tooltip.plane.height=tall is not a number; 22.5 is used"},
        {"w", -3, -3, nullptr},
        {"h", 12, 12, nullptr},
        {"empty", 1, 1, "line 6: empty= is not a number; 1 is used"},
    };
    for (const Case& c : cases) {
        catcher.messages.clear();
        const HoConfigurationValue* value = config.find(c.key);
        ASSERT_NE(value, nullptr) << c.key;
        // Six readings through two different functions must give one message between them.
        // number() comes first, which is why the tooltip message names 22.5 and not 22.
        for (int read = 0; read < 3; ++read) {
            EXPECT_FLOAT_EQ(value->number(c.number), c.number) << c.key;
            EXPECT_EQ(value->integer(c.integer), c.integer) << c.key;
        }
        if (c.told == nullptr) {
            EXPECT_TRUE(catcher.messages.empty()) << c.key << "\n" << catcher.allMessages();
        } else {
            EXPECT_EQ(catcher.messages.size(), 1u) << c.key << "\n" << catcher.allMessages();
            EXPECT_TRUE(catcher.hasMessage({c.told})) << c.key << "\n" << catcher.allMessages();
        }
    }

    // What the number readers would misread is told too: a plus (read as a
    // digit) anywhere, a point where an integer belongs.
    loadText(config, "plus=+5\ncount=2.5\n");
    catcher.messages.clear();
    EXPECT_FLOAT_EQ(config.find("plus")->number(7), 7);
    EXPECT_TRUE(catcher.hasMessage({"line 1: plus=+5 is not a number; 7 is used"})) << catcher.allMessages();
    catcher.messages.clear();
    // The same value passes as a number without a message, and is refused only when an integer is
    // asked for.
    EXPECT_FLOAT_EQ(config.find("count")->number(1), 2.5f);
    EXPECT_TRUE(catcher.messages.empty()) << catcher.allMessages();
    EXPECT_EQ(config.find("count")->integer(3), 3);
    EXPECT_TRUE(catcher.hasMessage({"line 2: count=2.5 is not a number; 3 is used"})) << catcher.allMessages();
}

// A switch written as a word reads as what the word says, whatever the
// default; a fraction is on only when exactly 1; a word that says neither is
// told, with the file and line. The numeric reading keeps fractions.
TEST_F(HoConfigurationTest, SwitchesReadWordsAsTheyMean)
{
    MessageCatcher catcher;
    HoConfiguration config("data/game.cfg");
    loadText(config, "a=false\nb=TRUE\nc=no\nd=Yes\ne=off ; later\nf=On\ng=1\nh=0\ni=-2\nj=0.5\nk=maybe\nl=\nm=1.0\nn=0.0\no=0.4\n");
    // Except for j, k and l, the fallback differs from the expected reading, so a switch that
    // simply returned its default would fail. The fraction 0.5 reads 0, as does 0.4 with a default
    // of 1, while -2 keeps its value.
    struct Case {
        const char* key;
        int fallback;
        int read;
    } cases[] = {
        {"a", 1, 0}, {"b", 0, 1}, {"c", 1, 0}, {"d", 0, 1}, {"e", 1, 0}, {"f", 0, 1},
        {"g", 0, 1}, {"h", 1, 0}, {"i", 0, -2}, {"j", 0, 0}, {"k", 1, 1}, {"l", 0, 0}, {"m", 0, 1}, {"n", 1, 0}, {"o", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config.find(c.key)->switchValue(c.fallback), c.read) << c.key;
    // Only "maybe" and the empty value are told; the fractions read as off without a message.
    ASSERT_EQ(catcher.messages.size(), 2u) << catcher.allMessages();
    EXPECT_TRUE(catcher.hasMessage({"Configuration data/game.cfg, line 11: k=maybe is not a whole number or a switch "
                                    "word; 1 is used"}))
        << catcher.allMessages();
    EXPECT_TRUE(catcher.hasMessage({"line 12: l="})) << catcher.allMessages();

    // Seven is the default and appears nowhere in the file, so it can only come back for "maybe",
    // the one word here that has no meaning as a switch.
    struct NumberCase {
        const char* key;
        float read;
    } numberCases[] = {{"a", 0.0f}, {"b", 1.0f}, {"j", 0.5f}, {"m", 1.0f}, {"i", -2.0f}, {"k", 7.0f}};
    for (const NumberCase& c : numberCases)
        EXPECT_FLOAT_EQ(config.find(c.key)->switchNumber(7.0f), c.read) << c.key;
}

TEST_F(HoConfigurationTest, ZeroByteEndsTheText)
{
    HoConfiguration config("broken.cfg");
    // The length has to be given: built from the literal alone, the string would end at the zero
    // byte. Four bytes for each of the three settings and one for the zero make 13.
    loadText(config, std::string("a=1\nb=2\n\0c=3\n", 13));
    EXPECT_EQ(config.values().count, 2);
    EXPECT_EQ(config.find("c"), nullptr);
}

TEST_F(HoConfigurationTest, SaveWritesWholeLinesAndReloads)
{
    const std::string path = pathOf("options.cfg");
    const std::string longText(1000, 'v');  // far past any fixed line buffer
    HoConfiguration config(path.c_str());
    config.add("music")->set("80");
    // An empty key is written as the bare text without "=", which loads back under the empty key.
    config.add("")->set("scene_a");
    config.add("path")->set(longText.c_str());
    // Each line break character becomes one blank, so "evil=1" stays part of the note and does not
    // come back as a setting of its own.
    config.add("note")->set("x\nevil=1\r");  // a line break cannot add a line
    ASSERT_TRUE(config.save());

    EXPECT_EQ(readFile(path), "music=80\nscene_a\npath=" + longText + "\nnote=x evil=1 \n");
    // Saving goes through a copy with this ending, which must be gone once it has taken the place
    // of the target.
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    HoConfiguration reloaded(path.c_str());
    ASSERT_TRUE(reloaded.load());
    ASSERT_EQ(reloaded.values().count, 4);
    EXPECT_EQ(reloaded.find("music")->asInt, 80);
    EXPECT_STREQ(reloaded.find("")->text(), "scene_a");
    EXPECT_EQ(std::string(reloaded.find("path")->text()), longText);
    EXPECT_STREQ(reloaded.find("note")->text(), "x evil=1 ");
    EXPECT_EQ(reloaded.find("evil"), nullptr);
}

TEST_F(HoConfigurationTest, SaveThatCannotWriteFails)
{
    HoConfiguration nowhere(pathOf("no_such_folder/options.cfg").c_str());
    nowhere.add("music")->set("1");
    EXPECT_FALSE(nowhere.save());

    // The target is a folder: the written copy cannot replace it.
    const std::string folderTarget = pathOf("taken");
    // The folder inside keeps the target from being empty, so it cannot simply be replaced by a
    // file. After the failure the target is still there and the copy has been removed.
    fs::create_directories(fs::path(folderTarget) / "inside");
    HoConfiguration blocked(folderTarget.c_str());
    blocked.add("music")->set("1");
    EXPECT_FALSE(blocked.save());
    EXPECT_TRUE(fs::is_directory(folderTarget));
    EXPECT_FALSE(fs::exists(folderTarget + ".tmp"));

    // Without a path there is nowhere to save to, which is a plain failure.
    HoConfiguration unnamed;
    EXPECT_FALSE(unnamed.save());
}

// The content-switch thread looks configurations up while the main thread may
// add to one (the texture list, for instance).
class HoConfigurationThreads : public HoConfigurationTest {};

TEST_F(HoConfigurationThreads, LookUpsWhileAnotherThreadAdds)
{
    constexpr int kAdded = 3000;
    HoConfiguration config;
    loadText(config, "startup=intro\n");
    std::atomic<bool> done{false};

    std::thread writer([&] {
        char key[32];
        char text[32];
        for (int i = 0; i < kAdded; ++i) {
            std::snprintf(key, sizeof key, "key_%d", i);
            std::snprintf(text, sizeof text, "%d", i);
            // The lock covers add and set together. If it were released between them, a look-up
            // could find the key while its number was still 0. The guard ends with each round, so
            // look-ups get their turn between additions.
            std::lock_guard guard(HoConfiguration::lock());
            config.add(key)->set(text);
        }
        // Set after the last addition, so the main thread keeps looking up for as long as values
        // are being added.
        done = true;
    });

    int wrong = 0;
    int lookUps = 0;
    char key[32];
    // At least 100 look-ups are made even if the writer finishes before this loop starts.
    while (!done || lookUps < 100) {
        int i = (lookUps * 7919) % kAdded;
        std::snprintf(key, sizeof key, "key_%d", i);
        // A key that is not found has just not been added yet and is no error; one that is found
        // must already hold its own number.
        if (const HoConfigurationValue* value = config.find(key))
            wrong += value->asInt != i;
        // This key was loaded before the thread started, so no addition may make it disappear, not
        // even for a moment.
        wrong += config.find("startup") == nullptr;
        ++lookUps;
    }
    // The values are read without the lock below, which is allowed only once the writer has ended.
    writer.join();

    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(config.values().count, kAdded + 1);
    EXPECT_EQ(config.find("key_2999")->asInt, 2999);
}
