/*
 * Reads a bitmap font's text table and its page pictures into a kit text object. loadGlyphTable
 * empties the text object, reads the file whole, has parseGlyphTable fill an HoGlyphTable, moves
 * the glyphs over and then loads the pages in turn, advancePageNumber making each path from the
 * one before. A bad header refuses the whole table, while a bad glyph line costs only its own
 * glyph.
 */
#include "Core/HoFontGlyphTable.h"

#include "Core/HoMessages.h"
#include "Core/HoResourceFile.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KGraphic.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr char kMagic[] = "%ktext ";
constexpr size_t kMagicLength = 7;
constexpr int kVersion = 2;
constexpr size_t kMaxLineLength = 255;
constexpr size_t kMaxPathLength = 259;

void fontMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Bad font data is reported to the engine's messages, or logged when nobody
// listens.
void fontMessage(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // Passed as an argument and not as the format, since a file name in the text may hold a
    // percent sign.
    if (!HoMessages::report(text))
        KSystem::log("%s", text);
}

// Reads up to count integers from text; returns how many it found.
int readIntegers(const char* text, long* values, int count)
{
    int found = 0;
    while (found < count) {
        char* end = nullptr;
        errno = 0;
        long value = std::strtol(text, &end, 10);
        if (end == text)
            break;
        // A number too large for a long is stored as 0 but still counts as found, so the values
        // after it keep their places.
        values[found++] = errno == ERANGE ? 0 : value;
        text = end;
    }
    return found;
}

// Keeps the low 16 bits and reads them as signed: 65535 becomes -1 and 40000 becomes -25536.
float cut16(long value) { return float(int16_t(uint16_t(uint64_t(value) & 0xFFFF))); }

// Moves over CRs and LFs, counting the lines they end.
size_t skipLineEnds(const char* data, size_t size, size_t at, int& line)
{
    while (at < size && (data[at] == '\r' || data[at] == '\n')) {
        // A CR right before an LF is not counted, so CR LF is one line end: "\r\n\r\n" adds 2 to
        // line.
        if (data[at] == '\n' || at + 1 >= size || data[at + 1] != '\n')
            ++line;
        ++at;
    }
    return at;
}

size_t lineEnd(const char* data, size_t size, size_t at)
{
    // A zero byte ends a line too, and skipLineEnds does not move past it, so the glyph loop stops
    // there.
    while (at < size && data[at] != '\r' && data[at] != '\n' && data[at] != '\0')
        ++at;
    return at;
}

} // namespace

bool parseGlyphTable(const char* name, const char* data, size_t size, HoGlyphTable& table)
{
    table = HoGlyphTable();
    // The size is tested first, so memcmp does not read past the end of a shorter file.
    if (!data || size < 8 || std::memcmp(data, kMagic, kMagicLength) != 0) {
        fontMessage("Font %s: not a glyph table (it must begin with \"%%ktext \")", name);
        return false;
    }
    size_t at = lineEnd(data, size, kMagicLength);
    std::string header(data + kMagicLength, at - kMagicLength);
    long numbers[3];
    if (readIntegers(header.c_str(), numbers, 3) < 3) {
        fontMessage("Font %s, line 1: the header needs a version, a page count and a glyph count", name);
        return false;
    }
    if (numbers[0] != kVersion) {
        fontMessage("Font %s, line 1: version %ld is not read (only %d)", name, numbers[0], kVersion);
        return false;
    }
    if (numbers[1] < 0 || numbers[2] < 0) {
        fontMessage("Font %s, line 1: negative page or glyph count", name);
        return false;
    }
    table.pageCount = int(std::min<long>(numbers[1], 0x7FFFFFFF));
    const long glyphCount = numbers[2];
    const int usablePages = std::min(table.pageCount, KTrueText::kMaxPages);

    int line = 1;
    at = skipLineEnds(data, size, at, line);
    // No more records than the file could hold lines: a bad count allocates nothing.
    table.glyphs.reserve(size_t(std::min<long>(glyphCount, long(size / 20) + 1)));
    for (long i = 0; i < glyphCount; ++i) {
        // A table with fewer lines than its count keeps the glyphs read so far and is still
        // accepted.
        if (at >= size || data[at] == '\0') {
            fontMessage("Font %s: the table ends after %ld of its %ld glyph lines", name, i, glyphCount);
            break;
        }
        size_t end = lineEnd(data, size, at);
        std::string text(data + at, std::min(end - at, kMaxLineLength));
        const int lineNumber = line;
        // Goes on from the real end of the line, so what was cut off beyond 255 characters is not
        // taken for another glyph line.
        at = skipLineEnds(data, size, end, line);

        long v[10];
        if (readIntegers(text.c_str(), v, 10) < 10) {
            fontMessage("Font %s, line %d: a glyph line needs ten numbers; skipped", name, lineNumber);
            continue;
        }
        // Every complete line carries the font's line height.
        table.lineHeight = float(v[6]);
        // A code too large for a long was read as 0, so it is refused here as well.
        if (v[0] < 1 || v[0] > long(KTextFace::kMaxCodePoint)) {
            fontMessage("Font %s, line %d: code point %ld is out of range; skipped", name, lineNumber, v[0]);
            continue;
        }
        if (v[7] < 0 || v[7] >= usablePages) {
            fontMessage("Font %s, line %d: page %ld is not one of the table's %d pages; skipped", name, lineNumber,
                        v[7], usablePages);
            continue;
        }
        KGlyph glyph;
        glyph.code = int(v[0]);
        glyph.x1 = cut16(v[1]);
        glyph.y1 = cut16(v[2]);
        glyph.x2 = cut16(v[3]);
        glyph.y2 = cut16(v[4]);
        glyph.advance = cut16(v[5]);
        glyph.page = int(v[7]);
        glyph.offsetX = float(v[8]);
        glyph.offsetY = float(v[9]);
        table.glyphs.push_back(glyph);
    }
    return true;
}

