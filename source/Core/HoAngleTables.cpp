#include "Core/HoAngleTables.h"

#include <cmath>

namespace {
float g_sine[kAngleTableSize];
float g_cosine[kAngleTableSize];
} // namespace

void buildSinCosTables()
{
    // The step and each product are single precision on purpose: the tables
    // hold exactly these values.
    const float step = 2.0f * 3.14159265358979f / 65536.0f;
    for (int i = 0; i < kAngleTableSize; ++i) {
        float angle = static_cast<float>(i) * step;
        g_sine[i] = std::sin(angle);
        g_cosine[i] = std::cos(angle);
    }
}

float tableSin(float degrees) { return g_sine[angleIndex(degrees)]; }
float tableCos(float degrees) { return g_cosine[angleIndex(degrees)]; }
const float* sineTable() { return g_sine; }
const float* cosineTable() { return g_cosine; }
