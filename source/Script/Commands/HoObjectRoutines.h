// What the object and time commands share with their tests.
#pragma once

#include <cstddef>
#include <ctime>

// The wall clock the time-stamp commands read (std::time by default).
// Tests install their own; null restores the default. Main thread.
using HoWallClock = std::time_t (*)();
void setScriptWallClock(HoWallClock clock);

// `dump` writes at most this many characters a line, and of a property's
// value text.
inline constexpr size_t kMaxDumpLine = 499;
inline constexpr size_t kMaxDumpValueText = 399;
