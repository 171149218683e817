#include "Script/EValueText.h"

#include "Script/EValueEntities.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace {

// A variable may hold another variable, and an object's assignable value may
// be an object (often itself, see EValueResolver): the nesting is bounded.
constexpr int kMaxNesting = 16;

// From 2^23 on, floats hold whole numbers only.
constexpr float kWholeFloats = 8388608.0f;

void appendName(const char* name, std::string& text)
{
    if (name != nullptr)
        text += name;
}

// prefix, then "scene:name" or just "name" for a non-null reference.
void appendReference(const EValue& value, const char* prefix, bool withScene, std::string& text)
{
    text += prefix;
    if (value.pointer == nullptr)
        return;
    EValueNames names = EValueEntities::current().namesOf(value, false);
    if (withScene) {
        appendName(names.scene, text);
        text += ':';
    }
    appendName(names.name, text);
}

void appendDouble(double x, int decimals, std::string& text)
{
    char digits[400];  // fixed notation of the largest float needs 40 digits
    auto result = std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed, decimals);
    if (result.ec == std::errc())
        text.append(digits, result.ptr);
}

struct TextWriter {
    std::string& text;
    HoScriptObject* visiting[kMaxNesting + 1];
    int depth = 0;

    bool isVisiting(HoScriptObject* object) const
    {
        for (int i = 0; i < depth; ++i) {
            if (visiting[i] == object)
                return true;
        }
        return false;
    }

    void appendObject(const EValue& value)
    {
        HoScriptObject* object = value.getObject();
        appendReference(value, "Object: ", false, text);
        if (object == nullptr || isVisiting(object))
            return;
        EValue* assignable = EValueEntities::current().objectAssignableValue(object);
        if (assignable == nullptr || assignable->isNone())
            return;
        text += " Value: ";
        visiting[depth - 1] = object;
        append(*assignable);
    }

    void append(const EValue& value)
    {
        if (depth >= kMaxNesting)
            return;
        ++depth;
        visiting[depth - 1] = nullptr;
        switch (value.type) {
        case vtNumber:
            appendNumberText(value.number, text);
            break;
        case vtText:
            appendName(value.text, text);
            break;
        case vtElement:
            appendReference(value, "$", true, text);
            break;
        case vtGroup:
            appendReference(value, "$$", false, text);
            break;
        case vtScene:
            appendReference(value, "c'", false, text);
            break;
        case vtInventoryItem:
            appendReference(value, "^", false, text);
            break;
        case vtSound:
            appendReference(value, "s'", false, text);
            break;
        case vtFunction:
            appendReference(value, "&", true, text);
            break;
        case vtTask:
            appendReference(value, "@", true, text);
            break;
        case vtSignal:
            appendReference(value, "!", true, text);
            break;
        case vtVariable:
            if (HoScriptVariable* variable = value.getVariable()) {
                if (EValue* held = EValueEntities::current().variableValue(variable))
                    append(*held);
            }
            break;
        case vtNone:
            text += '?';
            break;
        case vtObject:
            appendObject(value);
            break;
        case vtTime: {
            char digits[24];
            auto result = std::to_chars(digits, digits + sizeof digits, value.time);
            text.append(digits, result.ptr);
            break;
        }
        default:
            break;
        }
        --depth;
    }
};

} // namespace

void appendNumberText(float number, std::string& text)
{
    // Hundredths are counted in float arithmetic, so 2.995 (a float just
    // below it) still counts as 299.5 hundredths and prints "3". From 2^23 up
    // every float is whole, and the product would lose that.
    bool whole = std::fabs(number) >= kWholeFloats;
    double hundredths = whole ? 0.0 : std::round(static_cast<double>(number * 100.0f));
    // Below 2^23 the hundredths are whole and well inside 64 bits: an integer
    // remainder gives fmod's answer without its cost.
    if (std::isnan(number) || static_cast<long long>(hundredths) % 100 != 0) {
        appendDouble(number, 2, text);
        return;
    }
    // Adding 0.0 turns a rounded -0 into 0, so -0.004 prints "0".
    appendDouble(std::round(static_cast<double>(number)) + 0.0, 0, text);
}

void appendValueText(const EValue& value, std::string& text)
{
    TextWriter writer{text, {}, 0};
    writer.append(value);
}

bool appendValueText(const EValue& value, char* buffer, size_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return false;
    size_t used = strnlen(buffer, capacity);
    if (used == capacity)
        return false;
    std::string text;
    appendValueText(value, text);
    size_t room = capacity - 1 - used;
    size_t length = text.size();
    bool whole = length <= room;
    if (!whole) {
        length = room;
        // Step back over UTF-8 continuation bytes so no character is split.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(buffer + used, text.data(), length);
    buffer[used + length] = '\0';
    return whole;
}

std::string valueText(const EValue& value)
{
    std::string text;
    appendValueText(value, text);
    return text;
}

bool isNumberStart(const char* text)
{
    if (text == nullptr)
        return false;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    return isDigit(text[0]) || (text[0] == '-' && isDigit(text[1]));
}

std::string formatLocalNumber(float number, const std::locale& locale)
{
    std::ostringstream stream;
    stream.imbue(locale);
    bool whole = number == std::trunc(number);
    stream << std::fixed << std::setprecision(whole ? 0 : 2) << number;
    return stream.str();
}

std::string formatLocalNumber(float number)
{
    std::locale user = std::locale::classic();
    try {
        user = std::locale("");
    } catch (const std::runtime_error&) {
        // The environment names a locale that is not installed.
    }
    return formatLocalNumber(number, user);
}
