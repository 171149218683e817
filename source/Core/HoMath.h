// Small numeric helpers shared by every area of the engine.
#pragma once

#include <climits>
#include <cmath>

// Rounds half away from zero (0.5 -> 1, -0.5 -> -1, 2.5 -> 3). Settings and
// options count as "on" when this gives a non-zero integer. A value that is
// not a number gives 0, and values beyond the int range saturate, so bad data
// can never turn into undefined behaviour here.
inline int roundToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    // lround rounds halfway cases away from zero and, unlike adding 0.5 and
    // truncating, gets values just below a half right.
    return static_cast<int>(std::lround(value));
}

// Truncates toward zero, with the same guards: not a number gives 0 and
// values beyond the int range saturate.
inline int truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}
