// KTrueText: a bitmap font of the kit: glyphs cut from up to 16 page
// pictures, measured and drawn as textured quads through a kit batch.
//
// The engine fills a text object from its glyph tables (Core/HoFont.h):
// the glyph records, the line height and the pages. Texts handed to the
// measuring and drawing calls are in the object's encoding (KTextFace.h;
// new objects take the character-set setting's encoding).
//
// Layout rules (measuring and drawing share one code path, so what is
// measured is what is drawn):
//   - A character with a glyph draws its source rectangle (x1, y1)-(x2, y2),
//     inclusive pixel corners, unscaled with its top-left at
//     (pen + offsetX, line top + offsetY), then moves the pen by its advance.
//     Between two such characters the pen also moves by spacing.
//   - A character without a glyph, and every code point below 32, draws
//     nothing and takes no room (it adds no spacing either).
//   - A line's width is the sum of its glyphs' advances plus spacing between
//     them. getHeight is the line height of the glyph table.
//   - Single-line calls draw the whole text on one line: line breaks are
//     characters below 32, so they take no room.
//   - Multi-line calls split the text into paragraphs at line breaks (LF,
//     CR or CR LF) and wrap each paragraph at blanks (U+0020) to the box
//     width x2 - x1: a line takes words while it fits; the blanks where a
//     line wraps, and blanks after the last word of a paragraph, are neither
//     drawn nor measured; blanks at the start of a paragraph are kept. A word
//     wider than the box stands alone on its line, overflowing, unless long
//     words are broken, when it is cut before the first character that does
//     not fit (every line keeps at least one character). An empty paragraph
//     is an empty line; an empty text has no lines.
//   - Lines are placed from y down, line after line, each lineHeight tall
//     (the argument, or getHeight when it is negative) plus the object's
//     line spacing between two lines. The height of n lines is
//     n x lineHeight + (n - 1) x line spacing.
//   - Alignment of each line in its box: kAlignLeft at x1, kAlignRight
//     ending at x2, kAlignCenter (and every other value) centred between
//     x1 and x2.
//   - charCount limits drawing to the first charCount characters of the
//     text (every character counts, blanks and line breaks included; -1 or
//     any negative count draws all); the layout stays that of the whole text.
//   - Positions are not rounded: callers that want crisp glyphs pass whole
//     numbers.
//
// Glyph data is checked when it is set: glyphs whose code point is not in
// 1..U+10FFFF or whose page is not in 0..15 are left out of the index; at
// drawing, a glyph whose page holds no loaded picture draws nothing (it
// still takes its room).
//
// Threads: a text object may be built on any thread (the content-switch
// thread loads fonts); measuring too. Drawing happens on the drawing thread.
#pragma once

#include "Kit/Base/KTextFace.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class KGraphic;

// One glyph of a font.
struct KGlyph {
    int code = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0; // source rectangle, inclusive pixel corners
    float advance = 0;
    int page = 0;
    float offsetX = 0, offsetY = 0;
};

// One line of wrapped text: bytes [begin, end) of the text, the index of its
// first character in the text and its width.
struct KTextLine {
    int begin = 0, end = 0;
    int firstChar = 0;
    float width = 0;
};

class KTrueText {
public:
    static constexpr int kMaxPages = 16;

    enum Alignment : int {
        kAlignLeft = 0,
        kAlignRight = 1,
        kAlignCenter = 2,
    };

    // What a drawStringWithCallback callback is told about.
    enum CallbackKind : int {
        kCallbackChar = 1,  // the cell of one drawn character
        kCallbackCaret = 2, // the caret: a zero-width rectangle before character `caret`
    };
    using Callback = void (*)(int kind, float x1, float y1, float x2, float y2, void* userData);

    KTrueText();
    virtual ~KTrueText();
    KTrueText(const KTrueText&) = delete;
    KTrueText& operator=(const KTrueText&) = delete;

    // --- glyph data ---------------------------------------------------------

    // Replaces the glyphs and rebuilds the index; returns how many glyphs
    // were left out (code point or page out of range). A later glyph of a
    // code point replaces an earlier one.
    int setGlyphs(std::vector<KGlyph> glyphs);
    int glyphCount() const { return int(glyphs_.size()); }
    // The glyph of a code point, or null.
    const KGlyph* findGlyph(uint32_t codePoint) const;
    bool hasGlyph(uint32_t codePoint) const { return findGlyph(codePoint) != nullptr; }

    void setLineHeight(float height) { lineHeight_ = height; }
    float getHeight() const { return lineHeight_; }
    // Extra room between two lines of multi-line text.
    void setLineSpacing(float spacing) { lineSpacing_ = spacing; }
    float getLineSpacing() const { return lineSpacing_; }

    // Gives page slot index (0..15) its picture, which takes the object's
    // colour and blend mode; false (the picture dropped) for another index.
    bool setPage(int index, std::unique_ptr<KGraphic> picture);
    KGraphic* getPage(int index) const;

