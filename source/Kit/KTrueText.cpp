/*
 * Turns encoded text into glyph positions, and those into textured quads. Characters are decoded
 * one at a time, looked up through layoutGlyph and stepped over by a Pen, which is the one place
 * that adds up advances and spacing, so measured and drawn widths agree. layoutLines cuts a text
 * into byte ranges, and the drawing calls hand such ranges, or the whole text, to drawRange. An
 * optional placer there bends each glyph rectangle into a quad. Glyphs, pages and encoding must be
 * set before a text is measured or drawn.
 */
#include "Kit/KTrueText.h"

#include "Kit/KBatch.h"
#include "Kit/KBlendMode.h"
#include "Kit/KGraphic.h"

#include <algorithm>
#include <cmath>

namespace {

// All text of the process goes through one batch: glyphs of one page stay
// together across draw calls, and the renderer flushes them before anything
// else is drawn. Made on first use on the drawing thread and kept for the
// process (the renderer forgets its pending quads when a window goes).
KBatch& textBatch()
{
    static KBatch* batch = new KBatch;
    return *batch;
}

// A wrap fits a line when its width is within this of the box width.
constexpr float kFitTolerance = 1e-3f;

// Pairs a code point with its byte offset, because wrapping works on character indexes while the
// resulting lines are byte ranges. After a two-byte first character, the second has offset 2.
struct DecodedChar {
    int offset;
    uint32_t code;
};

// Decoding ends at the first step that is not positive. endOffset is then the byte after the last
// character, which serves as the end of a line that reaches the end of the text. Null text gives
// no characters and offset 0.
std::vector<DecodedChar> decodeText(const char* text, int encoding, int& endOffset)
{
    std::vector<DecodedChar> chars;
    int offset = 0;
    uint32_t code;
    for (int step; text && (step = KTextFace::decodeChar(text + offset, encoding, code)) > 0; offset += step)
        chars.push_back({offset, code});
    endOffset = offset;
    return chars;
}

bool isLineBreak(uint32_t code) { return code == '\n' || code == '\r'; }

} // namespace

// The pen of one line: where the next glyph goes and whether one came before.
struct KTrueText::Pen {
    float x = 0;
    int glyphs = 0;

    // Moves over a glyph; returns where the glyph starts.
    float advance(const KGlyph& glyph, float spacing)
    {
        // Spacing goes before every glyph but the first, so none trails the line: three glyphs of
        // advance 10 with spacing 2 start at 0, 12 and 24 and end at 34.
        if (glyphs++ > 0)
            x += spacing;
        float start = x;
        x += glyph.advance;
        return start;
    }
};

KTrueText::KTrueText() : encoding_(KTextFace::defaultEncoding()) {}

KTrueText::~KTrueText() = default;

// Left-out glyphs stay in glyphs_ and still count in glyphCount; they are merely missing from the
// index. The index holds positions in glyphs_, so the two must be replaced together.
int KTrueText::setGlyphs(std::vector<KGlyph> glyphs)
{
    glyphs_ = std::move(glyphs);
    index_.clear();
    int skipped = 0;
    for (int i = 0; i < int(glyphs_.size()); ++i) {
        const KGlyph& glyph = glyphs_[size_t(i)];
        // The test for codes below 1 comes first, so the cast never sees a negative number.
        if (glyph.code < 1 || uint32_t(glyph.code) > KTextFace::kMaxCodePoint || glyph.page < 0 ||
            glyph.page >= kMaxPages) {
            ++skipped;
            continue;
        }
        index_[uint32_t(glyph.code)] = i;
    }
    return skipped;
}

// The pointer leads into glyphs_ and is valid only until the next setGlyphs.
const KGlyph* KTrueText::findGlyph(uint32_t codePoint) const
{
    auto found = index_.find(codePoint);
    return found != index_.end() ? &glyphs_[size_t(found->second)] : nullptr;
}

