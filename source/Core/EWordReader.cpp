/*
 * Joins a line reader and a token reader into one stream of words. The token reader points into
 * the current line, so another line is read only after the tokens of this one have run out.
 */
#include "Core/EWordReader.h"

#include <cstring>

EWordReader::EWordReader() : lines(std::make_unique<ELineReader>()), tokens(std::make_unique<ETokenReader>()) {}

EWordReader::~EWordReader() = default;

void EWordReader::setText(const char* text)
{
    lines->setText(text);
    tokens->setText(nullptr);
    word = nullptr;
    split = nullptr;
    saved = 0;
    needLine = true;
}

bool EWordReader::nextWord()
{
    word = nullptr;
    char* rest = nullptr;
    if (split != nullptr) {
        // The previous word ended at a brace inside this token.
        *split = saved;
        rest = split;
        split = nullptr;
        saved = 0;
    } else {
        if (!lines || !tokens)
            return false;
        if (needLine) {
            if (!lines->readLine())
                return false;
            tokens->setText(lines->line, ' ');
            needLine = false;
        }
        if (!tokens->nextToken()) {
            needLine = true;
            return true;  // the end of a line
        }
        rest = tokens->token;
    }

    word = rest;
    if (*word == 0)
        return true;
    char* brace = std::strpbrk(word, "{}");
    if (brace == nullptr)
        return true;
    // For x{y} the first call cuts before the brace and gives x; the next restores the brace, cuts
    // after it and gives "{"; then come y and "}". A brace ending the token leaves nothing to
    // split.
    split = brace == word ? brace + 1 : brace;
    if (*split == 0) {
        split = nullptr;
    } else {
        saved = *split;
        *split = 0;
    }
    return true;
}
