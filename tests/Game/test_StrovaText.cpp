// The engine's text: character sets, the localization table in both forms,
// fonts by id, and text drawn at the UI scale, read back from the screen.
#include "Core/EArchiveResourceLoader.h"
#include "Core/HoMessages.h"
#include "Core/HoScreenMetrics.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Game/StrovaText.h"
#include "Kit/Base/KSystem.h"
#include "Kit/Base/KTextFace.h"
#include "Kit/KDrawingFixture.h"
#include "Kit/KTrueText.h"
#include "Support/ArchiveFixtures.h"
#include "Support/FontFixtures.h"
#include "Support/LeakChecks.h"
#include "Support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A window for drawing tests. What the system's windowing libraries allocate
// while it opens is theirs: the leak checker looks away meanwhile.
std::unique_ptr<KWindow> openWindow(const char* title, int width, int height)
{
#if STROVA_LEAK_CHECKS
    // The two calls must stay paired, with no return between them: the leak checker ignores what
    // this thread allocates until the matching enable, so an early exit would hide leaks in the
    // rest of the test.
    __lsan_disable();
#endif
    std::unique_ptr<KWindow> window = KWindow::create(title, width, height, false);
    // A failed creation is handed back as null, and the callers' ASSERT_NE turns it into a
    // readable failure.
    if (window)
        keepGraphicsDriverLoaded();
#if STROVA_LEAK_CHECKS
    __lsan_enable();
#endif
    return window;
}

// A game that draws into a window of the test's making.
class TextGame : public HoGame {
public:
    // The game owns the window from here on, so a test that still wants to draw or read pixels
    // takes the raw pointer before the move, and may use it only while the game lives.
    void adoptWindow(std::unique_ptr<KWindow> window) { window_ = std::move(window); }
};

// Base of the text tests. A test writes its files into the scratch folder first and then calls
// start(), because loading the engine is what reads them; a file written later counts only once
// the matching load method is called again.
class StrovaTextTest : public testing::Test {
protected:
    // The UI scale, the character setting and the archive loader are reached without the fixture's
    // objects and would outlive them, so a value left by one test would change the next one.
    void TearDown() override
    {
        uiScale() = 1;
        KTextFace::setCharacterSetting(0);
        EArchiveResourceLoader::deleteInstance();
    }

    // The game and its loaded engine, over the files written so far.
    void start()
    {
        // The engine is given a raw pointer to the game, so the game is made first.
        game = std::make_unique<TextGame>();
        game->setStatePath(folder / "state");
        engine = std::make_unique<Strova>(game.get());
        engine->load();
    }

    // Turns a null result into "(null)", so that a missing key can be told from a key whose text
    // is empty. It suits byte encodings only: UTF-16 text holds zero bytes, at which the string
    // would end, so such results are read through a cast instead.
    std::string text(const char* key, int encoding = KTextFace::kUtf8)
    {
        const char* found = engine->getLocalizedText(key, encoding);
        return found ? found : "(null)";
    }

    // The rows go in as they are, without escaping, which lets a test slip a foreign element such
    // as "<Other/>" between them.
    static std::string spreadsheet(const std::string& rows)
    {
        return "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>" + rows + "</Table></Worksheet></Workbook>\n";
    }
    // Without a text the row has a single cell, which is a different case from a second cell that
    // is empty.
    static std::string row(const std::string& key, const char* text = nullptr)
    {
        std::string cells = "<Cell><Data>" + key + "</Data></Cell>";
        if (text)
            cells += std::string("<Cell><Data>") + text + "</Data></Cell>";
        return "<Row>" + cells + "</Row>";
    }

    // Members are destroyed in reverse order: the engine goes before the game it points to, and
    // both before the folder their files are in.
    fixtures::DataFolder folder;
    std::unique_ptr<TextGame> game;
    std::unique_ptr<Strova> engine;
};

