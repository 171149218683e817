// PowerVR containers, uncompressed formats only: channels of 8 bits each in
// byte order (rgba8888, bgra8888, rgb888, la88, l8, a8) and packed 16-bit
// pixels whose first channel holds the highest bits (rgba4444, rgba5551,
// rgb565, rgb555), in the version 3 header and the older 52-byte one. The top
// mipmap level of the first surface is kept. Compressed formats are refused.
#include "Kit/Base/KImageHandler.h"

#include <cstring>

namespace {

constexpr size_t kHeaderSize = 52; // both header versions
// Compared with a value read low byte first, so such a file starts with the bytes 0x50 0x56 0x52
// 0x03.
constexpr uint32_t kVersion3 = 0x03525650;

// Puts the low byte first whatever the host's byte order. The last byte is widened to unsigned
// before the shift, since 128 or more shifted by 24 does not fit a signed int.
uint32_t read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// A pixel layout: up to four channels named r, g, b, a, l (luminance), i
// (intensity) or x (unused), with their bit counts in the order stored.
struct Layout {
    // A zero name ends the list; the loops in decode stop there, so a layout with fewer than four
    // channels leaves the rest at zero.
    char names[4] = {};
    int bits[4] = {};
};

const char* compressedName(uint64_t code)
{
    static const char* const names[] = {"PVRTC 2bpp RGB", "PVRTC 2bpp RGBA", "PVRTC 4bpp RGB", "PVRTC 4bpp RGBA",
                                        "PVRTC-II 2bpp", "PVRTC-II 4bpp", "ETC1", "DXT1", "DXT2", "DXT3", "DXT4",
                                        "DXT5"};
    // The code is the index into the table. Codes from 12 up have no entry and get the general
    // word.
    return code < sizeof names / sizeof names[0] ? names[code] : "compressed";
}

// The older header's OpenGL pixel types; false for compressed or unknown ones.
bool legacyLayout(uint32_t type, Layout& layout)
{
    struct Entry {
        uint32_t type;
        const char* names;
        int bits[4];
    };
    // Names and bit counts run in parallel. The x in rgbx has no output but still takes its one
    // bit, which keeps the three colours at the right shifts and the total at 16.
    static const Entry entries[] = {
        {0x10, "rgba", {4, 4, 4, 4}}, {0x11, "rgba", {5, 5, 5, 1}}, {0x12, "rgba", {8, 8, 8, 8}},
        {0x13, "rgb", {5, 6, 5, 0}},  {0x14, "rgbx", {5, 5, 5, 1}}, {0x15, "rgb", {8, 8, 8, 0}},
        {0x16, "i", {8, 0, 0, 0}},    {0x17, "la", {8, 8, 0, 0}},   {0x1a, "bgra", {8, 8, 8, 8}},
        {0x1b, "a", {8, 0, 0, 0}},
    };
    for (const Entry& entry : entries) {
        if (entry.type != type)
            continue;
        for (int i = 0; i < 4 && entry.names[i]; ++i) {
            layout.names[i] = entry.names[i];
            layout.bits[i] = entry.bits[i];
        }
        return true;
    }
    return false;
}

// Writes one channel into an RGBA pixel. Only a and i touch out[3], so other layouts keep the
// opaque alpha decode puts there first; x falls to the default and is dropped.
void store(char name, uint8_t value, uint8_t* out)
{
    switch (name) {
    case 'r': out[0] = value; break;
    case 'g': out[1] = value; break;
    case 'b': out[2] = value; break;
    case 'a': out[3] = value; break;
    case 'l': out[0] = out[1] = out[2] = value; break;
    case 'i': out[0] = out[1] = out[2] = out[3] = value; break;
    default: break;
    }
}

} // namespace

