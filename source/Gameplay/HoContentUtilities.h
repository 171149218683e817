// Small helpers of the gameplay code: random fractions for hints and
// particles, and texts put into a font's encoding for the tooltips.
#pragma once

#include <cstddef>

// One draw of the kit's MT19937 generator as a fraction in [0, 1).
float randomUnitFloat();

// reencodeText writes into one buffer of this many bytes, terminator
// included.
inline constexpr size_t kReencodeBufferBytes = 65536;

// Up to count characters of UTF-8 text in a text encoding (ETextEncoding.h
// codes 0 to 5), ended by a zero of the encoding's unit width, in one static
// buffer valid until the next call (main thread). A text too long for the
// buffer is cut after its last whole character that fits. A null text, or
// UTF-8 with count 1000000, is returned as it is.
const char* reencodeText(const char* text, int count, int encoding);
