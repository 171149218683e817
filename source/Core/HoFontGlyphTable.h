// The ".ktext" glyph table of a bitmap font and the loading of its pages.
//
// A table is a text file:
//
//     %ktext 2 <page count> <glyph count>
//     <code> <x1> <y1> <x2> <y2> <advance> <height> <page> <offsetX> <offsetY>
//     ... one line per glyph
//
// The header starts with the seven bytes "%ktext " and carries the version
// (only 2 is read), the number of page pictures and the number of glyph
// lines. Each glyph line gives the code point, the source rectangle in its
// page (inclusive pixel corners; these and the advance are 16-bit), the
// line height of the font (the last line's stands), the page (0-based) and
// the offsets added to the pen when the glyph is drawn. Lines end at CR, LF
// or CR LF; empty lines between glyph lines are passed over; a line keeps at
// most 255 characters.
//
// A glyph line that does not carry ten numbers, names a code point outside
// 1..U+10FFFF or a page outside the table's pages (at most 16) is skipped
// with a message naming the file and the line; the other glyphs load.
//
// Pages are pictures named after the first page by counting up the number
// before the extension: font_3_0.png, font_3_1.png, ... font_3_10.png.
#pragma once

#include "Kit/KTrueText.h"

#include <cstddef>
#include <string>
#include <vector>

struct HoGlyphTable {
    int pageCount = 0;
    float lineHeight = 0;
    std::vector<KGlyph> glyphs;
};

// Parses a table held in memory (name is the file, for messages). False,
// with a message, when the table is refused: too short, no magic, another
// version or a header without its three numbers.
bool parseGlyphTable(const char* name, const char* data, size_t size, HoGlyphTable& table);

// The path of the page after path: the number right before the extension
// of the file name goes up by one (a name without such a number counts as
// 1, so "x.png" is followed by "x2.png"). False, the path unchanged, when
// the new path would be longer than 259 characters or the number has more
// than 18 digits.
bool advancePageNumber(std::string& path);

// Reads the table at tablePath into text (glyphs and line height) and then
// its pages from firstPagePath on, each picture with linear filtering. The
// text's previous glyphs are replaced. False when the table is refused
// (text then has no glyphs) or when a page does not load (the pages before
// it stay).
bool loadGlyphTable(KTrueText& text, const char* tablePath, const char* firstPagePath);
