// UTF-8 decoding and the conversion of texts for fonts. The first byte picks
// the encoding (unknown codes included), the second a character count; the
// rest is the text.
#include "Core/ETextEncoding.h"

#include "FuzzInput.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    int encoding = static_cast<int>(input.takeByte() % 8);
    int count = static_cast<int>(input.takeByte()) - 16; // negatives: the whole text
    std::string text = input.takeRest();
    const char* start = text.c_str();
    size_t length = std::strlen(start);

    // Decoding stays inside the text and always moves on.
    size_t at = 0;
    uint32_t codePoint = 0;
    while (int step = decodeChar(start + at, codePoint)) {
        FUZZ_CHECK(step >= 1 && step <= 4);
        FUZZ_CHECK(codePoint <= 0x10FFFF && !(codePoint >= 0xD800 && codePoint <= 0xDFFF));
        at += static_cast<size_t>(step);
        FUZZ_CHECK(at <= length);
        char encoded[4];
        FUZZ_CHECK(encodeChar(codePoint, encoding, encoded) <= 4);
    }
    FUZZ_CHECK(at == length);

    const char* converted = convertText(start, count, encoding);
    FUZZ_CHECK(converted != nullptr);
    // The result ends with a zero unit of the encoding's width.
    int unit = encodingUnitSize(encoding);
    static const char kZeros[4] = {};
    size_t units = 0;
    while (std::memcmp(converted + units * unit, kZeros, static_cast<size_t>(unit)) != 0)
        FUZZ_CHECK(++units <= 2 * length + 2);
    return 0;
}
