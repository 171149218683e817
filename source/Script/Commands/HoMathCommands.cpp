// Maths: arithmetic on variables, `math` expressions, random numbers and the
// two array shuffles.
//
// Every command here writes a number into the target of slot 0 and does
// nothing when that slot names no stored value (a literal). The arithmetic
// commands, like `set`, mark the scene changed for saving; `math` and
// `modulo` do not, which scripts that count in temporaries rely on.
#include "Script/Commands/HoFlowRoutines.h"

#include "Kit/Base/KRandom.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptCommandHandlers.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

void storeArithmetic(HoScriptContext* context, EValue* target, float result)
{
    target->setNumber(result);
    context->markSceneChanged();
}

// numberParameter, inlined here: arithmetic is the commonest command.
inline float operandOf(HoScriptContext* context, HoScriptCommand* command, int slot, float fallback)
{
    EValue* value = context->read(command->parameter(slot));
    return value != nullptr && value->type == vtNumber ? value->number : fallback;
}

// target := operation(target, number of slot 1); the target counts as 0
// when it holds no number.
template <typename Operation>
void arithmetic(HoScriptContext* context, HoScriptCommand* command, float operandFallback, Operation operation)
{
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    float current = target->type == vtNumber ? target->number : 0.0f;
    storeArithmetic(context, target, operation(current, operandOf(context, command, 1, operandFallback)));
}

// target := function(number of slot 1), the target's own value unused.
template <typename Function>
void unary(HoScriptContext* context, HoScriptCommand* command, float fallback, Function function)
{
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    storeArithmetic(context, target, function(numberParameter(context, command, 1, fallback)));
}

// target := function(number of slot 1, number of slot 2), the target's own
// value unused.
template <typename Function>
void binary(HoScriptContext* context, HoScriptCommand* command, float firstFallback, float secondFallback,
            Function function)
{
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    float first = numberParameter(context, command, 1, firstFallback);
    float second = numberParameter(context, command, 2, secondFallback);
    storeArithmetic(context, target, function(first, second));
}

// Half away from zero without going through an int, so numbers beyond the
// int range keep their value.
float roundHalfAwayToFloat(float x)
{
    double value = x;
    return static_cast<float>(value > 0.0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5));
}

// A number of a shuffle_array_a slot: -1 when it is no number, 0 when its
// reference does not resolve.
double shuffleNumber(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    EValue* value = context->read(command->parameter(slot));
    if (value == nullptr)
        return 0.0;
    return value->type == vtNumber ? value->number : -1.0;
}

constexpr int kMathOperands = 10;

// `math`'s evaluation: "*", "/" and "%" fold into the operand after them
// first, then "+" and "-" run left to right. Returns the operator character
// that is none of those, or '\0' when result was computed.
char evaluateMath(float (&operands)[kMathOperands], char (&operators)[kMathOperands], int operatorCount,
                  float& result)
{
    char sign = '+';
    for (int k = 0; k < operatorCount; ++k) {
        float left = operands[k];
        float right = operands[k + 1];
        switch (operators[k]) {
        case '+':
        case '-':
            sign = operators[k];
            continue;
        // A zero divisor gives 0, as `div` and `modulo` store, rather than
        // an infinity or NaN that would spread through later arithmetic.
        case '*':
            operands[k + 1] = left * right;
            break;
        case '/':
            operands[k + 1] = right == 0.0f ? 0.0f : left / right;
            break;
        case '%':
            operands[k + 1] = right == 0.0f ? 0.0f : std::fmod(left, right);
            break;
        default:
            return operators[k];
        }
        operands[k] = 0.0f;
        operators[k] = sign;
    }
    result = operands[0];
    for (int k = 0; k < operatorCount; ++k)
        result = operators[k] == '+' ? result + operands[k + 1] : result - operands[k + 1];
    return '\0';
}

} // namespace

// --- Shuffles ----------------------------------------------------------------------