// The hook takes a plain function, which cannot capture a test's locals, so the messages are
// gathered in a global. It keeps what earlier tests left, hence the clear() before each use.
std::vector<std::string> g_messages;
void collectMessage(const char* text, void*, Strova*) { g_messages.emplace_back(text); }

} // namespace

TEST_F(StrovaTextTest, SpreadsheetRowsGiveTheTexts)
{
    fixtures::writeFile(folder / "data/texts/Localization.xml",
                        spreadsheet(row("title", "The Lantern Keeper") + row(";note", "a comment") + row("hint") +
                                    row("title", "a later duplicate") + "<Other/>" + row("", "empty key") +
                                    row("euro", "\xe2\x82\xac 5")));
    start();
    // Duplicates are counted although only the first is found: title, hint, the second title, the
    // empty key and euro make 5. The comment row and the foreign element are left out.
    EXPECT_EQ(engine->localization().size(), 5);
    EXPECT_EQ(text("title"), "The Lantern Keeper") << "the first duplicate wins";
    EXPECT_EQ(text(";note"), "(null)") << "a \";\" row is a comment";
    EXPECT_EQ(text("hint"), "") << "a row of one cell has the empty text";
    EXPECT_EQ(text(""), "empty key");
    EXPECT_EQ(text("never interned key"), "(null)");
    EXPECT_EQ(engine->getLocalizedText(nullptr, 1), nullptr);
    // The three UTF-8 bytes of the euro sign become the one byte 0x80 of the Windows code page.
    EXPECT_EQ(text("euro", KTextFace::kAnsi), "\x80 5");
    // The string built from this pointer reads up to a 16-bit zero, so the converted text has to
    // end in a whole one and not in a single zero byte.
    const char* wide = engine->getLocalizedText("euro", KTextFace::kUtf16);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), u"\u20ac 5");
}

TEST_F(StrovaTextTest, SimpleFormAndWhichFileIsRead)
{
    const std::string simple = "<LOCALIZATION>"
                               "<TEXT><TEXT_KEY>title</TEXT_KEY><TEXT_VALUE>From the simple form</TEXT_VALUE></TEXT>"
                               "<TEXT><TEXT_KEY>;skip</TEXT_KEY><TEXT_VALUE>x</TEXT_VALUE></TEXT>"
                               "<TEXT><TEXT_VALUE>no key</TEXT_VALUE></TEXT>"
                               "<TEXT><TEXT_KEY>bare</TEXT_KEY></TEXT>"
                               "<TEXT><TEXT_KEY>title</TEXT_KEY><TEXT_VALUE>later</TEXT_VALUE></TEXT>"
                               "</LOCALIZATION>";
    fixtures::writeFile(folder / "Localization.loc", simple);
    start();
    // Of the five entries, the one with a ";" key and the one without a key are dropped; the two
    // titles and "bare" remain.
    EXPECT_EQ(engine->localization().size(), 3);
    EXPECT_EQ(text("title"), "From the simple form");
    EXPECT_EQ(text("bare"), "");
    EXPECT_EQ(text(";skip"), "(null)");

    // "Localization.xml" of the data folder comes before any ".loc".
    fixtures::writeFile(folder / "Localization.xml", spreadsheet(row("title", "From the spreadsheet")));
    // Loading again has to replace the table. As the first of two equal keys wins, rows merely
    // added behind the old ones would leave the old title in place.
    engine->loadLocalization();
    EXPECT_EQ(text("title"), "From the spreadsheet");
}

TEST_F(StrovaTextTest, BrokenXmlLeavesTheTableEmpty)
{
    fixtures::writeFile(folder / "data/texts/Localization.xml", "<Workbook>\n<Worksheet>\n<Table><Row>\n");
    // The hook is set before start(), since the table is read, and the error reported, during the
    // load.
    HoMessageHookScope hook(collectMessage, nullptr);
    g_messages.clear();
    start();
    EXPECT_EQ(engine->localization().size(), 0);
    EXPECT_EQ(text("title"), "(null)");
    ASSERT_EQ(g_messages.size(), 1u);
    // The text breaks off right after the third line's end, and the message names that third line,
    // not an empty fourth one.
    EXPECT_NE(g_messages[0].find("data/texts/Localization.xml, line 3"), std::string::npos) << g_messages[0];
}

