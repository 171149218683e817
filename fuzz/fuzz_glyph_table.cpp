// ".ktext" glyph tables of bitmap fonts: the whole input is the table. The
// glyphs it gives then measure and wrap a text as a font's text object does,
// and the first page's name counts up as the font's pages do.
#include "Core/HoFontGlyphTable.h"
#include "Core/HoMessages.h"
#include "Kit/KTrueText.h"

#include "FuzzInput.h"

#include <cmath>
#include <string>

namespace {

void keepMessage(const char* text, void* last, Strova*) { *static_cast<std::string*>(last) = text; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string message;
    HoMessageHookScope hook(&keepMessage, &message);
    HoGlyphTable table;
    if (!parseGlyphTable("data/texts/font_1.ktext", reinterpret_cast<const char*>(data), size, table)) {
        // Refused with a message naming the file, and nothing kept.
        FUZZ_CHECK(table.glyphs.empty() && table.pageCount == 0);
        FUZZ_CHECK(message.find("data/texts/font_1.ktext") != std::string::npos);
        return 0;
    }
    // Every glyph kept is one the text object takes: a code point it can
    // index and a page it has a slot for. The table holds no more glyphs
    // than it has lines.
    FUZZ_CHECK(table.pageCount >= 0);
    FUZZ_CHECK(table.glyphs.size() <= size / 2);
    for (const KGlyph& glyph : table.glyphs) {
        FUZZ_CHECK(glyph.code >= 1 && uint32_t(glyph.code) <= KTextFace::kMaxCodePoint);
        FUZZ_CHECK(glyph.page >= 0 && glyph.page < KTrueText::kMaxPages && glyph.page < table.pageCount);
    }

    KTrueText text;
    text.setLineHeight(table.lineHeight);
    FUZZ_CHECK(text.setGlyphs(std::move(table.glyphs)) == 0);
    const char* sample = "The Lantern Keeper \xe2\x82\xac 1-2\nsecond line with a longwordthatmustbreak";
    float width = text.getStringWidth(sample, 1.0f);
    text.getMultilineHeight(sample, 0.0f, 120.0f, 0.0f, -1.0f, true);
    text.layoutLines(sample, 60.0f, 0.0f, true);
    (void)width;

    std::string page = "data/texts/font_1_0.png";
    for (int i = 1; i < table.pageCount && i < KTrueText::kMaxPages; ++i)
        FUZZ_CHECK(advancePageNumber(page));
    FUZZ_CHECK(page.size() <= 259);
    return 0;
}
