// Helpers shared by the fuzz programs: a reader that takes steering values
// off the front of the fuzzer's input, and a zero-ended copy of the rest for
// readers that take C strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    const uint8_t* data() const { return data_; }

    // The next byte, or 0 once the input is used up.
    uint8_t takeByte()
    {
        if (size_ == 0)
            return 0;
        --size_;
        return *data_++;
    }
    // The next count bytes as an unsigned number in little-endian order
    // (missing bytes read as 0).
    uint64_t takeNumber(int count)
    {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= static_cast<uint64_t>(takeByte()) << (8 * i);
        return value;
    }
    // Up to count bytes.
    std::string takeBytes(size_t count)
    {
        count = count < size_ ? count : size_;
        std::string bytes(reinterpret_cast<const char*>(data_), count);
        data_ += count;
        size_ -= count;
        return bytes;
    }
    // Everything left, as a string (which ends with a zero of its own, so
    // c_str() suits readers of zero-ended text; zero bytes inside stay).
    std::string takeRest() { return takeBytes(size_); }

private:
    const uint8_t* data_;
    size_t size_;
};

// Stops the fuzzer with a crash report when a reader breaks a promise of its
// interface that memory checking alone would not catch.
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition))     \
            __builtin_trap(); \
    } while (0)