TEST(StrovaLocalizationTable, BadTablesGiveAMessageOrTheReadableRows)
{
    // Unknown elements nested 20000 deep must be skipped without running out of stack, and the
    // entry that follows them must still be found.
    std::string nested;
    for (int i = 0; i < 20000; ++i)
        nested += "<x>";
    for (int i = 0; i < 20000; ++i)
        nested += "</x>";
    struct Case {
        std::string data;
        int line;  // of the message; 0 when the table reads
        std::vector<std::string> entries;  // "key=text"
    };
    // Broken input gives one message and no entries, while a well-formed document with a foreign
    // root is simply an empty table. In the spreadsheet case a row without cells gives nothing, an
    // empty first cell gives an empty key, and an empty second cell gives an empty text.
    const Case cases[] = {
        {"", 1, {}},
        {"<Workbook>\n<Worksheet>\n<Table><Row>\n", 3, {}},
        {"<LOCALIZATION>\n<TEXT><TEXT_KEY><![CDATA[title", 2, {}},
        {"<LOCALIZATION>\n<TEXT a=\"x><TEXT_KEY>k</TEXT_KEY></TEXT></LOCALIZATION>", 2, {}},
        {"<Other><TEXT><TEXT_KEY>k</TEXT_KEY></TEXT></Other>", 0, {}},
        {"<LOCALIZATION>" + nested + "<TEXT><TEXT_KEY>k</TEXT_KEY><TEXT_VALUE>v</TEXT_VALUE></TEXT></LOCALIZATION>",
         0, {"k=v"}},
        {"<Workbook><Worksheet><Table><Row/><Row><Cell/><Cell><Data>no key</Data></Cell></Row>"
         "<Row><Cell><Data>k</Data></Cell><Cell/></Row></Table></Worksheet></Workbook>",
         0, {"=no key", "k="}},
        {std::string("<LOCALIZATION><TEXT><TEXT_KEY>k</TEXT_KEY><TEXT_VALUE>a\0b</TEXT_VALUE></TEXT></LOCALIZATION>", 85),
         1, {}},
    };
    HoMessageHookScope hook(collectMessage, nullptr);
    for (const Case& c : cases) {
        // One hook serves the whole loop, so the count of one message holds only if each case
        // starts from an empty list.
        g_messages.clear();
        std::vector<std::string> entries;
        bool read = readLocalizationTable("t.xml", c.data.data(), c.data.size(),
                                          [&](const char* key, const char* text) {
                                              entries.push_back(std::string(key) + "=" + text);
                                          });
        // The nested case alone is over 140000 characters long; 60 are enough to recognise a case
        // in a failure.
        const std::string shown = c.data.substr(0, 60);
        EXPECT_EQ(read, c.line == 0) << shown;
        EXPECT_EQ(entries, c.entries) << shown;
        if (c.line > 0) {
            ASSERT_EQ(g_messages.size(), 1u) << shown;
            // Searching backwards from position 0 can match only at the very start, so this is a
            // "begins with" test.
            EXPECT_EQ(g_messages[0].rfind("Localization t.xml, line " + std::to_string(c.line) + ": ", 0), 0u)
                << g_messages[0];
        } else {
            EXPECT_TRUE(g_messages.empty()) << shown;
        }
    }
}