bool KTrueText::setPage(int index, std::unique_ptr<KGraphic> picture)
{
    if (index < 0 || index >= kMaxPages)
        return false;
    // A null picture is accepted and empties the slot.
    if (picture) {
        picture->setBlitColor(colour_[0], colour_[1], colour_[2], colour_[3]);
        applyBlendMode(*picture, blendMode_);
    }
    pages_[index] = std::move(picture);
    return true;
}

KGraphic* KTrueText::getPage(int index) const
{
    return index >= 0 && index < kMaxPages ? pages_[index].get() : nullptr;
}

void KTrueText::setColor(float r, float g, float b, float a)
{
    colour_[0] = r, colour_[1] = g, colour_[2] = b, colour_[3] = a;
    for (auto& page : pages_)
        if (page)
            page->setBlitColor(r, g, b, a);
}

void KTrueText::setBlendMode(int mode)
{
    blendMode_ = mode;
    for (auto& page : pages_) {
        if (!page)
            continue;
        // Quads already collected were meant for the old factors.
        if (textBatch().boundPicture() == page.get())
            textBatch().flush();
        applyBlendMode(*page, mode);
    }
}

// Codes below 32 are refused even when the font has a glyph for them. Measuring, wrapping and
// drawing all ask here, which keeps line breaks from taking room anywhere.
const KGlyph* KTrueText::layoutGlyph(uint32_t codePoint) const
{
    return codePoint < 32 ? nullptr : findGlyph(codePoint);
}

float KTrueText::measureRange(const char* text, int begin, int end, float spacing) const
{
    return measureRange(text, begin, end, spacing, encoding_);
}

// begin and end are byte offsets, and begin must lie on a character boundary. Text that stops
// decoding before end is measured up to that point.
float KTrueText::measureRange(const char* text, int begin, int end, float spacing, int encoding) const
{
    Pen pen;
    uint32_t code;
    for (int step; begin < end && (step = KTextFace::decodeChar(text + begin, encoding, code)) > 0; begin += step)
        if (const KGlyph* glyph = layoutGlyph(code))
            pen.advance(*glyph, spacing);
    return pen.x;
}

float KTrueText::getStringWidth(const char* text, float spacing, float scale, int encoding) const
{
    if (!text)
        return 0;
    if (encoding < 0)
        encoding = encoding_;
    float width = measureRange(text, 0, KTextFace::getByteLength(text, encoding), spacing, encoding);
    // A width of 100 at scale 2 gives 50; scale 0 would divide by zero, so the width is returned
    // unchanged.
    return scale != 0 ? width / scale : width;
}

float KTrueText::getCharsWidth(const char* text, int count, float spacing, float scale) const
{
    if (!text)
        return 0;
    int end = count < 0 ? KTextFace::getByteLength(text, encoding_) : KTextFace::getCharOffset(text, encoding_, count);
    float width = measureRange(text, 0, end, spacing);
    return scale != 0 ? width / scale : width;
}

