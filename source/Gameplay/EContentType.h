// EContentType: the kind of a content, from its name: the first content of
// the game ("main"), the special contents "se" and "ce", or any other
// (generated) content. Saves and the engine ask for it; only the first 32
// characters of the name count.
#pragma once

#include <cstdint>

class EContentType {
public:
    static constexpr int kNameCapacity = 32;
    static constexpr int32_t kOther = 0;
    static constexpr int32_t kMain = 10;
    static constexpr int32_t kSe = 20;
    static constexpr int32_t kCe = 30;

    explicit EContentType(const char* contentName);
    virtual ~EContentType() = default;

    // The kind of a name (null: kOther).
    static int32_t kindOf(const char* contentName);

    int32_t kind = kOther;
    char name[kNameCapacity] = {};  // the content name, cut to 31 characters
};