TEST_F(StrovaTextTest, CharacterSetsStopAtTheFirstMissingNumber)
{
    fixtures::writeFile(folder / "data/texts/Localization.cfg", "characters1=ab\xc3\xa9\ncharacters3=xyz\n");
    start();
    // Four bytes give three characters, because 0xC3 0xA9 is one code, 0xE9. The third list is not
    // read, as there is no second.
    EXPECT_EQ(KTextFace::characters(), (std::vector<uint32_t>{'a', 'b', 0xE9}));
    EXPECT_NE(KSystem::logText().find("Number of characters #1: 3"), std::string::npos);

    fixtures::writeFile(folder / "data/texts/Localization.cfg", "other=1\n");
    // The new result replaces the earlier three characters. From 0x20 to 0x7E there are 0x7E -
    // 0x20 + 1 = 95 codes.
    engine->loadCharacterSets();
    std::vector<uint32_t> printable = KTextFace::characters();
    ASSERT_EQ(printable.size(), 95u) << "printable ASCII when no list is given";
    EXPECT_EQ(printable.front(), uint32_t(' '));
    EXPECT_EQ(printable.back(), uint32_t('~'));
}

TEST_F(StrovaTextTest, FontsByIdAndTheHudFonts)
{
    fixtures::writeFile(folder / "data/game.cfg", "textures.atlas_format=PNG\nlocalization.charset=1\n"
                                                  "hud.inventory.font=2\n");
    fixtures::writeFile(folder / "data/texts/fonts.cfg", "Main=20 =1/4\n");
    fontfixture::writeFont(folder.path(), 1);
    start();
    // The count takes in id 0, so 3 means that the valid ids are 0, 1 and 2, and id 3 is already
    // past the end.
    EXPECT_EQ(engine->fontCount(), 3);
    KTrueText* font = engine->getFont(1);
    ASSERT_NE(font, nullptr) << "the HUD settings acquired it";
    EXPECT_EQ(engine->getFont(0), font) << "id 0 stands for 1";
    EXPECT_EQ(engine->getFont(2), font) << "an alias shares its target's record";
    // The 4 comes from the second entry, "=1/4", and it shows through font 1 as well because both
    // ids lead to one record.
    EXPECT_EQ(font->getLineSpacing(), 4) << "the last alias sets the shared record's spacing";
    EXPECT_EQ(font->getDefaultEncoding(), KTextFace::kUtf8) << "localization.charset=1";
    EXPECT_EQ(engine->getFont(3), nullptr);
    EXPECT_EQ(engine->getFont(-1), nullptr);

    // Four HUD settings held it; giving them back unloads it.
    for (int i = 0; i < 4; ++i)
        engine->useFont(1, false);
    // The inventory setting names id 2, yet four releases through id 1 are enough: uses are
    // counted on the shared record, not by id.
    EXPECT_EQ(engine->getFont(1), nullptr);
    engine->useFont(7, true); // no such font: nothing happens
}

TEST_F(StrovaTextTest, TransformRecordsBalance)
{
    start();
    engine->pushTranslate(1, 2);
    engine->beginUiScale();
    // The translation is one record and the UI scale bracket the other three; endUiScale() takes
    // off just its own, which leaves one for the first pop.
    EXPECT_EQ(engine->transformRecordCount(), 4);
    engine->endUiScale();
    engine->popTransform();
    engine->popTransform(); // one pop too many does nothing
    EXPECT_EQ(engine->transformRecordCount(), 0);
}

