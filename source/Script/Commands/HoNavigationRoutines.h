// What the navigation commands share beyond their own file: the rebuild of
// scenes from their files that `goto_clean` runs.
#pragma once

#include <vector>

class HoScene;

// Rebuilds every scene of the list from its files, as on a first load but
// without its saved state: each step (fresh script context, layout, setup,
// scripts, compile, "#singleplay" = 1 and initialisation) runs for the whole
// list before the next, so scripts initialised in one scene find the
// elements of the others.
//
// Elements and groups are only taken out of the scene's lists; the records
// stay in the scene's pools, so values still pointing at them elsewhere stay
// readable. Scripts of scenes outside the list that refer to functions,
// tasks or signals of a rebuilt scene are unlinked first and bound to the
// new script afterwards. A scene that held its resources holds them again.
void rebuildScenesFromFiles(const std::vector<HoScene*>& scenes);
