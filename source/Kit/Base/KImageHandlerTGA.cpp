// Targa pictures: true-colour (16, 24, 32 bits) and grey (8 bits, or 16 with
// alpha), raw or run-length coded, in either row order. Colour-mapped files
// are refused.
#include "Kit/Base/KImageHandler.h"

#include <algorithm>

namespace {

constexpr size_t kHeaderSize = 18;

// Multi-byte values are stored low byte first.
int read16(const uint8_t* p) { return p[0] | (p[1] << 8); }

// One source pixel (bytesPerPixel bytes) to RGBA.
void toRgba(const uint8_t* in, int bytesPerPixel, bool grey, uint8_t* out)
{
    if (grey) {
        out[0] = out[1] = out[2] = in[0];
        out[3] = bytesPerPixel == 2 ? in[1] : 255;
        return;
    }
    switch (bytesPerPixel) {
    case 2: {
        int value = read16(in);
        // Repeats the top bits in the low ones so the full range is reached: 31 becomes 255 and 16
        // becomes 132, where a bare shift would stop at 248.
        auto expand = [](int five) { return static_cast<uint8_t>((five << 3) | (five >> 2)); };
        out[0] = expand((value >> 10) & 31);
        out[1] = expand((value >> 5) & 31);
        out[2] = expand(value & 31);
        // The top bit is taken as alpha for now; decode overwrites it with 255 when the header
        // gives it no such meaning.
        out[3] = (value & 0x8000) ? 255 : 0;
        break;
    }
    case 3:
        // Colour bytes are stored blue, green, red, so the first and third change places.
        out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 255;
        break;
    default:
        out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
        break;
    }
}

} // namespace

bool KImageHandlerTGA::decode(const uint8_t* data, size_t size, KImageRecord& record)
{
    if (!data || size < kHeaderSize)
        return fail("not a TGA: %zu bytes is shorter than the 18-byte header", size);
    int idLength = data[0];
    int colourMapType = data[1];
    int imageType = data[2];
    int colourMapLength = read16(data + 5);
    int colourMapBits = data[7];
    int width = read16(data + 12);
    int height = read16(data + 14);
    int depth = data[16];
    int descriptor = data[17];

    // Run-length types are the raw ones plus 8: 10 becomes 2 (true-colour) and 11 becomes 3
    // (grey), while 9 becomes 1 and is refused as colour-mapped.
    bool runLength = imageType >= 9;
    int baseType = runLength ? imageType - 8 : imageType;
    if (baseType == 1)
        return fail("colour-mapped TGA pictures are not supported");
    if (baseType != 2 && baseType != 3)
        return fail("unknown TGA image type %d", imageType);
    bool grey = baseType == 3;
    bool depthOk = grey ? (depth == 8 || depth == 16) : (depth == 15 || depth == 16 || depth == 24 || depth == 32);
    if (!depthOk)
        return fail("unsupported TGA pixel depth %d", depth);
    if (!checkSize(width, height))
        return false;

    // Rounded up, so 15-bit pixels take two bytes.
    int bytesPerPixel = (depth + 7) / 8;
    size_t position = kHeaderSize + size_t(idLength);
    // A true-colour file may still carry a colour map; it is stepped over to reach the pixels.
    if (colourMapType == 1)
        position += size_t(colourMapLength) * size_t((colourMapBits + 7) / 8);
    // Keeps position within size, which the unsigned subtractions below rely on.
    if (position > size)
        return fail("TGA header points past the end of the file");

    size_t pixelCount = size_t(width) * size_t(height);
    // Raw data has a known length, so a short file is refused before the pixel buffer is
    // allocated. Run-length data can only be checked packet by packet.
    if (!runLength && size - position < pixelCount * bytesPerPixel)
        return fail("TGA pixel data cut short: %zu bytes for %d x %d pixels", size - position, width, height);

    // Decoded in file order first; rows are put in place afterwards.
    std::vector<uint8_t> pixels(pixelCount * 4);
    size_t done = 0;
    while (done < pixelCount) {
        // Raw files go through the same loop as single-pixel steps.
        size_t count = 1;
        bool repeat = false;
        if (runLength) {
            if (position >= size)
                return fail("TGA run-length data cut short at pixel %zu", done);
            uint8_t packet = data[position++];
            // The low seven bits hold the count less one and the top bit marks a repeat: 0x82 is
            // one stored pixel used three times, 0x02 is three stored pixels.
            count = (packet & 0x7f) + 1u;
            repeat = (packet & 0x80) != 0;
            // A packet may run on into the next row but not past the last pixel, or the writes
            // below would leave the buffer.
            if (count > pixelCount - done)
                return fail("TGA run-length packet runs past the picture at pixel %zu", done);
        }
        size_t needed = (repeat ? 1 : count) * bytesPerPixel;
        if (size - position < needed)
            return fail("TGA pixel data cut short at pixel %zu", done);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* in = data + position + (repeat ? 0 : i * bytesPerPixel);
            toRgba(in, bytesPerPixel, grey, pixels.data() + (done + i) * 4);
        }
        position += needed;
        done += count;
    }

    bool topDown = (descriptor & 0x20) != 0;
    bool rightToLeft = (descriptor & 0x10) != 0;
    // Every failure returns before this point, so a refused file leaves the record as it was.
    record.pixels.resize(pixels.size());
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = pixels.data() + size_t(y) * width * 4;
        // Without the top-down bit the first stored row is the bottom one: in a picture of height
        // 3, row 0 goes to row 2.
        uint8_t* out = record.pixels.data() + size_t(topDown ? y : height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = in + size_t(rightToLeft ? width - 1 - x : x) * 4;
            std::copy(p, p + 4, out + size_t(x) * 4);
        }
    }

    record.width = width;
    record.height = height;
    record.format = KImageFormat::RGBA8;
    int alphaBits = descriptor & 0x0f;
    // A 32-bit or 16-bit grey picture has alpha whatever the descriptor says; 16-bit colour needs
    // alpha bits declared there.
    record.hasAlpha = depth == 32 || (grey && depth == 16) || (depth == 16 && alphaBits > 0);
    // Many writers leave the alpha bits of 32-bit and 16-bit files at zero
    // without using alpha: a picture whose alpha is 0 everywhere is opaque.
    if (record.hasAlpha && alphaBits == 0 && !grey) {
        // Only 32-bit pictures get here, because hasAlpha for 16-bit colour already requires alpha
        // bits. One nonzero alpha is enough to keep the channel.
        bool anyAlpha = false;
        for (size_t i = 3; i < record.pixels.size() && !anyAlpha; i += 4)
            anyAlpha = record.pixels[i] != 0;
        if (!anyAlpha) {
            record.hasAlpha = false;
            for (size_t i = 3; i < record.pixels.size(); i += 4)
                record.pixels[i] = 255;
        }
    }
    if (depth == 15 || (depth == 16 && !grey && alphaBits == 0)) {
        // 15-bit colour, or 16-bit without alpha bits: the top bit is not alpha.
        record.hasAlpha = false;
        // Replaces the 0 or 255 that toRgba made from the top bit.
        for (size_t i = 3; i < record.pixels.size(); i += 4)
            record.pixels[i] = 255;
    }
    return true;
}
