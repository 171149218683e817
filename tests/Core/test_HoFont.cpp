// Fonts: the glyph-table format, the font list with its aliases, page names
// and font records in the resource cache.
#include "Core/HoFont.h"
#include "Core/HoFontGenerator.h"
#include "Core/HoFontGlyphTable.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Kit/KGraphic.h"
#include "Support/ArchiveFixtures.h"
#include "Support/FontFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how fonts get from text to memory: a glyph table is parsed from a header and glyph lines,
// a font list becomes numbered records and aliases, and page image names follow from counting up a
// number. The parser and list cases feed literal strings, while the loading cases first write
// files into a data folder and then go through the cache or straight to the loader. Messages land
// in one shared vector, so a test that counts them installs the hook and clears the vector first.
// In the fixture the scope takes the address of the name table, so the table must be declared
// before it.
class HoFontTest : public testing::Test {
protected:
    HoNameTable names;
    HoNameTableScope scope {&names};
};

std::vector<std::string> g_messages;
void collectMessage(const char* text, void*, Strova*) { g_messages.emplace_back(text); }

// The fixed name "t.ktext" is what the parser quotes in its messages, and the tests search for it
// there.
bool parse(const std::string& text, HoGlyphTable& table)
{
    return parseGlyphTable("t.ktext", text.c_str(), text.size(), table);
}

struct ListedFont {
    std::string name;
    int id, size, lineSpacing, aliasOf;
    bool operator==(const ListedFont&) const = default;
};

void PrintTo(const ListedFont& f, std::ostream* out)
{
    *out << "{" << f.name << " #" << f.id << " size " << f.size << " /" << f.lineSpacing << " =" << f.aliasOf << "}";
}

// Copies the fields out as values, so the result can be compared after the generator is gone.
std::vector<ListedFont> listFonts(const char* text)
{
    HoFontGenerator generator;
    generator.readFontList(text);
    std::vector<ListedFont> fonts;
    for (const HoFontGenerator::FontData* f : generator.fonts())
        fonts.push_back({f->name, f->id, f->size, f->lineSpacing, f->aliasOf});
    return fonts;
}

} // namespace

TEST_F(HoFontTest, GlyphTableExamples)
{
    HoGlyphTable table;
    // The header gives version 2, one page and one glyph line. The glyph line reads code 65, box
    // 0,0 to 9,15, advance 10, line height 16, page 0, offsets 0 and 1.
    ASSERT_TRUE(parse("%ktext 2 1 1\n65 0 0 9 15 10 16 0 0 1\n", table));
    ASSERT_EQ(table.glyphs.size(), 1u);
    const KGlyph& a = table.glyphs[0];
    EXPECT_EQ(a.code, 'A');
    EXPECT_EQ((std::vector<float>{a.x1, a.y1, a.x2, a.y2, a.advance}), (std::vector<float>{0, 0, 9, 15, 10}));
    EXPECT_EQ(a.page, 0);
    EXPECT_EQ(a.offsetX, 0);
    EXPECT_EQ(a.offsetY, 1);
    EXPECT_EQ(table.lineHeight, 16);
    EXPECT_EQ(table.pageCount, 1);

    // Blank lines and CR LF between glyph lines; values cut to 16 bits.
    ASSERT_TRUE(parse("%ktext 2 1 2 trailing words\r\n\r\n66 65537 0 1 1 2 12 0 0 0\r\n\n67 0 0 1 1 2 14 0 0 0", table));
    // Two glyphs, not three: the table from the parse before is replaced, not added to. The last
    // line counts although no line break ends it.
    ASSERT_EQ(table.glyphs.size(), 2u);
    // 65537 is 65536 + 1, so cutting it to 16 bits leaves 1.
    EXPECT_EQ(table.glyphs[0].x1, 1);
    EXPECT_EQ(table.glyphs[1].code, 'C');
    EXPECT_EQ(table.lineHeight, 14) << "the last line's height stands";

    HoMessageHookScope hook(collectMessage, nullptr);
    g_messages.clear();
    // Refused in turn: another version, a header without numbers, a wrong first character, a
    // missing glyph count (not taken from the next line) and a negative page count. The five
    // messages counted below make one for each.
    for (const char* refused : {"%ktext 1 1 1\n65 0 0 9 15 10 16 0 0 1\n", "%ktext", "#ktext 2 1 1\n",
                                "%ktext 2 1\n65 0 0 9 15 10 16 0 0 1\n", "%ktext 2 -1 1\n"})
        EXPECT_FALSE(parse(refused, table)) << refused;
    EXPECT_EQ(g_messages.size(), 5u);
    EXPECT_NE(g_messages[0].find("version 1"), std::string::npos) << g_messages[0];
}

