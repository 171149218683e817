// ETokenReader: splits one line into tokens.
//
// Tokens are separated by the separator character (a blank unless the caller
// sets another, such as ":" or "," in atlas maps) and by the control
// characters below 32. Bytes from 128 up belong to tokens, so names in UTF-8
// stay whole. A token keeps at most 1023 characters; the rest of a longer
// token is dropped.
//
// The reader does not own its text (usually the line of an ELineReader) and
// copies each token into its own fixed buffer.
#pragma once

class ETokenReader {
public:
    static constexpr int kMaxTokenLength = 1023;

    ETokenReader() = default;
    ETokenReader(const ETokenReader&) = delete;
    ETokenReader& operator=(const ETokenReader&) = delete;

    // Aims the reader at text (not copied; it must outlive the reading) from
    // its start, with an empty token.
    void setText(const char* text, char separator = ' ');

    // Reads the next token into `token`; false when none is left.
    bool nextToken();

    // parseInt of the next token, or defaultValue when none is left.
    int nextInt(int defaultValue);

    // Reads a pair of ranges written "a", "a b", "a : c", "a : c d", "a b : c"
    // or "a b : c d" (the colon a token of its own), each number read with
    // parseFloat and multiplied by scale. A missing b is a; missing c and d
    // repeat a and b; a missing d is c. With no token at all nothing is
    // written.
    void nextRangePair(float scale, float& a, float& b, float& c, float& d);

    // Reads one or two numbers, each divided by 255; the second is the first
    // when only one is there. With no token nothing is written.
    void nextColorRange(float& first, float& second);

    char separator = ' ';
    const char* text = nullptr;  // the text being split (not owned)
    int position = 0;            // index of the next character of text
    char token[kMaxTokenLength + 1] = {};  // the current token, zero-terminated
    int tokenLength = 0;
};
