#include "Core/ELineReader.h"

#include <cstring>

ELineReader::~ELineReader() { delete[] text; }

void ELineReader::setText(const char* newText)
{
    setText(newText, newText ? std::strlen(newText) : 0);
}

void ELineReader::setText(const char* newText, size_t length)
{
    delete[] text;
    text = nullptr;
    if (newText != nullptr) {
        text = new char[length + 1];
        std::memcpy(text, newText, length);
        text[length] = 0;
    }
    position = 0;
    previous = 0;
    line[0] = 0;
    lineLength = 0;
    lineCount = 0;
}

bool ELineReader::readLine()
{
    if (text == nullptr)
        return false;
    line[0] = 0;
    lineLength = 0;
    while (text[position] != 0) {
        char c = text[position++];
        if (c == '\r' || c == '\n') {
            line[lineLength] = 0;
            // The LF of a CR LF pair: the CR already ended the line.
            if (c == '\n' && previous == '\r') {
                previous = c;
                continue;
            }
            ++lineCount;
            previous = c;
            return true;
        }
        if (lineLength < kMaxLineLength)
            line[lineLength++] = c;
        previous = c;
    }
    // Nothing since the last line end: the text ended with its line break.
    if (lineLength == 0)
        return false;
    line[lineLength] = 0;
    ++lineCount;
    return true;
}