TEST_F(HoFontTest, BadGlyphLinesAreSkippedWithAMessage)
{
    HoMessageHookScope hook(collectMessage, nullptr);
    g_messages.clear();
    HoGlyphTable table;
    // Skipped lines do not fail the parse, and neither does a file that ends early. The header
    // promises 9 glyph lines and 8 follow; the skipped six still count towards those 8.
    ASSERT_TRUE(parse("%ktext 2 2 9\n"
                      "65 0 0 1 1 2 10 0 0 0\n"        // line 2: good
                      "66 0 0 1\n"                     // line 3: too few numbers
                      "0 0 0 1 1 2 10 0 0 0\n"         // line 4: code point 0
                      "1114112 0 0 1 1 2 10 0 0 0\n"   // line 5: above U+10FFFF
                      "-3 0 0 1 1 2 10 0 0 0\n"        // line 6: negative
                      "68 0 0 1 1 2 10 2 0 0\n"        // line 7: page 2 of two pages
                      "69 0 0 1 1 2 10 -1 0 0\n"       // line 8: page -1
                      "70 0 0 1 1 2 10 1 0 0\n",       // line 9: good; one glyph line missing
                      table));
    std::vector<int> codes;
    for (const KGlyph& glyph : table.glyphs)
        codes.push_back(glyph.code);
    EXPECT_EQ(codes, (std::vector<int>{'A', 'F'}));
    ASSERT_EQ(g_messages.size(), 7u);
    for (int line = 3; line <= 8; ++line)
        EXPECT_NE(g_messages[size_t(line - 3)].find("t.ktext, line " + std::to_string(line)), std::string::npos)
            << g_messages[size_t(line - 3)];
    EXPECT_NE(g_messages[6].find("ends after 8 of its 9"), std::string::npos) << g_messages[6];

    // A line longer than 255 characters keeps its first 255; the rest is passed over.
    std::string longLine = "71 0 0 1 1 2 10 0 0 0" + std::string(300, ' ') + "99\n72 0 0 1 1 2 10 0 0 0\n";
    // The glyph takes 21 characters and 300 spaces follow, so the 99 lies past the cut at 255. It
    // must not be read as the start of a next line, which is why the second glyph is still 72.
    ASSERT_TRUE(parse("%ktext 2 1 2\n" + longLine, table));
    ASSERT_EQ(table.glyphs.size(), 2u);
    EXPECT_EQ(table.glyphs[1].code, 72);
}

