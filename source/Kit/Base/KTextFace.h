// KTextFace: the text layer's encodings and its character set. Needs no
// display, so logic that only converts or counts text links the kit's base.
//
// Encodings, by code (shared with fonts and localization):
//   0 Windows-1252 (the "ANSI" code page the game data was written for),
//   1 UTF-8, 2 wide characters (wchar_t: UTF-32 here), 3 UTF-16,
//   4 byte-swapped UTF-16, 5 UTF-32.
// UTF-16 and UTF-32 are in the machine's byte order, code 4 in the other
// one. A text ends at a zero unit of its encoding's width (one byte for 0 and
// 1, two for 3 and 4, four for 2 and 5); texts need not be aligned.
//
// Decoding never fails and never reads past the terminator: a malformed
// unit (a bad UTF-8 sequence, a lone surrogate, a value above U+10FFFF)
// decodes as U+FFFD and takes one unit (one byte for UTF-8). An unknown
// encoding code reads as Windows-1252.
//
// The character set: the characters the game's texts use, collected once
// at start from the localization's character lists (at most 4096 distinct
// code points). Bitmap fonts carry their glyphs whatever the set holds, so
// the set only tells what the texts may contain.
//
// The character-set setting ("localization.charset" of the engine's
// settings) is the encoding new text objects take their texts in: 1 means
// UTF-8; 0 (the default) and every value that is no encoding code mean
// Windows-1252, so old data that writes nothing keeps working.
//
// Threads: the codec is free of state. collectCharacters and the setting
// are written on the main thread while the engine loads; reads of the set
// after that are safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KTextFace {
public:
    enum Encoding : int {
        kAnsi = 0,
        kUtf8 = 1,
        kWide = 2,
        kUtf16 = 3,
        kUtf16Swapped = 4,
        kUtf32 = 5,
    };

    static constexpr uint32_t kReplacementChar = 0xFFFD;
    static constexpr uint32_t kMaxCodePoint = 0x10FFFF;
    static constexpr int kMaxCharacters = 4096;
    // Texts edited in place (insertChar) live in buffers of this many bytes.
    static constexpr int kEditBufferSize = 256;

    // --- the codec ------------------------------------------------------------

    // Decodes one character of text at the start of text; returns the number
    // of bytes it took, 0 at the terminator (codePoint then 0).
    static int decodeChar(const char* text, int encoding, uint32_t& codePoint);
    // Writes one code point into out (room for 4 bytes) and returns the
    // number of bytes written; 0 for an unknown encoding. A code point the
    // encoding cannot hold becomes "?" in Windows-1252 and U+FFFD elsewhere.
    static int encodeChar(uint32_t codePoint, int encoding, char* out);
    // The width of one unit (and of the terminator) of an encoding.
    static int unitSize(int encoding);
    static bool isEncoding(int encoding) { return encoding >= kAnsi && encoding <= kUtf32; }

    // The number of characters of a text (0 for null).
    static int getCharCount(const char* text, int encoding);
    // The byte offset of character index of a text (clamped to its end).
    static int getCharOffset(const char* text, int encoding, int index);
    // The length of a text in bytes, without the terminator.
    static int getByteLength(const char* text, int encoding);

    // Edits a text in a buffer of kEditBufferSize bytes: inserts a code point
    // before character index (clamped to the text), or deletes the character
    // at index. insertChar refuses (false, text unchanged) when the text
    // would grow beyond 254 bytes, or beyond what leaves room for a
    // terminator of four-byte units.
    static bool insertChar(char* text, int index, int encoding, uint32_t codePoint);
    static bool deleteChar(char* text, int index, int encoding);

    // --- the character set ------------------------------------------------------

    // Replaces the set with the distinct code points of UTF-8 texts: count
    // texts, or up to the first null when count is negative. Characters
    // beyond kMaxCharacters are left out (logged once). Returns the set's size.
    static int collectCharacters(int count, const char* const* texts);
    // The set in the order the characters were first met.
    static std::vector<uint32_t> characters();
    static bool isCollected(uint32_t codePoint);

    static void setCharacterSetting(int setting);
    static int characterSetting();
    // The encoding texts of new text objects are in (see above).
    static int defaultEncoding();
};
