// Sine and cosine tables of 65,536 single-precision entries per full turn.
// Drawing, picking and effects index them with an angle in degrees instead of
// calling the trigonometric functions.
#pragma once

#include <cstdint>

constexpr int kAngleTableSize = 65536;

// Fills both tables; called once after the window exists.
void buildSinCosTables();

// The table index of an angle in degrees: truncate(angle x 65536 / 360)
// wrapped into the table, negative angles included.
inline int angleIndex(float degrees)
{
    // NaN and angles too large for an exact turn count map to 0 rather than
    // hitting an undefined float-to-integer conversion.
    float scaled = degrees * 65536.0f / 360.0f;
    if (!(scaled > -9.0e18f && scaled < 9.0e18f))
        return 0;
    int64_t index = static_cast<int64_t>(scaled);
    return static_cast<int>(static_cast<uint64_t>(index) & (kAngleTableSize - 1));
}

float tableSin(float degrees);
float tableCos(float degrees);
const float* sineTable();
const float* cosineTable();
