/*
 * Turns the engine's UTF-8 into a font's encoding by decoding one code point at a time and
 * encoding it again, with the codec left to KTextFace. The two convertText forms share one static
 * buffer, so a second converted result overwrites the first. convertTextInto writes to the
 * caller's string and leaves that buffer alone.
 */
#include "Core/ETextEncoding.h"

#include "Kit/Base/KTextFace.h"

#include <cstring>

namespace {

constexpr int kMaxConvertedChars = 1000000;

// Four bytes per code point is the widest any encoding needs (UTF-32, or a
// surrogate pair of UTF-16), plus the widest terminator.
char g_convertBuffer[kMaxConvertedChars * 4 + 4];

bool isKnownEncoding(int encoding) { return encoding >= kEncodingAnsi && encoding <= kEncodingUtf32; }

}  // namespace

int decodeChar(const char* text, uint32_t& codePoint)
{
    return KTextFace::decodeChar(text, KTextFace::kUtf8, codePoint);
}

int encodeChar(uint32_t codePoint, int encoding, char* out) { return KTextFace::encodeChar(codePoint, encoding, out); }

int encodingUnitSize(int encoding) { return KTextFace::unitSize(encoding); }

const char* convertText(const char* text, int encoding) { return convertText(text, -1, encoding); }

const char* convertText(const char* text, int count, int encoding)
{
    if (text == nullptr)
        return nullptr;
    // A negative count means the whole text, still held to the cap that keeps used within
    // g_convertBuffer.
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
        // The count reached the end of the text, so the caller gets its own pointer back, valid as
        // long as that text is.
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

bool convertTextInto(const char* text, int encoding, std::string& out)
{
    out.clear();
    if (text == nullptr)
        return false;
    // UTF-8 is encoded again here too, so an invalid byte comes out as U+FFFD, where convertText
    // leaves it as it was.
    if (isKnownEncoding(encoding)) {
        char units[4];
        uint32_t codePoint;
        for (int converted = 0, step; converted < kMaxConvertedChars && (step = decodeChar(text, codePoint)) > 0;
             ++converted) {
            text += step;
            out.append(units, static_cast<size_t>(encodeChar(codePoint, encoding, units)));
        }
    }
    out.append(static_cast<size_t>(encodingUnitSize(encoding)), '\0');
    return true;
}
