// The font list "data/texts/fonts.cfg": the whole input is the list.
#include "Core/HoFontGenerator.h"
#include "Core/HoNameTable.h"
#include "Kit/Base/KSystem.h"

#include "FuzzInput.h"

#include <cstring>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KSystem::clearLog();
    HoNameTable names;
    HoNameTableScope scope(&names);
    FuzzInput input(data, size);
    std::string text = input.takeRest();

    HoFontGenerator generator;
    generator.readFontList(text.c_str());
    // Font numbers run from 1 to the limit; an alias reads the files of a
    // font with files of its own (never another alias), and only a number
    // given to some font.
    std::set<int> owners;
    for (const HoFontGenerator::FontData* font : generator.fonts()) {
        FUZZ_CHECK(font->id >= 1 && font->id <= HoFontGenerator::kMaxFontNumber);
        FUZZ_CHECK(font->name != nullptr);
        if (font->aliasOf < 0)
            owners.insert(font->id);
    }
    for (const HoFontGenerator::FontData* font : generator.fonts())
        if (font->aliasOf >= 0)
            FUZZ_CHECK(owners.count(font->aliasOf) == 1);
    // Reading again replaces the fonts.
    generator.readFontList("");
    FUZZ_CHECK(generator.fonts().size() == 0);
    return 0;
}
