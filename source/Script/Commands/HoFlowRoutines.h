// Routines the flow commands share with other command families, and the
// reading conventions of command parameters.
#pragma once

#include "Core/HoMath.h"
#include "Script/EValue.h"
#include "Script/HoNumberComparison.h"

#include <cmath>
#include <cstdint>
#include <string>

class HoScriptContext;
class HoScriptCommand;
class HoScriptFunction;

// The comparison of `if` and its relatives; op's first two characters
// matter. Numbers are equal within 0.0001 (a side that is not a number counts
// as 0); texts are only equal ("=") or different (any other operator); other
// values compare by identity, a missing or none side counting as none.
bool compareValues(const EValue* left, const EValue* right, const char* op);
// compareValues when a side is a number (the other given as a, or b, of 0).
inline bool compareNumbers(float a, float b, const char* op) { return compareNumbersBy(numberComparisonOf(op), a, b); }

// text cut to at most limit bytes without splitting a UTF-8 sequence.
std::string cutUtf8(std::string text, size_t limit);

// The text forms of the values of slots first..last joined (separate puts a
// blank before every value but one of the first slot); slots with no word or
// an unresolved reference are skipped. Cut at kMaxFormattedText bytes.
inline constexpr size_t kMaxFormattedText = 4095;
std::string formatParameters(HoScriptContext* context, HoScriptCommand* command, int first, int last, bool separate);

// `if2` to `if4`: count comparisons joined by the logic words "&" and "|";
// "&" binds tighter because "|" stops the chain on a true result. Runs the
// then-block or the else-block after the last comparison; a missing logic
// word reports an error and runs neither.
void evaluateConditionChain(HoScriptContext* context, HoScriptCommand* command, int count);

// `while` gives up after this many passes (with an error) rather than hang.
inline constexpr long long kMaxWhilePasses = 1000000;

// `call`: runs function with the command's slots 1 to 8 as arguments.
void callScriptFunction(HoScriptContext* context, HoScriptCommand* command, HoScriptFunction* function);

// The plan of a `call` command whose slot 0 holds a declared script function
// and whose callee's formals are all plain locals (or none), made or made
// again for the current slots; null when the call must take the general path.
const struct HoScriptCallPlan* planScriptCall(HoScriptCommand* command);

// `after` and `after_fx`: the block of slot 1 runs after slot 0 seconds.
void scheduleAfter(HoScriptContext* context, HoScriptCommand* command, bool nonBlocking);

// The number slot resolves to, or fallback when it is no number (or missing).
float numberParameter(HoScriptContext* context, HoScriptCommand* command, int slot, float fallback);

// Rounds half away from zero to an integer, saturating at the int range
// (NaN gives 0).
int roundHalfAway(double x);

// Seconds as ticks of 10 ms, rounded half away from zero. The product is
// taken in single precision, like the script's numbers: a written 0.015 is
// the float 0.01499999..., whose exact product would round 1.5 ticks down.
inline int secondsToTicks(float seconds) { return roundHalfAway(static_cast<double>(seconds * 100.0f)); }

// A draw of the shuffles' generator: 0 to KRandom::kCrtRandMax in the game
// (KRandom::crtRand); tests hand in others. Draws outside that range are
// clamped into it, so no generator can move a shuffle off its array.
using HoShuffleDraw = int (*)();

// `shuffle_array`: a random permutation of every slot of array.
void shuffleArraySlots(EValueArray& array, HoShuffleDraw draw);

// `shuffle_array_a`: the repeatable shuffle of slots first..end-1 (clamped
// to the array). Ranges wider than the generator's draws take two draws per
// index; indexes past the range wrap back into it.
void shuffleArrayRange(EValueArray& array, int first, int end, HoShuffleDraw draw);

// The seed `shuffle_array_a` gives the C run-time generator for its two seed
// numbers: second x 100000 + first, truncated (saturating at the int range).
uint32_t shuffleSeed(double first, double second);

// The context whose pools give arrays and values that outlive a scene: the
// global script's when there is one (the target may be a "##" variable),
// else context itself.
HoScriptContext* longLivedPools(HoScriptContext* context);

// The pools an array written to slot comes from: the long-lived ones for a
// global variable, which outlives the running scene, else context's.
HoScriptContext* poolsForTarget(HoScriptContext* context, const EValue* slot);

// The array target holds, or else a new one from the pools of owner (see
// longLivedPools) that target is set to; null when the pool gives none.
EValueArray* arrayOfTarget(HoScriptContext* owner, EValue* target);
