#include "Core/ETextEncoding.h"

#include <cstring>

namespace {

constexpr int kMaxConvertedChars = 1000000;

// Four bytes per code point is the widest any encoding needs (UTF-32, or a
// surrogate pair of UTF-16), plus the widest terminator.
char g_convertBuffer[kMaxConvertedChars * 4 + 4];

// Windows-1252 bytes 0x80..0x9F; 0 marks the five bytes the code page leaves empty.
constexpr uint16_t kAnsiHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char toAnsi(uint32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<char>(codePoint);
    for (int i = 0; i < 32; ++i) {
        if (kAnsiHighControls[i] != 0 && kAnsiHighControls[i] == codePoint)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

void putUnit16(uint16_t unit, bool swapped, char* out)
{
    if (swapped)
        unit = static_cast<uint16_t>((unit >> 8) | (unit << 8));
    std::memcpy(out, &unit, 2);
}

int encodeUtf16(uint32_t codePoint, bool swapped, char* out)
{
    if (codePoint < 0x10000) {
        putUnit16(static_cast<uint16_t>(codePoint), swapped, out);
        return 2;
    }
    codePoint -= 0x10000;
    putUnit16(static_cast<uint16_t>(0xD800 + (codePoint >> 10)), swapped, out);
    putUnit16(static_cast<uint16_t>(0xDC00 + (codePoint & 0x3FF)), swapped, out + 2);
    return 4;
}

int encodeUtf8(uint32_t codePoint, char* out)
{
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    if (codePoint < 0x80) {
        bytes[0] = static_cast<unsigned char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        bytes[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
    bytes[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
    bytes[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 4;
}

bool isKnownEncoding(int encoding) { return encoding >= kEncodingAnsi && encoding <= kEncodingUtf32; }

}  // namespace

int decodeChar(const char* text, uint32_t& codePoint)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    unsigned char lead = bytes[0];
    codePoint = lead;
    if (lead < 0x80)
        return lead == 0 ? 0 : 1;

    int length;
    uint32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        codePoint = kReplacementChar;
        return 1;
    }
    for (int i = 1; i < length; ++i) {
        // A zero byte is no continuation byte, so this stops at the terminator.
        if ((bytes[i] & 0xC0) != 0x80) {
            codePoint = kReplacementChar;
            return 1;
        }
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = kReplacementChar;
        return 1;
    }
    return length;
}

int encodeChar(uint32_t codePoint, int encoding, char* out)
{
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = kReplacementChar;
    switch (encoding) {
    case kEncodingAnsi:
        out[0] = toAnsi(codePoint);
        return 1;
    case kEncodingUtf8:
        return encodeUtf8(codePoint, out);
    case kEncodingWide:
        if constexpr (sizeof(wchar_t) == 2) {
            return encodeUtf16(codePoint, false, out);
        } else {
            auto wide = static_cast<wchar_t>(codePoint);
            std::memcpy(out, &wide, sizeof wide);
            return sizeof wide;
        }
    case kEncodingUtf16:
        return encodeUtf16(codePoint, false, out);
    case kEncodingUtf16Swapped:
        return encodeUtf16(codePoint, true, out);
    case kEncodingUtf32:
        std::memcpy(out, &codePoint, 4);
        return 4;
    default:
        return 0;
    }
}

int encodingUnitSize(int encoding)
{
    switch (encoding) {
    case kEncodingWide:
        return static_cast<int>(sizeof(wchar_t));
    case kEncodingUtf16:
    case kEncodingUtf16Swapped:
        return 2;
    case kEncodingUtf32:
        return 4;
    default:
        return 1;
    }
}

const char* convertText(const char* text, int encoding) { return convertText(text, -1, encoding); }

const char* convertText(const char* text, int count, int encoding)
{
    if (text == nullptr)
        return nullptr;
    if (count < 0 || count > kMaxConvertedChars)
        count = kMaxConvertedChars;
    size_t used = 0;
    if (encoding == kEncodingUtf8) {
        // UTF-8 stays as it is; only a cut needs a copy.
        const char* end = text;
        uint32_t codePoint;
        int converted = 0;
        for (int step; converted < count && (step = decodeChar(end, codePoint)) > 0; ++converted)
            end += step;
        if (*end == 0)
            return text;
        used = static_cast<size_t>(end - text);
        std::memcpy(g_convertBuffer, text, used);
    } else if (isKnownEncoding(encoding)) {
        const char* at = text;
        uint32_t codePoint;
        for (int converted = 0; converted < count; ++converted) {
            int step = decodeChar(at, codePoint);
            if (step == 0)
                break;
            at += step;
            used += static_cast<size_t>(encodeChar(codePoint, encoding, g_convertBuffer + used));
        }
    }
    std::memset(g_convertBuffer + used, 0, static_cast<size_t>(encodingUnitSize(encoding)));
    return g_convertBuffer;
}
