// The gameplay helpers: reencodeText stays inside its buffer and cuts
// between characters; randomUnitFloat stays in [0, 1).
#include "Core/ETextEncoding.h"
#include "Gameplay/HoContentUtilities.h"
#include "Kit/Base/KRandom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string repeated(const char* piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The length in units of a text ended by a zero unit of unitBytes.
size_t unitLength(const char* text, size_t unitBytes)
{
    size_t units = 0;
    static const char zero[4] = {};
    while (std::memcmp(text + units * unitBytes, zero, unitBytes) != 0)
        ++units;
    return units;
}

} // namespace

TEST(ReencodeText, PassesThroughConvertsAndCounts)
{
    EXPECT_EQ(reencodeText(nullptr, 10, kEncodingUtf16), nullptr);
    const char* text = "h\xC3\xA9llo";  // "héllo"
    EXPECT_EQ(reencodeText(text, 1000000, kEncodingUtf8), text);
    EXPECT_STREQ(reencodeText(text, 3, kEncodingUtf8), "h\xC3\xA9l");
    EXPECT_STREQ(reencodeText(text, 0, kEncodingUtf8), "");

    const char* wide = reencodeText(text, 100, kEncodingUtf16);
    ASSERT_EQ(unitLength(wide, 2), 5u);
    uint16_t second = 0;
    std::memcpy(&second, wide + 2, 2);
    EXPECT_EQ(second, 0xE9);

    // A tooltip or a list of 20,000 characters comes through whole.
    const std::string longText = repeated("a", 20000);
    EXPECT_EQ(unitLength(reencodeText(longText.c_str(), 999999, kEncodingUtf16), 2), 20000u);
}

TEST(ReencodeText, LongTextsAreCutBetweenCharactersInsideTheBuffer)
{
    struct Case {
        const char* piece;  // one character
        int encoding;
        size_t unitBytes;
        size_t charBytes;   // one character in the encoding
    };
    const Case cases[] = {
        {"\xC3\xA9", kEncodingUtf8, 1, 2},       // 2-byte characters never split
        {"\xE2\x82\xAC", kEncodingUtf8, 1, 3},   // the euro sign, 3 bytes
        {"a", kEncodingUtf16, 2, 2},
        {"a", kEncodingUtf32, 4, 4},
        {"\xC3\xA9", kEncodingAnsi, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        std::string text = repeated(c.piece, static_cast<int>(kReencodeBufferBytes));
        const char* result = reencodeText(text.c_str(), 999999, c.encoding);
        size_t bytes = unitLength(result, c.unitBytes) * c.unitBytes;
        EXPECT_LE(bytes + c.unitBytes, kReencodeBufferBytes);
        EXPECT_EQ(bytes % c.charBytes, 0u);
        // As many whole characters as fit beside the terminator.
        EXPECT_EQ(bytes / c.charBytes, (kReencodeBufferBytes - c.unitBytes) / c.charBytes);
        if (c.encoding == kEncodingUtf8) {
            EXPECT_EQ(std::string(result), text.substr(0, bytes));
        }
    }
}

TEST(RandomUnitFloat, StaysBelowOne)
{
    KRandom::mersenneSeed(7);
    for (int i = 0; i < 10000; ++i) {
        float value = randomUnitFloat();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
    }
}
