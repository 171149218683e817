// Tests of the credits roll: the sheet's rows and gaps, runs of names set in
// rows of three, and the roll itself in a started content: placing, the
// reuse of the 50 line elements, pausing, the end event and re-entering.
#include "SpecialSceneWorld.h"

#include "Core/HoNameTable.h"
#include "MiniGames/ESceneCredits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// A title style "t" (bold, centred) and a names style "n" (left aligned),
// then the rows.
std::string sheet(const std::string& rows, bool withStyles = true)
{
    std::string styles = withStyles ? "<Styles>"
                                      "<Style ss:ID=\"t\"><Alignment ss:Horizontal=\"Center\"/><Font ss:Bold=\"1\"/></Style>"
                                      "<Style ss:ID=\"n\"><Alignment ss:Horizontal=\"Left\"/></Style>"
                                      "</Styles>"
                                    : "";
    return "<?xml version=\"1.0\"?>\n<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">" + styles +
           "<Worksheet><Table>\n" + rows + "</Table></Worksheet></Workbook>\n";
}

std::string row(const std::string& text, const char* style = nullptr)
{
    std::string cell = style != nullptr ? std::string("<Cell ss:StyleID=\"") + style + "\">" : "<Cell>";
    return "<Row>" + cell + "<Data ss:Type=\"String\">" + text + "</Data></Cell></Row>\n";
}

std::string names(int count)
{
    std::string rows;
    for (int i = 1; i <= count; ++i)
        rows += row("Name " + std::to_string(i), "n");
    return rows;
}

// One letter per line: C centre, L left, R right; a bold line is lower case.
std::string columns(const std::vector<CreditsEnty>& entries)
{
    std::string out;
    for (const CreditsEnty& entry : entries) {
        char c = entry.column < 0 ? 'L' : entry.column > 0 ? 'R' : 'C';
        out += entry.bold != 0 ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

class CreditsSheet : public testing::Test {
protected:
    bool parse(const std::string& text, int splitNumber = 10)
    {
        entries.clear();
        styles.clear();
        return ESceneCredits::parseSheet("credits.xml", text.data(), text.size(), splitNumber, entries, styles);
    }
    static void receive(const char* text, void* self, Strova*)
    {
        static_cast<CreditsSheet*>(self)->messages.emplace_back(text);
    }

    HoNameTable names_;
    HoNameTableScope scope_{&names_};
    HoMessageHookScope hook_{&CreditsSheet::receive, this};
    std::vector<CreditsEnty> entries;
    std::vector<CreditsStyle> styles;
    std::vector<std::string> messages;
};

} // namespace

TEST_F(CreditsSheet, LongRunsOfNamesAreSetInRowsOfThree)
{
    const std::string empty = "<Row/>\n";
    struct Case {
        std::string rows;
        const char* expected;
    } cases[] = {
        // Ten names stay one a row.
        {row("Cast", "t") + names(10) + empty, "c" "CCCCCCCCCC" "C"},
        // Eleven: centre, left, right from the first name on; the last row
        // of two shows its names at the right and the left.
        {row("Cast", "t") + names(11) + empty, "c" "CLRCLRCLRRL" "C"},
        // Without the empty row the last row stays centre and left.
        {row("Cast", "t") + names(11), "c" "CLRCLRCLRCL"},
        // A centred title ends a run like an empty row does.
        {names(11) + row("Thanks", "t"), "CLRCLRCLRRL" "c"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(parse(sheet(c.rows)));
        EXPECT_EQ(columns(entries), c.expected) << c.rows;
    }
    ASSERT_TRUE(parse(sheet(names(4)), 3));
    EXPECT_EQ(columns(entries), "CLRC") << "a split number of 3";
}

TEST_F(CreditsSheet, RowsGapsAndStyles)
{
    // "ss:Index" 5 after row 2 adds rows 3 and 4; an index on the first row
    // and one not ahead of the count are ignored.
    ASSERT_TRUE(parse(sheet("<Row ss:Index=\"7\"><Cell><Data>A</Data></Cell></Row>" + row("B", "n") +
                            "<Row ss:Index=\"5\"><Cell><Data>C</Data></Cell></Row>"
                            "<Row ss:Index=\"2\"><Cell><Data>D</Data></Cell></Row>")));
    ASSERT_EQ(entries.size(), 6u);
    const int rows[] = {1, 2, 3, 4, 5, 6};
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].row, rows[i]) << i;
    EXPECT_EQ(entries[2].text, nullptr);
    EXPECT_EQ(entries[3].text, nullptr);
    EXPECT_STREQ(entries[4].text, "C");
    EXPECT_STREQ(entries[0].style, "Default") << "a cell without a style";
    EXPECT_STREQ(entries[1].style, "n");

    // No style "Default" and no styles at all: centred in the normal look.
    ASSERT_TRUE(parse(sheet(row("Solo") + "<Row/>" + row("<![CDATA[In <data>]]>"), false)));
    EXPECT_EQ(columns(entries), "CCC");
    EXPECT_STREQ(entries[2].text, "In <data>");
    EXPECT_EQ(entries[1].text, nullptr) << "a row without a cell";
    EXPECT_TRUE(messages.empty());
}

