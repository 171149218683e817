// What a reader runs inside for one fuzz input: a fresh name table, so names
// of one input never reach the next, and a message hook that drops the
// engine's messages (bad input reports plenty; the checks are the program's
// own).
#pragma once

#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"

class FuzzScope {
public:
    FuzzScope() = default;
    FuzzScope(const FuzzScope&) = delete;
    FuzzScope& operator=(const FuzzScope&) = delete;

private:
    static void ignoreMessage(const char*, void*, Strova*) {}

    HoNameTable names_;
    HoNameTableScope nameScope_{&names_};
    HoMessageHookScope hook_{&FuzzScope::ignoreMessage, nullptr};
};
