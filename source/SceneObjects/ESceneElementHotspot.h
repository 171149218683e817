// ESceneElementHotspot: one hot-spot polygon of an element.
//
// Points are in scene units relative to the element's pivot, y growing
// downward. There is room for pointCount + 1 points: once the element has
// finished loading, the extra last point repeats the first and closes the
// polygon. Points come from the scene's point pool.
#pragma once

#include "SceneObjects/EVector2.h"

#include <cstdint>

struct ESceneElementHotspot {
    static constexpr int kMaxPoints = 100;

    EVector2* points = nullptr;
    int32_t pointCount = 0;  // 0 .. kMaxPoints
};
