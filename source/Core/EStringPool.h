// The string pool of interned names.
//
// Texts are copied one after the other, each with its terminating zero, into
// blocks of 65,536 bytes (EStringBufferInstance) kept in an EArray (grow step
// 10). A block accepts a text only while used + length + 1 stays below 65,536,
// so a block holds at most 65,535 bytes and the longest text a block can take
// is 65,534 bytes.
//
// A text of 65,535 bytes or
// more, which fits no block, gets an allocation of its own (kept in
// bigTexts and freed with the pool) instead of overflowing a block.
//
// Copies are never freed singly; the pool frees everything when destroyed.
// No locking: the name table appends only under its insertion lock.
#pragma once

#include "Core/EArray.h"

#include <cstddef>

struct EStringBufferInstance {
    static constexpr int kSize = 65536;

    char text[kSize];  // texts one after the other, each with its zero
    int used = 0;      // bytes used
};

class EStringPool {
public:
    // The longest text a block takes (used + length + 1 < kSize on an empty block).
    static constexpr size_t kLongestBlockText = EStringBufferInstance::kSize - 2;

    EStringPool();
    ~EStringPool();

    EStringPool(const EStringPool&) = delete;
    EStringPool& operator=(const EStringPool&) = delete;

    // A stable copy of text; null for null. The first block (oldest first)
    // with room receives it, else a new block; texts too long for any block
    // get their own allocation.
    const char* storeString(const char* text);

    // Data model fields.
    EArray<EStringBufferInstance*, 0> blocks;  // grow step 10, oldest first
    EArray<char*, 1> bigTexts;                 // texts of 65,535 bytes or more
};
