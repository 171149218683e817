// EVector2: a point of two floats (hot-spot points, positions).
#pragma once

struct EVector2 {
    float x = 0.0f;
    float y = 0.0f;
};
