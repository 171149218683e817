// Routines the flow commands share with other command families, and the
// reading conventions of command parameters.
#pragma once

#include "Script/EValue.h"

#include <string>

class HoScriptContext;
class HoScriptCommand;
class HoScriptFunction;

// The comparison of `if` and its relatives; op's first two characters
// matter. Numbers are equal within 0.0001 (a side that is not a number counts
// as 0); texts are only equal ("=") or different (any other operator); other
// values compare by identity, a missing or none side counting as none.
bool compareValues(const EValue* left, const EValue* right, const char* op);

// The text forms of the values of slots first..last joined (separate puts a
// blank before every value but one of the first slot); slots with no word or
// an unresolved reference are skipped. Cut at kMaxFormattedText bytes.
inline constexpr size_t kMaxFormattedText = 4095;
std::string formatParameters(HoScriptContext* context, HoScriptCommand* command, int first, int last, bool separate);

// `call`: runs function with the command's slots 1 to 8 as arguments.
void callScriptFunction(HoScriptContext* context, HoScriptCommand* command, HoScriptFunction* function);

// `after` and `after_fx`: the block of slot 1 runs after slot 0 seconds.
void scheduleAfter(HoScriptContext* context, HoScriptCommand* command, bool nonBlocking);

// The number slot resolves to, or fallback when it is no number (or missing).
float numberParameter(HoScriptContext* context, HoScriptCommand* command, int slot, float fallback);

// Rounds half away from zero to an integer, saturating at the int range
// (NaN gives 0).
int roundHalfAway(double x);

// Seconds as ticks of 10 ms, rounded half away from zero.
inline int secondsToTicks(float seconds) { return roundHalfAway(static_cast<double>(seconds) * 100.0); }
