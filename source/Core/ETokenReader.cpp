/*
 * Cuts a line into tokens and reads numbers from them. The number readers all go through
 * nextToken, which overwrites token and moves position on, so a token must be used before the next
 * call.
 */
#include "Core/ETokenReader.h"

#include "Core/HoTextNumbers.h"

#include <cstring>

namespace {

bool isColon(const char* token) { return token[0] == ':' && token[1] == 0; }

}  // namespace

void ETokenReader::setText(const char* newText, char newSeparator)
{
    text = newText;
    separator = newSeparator;
    position = 0;
    token[0] = 0;
    tokenLength = 0;
}

bool ETokenReader::nextToken()
{
    tokenLength = 0;
    token[0] = 0;
    if (text == nullptr || text[position] == 0)
        return false;
    while (text[position] != 0) {
        char c = text[position++];
        // Without the cast, a signed char would make bytes from 128 up negative and turn them into
        // separators.
        if (static_cast<unsigned char>(c) < 32 || c == separator) {
            if (tokenLength > 0)
                break;
            continue;  // leading separators
        }
        // Characters past the limit are still consumed, so the next token starts after the whole
        // long one.
        if (tokenLength < kMaxTokenLength)
            token[tokenLength++] = c;
    }
    token[tokenLength] = 0;
    return tokenLength > 0;
}

int ETokenReader::nextInt(int defaultValue) { return nextToken() ? parseInt(token) : defaultValue; }

void ETokenReader::nextRangePair(float scale, float& a, float& b, float& c, float& d)
{
    if (!nextToken())
        return;
    a = parseFloat(token) * scale;
    if (!nextToken()) {
        b = c = d = a;
        return;
    }
    // At scale 1, "1 : 3" goes this way and gives 1, 1, 3, 3; "1 2 : 3 4" goes the other and gives
    // 1, 2, 3, 4.
    if (isColon(token)) {
        b = a;
    } else {
        b = parseFloat(token) * scale;
        if (!nextToken() || !isColon(token)) {
            c = a;
            d = b;
            return;
        }
    }
    if (!nextToken()) {
        c = a;
        d = b;
        return;
    }
    c = parseFloat(token) * scale;
    d = nextToken() ? parseFloat(token) * scale : c;
}

void ETokenReader::nextColorRange(float& first, float& second)
{
    constexpr float kPerUnit = 1.0f / 255.0f;
    if (!nextToken())
        return;
    first = parseFloat(token) * kPerUnit;
    second = nextToken() ? parseFloat(token) * kPerUnit : first;
}
