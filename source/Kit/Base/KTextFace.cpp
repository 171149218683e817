/*
 * Converts text between code points and six encodings, and keeps a set of the distinct characters
 * found in a list of texts. The public decodeChar and encodeChar pick a helper by encoding code;
 * counting, offsets and editing are all built on stepping through a text with decodeChar until it
 * returns 0. Both edits first turn a character index into a byte offset, then shift the tail
 * together with its terminator. The set and the setting are the only shared state: a mutex guards
 * the set, and the setting is a lone atomic.
 */
#include "Kit/Base/KTextFace.h"

#include "Kit/Base/KSystem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five bytes the code page leaves
// empty, which decode as the C1 control of the same value.
constexpr uint16_t kAnsiHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool isSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The reverse of fromAnsi, with "?" for whatever the code page cannot hold.
char toAnsi(uint32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<char>(codePoint);
    // The table index gives the byte: U+2019 sits at index 18, so it becomes 0x80 + 18 = 0x92.
    for (int i = 0; i < 32; ++i) {
        if (kAnsiHighControls[i] != 0 && kAnsiHighControls[i] == codePoint)
            return static_cast<char>(0x80 + i);
    }
    // A C1 control survives only where the code page leaves its byte empty. U+0081 becomes byte
    // 0x81, but U+0080 becomes "?", because byte 0x80 already means U+20AC.
    if (codePoint >= 0x80 && codePoint < 0xA0 && kAnsiHighControls[codePoint - 0x80] == 0)
        return static_cast<char>(codePoint);
    return '?';
}

uint32_t fromAnsi(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0 && kAnsiHighControls[byte - 0x80] != 0)
        return kAnsiHighControls[byte - 0x80];
    return byte;
}

uint16_t readUnit16(const char* at, bool swapped)
{
    // Copied bytewise because text may start at an odd address, where a direct uint16_t read would
    // be undefined.
    uint16_t unit;
    std::memcpy(&unit, at, 2);
    return swapped ? static_cast<uint16_t>((unit >> 8) | (unit << 8)) : unit;
}

void putUnit16(uint16_t unit, bool swapped, char* out)
{
    if (swapped)
        unit = static_cast<uint16_t>((unit >> 8) | (unit << 8));
    std::memcpy(out, &unit, 2);
}

// The lead byte fixes the sequence length, its payload bits and the smallest value that length may
// carry. Leads 0xC0, 0xC1 and 0xF5 upwards fall to the error branch, since they could only begin
// overlong or out-of-range sequences.
int decodeUtf8(const char* text, uint32_t& codePoint)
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
        codePoint = KTextFace::kReplacementChar;
        return 1;
    }
    for (int i = 1; i < length; ++i) {
        // A zero byte is no continuation byte, so this stops at the terminator.
        if ((bytes[i] & 0xC0) != 0x80) {
            // Taking just the lead byte lets decoding resume at the byte that broke the sequence:
            // E2 41 gives U+FFFD and then "A", so no valid character is swallowed.
            codePoint = KTextFace::kReplacementChar;
            return 1;
        }
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
    }
    // The minimum rejects overlong forms. E0 80 80 yields 0, below 0x800, so it reads as U+FFFD
    // for one byte, and the two stray continuation bytes then give one U+FFFD each.
    if (codePoint < minimum || codePoint > KTextFace::kMaxCodePoint || isSurrogate(codePoint)) {
        codePoint = KTextFace::kReplacementChar;
        return 1;
    }
    return length;
}

int decodeUtf16(const char* text, bool swapped, uint32_t& codePoint)
{
    uint16_t first = readUnit16(text, swapped);
    codePoint = first;
    if (first == 0)
        return 0;
    if (first >= 0xD800 && first <= 0xDBFF) {
        // The second unit is only read when the first is not the terminator.
        uint16_t second = readUnit16(text + 2, swapped);
        if (second >= 0xDC00 && second <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600.
            codePoint = 0x10000 + ((uint32_t(first) - 0xD800) << 10) + (second - 0xDC00);
            return 4;
        }
    }
    // Reached by a low surrogate on its own or a high one without its partner. Only this unit is
    // consumed, so the following one is decoded for itself.
    if (isSurrogate(first))
        codePoint = KTextFace::kReplacementChar;
    return 2;
}

