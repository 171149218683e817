// HoBubbleLayout: the start layouts of the bubble shooter, written into the
// scene's script file as lines the script language takes for comments:
//
//   ;###index|width|height|x|y|value|x|y|value|...
//
// Every number is unsigned decimal and closed by "|"; the line ends at a
// line feed, a carriage return or the end of the file. Each triple sets the
// entry (x, y) to value: 0 to 127 name a bubble template, 255 is empty (and
// what every entry not named holds). A later line with the same index
// replaces the earlier layout.
//
// A line with an index over 99, a size over kMaxSide, a coordinate outside
// its layout, a value that is neither 0..127 nor 255, or a number without
// its closing "|" is skipped with a message naming the file and line; the
// other lines are still read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct HoBubbleLayout {
    static constexpr uint8_t kEmpty = 255;
    static constexpr int kMaxSide = 1000;

    int32_t width = 0;
    int32_t height = 0;
    int32_t lowestRow = 0;   // smallest y of the triples (height when none)
    int32_t highestRow = 0;  // largest y of the triples (0 when none)
    int32_t size = 0;        // width x height
    std::vector<uint8_t> data;  // row-major, kEmpty where no bubble

    // The entry at (x, y); kEmpty outside the layout.
    uint8_t at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height ? data[static_cast<size_t>(y) * width + x] : kEmpty;
    }
};

struct HoBubbleLayoutTable {
    static constexpr int kCount = 100;
    std::unique_ptr<HoBubbleLayout> layouts[kCount];

    const HoBubbleLayout* find(long long index) const
    {
        return index >= 0 && index < kCount ? layouts[index].get() : nullptr;
    }
};

// Reads every layout line of text (size bytes) into table; fileName names the
// file in messages. True when any layout was read.
bool readBubbleLayouts(const char* text, size_t size, const char* fileName, HoBubbleLayoutTable& table);
