/*
 * Holds a font's kit text object in one atomic pointer; replaceText swaps it and deletes the old
 * one, so loading, unloading and destruction free it alike.
 */
#include "Core/HoFont.h"

#include "Core/HoFontGlyphTable.h"
#include "Core/HoResourceManager.h"
#include "Kit/KTrueText.h"

HoFont::~HoFont() { replaceText(nullptr); }

void HoFont::replaceText(KTrueText* text) { delete text_.exchange(text, std::memory_order_acq_rel); }

void HoFont::freeData() { replaceText(nullptr); }

void HoFont::load(HoResourceManager*)
{
    replaceText(nullptr);
    auto* text = new KTrueText;
    // A table whose page fails still has its glyphs and stays loaded; only a failure without
    // glyphs is forgotten.
    if (!loadGlyphTable(*text, path(), firstPage_) && text->glyphCount() == 0)
        forgetLoad();
    text->setLineSpacing(float(lineSpacing_));
    replaceText(text);
}

void HoFont::unload(HoResourceManager*) { replaceText(nullptr); }

void HoFont::setFontData(const char* firstPage, int16_t size, int16_t lineSpacing)
{
    firstPage_ = firstPage;
    size_ = size;
    lineSpacing_ = lineSpacing;
}

HoFont* HoResourceManager::getFont(const char* name) { return getOrCreate<HoFont>(name); }
