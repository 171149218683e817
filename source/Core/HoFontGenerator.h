// HoFontGenerator: reads the font list "data/texts/fonts.cfg" and makes one
// font record (HoFont.h) per font number.
//
// The list is a stream of words (blanks and line ends separate them):
//   - fonts are numbered from 1 in the order their words come;
//   - a word that begins with ";" is passed over without a number (only that
//     word: the words after it on its line are read as usual);
//   - "/<n>" at the end of a word gives the font's line spacing;
//   - "name=<size>" gives a font with a size (10 when the size is not all
//     digits), a plain "name" a font of size 10;
//   - "=<n>" is an alias: the font of this number shares font n's glyph table
//     and pages (its own line spacing, or font n's when it gives none). A
//     "=" followed by anything but digits is passed over without a number.
//     An alias of an alias shares the files of the font at the chain's end.
// Font n reads "data/texts/font_<n>.ktext" and its pages
// "data/texts/font_<n>_0.<ext>", ... where the extension follows the
// engine's texture format (0 "dds", 2 "png", any other "tga"); an alias
// reads its target's files, so both have the same record.
//
// Font numbers go up to 32767 (they are 16-bit in the data); words beyond
// that are left out with a message.
#pragma once

#include "Core/EArray.h"

#include <cstdint>

class HoFont;
class HoResourceManager;

class HoFontGenerator {
public:
    static constexpr const char* kFontFolder = "data/texts";
    static constexpr int kMaxFontNumber = 32767;

    struct FontData {
        const char* name = nullptr;  // interned
        int16_t size = 10;
        int16_t lineSpacing = 0;
        int16_t id = 0;
        int16_t aliasOf = -1;        // the font this one copies, or -1
    };

    HoFontGenerator() = default;
    virtual ~HoFontGenerator();
    HoFontGenerator(const HoFontGenerator&) = delete;
    HoFontGenerator& operator=(const HoFontGenerator&) = delete;

    // Replaces the fonts with those of a font list's text, aliases resolved.
    // Names are interned: a name table must be installed.
    void readFontList(const char* text);
    const EArray<FontData*, 0>& fonts() const { return fonts_; }

    // Reads the font list of the data folder (nothing when it is missing)
    // and stores each font's record, from the cache, at its number in table
    // (grown as needed; numbers without a font stay null). The records are
    // not acquired.
    void generate(HoResourceManager& cache, int textureFormatCode, EArray<HoFont*, 0>& table);

    // The page extension of a texture format code.
    static const char* pageExtension(int textureFormatCode);

private:
    void clear();

    EArray<FontData*, 0> fonts_;
};