uint32_t shuffleSeed(double first, double second)
{
    return static_cast<uint32_t>(truncateToInt(second * 100000.0 + first));
}

namespace {

int clampedDraw(HoShuffleDraw draw) { return std::clamp(draw(), 0, KRandom::kCrtRandMax); }

} // namespace

void shuffleArraySlots(EValueArray& array, HoShuffleDraw draw)
{
    for (int i = 0; i + 1 < array.count; ++i) {
        int n = array.count - i;
        // A draw of at most kCrtRandMax divided this way stays below n.
        int j = i + clampedDraw(draw) / (KRandom::kCrtRandMax / n + 1);
        std::swap(array.items[i], array.items[j]);
    }
}

void shuffleArrayRange(EValueArray& array, int first, int end, HoShuffleDraw draw)
{
    first = std::max(first, 0);
    end = std::min(end, array.count);
    if (end - first <= 0)
        return;
    int range = end - first;
    // One draw covers 0..32767; a wider range joins two draws into 30 bits so
    // every slot can be reached and the step never becomes 0.
    constexpr int kWideMax = (KRandom::kCrtRandMax + 1) * (KRandom::kCrtRandMax + 1) - 1;
    bool wide = range > KRandom::kCrtRandMax;
    int step = std::max((wide ? kWideMax : KRandom::kCrtRandMax) / range, 1);
    auto pick = [&](int offset) {
        int r = clampedDraw(draw);
        if (wide)
            r = r * (KRandom::kCrtRandMax + 1) + clampedDraw(draw);
        // Up to the range's end a draw names the slot it always did; the few
        // draws past it wrap to the range's start instead of leaving the array.
        return first + (offset + r / step) % range;
    };
    for (long long round = 0; round <= range; ++round) {
        int i = pick(0);
        int j = pick(1);
        if (i != j)
            std::swap(array.items[i], array.items[j]);
    }
}

// --- Arithmetic --------------------------------------------------------------------

void cmdAdd(HoScriptContext* context, HoScriptCommand* command)
{
    arithmetic(context, command, 0.0f, [](float a, float b) { return a + b; });
}

void cmdSub(HoScriptContext* context, HoScriptCommand* command)
{
    arithmetic(context, command, 0.0f, [](float a, float b) { return a - b; });
}

void cmdMul(HoScriptContext* context, HoScriptCommand* command)
{
    arithmetic(context, command, 0.0f, [](float a, float b) { return a * b; });
}

void cmdDiv(HoScriptContext* context, HoScriptCommand* command)
{
    arithmetic(context, command, 1.0f, [](float a, float b) { return b == 0.0f ? 0.0f : a / b; });
}

void cmdAbs(HoScriptContext* context, HoScriptCommand* command)
{
    unary(context, command, 0.0f, [](float x) { return std::fabs(x); });
}

void cmdSqrt(HoScriptContext* context, HoScriptCommand* command)
{
    unary(context, command, 0.0f, [](float x) { return std::sqrt(x); });
}

void cmdPow(HoScriptContext* context, HoScriptCommand* command)
{
    binary(context, command, 0.0f, 0.0f, [](float base, float exponent) { return std::pow(base, exponent); });
}

void cmdSin(HoScriptContext* context, HoScriptCommand* command)
{
    unary(context, command, 0.0f, [](float degrees) { return static_cast<float>(std::sin(degrees / kDegreesPerRadian)); });
}

// A missing angle is 1 degree, not 0: scripts written against that default
// exist, so it stays.
void cmdCos(HoScriptContext* context, HoScriptCommand* command)
{
    unary(context, command, 1.0f, [](float degrees) { return static_cast<float>(std::cos(degrees / kDegreesPerRadian)); });
}

void cmdAtan(HoScriptContext* context, HoScriptCommand* command)
{
    binary(context, command, 0.0f, 1.0f, [](double y, double x) {
        return static_cast<float>(std::atan2(y, x) * kDegreesPerRadian);
    });
}

void cmdFloor(HoScriptContext* context, HoScriptCommand* command)
{
    unary(context, command, 1.0f, [](float x) { return std::floor(x); });
}

