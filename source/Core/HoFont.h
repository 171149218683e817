// HoFont: a bitmap font of the resource cache (kind 7). Its record is named
// after its glyph table ("data/texts/font_<n>.ktext") and made by the font
// generator (HoFontGenerator.h), which gives it its first page, size and
// line spacing. The first acquisition loads the table and the pages into a
// kit text object (KTrueText); the last release drops them.
//
// A table that is refused leaves an empty text object (text draws as nothing
// and measures 0) and the file time at 0, so the next acquisition tries
// again. For a missing table file the cache loads nothing: no text object.
//
// Threads: fonts load on the main thread or the content-switch thread under
// the cache lock; the text object is published whole, so another thread that
// asks for it sees either none or a finished one.
#pragma once

#include "Core/HoResource.h"

#include <atomic>
#include <cstdint>

class KTrueText;

class HoFont : public HoResource {
public:
    static constexpr int kKind = kResourceFont;
    static constexpr int16_t kDefaultSize = 10;

    HoFont() = default;
    ~HoFont() override;

    void freeData() override;
    int getLoadMode() const override { return 1; }
    // Makes a new text object from the glyph table at path() and the pages
    // from firstPage() on, then gives it the line spacing.
    void load(HoResourceManager* cache) override;
    void unload(HoResourceManager* cache) override;

    // The kit text object while loaded, else null.
    KTrueText* text() const { return text_.load(std::memory_order_acquire); }

    // What the font list says of the font (set before it is first acquired).
    void setFontData(const char* firstPage, int16_t size, int16_t lineSpacing);
    // The path of the first page picture (interned), or null.
    const char* firstPage() const { return firstPage_; }
    int16_t size() const { return size_; }
    int16_t lineSpacing() const { return lineSpacing_; }

private:
    void replaceText(KTrueText* text);

    std::atomic<KTrueText*> text_{nullptr};
    const char* firstPage_ = nullptr;
    int16_t size_ = kDefaultSize;
    int16_t lineSpacing_ = 0;
};
