/*
 * Turns the text of the options file into option values and back, with one table of keys behind
 * the reader, the damage check and the writer, so they agree on names. HoGame::readOptions runs
 * optionsTextDamage first and passes the text to readOptionsText only when no damage is found;
 * saveOptions writes what formatOptionsText returns. No state is kept here between calls: it all
 * lives in the HoGameOptions passed in, including fullscreenAsked, which a fullscreen line clears
 * and the writer consults.
 */
#include "Game/HoGameOptions.h"

#include "Core/ELineReader.h"
#include "Core/HoMath.h"
#include "Core/HoTextNumbers.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace {

float clampToUnit(float value)
{
    // Written as a negation because every comparison with a NaN is false: testing value <= 0 would
    // let it through to the next test and return full volume.
    if (!(value > 0.0f))  // also a NaN
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

void setSwitch(EValue& option, const char* text)
{
    // A word says what it means; any other text is read digit by digit.
    const int word = parseSwitchWord(text);
    int value = word >= 0 ? word : parseLooseSwitch(text);
    // A reading of 25 is stored as 1 and one of -3 as 0, so a switch read from text holds exactly
    // 0 or 1.
    option.setNumber(value < 0 ? 0.0f : value > 1 ? 1.0f : static_cast<float>(value));
}

void setVolume(EValue& option, const char* text) { option.setNumber(clampToUnit(parseFloat(text))); }

struct OptionKey {
    const char* key;
    EValue HoGameOptions::*option;
    bool isSwitch;
};

// The keys in the order the file is written.
constexpr OptionKey kOptionKeys[] = {
    {"fullscreen", &HoGameOptions::fullscreen, true},
    {"hardware_cursor", &HoGameOptions::hardwareCursor, true},
    {"music", &HoGameOptions::music, false},
    {"cutscene_music", &HoGameOptions::cutsceneMusic, false},
    {"sfx", &HoGameOptions::sfx, false},
    {"voice", &HoGameOptions::voice, false},
    {"fixed_aspect_ratio", &HoGameOptions::fixedAspectRatio, true},
    {"hd_graphics", &HoGameOptions::hdGraphics, true},
};

std::string_view lastLine(const char* text, size_t length)
{
    size_t start = length;
    while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r')
        --start;
    return {text + start, length - start};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional sign and, for a volume, an optional fraction: a
// number cut after its point or its sign does not count.
bool isWholeNumber(std::string_view value, bool allowFraction)
{
    size_t i = 0;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        ++i;
    size_t digits = 0;
    for (; i < value.size() && isDigit(value[i]); ++i)
        ++digits;
    if (allowFraction && i < value.size() && value[i] == '.') {
        ++i;
        size_t fraction = 0;
        for (; i < value.size() && isDigit(value[i]); ++i)
            ++fraction;
        if (fraction == 0)
            return false;
        digits += fraction;
    }
    // For a volume ".5" passes with one digit; "-" has no digit and "1x" stops before its end, so
    // both fail.
    return digits > 0 && i == value.size();
}

bool isWholeOptionLine(std::string_view line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    const std::string_view name = line.substr(0, equals);
    // Copied because parseSwitchWord needs a terminated string, which a view into the text does
    // not give.
    const std::string value(line.substr(equals + 1));
    if (value.empty())
        return false;
    for (const OptionKey& key : kOptionKeys) {
        if (name != key.key)
            continue;
        if (key.isSwitch && parseSwitchWord(value.c_str()) >= 0)
            return true;
        return isWholeNumber(value, !key.isSwitch);
    }
    // A name outside the table counts as cut here, although readOptionsText merely skips such a
    // line.
    return false;
}

// The window's refusal set the option to the other value of the one asked;
// any other value was set since, by the player or a script.
int savedFullscreen(const HoGameOptions& options)
{
    // With 1 asked and 0 showing, 1 is saved; with -1 nothing is pending and the shown value is
    // saved.
    const int shown = optionInt(options.fullscreen);
    if (options.fullscreenAsked >= 0 && shown == (options.fullscreenAsked != 0 ? 0 : 1))
        return options.fullscreenAsked;
    return shown;
}

} // namespace

int optionInt(const EValue& value) { return value.isNumber() ? roundToInt(value.number) : 0; }

// Rounding comes first, so 0.4 is off while 0.5 is on.
bool optionIsOn(const EValue& value) { return optionInt(value) != 0; }

float optionNumber(const EValue& value) { return value.numberOr(0.0f); }

int parseLooseSwitch(const char* text)
{
    if (text == nullptr)
        return 0;
    bool negative = *text == '-';
    if (negative)
        ++text;
    int64_t value = 0;
    for (; !endsNumber(*text); ++text) {
        // Characters below '0' subtract: "0.5" runs 0, -2, -15. Clamping after each step keeps the
        // next multiplication far inside 64 bits.
        value = value * 10 + (static_cast<int>(*text) - '0');
        if (value > INT_MAX)
            value = INT_MAX;
        else if (value < INT_MIN)
            value = INT_MIN;
    }
    if (negative)
        value = -value;
    // Negating INT_MIN gives 2147483648, one more than an int holds, hence this last limit.
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string readOptionsText(HoGameOptions& options, const char* text, size_t length)
{
    bool given[std::size(kOptionKeys)] = {};
    ELineReader reader;
    reader.setText(text, length);
    while (reader.readLine()) {
        char* equals = std::strchr(reader.line, '=');
        if (equals == nullptr)
            continue;
        *equals = 0;
        const char* value = equals + 1;
        for (const OptionKey& key : kOptionKeys) {
            if (std::strcmp(reader.line, key.key) != 0)
                continue;
            // The file's value replaces the option, so a request still pending from before must
            // not override it at the next save.
            if (key.option == &HoGameOptions::fullscreen)
                options.fullscreenAsked = -1;
            if (key.isSwitch)
                setSwitch(options.*key.option, value);
            else
                setVolume(options.*key.option, value);
            // The pointer difference is the key's index in the table; a repeated key just sets the
            // same flag again.
            given[&key - kOptionKeys] = true;
            break;
        }
    }
    std::string missing;
    for (size_t i = 0; i < std::size(kOptionKeys); ++i) {
        if (given[i])
            continue;
        if (!missing.empty())
            missing += ", ";
        missing += kOptionKeys[i].key;
    }
    return missing;
}

std::string optionsTextDamage(const char* text, size_t length)
{
    bool blank = true;
    int line = 1;
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, are not taken for negative
        // values and reported as control bytes.
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            continue;
        }
        if ((byte < 0x20 && byte != '\t' && byte != '\r') || byte == 0x7f)
            return "line " + std::to_string(line) + ": a control byte (" + std::to_string(byte) + ")";
        if (byte != ' ' && byte != '\t' && byte != '\r')
            blank = false;
    }
    // This must come before the last byte is read: a text of length 0 is still blank here and
    // leaves.
    if (blank)
        return "it is empty";
    // A hand edited file often has no final line end: only a last line that
    // does not read as a whole setting is taken for a cut.
    const char last = text[length - 1];
    if (last != '\n' && last != '\r' && !isWholeOptionLine(lastLine(text, length)))
        return "line " + std::to_string(line) + ": cut, it has no line end";
    return {};
}

std::string formatOptionsText(const HoGameOptions& options)
{
    std::string text;
    for (const OptionKey& key : kOptionKeys) {
        const EValue& option = options.*key.option;
        // Wide enough for any float with three decimals.
        char number[64];
        std::to_chars_result written;
        // to_chars keeps the decimal point whatever the C locale says.
        if (key.option == &HoGameOptions::fullscreen)
            written = std::to_chars(number, number + sizeof number, savedFullscreen(options));
        else if (key.isSwitch)
            written = std::to_chars(number, number + sizeof number, optionInt(option));
        else
            written = std::to_chars(number, number + sizeof number, static_cast<double>(optionNumber(option)),
                                    std::chars_format::fixed, 3);
        text += key.key;
        text += '=';
        // to_chars writes no terminating zero, so the end comes from written.ptr; a volume of 0.75
        // is appended as "0.750".
        text.append(number, written.ptr);
        text += '\n';
    }
    return text;
}
