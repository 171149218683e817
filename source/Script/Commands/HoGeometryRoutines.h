// Plane geometry the text, type and animation commands share.
#pragma once

#include "Script/EValue.h"

#include <bit>
#include <cstdint>

// A segment from (x1, y1) to (x2, y2).
struct HoSegment {
    float x1, y1, x2, y2;
};

// Where two segments cross. Segments closer to parallel than 1e-8 never
// cross; otherwise the lines' crossing counts when it lies within both
// segments' coordinate ranges (ends included).
bool intersectSegments(const HoSegment& first, const HoSegment& second, float& x, float& y);

// The first 32 payload bits of an array slot read as a float, as point lists
// are read (0 for a slot never written).
inline float slotCoordinate(const EValue* slot)
{
    return slot != nullptr ? std::bit_cast<float>(static_cast<uint32_t>(slot->bits)) : 0.0f;
}