int decodeUtf32(const char* text, uint32_t& codePoint)
{
    std::memcpy(&codePoint, text, 4);
    if (codePoint == 0)
        return 0;
    if (codePoint > KTextFace::kMaxCodePoint || isSurrogate(codePoint))
        codePoint = KTextFace::kReplacementChar;
    return 4;
}

// Relies on encodeChar having replaced surrogates and values above U+10FFFF, so four bytes are
// enough. U+20AC takes the three-byte branch and becomes E2 82 AC.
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

int encodeUtf16(uint32_t codePoint, bool swapped, char* out)
{
    if (codePoint < 0x10000) {
        putUnit16(static_cast<uint16_t>(codePoint), swapped, out);
        return 2;
    }
    // Splits the twenty bits left after the subtraction: U+1F600 leaves 0xF600, whose halves 0x3D
    // and 0x200 give D83D DE00.
    codePoint -= 0x10000;
    putUnit16(static_cast<uint16_t>(0xD800 + (codePoint >> 10)), swapped, out);
    putUnit16(static_cast<uint16_t>(0xDC00 + (codePoint & 0x3FF)), swapped, out + 2);
    return 4;
}

// The character set, written while the engine loads and read afterwards.
struct CharacterSet {
    std::mutex mutex;
    // Holds the same code points as members, in first-met order; the two must change together
    // under the mutex.
    std::vector<uint32_t> ordered;
    std::unordered_set<uint32_t> members;
};

CharacterSet& characterSet()
{
    static CharacterSet set;
    return set;
}

// Relaxed access is enough because no other data is published through this value.
std::atomic<int> g_characterSetting{0};

} // namespace

int KTextFace::decodeChar(const char* text, int encoding, uint32_t& codePoint)
{
    codePoint = 0;
    if (text == nullptr)
        return 0;
    switch (encoding) {
    case kUtf8:
        return decodeUtf8(text, codePoint);
    case kUtf16:
        return decodeUtf16(text, false, codePoint);
    case kUtf16Swapped:
        return decodeUtf16(text, true, codePoint);
    case kWide:
        if constexpr (sizeof(wchar_t) == 2)
            return decodeUtf16(text, false, codePoint);
        else
            return decodeUtf32(text, codePoint);
    case kUtf32:
        return decodeUtf32(text, codePoint);
    default: {
        auto byte = static_cast<unsigned char>(text[0]);
        codePoint = fromAnsi(byte);
        return byte == 0 ? 0 : 1;
    }
    }
}

int KTextFace::encodeChar(uint32_t codePoint, int encoding, char* out)
{
    // Done before the switch so that no encoder sees an invalid value; in Windows-1252 the
    // replacement then turns into "?".
    if (codePoint > kMaxCodePoint || isSurrogate(codePoint))
        codePoint = kReplacementChar;
    switch (encoding) {
    case kAnsi:
        out[0] = toAnsi(codePoint);
        return 1;
    case kUtf8:
        return encodeUtf8(codePoint, out);
    case kWide:
        if constexpr (sizeof(wchar_t) == 2) {
            return encodeUtf16(codePoint, false, out);
        } else {
            std::memcpy(out, &codePoint, 4);
            return 4;
        }
    case kUtf16:
        return encodeUtf16(codePoint, false, out);
    case kUtf16Swapped:
        return encodeUtf16(codePoint, true, out);
    case kUtf32:
        std::memcpy(out, &codePoint, 4);
        return 4;
    // Unlike decodeChar, an unknown code has no fallback here; insertChar relies on the 0 to
    // refuse the edit.
    default:
        return 0;
    }
}

int KTextFace::unitSize(int encoding)
{
    switch (encoding) {
    case kWide:
        return static_cast<int>(sizeof(wchar_t));
    case kUtf16:
    case kUtf16Swapped:
        return 2;
    case kUtf32:
        return 4;
    default:
        return 1;
    }
}

int KTextFace::getCharCount(const char* text, int encoding)
{
    int count = 0;
    uint32_t codePoint;
    for (int step; text && (step = decodeChar(text, encoding, codePoint)) > 0; text += step)
        ++count;
    return count;
}

