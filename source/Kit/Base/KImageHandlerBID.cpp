// The engine's raw .bid pictures: the pixels follow the header unchanged, so
// loading is a copy. Every size is checked before a pixel is read: the data
// size must fit in the file (computed in 64 bits, so a huge size cannot wrap
// around) and must hold width x height 32-bit pixels (computed without
// overflow).
#include "Kit/Base/KImageHandler.h"

#include <cstring>

namespace {

uint32_t read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

constexpr uint32_t kPlainPixelCode = 4;

} // namespace

bool KImageHandlerBID::decode(const uint8_t* data, size_t size, KImageRecord& record)
{
    if (!data || size < 4 || std::memcmp(data, "BID", 3) != 0)
        return fail("not a BID picture (no \"BID\" header)");
    if (size < kHeaderSize)
        return fail("BID header cut short: %zu of %zu bytes", size, kHeaderSize);
    uint32_t width = read32(data + 7);
    uint32_t height = read32(data + 11);
    uint32_t pixelCode = read32(data + 15);
    uint32_t dataSize = read32(data + 19);
    bool hasAlpha = data[23] != 0;

    if (uint64_t(size) < uint64_t(kHeaderSize) + dataSize)
        return fail("BID data cut short: the header announces %u bytes, the file holds %zu", dataSize,
                    size - kHeaderSize);
    uint64_t pixelBytes = 0;
    if (__builtin_mul_overflow(uint64_t(width), uint64_t(height), &pixelBytes)
        || __builtin_mul_overflow(pixelBytes, uint64_t(4), &pixelBytes) || pixelBytes > dataSize)
        return fail("BID data size %u is too small for %u x %u pixels", dataSize, width, height);
    if (width > uint32_t(kMaxSide) || height > uint32_t(kMaxSide))
        return fail("picture too large (%u x %u)", width, height);

    record.width = static_cast<int>(width);
    record.height = static_cast<int>(height);
    record.format = KImageFormat::RGBA8;
    record.hasAlpha = hasAlpha;
    record.plainPixels = pixelCode == kPlainPixelCode;
    record.pixels.assign(data + kHeaderSize, data + kHeaderSize + dataSize);
    return true;
}