TEST(StrovaLocalizationThreads, EachThreadKeepsItsOwnConvertedText)
{
    fixtures::DataFolder folder;
    std::string rows;
    for (int i = 0; i < 8; ++i)
        rows += "<Row><Cell><Data>key" + std::to_string(i) + "</Data></Cell><Cell><Data>" +
                std::string(size_t(20 + i), char('a' + i)) + "</Data></Cell></Row>";
    fixtures::writeFile(folder / "data/texts/Localization.xml",
                        "<Workbook><Worksheet><Table>" + rows + "</Table></Worksheet></Workbook>");
    TextGame game;
    game.setStatePath(folder / "state");
    Strova engine(&game);
    engine.load();

    // Each thread converts its own keys and reads the result back after the
    // other had every chance to convert in between.
    std::atomic<int> mismatches {0};
    // The main thread reads keys 0 to 3 and the other one keys 4 to 7. Each text has its own
    // length and letter (key 5 is 25 times "f"), so a buffer shared between the threads would show
    // up as a wrong string.
    auto reader = [&](int first) {
        for (int round = 0; round < 2000; ++round) {
            int i = first + round % 4;
            const char* converted = engine.getLocalizedText(("key" + std::to_string(i)).c_str(), KTextFace::kUtf32);
            // Giving up the processor between converting and comparing widens the gap in which the
            // other thread could overwrite the result.
            std::this_thread::yield();
            std::u32string expected(size_t(20 + i), char32_t('a' + i));
            if (std::u32string(reinterpret_cast<const char32_t*>(converted)) != expected)
                ++mismatches;
        }
    };
    std::thread contentSwitch(reader, 4);
    reader(0);
    // The join comes before the count is read, and before the engine that the thread uses goes out
    // of scope.
    contentSwitch.join();
    EXPECT_EQ(mismatches.load(), 0);
    // There is no fixture here whose TearDown would do this.
    EArchiveResourceLoader::deleteInstance();
}

namespace {

// A 256 x 192 logical screen shown 1:1 in its window: logical units are pixels.
class StrovaTextDrawing : public StrovaTextTest {
protected:
    static constexpr int kWidth = 256, kHeight = 192;

    // When an ASSERT fails in here, googletest skips the test body but still runs TearDown, so the
    // tests can use window_ and font without checking them.
    void SetUp() override
    {
        fixtures::writeFile(folder / "data/game.cfg", "textures.atlas_format=png\nlocalization.charset=1\n");
        fixtures::writeFile(folder / "data/texts/fonts.cfg", "Main\n");
        fontfixture::writeFont(folder.path(), 1);
        start();
        std::unique_ptr<KWindow> window = openWindow("Strova text test", kWidth, kHeight);
        ASSERT_NE(window, nullptr) << "no OpenGL 3.3 window (run under xvfb-run)";
        // Taken before ownership moves to the game; it stays valid until TearDown resets the game.
        window_ = window.get();
        game->adoptWindow(std::move(window));
        game->info().wideScreenWidth = kWidth;
        game->info().screenHeight = kHeight;
        HoScreenMetrics& screen = screenMetrics();
        screen = HoScreenMetrics {kWidth, kHeight, kWidth / 2, kHeight / 2, kWidth, 0, 0};
        font = engine->getFont(1);
        ASSERT_NE(font, nullptr);
        clear();
    }
    void TearDown() override
    {
        // Engine first, as it points to the game; the window goes with the game. The screen
        // metrics are shared state like the UI scale, so they are put back too.
        engine.reset();
        game.reset();
        screenMetrics() = HoScreenMetrics();
        StrovaTextTest::TearDown();
    }

    // Called between the parts of a test, so that pixels of an earlier drawing can neither satisfy
    // nor spoil the next checks.
    void clear() { window_->setWorldView(0, 0, 0, 1, true); }

    // Reads the back buffer, so what was drawn can be checked without presenting a frame.
    Rgba pixel(int x, int y) { return backBufferPixel(*window_, x, y); }

    KWindow* window_ = nullptr;
    KTrueText* font = nullptr;
};

} // namespace