// Wraps greedily: each line takes words until one does not fit, and that word opens the next line.
// With glyphs and blanks 10 wide and no spacing, "ab cd" is one line of 50 in a box of 50, but in
// a box of 49 it becomes two lines of 20.
std::vector<KTextLine> KTrueText::layoutLines(const char* text, float width, float spacing,
                                              bool breakLongWords) const
{
    std::vector<KTextLine> lines;
    int endOffset = 0;
    std::vector<DecodedChar> chars = decodeText(text, encoding_, endOffset);
    const int count = int(chars.size());
    if (count == 0)
        return lines;
    // Index count, one past the last character, is valid and maps to the end of the text.
    auto offsetOf = [&](int i) { return i < count ? chars[size_t(i)].offset : endOffset; };
    auto isBlank = [&](int i) { return chars[size_t(i)].code == ' '; };
    auto addChars = [&](Pen& pen, int from, int to) {
        for (int i = from; i < to; ++i)
            if (const KGlyph* glyph = layoutGlyph(chars[size_t(i)].code))
                pen.advance(*glyph, spacing);
    };
    auto emit = [&](int from, int to, float lineWidth) {
        lines.push_back({offsetOf(from), offsetOf(to), from, lineWidth});
    };

    int paragraph = 0;
    for (;;) {
        int paragraphEnd = paragraph;
        while (paragraphEnd < count && !isLineBreak(chars[size_t(paragraphEnd)].code))
            ++paragraphEnd;

        // Lines of this paragraph; the first keeps its leading blanks.
        int lineStart = paragraph;
        // The body runs at least once, so an empty paragraph still yields a line. A text ending in
        // a line break therefore gets an empty last line.
        do {
            Pen pen;
            // lineEnd is the end of the last word accepted, and next is where the blanks before
            // the following word begin. They stay apart from pen so that a rejected word leaves
            // all three untouched.
            int lineEnd = lineStart;
            int next = lineStart;
            while (next < paragraphEnd) {
                int wordStart = next;
                while (wordStart < paragraphEnd && isBlank(wordStart))
                    ++wordStart;
                int wordEnd = wordStart;
                while (wordEnd < paragraphEnd && !isBlank(wordEnd))
                    ++wordEnd;
                if (wordEnd == wordStart)
                    break; // only blanks are left: they are dropped
                // The word is tried on a copy, together with the blanks before it; pen keeps the
                // width of the accepted words if the trial fails.
                Pen trial = pen;
                addChars(trial, next, wordEnd);
                if (lineEnd > lineStart && trial.x > width + kFitTolerance)
                    break; // the word goes to the next line
                // Only the first word of a line can be cut. Without breakLongWords it is accepted
                // below although it overflows.
                if (lineEnd == lineStart && trial.x > width + kFitTolerance && breakLongWords) {
                    // Cut the word before the first character that does not fit.
                    int cut = next;
                    for (; cut < wordEnd; ++cut) {
                        Pen grown = pen;
                        addChars(grown, cut, cut + 1);
                        // Characters up to and including the word's first are taken even if too
                        // wide, so every pass moves forward and the loop ends. With 10-wide glyphs
                        // in a box of 25, "abcde" is cut into "ab", "cd" and "e".
                        if (cut > wordStart && grown.x > width + kFitTolerance)
                            break;
                        pen = grown;
                    }
                    lineEnd = cut;
                    break;
                }
                pen = trial;
                lineEnd = wordEnd;
                next = wordEnd;
            }
            emit(lineStart, lineEnd, pen.x);
            lineStart = lineEnd;
            // Skipped blanks belong to no line but keep their character indexes, so the next
            // line's firstChar jumps over them.
            while (lineStart < paragraphEnd && isBlank(lineStart))
                ++lineStart;
        } while (lineStart < paragraphEnd);

        if (paragraphEnd >= count)
            break;
        // CR LF is one break.
        paragraph = paragraphEnd + 1;
        // Only this order is joined: LF CR counts as two breaks.
        if (chars[size_t(paragraphEnd)].code == '\r' && paragraph < count && chars[size_t(paragraph)].code == '\n')
            ++paragraph;
    }
    return lines;
}

float KTrueText::lineAdvance(float lineHeight) const
{
    // Only a negative height selects the font's own; 0 is used as given.
    return (lineHeight < 0 ? lineHeight_ : lineHeight) + lineSpacing_;
}

int KTrueText::getLineCount(const char* text, float x1, float x2, float spacing, bool breakLongWords) const
{
    return int(layoutLines(text, x2 - x1, spacing, breakLongWords).size());
}

float KTrueText::getMultilineHeight(const char* text, float x1, float x2, float spacing, float lineHeight,
                                    bool breakLongWords) const
{
    int lines = getLineCount(text, x1, x2, spacing, breakLongWords);
    if (lines == 0)
        return 0;
    // Each line brings its spacing, and the one after the last line is taken off again: 3 lines of
    // 20 with spacing 4 give 3 x 24 - 4 = 68.
    return float(lines) * lineAdvance(lineHeight) - lineSpacing_;
}

