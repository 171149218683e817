// Cursor files: bitmaps at every colour depth with their masks, PNG images,
// the choice among several images, the demo's cursors, damaged files (each
// refused with a reason, never read past the data) and the display's
// cursor made from them.
#include "Kit/Base/KCursorFile.h"
#include "Kit/Base/KImageHandler.h"
#include "Kit/KCursor.h"
#include "Kit/KDrawingFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

void put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

// A cursor file of images (each with its declared side and hot spot).
struct Entry {
    std::vector<uint8_t> image;
    int side = 4;
    int hotX = 0, hotY = 0;
};
std::vector<uint8_t> cursorFile(const std::vector<Entry>& entries)
{
    std::vector<uint8_t> out(6 + 16 * entries.size());
    put16(out, 2, 2);
    put16(out, 4, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t at = 6 + 16 * i;
        out[at] = uint8_t(entries[i].side);
        out[at + 1] = uint8_t(entries[i].side);
        put16(out, at + 4, entries[i].hotX);
        put16(out, at + 6, entries[i].hotY);
        put32(out, at + 8, uint32_t(entries[i].image.size()));
        put32(out, at + 12, uint32_t(out.size()));
        out.insert(out.end(), entries[i].image.begin(), entries[i].image.end());
    }
    return out;
}

