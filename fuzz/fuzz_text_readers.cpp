// The line, token and word readers and the number readers of the engine's
// own text formats. The first byte picks the token separator; the rest is
// the text, read the ways the data readers read it.
#include "Core/ELineReader.h"
#include "Core/ETokenReader.h"
#include "Core/EWordReader.h"
#include "Core/HoTextNumbers.h"

#include "FuzzInput.h"

#include <cstring>

namespace {

// Separators the data formats use, and whatever byte the input names.
char separatorFor(uint8_t choice)
{
    static const char kCommon[] = {' ', ':', ',', '=', '\t'};
    return choice < 250 ? kCommon[choice % sizeof kCommon] : static_cast<char>(choice);
}

void readTokens(const char* line, char separator)
{
    ETokenReader tokens;
    tokens.setText(line, separator);
    while (tokens.nextToken()) {
        FUZZ_CHECK(tokens.tokenLength <= ETokenReader::kMaxTokenLength);
        FUZZ_CHECK(static_cast<int>(std::strlen(tokens.token)) == tokens.tokenLength);
        parseInt(tokens.token);
        parseFloat(tokens.token);
    }
    FUZZ_CHECK(!tokens.nextToken());

    // The mixed readers of particle and animation definitions.
    tokens.setText(line, separator);
    float a = 0, b = 0, c = 0, d = 0;
    while (tokens.text[tokens.position] != 0) {
        int before = tokens.position;
        tokens.nextRangePair(0.5f, a, b, c, d);
        tokens.nextColorRange(a, b);
        tokens.nextInt(0);
        FUZZ_CHECK(tokens.position > before);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    char separator = separatorFor(input.takeByte());
    std::string text = input.takeRest();

    ELineReader lines;
    lines.setText(text.data(), text.size());
    while (lines.readLine()) {
        FUZZ_CHECK(lines.lineLength <= ELineReader::kMaxLineLength);
        FUZZ_CHECK(static_cast<int>(std::strlen(lines.line)) == lines.lineLength);
        readTokens(lines.line, separator);
    }
    FUZZ_CHECK(!lines.readLine());

    EWordReader words;
    words.setText(text.c_str());
    size_t steps = 0;
    while (words.nextWord()) {
        // Every call moves on: at most a word, a brace and a line end per byte.
        FUZZ_CHECK(++steps <= 3 * text.size() + 3);
        if (words.word != nullptr)
            FUZZ_CHECK(std::strlen(words.word) <= ETokenReader::kMaxTokenLength);
    }
    return 0;
}
