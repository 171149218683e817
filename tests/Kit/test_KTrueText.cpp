// Bitmap-font text: what is measured, how it wraps, and where it is drawn.
#include "KDrawingFixture.h"

#include "Kit/KTrueText.h"
#include "Support/FontFixtures.h"

#include <string>
#include <vector>

namespace {

// The fixture font with its glyphs; pages only when asked for (they need a window).
std::unique_ptr<KTrueText> makeFont(bool withPages)
{
    // Glyphs and line height are enough for measuring and wrapping, so the layout tests can do
    // without pages.
    auto font = std::make_unique<KTrueText>();
    font->setDefaultEncoding(KTextFace::kUtf8);
    font->setGlyphs(fontfixture::glyphs());
    font->setLineHeight(fontfixture::kLineHeight);
    // With withPages false the condition fails at once and no picture is created.
    for (int page = 0; withPages && page < 2; ++page) {
        auto picture = std::make_unique<KGraphic>();
        std::vector<uint8_t> pixels = fontfixture::whitePixels(fontfixture::kPageWidths[page], fontfixture::kPageHeight);
        picture->makePictureFromPixels(pixels.data(), fontfixture::kPageWidths[page], fontfixture::kPageHeight, false,
                                       true);
        font->setPage(page, std::move(picture));
    }
    return font;
}

// Turns the laid-out lines back into strings. begin and end are byte offsets into the text, so
// blanks and breaks dropped at a wrap lie between two lines and show up in neither.
std::vector<std::string> wrappedLines(const KTrueText& font, const std::string& text, float width, bool breakLong)
{
    std::vector<std::string> lines;
    for (const KTextLine& line : font.layoutLines(text.c_str(), width, 0, breakLong))
        lines.push_back(text.substr(size_t(line.begin), size_t(line.end - line.begin)));
    return lines;
}

using KTrueTextDrawing = KDrawingTest;

} // namespace

