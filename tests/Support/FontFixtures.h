// A tiny bitmap font for text tests: solid white glyph rectangles, so a
// drawn glyph is a block of the text colour whose place the layout decides.
//
//   'A' page 0 (0,0)-(3,7)  4 x 8, advance 5
//   'B' page 0 (4,0)-(9,7)  6 x 8, advance 7
//   ' ' page 0 empty        advance 3
//   'C' page 1 (0,0)-(1,7)  2 x 8, advance 3, drawn 2 lower
//   line height 10
#pragma once

#include "Kit/Base/KImageHandler.h"
#include "Kit/KTrueText.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fontfixture {

inline constexpr float kLineHeight = 10;
inline constexpr int kPageWidths[2] = {16, 8};
inline constexpr int kPageHeight = 8;

inline const char* glyphTable()
{
    return "%ktext 2 2 4\n"
           "32 10 0 9 7 3 10 0 0 0\n"
           "65 0 0 3 7 5 10 0 0 0\n"
           "66 4 0 9 7 7 10 0 0 0\n"
           "67 0 0 1 7 3 10 1 0 2\n";
}

inline std::vector<KGlyph> glyphs()
{
    return {
        {32, 10, 0, 9, 7, 3, 0, 0, 0},
        {65, 0, 0, 3, 7, 5, 0, 0, 0},
        {66, 4, 0, 9, 7, 7, 0, 0, 0},
        {67, 0, 0, 1, 7, 3, 1, 0, 2},
    };
}

inline std::vector<uint8_t> whitePixels(int width, int height) { return std::vector<uint8_t>(size_t(width * height * 4), 255); }

// The page picture file of page i, PNG-encoded.
inline std::vector<uint8_t> pagePng(int page)
{
    KImageRecord record;
    record.width = kPageWidths[page];
    record.height = kPageHeight;
    record.hasAlpha = true;
    record.pixels = whitePixels(record.width, record.height);
    std::vector<uint8_t> png;
    std::string error;
    KImageHandler::encodePng(record, png, error);
    return png;
}

inline void writeBytes(const std::filesystem::path& path, const void* data, size_t size)
{
    std::filesystem::create_directories(path.parent_path());
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
}

// Writes "<folder>/data/texts/font_<number>.ktext" and its two PNG pages.
inline void writeFont(const std::filesystem::path& folder, int number)
{
    std::filesystem::path texts = folder / "data/texts";
    std::string table = glyphTable();
    writeBytes(texts / ("font_" + std::to_string(number) + ".ktext"), table.data(), table.size());
    for (int page = 0; page < 2; ++page) {
        std::vector<uint8_t> png = pagePng(page);
        writeBytes(texts / ("font_" + std::to_string(number) + "_" + std::to_string(page) + ".png"), png.data(),
                   png.size());
    }
}

} // namespace fontfixture
