// ETaskInfo: a scene's record of one task's progress.
//
// The scene keeps one record per task it knows from its task data, in a
// named list. Initialization binds every task of the scene's script to the
// record of the same name, and each state change of the task writes the state
// digit into the record's text: "0" to "5" at position 0 for the task, and at
// 1 + index for each of its subtasks. The save code writes the texts out.
// The work search (Gameplay/HoWorkSearch.h) reads the open states ('2'),
// the no-hint marks beside them, the scene the task leads to and the items
// that complete it.
#pragma once

#include "Core/HoKept.h"

#include <string>
#include <vector>

class HoInventoryItem;
class HoScene;

struct ETaskInfo {
    const char* name = nullptr;  // the task's interned name
    std::string state;           // one digit per task and subtask
    std::string noHint;          // '0' where the state may be hinted
    HoScene* linkedScene = nullptr;
    std::vector<HoKept<HoInventoryItem>> items;  // the content's; none once one goes

    // 1 without a linked scene, 2 when it has a parent (a zoom zone, mini
    // game or hidden-object scene of a location), 3 for another location.
    int taskType() const;
    // The mark beside state index i; a missing mark counts as '0'.
    bool hintable(size_t i) const { return i >= noHint.size() || noHint[i] == '0'; }
};