void cmdSetInt(HoScriptContext* context, HoScriptCommand* command)
{
    unary(context, command, 0.0f, roundHalfAwayToFloat);
}

// A whole number from low to high, the top value drawn with weight 0.95
// against 1 for the others. Swapped bounds are not reordered.
void cmdSetRandom(HoScriptContext* context, HoScriptCommand* command)
{
    binary(context, command, 0.0f, 0.0f, [](float first, float second) {
        double low = roundHalfAway(first);
        double high = roundHalfAway(second);
        double unit = KRandom::mersenneNext() / 4294967296.0;  // 0 <= unit < 1
        // Rounded down, not toward zero: with negative bounds truncation
        // would give numbers above high (0 for -3..-1).
        return static_cast<float>(std::floor((high - low + 0.95) * unit + low));
    });
}

// The integer remainder of the truncated numbers, with the dividend's sign; a
// divisor that truncates to 0 gives 0.
void cmdModulo(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    long long dividend = truncateToInt(target->type == vtNumber ? target->number : 0.0f);
    long long divisor = truncateToInt(numberParameter(context, command, 1, 0.0f));
    target->setNumber(divisor == 0 ? 0.0f : static_cast<float>(dividend % divisor));
}

// An expression of up to ten numbers: slots 1, 3, ... 19 operands, slots 2,
// 4, ... 18 operator words. Stores nothing unless the operands and
// operators pair up.
void cmdMath(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    if (target == nullptr)
        return;
    float operands[kMathOperands];
    char operators[kMathOperands];
    int operandCount = 0;
    int operatorCount = 0;
    for (int k = 0; k < kMathOperands; ++k) {
        EValue* operand = context->read(command->parameter(2 * k + 1));
        if (operand == nullptr || operand->type != vtNumber)
            break;
        operands[operandCount++] = operand->number;
        if (k + 1 == kMathOperands)
            break;
        EValue* word = context->read(command->parameter(2 * k + 2));
        const char* text = word != nullptr ? word->getText() : nullptr;
        if (text == nullptr)
            break;
        operators[operatorCount++] = text[0];
    }
    if (operatorCount == 0 || operandCount != operatorCount + 1)
        return;
    float result = 0.0f;
    if (char invalid = evaluateMath(operands, operators, operatorCount, result)) {
        context->reportError(("Invalid math operand \"" + std::string(1, invalid) + "\"").c_str());
        return;
    }
    target->setNumber(result);
}

void cmdShuffleArray(HoScriptContext* context, HoScriptCommand* command)
{
    EValue* target = context->write(command->parameter(0));
    EValueArray* array = target != nullptr ? target->getArray() : nullptr;
    if (array != nullptr && array->count >= 2)
        shuffleArraySlots(*array, KRandom::crtRand);
}

// A shuffle a script can repeat: the seeds restart the C run-time generator,
// and the clock reseeds it afterwards so later draws do not repeat too.
void cmdShuffleArrayA(HoScriptContext* context, HoScriptCommand* command)
{
    double firstSeed = shuffleNumber(context, command, 1);
    double secondSeed = shuffleNumber(context, command, 2);
    bool reseeded = firstSeed != -1.0 || secondSeed != -1.0;
    if (reseeded)
        KRandom::crtSeed(shuffleSeed(firstSeed, secondSeed));

    int first = truncateToInt(shuffleNumber(context, command, 3));
    int end = truncateToInt(shuffleNumber(context, command, 4));
    EValue* target = context->write(command->parameter(0));
    EValueArray* array = target != nullptr ? target->getArray() : nullptr;
    if (array != nullptr && array->count > 0) {
        if (first == -1)
            first = 0;
        if (end == -1)
            end = array->count;
        shuffleArrayRange(*array, first, end, KRandom::crtRand);
    }
    if (reseeded)
        KRandom::crtSeed(static_cast<uint32_t>(std::time(nullptr)));
}