bool KImageHandlerPVR::decode(const uint8_t* data, size_t size, KImageRecord& record)
{
    if (!data || size < kHeaderSize)
        return fail("not a PVR file: %zu bytes is shorter than its header", size);

    Layout layout;
    uint32_t width = 0, height = 0;
    size_t dataOffset = kHeaderSize;
    if (read32(data) == kVersion3) {
        // A zero upper half marks a numbered compressed format. Otherwise the low four bytes are
        // channel names and the high four their bit counts: 'r','g','b','a',8,8,8,8 is rgba8888.
        uint64_t format = read32(data + 8) | (uint64_t(read32(data + 12)) << 32);
        if ((format >> 32) == 0)
            return fail("compressed PVR pixel format %llu (%s) is not supported", static_cast<unsigned long long>(format),
                        compressedName(format));
        for (int i = 0; i < 4; ++i) {
            layout.names[i] = static_cast<char>(data[8 + i]);
            layout.bits[i] = data[12 + i];
        }
        height = read32(data + 24);
        width = read32(data + 28);
        uint32_t metadataSize = read32(data + 48);
        // The size was checked against the header above, so the subtraction cannot wrap. Passing
        // this test also keeps dataOffset within size for the later length check.
        if (metadataSize > size - kHeaderSize)
            return fail("PVR metadata runs past the end of the file");
        dataOffset += metadataSize;
    } else if (read32(data) == kHeaderSize && std::memcmp(data + 44, "PVR!", 4) == 0) {
        // Only the low byte of this word selects the pixel type; the other bits are masked off and
        // ignored.
        uint32_t type = read32(data + 16) & 0xff;
        if (!legacyLayout(type, layout))
            return fail("PVR pixel type 0x%02x is compressed or unknown and is not supported", type);
        height = read32(data + 4);
        width = read32(data + 8);
    } else {
        return fail("not a PVR file (unknown header)");
    }
    if (!checkSize(width, height))
        return false;

    int totalBits = 0;
    bool bytewise = true;
    for (int i = 0; i < 4 && layout.names[i]; ++i) {
        // Besides refusing unknown names, this keeps the pixel loop valid: with at least one bit
        // per channel, maximum there is never 0 and can be divided by.
        if (layout.bits[i] < 1 || layout.bits[i] > 8 || !std::strchr("rgbalix", layout.names[i]))
            return fail("unsupported PVR channel layout");
        totalBits += layout.bits[i];
        bytewise = bytewise && layout.bits[i] == 8;
    }
    // A total of 0 means that the first name was already zero. Packed pixels must fill exactly 16
    // bits because the loop reads two bytes for each and counts the shift down from 16.
    if (totalBits == 0 || (!bytewise && totalBits != 16))
        return fail("unsupported PVR channel layout (%d bits per pixel)", totalBits);

    size_t bytesPerPixel = size_t(totalBits) / 8;
    // Covers the top level of one surface only; bytes after it, such as smaller mipmaps, are
    // allowed and not read.
    size_t needed = size_t(width) * height * bytesPerPixel;
    if (size - dataOffset < needed)
        return fail("PVR data cut short: %zu bytes of %zu", size - dataOffset, needed);

    record.width = static_cast<int>(width);
    record.height = static_cast<int>(height);
    record.format = KImageFormat::RGBA8;
    record.hasAlpha = false;
    for (int i = 0; i < 4 && layout.names[i]; ++i)
        record.hasAlpha = record.hasAlpha || layout.names[i] == 'a' || layout.names[i] == 'i';
    record.pixels.assign(size_t(width) * height * 4, 0);
    const uint8_t* in = data + dataOffset;
    for (size_t p = 0, n = size_t(width) * height; p < n; ++p, in += bytesPerPixel) {
        uint8_t* out = record.pixels.data() + p * 4;
        // Set before the channels are stored, so that a layout without alpha comes out opaque.
        out[3] = 255;
        if (bytewise) {
            for (int i = 0; i < 4 && layout.names[i]; ++i)
                store(layout.names[i], in[i], out);
            continue;
        }
        uint32_t value = in[0] | (in[1] << 8);
        // The first channel sits in the highest bits, so the shift drops by each channel's width
        // before use: rgb565 gives 11, 5 and 0.
        int shift = 16;
        for (int i = 0; i < 4 && layout.names[i]; ++i) {
            shift -= layout.bits[i];
            uint32_t maximum = (1u << layout.bits[i]) - 1;
            uint32_t channel = (value >> shift) & maximum;
            // Scales to 0..255 with rounding. For five bits, 16 gives (4080 + 15) / 31 = 132, and
            // the maximum 31 gives 255.
            store(layout.names[i], static_cast<uint8_t>((channel * 255 + maximum / 2) / maximum), out);
        }
    }
    return true;
}