int KTextFace::getCharOffset(const char* text, int encoding, int index)
{
    int offset = 0;
    uint32_t codePoint;
    // Stops at the wanted character or at the terminator, whichever comes first. A zero or
    // negative index, or a null text, gives 0.
    for (int step; text && index > 0 && (step = decodeChar(text + offset, encoding, codePoint)) > 0; --index)
        offset += step;
    return offset;
}

int KTextFace::getByteLength(const char* text, int encoding)
{
    // An index too large to reach makes the walk end at the terminator.
    return getCharOffset(text, encoding, 0x7FFFFFFF);
}

bool KTextFace::insertChar(char* text, int index, int encoding, uint32_t codePoint)
{
    if (text == nullptr)
        return false;
    char encoded[4];
    int size = encodeChar(codePoint, encoding, encoded);
    int length = getByteLength(text, encoding);
    int unit = unitSize(encoding);
    // 254 bytes of text, fewer when a wide terminator would not fit after them.
    int limit = std::min(kEditBufferSize - 2, kEditBufferSize - unit);
    // With four-byte units the limit is 252, so text and terminator fill the 256 bytes exactly.
    // All checks come before the first write.
    if (size == 0 || length + size > limit)
        return false;
    int at = getCharOffset(text, encoding, std::max(index, 0));
    // The tail must move before the new bytes land on it, and the ranges overlap, hence memmove.
    // Inserting at 1 in one-byte "abc" moves three bytes, "bc" and the terminator.
    std::memmove(text + at + size, text + at, size_t(length - at + unit));
    std::memcpy(text + at, encoded, size_t(size));
    return true;
}

// A negative index is refused here, whereas insertChar clamps it. An index past the end lands on
// the terminator, decodes as 0 bytes and is refused too.
bool KTextFace::deleteChar(char* text, int index, int encoding)
{
    if (text == nullptr || index < 0)
        return false;
    int at = getCharOffset(text, encoding, index);
    uint32_t codePoint;
    int size = decodeChar(text + at, encoding, codePoint);
    if (size == 0)
        return false;
    int length = getByteLength(text, encoding);
    // Closes the gap, terminator included: deleting index 1 of one-byte "abc" moves 3 - 1 - 1 + 1
    // = 2 bytes.
    std::memmove(text + at, text + at + size, size_t(length - at - size + unitSize(encoding)));
    return true;
}

int KTextFace::collectCharacters(int count, const char* const* texts)
{
    CharacterSet& set = characterSet();
    std::lock_guard guard(set.mutex);
    set.ordered.clear();
    set.members.clear();
    bool full = false;
    // A null list leaves the set empty. With a non-negative count, a null entry is skipped and
    // does not end the list.
    for (int i = 0; texts && (count < 0 ? texts[i] != nullptr : i < count); ++i) {
        const char* text = texts[i];
        uint32_t codePoint;
        for (int step; text && (step = decodeChar(text, kUtf8, codePoint)) > 0; text += step) {
            // Tested before the size limit, so repeats of known characters never mark the set as
            // full.
            if (set.members.count(codePoint))
                continue;
            if (int(set.ordered.size()) >= kMaxCharacters) {
                // Scanning goes on after the limit; the flag keeps the message to one per call.
                full = true;
                continue;
            }
            set.members.insert(codePoint);
            set.ordered.push_back(codePoint);
        }
    }
    if (full)
        KSystem::log("Text: the character set holds at most %d characters; the rest are left out", kMaxCharacters);
    return int(set.ordered.size());
}

std::vector<uint32_t> KTextFace::characters()
{
    CharacterSet& set = characterSet();
    std::lock_guard guard(set.mutex);
    // Returns a copy made under the lock, so callers can walk it without holding the mutex.
    return set.ordered;
}

bool KTextFace::isCollected(uint32_t codePoint)
{
    CharacterSet& set = characterSet();
    std::lock_guard guard(set.mutex);
    return set.members.count(codePoint) != 0;
}

void KTextFace::setCharacterSetting(int setting) { g_characterSetting.store(setting, std::memory_order_relaxed); }

int KTextFace::characterSetting() { return g_characterSetting.load(std::memory_order_relaxed); }

// Only the setting 1 selects UTF-8; any other value, 2 to 5 included, gives Windows-1252.
int KTextFace::defaultEncoding() { return characterSetting() == kUtf8 ? kUtf8 : kAnsi; }
