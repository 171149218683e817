/*
 * Reads signed integers, decimal fractions and switch words from C strings, without allocating and
 * without reporting errors. The readers share endsNumber as their stop test, so a blank ends a
 * value just as the terminating zero does.
 */
#include "Core/HoTextNumbers.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

int parseInt(const char* text)
{
    if (text == nullptr)
        return 0;
    bool negative = *text == '-';
    if (negative)
        ++text;
    // Unsigned arithmetic wraps without undefined behaviour; the result is the
    // same two's-complement value a wrapping int would give.
    uint32_t value = 0;
    for (; !endsNumber(*text); ++text)
        value = value * 10u + static_cast<uint32_t>(static_cast<int>(*text) - 48);
    // Negating while still unsigned also covers the lowest int: "-2147483648" builds 0x80000000,
    // whose negation is the same bit pattern.
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

float parseFloat(const char* text)
{
    if (text == nullptr)
        return 0.0f;
    bool negative = *text == '-';
    if (negative)
        ++text;
    float value = 0.0f;
    for (; !endsNumber(*text); ++text) {
        if (*text == '.') {
            ++text;
            break;
        }
        value = value * 10.0f + static_cast<float>(static_cast<int>(*text) - 48);
    }
    // For "2.75" the loop adds 7 / 10 and then 5 / 100 to 2. A second "." is no longer special and
    // counts as -2 in its place.
    float scale = 1.0f;
    for (; !endsNumber(*text); ++text) {
        scale *= 10.0f;
        value += static_cast<float>(static_cast<int>(*text) - 48) / scale;
    }
    return negative ? -value : value;
}

int parseSwitchWord(const char* text)
{
    if (text == nullptr)
        return -1;
    char word[8] = {};
    size_t length = 0;
    for (; !endsNumber(text[length]); ++length) {
        // At most seven characters are stored, so the zero-filled word stays terminated; an eighth
        // means the text is longer than any word compared below.
        if (length + 1 >= sizeof word)
            return -1;
        word[length] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[length])));
    }
    for (const char* on : {"true", "yes", "on"})
        if (std::strcmp(word, on) == 0)
            return 1;
    for (const char* off : {"false", "no", "off"})
        if (std::strcmp(word, off) == 0)
            return 0;
    return -1;
}
