// EWordReader: a stream of words over a text, for the script tokenizer and
// the font list.
//
// Words are the tokens of each line (separated by blanks and control
// characters), except that "{" and "}" are always words of their own: the
// token x{y} gives the words x, "{", y, "}". After the last word of every line
// nextWord returns true once with word null, so callers see line ends; at the
// end of the text it returns false.
//
//     EWordReader words;
//     words.setText(fileText);
//     while (words.nextWord())
//         if (words.word) ... else ... // a line ended (words.lines->lineCount)
#pragma once

#include "Core/ELineReader.h"
#include "Core/ETokenReader.h"

#include <memory>

class EWordReader {
public:
    EWordReader();
    ~EWordReader();

    EWordReader(const EWordReader&) = delete;
    EWordReader& operator=(const EWordReader&) = delete;

    // Hands the text to the line reader (copied) and starts at its first line.
    void setText(const char* text);

    // Moves to the next word; see above.
    bool nextWord();

    std::unique_ptr<ELineReader> lines;
    std::unique_ptr<ETokenReader> tokens;
    char* word = nullptr;   // the current word (inside the token buffer), or null at a line end
    char* split = nullptr;  // where the current token continues after a brace, or null
    char saved = 0;         // the character replaced by a terminator at split
    bool needLine = true;   // the next call reads a new line
};