TEST(KTrueTextLayout, WidthsFollowTheRules)
{
    auto font = makeFont(false);
    struct Case {
        const char* text;
        float spacing;
        float width;
    };
    // A advances by 5, B by 7 and the blank by 3. "A B" with spacing 1 is 5 + 1 + 3 + 1 + 7 = 17,
    // and "A?B" is 5 + 1 + 7 = 13, since the unknown character adds neither width nor a gap.
    const Case cases[] = {
        {"AB", 0, 12},      {"AB", 2, 14},   // spacing between glyphs only
        {"A B", 1, 17},                      // a blank is a glyph like any other
        {"A?B", 1, 13},                      // no glyph: no room, no spacing
        {"A\nB", 0, 12},                     // control codes take no room on one line
        {"", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font->getStringWidth(c.text, c.spacing), c.width) << c.text;
    EXPECT_EQ(font->getStringWidth(nullptr), 0);
    // The width is divided by the UI scale: 5 / 0.5 is 10 for the A, and 12 / 0.5 is 24 for the
    // line below.
    EXPECT_EQ(font->getCharsWidth("AB", 1, 0, 0.5f), 10) << "one character, on a screen of UI scale 0.5";
    EXPECT_EQ(font->getStringWidth("AB", 0, 0.5f), 24) << "a whole line at UI scale 0.5";
    // A char16_t literal ends in a two-byte zero, which the UTF-16 reading needs to find the end.
    const char16_t wide[] = u"AB";
    EXPECT_EQ(font->getStringWidth(reinterpret_cast<const char*>(wide), 0, 1, 3), 12)
        << "read as UTF-16 whatever the font's own encoding";
    EXPECT_EQ(font->getHeight(), 10);
}

TEST(KTrueTextLayout, WrapsAtBlanksAndBreaks)
{
    auto font = makeFont(false);
    struct Case {
        const char* text;
        float width;
        bool breakLong;
        std::vector<std::string> lines;
    };
    // "AA" is exactly 10 wide and still fits a width of 10, while "BB" at 14 does not fit and
    // overflows on a line of its own. A carriage return with a line feed is one break. With
    // breakLong, "AAAA" splits after two letters, as three would need 15 of the 12. In "B AAAA"
    // the wrap at the blank comes first and the long word is split after that.
    const Case cases[] = {
        {"AA BB", 100, false, {"AA BB"}},
        {"AA BB", 10, false, {"AA", "BB"}},
        {"AA   BB", 12, false, {"AA", "BB"}},       // blanks at the wrap go
        {"  AA ", 100, false, {"  AA"}},            // leading blanks stay, trailing go
        {"A\nB", 100, false, {"A", "B"}},
        {"A\r\nB\rA", 100, false, {"A", "B", "A"}},
        {"A\n", 100, false, {"A", ""}},
        {"A\n\nB", 100, false, {"A", "", "B"}},
        {"   ", 100, false, {""}},
        {"", 100, false, {}},
        {"AAAA", 12, false, {"AAAA"}},              // too long: alone, overflowing
        {"AAAA", 12, true, {"AA", "AA"}},
        {"B AAAA", 12, true, {"B", "AA", "AA"}},
        {"AA", 0, true, {"A", "A"}},                // at least one character a line
    };
    // PrintToString shows the line breaks of a failing case as escapes.
    for (const Case& c : cases)
        EXPECT_EQ(wrappedLines(*font, c.text, c.width, c.breakLong), c.lines) << testing::PrintToString(c.text);

    font->setLineSpacing(4);
    // At width 12 each word gets its own line. The line spacing of 4 falls between lines and not
    // after the last, so the height is 38.
    EXPECT_EQ(font->getMultilineHeight("AA BB AA", 0, 12), 3 * 10 + 2 * 4);
    // No lines means no height, without a spacing subtracted from it.
    EXPECT_EQ(font->getMultilineHeight("", 0, 12), 0);
    EXPECT_EQ(font->getMultilineHeight("AA BB AA", 0, 12, 0, 20), 3 * 20 + 2 * 4) << "a line height of the caller's";
}

TEST(KTrueTextLayout, GlyphsOutOfRangeAreLeftOut)
{
    KTrueText font;
    std::vector<KGlyph> glyphs = fontfixture::glyphs();
    // 0x110000 is one past the last Unicode code point, and the next entry has a negative code. D
    // and E have good codes but name pages 16 and -1, which do not exist, and setPage refuses 16
    // as well.
    glyphs.push_back({0x110000, 0, 0, 1, 1, 2, 0, 0, 0});
    glyphs.push_back({-5, 0, 0, 1, 1, 2, 0, 0, 0});
    glyphs.push_back({'D', 0, 0, 1, 1, 2, 16, 0, 0});
    glyphs.push_back({'E', 0, 0, 1, 1, 2, -1, 0, 0});
    EXPECT_EQ(font.setGlyphs(glyphs), 4);
    EXPECT_TRUE(font.hasGlyph('A'));
    EXPECT_FALSE(font.hasGlyph('D'));
    EXPECT_FALSE(font.hasGlyph('E'));
    EXPECT_FALSE(font.setPage(16, std::make_unique<KGraphic>()));
}

TEST_F(KTrueTextDrawing, GlyphsLandWhereTheyAreMeasured)
{
    auto font = makeFont(true);
    font->setColor(1, 0, 0, 1);
    font->drawStringFromLeft("AB C", 10, 20, 1);
    // A at 10..13; B at 10 + 5 + 1 = 16..21; the blank 24..26; C at 28..29, two lower.
    struct Probe {
        int x, y;
        Rgba colour;
    };
    // The probes sit on both sides of the glyph edges. A is 4 wide and 8 high, so x 13 and y 27
    // are its last column and row. Column 14 is the rest of its advance of 5, and column 15 is the
    // spacing.
    const Probe probes[] = {
        {10, 20, kRed}, {13, 27, kRed}, {14, 20, kBlack}, {15, 27, kBlack}, {16, 20, kRed}, {21, 27, kRed},
        {22, 24, kBlack}, {25, 24, kBlack}, {28, 21, kBlack}, {28, 22, kRed}, {29, 29, kRed}, {30, 25, kBlack},
        {10, 28, kBlack}, {9, 20, kBlack},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(colourNear(pixel(p.x, p.y), p.colour)) << p.x << ", " << p.y;
    // A and B share a page and C is on the other, so the glyphs are drawn together page by page
    // and not one at a time.
    EXPECT_EQ(KGraphic::drawCallCount(), 2) << "one draw per page";
}

TEST_F(KTrueTextDrawing, MultilineAlignsEachLine)
{
    // Right alignment starts at 39 - 27 = 12 and 39 - 7 = 32. Centred, the 29 pixels between 10
    // and 39 leave 2 and 22 free, and half of that gives 11 and 21. The unknown alignment 300 is
    // drawn like the centred one.
    struct Case {
        int alignment;
        int firstLineX, secondLineX;
    };
    // Box 10..39; "AA BB" is 27 wide, "B" 7.
    const Case cases[] = {{KTrueText::kAlignLeft, 10, 10}, {KTrueText::kAlignRight, 12, 32},
                          {KTrueText::kAlignCenter, 11, 21}, {300, 11, 21}};
    for (const Case& c : cases) {
        // Text of the case before must be gone here: left alignment paints x 10 to 13, and the
        // right-aligned case expects black at 11.
        window->setWorldView(0, 0, 0, 1, true);
        auto font = makeFont(true);
        // Line height 10 plus spacing 3 puts the top of the second line at 50 + 13 = 63, so row 62
        // is still in the gap.
        font->setLineSpacing(3);
        font->setColor(0, 1, 0, 1);
        font->drawMultiline("AA BB\nB", 10, 39, 50, c.alignment);
        EXPECT_TRUE(colourNear(pixel(c.firstLineX, 50), kGreen)) << c.alignment;
        EXPECT_TRUE(colourNear(pixel(c.firstLineX - 1, 50), kBlack)) << c.alignment;
        EXPECT_TRUE(colourNear(pixel(c.secondLineX, 63), kGreen)) << c.alignment << ": second line 13 lower";
        EXPECT_TRUE(colourNear(pixel(c.secondLineX - 1, 63), kBlack)) << c.alignment;
        EXPECT_TRUE(colourNear(pixel(c.secondLineX, 62), kBlack)) << c.alignment;
    }
}

TEST_F(KTrueTextDrawing, CountsMissingPagesAndBlending)
{
    auto font = makeFont(true);
    font->setPage(1, nullptr); // C's page is gone: C draws nothing but keeps its room
    font->setColor(1, 0, 0, 1);
    // C would start at 10 + 5 = 15, which is why that pixel has to stay black.
    font->drawStringFromLeft("ACB", 10, 10);
    EXPECT_TRUE(colourNear(pixel(15, 15), kBlack));
    EXPECT_TRUE(colourNear(pixel(18, 15), kRed)) << "B after A's and C's advances";

    // B would cover x 16, so black there shows that the count stopped the drawing.
    font->drawStringFromLeft("AB", 10, 30, 0, 1); // only the first character
    EXPECT_TRUE(colourNear(pixel(11, 32), kRed));
    EXPECT_TRUE(colourNear(pixel(16, 32), kBlack));

    // The box is 2 wide and A needs 5, so each A gets its own line. The count of 2 is used up by
    // the first A and the blank, which leaves nothing for the line at y 60.
    font->drawMultiline("A A", 10, 12, 50, KTrueText::kAlignLeft, 0, -1, false, 2); // "A", then a line with nothing yet
    EXPECT_TRUE(colourNear(pixel(11, 52), kRed));
    EXPECT_TRUE(colourNear(pixel(11, 62), kBlack));

    // Blend mode 2 adds: red over blue becomes magenta.
    KGraphic blue;
    makeSolid(blue, kBlue);
    // The blue area has to lie under the letter drawn at 70, 10. Over black, adding would give the
    // same red as plain drawing.
    blue.blitRect(0, 0, 1, 1, 60, 0, 100, 40);
    font->setBlendMode(2);
    font->drawStringFromLeft("A", 70, 10);
    EXPECT_TRUE(colourNear(pixel(71, 12), Rgba {255, 0, 255, 255}));
}

TEST_F(KTrueTextDrawing, QuadsAndCallbacksFollowThePen)
{
    auto font = makeFont(true);
    font->setColor(1, 1, 1, 1);
    // "AB" is 12 x 10; stretched into a 24 x 20 quad everything doubles.
    const float quad[8] = {10, 10, 34, 10, 34, 30, 10, 30};
    // The corners run from top left clockwise. At double size A covers x 10 to 17 and y 10 to 25,
    // columns 18 and 19 are its gap, and B starts at 10 + 2 * 5 = 20.
    font->drawStringInQuad("AB", quad, 0, true);
    EXPECT_TRUE(colourNear(pixel(10, 10), kWhite));
    EXPECT_TRUE(colourNear(pixel(17, 25), kWhite));
    EXPECT_TRUE(colourNear(pixel(18, 12), kBlack)) << "the gap after A, doubled";
    EXPECT_TRUE(colourNear(pixel(20, 12), kWhite));
    EXPECT_TRUE(colourNear(pixel(17, 26), kBlack));

    // Unstretched in a quad of its own size it lands as drawn from the left.
    const float same[8] = {60, 10, 72, 10, 72, 20, 60, 20};
    font->drawStringInQuad("AB", same);
    EXPECT_TRUE(colourNear(pixel(60, 10), kWhite));
    EXPECT_TRUE(colourNear(pixel(64, 12), kBlack));
    EXPECT_TRUE(colourNear(pixel(65, 17), kWhite));

    struct Seen {
        std::vector<std::vector<float>> cells, carets;
    } seen;
    // The lambda captures nothing and reaches the record through the user pointer. Calls that are
    // not for the caret count as character cells.
    auto callback = [](int kind, float x1, float y1, float x2, float y2, void* user) {
        auto& s = *static_cast<Seen*>(user);
        (kind == KTrueText::kCallbackCaret ? s.carets : s.cells).push_back({x1, y1, x2, y2});
    };
    // The offsets 2 and 1 move the pen to 12, 51. A's cell is its advance of 5, then comes the
    // spacing of 1, so B's cell runs from 18 to 25. The caret before character 1 is a line without
    // width at x 18.
    font->drawStringWithCallback("AB", 10, 50, 100, 70, 2, 1, 1, 1, callback, &seen);
    EXPECT_EQ(seen.cells, (std::vector<std::vector<float>>{{12, 51, 17, 61}, {18, 51, 25, 61}}));
    EXPECT_EQ(seen.carets, (std::vector<std::vector<float>>{{18, 51, 18, 61}}));
    EXPECT_TRUE(colourNear(pixel(12, 51), kWhite));
    // Cleared so that the next check sees just the caret of the second call.
    seen = {};
    // Caret position 9 is past the two characters, so it lands at 25, the end of B's advance, with
    // no spacing added.
    font->drawStringWithCallback("AB", 10, 50, 100, 70, 2, 1, 1, 9, callback, &seen);
    EXPECT_EQ(seen.carets, (std::vector<std::vector<float>>{{25, 51, 25, 61}})) << "past the end: after the text";
}
