// Address ranges [begin, end) of objects that go, retire or are freed
// together: merged into sorted, disjoint ones, then searched by address.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

struct HoAddressRange {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// Sorts the ranges and joins those that nest, overlap or touch (an object
// inside a pool block): an address then lies in at most one.
inline void mergeAddressRanges(std::vector<HoAddressRange>& ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const HoAddressRange& a, const HoAddressRange& b) { return a.begin < b.begin; });
    std::size_t kept = 0;
    for (const HoAddressRange& range : ranges) {
        if (kept > 0 && range.begin <= ranges[kept - 1].end)
            ranges[kept - 1].end = std::max(ranges[kept - 1].end, range.end);
        else
            ranges[kept++] = range;
    }
    ranges.resize(kept);
}

// Whether the bytes at begin (one byte for 0) lie wholly in one of merged ranges.
inline bool inMergedAddressRanges(const std::vector<HoAddressRange>& merged, const void* begin, std::size_t bytes = 1)
{
    auto at = reinterpret_cast<std::uintptr_t>(begin);
    auto next = std::upper_bound(merged.begin(), merged.end(), at,
                                 [](std::uintptr_t a, const HoAddressRange& r) { return a < r.begin; });
    return next != merged.begin() && at + (bytes > 0 ? bytes : 1) <= std::prev(next)->end;
}
