// The text layer's encodings and character set.
#include "Kit/Base/KSystem.h"
#include "Kit/Base/KTextFace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Walks the text by the number of bytes decodeChar reports and stops when that is 0, at the
// terminator. A malformed unit must still give a positive step, or the rest of the text would be
// lost.
std::vector<uint32_t> decodeAll(const char* text, int encoding)
{
    std::vector<uint32_t> codes;
    uint32_t code;
    for (int step; (step = KTextFace::decodeChar(text, encoding, code)) > 0; text += step)
        codes.push_back(code);
    return codes;
}

std::string encodeAll(const std::vector<uint32_t>& codes, int encoding)
{
    std::string out;
    // Four bytes hold the longest character of these encodings: four UTF-8 bytes, a UTF-16
    // surrogate pair or one UTF-32 unit.
    char units[4];
    for (uint32_t code : codes)
        out.append(units, size_t(KTextFace::encodeChar(code, encoding, units)));
    // The terminator is as wide as one unit. The single zero that std::string adds by itself would
    // not end UTF-16 or UTF-32 text.
    out.append(size_t(KTextFace::unitSize(encoding)), '\0');
    return out;
}

// Builds text from numbers so that zeros can stand inside it and values above 0x7F need no cast. A
// plain C string would be cut at its first zero.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int value : values)
        out += char(value);
    return out;
}

} // namespace

TEST(KTextFace, EveryEncodingRoundTrips)
{
    // In UTF-8 these take 1, 2, 3 and 4 bytes, 10 in all, and the last needs a surrogate pair in
    // UTF-16.
    const std::vector<uint32_t> sample = {'A', 0xE9, 0x20AC, 0x1F600};
    for (int encoding : {1, 2, 3, 4, 5}) {
        std::string encoded = encodeAll(sample, encoding);
        EXPECT_EQ(decodeAll(encoded.data(), encoding), sample) << "encoding " << encoding;
        // Characters are counted, not units, so a surrogate pair counts once. The byte length
        // below leaves out the terminator.
        EXPECT_EQ(KTextFace::getCharCount(encoded.data(), encoding), 4);
        EXPECT_EQ(KTextFace::getByteLength(encoded.data(), encoding), int(encoded.size()) - KTextFace::unitSize(encoding));
    }
    // Windows-1252 holds the euro sign but not the emoji.
    EXPECT_EQ(encodeAll(sample, 0), bytes({'A', 0xE9, 0x80, '?', 0}));
    // 0x81 has no character in Windows-1252 and decodes to its own value, not to a replacement.
    EXPECT_EQ(decodeAll(bytes({0x80, 0x81, 0xE9}).c_str(), 0), (std::vector<uint32_t>{0x20AC, 0x81, 0xE9}));
    // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00, each written high byte first.
    EXPECT_EQ(encodeAll({0x1F600}, 4), bytes({0xD8, 0x3D, 0xDE, 0x00, 0, 0}));
}

