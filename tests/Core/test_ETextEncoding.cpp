// Tests of the UTF-8 conversion used by text drawing.
#include "Core/ETextEncoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// "Aé€😀" in UTF-8.
const char kSample[] = "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";

// Collects converted text as units of the wanted width so that it can be compared with a list.
// Only a whole zero unit ends the loop, so the text must close with a terminator as wide as Unit;
// that terminator is not returned.
template <typename Unit>
std::vector<Unit> unitsUntilZero(const char* text)
{
    std::vector<Unit> units;
    for (;; text += sizeof(Unit)) {
        Unit unit;
        // Copying the bytes avoids reading through a char pointer that may not be aligned for
        // Unit.
        std::memcpy(&unit, text, sizeof unit);
        if (unit == 0)
            return units;
        units.push_back(unit);
    }
}

}  // namespace

TEST(ETextEncoding, ConvertsIntoEveryEncoding)
{
    // Both of these compare pointers, not texts: null stays null, and UTF-8 comes back as the
    // caller's own array.
    EXPECT_EQ(convertText(nullptr, kEncodingUtf16), nullptr);
    EXPECT_EQ(convertText(kSample, kEncodingUtf8), kSample);  // UTF-8 is used as it is

    // The euro sign is the single byte 0x80 here, and the emoji has no byte of its own, so it
    // turns into "?".
    EXPECT_EQ(std::string(convertText(kSample, kEncodingAnsi)), "A\xe9\x80?");
    // The emoji needs a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits 0x3D give
    // 0xD83D and lower ten bits 0x200 give 0xDE00.
    EXPECT_EQ(unitsUntilZero<uint16_t>(convertText(kSample, kEncodingUtf16)),
              (std::vector<uint16_t>{0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    // Bytes are swapped inside each unit, 0x20AC to 0xAC20, while the two surrogates keep their
    // order.
    EXPECT_EQ(unitsUntilZero<uint16_t>(convertText(kSample, kEncodingUtf16Swapped)),
              (std::vector<uint16_t>{0x4100, 0xE900, 0xAC20, 0x3DD8, 0x00DE}));
    EXPECT_EQ(unitsUntilZero<uint32_t>(convertText(kSample, kEncodingUtf32)),
              (std::vector<uint32_t>{0x41, 0xE9, 0x20AC, 0x1F600}));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(convertText(kSample, kEncodingWide))), L"A\u00e9\u20ac\U0001F600");
    EXPECT_STREQ(convertText(kSample, 9), "");  // unknown encoding: empty text
}

TEST(ETextEncoding, InvalidUtf8BecomesReplacementCharacters)
{
    struct Case {
        const char* text;
        std::vector<uint32_t> codePoints;
    };
    // A bad sequence gives one replacement character for each of its bytes, not one for the whole
    // sequence. The four-byte case would decode to 0x110000, just past the last code point
    // 0x10FFFF.
    const Case cases[] = {
        {"a\xff", {'a', kReplacementChar}},
        {"\xc3", {kReplacementChar}},                // cut off at the terminator
        {"\xc0\xaf", {kReplacementChar, kReplacementChar}},  // overlong "/"
        {"\xed\xa0\x80", {kReplacementChar, kReplacementChar, kReplacementChar}},  // a surrogate
        {"\xf4\x90\x80\x80", {kReplacementChar, kReplacementChar, kReplacementChar, kReplacementChar}},
        {"\xe2\x82x", {kReplacementChar, kReplacementChar, 'x'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unitsUntilZero<uint32_t>(convertText(c.text, kEncodingUtf32)), c.codePoints)
            << testing::PrintToString(std::string(c.text));
}

TEST(ETextEncoding, CountLimitsTheCharacters)
{
    // The count is in characters, not bytes: two characters here are three bytes.
    EXPECT_EQ(std::string(convertText(kSample, 2, kEncodingUtf8)), "A\xc3\xa9");
    EXPECT_EQ(convertText(kSample, 4, kEncodingUtf8), kSample);  // the full count: the text itself
    EXPECT_EQ(unitsUntilZero<uint32_t>(convertText(kSample, 3, kEncodingUtf32)),
              (std::vector<uint32_t>{0x41, 0xE9, 0x20AC}));
    EXPECT_STREQ(convertText(kSample, 0, kEncodingAnsi), "");
}

TEST(ETextEncoding, AMillionCodePointsAtMost)
{
    // Four-byte characters in the widest encoding fill the whole buffer.
    std::string text;
    // Three characters more than the limit; the million that are kept take two UTF-16 units each,
    // hence 2000000 below.
    for (int i = 0; i < 1000003; ++i)
        text += "\xf0\x9f\x98\x80";
    const char* converted = convertText(text.c_str(), kEncodingUtf16);
    size_t units = 0;
    for (;; ++units) {
        uint16_t unit;
        std::memcpy(&unit, converted + units * 2, 2);
        if (unit == 0)
            break;
    }
    EXPECT_EQ(units, 2000000u);
}