TEST_F(CreditsSheet, HugeGapsAreCappedAndBrokenSheetsReported)
{
    ASSERT_TRUE(parse(sheet(row("A") + "<Row ss:Index=\"2000000000\"><Cell><Data>B</Data></Cell></Row>" + row("C"))));
    ASSERT_EQ(entries.size(), static_cast<size_t>(ESceneCredits::kMaxSheetRows));
    EXPECT_STREQ(entries.back().text, "B");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("rows past 65536"), std::string::npos) << messages[0];

    messages.clear();
    EXPECT_FALSE(parse("<Workbook>\n<Worksheet>\n</Workbook>"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Credits credits.xml, line 3"), std::string::npos) << messages[0];

    // Every content built from the sheet reads it again: told once a run.
    EXPECT_FALSE(parse("<Workbook>\n<Worksheet>\n</Workbook>"));
    ASSERT_TRUE(parse(sheet(row("A") + "<Row ss:Index=\"2000000000\"><Cell><Data>B</Data></Cell></Row>")));
    EXPECT_EQ(messages.size(), 1u) << messages.back();
}

namespace {

const char* kCreditsScene = "O e_credits_target\nW 100\nH 10\nX 1\nK 0 1024\nY 1\nK 0 1600\nZ 1\nK 0 7\n"
                            "O e_credits_title\nW 600\nH 40\nG 1 1 255 200 0 0 0 0 0 0 0 0\n"
                            "O e_credits_text\nW 600\nH 40\nG 1 1 255 255 255 0 0 0 0 0 0 0\n";

// Events count their calls; the set event keeps the last text it was given.
std::string creditsScript(const std::string& init)
{
    return "fun e_on_text_set %e %t {\n  add #sets 1\n  set #last_text %t\n}\n"
           "fun e_on_text_enter %e %t {\n  add #enters 1\n}\n"
           "fun e_on_text_leave %e %t {\n  add #leaves 1\n}\n"
           "fun e_on_end_credits {\n  add #ended 1\n}\n"
           "init {\n  set #sets 0\n  set #enters 0\n  set #leaves 0\n  set #ended 0\n" +
           init + "\n}\n";
}

struct CreditsWorld : SpecialSceneWorld {
    // A script given replaces the counting events; lazyLoad turns the
    // content's lazy loading on.
    explicit CreditsWorld(const std::string& sheetText, const std::string& init = "", bool withSheet = true,
                          const std::string& script = "", bool lazyLoad = false)
        : SpecialSceneWorld({{"credits", "ESceneCredits", kCreditsScene,
                              script.empty() ? creditsScript(init) : script}},
                            withSheet ? std::vector<std::pair<std::string, std::string>>{
                                            {"data/scenes/extras/credits/credits.xml", sheetText}}
                                      : std::vector<std::pair<std::string, std::string>>{},
                            [lazyLoad] {
                                if (lazyLoad)
                                    std::ofstream("data/game.cfg", std::ios::app) << "lazy_load=1\n";
                            })
    {
        credits = scene<ESceneCredits>("credits");
    }
    // Ticks until the end event was called count times (at most limit ticks);
    // returns the ticks taken.
    int tickUntilEnded(float count, int limit = 20000)
    {
        int ticks = 0;
        while (number(credits, "#ended") < count && ticks < limit) {
            credits->tick();
            ++ticks;
        }
        return ticks;
    }
    ESceneCredits* credits = nullptr;
};

} // namespace

TEST(ESceneCredits, RowsOfThreeArePlacedBesideTheCentre)
{
    CreditsWorld world(sheet(row("Cast", "t") + names(11) + "<Row/>"));
    ESceneCredits* credits = world.credits;
    ASSERT_NE(credits, nullptr);
    ASSERT_TRUE(credits->started()) << world.allMessages();
    ASSERT_EQ(credits->lineElementCount(), 13);
    EXPECT_EQ(SpecialSceneWorld::number(credits, "#sets"), 13);
    ESceneElement* title = credits->lineElement(0);
    EXPECT_STREQ(title->name, "e_credits_01");
    EXPECT_EQ(SpecialSceneWorld::text(title->text), "Cast");
    EXPECT_FLOAT_EQ(title->y.number, 1600) << "the first line starts at the target";
    EXPECT_FLOAT_EQ(title->z.number, 7);
    EXPECT_FLOAT_EQ(title->textColorG.number, 200.0f / 255.0f) << "the title look";
    EXPECT_FLOAT_EQ(title->height, 10) << "one line of the test font";

    // Names 1 to 3 share a row: centre, left, right, 300 apart; each row
    // is twice the line height plus 10 below the one before.
    struct Expected {
        int line;
        float x;
        float y;
    } expected[] = {{1, 1024, 1630}, {2, 724, 1630}, {3, 1324, 1630}, {4, 1024, 1660},
                    {10, 1324, 1720}, {11, 724, 1720}, {12, 1024, 1750}};
    for (const Expected& e : expected) {
        ESceneElement* line = credits->lineElement(e.line);
        EXPECT_FLOAT_EQ(line->x.number, e.x) << e.line;
        EXPECT_FLOAT_EQ(line->y.number, e.y) << e.line;
    }
    EXPECT_EQ(SpecialSceneWorld::text(credits->lineElement(12)->text), "(none)") << "the empty row";
}

TEST(ESceneCredits, MoreThanFiftyLinesRollThroughTheElementsAndEndOncePerEntry)
{
    CreditsWorld world(sheet(names(60)), "set #e_speed 25");
    ESceneCredits* credits = world.credits;
    ASSERT_NE(credits, nullptr);
    ASSERT_EQ(credits->lineElementCount(), 50);
    credits->onEnter();
    EXPECT_EQ(SpecialSceneWorld::number(credits, "#sets"), 100) << "start-up and entering place 50 each";

    world.tickUntilEnded(1);
    EXPECT_EQ(SpecialSceneWorld::number(credits, "#ended"), 1);
    EXPECT_EQ(SpecialSceneWorld::number(credits, "#sets"), 110) << "the last ten lines reused elements";
    EXPECT_EQ(world.messages.size(), 0u) << world.allMessages();
    // Every line entered the band and left it again.
    EXPECT_EQ(SpecialSceneWorld::number(credits, "#enters"), 60);
    EXPECT_EQ(SpecialSceneWorld::number(credits, "#leaves"), 60);
    for (int i = 0; i < 100; ++i)
        credits->tick();
    EXPECT_EQ(SpecialSceneWorld::number(credits, "#ended"), 1) << "once per entry";

    // Entering again restarts from the first line and ends again.
    credits->onEnter();
    EXPECT_EQ(SpecialSceneWorld::text(credits->lineElement(0)->text), "Name 1");
    EXPECT_FLOAT_EQ(credits->lineElement(0)->y.number, 1600);
    world.tickUntilEnded(2);
    EXPECT_EQ(SpecialSceneWorld::number(credits, "#ended"), 2);
}

TEST(ESceneCredits, PausedFromOneHalf)
{
    struct Case {
        const char* paused;
        bool stands;
    } cases[] = {{"0.5", true}, {"0.49", false}, {"\"yes\"", false}};
    for (const Case& c : cases) {
        CreditsWorld world(sheet(names(3)), std::string("set #e_paused ") + c.paused);
        ESceneCredits* credits = world.credits;
        ASSERT_NE(credits, nullptr);
        const float before = credits->lineElement(0)->y.number;
        credits->tick();
        EXPECT_EQ(credits->lineElement(0)->y.number == before, c.stands) << c.paused;
    }
}

TEST(ESceneCredits, AnEmptySheetEndsAtOnceAndAMissingOneNever)
{
    CreditsWorld empty(sheet(""));
    ASSERT_NE(empty.credits, nullptr);
    EXPECT_EQ(empty.credits->lineElementCount(), 0);
    empty.credits->tick();
    EXPECT_EQ(SpecialSceneWorld::number(empty.credits, "#ended"), 1);

    CreditsWorld missing("", "", false);
    ASSERT_NE(missing.credits, nullptr);
    EXPECT_FALSE(missing.credits->started());
    for (int i = 0; i < 5; ++i)
        missing.credits->tick();
    EXPECT_EQ(SpecialSceneWorld::number(missing.credits, "#ended"), 0);
    EXPECT_EQ(missing.credits->findElement("e_credits_01"), nullptr);
}

TEST_F(CreditsSheet, AStyleNamedTwiceCountsEachLineOnce)
{
    // A second "n" once counted every name twice, and the run's way back to
    // its first line went before the sheet's start.
    std::string text = sheet(row("Cast", "t") + names(11) + "<Row/>\n");
    const std::string twice = "<Style ss:ID=\"n\"><Alignment ss:Horizontal=\"Left\"/></Style>";
    text.insert(text.find("</Styles>"), twice);
    ASSERT_TRUE(parse(text));
    EXPECT_EQ(columns(entries), "c" "CLRCLRCLRRL" "C");
    ASSERT_TRUE(parse(text, 0));
    EXPECT_EQ(columns(entries).size(), 13u);
}

// `goto_clean` of the credits sets the sheet up again, as a load would.
TEST(ESceneCredits, ARebuildSetsTheSheetUpAgain)
{
    CreditsWorld world(sheet(row("Cast", "t") + names(2)));
    ASSERT_TRUE(world.credits->started()) << world.allMessages();
    SpecialSceneWorld::run(world.credits, "goto_clean credits");
    EXPECT_TRUE(world.credits->started()) << world.allMessages();
    ASSERT_EQ(world.credits->lineElementCount(), 3);
    EXPECT_TRUE(world.credits->elements().contains(world.credits->lineElement(0))) << "a line of the new layout";
}

// A line's event that rebuilds the credits (`goto_clean`) as their roll
// starts or moves leaves one roll laid out from the rebuilt scene: entries
// in order, one under the other from the target, and no line of the
// interrupted layout left behind. Entering or rolling, the rebuild's own
// start-up lays the roll out and the interrupted pass stops; at the
// content's start-up the rebuild leaves its roll to that start-up, which
// starts over. A mark of the game scene (which the rebuild leaves alone)
// makes it once; asked at every line, the rebuilds of a frame run out.
TEST(ESceneCredits, ARebuildFromASetEventLeavesOneRoll)
{
    const char* limit = "credits, line 3: goto_clean: credits was rebuilt 16 times in this frame already";
    enum class When { starting, entering, rolling };
    struct Case {
        const char* name;
        When when;
        const char* script;
        float asked;  // rebuilds the events asked for
        const char* message;
    } cases[] = {
        {"starting, once", When::starting,
         "fun e_on_text_set %e %t {\n  if ##asked < 1 {\n   add ##asked 1\n   goto_clean credits\n  }\n}\n", 1,
         nullptr},
        // 16 rebuilds, then the last roll's four lines each ask in vain.
        {"starting, at every line", When::starting,
         "fun e_on_text_set %e %t {\n  add ##asked 1\n  goto_clean credits\n}\n", 20, limit},
        {"entering", When::entering,
         "fun e_on_text_set %e %t {\n  if ##entering = 1 {\n   set ##entering 0\n   add ##asked 1\n"
         "   goto_clean credits\n  }\n}\n",
         1, nullptr},
        // The first line is inside the band at once: its enter event runs
        // in the first tick.
        {"rolling", When::rolling,
         "fun e_on_text_enter %e %t {\n  if ##asked < 1 {\n   add ##asked 1\n   goto_clean credits\n  }\n}\n"
         "init {\n  set #e_bottom_limit 2000\n}\n",
         1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreditsWorld world(sheet(row("One", "t") + row("Two", "t") + row("Three", "t") + row("Four", "t")), "", true,
                           c.script);
        ESceneCredits* credits = world.credits;
        ASSERT_NE(credits, nullptr);
        HoScene* game = world.content->globalScene();
        if (c.when == When::entering) {
            SpecialSceneWorld::run(game, "set ##entering 1");
            credits->onEnter();
        } else if (c.when == When::rolling) {
            credits->tick();
        }
        EXPECT_EQ(SpecialSceneWorld::number(game, "##asked"), c.asked);
        EXPECT_EQ(world.messages.size(), c.message != nullptr ? 1u : 0u) << world.allMessages();
        EXPECT_TRUE(c.message == nullptr || world.hasMessage(c.message)) << world.allMessages();
        ASSERT_TRUE(credits->started()) << world.allMessages();
        ASSERT_EQ(credits->lineElementCount(), 4);
        const char* texts[] = {"One", "Two", "Three", "Four"};
        for (int i = 0; i < 4; ++i) {
            ESceneElement* line = credits->lineElement(i);
            EXPECT_TRUE(credits->elements().contains(line)) << i;
            EXPECT_EQ(SpecialSceneWorld::text(line->text), texts[i]) << "entries in order, none skipped";
            EXPECT_FLOAT_EQ(line->y.number, 1600.0f + 30.0f * static_cast<float>(i)) << "placed, one under the other";
        }
        int lineElements = 0;
        for (ESceneElement* element : credits->elements())
            lineElements += std::strncmp(element->name, "e_credits_0", 11) == 0 ? 1 : 0;
        EXPECT_EQ(lineElements, 4) << "no line left over from the interrupted layout, drawn but never rolled";
    }
}

// A set event that rebuilds the credits as their roll of more lines than
// elements starts again: the rebuilt roll shows every line in turn and ends
// once its last line has left, untouched by the placing it interrupted.
TEST(ESceneCredits, ARebuildFromASetEventLeavesTheLongRollWhole)
{
    const std::string script = "fun e_on_text_set %e %t {\n  if ##entering = 1 {\n   set ##entering 0\n"
                               "   goto_clean credits\n  }\n}\n"
                               "fun e_on_end_credits {\n  add #ended 1\n}\n"
                               "init {\n  set #ended 0\n  set #e_speed 25\n}\n";
    CreditsWorld world(sheet(names(60)), "", true, script);
    ESceneCredits* credits = world.credits;
    ASSERT_NE(credits, nullptr);
    SpecialSceneWorld::run(world.content->globalScene(), "set ##entering 1");
    credits->onEnter();
    ASSERT_TRUE(credits->started()) << world.allMessages();

    std::set<std::string> shown;
    auto lastLine = [&]() -> ESceneElement* {
        for (int i = 0; i < credits->lineElementCount(); ++i) {
            ESceneElement* line = credits->lineElement(i);
            shown.insert(SpecialSceneWorld::text(line->text));
            if (SpecialSceneWorld::text(line->text) == "Name 60")
                return line;
        }
        return nullptr;
    };
    lastLine();
    for (int ticks = 0; SpecialSceneWorld::number(credits, "#ended") < 1 && ticks < 2000; ++ticks) {
        credits->tick();
        lastLine();
    }
    ASSERT_EQ(SpecialSceneWorld::number(credits, "#ended"), 1);
    for (int i = 1; i <= 60; ++i)
        EXPECT_EQ(shown.count("Name " + std::to_string(i)), 1u) << "Name " << i << " was never shown";
    ESceneElement* last = lastLine();
    ASSERT_NE(last, nullptr);
    const float lowerEdge = last->y.number + last->height / 2.0f;
    EXPECT_LT(lowerEdge, -10.0f) << "the end comes once the last line has left";
    EXPECT_GE(lowerEdge + 25.0f, -10.0f) << "and in the tick it left";
    EXPECT_TRUE(world.messages.empty()) << world.allMessages();
}

// A roll laid out after the content started (a `goto_clean`, a lazy load)
// waits for its script's init: the limits it sets hold, and its set events
// are heard from the first line.
TEST(ESceneCredits, ARollLaidOutLaterTakesItsInitsSettings)
{
    // The band reaches below the roll's start: every line enters at the
    // first tick. The default band ends at the screen's bottom, above it.
    const std::string init = "set #e_bottom_limit 2000";
    for (bool lazy : {false, true}) {
        SCOPED_TRACE(lazy ? "loaded lazily" : "rebuilt");
        CreditsWorld world(sheet(names(3)), init, true, "", lazy);
        ESceneCredits* credits = world.credits;
        ASSERT_NE(credits, nullptr);
        if (lazy)
            credits->load();
        else
            SpecialSceneWorld::run(credits, "goto_clean credits");
        ASSERT_TRUE(credits->started()) << world.allMessages();
        EXPECT_EQ(SpecialSceneWorld::number(credits, "#sets"), 3);
        credits->tick();
        EXPECT_EQ(SpecialSceneWorld::number(credits, "#enters"), 3);
        EXPECT_TRUE(world.messages.empty()) << world.allMessages();
    }
}
