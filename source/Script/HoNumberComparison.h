// How `if` and its relatives compare two numbers: the operator read once
// into a code, the code applied as often as needed.
#pragma once

#include <cmath>
#include <cstdint>

// The comparisons of two numbers an operator names by its first two
// characters; kNever for any other operator.
enum class NumberComparison : uint8_t { kEqual, kLess, kLessOrEqual, kDifferent, kGreater, kGreaterOrEqual, kNever };

inline NumberComparison numberComparisonOf(const char* op)
{
    switch (op[0]) {
    case '=':
        return NumberComparison::kEqual;
    case '<':
        return op[1] == '\0' ? NumberComparison::kLess
               : op[1] == '=' ? NumberComparison::kLessOrEqual
               : op[1] == '>' ? NumberComparison::kDifferent
                              : NumberComparison::kNever;
    case '>':
        return op[1] == '\0' ? NumberComparison::kGreater
               : op[1] == '=' ? NumberComparison::kGreaterOrEqual
                              : NumberComparison::kNever;
    default:
        return NumberComparison::kNever;
    }
}

// Numbers are equal within 0.0001.
inline bool compareNumbersBy(NumberComparison comparison, float a, float b)
{
    bool equal = std::fabs(a - b) <= 0.0001f;
    switch (comparison) {
    case NumberComparison::kEqual:
        return equal;
    case NumberComparison::kLess:
        return !equal && a < b;
    case NumberComparison::kLessOrEqual:
        return equal || a < b;
    case NumberComparison::kDifferent:
        return !equal;
    case NumberComparison::kGreater:
        return !equal && a > b;
    case NumberComparison::kGreaterOrEqual:
        return equal || a > b;
    default:
        return false;
    }
}
