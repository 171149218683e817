// EScriptEvent: a moment of an element's animation time that fires a script
// signal (the `event` command).
//
// The element owns its events and deletes them with itself. The signal may
// belong to the script of any scene, which can go first (a scene unloaded,
// a script replaced by a rebuild): so the signal's script lists every event
// on its signals and, when it goes, takes each out of its element's list and
// deletes it. No event outlives its signal; the signal is a kept reference
// all the same, so nothing reads it once it went.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"

#include <cstdint>

class HoScriptSignal;

struct EScriptEvent {
    // An event of signal at frame, to be kept in holder (the element's
    // event list, which the caller adds it to); listed with the signal's
    // script.
    EScriptEvent(EArray<EScriptEvent*>* holder, HoScriptSignal* signal, int32_t frame);
    // Leaves the list of the signal's script; the holder, which deletes it,
    // takes it out of its own list.
    virtual ~EScriptEvent();
    EScriptEvent(const EScriptEvent&) = delete;
    EScriptEvent& operator=(const EScriptEvent&) = delete;

    // Takes the event out of its holder and deletes it; when the signal's
    // script goes.
    void dropFromHolder();

    int32_t frame = 0;                         // the rounded animation time that fires it
    HoKept<HoScriptSignal> signal;
    EArray<EScriptEvent*>* holder = nullptr;   // the element's event list
};
