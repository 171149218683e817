/*
 * Scans a script text for the marker ";###" and turns what follows each one into a layout in the
 * caller's table. readBubbleLayouts walks the bytes and counts line feeds; at a marker it hands a
 * LineReader to parseLine, which finishes a layout before returning it, so a line that fails
 * halfway leaves the table as it was. A failure comes back as null with its reason in why, and
 * becomes one message. The reader's position tells the scan where to go on.
 */
#include "MiniGames/HoBubbleLayout.h"

#include "Core/HoMessages.h"

#include <algorithm>
#include <string>

namespace {

// Numbers longer than this are out of every limit anyway; reading stops
// there so no number overflows.
constexpr int kMaxDigits = 9;

class LineReader {
public:
    LineReader(const char* text, size_t size, size_t position) : text_(text), size_(size), at_(position) {}

    bool atLineEnd() const { return at_ >= size_ || text_[at_] == '\n' || text_[at_] == '\r'; }

    // One number closed by "|"; false (with why) when there is none.
    bool number(long long& value, std::string& why)
    {
        value = 0;
        int digits = 0;
        while (at_ < size_ && text_[at_] >= '0' && text_[at_] <= '9') {
            // Digits past the ninth are counted but not added, so value stays at most 999999999
            // while at_ runs on to the end of the number. Leading zeros count as well: 0000000001
            // has ten digits and is refused.
            if (digits < kMaxDigits)
                value = value * 10 + (text_[at_] - '0');
            ++digits;
            ++at_;
        }
        if (digits == 0) {
            why = "a number is missing";
            return false;
        }
        if (digits > kMaxDigits) {
            why = "a number is too long";
            return false;
        }
        if (at_ >= size_ || text_[at_] != '|') {
            why = "a number is not closed by \"|\"";
            return false;
        }
        ++at_;
        return true;
    }

    size_t position() const { return at_; }

private:
    const char* text_;
    size_t size_;
    size_t at_;
};

// Parses one layout line after its ";###"; null (with why) when it is bad.
std::unique_ptr<HoBubbleLayout> parseLine(LineReader& line, long long& index, std::string& why)
{
    long long width = 0, height = 0;
    if (!line.number(index, why) || !line.number(width, why) || !line.number(height, why))
        return nullptr;
    if (index >= HoBubbleLayoutTable::kCount) {
        why = "the layout index " + std::to_string(index) + " is over 99";
        return nullptr;
    }
    // Tested before the narrowing and the allocation: the largest layout, 1000 by 1000, has
    // 1000000 entries. A side of 0 passes, but then any triple lies outside.
    if (width > HoBubbleLayout::kMaxSide || height > HoBubbleLayout::kMaxSide) {
        why = "a layout is at most " + std::to_string(HoBubbleLayout::kMaxSide) + " wide and high";
        return nullptr;
    }
    auto layout = std::make_unique<HoBubbleLayout>();
    layout->width = static_cast<int32_t>(width);
    layout->height = static_cast<int32_t>(height);
    layout->size = layout->width * layout->height;
    layout->data.assign(static_cast<size_t>(layout->size), HoBubbleLayout::kEmpty);
    layout->lowestRow = layout->height;
    layout->highestRow = 0;
    bool any = false;
    // Each pass needs a whole triple; a blank after the last "|" is no line end and fails the
    // line.
    while (!line.atLineEnd()) {
        long long x = 0, y = 0, value = 0;
        if (!line.number(x, why) || !line.number(y, why) || !line.number(value, why))
            return nullptr;
        if (x >= width || y >= height) {
            why = "the entry (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the layout";
            return nullptr;
        }
        if (value > 127 && value != HoBubbleLayout::kEmpty) {
            why = "the value " + std::to_string(value) + " is neither a template (0 to 127) nor empty (255)";
            return nullptr;
        }
        // In a layout 5 wide the entry (2, 3) is 3 * 5 + 2 = 17. A point named twice keeps the
        // later value.
        layout->data[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(value);
        const int row = static_cast<int>(y);
        layout->lowestRow = any ? std::min(layout->lowestRow, row) : row;
        layout->highestRow = any ? std::max(layout->highestRow, row) : row;
        any = true;
    }
    return layout;
}

} // namespace

bool readBubbleLayouts(const char* text, size_t size, const char* fileName, HoBubbleLayoutTable& table)
{
    if (text == nullptr)
        return false;
    bool found = false;
    int lineNumber = 1;
    size_t i = 0;
    while (i < size) {
        if (text[i] == '\n') {
            ++lineNumber;
            ++i;
            continue;
        }
        // The length test comes first so that the four reads stay inside the text.
        if (i + 4 > size || text[i] != ';' || text[i + 1] != '#' || text[i + 2] != '#' || text[i + 3] != '#') {
            ++i;
            continue;
        }
        LineReader line(text, size, i + 4);
        long long index = -1;
        std::string why;
        std::unique_ptr<HoBubbleLayout> layout = parseLine(line, index, why);
        if (layout != nullptr) {
            // index is within 0 to 99 here, since parseLine returns a layout only after checking
            // it. The assignment frees an earlier layout of that index, so pointers to it from
            // find() end here.
            table.layouts[index] = std::move(layout);
            found = true;
        } else {
            HoMessages::report((std::string("Bubble layouts ") + (fileName != nullptr ? fileName : "") + ", line " +
                                std::to_string(lineNumber) + ": " + why + "; the line is skipped")
                                   .c_str());
        }
        // Go on after the line (its end is counted by the scan).
        i = line.position();
        while (i < size && text[i] != '\n' && text[i] != '\r')
            ++i;
    }
    return found;
}