TEST(HoFontPages, PageNumbersCountUp)
{
    struct Case {
        std::string path, next;
        bool advanced;
    };
    // The length limit applies to the new name: 253 letters and "_9.png" make 259 characters, and
    // going from 9 to 10 adds one more. The number in the last case is already beyond a signed
    // 64-bit integer.
    const Case cases[] = {
        {"data/texts/font_3_0.png", "data/texts/font_3_1.png", true},
        {"data/texts/font_3_9.png", "data/texts/font_3_10.png", true},
        {"x.png", "x2.png", true},                        // no number counts as 1
        {"data/texts/font_4", "data/texts/font_5", true},  // no extension
        {"data.v2/font_1_7", "data.v2/font_1_8", true},    // a dot in a folder is no extension
        {std::string(250, 'a') + "_9.png", std::string(250, 'a') + "_10.png", true},
        {std::string(253, 'a') + "_9.png", std::string(253, 'a') + "_9.png", false}, // 260 characters: too long
        {"f_9999999999999999999.png", "f_9999999999999999999.png", false},
    };
    for (const Case& c : cases) {
        // The function edits its argument in place, so it gets a copy. When it returns false the
        // path must be unchanged.
        std::string path = c.path;
        EXPECT_EQ(advancePageNumber(path), c.advanced) << c.path;
        EXPECT_EQ(path, c.next);
    }
}

