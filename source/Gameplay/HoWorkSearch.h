// The work search over the scenes' task records: from the active scene it
// follows the tasks leading to other locations, one location hop at a time,
// and reports the nearest scene that still holds work.
//
// Work in a location or its zoom zones counts at the location's depth; each
// hop to another location adds one. A smaller depth wins; between equal
// depths the first found (in task-list order) stays. Each scene is searched
// at most once per content tick, so two searches in one tick share their
// visits: the second skips the scenes the first one saw.
#pragma once

#include "Core/ENamedArray.h"

#include <cstdint>

class HoScene;
struct ETaskInfo;

struct HoWorkResult {
    HoScene* scene = nullptr;  // the scene with work, or none
    int32_t depth = 0;         // locations on the way, counting the last; 0 when none
    HoScene* location = nullptr;  // the start list's linked scene it was reached through
};

// Searches from the task list of the scene that owns it (its open tasks
// leading to other locations). tick is the content's tick counter.
void findNearestSceneWithWork(HoScene* start, HoWorkResult& result, uint32_t tick);
// Searches scene and, recursively, what its tasks lead to; depth is the
// caller's. With skipOtherLocations the search stays in the scene and its
// zoom zones.
void findSceneWithWork(HoWorkResult& result, HoScene* scene, int32_t depth, bool skipOtherLocations,
                       uint32_t tick);
