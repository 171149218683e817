// Decoders are fed bytes made here: PNG and JPEG written with libpng and
// libjpeg, DXT blocks compressed with libsquish, the other formats laid out by
// hand from their headers.
#include "Kit/Base/KImageHandler.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <squish.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low 16 bits little-endian, in place: 258 becomes the bytes 2, 1. The buffer must
// already reach at + 2, because nothing here grows it.
void put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
// The 32-bit counterpart, lowest byte first: 0x03525650 lands as 0x50, 0x56, 0x52, 0x03, the last
// three shifted down by 8, 16 and 24. The buffer must already reach at + 4.
void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Takes four bytes a pixel whether or not alpha is written. Without alpha the fourth byte of each
// pixel is dropped, since PNG_FORMAT_RGB expects tightly packed triples.
Bytes writePng(const Bytes& rgba, int width, int height, bool alpha)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    Bytes source;
    for (size_t i = 0; i < rgba.size(); i += 4)
        source.insert(source.end(), rgba.begin() + i, rgba.begin() + i + (alpha ? 4 : 3));
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size it needs. The second call does the writing
    // and sets size to the bytes actually used, hence the resize after it. Row stride 0 means the
    // rows are packed without padding.
    png_image_write_to_memory(&image, nullptr, &size, 0, source.data(), 0, nullptr);
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, source.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// Expects packed RGB rows, three bytes a pixel. JPEG is lossy, so callers have to compare the
// decoded colours with a tolerance.
Bytes writeJpeg(const Bytes& rgb, int width, int height)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    // The error manager has to be in place before jpeg_create_compress, which already reports its
    // own failures through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults are derived from in_color_space, so that must be set first. The quality comes
    // afterwards, because the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline itself, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + info.next_scanline * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing flushes the last bytes and settles buffer and size. Reading them earlier would
    // miss the end of the stream.
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest allocated this buffer with malloc and jpeg_destroy_compress leaves it alone,
    // so it is released here, after the copy into out.
    free(buffer);
    return out;
}