TEST_F(HoFontTest, FontListNamesSizesAndAliases)
{
    struct Case {
        const char* list;
        std::vector<ListedFont> fonts;
    };
    // Size defaults to 10 and line spacing to 0; a size that is no number keeps the default. An
    // alias takes both from its target unless it gives its own: in "A/3 =1/5 =1" font 2 has
    // spacing 5 and font 3 has 3. Ids count from 1, and "=1 A" shows that an alias with no target
    // yet still uses up its id, while "=x" uses none.
    const Case cases[] = {
        {"Arial=24/2\n=1\n", {{"Arial", 1, 24, 2, -1}, {"Arial", 2, 24, 2, 1}}},
        {"; comment Arial", {{"comment", 1, 10, 0, -1}, {"Arial", 2, 10, 0, -1}}},
        {"=x A\n", {{"A", 1, 10, 0, -1}}},
        {"A/3 =1/5 =1", {{"A", 1, 10, 3, -1}, {"A", 2, 10, 5, 1}, {"A", 3, 10, 3, 1}}},
        {"A=big B=12", {{"A", 1, 10, 0, -1}, {"B", 2, 12, 0, -1}}},
        {"=1 A", {{"A", 2, 10, 0, -1}}}, // an alias of a font not yet read copies nothing
        // An alias of an alias reads the files of the font they both copy.
        {"A =1 =2", {{"A", 1, 10, 0, -1}, {"A", 2, 10, 0, 1}, {"A", 3, 10, 0, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listFonts(c.list), c.fonts) << c.list;
}

TEST_F(HoFontTest, GeneratedFontsShareTheTablesOfTheirTargets)
{
    fixtures::DataFolder folder;
    EArray<HoFont*, 0> table;
    {
        HoResourceManager cache;
        HoFontGenerator generator;
        generator.generate(cache, 2, table);
        EXPECT_EQ(table.size(), 0) << "no font list, no fonts";

        fixtures::writeFile(folder / "data/texts/fonts.cfg", "Arial=24/2\n=1\n");
        fontfixture::writeFont(folder.path(), 1);
        // The same generator and array are used again, so the list is looked for anew on this
        // call.
        generator.generate(cache, 2, table);
        // The array is indexed by font id. Ids start at 1, so slot 0 stays null, and the alias in
        // slot 2 holds the same record as slot 1 instead of a second one.
        ASSERT_EQ(table.size(), 3);
        EXPECT_EQ(table[0], nullptr);
        HoFont* font = table[1];
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(table[2], font);
        EXPECT_STREQ(font->path(), "data/texts/font_1.ktext");
        EXPECT_STREQ(font->firstPage(), "data/texts/font_1_0.png");
        EXPECT_EQ(font->size(), 24);
        EXPECT_EQ(font->lineSpacing(), 2);
        EXPECT_EQ(font->text(), nullptr) << "not loaded before it is acquired";

        // Acquiring loads the glyphs and pages, and the matching release unloads them. The text
        // pointer is for use between the two.
        cache.acquire(font);
        KTrueText* text = font->text();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->glyphCount(), 4);
        EXPECT_EQ(text->getHeight(), fontfixture::kLineHeight);
        EXPECT_EQ(text->getLineSpacing(), 2);
        ASSERT_NE(text->getPage(1), nullptr);
        EXPECT_EQ(text->getPage(1)->getWidth(), fontfixture::kPageWidths[1]);
        cache.release(font);
        EXPECT_EQ(font->text(), nullptr);

        EXPECT_STREQ(HoFontGenerator::pageExtension(0), "dds");
        EXPECT_STREQ(HoFontGenerator::pageExtension(4), "tga");
    }
}

TEST_F(HoFontTest, PagesLoadUntilOneIsMissing)
{
    fixtures::DataFolder folder;
    // All pages share the same image bytes, since the test looks at which pages are present and
    // not at what they show.
    std::vector<uint8_t> png = fontfixture::pagePng(0);
    for (const char* page : {"x_0.png", "x_1.png", "x_2.png"})
        fontfixture::writeBytes(folder / page, png.data(), png.size());
    fixtures::writeFile(folder / "three.ktext", "%ktext 2 3 1\n65 0 0 1 1 2 10 2 0 0\n");
    // Same glyph line as in three.ktext, but a fourth page is asked for and x_3.png does not exist
    // yet.
    fixtures::writeFile(folder / "four.ktext", "%ktext 2 4 1\n65 0 0 1 1 2 10 2 0 0\n");
    fixtures::writeFile(folder / "many.ktext", "%ktext 2 17 0\n");

    KTrueText text;
    EXPECT_TRUE(loadGlyphTable(text, "three.ktext", "x_0.png"));
    for (int page = 0; page < 3; ++page)
        EXPECT_NE(text.getPage(page), nullptr) << page;
    EXPECT_TRUE(text.hasGlyph('A'));

    HoMessageHookScope hook(collectMessage, nullptr);
    g_messages.clear();
    EXPECT_FALSE(loadGlyphTable(text, "four.ktext", "x_0.png"));
    // A failed load does not leave the font without pages: those before the missing one can still
    // be read.
    EXPECT_NE(text.getPage(2), nullptr);
    EXPECT_EQ(text.getPage(3), nullptr);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("x_3.png"), std::string::npos) << g_messages[0];

    // Adds x_3 to x_15, which makes 16 pages with indexes 0 to 15. The table asks for 17, so the
    // load reports failure with page 15 in place.
    for (int page = 3; page < 16; ++page) {
        std::string name = "x_" + std::to_string(page) + ".png";
        fontfixture::writeBytes(folder / name, png.data(), png.size());
    }
    EXPECT_FALSE(loadGlyphTable(text, "many.ktext", "x_0.png")) << "a font has 16 pages at most";
    EXPECT_NE(text.getPage(15), nullptr);
}

TEST_F(HoFontTest, ABadTableLeavesAnEmptyFontToTryAgain)
{
    fixtures::DataFolder folder;
    fixtures::writeFile(folder / "data/texts/font_8.ktext", "%ktext 1 1 1\n65 0 0 1 1 2 10 0 0 0\n");
    HoResourceManager cache;
    HoFont* font = cache.getFont("data/texts/font_8.ktext");
    // The file exists but its version is refused. The font then has a text object with no glyphs,
    // so measuring a string gives 0, and it does not count as loaded.
    cache.acquire(font);
    ASSERT_NE(font->text(), nullptr);
    EXPECT_EQ(font->text()->glyphCount(), 0);
    EXPECT_EQ(font->text()->getStringWidth("A"), 0);
    EXPECT_FALSE(font->isLoaded()) << "the next acquisition reads it again";

    // A record is handed out even for a file that does not exist. Acquiring it leaves the text
    // null, unlike the refused table above, so code that draws must allow for both.
    HoFont* missing = cache.getFont("data/texts/font_9.ktext");
    cache.acquire(missing);
    EXPECT_EQ(missing->text(), nullptr) << "no file: nothing to draw with";
}
