// Tests of the text readers and the number readers of the engine's text formats.
#include "Core/ELineReader.h"
#include "Core/ETokenReader.h"
#include "Core/EWordReader.h"
#include "Core/HoMath.h"
#include "Core/HoTextNumbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// Feeds short texts to the line, token and word readers and to the number functions, and compares
// what comes out with tables of expected results. Three helpers drain a reader into a list of
// strings, so a case states its whole outcome, including where reading stops. The text is set
// first; a successful read then leaves its result in the reader's public fields. The typed token
// reads are called directly, with preset outputs showing what stays unwritten.
std::vector<std::string> allLines(ELineReader& reader)
{
    std::vector<std::string> lines;
    while (reader.readLine())
        lines.emplace_back(reader.line);
    return lines;
}

std::vector<std::string> allTokens(const char* text, char separator)
{
    ETokenReader reader;
    reader.setText(text, separator);
    std::vector<std::string> tokens;
    while (reader.nextToken())
        tokens.emplace_back(reader.token);
    return tokens;
}

// Words of a text; a line end shows as "<eol>".
std::vector<std::string> allWords(const char* text)
{
    EWordReader reader;
    reader.setText(text);
    std::vector<std::string> words;
    // At a line end nextWord succeeds with a null word, from which no std::string may be built,
    // hence the marker. Only a false return means the text is over.
    while (reader.nextWord())
        words.emplace_back(reader.word ? reader.word : "<eol>");
    return words;
}

}  // namespace

// --- ELineReader ----------------------------------------------------------

