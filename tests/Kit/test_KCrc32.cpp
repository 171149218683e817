#include "Kit/Base/KCrc32.h"

#include <gtest/gtest.h>

#include <vector>
#include <zlib.h>

namespace {

// The fast paths fold 256, 64 and 16 bytes at a time and leave the rest to
// the table: every length and alignment around those steps must agree with
// zlib.
TEST(KCrc32, MatchesZlibForEveryLengthAndAlignment)
{
    std::vector<unsigned char> bytes(70000);
    unsigned seed = 1;
    for (unsigned char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(seed >> 23);
    }
    int mismatches = 0;
    for (uint32_t start : {0u, 0xdeadbeefu}) {
        for (size_t offset = 0; offset < 4; ++offset) {
            for (size_t length = 0; length <= 600; ++length)
                mismatches += KCrc32::update(start, bytes.data() + offset, length) != crc32(start, bytes.data() + offset, static_cast<uInt>(length));
        }
        mismatches += KCrc32::update(start, bytes.data(), bytes.size()) != crc32(start, bytes.data(), static_cast<uInt>(bytes.size()));
    }
    EXPECT_EQ(mismatches, 0);
    // Split anywhere, the running CRC is the same.
    uint32_t split = KCrc32::update(KCrc32::update(0, bytes.data(), 1000), bytes.data() + 1000, 9000);
    EXPECT_EQ(split, KCrc32::update(0, bytes.data(), 10000));
}

} // namespace
