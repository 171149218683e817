// Text encodings and the conversion of UTF-8 text for drawing with fonts.
//
// The engine keeps its texts in UTF-8; a font may want its characters in
// another encoding. The codes are shared by fonts and localization:
//   0 the ANSI code page (Windows-1252 here: the data was authored for it),
//   1 UTF-8, 2 wide characters (wchar_t), 3 UTF-16, 4 byte-swapped UTF-16,
//   5 UTF-32.
// UTF-16 and UTF-32 are in the machine's byte order; code 4 is the other one.
// The codec itself is the kit's (Kit/Base/KTextFace.h); these are the
// engine's names for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum ETextEncodingCode : int {
    kEncodingAnsi = 0,
    kEncodingUtf8 = 1,
    kEncodingWide = 2,
    kEncodingUtf16 = 3,
    kEncodingUtf16Swapped = 4,
    kEncodingUtf32 = 5,
};

// The replacement for bytes that are not valid UTF-8.
inline constexpr uint32_t kReplacementChar = 0xFFFD;

// Decodes one code point of UTF-8 at text and returns the number of bytes it
// took (0 at the terminating zero). An invalid or cut-off sequence, an
// overlong form, a surrogate or a value above U+10FFFF decodes as U+FFFD and
// takes one byte, so decoding never reads past the terminator.
int decodeChar(const char* text, uint32_t& codePoint);

// Writes one code point in an encoding into out (room for 4 bytes) and
// returns the number of bytes written; 0 for an unknown encoding. A code
// point the encoding cannot hold is written as "?" (ANSI) or U+FFFD.
int encodeChar(uint32_t codePoint, int encoding, char* out);

// The size of one zero unit of an encoding (1, 2 or 4 bytes).
int encodingUnitSize(int encoding);

// Converts UTF-8 text into an encoding. Null for a null text; the text itself
// for UTF-8. Otherwise the result sits in one static buffer, ended by a zero
// unit of the encoding's width, and lives until the next call: main thread
// only. At most 1,000,000 code points are converted; an unknown encoding
// gives an empty text.
const char* convertText(const char* text, int encoding);

// The same for at most count code points of text (all of them when count is
// negative). UTF-8 with a shorter count is copied into the buffer.
const char* convertText(const char* text, int count, int encoding);

// The same conversion into a string of the caller's, for any thread: out
// holds the converted units followed by one zero unit of the encoding's
// width (out.data() is then a terminated text of that encoding). False, with
// out empty, for a null text.
bool convertTextInto(const char* text, int encoding, std::string& out);