TEST(KTextFace, MalformedUnitsDecodeAsReplacements)
{
    const uint32_t bad = KTextFace::kReplacementChar;
    struct Case {
        std::string text;
        int encoding;
        std::vector<uint32_t> codes;
    };
    // Decoding goes on after a bad unit. The cut-off sequence E2 82 gives two replacements, one
    // for each byte, and the x after the lone surrogate is still read.
    const Case cases[] = {
        {bytes({'a', 0xFF, 0}), 1, {'a', bad}},
        {bytes({0xE2, 0x82, 0}), 1, {bad, bad}},                        // cut off at the terminator
        {bytes({0x00, 0xD8, 'x', 0, 0, 0}), 3, {bad, 'x'}},              // a lone high surrogate
        {bytes({0x00, 0xDC, 0, 0}), 3, {bad}},                           // a lone low surrogate
        {bytes({0xD8, 0x00, 0, 0}), 4, {bad}},                           // swapped, high surrogate then the end
        {bytes({0x00, 0x00, 0x11, 0x00, 0, 0, 0, 0}), 5, {bad}},         // above U+10FFFF
        {bytes({0x41, 0, 0, 0, 0, 0, 0, 0}), 2, {'A'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeAll(c.text.data(), c.encoding), c.codes) << "encoding " << c.encoding;
    // The 7 shows that decodeChar writes a zero code for null text and does not just leave the
    // variable alone.
    uint32_t code = 7;
    EXPECT_EQ(KTextFace::decodeChar(nullptr, 1, code), 0);
    EXPECT_EQ(code, 0u);
}

TEST(KTextFace, EditsStayWithinTheBuffer)
{
    char text[KTextFace::kEditBufferSize] = "AC";
    // Positions count characters, not bytes. The inserted character takes two bytes, and the
    // deletion at position 1 below has to remove both.
    EXPECT_TRUE(KTextFace::insertChar(text, 1, KTextFace::kUtf8, 0xE9));
    EXPECT_STREQ(text, "A\xc3\xa9" "C");
    EXPECT_TRUE(KTextFace::insertChar(text, 99, KTextFace::kUtf8, '!')); // past the end: appended
    EXPECT_TRUE(KTextFace::deleteChar(text, 1, KTextFace::kUtf8));
    EXPECT_STREQ(text, "AC!");
    // The text has three characters, so position 3 is the terminator and there is nothing to
    // delete.
    EXPECT_FALSE(KTextFace::deleteChar(text, 3, KTextFace::kUtf8));

    std::memset(text, 'x', 253);
    text[253] = 0;
    EXPECT_TRUE(KTextFace::insertChar(text, 0, KTextFace::kUtf8, 'y')); // 254 bytes
    // At 254 bytes of text a further byte is refused, and the text keeps its length.
    EXPECT_FALSE(KTextFace::insertChar(text, 0, KTextFace::kUtf8, 'y'));
    EXPECT_EQ(std::strlen(text), 254u);

    // Four-byte units: the terminator must fit too.
    std::vector<char> wide(KTextFace::kEditBufferSize, 0);
    int inserted = 0;
    while (KTextFace::insertChar(wide.data(), 0, KTextFace::kUtf32, 'w'))
        ++inserted;
    // 63 characters take 252 bytes, and the four-byte terminator makes 256. A 64th character would
    // need 260.
    EXPECT_EQ(inserted, 63);
}

TEST(KTextFace, CharacterSetKeepsDistinctCharactersUpToItsLimit)
{
    // The second literal is split because a hex escape takes in each hex digit that follows, and b
    // is one.
    const char* texts[] = {"abca", "\xc3\xa9" "b", nullptr};
    // A count of -1 reads up to the null entry. The repeated a and b are kept once, which leaves
    // a, b, c and 0xE9.
    EXPECT_EQ(KTextFace::collectCharacters(-1, texts), 4);
    EXPECT_EQ(KTextFace::characters(), (std::vector<uint32_t>{'a', 'b', 'c', 0xE9}));
    // With a count of 1 just "abca" is read. The result is 3, not 4, because each call starts a
    // new set.
    EXPECT_EQ(KTextFace::collectCharacters(1, texts), 3);

    std::string many;
    char units[4];
    // 5000 distinct characters against a limit of 4096. The first 4096 are kept, so 0x4E00 + 4096
    // is the first one left out.
    for (uint32_t code = 0x4E00; code < 0x4E00 + 5000; ++code)
        many.append(units, size_t(KTextFace::encodeChar(code, KTextFace::kUtf8, units)));
    const char* big[] = {many.c_str()};
    KSystem::clearLog();
    EXPECT_EQ(KTextFace::collectCharacters(1, big), KTextFace::kMaxCharacters);
    EXPECT_TRUE(KTextFace::isCollected(0x4E00));
    EXPECT_FALSE(KTextFace::isCollected(0x4E00 + 4096));
    EXPECT_NE(KSystem::logText().find("at most 4096"), std::string::npos);
}

TEST(KTextFace, CharacterSettingChoosesTheDefaultEncoding)
{
    // Settings 3 and -7 have no encoding of their own and fall back to 0. A setting is thus not
    // simply used as an encoding number.
    for (auto [setting, encoding] : {std::pair{0, 0}, {1, 1}, {3, 0}, {-7, 0}}) {
        KTextFace::setCharacterSetting(setting);
        EXPECT_EQ(KTextFace::defaultEncoding(), encoding) << setting;
    }
    // The setting is shared by the whole program, so it is put back for the tests that follow.
    KTextFace::setCharacterSetting(0);
}
