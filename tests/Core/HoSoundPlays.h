// One play of a named sound under a mix of options and transition: the rows
// of the volume-rule tables, checked against the kit volume by the unit tests
// and against what is heard by the wave program.
#pragma once

#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"

#include <gtest/gtest.h>

struct HoSoundPlay {
    const char* what;
    const char* name;
    float volume;
    HoSoundMix mix;
    bool ignoreTransition;
};

// Loads the sound and starts the play (the cache must already mix with
// play.mix); null, with a test failure, where the sound did not load.
inline HoSound* startPlay(HoResourceManager& cache, const HoSoundPlay& play)
{
    HoSound* sound = cache.getSound(play.name, true);
    if (!sound->kitSound()) {
        ADD_FAILURE() << play.name << " did not load";
        return nullptr;
    }
    sound->play(play.volume, false, play.ignoreTransition);
    return sound;
}
