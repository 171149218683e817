// ELineReader: splits a text held in memory into lines.
//
// CR, LF and CR LF each end a line. A line keeps at most 16384 characters;
// the rest of a longer line is dropped and the next line starts after its
// line end. Empty lines inside the text come back as empty lines, and a text
// that ends in a line break yields no empty last line.
//
// The reader copies the text once (setText) and copies each line into its
// own fixed buffer, so reading a file allocates only that one copy. The text
// ends at its first zero byte. One reader serves one reading operation on one
// thread.
#pragma once

#include <cstddef>

class ELineReader {
public:
    static constexpr int kMaxLineLength = 16384;

    ELineReader() = default;
    ~ELineReader();

    ELineReader(const ELineReader&) = delete;
    ELineReader& operator=(const ELineReader&) = delete;

    // Frees the previous copy and copies text (null leaves the reader empty);
    // reading starts again at the first line, with lineCount 0.
    void setText(const char* text);
    // The same for a buffer of length bytes that need not end in a zero.
    void setText(const char* text, size_t length);

    // Reads the next line into `line`; false when there is no text or no line
    // is left.
    bool readLine();

    char* text = nullptr;            // the reader's own copy, or null
    size_t position = 0;             // index of the next character of text
    char previous = 0;               // last character consumed (joins CR LF)
    char line[kMaxLineLength + 1] = {};  // the current line, zero-terminated
    int lineLength = 0;              // characters in line
    int lineCount = 0;               // lines returned so far (the line number of `line`)
};
