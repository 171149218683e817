/*
 * Turns the words of the font list into numbered entries, and those into font records of the
 * cache. generate reads the list file, has readFontList rebuild fonts_, then forms each entry's
 * file paths from its own number or, for an alias, from the number it copies. Aliases wait in a
 * side list until the whole text is read, so one may name a plain font that comes later. fonts_
 * owns the entries until the next clear; the records belong to the cache.
 */
#include "Core/HoFontGenerator.h"

#include "Core/EWordReader.h"
#include "Core/HoFont.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceFile.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTextNumbers.h"
#include "Kit/Base/KSystem.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool allDigits(const char* text)
{
    // An empty text is not a number, so a bare "=" is passed over and "name=" gets size 10.
    if (*text == 0)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// An alias line, kept while the list is read.
struct MapedFont {
    int16_t id;
    int16_t target;
    int16_t lineSpacing;
};

} // namespace

HoFontGenerator::~HoFontGenerator() { clear(); }

void HoFontGenerator::clear() { fonts_.deleteAll(); }

void HoFontGenerator::readFontList(const char* text)
{
    clear();
    std::vector<MapedFont> aliases;
    EWordReader words;
    words.setText(text ? text : "");
    int number = 1;
    bool full = false;
    while (words.nextWord()) {
        char* word = words.word;
        if (word == nullptr || word[0] == ';')
            continue;
        if (number > kMaxFontNumber) {
            full = true;
            continue;
        }
        std::string name = word;
        int16_t lineSpacing = 0;
        // The spacing is cut off before "=" is looked at: "title=12/3" leaves "title=12", whose
        // size is then all digits.
        if (size_t slash = name.find('/'); slash != std::string::npos) {
            lineSpacing = int16_t(parseInt(name.c_str() + slash + 1));
            name.resize(slash);
        }
        if (name[0] == '=') {
            if (!allDigits(name.c_str() + 1))
                continue;
            aliases.push_back({int16_t(number), int16_t(parseInt(name.c_str() + 1)), lineSpacing});
            ++number;
            continue;
        }
        auto* font = new FontData;
        font->lineSpacing = lineSpacing;
        font->id = int16_t(number);
        if (size_t equals = name.find('='); equals != std::string::npos) {
            const char* size = name.c_str() + equals + 1;
            font->size = allDigits(size) ? int16_t(parseInt(size)) : 10;
            name.resize(equals);
        }
        font->name = internName(name.c_str());
        fonts_.add(font);
        ++number;
    }
    if (full)
        KSystem::log("Fonts: the font list names more than %d fonts; the rest are left out", kMaxFontNumber);

    // Aliases are resolved in list order, each against the plain fonts and the aliases before it;
    // one that matches no entry adds none.
    for (const MapedFont& alias : aliases) {
        // Only the fonts made before this alias: an alias of its own number copies nothing new.
        const int known = fonts_.size();
        for (int i = 0; i < known; ++i) {
            const FontData* target = fonts_[i];
            if (target->id != alias.target)
                continue;
            // In the list "title =1 =2", entry 2 copies entry 1 with aliasOf 1, and entry 3 copies
            // entry 2 and takes over its aliasOf 1, so both read font_1.ktext.
            auto* copy = new FontData(*target);
            copy->id = alias.id;
            // A copy of a copy reads the files of the font both copy: the
            // middle one has no files of its own.
            copy->aliasOf = target->aliasOf >= 0 ? target->aliasOf : alias.target;
            // A spacing of 0 stands for none given, so "=1/0" takes the target's spacing too.
            copy->lineSpacing = alias.lineSpacing != 0 ? alias.lineSpacing : target->lineSpacing;
            fonts_.add(copy);
        }
    }
}

const char* HoFontGenerator::pageExtension(int textureFormatCode)
{
    switch (textureFormatCode) {
    case 0:
        return "dds";
    case 2:
        return "png";
    default:
        return "tga";
    }
}

void HoFontGenerator::generate(HoResourceManager& cache, int textureFormatCode, EArray<HoFont*, 0>& table)
{
    HoResourceFile list;
    std::string listPath = std::string(kFontFolder) + "/fonts.cfg";
    if (!list.readWholeFile(listPath.c_str())) {
        clear();
        return;
    }
    readFontList(list.data());
    const char* extension = pageExtension(textureFormatCode);
    for (const FontData* font : fonts_) {
        int fileNumber = font->aliasOf >= 0 ? font->aliasOf : font->id;
        char tablePath[300], firstPage[300];
        std::snprintf(tablePath, sizeof tablePath, "%s/font_%d.ktext", kFontFolder, fileNumber);
        std::snprintf(firstPage, sizeof firstPage, "%s/font_%d_0.%s", kFontFolder, fileNumber, extension);
        HoFont* record = cache.getFont(tablePath);
        // The record keeps only the pointer, so the path is interned: firstPage is a local buffer.
        record->setFontData(internName(firstPage), font->size, font->lineSpacing);
        table.setAt(font->id, record);
    }
}