TEST_F(StrovaTextDrawing, UiScaleKeepsThePlaceAndEnlargesTheGlyphs)
{
    // At scale 1, "A" is its 4 x 8 block at (100, 100).
    engine->drawText(font, "AB", 100, 100, 1, 0, 0, 1);
    // The block's far corner is (100 + 4 - 1, 100 + 8 - 1) = (103, 107). Column 104 is the gap
    // before B, which starts 5 further on.
    EXPECT_TRUE(colourNear(pixel(100, 100), kRed));
    EXPECT_TRUE(colourNear(pixel(103, 107), kRed));
    EXPECT_TRUE(colourNear(pixel(104, 100), kBlack));
    EXPECT_TRUE(colourNear(pixel(100, 108), kBlack));

    // At 0.5 the same call puts an 8 x 16 block at the same place; B follows 10 further on.
    clear();
    // The scale divides: 1 / 0.5 = 2, so 4 x 8 becomes 8 x 16 and the far corner (107, 115). The
    // gap is doubled too, to columns 108 and 109.
    uiScale() = 0.5f;
    engine->drawText(font, "AB", 100, 100, 1, 0, 0, 1);
    EXPECT_TRUE(colourNear(pixel(100, 100), kRed));
    EXPECT_TRUE(colourNear(pixel(107, 115), kRed));
    EXPECT_TRUE(colourNear(pixel(108, 104), kBlack));
    EXPECT_TRUE(colourNear(pixel(100, 116), kBlack));
    EXPECT_TRUE(colourNear(pixel(99, 104), kBlack));
    EXPECT_TRUE(colourNear(pixel(111, 104), kRed)) << "B at 100 + 2 x 5";
    // drawText() opens and closes its own bracket; a record left on either the engine's or the
    // window's stack would shift whatever is drawn next.
    EXPECT_EQ(engine->transformRecordCount(), 0);
    EXPECT_EQ(window_->transformDepth(), 0);

    // The box centred on y = 60 at 0.5: one line of 10 glyph units is 20 high on the screen.
    clear();
    float height = engine->drawTextBoxCentered(font, "A", 2, 40, 80, 60, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0);
    EXPECT_EQ(height, 20);
    // The line is 5 x 2 = 10 wide, so it starts at 60 - 5 = 55. The glyph itself is 8 x 16 of that
    // and ends at (62, 65).
    EXPECT_TRUE(colourNear(pixel(55, 50), kGreen)) << "top at 60 - 10; 10 wide, centred in 40..80";
    EXPECT_TRUE(colourNear(pixel(62, 65), kGreen));
    EXPECT_TRUE(colourNear(pixel(55, 49), kBlack));
    EXPECT_TRUE(colourNear(pixel(54, 50), kBlack));

    // The clip the scene set is applied again inside the bracket.
    clear();
    // The scale is still 0.5 here. The glyph at (100, 100) lies wholly outside the 50 x 50 clip,
    // so any lit pixel would mean the clip was lost.
    engine->setClipState(true, 0, 0, 50, 50);
    engine->drawText(font, "A", 100, 100, 1, 0, 0, 1);
    EXPECT_TRUE(colourNear(pixel(101, 101), kBlack));
    engine->setClipState(false, 0, 0, 0, 0);
    // The window holds a clip of its own besides the state the engine remembers, so both are
    // lifted.
    window_->setClipRect(false, 0, 0, 0, 0);
}

