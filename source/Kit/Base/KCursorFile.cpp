/*
 * Decodes a Windows cursor file into one RGBA image with its hotspot. The directory is checked in
 * full, the image nearest to 32 pixels is chosen, and its bytes go to the PNG or the bitmap
 * decoder depending on their signature. Reading from disk is a thin layer that loads a file up to
 * a size limit and passes the bytes to the same decoder. Error texts grow on the way out: the
 * inner decoder gives the reason, decode adds the image's index, and readFile adds the path.
 */
#include "Kit/Base/KCursorFile.h"

#include "Kit/Base/KImageHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The file starts with three 16-bit numbers (reserved, type, image count), followed by one 16-byte
// entry for each image.
constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;
constexpr size_t kBitmapHeaderSize = 40;
// Icon files share this layout but have type 1, so they are refused.
constexpr int kCursorType = 2;
// The image whose larger side is closest to this is the one decoded.
constexpr int kPreferredSide = 32;

uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
// Bitmap sizes are signed. A negative height, which marks rows stored top-down, stays negative
// here and fails the range check.
int32_t readSigned32(const uint8_t* p) { return int32_t(read32(p)); }

// The arguments reach snprintf as long long, so the pattern must use %lld and at most three of
// them. Longer text is cut at 255 characters.
std::string format(const char* pattern, long long a, long long b = 0, long long c = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// What is kept of a directory entry. The offset counts from the start of the file, and the hotspot
// is in pixels from the top left.
struct DirectoryEntry {
    int side = 0;  // the larger of the declared width and height
    int hotX = 0;
    int hotY = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

// The size limit applies to the dimensions the PNG itself gives, not to those declared in the
// directory.
bool decodePng(const uint8_t* data, size_t size, KCursorImage& image, std::string& error)
{
    KImageHandlerPNG png;
    KImageRecord record;
    if (!png.decode(data, size, record)) {
        error = "PNG image: " + png.error();
        return false;
    }
    if (record.width > KCursorFile::kMaxSide || record.height > KCursorFile::kMaxSide) {
        error = format("PNG image of %lld x %lld is larger than 256 x 256", record.width, record.height);
        return false;
    }
    image.width = record.width;
    image.height = record.height;
    // Copies four bytes per pixel without row padding: 32 x 32 takes 4096 bytes.
    image.rgba.assign(record.pixels.begin(), record.pixels.begin() + size_t(record.width) * record.height * 4);
    return true;
}

// The colour rows and the transparency mask of a bitmap image.
bool decodeBitmap(const uint8_t* data, size_t size, KCursorImage& image, std::string& error)
{
    if (size < kBitmapHeaderSize) {
        error = format("bitmap header truncated (%lld of 40 bytes)", (long long)size);
        return false;
    }
    // This is safe to read only after the length check above; the fields used here all lie in the
    // first 40 bytes.
    const uint32_t headerSize = read32(data);
    const int32_t width = readSigned32(data + 4);
    const int32_t doubledHeight = readSigned32(data + 8);
    const int bits = read16(data + 14);
    const uint32_t compression = read32(data + 16);
    const uint32_t coloursUsed = read32(data + 32);

    // A longer header is accepted, and the palette then starts after its real length.
    if (headerSize < kBitmapHeaderSize || headerSize > size) {
        error = format("bitmap header size %lld outside 40..%lld", headerSize, (long long)size);
        return false;
    }
    if (width < 1 || width > KCursorFile::kMaxSide) {
        error = format("bitmap width %lld outside 1..256", width);
        return false;
    }
    // The header's height covers the colour rows and the mask rows.
    if (doubledHeight < 2 || doubledHeight > 2 * KCursorFile::kMaxSide) {
        error = format("bitmap height %lld outside 2..512 (twice the image height)", doubledHeight);
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        error = format("unsupported colour depth of %lld bits", bits);
        return false;
    }
    if (compression != 0) {
        error = format("compressed bitmap (compression %lld) not supported", compression);
        return false;
    }
    // An odd value is rounded down: 65 gives 32 rows.
    const int height = doubledHeight / 2;

    // Depths up to 8 bits look their colours up in a palette. A count of 0 in the header stands
    // for the full size, 16 colours at 4 bits; a smaller count shortens the palette and moves the
    // colour rows forward.
    uint64_t paletteCount = 0;
    if (bits <= 8) {
        const uint64_t full = uint64_t(1) << bits;
        paletteCount = coloursUsed != 0 ? coloursUsed : full;
        if (paletteCount > full) {
            error = format("palette of %lld colours for %lld bits", coloursUsed, bits);
            return false;
        }
    }
    // Rows are padded to a multiple of 4 bytes. At 24 bits a width of 5 needs 120 bits, and (120 +
    // 31) / 32 * 4 gives 16 bytes.
    const uint64_t colourStride = (uint64_t(width) * bits + 31) / 32 * 4;
    const uint64_t maskStride = (uint64_t(width) + 31) / 32 * 4;
    const uint64_t paletteStart = headerSize;
    const uint64_t colourStart = paletteStart + paletteCount * 4;
    const uint64_t maskStart = colourStart + colourStride * height;
    // The offsets are summed in 64 bits, so a large header value cannot wrap around and pass the
    // comparison with size.
    const uint64_t end = maskStart + maskStride * height;
    // A 32-bit image carries its own alpha; its mask may be left out.
    const bool hasMask = end <= size;
    // maskStart is also the end of the colour rows, so this covers the palette and all colours for
    // every depth.
    if (maskStart > size || (!hasMask && bits != 32)) {
        error = format("bitmap of %lld x %lld at %lld bits runs past the end of its data", width, height, bits);
        return false;
    }

    image.width = width;
    image.height = height;
    image.rgba.assign(size_t(width) * height * 4, 0);
    bool anyAlpha = false;
    for (int row = 0; row < height; ++row) {
        const uint8_t* colours = data + colourStart + colourStride * row;
        const uint8_t* mask = hasMask ? data + maskStart + maskStride * row : nullptr;
        uint8_t* out = image.rgba.data() + size_t(height - 1 - row) * width * 4;  // rows are stored bottom-up
        for (int x = 0; x < width; ++x, out += 4) {
            uint8_t r = 0, g = 0, b = 0, a = 255;
            if (bits == 32 || bits == 24) {
                // Colours are stored blue first, here and in the palette, while the output has red
                // first.
                const uint8_t* p = colours + size_t(x) * (bits / 8);
                b = p[0];
                g = p[1];
                r = p[2];
                if (bits == 32) {
                    a = p[3];
                    anyAlpha = anyAlpha || a != 0;
                }
            } else {
                // The leftmost pixel sits in the highest bits of its byte. At 4 bits there are two
                // pixels per byte: x = 0 shifts by 4, x = 1 by 0.
                const int perByte = 8 / bits;
                const int shift = 8 - bits * (x % perByte + 1);
                const uint32_t index = (colours[x / perByte] >> shift) & ((1u << bits) - 1);
                // An index past a short palette reads as black.
                if (index < paletteCount) {
                    const uint8_t* entry = data + paletteStart + index * 4;
                    b = entry[0];
                    g = entry[1];
                    r = entry[2];
                }
            }
            // A set mask bit means transparent; the top bit of each byte belongs to the leftmost
            // pixel.
            const bool transparent = mask != nullptr && ((mask[x / 8] >> (7 - x % 8)) & 1) != 0;
            out[0] = r;
            out[1] = g;
            out[2] = b;
            // At 32 bits the mask is ignored here. Whether the alpha can be used is known only
            // after the last pixel, through anyAlpha.
            out[3] = bits == 32 ? a : (transparent ? 0 : 255);
        }
    }
    // Older 32-bit cursors leave the alpha bytes at 0 and use the mask.
    if (bits == 32 && !anyAlpha) {
        // Sets just the alpha and leaves the colours as they are. With no mask either, the image
        // becomes opaque instead of invisible.
        for (int row = 0; row < height; ++row) {
            const uint8_t* mask = hasMask ? data + maskStart + maskStride * row : nullptr;
            uint8_t* out = image.rgba.data() + size_t(height - 1 - row) * width * 4;
            for (int x = 0; x < width; ++x)
                out[x * 4 + 3] = mask != nullptr && ((mask[x / 8] >> (7 - x % 8)) & 1) != 0 ? 0 : 255;
        }
    }
    return true;
}

} // namespace

// The image is emptied at the start and again when its decoder fails, so a failed call leaves no
// partial picture behind.
bool KCursorFile::decode(const uint8_t* data, size_t size, KCursorImage& image, std::string& error)
{
    image = KCursorImage();
    if (data == nullptr || size < kDirectorySize) {
        error = format("truncated header (%lld of 6 bytes)", (long long)(data != nullptr ? size : 0));
        return false;
    }
    const int reserved = read16(data);
    const int type = read16(data + 2);
    const int count = read16(data + 4);
    if (reserved != 0 || type != kCursorType) {
        error = format("not a cursor file (reserved %lld, type %lld; a cursor has 0 and 2)", reserved, type);
        return false;
    }
    if (count == 0) {
        error = "the directory lists no image";
        return false;
    }
    // The count has 16 bits, so the directory is at most 6 + 65535 * 16 = 1048566 bytes and the
    // sum cannot overflow.
    if (kDirectorySize + size_t(count) * kEntrySize > size) {
        error = format("directory of %lld images runs past the end of the file (%lld bytes)", count,
                       (long long)size);
        return false;
    }

    DirectoryEntry best;
    int bestIndex = -1;
    // Every entry is checked, not just the chosen one: a single entry pointing outside the file
    // refuses the whole cursor.
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = data + kDirectorySize + size_t(i) * kEntrySize;
        DirectoryEntry entry;
        // A side has one byte in the directory, so 256 is written as 0.
        const int width = p[0] != 0 ? p[0] : 256;
        const int height = p[1] != 0 ? p[1] : 256;
        entry.side = width > height ? width : height;
        entry.hotX = read16(p + 4);
        entry.hotY = read16(p + 6);
        entry.size = read32(p + 8);
        entry.offset = read32(p + 12);
        // The sum is made in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32
        // bits and look valid.
        if (entry.size == 0 || uint64_t(entry.offset) + entry.size > size || entry.offset < kDirectorySize) {
            error = format("image %lld claims %lld bytes at offset %lld, outside the file", i, entry.size, entry.offset);
            error += format(" (%lld bytes)", (long long)size);
            return false;
        }
        // The strict comparison keeps the earlier image on a tie: sides 16 and 48 are both 16 away
        // from 32, and the first listed stays.
        if (bestIndex < 0 || std::abs(entry.side - kPreferredSide) < std::abs(best.side - kPreferredSide)) {
            best = entry;
            bestIndex = i;
        }
    }

    const uint8_t* imageData = data + best.offset;
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length is tested first, so the comparison does not read past a shorter image.
    const bool isPng = best.size >= 8 && std::equal(kPngSignature, kPngSignature + 8, imageData);
    std::string reason;
    if (!(isPng ? decodePng(imageData, best.size, image, reason) : decodeBitmap(imageData, best.size, image, reason))) {
        error = format("image %lld: ", bestIndex) + reason;
        image = KCursorImage();
        return false;
    }
    // Keeps the hotspot inside the decoded image, whose size may differ from the directory's: 40
    // in an image 32 wide becomes 31.
    image.hotX = best.hotX < image.width ? best.hotX : image.width - 1;
    image.hotY = best.hotY < image.height ? best.hotY : image.height - 1;
    return true;
}