    void setDefaultEncoding(int encoding) { encoding_ = encoding; }
    int getDefaultEncoding() const { return encoding_; }

    // --- colour and blending ------------------------------------------------

    void setColor(float r, float g, float b, float a);
    const float* getColor() const { return colour_; }
    // Blend modes as the engine numbers them: 1 darkens (zero, one minus
    // source alpha), 2 adds (source alpha, one), 3 multiplies (destination
    // colour, one minus destination colour), any other blends by alpha.
    void setBlendMode(int mode);
    int getBlendMode() const { return blendMode_; }

    // --- measuring ------------------------------------------------------------

    // The width of a text on one line, divided by scale (1 for 0) as
    // getCharsWidth does; the text is read in encoding, or in the object's
    // encoding when that is negative.
    float getStringWidth(const char* text, float spacing = 0, float scale = 1, int encoding = -1) const;
    // The width of the first count characters (all when negative) as it
    // appears on a screen whose UI scale is scale: glyphs are drawn 1 /
    // scale as large there, so the width is divided by scale (1 for 0).
    float getCharsWidth(const char* text, int count, float spacing, float scale) const;
    // The caret index nearest to x on one line laid out from x1 + margin
    // (x2 and y are the field's, unused by a single line): the character
    // whose cell's left half holds x, or the count when x lies beyond the
    // middle of the last one. Only the first charCount characters count
    // (all when negative); -1 for null text. (KTrueTextPicking.cpp)
    int getCharIndexAt(const char* text, float x1, float x2, float margin, float spacing, float x, float y,
                       int charCount) const;
    // The height of a text wrapped to the box x1..x2 (see the rules above).
    float getMultilineHeight(const char* text, float x1, float x2, float spacing = 0, float lineHeight = -1,
                             bool breakLongWords = false) const;
    // The number of lines of a text wrapped to the box x1..x2.
    int getLineCount(const char* text, float x1, float x2, float spacing = 0, bool breakLongWords = false) const;
    // The lines of a text wrapped to a box width.
    std::vector<KTextLine> layoutLines(const char* text, float width, float spacing = 0,
                                       bool breakLongWords = false) const;

    // --- drawing ----------------------------------------------------------------

    // One line with its left edge at x and its top at y.
    void drawStringFromLeft(const char* text, float x, float y, float spacing = 0, int charCount = -1);
    // One line centred between x1 and x2 (x1 = x2 centres on that point).
    void drawStringCentered(const char* text, float x1, float x2, float y, float spacing = 0, int charCount = -1);
    // Wrapped text in the box x1..x2 from y down.
    void drawMultiline(const char* text, float x1, float x2, float y, int alignment, float spacing = 0,
                       float lineHeight = -1, bool breakLongWords = false, int charCount = -1);
    // One line mapped into a quad (corners x, y: top-left, top-right,
    // bottom-right, bottom-left). With stretch the line's box (its width by
    // the line height) fills the quad; without, the glyphs keep their size,
    // the quad's top edge giving the direction of the line and its left edge
    // the direction down, and the line is centred in the quad.
    void drawStringInQuad(const char* text, const float corners[8], float spacing = 0, bool stretch = false,
                          int charCount = -1);
    // One line at (left + margin, top + yOffset), then the callback for
    // every drawn character's cell (its pen position to the pen plus its
    // advance, the line's top to its bottom) and, when caret is 0 or more,
    // for the caret before character caret (at the end when caret is the
    // number of characters or more). right and bottom are the field's other
    // edges, handed on for the caller's sake; the layout does not use them.
    void drawStringWithCallback(const char* text, float left, float top, float right, float bottom, float margin,
                                float yOffset, float spacing, int caret, Callback callback, void* userData,
                                int charCount = -1);

private:
    struct Pen;

    // The glyph of a character that takes room, or null.
    const KGlyph* layoutGlyph(uint32_t codePoint) const;
    // The width of bytes [begin, end) of text on one line.
    float measureRange(const char* text, int begin, int end, float spacing) const;
    float measureRange(const char* text, int begin, int end, float spacing, int encoding) const;
    float lineAdvance(float lineHeight) const;

    // Draws bytes [begin, end) with the pen starting at x; glyph corners go
    // through place (null: the plain rectangle). Stops once charsLeft
    // reaches 0 (negative: no limit). Returns the pen after the range.
    using Placer = void (*)(const float rect[8], float out[8], const void* context);
    float drawRange(const char* text, int begin, int end, float x, float y, float spacing, int& charsLeft,
                    Placer place = nullptr, const void* context = nullptr);
    void endDrawing();

    std::vector<KGlyph> glyphs_;
    std::unordered_map<uint32_t, int> index_;
    std::unique_ptr<KGraphic> pages_[kMaxPages];
    float lineHeight_ = 0;
    float lineSpacing_ = 0;
    int encoding_;
    float colour_[4] = {1, 1, 1, 1};
    int blendMode_ = 0;
};