// charsLeft is the caller's variable and is counted down in place. A negative value is never
// decremented, so it cannot reach the 0 that stops the loop.
float KTrueText::drawRange(const char* text, int begin, int end, float x, float y, float spacing, int& charsLeft,
                           Placer place, const void* context)
{
    Pen pen;
    pen.x = x;
    KBatch& batch = textBatch();
    uint32_t code;
    for (int step; begin < end && charsLeft != 0 && (step = KTextFace::decodeChar(text + begin, encoding_, code)) > 0;
         begin += step) {
        // Counted before the glyph lookup, so characters without a glyph use up the limit too.
        if (charsLeft > 0)
            --charsLeft;
        const KGlyph* glyph = layoutGlyph(code);
        if (!glyph)
            continue;
        // The pen moves before the page is checked, so a glyph that cannot be drawn leaves a gap
        // of the right width. The offsets shift the picture only, not the pen.
        float left = pen.advance(*glyph, spacing) + glyph->offsetX;
        float top = y + glyph->offsetY;
        KGraphic* page = getPage(glyph->page);
        if (!page || !page->isLoaded() || glyph->x2 < glyph->x1 || glyph->y2 < glyph->y1)
            continue;
        // The corners are inclusive, hence the + 1: x1 = 4 and x2 = 11 cover 8 pixels, and the
        // source edge lies at 12.
        float right = left + (glyph->x2 - glyph->x1 + 1), bottom = top + (glyph->y2 - glyph->y1 + 1);
        float source[8] = {glyph->x1, glyph->y1, glyph->x2 + 1, glyph->y1, glyph->x2 + 1, glyph->y2 + 1, glyph->x1,
                           glyph->y2 + 1};
        // Corners run top-left, top-right, bottom-right, bottom-left, in step with source, so each
        // texture corner meets its own point.
        float rect[8] = {left, top, right, top, right, bottom, left, bottom};
        float destination[8];
        if (place)
            place(rect, destination, context);
        else
            std::copy(rect, rect + 8, destination);
        // Set for each glyph, since neighbours in a text may lie on different pages.
        batch.beginBatch(page);
        batch.blitArbitraryQuad(source, destination);
    }
    return pen.x;
}

void KTrueText::drawStringFromLeft(const char* text, float x, float y, float spacing, int charCount)
{
    if (!text)
        return;
    drawRange(text, 0, KTextFace::getByteLength(text, encoding_), x, y, spacing, charCount);
}

void KTrueText::drawStringCentered(const char* text, float x1, float x2, float y, float spacing, int charCount)
{
    if (!text)
        return;
    float width = getStringWidth(text, spacing);
    // Centres by the full width even when charCount shows less, so text revealed bit by bit does
    // not shift. In a box from 100 to 200, a width of 40 starts at 130.
    drawStringFromLeft(text, x1 + (x2 - x1 - width) / 2, y, spacing, charCount);
}

void KTrueText::drawMultiline(const char* text, float x1, float x2, float y, int alignment, float spacing,
                              float lineHeight, bool breakLongWords, int charCount)
{
    if (!text)
        return;
    float step = lineAdvance(lineHeight);
    for (const KTextLine& line : layoutLines(text, x2 - x1, spacing, breakLongWords)) {
        // firstChar only grows from line to line, so no later line can have anything to show.
        if (charCount >= 0 && line.firstChar >= charCount)
            break;
        // A line wider than its box sticks out on the left when right-aligned and on both sides
        // when centred.
        float x = alignment == kAlignLeft    ? x1
                  : alignment == kAlignRight ? x2 - line.width
                                             : x1 + (x2 - x1 - line.width) / 2;
        // The limit counts from the start of the text, so what lies before the line is subtracted.
        // If "ab cd" wraps after "ab", a charCount of 4 leaves 4 - 3 = 1 character for the second
        // line.
        int charsLeft = charCount < 0 ? -1 : charCount - line.firstChar;
        drawRange(text, line.begin, line.end, x, y, spacing, charsLeft);
        y += step;
    }
}

