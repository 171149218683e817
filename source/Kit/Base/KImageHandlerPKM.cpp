// PKM containers of ETC1 pages, decoded here: each 4x4 block is 64 bits
// (big-endian) holding two sub-block base colours (individual 4-bit or
// differential 5+3-bit), a modifier table per sub-block and a 2-bit modifier
// index per pixel. The picture is cropped from the block-padded size to the
// original size the header gives.
#include "Kit/Base/KImageHandler.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 16;
constexpr int kEtc1Type = 0;

int read16BigEndian(const uint8_t* p) { return (p[0] << 8) | p[1]; }

// The row is the sub-block's table number, the column the low index bit; the high index bit
// supplies the sign.
constexpr int kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

uint8_t clampByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// Decodes one block into a 4x4 RGBA tile (row by row).
void decodeBlock(const uint8_t* block, uint8_t tile[64])
{
    int base[2][3];
    bool differential = (block[3] & 2) != 0;
    bool flip = (block[3] & 1) != 0;
    for (int c = 0; c < 3; ++c) {
        int byte = block[c];
        if (differential) {
            int first = byte >> 3;
            int delta = byte & 7;
            // The 3-bit delta is signed, so 4..7 mean -4..-1. Byte 0x86 gives first 16 and delta
            // 6, that is -2, so second is 14; the bases become 132 and 115.
            if (delta >= 4)
                delta -= 8;
            int second = std::clamp(first + delta, 0, 31);
            // Repeating the top bits in the low ones stretches 0..31 over the full range, so 31
            // becomes 255 and not 248.
            base[0][c] = (first << 3) | (first >> 2);
            base[1][c] = (second << 3) | (second >> 2);
        } else {
            // Multiplying by 17 repeats the nibble: 15 becomes 255.
            base[0][c] = (byte >> 4) * 17;
            base[1][c] = (byte & 15) * 17;
        }
    }
    int table[2] = {block[3] >> 5, (block[3] >> 2) & 7};
    uint32_t indices = (uint32_t(block[4]) << 24) | (block[5] << 16) | (block[6] << 8) | block[7];

    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            // With flip set the sub-blocks are the top and bottom halves, otherwise the left and
            // right ones.
            int sub = flip ? (y >= 2) : (x >= 2);
            // Index bits run down the columns while the tile is stored by rows: the pixel at x 1,
            // y 2 uses bits 6 and 22 but is written at tile byte 36.
            int bit = x * 4 + y;
            int low = (indices >> bit) & 1;
            int high = (indices >> (bit + 16)) & 1;
            int modifier = kModifiers[table[sub]][low];
            if (high)
                modifier = -modifier;
            uint8_t* out = tile + (y * 4 + x) * 4;
            // One modifier shifts all three colours, so a pixel differs from its base in
            // brightness, up to the clamping at 0 and 255.
            for (int c = 0; c < 3; ++c)
                out[c] = clampByte(base[sub][c] + modifier);
            out[3] = 255;
        }
    }
}

} // namespace

bool KImageHandlerPKM::decode(const uint8_t* data, size_t size, KImageRecord& record)
{
    if (!data || size < kHeaderSize || std::memcmp(data, "PKM ", 4) != 0)
        return fail("not a PKM file (no \"PKM \" header)");
    int type = read16BigEndian(data + 6);
    if (std::memcmp(data + 4, "10", 2) != 0 || type != kEtc1Type)
        return fail("PKM version \"%c%c\" type %d is not ETC1 and is not supported", data[4], data[5], type);
    int paddedWidth = read16BigEndian(data + 8);
    int paddedHeight = read16BigEndian(data + 10);
    int width = read16BigEndian(data + 12);
    int height = read16BigEndian(data + 14);
    if (!checkSize(width, height))
        return false;
    int blocksWide = (width + 3) / 4;
    int blocksHigh = (height + 3) / 4;
    // Guarantees that rowBlocks is at least blocksWide and that the padded rows cover blocksHigh,
    // so the loops below stay within the needed bytes.
    if (paddedWidth < blocksWide * 4 || paddedHeight < blocksHigh * 4)
        return fail("PKM padded size %d x %d is smaller than the picture %d x %d", paddedWidth, paddedHeight, width,
                    height);
    // The blocks are laid out over the padded width.
    int rowBlocks = paddedWidth / 4;
    // Counts the padding blocks too, although those wholly outside the picture are never decoded.
    size_t needed = size_t(rowBlocks) * size_t(paddedHeight / 4) * 8;
    if (size - kHeaderSize < needed)
        return fail("PKM data cut short: %zu bytes of %zu", size - kHeaderSize, needed);

    record.width = width;
    record.height = height;
    record.format = KImageFormat::RGBA8;
    record.hasAlpha = false;
    record.pixels.resize(size_t(width) * height * 4);
    uint8_t tile[64];
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx) {
            // Steps by the padded row length: a picture 5 wide padded to 16 decodes 2 blocks per
            // row, yet its second row starts at block 4, 32 bytes in.
            decodeBlock(data + kHeaderSize + (size_t(by) * rowBlocks + bx) * 8, tile);
            for (int y = 0; y < 4 && by * 4 + y < height; ++y) {
                // Crops the right edge: at width 5 the second block gives one column. The loop
                // condition does the same for the bottom rows.
                int columns = std::min(4, width - bx * 4);
                uint8_t* out = record.pixels.data() + (size_t(by * 4 + y) * width + bx * 4) * 4;
                std::memcpy(out, tile + y * 16, size_t(columns) * 4);
            }
        }
    }
    return true;
}
