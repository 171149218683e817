// HoScriptClosure: a deferred run of a block.
//
// Timed commands (`after`), signal waits, effects and element callbacks keep
// a block to run later. The closure remembers what was current when it was
// made (the task, and the special block with a copy of its local values) so
// the block runs later as if it ran then. A blocking closure also stands in
// its task's pending list and holds back the task's settling.
//
// Closures are made with new and deleted one by one when they have run, or
// with the script context that lists them. Whatever holds one (a script's
// list, an element, an effect) frees it; the scripts it refers to never do
// behind the holder's back: a script that goes first cuts it loose instead.
// What it refers to is kept (HoKept): when its script, task or blocks go,
// the sweep cuts it loose, and a signal it awaits that goes leaves it
// without one (the next wait step drops it).
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"
#include "Script/EValue.h"

#include <cstdint>

class HoScriptBlock;
class HoScriptCommand;
class HoScriptContext;
class HoScriptSignal;
class HoScriptTask;

class HoScriptClosure {
public:
    HoScriptClosure();
    // Leaves the lists of the scripts it refers to.
    ~HoScriptClosure();
    HoScriptClosure(const HoScriptClosure&) = delete;
    HoScriptClosure& operator=(const HoScriptClosure&) = delete;

    // Runs the block as it would have run when the closure was made: with
    // its task current and the captured local values in the special block's
    // locals (changes made by the run are kept for the next run). Takes the
    // closure out of its task's pending closures. The caller then deletes it
    // (HoScriptContext::finishClosure).
    void run();

    // Enters the closure in script's list of closures referring to it
    // (HoScriptContext::referringClosures); makeClosure lists each closure
    // with its own script and its task's.
    void listIn(HoScriptContext* script);
    // Drops every link into scripts: the closure stays with whatever holds
    // it, which frees it as usual, but it runs and blocks nothing any more.
    // Used when a script it refers to goes while something else holds it.
    void cutLoose();
    // A new closure that takes over this one's run (its links, captured
    // values and place in its task's pending closures), leaving this one
    // cut loose with its holder. Lets a closure run now, and be freed after
    // its run, while an element or effect still holds it.
    HoScriptClosure* takeOverRun();

    HoKept<HoScriptContext> context;
    HoScriptCommand* command = nullptr;       // the command that made it, in context's pools
    HoKept<HoScriptBlock> block;              // the block to run
    HoKept<HoScriptTask> task;                // current at creation
    HoKept<HoScriptBlock> specialBlock;       // current at creation
    EArray<EValue> capturedLocals;            // that block's local values, in order
    int countdown = 0;                        // ticks left (timed closures)
    HoKept<HoScriptSignal> awaitedSignal;     // wait closures
    bool nonBlocking = false;
    // The scripts whose referring closures list this one (listIn).
    HoKept<HoScriptContext> listedBy[2];
    // When it was made, counted over every closure of the process: settling
    // for a save runs what was made before the save began (madeSoFar then),
    // not what that work makes in turn. A closure that takes over another's
    // run takes its count too.
    std::uint64_t made = 0;
    static std::uint64_t madeSoFar();

private:
    void unlist();
};
