// Bubble-shooter layout lines: the input is a whole script file. Every
// layout read stays inside its own size and limits.
#include "MiniGames/HoBubbleLayout.h"

#include "FuzzInput.h"
#include "FuzzScope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScope scope;
    HoBubbleLayoutTable table;
    readBubbleLayouts(reinterpret_cast<const char*>(data), size, "fuzz.script", table);
    for (const auto& layout : table.layouts) {
        if (layout == nullptr)
            continue;
        FUZZ_CHECK(layout->width >= 0 && layout->width <= HoBubbleLayout::kMaxSide);
        FUZZ_CHECK(layout->height >= 0 && layout->height <= HoBubbleLayout::kMaxSide);
        FUZZ_CHECK(layout->data.size() == static_cast<size_t>(layout->size));
        for (uint8_t value : layout->data)
            FUZZ_CHECK(value <= 127 || value == HoBubbleLayout::kEmpty);
        // Reads outside the layout are empty, never out of bounds.
        FUZZ_CHECK(layout->at(layout->width, 0) == HoBubbleLayout::kEmpty);
        FUZZ_CHECK(layout->at(0, layout->height) == HoBubbleLayout::kEmpty);
    }
    return 0;
}
