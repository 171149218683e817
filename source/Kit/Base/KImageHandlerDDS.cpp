// DirectDraw surfaces: the top mipmap level of DXT1, DXT3 and DXT5 pages
// (kept compressed for the GPU, or decompressed with libsquish) and of
// uncompressed 24/32-bit RGB(A) surfaces described by channel masks.
#include "Kit/Base/KImageHandler.h"

#include <bit>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 128; // "DDS " and the 124-byte surface header
constexpr uint32_t kFlagAlphaPixels = 0x1;
constexpr uint32_t kFlagFourCC = 0x4;
constexpr uint32_t kFlagRGB = 0x40;

uint32_t read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// Reads the text in the same byte order as the header field, so the two codes compare as plain
// integers.
uint32_t fourCC(const char* text) { return read32(reinterpret_cast<const uint8_t*>(text)); }

// The channel of a pixel under a mask, scaled to 0..255.
uint8_t channel(uint32_t pixel, uint32_t mask)
{
    // An absent channel reads as full, which makes pixels without an alpha mask opaque. Leaving
    // here also keeps a zero mask from causing a shift by 32 and a division by zero below.
    if (mask == 0)
        return 255;
    uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    uint32_t maximum = mask >> std::countr_zero(mask);
    // Adding half the maximum rounds to the nearest value: under mask 0x3FF, 512 becomes (130560 +
    // 511) / 1023 = 128. The product needs 64 bits for wide masks.
    return static_cast<uint8_t>((uint64_t(value) * 255 + maximum / 2) / maximum);
}

} // namespace

bool KImageHandlerDDS::decode(const uint8_t* data, size_t size, KImageRecord& record)
{
    if (!data || size < kHeaderSize || std::memcmp(data, "DDS ", 4) != 0)
        return fail("not a DDS file (no \"DDS \" header)");
    if (read32(data + 4) != 124)
        return fail("DDS header size is %u, not 124", read32(data + 4));
    uint32_t height = read32(data + 12);
    uint32_t width = read32(data + 16);
    uint32_t pixelFlags = read32(data + 80);
    uint32_t code = read32(data + 84);
    uint32_t bitCount = read32(data + 88);
    // Must come before the sizes below are computed: it bounds both sides, so the additions and
    // products there cannot wrap.
    if (!checkSize(width, height))
        return false;

    const uint8_t* body = data + kHeaderSize;
    size_t available = size - kHeaderSize;
    record.width = static_cast<int>(width);
    record.height = static_cast<int>(height);

    if (pixelFlags & kFlagFourCC) {
        size_t blockBytes = 16;
        if (code == fourCC("DXT1")) {
            record.format = KImageFormat::DXT1;
            blockBytes = 8;
        } else if (code == fourCC("DXT2") || code == fourCC("DXT3")) {
            // DXT2 shares its block layout with DXT3, as DXT4 does with DXT5, so one decoder
            // serves each pair.
            record.format = KImageFormat::DXT3;
        } else if (code == fourCC("DXT4") || code == fourCC("DXT5")) {
            record.format = KImageFormat::DXT5;
        } else {
            char name[5] = {char(code), char(code >> 8), char(code >> 16), char(code >> 24), 0};
            // An unknown code can hold any bytes; unprintable ones are replaced to keep the
            // message readable.
            for (int i = 0; i < 4; ++i)
                if (name[i] < 32 || name[i] > 126)
                    name[i] = '?';
            return fail("unsupported DDS compression \"%s\"", name);
        }
        // Sides round up to whole blocks: 10 x 6 pixels take 3 x 2 blocks, 48 bytes in DXT1 and 96
        // in the others.
        size_t needed = size_t((width + 3) / 4) * size_t((height + 3) / 4) * blockBytes;
        if (available < needed)
            return fail("DDS data cut short: %zu bytes of %zu", available, needed);
        record.pixels.assign(body, body + needed);
        // Set for every DXT page without looking into the blocks, since even DXT1 can mark pixels
        // transparent.
        record.hasAlpha = true;
        // Relies on the size, format and blocks already being in the record.
        if (!keepCompressed_)
            decompress(record);
        return true;
    }

    if (!(pixelFlags & kFlagRGB) || (bitCount != 24 && bitCount != 32))
        return fail("unsupported DDS pixel format (flags 0x%x, %u bits)", pixelFlags, bitCount);
    // The order here fixes the output as red, green, blue, alpha, whatever order the file stores
    // them in.
    uint32_t masks[4] = {read32(data + 92), read32(data + 96), read32(data + 100),
                         (pixelFlags & kFlagAlphaPixels) ? read32(data + 104) : 0};
    size_t bytesPerPixel = bitCount / 8;
    size_t needed = size_t(width) * height * bytesPerPixel;
    if (available < needed)
        return fail("DDS data cut short: %zu bytes of %zu", available, needed);
    record.format = KImageFormat::RGBA8;
    record.hasAlpha = masks[3] != 0;
    record.pixels.resize(size_t(width) * height * 4);
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
        const uint8_t* p = body + i * bytesPerPixel;
        // The fourth byte is read only when there is one, so the last 24-bit pixel stays inside
        // the body. Bytes 10 20 30 (hex) give 0x302010, and a red mask of 0xFF0000 picks 0x30.
        uint32_t pixel = p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16) | (bytesPerPixel == 4 ? uint32_t(p[3]) << 24 : 0);
        for (int c = 0; c < 4; ++c)
            record.pixels[i * 4 + c] = channel(pixel, masks[c]);
    }
    return true;
}
