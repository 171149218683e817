#include "Gameplay/HoContentUtilities.h"

#include "Core/ETextEncoding.h"
#include "Kit/Base/KRandom.h"

#include <cstdint>
#include <cstring>

float randomUnitFloat()
{
    // 2^-32 keeps every 32-bit draw below 1 as a double; the float is cut
    // back below 1 where rounding would reach it.
    double fraction = static_cast<double>(KRandom::mersenneNext()) * (1.0 / 4294967296.0);
    float result = static_cast<float>(fraction);
    return result < 1.0f ? result : 0.99999994f;
}

const char* reencodeText(const char* text, int count, int encoding)
{
    constexpr int kWholeText = 1000000;
    if (text == nullptr || (encoding == kEncodingUtf8 && count == kWholeText))
        return text;
    static char buffer[kReencodeBufferBytes];
    int unitSize = encodingUnitSize(encoding);
    const size_t unit = unitSize >= 1 && unitSize <= 4 ? static_cast<size_t>(unitSize) : 1;
    size_t used = 0;
    const char* cursor = text;
    for (int decoded = 0; decoded < count; ++decoded) {
        uint32_t codePoint = 0;
        int taken = decodeChar(cursor, codePoint);
        if (taken == 0)
            break;
        char encoded[4];
        size_t length = static_cast<size_t>(encodeChar(codePoint, encoding, encoded));
        // Room for this character and the terminator, or the text ends here.
        if (used + length + unit > sizeof buffer)
            break;
        std::memcpy(buffer + used, encoded, length);
        used += length;
        cursor += taken;
    }
    std::memset(buffer + used, 0, unit);
    return buffer;
}
