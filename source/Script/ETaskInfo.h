// ETaskInfo: a scene's record of one task's progress.
//
// The scene keeps one record per task it knows from its task data, in a
// named list. Initialization binds every task of the scene's script to the
// record of the same name, and each state change of the task writes the state
// digit into the record's text: "0" to "5" at position 0 for the task, and at
// 1 + index for each of its subtasks. The save code writes the texts out.
#pragma once

#include <string>

struct ETaskInfo {
    const char* name = nullptr;  // the task's interned name
    std::string state;           // one digit per task and subtask
};