TEST(ELineReader, LineEnds)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A CR LF pair is one end, a lone CR or LF is one too: "a\r\nb\r\rc" gives a, b, an empty line
    // between the two CRs, and c. An end that closes the text opens no further line, so "\n" is
    // one empty line.
    const Case cases[] = {
        {"a\r\nb\r\rc", {"a", "b", "", "c"}},
        {"a\n", {"a"}},
        {"a\r\n", {"a"}},  // no empty last line after CR LF
        {"", {}},
        {"\n", {""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\r\nb", {"a", "", "b"}},  // LF, then a CR LF pair: one empty line
        {"last line", {"last line"}},
        {"x\r\n\r\n", {"x", ""}},
    };
    for (const Case& c : cases) {
        ELineReader reader;
        reader.setText(c.text);
        EXPECT_EQ(allLines(reader), c.lines) << "text: " << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(reader.lineCount, static_cast<int>(c.lines.size()));
        EXPECT_FALSE(reader.readLine());  // stays at the end
    }
}

TEST(ELineReader, NoTextAndReuse)
{
    ELineReader reader;
    EXPECT_FALSE(reader.readLine());
    reader.setText("one\ntwo");
    ASSERT_TRUE(reader.readLine());
    // The line "two" is still unread here. Neither it nor the old lineCount of 1 may carry over,
    // so the count below is 1 and not 2.
    reader.setText("three");  // starts over with the new text
    EXPECT_EQ(allLines(reader), std::vector<std::string>{"three"});
    EXPECT_EQ(reader.lineCount, 1);
    reader.setText(nullptr);
    EXPECT_FALSE(reader.readLine());

    const char bytes[] = {'a', '\n', 'b'};  // no terminating zero
    reader.setText(bytes, sizeof bytes);
    EXPECT_EQ(allLines(reader), (std::vector<std::string>{"a", "b"}));
}

TEST(ELineReader, OverLongLinesKeepTheirFirst16384Characters)
{
    std::string longLine(20000, 'x');
    longLine[16383] = 'E';  // the last character kept
    longLine[16384] = 'D';  // the first one dropped
    // The first text goes on after the long line, the second ends with it. Either way the 3616
    // surplus characters have to be skipped, or they would come back as a second line.
    for (const std::string& text : {longLine + "\r\nnext", longLine}) {
        ELineReader reader;
        reader.setText(text.c_str());
        ASSERT_TRUE(reader.readLine());
        EXPECT_EQ(reader.lineLength, ELineReader::kMaxLineLength);
        EXPECT_EQ(std::string(reader.line), longLine.substr(0, 16384));
        if (text.size() > longLine.size()) {
            ASSERT_TRUE(reader.readLine());
            EXPECT_STREQ(reader.line, "next");
        }
        EXPECT_FALSE(reader.readLine());
    }
}

// --- ETokenReader ---------------------------------------------------------

TEST(ETokenReader, Separators)
{
    struct Case {
        const char* text;
        char separator;
        std::vector<std::string> tokens;
    };
    // With a blank as separator, control characters separate too, and runs of them give no empty
    // tokens. Bytes from 128 up are negative where char is signed, so a plain comparison with 32
    // would cut the UTF-8 tokens apart. Two literals are split before b, which would otherwise be
    // read as another hex digit.
    const Case cases[] = {
        {"  x\ty", ' ', {"x", "y"}},
        {"x  ", ' ', {"x"}},
        {"", ' ', {}},
        {" \t ", ' ', {}},
        {"a:b,c d", ':', {"a", "b,c d"}},  // a blank is no separator then
        {"12,34", ',', {"12", "34"}},
        {"caf\xc3\xa9 ok", ' ', {"caf\xc3\xa9", "ok"}},  // UTF-8 stays in its token
        {"\xe2\x80\x94\xff:x", ':', {"\xe2\x80\x94\xff", "x"}},
        {"a\x7f" "b", ' ', {"a\x7f" "b"}},      // DEL is not below 32
        {"a\x01" "b", ' ', {"a", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allTokens(c.text, c.separator), c.tokens) << testing::PrintToString(std::string(c.text));
}

TEST(ETokenReader, OverLongTokensKeepTheirFirst1023Characters)
{
    std::string text = std::string(1500, 'k') + " tail";
    std::vector<std::string> tokens = allTokens(text.c_str(), ' ');
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], std::string(1023, 'k'));
    EXPECT_EQ(tokens[1], "tail");
}

TEST(ETokenReader, NextIntAndNoText)
{
    ETokenReader reader;
    EXPECT_FALSE(reader.nextToken());
    // The argument comes back only when no token is left. A token that is no number still gets a
    // value, as x does below: 120 - 48 = 72.
    EXPECT_EQ(reader.nextInt(-7), -7);
    reader.setText("5 -12 x");
    EXPECT_EQ(reader.nextInt(0), 5);
    EXPECT_EQ(reader.nextInt(0), -12);
    EXPECT_EQ(reader.nextInt(0), 72);  // "x" counts as its code minus 48
    EXPECT_EQ(reader.nextInt(99), 99);
}

TEST(ETokenReader, NextRangePairForms)
{
    // The numbers a and b are the start pair, c and d the end pair. A lone number fills both
    // halves of its pair: "1 2 : 3" gives 2, 4 and 6, 6.
    struct Case {
        const char* text;
        float a, b, c, d;
    };
    // Scale 2 throughout.
    const Case cases[] = {
        {"1", 2, 2, 2, 2},
        {"1 2", 2, 4, 2, 4},
        {"1 : 3", 2, 2, 6, 6},
        {"1 : 3 4", 2, 2, 6, 8},
        {"1 2 : 3", 2, 4, 6, 6},
        {"1 2 : 3 4", 2, 4, 6, 8},
        {"1 2 x 5", 2, 4, 2, 4},  // no colon: the end pair repeats the start
        {"1 :", 2, 2, 2, 2},
        {"1 2 :", 2, 4, 2, 4},
        {"-1.5 0.25", -3, 0.5f, -3, 0.5f},
    };
    for (const Case& c : cases) {
        ETokenReader reader;
        reader.setText(c.text);
        float a = 99, b = 99, cc = 99, d = 99;
        reader.nextRangePair(2.0f, a, b, cc, d);
        EXPECT_EQ(std::vector<float>({a, b, cc, d}), std::vector<float>({c.a, c.b, c.c, c.d})) << c.text;
    }
    ETokenReader empty;
    empty.setText("   ");
    float a = 99, b = 98, c = 97, d = 96;
    empty.nextRangePair(2.0f, a, b, c, d);
    EXPECT_EQ(std::vector<float>({a, b, c, d}), std::vector<float>({99, 98, 97, 96}));
}

TEST(ETokenReader, NextColorRange)
{
    ETokenReader reader;
    float first = -1, second = -1;
    reader.setText("");
    reader.nextColorRange(first, second);
    EXPECT_EQ(first, -1.0f);
    EXPECT_EQ(second, -1.0f);

    reader.setText("255");
    reader.nextColorRange(first, second);
    EXPECT_FLOAT_EQ(first, 1.0f);
    EXPECT_FLOAT_EQ(second, 1.0f);

    // Values are divided by 255, so 51 becomes 0.2. A second number counts even when it is 0; only
    // a missing one repeats the first, as with "255" above.
    reader.setText("51 0");
    reader.nextColorRange(first, second);
    EXPECT_FLOAT_EQ(first, 0.2f);
    EXPECT_EQ(second, 0.0f);
}

// --- EWordReader ----------------------------------------------------------

TEST(EWordReader, WordsBracesAndLineEnds)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // A brace is a word of its own even when it touches other text. The last line gets its end
    // mark with or without a line end in the text, so a closing CR LF adds one mark, not two.
    const Case cases[] = {
        {"a{\n}", {"a", "{", "<eol>", "}", "<eol>"}},
        {"x{y} z", {"x", "{", "y", "}", "z", "<eol>"}},
        {"{{}", {"{", "{", "}", "<eol>"}},
        {"}x{", {"}", "x", "{", "<eol>"}},
        {"one\n\n  two  three\r\n", {"one", "<eol>", "<eol>", "two", "three", "<eol>"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allWords(c.text), c.words) << testing::PrintToString(std::string(c.text));
}

TEST(EWordReader, EmptyReaderEndsAtOnce)
{
    EWordReader reader;
    EXPECT_FALSE(reader.nextWord());
    EXPECT_EQ(reader.word, nullptr);
}

// --- parseInt, parseFloat, roundToInt ---------------------------------------

TEST(HoTextNumbers, ReadingsOfTexts)
{
    // Both functions take each accepted character as its code minus 48, digit or not: "12abc" goes
    // 12, 169, 1740, 17451. After the first point the float reading weights each place a tenth of
    // the one before, so "-12.5x" is -(12 + 0.5 + 72 * 0.01).
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
    };
    // 99999999999 wraps in 32 bits: 99999999999 - 23 * 2^32.
    const Case cases[] = {
        {"0", 0, 0.0f},
        {"42", 42, 42.0f},
        {"-17", -17, -17.0f},
        {"12abc", 17451, 17451.0f},
        {"true", 75343, 75343.0f},
        {"false", 595723, 595723.0f},
        {"1.5", 85, 1.5f},  // "." counts as -2 in the int reading
        {"0.5", -15, 0.5f},
        {"-0.25", 175, -0.25f},
        {"-12.5x", -11922, -13.22f},
        {" 5", 0, 0.0f},  // a leading blank ends the number at once
        {"", 0, 0.0f},
        {"-", 0, 0.0f},
        {"42 7", 42, 42.0f},
        {"3\xc3\xa9", 3, 3.0f},  // bytes from 128 up end the number
        {"1\t2", 1, 1.0f},
        {"7!", 55, 55.0f},  // "!" is the first character that counts
        {"99999999999", 1215752191, 1e11f},
        {"1.2.5", 8185, 1.2f - 0.02f + 0.005f},  // a second "." counts as -2 in its place
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseInt(c.text), c.asInt) << c.text;
        EXPECT_FLOAT_EQ(parseFloat(c.text), c.asFloat) << c.text;
    }
    EXPECT_EQ(parseInt(nullptr), 0);
    EXPECT_EQ(parseFloat(nullptr), 0.0f);
}

TEST(HoMath, RoundToIntRoundsHalfAwayFromZero)
{
    struct Case {
        double value;
        int rounded;
    };
    // 0.49999997f is the largest float below 0.5. Adding 0.5 to it in float arithmetic gives
    // exactly 1, so adding and truncating would answer 1 instead of 0. Values outside the int
    // range are clamped, because converting them directly is undefined.
    const Case cases[] = {
        {0.5, 1},          {-0.5, -1},     {2.5, 3},           {-2.5, -3},    {1.4999, 1},
        {0.49999997f, 0},  {-0.4, 0},      {0.0, 0},           {1e20, INT_MAX}, {-1e20, INT_MIN},
        {std::nan(""), 0}, {INFINITY, INT_MAX}, {2147483646.6, INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundToInt(c.value), c.rounded) << c.value;
}
