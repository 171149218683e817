// HoInventoryItem: one inventory item of a content. The content keeps every
// item in a named list and deletes them when it goes.
#pragma once

class HoInventoryItem {
public:
    virtual ~HoInventoryItem() = default;

    const char* name = nullptr;  // interned
};
