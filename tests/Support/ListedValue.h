// A value a test binds where the game binds a value of a scene's pool (a
// profile's name): listed alive for the lifetime check while it lives, and
// the kept references to it let go of it as it goes.
#pragma once

#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Script/EValue.h"

struct ListedValue : EValue {
    ListedValue() { liveobjects::made(this, sizeof(ListedValue)); }
    ~ListedValue()
    {
        keptrefs::released(this, sizeof(ListedValue));
        liveobjects::freed(this);
    }
    ListedValue(const ListedValue&) = delete;
    ListedValue& operator=(const ListedValue&) = delete;
};