bool advancePageNumber(std::string& path)
{
    size_t nameStart = path.find_last_of('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = path.find_last_of('.');
    // A dot in a folder name starts no extension: "a.b/page3" is followed by "a.b/page4".
    size_t digitsEnd = dot == std::string::npos || dot < nameStart ? path.size() : dot;
    size_t digitsStart = digitsEnd;
    while (digitsStart > nameStart && path[digitsStart - 1] >= '0' && path[digitsStart - 1] <= '9')
        --digitsStart;
    // Eighteen digits fit a long long with room for the one added; longer numbers could overflow.
    if (digitsEnd - digitsStart > 18)
        return false;
    // The number is written back without leading zeros: "p_9.png" becomes "p_10.png", and
    // "p_007.png" becomes "p_8.png".
    long long number = digitsStart == digitsEnd ? 1 : std::atoll(path.substr(digitsStart, digitsEnd - digitsStart).c_str());
    std::string next = path.substr(0, digitsStart) + std::to_string(number + 1) + path.substr(digitsEnd);
    if (next.size() > kMaxPathLength)
        return false;
    path = next;
    return true;
}

bool loadGlyphTable(KTrueText& text, const char* tablePath, const char* firstPagePath)
{
    // The old glyphs and pages go first, so a failure further down cannot leave them mixed with
    // parts of the new font.
    text.setGlyphs({});
    for (int i = 0; i < KTrueText::kMaxPages; ++i)
        text.setPage(i, nullptr);
    HoResourceFile file;
    if (!tablePath || !file.readWholeFile(tablePath)) {
        fontMessage("Font %s: the glyph table cannot be read", tablePath ? tablePath : "(none)");
        return false;
    }
    HoGlyphTable table;
    if (!parseGlyphTable(tablePath, file.data(), size_t(file.size()), table))
        return false;
    text.setLineHeight(table.lineHeight);
    // Set before the pages load, so a page that fails leaves glyphs behind, by which HoFont::load
    // tells this from a refused table.
    text.setGlyphs(std::move(table.glyphs));

    std::string page = firstPagePath ? firstPagePath : "";
    if (page.size() > kMaxPathLength)
        page.resize(kMaxPathLength);
    for (int i = 0; i < table.pageCount; ++i) {
        if (i > 0)
            advancePageNumber(page);
        // Tested inside the loop, so a table of 20 pages first loads pages 0 to 15, which stay,
        // and then returns false.
        if (i >= KTrueText::kMaxPages) {
            fontMessage("Font %s: %d pages, but a font has at most %d", tablePath, table.pageCount,
                        KTrueText::kMaxPages);
            return false;
        }
        auto picture = std::make_unique<KGraphic>();
        picture->setTextureQuality(true);
        if (!picture->loadPicture(page, 0)) {
            fontMessage("Font %s: page %s does not load", tablePath, page.c_str());
            return false;
        }
        text.setPage(i, std::move(picture));
    }
    return true;
}
