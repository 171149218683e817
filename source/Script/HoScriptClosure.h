// HoScriptClosure: a deferred run of a block.
//
// Timed commands (`after`), signal waits, effects and element callbacks keep
// a block to run later. The closure remembers what was current when it was
// made (the task, and the special block with a copy of its local values) so
// the block runs later as if it ran then. A blocking closure also stands in
// its task's pending list and holds back the task's settling.
//
// Closures are made with new and deleted one by one when they have run, or
// with the script context that lists them.
#pragma once

#include "Core/EArray.h"
#include "Script/EValue.h"

class HoScriptBlock;
class HoScriptCommand;
class HoScriptContext;
class HoScriptSignal;
class HoScriptTask;

class HoScriptClosure {
public:
    HoScriptClosure() = default;
    HoScriptClosure(const HoScriptClosure&) = delete;
    HoScriptClosure& operator=(const HoScriptClosure&) = delete;

    // Runs the block as it would have run when the closure was made: with
    // its task current and the captured local values in the special block's
    // locals (changes made by the run are kept for the next run). Takes the
    // closure out of its task's pending closures. The caller then deletes it
    // (HoScriptContext::finishClosure).
    void run();

    HoScriptContext* context = nullptr;
    HoScriptCommand* command = nullptr;       // the command that made it
    HoScriptBlock* block = nullptr;           // the block to run
    HoScriptTask* task = nullptr;             // current at creation
    HoScriptBlock* specialBlock = nullptr;    // current at creation
    EArray<EValue> capturedLocals;            // that block's local values, in order
    int countdown = 0;                        // ticks left (timed closures)
    HoScriptSignal* awaitedSignal = nullptr;  // wait closures
    bool nonBlocking = false;
};