// A picture of four solid 4x4 quarters: red, green / blue, white (exact in DXT).
Bytes quarters(int size, uint8_t alpha = 255)
{
    Bytes rgba(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The split is at size / 2, so the quarters measure 4x4 only for size 8; size 6 gives
            // 3x3 quarters that no longer line up with 4x4 blocks. At size 8, pixel (5, 6) is
            // right and bottom, so all three colour channels become 255: white.
            bool right = x >= size / 2, bottom = y >= size / 2;
            uint8_t* p = rgba.data() + (y * size + x) * 4;
            p[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
            p[1] = (!bottom && right) || (bottom && right) ? 255 : 0;
            p[2] = bottom ? 255 : 0;
            p[3] = alpha;
        }
    return rgba;
}

// Builds the 128 bytes that precede the pixel data: a 4-byte magic and a 124-byte header. Pass
// either a fourCC for block-compressed data, or null with a bit count and the channel masks in the
// order red, green, blue, alpha.
Bytes ddsHeader(int width, int height, uint32_t pixelFlags, const char* fourCC, uint32_t bits = 0,
                std::initializer_list<uint32_t> masks = {})
{
    Bytes b(128, 0);
    b[0] = 'D', b[1] = 'D', b[2] = 'S', b[3] = ' ';
    put32(b, 4, 124);
    put32(b, 12, height);
    put32(b, 16, width);
    put32(b, 76, 32);
    put32(b, 80, pixelFlags);
    if (fourCC)
        for (int i = 0; i < 4; ++i)
            b[84 + i] = uint8_t(fourCC[i]);
    put32(b, 88, bits);
    size_t at = 92;
    // The masks fill consecutive words from offset 92, so four of them end at byte 108, well
    // inside the buffer.
    for (uint32_t mask : masks) {
        put32(b, at, mask);
        at += 4;
    }
    return b;
}

// The declared dataSize and the number of bytes really appended are separate arguments, so a test
// can make the header promise more than the file holds. The header takes 24 bytes and its 32-bit
// fields sit at odd offsets, starting at 7.
Bytes bid(uint32_t width, uint32_t height, uint32_t code, uint32_t dataSize, uint8_t alpha, size_t actualData)
{
    Bytes b(24 + actualData, 0x7f);
    b[0] = 'B', b[1] = 'I', b[2] = 'D';
    put32(b, 7, width);
    put32(b, 11, height);
    put32(b, 15, code);
    put32(b, 19, dataSize);
    b[23] = alpha;
    return b;
}

// The pixel format takes eight bytes: channel letters from offset 8 and their bit counts from
// offset 12, in matching order. With three channels, the fourth letter and count stay zero. Height
// is stored before width.
Bytes pvr3(const char* channels, std::initializer_list<uint8_t> bits, int width, int height, const Bytes& pixels)
{
    Bytes b(52, 0);
    put32(b, 0, 0x03525650);
    for (int i = 0; i < 4 && channels[i]; ++i)
        b[8 + i] = uint8_t(channels[i]);
    int i = 0;
    for (uint8_t bit : bits)
        b[12 + i++] = bit;
    put32(b, 24, height);
    put32(b, 28, width);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Reads four bytes a pixel without a bounds check, so the record must hold decoded RGBA pixels and
// the point must lie inside it. In a picture 3 wide, (1, 0) is bytes 4 to 7.
std::vector<uint8_t> pixelAt(const KImageRecord& r, int x, int y)
{
    const uint8_t* p = r.pixels.data() + (size_t(y) * r.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

using Rgba = std::vector<uint8_t>;

TEST(KImageHandlerPNG, DecodesWhatLibpngWroteAndEncodesBack)
{
    // Six pixels with differing alpha values, 0 among them. Comparing the colours exactly shows
    // that they are not multiplied by alpha on the way: (10, 20, 30, 40) has to come back as it
    // is.
    Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    KImageRecord record;
    KImageHandlerPNG png;
    ASSERT_TRUE(png.decode(writePng(rgba, 3, 2, true), record)) << png.error();
    EXPECT_EQ(record.width, 3);
    EXPECT_EQ(record.height, 2);
    EXPECT_TRUE(record.hasAlpha);
    EXPECT_EQ(record.pixels, rgba);

    // The record is reused on purpose: hasAlpha was true and must be reset. The second pixel had
    // alpha 128, which the RGB file does not carry, so it reads back as 255.
    ASSERT_TRUE(png.decode(writePng(rgba, 3, 2, false), record));
    EXPECT_FALSE(record.hasAlpha);
    EXPECT_EQ(pixelAt(record, 1, 0), (Rgba {0, 255, 0, 255}));

    // A screenshot goes out and comes back unchanged.
    KImageRecord shot;
    shot.width = 3, shot.height = 2, shot.hasAlpha = true, shot.pixels = rgba;
    Bytes encoded;
    std::string error;
    ASSERT_TRUE(KImageHandler::encodePng(shot, encoded, error)) << error;
    ASSERT_TRUE(png.decode(encoded, record));
    EXPECT_EQ(record.pixels, rgba);
}

// A PNG of one pixel (r, g, b, a) written with libpng's own writer: 8 or 16
// bits a channel, with or without a gamma chunk (gamma 0 writes none).
Bytes writeOnePixelPng(const std::vector<uint16_t>& rgba, int depth, double gamma)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No error callbacks were given, so libpng reports a failure by jumping back to this point.
    // The empty result then fails the caller's decode as well.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test picture";
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            // The io pointer is the address of out, handed over in png_set_write_fn. libpng
            // delivers the file in pieces, so each one is appended.
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, 1, 1, depth, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (gamma > 0)
        png_set_gAMA(png, info, gamma);
    png_write_info(png, info);
    Bytes row;
    for (uint16_t v : rgba) {
        // PNG stores 16-bit samples high byte first. 107 * 257 is 0x6b6b and gives two bytes of
        // 0x6b, while at depth 8 just the low byte is written.
        if (depth == 16)
            row.push_back(uint8_t(v >> 8));
        row.push_back(uint8_t(v));
    }
    png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The colours a picture stores are the colours drawn: a 16-bit picture is
// scaled to 8 bits, and a gamma chunk changes nothing.
TEST(KImageHandlerPNG, SixteenBitAndGammaTaggedPicturesKeepTheirStoredColours)
{
    struct Case {
        const char* what;
        int depth;
        double gamma;
        std::vector<uint16_t> stored;
    };
    // Multiplying by 257 repeats a byte in both halves of the 16-bit value, so 107 * 257 = 27499
    // scales back to exactly 107 whether the decoder rounds or drops the low byte. A decoder that
    // corrected gamma 1.0 for a 2.2 display would turn 46 into about 117 and fail here.
    const Rgba expected = {107, 74, 46, 255};
    for (const Case& c : {Case {"16-bit", 16, 0.0, {107 * 257, 74 * 257, 46 * 257, 65535}},
                          Case {"16-bit with gamma 1.0", 16, 1.0, {107 * 257, 74 * 257, 46 * 257, 65535}},
                          Case {"8-bit with gamma 1/2.2", 8, 1 / 2.2, {107, 74, 46, 255}},
                          Case {"8-bit with gamma 1.0", 8, 1.0, {107, 74, 46, 255}}}) {
        SCOPED_TRACE(c.what);
        KImageRecord record;
        KImageHandlerPNG png;
        ASSERT_TRUE(png.decode(writeOnePixelPng(c.stored, c.depth, c.gamma), record)) << png.error();
        EXPECT_EQ(pixelAt(record, 0, 0), expected);
        EXPECT_TRUE(record.hasAlpha);
    }
}

TEST(KImageHandlerPNG, DamagedFilesAreRefusedWithAReason)
{
    Bytes good = writePng(quarters(8), 8, 8, true);
    // Half of the file still opens with a valid signature, so the failure has to be noticed later
    // in the decode. The garbage fails at the signature itself.
    Bytes truncated(good.begin(), good.begin() + good.size() / 2);
    Bytes garbage(100, 0x55);
    for (const Bytes* data : {&truncated, &garbage}) {
        KImageRecord record;
        KImageHandlerPNG png;
        EXPECT_FALSE(png.decode(*data, record));
        EXPECT_NE(png.error().find("PNG"), std::string::npos) << png.error();
        // A failed decode must not leave a partly filled picture in the record.
        EXPECT_TRUE(record.pixels.empty());
    }
}

TEST(KImageHandlerJPEG, DecodesColoursAndRefusesDamage)
{
    Bytes rgb(16 * 8 * 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // Two flat halves meet between x = 7 and x = 8. The samples below are taken at x = 2
            // and x = 13, away from that edge, where compression blurs the colours most.
            uint8_t* p = rgb.data() + (y * 16 + x) * 3;
            p[0] = x < 8 ? 220 : 20;
            p[1] = 30;
            p[2] = x < 8 ? 20 : 200;
        }
    Bytes jpeg = writeJpeg(rgb, 16, 8);
    KImageRecord record;
    KImageHandlerJPEG decoder;
    ASSERT_TRUE(decoder.decode(jpeg, record)) << decoder.error();
    EXPECT_EQ(record.width, 16);
    EXPECT_EQ(record.height, 8);
    EXPECT_FALSE(record.hasAlpha);
    Rgba left = pixelAt(record, 2, 4), right = pixelAt(record, 13, 4);
    EXPECT_NEAR(left[0], 220, 12);
    EXPECT_NEAR(left[2], 20, 12);
    EXPECT_NEAR(right[0], 20, 12);
    EXPECT_NEAR(right[2], 200, 12);
    EXPECT_EQ(left[3], 255);

    // Two bytes hold just the start marker, and 40 bytes end among the tables that precede the
    // image data. A fresh decoder for each cut ensures that the error text belongs to that cut.
    for (size_t cut : {size_t(2), size_t(40), jpeg.size() / 3}) {
        Bytes damaged(jpeg.begin(), jpeg.begin() + cut);
        KImageHandlerJPEG fresh;
        KImageRecord out;
        EXPECT_FALSE(fresh.decode(damaged, out)) << cut;
        EXPECT_FALSE(fresh.error().empty());
    }
}

TEST(KImageHandlerTGA, ReadsLayoutsAndRefusesBadData)
{
    // Builds an 18-byte header with no id field and no colour map, so the pixel data follows
    // directly. In the descriptor, 0x20 means the top row comes first and the low four bits count
    // the alpha bits: 0x28 is top-down with 8 of them.
    auto header = [](int type, int width, int height, int depth, int descriptor) {
        Bytes b(18, 0);
        b[2] = uint8_t(type);
        put16(b, 12, width);
        put16(b, 14, height);
        b[16] = uint8_t(depth);
        b[17] = uint8_t(descriptor);
        return b;
    };
    auto with = [](Bytes b, std::initializer_list<uint8_t> body) {
        b.insert(b.end(), body);
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
        Rgba topLeft, bottomRight;
        bool hasAlpha;
    };
    // Checking opposite corners exposes a flipped row order or swapped channels. In the run-length
    // case, 0x82 has the high bit set for a run and 2 + 1 = 3 pixels, and 0x00 announces one raw
    // pixel. In the 1555 case, the bytes 0x1f, 0x80 form 0x801f: alpha bit set, blue 31, which
    // widens to 255. An alpha channel that is zero throughout counts as unused, so the pixel turns
    // opaque and hasAlpha stays false.
    const Case cases[] = {
        // Stored bottom row first (red, green), then the top row (blue, white), BGR order.
        {"24-bit, bottom-up", with(header(2, 2, 2, 24, 0), {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}),
         {0, 0, 255, 255}, {0, 255, 0, 255}, false},
        {"32-bit, top-down", with(header(2, 2, 1, 32, 0x28), {0, 0, 255, 128, 1, 2, 3, 4}), {255, 0, 0, 128}, {3, 2, 1, 4},
         true},
        {"32-bit with no alpha in use is opaque", with(header(2, 1, 1, 32, 0x20), {9, 8, 7, 0}), {7, 8, 9, 255},
         {7, 8, 9, 255}, false},
        {"run-length: a run of 3 then 1 raw", with(header(10, 2, 2, 24, 0x20), {0x82, 10, 20, 30, 0x00, 1, 2, 3}),
         {30, 20, 10, 255}, {3, 2, 1, 255}, false},
        {"grey", with(header(3, 1, 2, 8, 0x20), {40, 90}), {40, 40, 40, 255}, {90, 90, 90, 255}, false},
        {"16-bit 1555 with its alpha bit", with(header(2, 1, 1, 16, 0x21), {0x1f, 0x80}), {0, 0, 255, 255},
         {0, 0, 255, 255}, true},
    };
    for (const Case& c : cases) {
        KImageRecord record;
        KImageHandlerTGA tga;
        ASSERT_TRUE(tga.decode(c.file, record)) << c.what << ": " << tga.error();
        EXPECT_EQ(pixelAt(record, 0, 0), c.topLeft) << c.what;
        EXPECT_EQ(pixelAt(record, record.width - 1, record.height - 1), c.bottomRight) << c.what;
        EXPECT_EQ(record.hasAlpha, c.hasAlpha) << c.what;
    }

    struct Bad {
        const char* what;
        Bytes file;
        const char* reason;
    };
    // Each reason is a fragment of the expected message, so a file refused on the wrong grounds
    // fails too. 0x85 announces a run of 6 pixels in a picture of 2, and the first cut-short file
    // has 3 of the 12 bytes that a 2x2 picture needs.
    const Bad bad[] = {
        {"short header", Bytes(10, 0), "header"},
        {"pixels cut short", with(header(2, 2, 2, 24, 0), {1, 2, 3}), "cut short"},
        {"run past the picture", with(header(10, 2, 1, 24, 0), {0x85, 1, 2, 3}), "past the picture"},
        {"run-length data cut short", with(header(10, 2, 1, 24, 0), {0x00, 1, 2}), "cut short"},
        {"colour-mapped", with(header(1, 1, 1, 8, 0), {0}), "colour-mapped"},
        {"zero width", header(2, 0, 4, 24, 0), "empty"},
        {"odd depth", header(2, 1, 1, 12, 0), "depth"},
    };
    for (const Bad& b : bad) {
        KImageRecord record;
        KImageHandlerTGA tga;
        EXPECT_FALSE(tga.decode(b.file, record)) << b.what;
        EXPECT_NE(tga.error().find(b.reason), std::string::npos) << b.what << ": " << tga.error();
    }
}

TEST(KImageHandlerDDS, DxtPagesDecompressOrStayCompressed)
{
    Bytes image = quarters(8);
    const struct {
        const char* fourCC;
        int flag;
        KImageFormat format;
    } kinds[] = {{"DXT1", squish::kDxt1, KImageFormat::DXT1},
                 {"DXT3", squish::kDxt3, KImageFormat::DXT3},
                 {"DXT5", squish::kDxt5, KImageFormat::DXT5}};
    for (const auto& kind : kinds) {
        // An 8x8 picture is four blocks: 32 bytes in DXT1, which takes 8 bytes a block, and 64 in
        // DXT3 and DXT5, which take 16.
        Bytes blocks(squish::GetStorageRequirements(8, 8, kind.flag));
        squish::CompressImage(image.data(), 8, 8, blocks.data(), kind.flag);
        Bytes file = ddsHeader(8, 8, 0x4, kind.fourCC);
        file.insert(file.end(), blocks.begin(), blocks.end());

        KImageRecord record;
        KImageHandlerDDS decoder;
        ASSERT_TRUE(decoder.decode(file, record)) << kind.fourCC << ": " << decoder.error();
        EXPECT_EQ(record.format, KImageFormat::RGBA8);
        EXPECT_EQ(record.pixels, image) << kind.fourCC;

        // Constructed with true, the decoder hands the blocks over untouched and names their
        // format in the record. decompress then works on that record in place and must reach the
        // same pixels as the direct decode.
        KImageHandlerDDS keeping(true);
        ASSERT_TRUE(keeping.decode(file, record));
        EXPECT_EQ(record.format, kind.format);
        EXPECT_EQ(record.pixels, blocks);
        ASSERT_TRUE(KImageHandler::decompress(record));
        EXPECT_EQ(record.pixels, image);

        // One missing byte is enough for a refusal, so the length check has to be exact.
        Bytes cut(file.begin(), file.end() - 1);
        EXPECT_FALSE(decoder.decode(cut, record));
        EXPECT_NE(decoder.error().find("cut short"), std::string::npos);
    }

    // Sizes that are not multiples of 4 still take whole blocks.
    Bytes odd = quarters(6);
    // 6x5 rounds up to 2x2 blocks, 64 bytes in DXT5. Only the decoded size is checked, 6 * 5 * 4 =
    // 120 bytes, because quarters 3 pixels wide mix colours inside a block and do not survive
    // compression exactly.
    Bytes blocks(squish::GetStorageRequirements(6, 5, squish::kDxt5));
    squish::CompressImage(odd.data(), 6, 5, blocks.data(), squish::kDxt5);
    Bytes file = ddsHeader(6, 5, 0x4, "DXT5");
    file.insert(file.end(), blocks.begin(), blocks.end());
    KImageRecord record;
    KImageHandlerDDS decoder;
    ASSERT_TRUE(decoder.decode(file, record)) << decoder.error();
    EXPECT_EQ(record.pixels.size(), size_t(6 * 5 * 4));
}

TEST(KImageHandlerDDS, UncompressedMasksAndBadHeaders)
{
    // 32-bit BGRA, the usual uncompressed layout.
    Bytes file = ddsHeader(1, 1, 0x41, nullptr, 32, {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000});
    // The four bytes read as the little-endian word 0x280a141e. The masks pick red 0x0a = 10,
    // green 0x14 = 20, blue 0x1e = 30 and alpha 0x28 = 40.
    file.insert(file.end(), {30, 20, 10, 40});
    KImageRecord record;
    KImageHandlerDDS decoder;
    ASSERT_TRUE(decoder.decode(file, record)) << decoder.error();
    EXPECT_EQ(pixelAt(record, 0, 0), (Rgba {10, 20, 30, 40}));
    EXPECT_TRUE(record.hasAlpha);

    Bytes unknown = ddsHeader(4, 4, 0x4, "ATI2");
    // The padding gives the file more than enough data for one 4x4 block, so the refusal must come
    // from the fourCC and not from the length.
    unknown.resize(unknown.size() + 64);
    EXPECT_FALSE(decoder.decode(unknown, record));
    EXPECT_NE(decoder.error().find("ATI2"), std::string::npos);
    EXPECT_FALSE(decoder.decode(Bytes(20, 0), record));
    // No block data follows this header, yet the message must be about the size: the dimension
    // limit is checked before the data length.
    Bytes huge = ddsHeader(100000, 4, 0x4, "DXT1");
    EXPECT_FALSE(decoder.decode(huge, record));
    EXPECT_NE(decoder.error().find("too large"), std::string::npos);
}

TEST(KImageHandlerBID, BadHeadersAreRefusedBeforeAnyPixelIsRead)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* reason;
    };
    Bytes shortFile = {'B', 'I', 'D'};
    Bytes wrongMagic = bid(1, 1, 4, 4, 0, 4);
    wrongMagic[2] = 'X';
    Bytes headerCut = bid(1, 1, 4, 4, 0, 4);
    // At 20 bytes the magic is intact but the data size field, bytes 19 to 22, is incomplete.
    headerCut.resize(20);
    // The large values are chosen to look harmless after a wrap in 32 bits. 0xffffffff + 24 would
    // become 23, less than the 28-byte file, and 0x40000001 * 4 would become 4, just the data size
    // given. The sums therefore have to be done or checked in a wider type.
    const Case cases[] = {
        {"shorter than 4 bytes", shortFile, "not a BID"},
        {"third byte not D", wrongMagic, "not a BID"},
        {"header cut short", headerCut, "cut short"},
        {"data size beyond the file", bid(1, 1, 4, 8, 0, 4), "cut short"},
        {"data size near 4 GiB must not wrap around", bid(1, 1, 4, 0xffffffff, 0, 4), "cut short"},
        {"too few bytes for the pixels", bid(2, 2, 4, 12, 0, 12), "too small"},
        {"width x height x 4 overflows 64 bits", bid(0xffffffff, 0xffffffff, 4, 16, 0, 16), "too small"},
        {"width x 4 overflows 32 bits", bid(0x40000001, 1, 4, 4, 0, 4), "too small"},
    };
    for (const Case& c : cases) {
        KImageRecord record;
        KImageHandlerBID decoder;
        EXPECT_FALSE(decoder.decode(c.file, record)) << c.what;
        EXPECT_NE(decoder.error().find(c.reason), std::string::npos) << c.what << ": " << decoder.error();
        EXPECT_TRUE(record.pixels.empty()) << c.what;
    }
}

TEST(KImageHandlerBID, GoodFilesCopyTheirPixels)
{
    KImageRecord record;
    KImageHandlerBID decoder;
    // A picture of zero by zero is valid and yields no pixels; it is not treated as damage.
    ASSERT_TRUE(decoder.decode(bid(0, 0, 4, 0, 0, 0), record)) << decoder.error();
    EXPECT_TRUE(record.pixels.empty());

    Bytes file = bid(2, 1, 4, 8, 1, 8);
    // Overwrites the uniform filler with 0, 10, ... 70, so that shifted or reordered bytes would
    // show in the comparison.
    for (int i = 0; i < 8; ++i)
        file[24 + i] = uint8_t(i * 10);
    ASSERT_TRUE(decoder.decode(file, record));
    EXPECT_EQ(record.width, 2);
    EXPECT_EQ(record.height, 1);
    EXPECT_TRUE(record.plainPixels);
    EXPECT_TRUE(record.hasAlpha);
    EXPECT_EQ(record.pixels, Bytes(file.begin() + 24, file.end()));

    // Code 0 instead of 4 clears plainPixels, and a zero alpha byte clears hasAlpha. Both were
    // true in the reused record, so they must be assigned on each decode.
    ASSERT_TRUE(decoder.decode(bid(1, 1, 0, 4, 0, 4), record));
    EXPECT_FALSE(record.plainPixels);
    EXPECT_FALSE(record.hasAlpha);

    Bytes out;
    EXPECT_FALSE(decoder.encode(record, out));
    EXPECT_EQ(decoder.error(), "The method or operation is not implemented.");
}

TEST(KImageHandlerPVR, UncompressedFormatsDecodeCompressedAreRefused)
{
    KImageRecord record;
    KImageHandlerPVR decoder;
    ASSERT_TRUE(decoder.decode(pvr3("rgba", {8, 8, 8, 8}, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}), record)) << decoder.error();
    EXPECT_EQ(pixelAt(record, 1, 0), (Rgba {5, 6, 7, 8}));
    EXPECT_TRUE(record.hasAlpha);

    // rgb565: red in the top 5 bits of a little-endian word.
    ASSERT_TRUE(decoder.decode(pvr3("rgb", {5, 6, 5}, 2, 1, {0x00, 0xf8, 0x1f, 0x00}), record)) << decoder.error();
    // The words are 0xf800 and 0x001f. A full 5-bit channel, 31, must widen to 255; a plain shift
    // by 3 would stop at 248.
    EXPECT_EQ(pixelAt(record, 0, 0), (Rgba {255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(record, 1, 0), (Rgba {0, 0, 255, 255}));
    EXPECT_FALSE(record.hasAlpha);

    // The older header with its OpenGL type 0x10 (rgba4444).
    Bytes legacy(52, 0);
    put32(legacy, 0, 52);
    put32(legacy, 4, 1);
    put32(legacy, 8, 1);
    put32(legacy, 16, 0x10);
    legacy[44] = 'P', legacy[45] = 'V', legacy[46] = 'R', legacy[47] = '!';
    // The bytes form the word 0xf00f, four bits a channel from the top: red 15, green 0, blue 0,
    // alpha 15. Each 15 widens to 255.
    legacy.insert(legacy.end(), {0x0f, 0xf0});
    ASSERT_TRUE(decoder.decode(legacy, record)) << decoder.error();
    EXPECT_EQ(pixelAt(record, 0, 0), (Rgba {255, 0, 0, 255}));

    // The bit counts at offsets 12 to 15 stay zero, which sets a compressed format number apart
    // from channel letters. No pixel data follows, so the format has to be refused before the
    // length is looked at.
    Bytes pvrtc(52, 0);
    put32(pvrtc, 0, 0x03525650);
    pvrtc[8] = 3; // PVRTC 4bpp RGBA
    put32(pvrtc, 24, 8);
    put32(pvrtc, 28, 8);
    EXPECT_FALSE(decoder.decode(pvrtc, record));
    EXPECT_NE(decoder.error().find("compressed PVR pixel format 3 (PVRTC 4bpp RGBA) is not supported"),
              std::string::npos)
        << decoder.error();
    // Only the type changes in a file that has just decoded, so the refusal can be put down to the
    // type alone.
    put32(legacy, 16, 0x19);
    EXPECT_FALSE(decoder.decode(legacy, record));
    EXPECT_NE(decoder.error().find("not supported"), std::string::npos);
    EXPECT_FALSE(decoder.decode(pvr3("rgba", {8, 8, 8, 8}, 2, 2, {1, 2, 3}), record));
    EXPECT_NE(decoder.error().find("cut short"), std::string::npos);
}

TEST(KImageHandlerPKM, DecodesEtc1Blocks)
{
    auto pkm = [](int width, int height, std::initializer_list<uint8_t> blocks) {
        Bytes b = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
        // Both sizes are stored, padded first and then real, high byte first. Rounding up to whole
        // blocks turns 3 into (3 + 3) / 4 * 4 = 4 and leaves 4 as it is.
        int paddedWidth = (width + 3) / 4 * 4, paddedHeight = (height + 3) / 4 * 4;
        for (int v : {paddedWidth, paddedHeight, width, height}) {
            b.push_back(uint8_t(v >> 8));
            b.push_back(uint8_t(v));
        }
        b.insert(b.end(), blocks);
        return b;
    };
    // Individual mode: left half base 0x88 with modifiers {2, 8}, right half
    // base 0xff with {47, 183}; a few pixels have their own modifier index.
    Bytes individual = pkm(4, 4, {0x8f, 0x8f, 0x8f, 0x1c, 0x80, 0x01, 0x00, 0x11});
    KImageRecord record;
    KImageHandlerPKM decoder;
    ASSERT_TRUE(decoder.decode(individual, record)) << decoder.error();
    // Index bits run down the columns, bit x * 4 + y, with the high bits in 0x8001 and the low
    // bits in 0x0011. Pixel (0, 0) has both bits set, index 3, so -8; (1, 0) is bit 4 with just
    // the low bit, so +8; (0, 1) has neither, so +2; (3, 3) is bit 15 with just the high bit, so
    // -47.
    EXPECT_EQ(pixelAt(record, 0, 0)[0], 136 - 8);
    EXPECT_EQ(pixelAt(record, 1, 0)[0], 136 + 8);
    EXPECT_EQ(pixelAt(record, 0, 1)[0], 136 + 2);
    EXPECT_EQ(pixelAt(record, 3, 3)[0], 255 - 47);
    // Index 0 adds 47 to 255, and the sum 302 must clamp to 255 instead of wrapping.
    EXPECT_EQ(pixelAt(record, 2, 0), (Rgba {255, 255, 255, 255}));

    // Differential mode, flipped: top half base 16 (132), bottom 16 - 1 (123).
    Bytes differential = pkm(3, 3, {0x87, 0x87, 0x87, 0x03, 0, 0, 0, 0});
    ASSERT_TRUE(decoder.decode(differential, record)) << decoder.error();
    EXPECT_EQ(record.width, 3);
    // 0x87 is base 16 in the upper five bits and -1 in the lower three. Widening gives 16 * 8 + 4
    // = 132 and 15 * 8 + 3 = 123, and index 0 adds 2 to each. Row 2 already belongs to the bottom
    // half, and the 4x4 block is cropped to 3x3.
    EXPECT_EQ(pixelAt(record, 0, 0)[1], 134);
    EXPECT_EQ(pixelAt(record, 2, 2)[2], 125);

    Bytes etc2 = individual;
    etc2[4] = '2';
    EXPECT_FALSE(decoder.decode(etc2, record));
    EXPECT_NE(decoder.error().find("not ETC1"), std::string::npos);
    Bytes cut(individual.begin(), individual.end() - 1);
    EXPECT_FALSE(decoder.decode(cut, record));
    EXPECT_NE(decoder.error().find("cut short"), std::string::npos);
}

TEST(KImageHandler, ChoosesTheDecoderByExtension)
{
    Bytes png = writePng(quarters(2), 2, 2, true);
    KImageRecord record;
    std::string error;
    EXPECT_TRUE(KImageHandler::decodeFile("data/Splash.PNG", png.data(), png.size(), record, error)) << error;
    // These are valid PNG bytes under a .jpg name. The error must come from the JPEG decoder,
    // which shows that the name decides and the content is not probed.
    EXPECT_FALSE(KImageHandler::decodeFile("data/splash.jpg", png.data(), png.size(), record, error));
    EXPECT_NE(error.find("JPEG"), std::string::npos) << error;
    EXPECT_FALSE(KImageHandler::decodeFile("data/splash.bmp", png.data(), png.size(), record, error));
    EXPECT_NE(error.find("no decoder"), std::string::npos);
    // The dot belongs to the directory, so it must not be taken for the start of an extension. A
    // name without a decoder gives null, which callers have to check.
    EXPECT_EQ(KImageHandler::forName("data.dir/noextension"), nullptr);
    EXPECT_NE(KImageHandler::forName("page.Pkm"), nullptr);
}

} // namespace