// A bitmap image of width x height at bits per pixel: the header, a palette
// (index i holds blue i, green 0x10, red 0x20), colour rows from top to
// bottom as given (stored bottom-up) and mask rows likewise.
std::vector<uint8_t> bitmap(int width, int height, int bits, const std::vector<std::vector<uint8_t>>& rowsTopDown,
                            const std::vector<std::vector<uint8_t>>& maskTopDown, int paletteCount = -1)
{
    std::vector<uint8_t> out(40);
    put32(out, 0, 40);
    put32(out, 4, uint32_t(width));
    put32(out, 8, uint32_t(height * 2));
    put16(out, 12, 1);
    put16(out, 14, uint32_t(bits));
    int colours = bits <= 8 ? (paletteCount >= 0 ? paletteCount : 1 << bits) : 0;
    put32(out, 32, paletteCount >= 0 ? uint32_t(paletteCount) : 0);
    for (int i = 0; i < colours; ++i) {
        out.push_back(uint8_t(i));
        out.push_back(0x10);
        out.push_back(0x20);
        out.push_back(0);
    }
    size_t colourStride = (size_t(width) * bits + 31) / 32 * 4;
    size_t maskStride = (size_t(width) + 31) / 32 * 4;
    for (int y = height - 1; y >= 0; --y) {
        std::vector<uint8_t> row = rowsTopDown[y];
        row.resize(colourStride);
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = height - 1; y >= 0 && !maskTopDown.empty(); --y) {
        std::vector<uint8_t> row = maskTopDown[y];
        row.resize(maskStride);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}
Pixel at(const KCursorImage& image, int x, int y)
{
    const uint8_t* p = image.rgba.data() + (size_t(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Two by two images, top row: pixel (0,0) then (1,0). The mask makes the
// top right pixel transparent. Colours come from the palette (indices) or
// directly (BGR(A)).
std::vector<uint8_t> twoByTwo(int bits)
{
    const std::vector<std::vector<uint8_t>> mask = {{0x40}, {0x00}};
    switch (bits) {
    case 1: return bitmap(2, 2, 1, {{0x40}, {0x80}}, mask);           // 0 1 / 1 0
    case 4: return bitmap(2, 2, 4, {{0x12}, {0x30}}, mask);           // 1 2 / 3 0
    case 8: return bitmap(2, 2, 8, {{5, 6}, {7, 8}}, mask);
    case 24: return bitmap(2, 2, 24, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}, mask);
    default: return bitmap(2, 2, 32, {{1, 2, 3, 200, 4, 5, 6, 0}, {7, 8, 9, 255, 10, 11, 12, 128}}, mask);
    }
}

std::string demoCursor(int index)
{
    char name[64];
    std::snprintf(name, sizeof name, "/demo/cursors/pointer_%02d.cur", index);
    return std::string(STROVA_SOURCE_DIR) + name;
}

} // namespace

TEST(KCursorFile, BitmapsAtEveryDepthWithTheirMask)
{
    struct Case {
        int bits;
        Pixel topLeft, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {1, {0x20, 0x10, 0, 255}, {0x20, 0x10, 1, 255}, {0x20, 0x10, 0, 255}},
        {4, {0x20, 0x10, 1, 255}, {0x20, 0x10, 3, 255}, {0x20, 0x10, 0, 255}},
        {8, {0x20, 0x10, 5, 255}, {0x20, 0x10, 7, 255}, {0x20, 0x10, 8, 255}},
        {24, {3, 2, 1, 255}, {9, 8, 7, 255}, {12, 11, 10, 255}},
        // 32 bits carry their own alpha; the mask no longer decides.
        {32, {3, 2, 1, 200}, {9, 8, 7, 255}, {12, 11, 10, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        KCursorImage image;
        std::string error;
        std::vector<uint8_t> file = cursorFile({{twoByTwo(c.bits), 2, 1, 1}});
        ASSERT_TRUE(KCursorFile::decode(file.data(), file.size(), image, error)) << error;
        ASSERT_EQ(image.width, 2);
        ASSERT_EQ(image.height, 2);
        EXPECT_EQ(at(image, 0, 0), c.topLeft);
        EXPECT_EQ(at(image, 0, 1), c.bottomLeft);
        EXPECT_EQ(at(image, 1, 1), c.bottomRight);
        if (c.bits != 32) {
            EXPECT_EQ(at(image, 1, 0).a, 0);  // masked
        }
        EXPECT_EQ(image.hotX, 1);
        EXPECT_EQ(image.hotY, 1);
    }

    // A 32-bit image whose alpha bytes are all 0 takes its transparency from the mask.
    std::vector<uint8_t> oldStyle = bitmap(2, 1, 32, {{1, 2, 3, 0, 4, 5, 6, 0}}, {{0x40}});
    KCursorImage image;
    std::string error;
    std::vector<uint8_t> file = cursorFile({{oldStyle, 2}});
    ASSERT_TRUE(KCursorFile::decode(file.data(), file.size(), image, error)) << error;
    EXPECT_EQ(at(image, 0, 0), (Pixel{3, 2, 1, 255}));
    EXPECT_EQ(at(image, 1, 0), (Pixel{6, 5, 4, 0}));
}

TEST(KCursorFile, PngImagesAndTheChoiceAmongSeveral)
{
    KImageRecord record;
    record.width = 3;
    record.height = 2;
    record.hasAlpha = true;
    record.pixels = {9, 8, 7, 255, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 5, 6, 77};
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(KImageHandler::encodePng(record, png, error)) << error;

    // Of a 16, a 48 and a 32 pixel image the 32 one is taken; the hot spot
    // beyond the image is clamped into it.
    std::vector<uint8_t> small = bitmap(1, 1, 24, {{1, 1, 1}}, {{0}});
    std::vector<uint8_t> file = cursorFile({{small, 16}, {small, 48}, {png, 32, 9, 1}});
    KCursorImage image;
    ASSERT_TRUE(KCursorFile::decode(file.data(), file.size(), image, error)) << error;
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(at(image, 0, 0), (Pixel{9, 8, 7, 255}));
    EXPECT_EQ(at(image, 2, 1), (Pixel{4, 5, 6, 77}));
    EXPECT_EQ(image.hotX, 2);
    EXPECT_EQ(image.hotY, 1);
}

TEST(KCursorFile, DamagedFilesAreRefusedWithTheirReason)
{
    const std::vector<uint8_t> good = bitmap(2, 2, 8, {{5, 6}, {7, 8}}, {{0}, {0}});
    auto withHeader = [&](size_t at, uint32_t value, bool wide) {
        std::vector<uint8_t> image = good;
        wide ? put32(image, at, value) : put16(image, at, value);
        return cursorFile({{image, 2}});
    };
    std::vector<uint8_t> countTooLarge = cursorFile({{good, 2}});
    put16(countTooLarge, 4, 200);
    std::vector<uint8_t> pastTheEnd = cursorFile({{good, 2}});
    put32(pastTheEnd, 6 + 8, 0xFFFFFFF0u);  // size + offset would wrap in 32 bits
    std::vector<uint8_t> icon = cursorFile({{good, 2}});
    put16(icon, 2, 1);
    std::vector<uint8_t> noImages = cursorFile({{good, 2}});
    put16(noImages, 4, 0);
    std::vector<uint8_t> truncatedRows = cursorFile({{std::vector<uint8_t>(good.begin(), good.end() - 10), 2}});
    std::vector<uint8_t> brokenPng = cursorFile({{{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13}, 2}});

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated header", {0, 0, 2}, "truncated header"},
        {"an icon", icon, "not a cursor"},
        {"no images", noImages, "no image"},
        {"count larger than the data", countTooLarge, "runs past the end of the file"},
        {"image past the end", pastTheEnd, "outside the file"},
        {"truncated bitmap header", cursorFile({{std::vector<uint8_t>(good.begin(), good.begin() + 20), 2}}),
         "header truncated"},
        {"header size beyond the image", withHeader(0, 4000, true), "header size"},
        {"negative width", withHeader(4, uint32_t(-2), true), "width -2"},
        {"oversized width", withHeader(4, 300, true), "width 300"},
        {"negative height", withHeader(8, uint32_t(-4), true), "height -4"},
        {"oversized height", withHeader(8, 100000, true), "height 100000"},
        {"bad bit depth", withHeader(14, 16, false), "16 bits"},
        {"compressed", withHeader(16, 1, true), "compress"},
        {"palette larger than the depth allows", withHeader(32, 300, true), "palette of 300"},
        {"rows past the end", truncatedRows, "runs past the end of its data"},
        {"broken PNG", brokenPng, "PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An exact-size copy, so a read past the data is caught by the sanitizer.
        std::vector<uint8_t> bytes(c.bytes);
        KCursorImage image;
        std::string error;
        EXPECT_FALSE(KCursorFile::decode(bytes.data(), bytes.size(), image, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(image.rgba.empty());
    }

    // Every shorter piece of a good file is refused the same way.
    std::vector<uint8_t> whole = cursorFile({{good, 2}});
    for (size_t size = 0; size < whole.size(); ++size) {
        std::vector<uint8_t> piece(whole.begin(), whole.begin() + size);
        KCursorImage image;
        std::string error;
        EXPECT_FALSE(KCursorFile::decode(piece.data(), piece.size(), image, error)) << size;
        EXPECT_FALSE(error.empty());
    }
}

TEST(KCursorFile, TheDemoCursorsAndFilesOnDisk)
{
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        KCursorImage image;
        std::string error;
        bool missing = true;
        ASSERT_TRUE(KCursorFile::readFile(demoCursor(i), image, error, &missing)) << error;
        EXPECT_FALSE(missing);
        EXPECT_EQ(image.width, 32);
        EXPECT_EQ(image.height, 32);
        EXPECT_EQ(image.rgba.size(), 32u * 32 * 4);
    }
    // The arrow's tip is its hot spot; its far corner is clear.
    KCursorImage arrow;
    std::string error;
    ASSERT_TRUE(KCursorFile::readFile(demoCursor(0), arrow, error));
    EXPECT_EQ(arrow.hotX, 1);
    EXPECT_EQ(arrow.hotY, 1);
    EXPECT_EQ(at(arrow, 1, 1).a, 255);
    EXPECT_EQ(at(arrow, 31, 31).a, 0);

    bool missing = false;
    EXPECT_FALSE(KCursorFile::readFile("/nonexistent/pointer_00.cur", arrow, error, &missing));
    EXPECT_TRUE(missing);
    EXPECT_NE(error.find("/nonexistent/pointer_00.cur"), std::string::npos);

    EXPECT_EQ(KCursorFile::toDataFolderPath("cursors\\pointer_07.cur"), "cursors/pointer_07.cur");
}

// The display's cursor is made on first use and dropped with its owner.
TEST_F(KDrawingTest, SystemCursorsBecomeTheDisplayCursor)
{
    std::string error;
    bool missing = false;
    std::string path = demoCursor(3);
    std::unique_ptr<KSystemCursor> hand = KSystemCursor::load(path.c_str(), error, &missing);
    ASSERT_NE(hand, nullptr) << error;
    EXPECT_FALSE(hand->isMade());
    EXPECT_TRUE(KCursor::setCursor(hand.get()));
    EXPECT_TRUE(hand->isMade());
    EXPECT_EQ(KCursor::currentCursor(), hand.get());

    hand.reset();
    EXPECT_EQ(KCursor::currentCursor(), nullptr);
    EXPECT_TRUE(KCursor::setCursor(nullptr));

    EXPECT_EQ(KSystemCursor::load("cursors\\no_such.cur", error, &missing), nullptr);
    EXPECT_TRUE(missing);
}