// missing may be null. It is set to true when the file cannot be opened and stays false when the
// contents are refused, so a caller can tell the two apart. Until decode runs, image is left as it
// was.
bool KCursorFile::readFile(const std::string& path, KCursorImage& image, std::string& error, bool* missing)
{
    if (missing != nullptr)
        *missing = false;
    // The deleter closes the file on each way out, including the early return for an oversized
    // file.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        if (missing != nullptr)
            *missing = true;
        error = "cursor file " + path + ": cannot be opened";
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[16384];
    // The limit is tested before a block is appended, so the buffer does not grow past
    // kMaxFileSize.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
        if (bytes.size() + got > kMaxFileSize) {
            error = "cursor file " + path + ": larger than " + std::to_string(kMaxFileSize) + " bytes";
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::string reason;
    // An empty file arrives here with size 0 and is reported as a truncated header.
    if (!decode(bytes.data(), bytes.size(), image, reason)) {
        error = "cursor file " + path + ": " + reason;
        return false;
    }
    return true;
}

// Turns backslashes into slashes and changes nothing else: "cursors\hand.cur" becomes
// "cursors/hand.cur". Null gives an empty path.
std::string KCursorFile::toDataFolderPath(const char* windowsPath)
{
    std::string path = windowsPath != nullptr ? windowsPath : "";
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}
