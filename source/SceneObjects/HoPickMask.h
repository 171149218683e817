// HoPickMask: the ".hit" pick mask of an image: one bit per pixel of a grid
// laid over the element's whole rectangle, 1 where the picture is solid, so
// that clicks on the transparent parts of an element pass through it.
//
// File layout (little-endian): the mask width W (bits per row, 32-bit
// signed), the mask height H (rows), then the bits row after row from the
// top, each row from the left, rows not padded to whole bytes; bit i of the
// mask is bit 7 - i mod 8 of byte i / 8. Files carry (W x H) / 8 + 1 bytes
// of bits; the last byte may be missing when W x H is a multiple of 8.
//
// The mask lies beside its image: the image name with everything from its
// last "." replaced by ".hit" (data/scenes/x/door.png has
// data/scenes/x/door.hit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class HoPickMask {
public:
    // The mask file of an image; empty for a name without ".".
    static std::string pathFor(const char* imageName);

    // Checks the header against the data and copies the bits into a new
    // array of (W x H) / 8 + 1 bytes (delete[] by the caller). A file too
    // short for its header, a width or height below 1, or fewer bits than
    // W x H is reported (the file and what is wrong) and gives false with
    // bits null.
    static bool read(const uint8_t* data, size_t size, const char* path, uint8_t*& bits, int32_t& width,
                     int32_t& height);

    // Bit index of the mask (index below W x H).
    static bool bit(const uint8_t* bits, int64_t index)
    {
        return ((bits[index >> 3] >> (7 - (index & 7))) & 1) != 0;
    }
};
