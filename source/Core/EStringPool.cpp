/*
 * Hands out lasting copies of strings, packed into shared blocks or, when too long for one,
 * allocated singly.
 */
#include "Core/EStringPool.h"

#include <cstring>

EStringPool::EStringPool()
{
    blocks.setGrowStep(10);
    bigTexts.setGrowStep(10);
}

EStringPool::~EStringPool()
{
    blocks.deleteAll();
    bigTexts.deleteAll();
}

const char* EStringPool::storeString(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t len = std::strlen(text);

    // Tested on the size_t length, before the cast to int below could cut a huge one.
    if (len > kLongestBlockText) {
        char* copy = new char[len + 1];
        std::memcpy(copy, text, len + 1);
        bigTexts.add(copy);
        return copy;
    }

    int length = static_cast<int>(len);
    EStringBufferInstance* target = nullptr;
    for (int i = 0; i < blocks.count; ++i) {
        EStringBufferInstance* block = blocks.items[i];
        // With 65,530 bytes used, a text of 4 characters fits (65,535) and one of 5 (65,536) does
        // not.
        if (block->used + length + 1 < EStringBufferInstance::kSize) {
            target = block;
            break;
        }
    }
    if (target == nullptr) {
        target = new EStringBufferInstance;
        blocks.add(target);
    }

    char* copy = target->text + target->used;
    std::memcpy(copy, text, len + 1);
    target->used += length + 1;
    return copy;
}