namespace {

// Maps a point of the line's box onto the quad.
struct QuadMapping {
    const float* corners;
    float originX, originY; // the box point that lands on the quad's top-left corner
    float scaleX, scaleY;   // box units per quad unit (1 / box size when stretched)
};

// Interpolates along the top and bottom edges by s, then between those two points by t. The bottom
// edge runs from c[6] to c[4] because the corners go round the quad. Values outside 0..1 carry on
// past its edges, which text larger than the quad relies on.
void bilinear(const float* c, float s, float t, float& x, float& y)
{
    float topX = c[0] + (c[2] - c[0]) * s, topY = c[1] + (c[3] - c[1]) * s;
    float bottomX = c[6] + (c[4] - c[6]) * s, bottomY = c[7] + (c[5] - c[7]) * s;
    x = topX + (bottomX - topX) * t;
    y = topY + (bottomY - topY) * t;
}

void placeInQuad(const float rect[8], float out[8], const void* context)
{
    const auto& m = *static_cast<const QuadMapping*>(context);
    for (int i = 0; i < 4; ++i)
        bilinear(m.corners, (rect[i * 2] - m.originX) * m.scaleX, (rect[i * 2 + 1] - m.originY) * m.scaleY, out[i * 2],
                 out[i * 2 + 1]);
}

} // namespace

void KTrueText::drawStringInQuad(const char* text, const float corners[8], float spacing, bool stretch,
                                 int charCount)
{
    if (!text || !corners)
        return;
    float width = getStringWidth(text, spacing);
    float height = lineHeight_;
    QuadMapping mapping {corners, 0, 0, 0, 0};
    if (stretch) {
        // An empty line or a zero line height gets scale 0 instead of a division by zero.
        mapping.scaleX = width > 0 ? 1 / width : 0;
        mapping.scaleY = height > 0 ? 1 / height : 0;
    } else {
        // Only the top and left edges are measured, so glyphs keep their exact size only on a
        // parallelogram.
        float quadWidth = std::hypot(corners[2] - corners[0], corners[3] - corners[1]);
        float quadHeight = std::hypot(corners[6] - corners[0], corners[7] - corners[1]);
        if (quadWidth <= 0 || quadHeight <= 0)
            return;
        mapping.scaleX = 1 / quadWidth;
        mapping.scaleY = 1 / quadHeight;
        mapping.originX = (width - quadWidth) / 2;
        mapping.originY = (height - quadHeight) / 2;
    }
    // Drawn from (0, 0) because placeInQuad expects positions within the line's own box.
    drawRange(text, 0, KTextFace::getByteLength(text, encoding_), 0, 0, spacing, charCount, placeInQuad, &mapping);
}

void KTrueText::drawStringWithCallback(const char* text, float left, float top, float, float, float margin,
                                       float yOffset, float spacing, int caret, Callback callback, void* userData,
                                       int charCount)
{
    if (!text)
        return;
    float x = left + margin, y = top + yOffset;
    drawRange(text, 0, KTextFace::getByteLength(text, encoding_), x, y, spacing, charCount);
    if (!callback)
        return;
    // The cells and the caret follow the same pen as the glyphs.
    Pen pen;
    pen.x = x;
    float caretX = 0;
    bool caretFound = false;
    int index = 0;
    uint32_t code;
    // Walks the whole text whatever charCount is, since the caret may stand beyond the last drawn
    // character; the limit only holds back the cell callbacks.
    for (int offset = 0, step; (step = KTextFace::decodeChar(text + offset, encoding_, code)) > 0;
         offset += step, ++index) {
        const KGlyph* glyph = layoutGlyph(code);
        // Works out the glyph's left edge before the pen moves, so the caret sits after the
        // spacing: with advance 10 and spacing 2, caret 1 is at x + 12. Before a character without
        // a glyph it stays at the pen, x + 10.
        float start = pen.x + (glyph && pen.glyphs > 0 ? spacing : 0);
        if (index == caret) {
            caretX = start;
            caretFound = true;
        }
        if (!glyph)
            continue;
        start = pen.advance(*glyph, spacing);
        if (charCount < 0 || index < charCount)
            callback(kCallbackChar, start, y, pen.x, y + lineHeight_, userData);
    }
    // The caret is reported once, after all the cells. Past the end, or in an empty text, it takes
    // the final pen position.
    if (caret >= 0) {
        if (!caretFound)
            caretX = pen.x;
        callback(kCallbackCaret, caretX, y, caretX, y + lineHeight_, userData);
    }
}