TEST_F(StrovaTextDrawing, OutlinesAreOffsetCopies)
{
    // Outline only, one unit each way: the block grows by one pixel on every side.
    engine->drawTextOutlined(font, "A", 0, 0, 20.4f, 20.6f, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0);
    // The glyph covers x 20 to 23 and y 21 to 28; one more pixel on every side gives 19 to 24 and
    // 20 to 29, the corners checked here.
    EXPECT_TRUE(colourNear(pixel(19, 20), kBlue)) << "positions are rounded: (20, 21) less one";
    EXPECT_TRUE(colourNear(pixel(24, 29), kBlue));
    EXPECT_TRUE(colourNear(pixel(25, 29), kBlack));
    EXPECT_TRUE(colourNear(pixel(19, 19), kBlack));

    // Alignment 2 centres on x; other alignments draw nothing.
    clear();
    engine->drawTextOutlined(font, "A", 2, 2, 60, 20, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1);
    engine->drawTextOutlined(font, "A", 1, 0, 90, 20, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1);
    EXPECT_TRUE(colourNear(pixel(58, 20), kWhite)) << "5 wide, centred on 60: from 57.5, rounded";
    // Inside the block that would start at (90, 20), had alignment 1 drawn anything.
    EXPECT_TRUE(colourNear(pixel(91, 21), kBlack));

    // A thickness of 0 still draws a one-unit outline: 9 copies; 2 draws a two-unit one.
    clear();
    engine->drawTextBoxOutlined(font, "A", 0, 40, 80, 40, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, false);
    engine->drawTextBoxOutlined(font, "A", 0, 140, 180, 40, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, false);
    // The first box starts at x = 40 and its outline reaches 39; the second starts at 140 and
    // reaches 138.
    EXPECT_TRUE(colourNear(pixel(39, 39), kRed));
    EXPECT_TRUE(colourNear(pixel(38, 39), kBlack));
    EXPECT_TRUE(colourNear(pixel(138, 38), kRed));
    EXPECT_TRUE(colourNear(pixel(137, 38), kBlack));
}

TEST(StrovaDemoText, TheDemoFontDrawsTheDemoTexts)
{
    fixtures::DataFolder state;
    // The demo's data is read from its own folder, while the state path points into a scratch
    // folder.
    WorkingFolder demo{demoFolder()};
    TextGame game;
    game.setStatePath(state / "state");
    Strova engine(&game);
    engine.load();
    KTrueText* font = engine.getFont(1);
    ASSERT_NE(font, nullptr);
    // With an empty table the loop below would pass without checking a single glyph.
    ASSERT_GT(engine.localization().size(), 0);

    // Every character of every text has its glyph.
    for (const Strova::HoLocalizationEntry* entry : engine.localization()) {
        const char* text = engine.getLocalizedText(entry->key, font->getDefaultEncoding());
        uint32_t code;
        // decodeChar() returns how many bytes the character took, and the text moves on by that
        // much; zero or less ends the loop. The text must be decoded in the encoding it was
        // fetched in.
        for (int step; (step = KTextFace::decodeChar(text, font->getDefaultEncoding(), code)) > 0; text += step)
            EXPECT_TRUE(font->hasGlyph(code)) << entry->key << ": U+" << std::hex << code;
    }

    // The title lands inside the box it measures.
    std::unique_ptr<KWindow> window = openWindow("Strova demo text test", 640, 64);
    ASSERT_NE(window, nullptr) << "no OpenGL 3.3 window (run under xvfb-run)";
    KWindow* view = window.get();
    game.adoptWindow(std::move(window));
    view->setWorldView(0, 0, 0, 1, true);
    const char* title = engine.getLocalizedText("title", font->getDefaultEncoding());
    const float width = font->getStringWidth(title);
    engine.drawText(font, title, 8, 8, 1, 1, 1, 1);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(view->captureBackBuffer(rgba, w, h));
    int lit = 0, outside = 0, rightmost = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // One channel is enough, as the text is white on black. The threshold at half
            // brightness keeps faint edge pixels from counting as lit.
            if (rgba[(size_t(y) * size_t(w) + size_t(x)) * 4] < 128)
                continue;
            bool inside = x >= 8 && x < 8 + width && y >= 8 && y < 8 + font->getHeight();
            (inside ? lit : outside) += 1;
            rightmost = std::max(rightmost, x);
        }
    // A blank window would also have nothing outside the box, so a fair number of lit pixels is
    // required first.
    EXPECT_GT(lit, 1000);
    EXPECT_EQ(outside, 0);
    // Too small a measured width shows as pixels outside the box; this check catches one that is
    // too large.
    EXPECT_GT(rightmost, 8 + width - 6) << "the last glyph ends near the measured width";
}
