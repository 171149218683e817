#include "Core/HoConfiguration.h"

#include "Core/ELineReader.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoTextNumbers.h"
#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads a data file whole: the mounted archives first, then the data folder.
bool readWholeDataFile(const char* path, std::vector<char>& text)
{
    std::vector<uint8_t> bytes;
    if (!KResource::loadWholeFile(path, bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// Copies a text shorter than the inline capacity; longer texts stay where
// they are and the inline text is emptied.
void storeText(HoConfigurationValue& value, const char* text, size_t length, const char* longText)
{
    if (length < HoConfigurationValue::kInlineCapacity) {
        std::memcpy(value.inlineText, text, length + 1);
        value.longText = nullptr;
    } else {
        value.inlineText[0] = 0;
        value.longText = longText;
    }
}

// Writes text with every line break turned into a blank, so that no key or
// text can add lines of its own to the file.
void writeOnOneLine(std::FILE* file, const char* text)
{
    for (const char* p = text; *p; ++p) {
        char c = *p;
        std::fputc(c == '\r' || c == '\n' ? ' ' : c, file);
    }
}

}  // namespace

void HoConfigurationValue::set(const char* newText)
{
    if (newText == nullptr)
        newText = "";
    std::lock_guard guard(HoConfiguration::lock());
    storeText(*this, newText, std::strlen(newText), newText);
    asInt = parseInt(newText);
    asFloat = parseFloat(newText);
}

namespace {

// An optional minus, digits with at most one point among them (one digit at
// least; no point for an integer), ending at the text's end or a blank: what
// parseFloat (parseInt) reads fully. A plus or a point parseInt would take
// for digits.
bool isNumberText(const char* text, bool pointAllowed)
{
    const char* p = text;
    if (*p == '-')
        ++p;
    bool digits = false, point = !pointAllowed;
    for (; static_cast<unsigned char>(*p) > ' '; ++p) {
        if (*p >= '0' && *p <= '9')
            digits = true;
        else if (*p == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

}  // namespace

void HoConfigurationValue::tellNotANumber(const char* used, const char* expected) const
{
    if (notANumberTold_.exchange(true))
        return;
    std::string message = std::string("Configuration ") + (file != nullptr ? file : "") + ", line " + std::to_string(line) +
                          ": " + (key != nullptr ? key : "") + "=" + text() + " is not " + expected + "; " + used +
                          " is used";
    HoMessages::report(message.c_str());
}

float HoConfigurationValue::number(float fallback) const
{
    if (isNumberText(text(), true))
        return asFloat;
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", fallback);
    tellNotANumber(shown);
    return fallback;
}

int HoConfigurationValue::integer(int fallback) const
{
    if (isNumberText(text(), false))
        return asInt;
    tellNotANumber(std::to_string(fallback).c_str());
    return fallback;
}

int HoConfigurationValue::switchValue(int fallback) const
{
    if (isNumberText(text(), false))
        return asInt;
    // A fraction is on only when it is exactly 1: 0.0 or 0.4 must not read
    // as the default, which may well be on.
    if (isNumberText(text(), true))
        return asFloat == 1.0f ? 1 : 0;
    const int word = parseSwitchWord(text());
    if (word >= 0)
        return word;
    tellNotANumber(std::to_string(fallback).c_str(), "a whole number or a switch word");
    return fallback;
}

float HoConfigurationValue::switchNumber(float fallback) const
{
    if (isNumberText(text(), true))
        return asFloat;
    const int word = parseSwitchWord(text());
    if (word >= 0)
        return static_cast<float>(word);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", fallback);
    tellNotANumber(shown, "a number or a switch word");
    return fallback;
}

HoConfiguration::HoConfiguration() = default;

HoConfiguration::HoConfiguration(const char* path) { setPath(path); }

void HoConfiguration::setPath(const char* path)
{
    ownPath_ = path ? path : "";
    HoResource::setPath(ownPath_.c_str());
}

HoConfiguration::~HoConfiguration() = default;

std::recursive_mutex& HoConfiguration::lock()
{
    static std::recursive_mutex configurationLock;
    return configurationLock;
}

bool HoConfiguration::load()
{
    // The file is read before the configuration lock is taken, so the file
    // layer's own lock is never waited for while holding this one.
    std::vector<char> text;
    bool readable = path()[0] != 0 && readWholeDataFile(path(), text);
    std::lock_guard guard(lock());
    values_.clear();
    if (readable)
        parseLocked(text.data(), text.size());
    return readable;
}

void HoConfiguration::loadFromText(const char* text, size_t length)
{
    std::lock_guard guard(lock());
    values_.clear();
    parseLocked(text, length);
}

void HoConfiguration::parseLocked(const char* text, size_t length)
{
    if (text == nullptr)
        return;
    if (const void* zero = std::memchr(text, 0, length)) {
        size_t at = static_cast<size_t>(static_cast<const char*>(zero) - text);
        int line = 1;
        for (size_t i = 0; i < at; ++i)
            line += text[i] == '\n' || (text[i] == '\r' && (i + 1 >= at || text[i + 1] != '\n'));
        KSystem::log("Configuration %s, line %d: a zero byte ends the text there", path(), line);
    }

    const char* emptyKey = internName("");
    HoNameTable* names = HoNameTable::current();
    ELineReader reader;
    reader.setText(text, length);
    while (reader.readLine()) {
        char* line = reader.line;
        if (line[0] == 0 || line[0] == ';')
            continue;
        const char* key = emptyKey;
        const char* valueText = line;
        if (char* equals = std::strchr(line, '=')) {
            *equals = 0;
            key = internName(line);
            valueText = equals + 1;
        }
        size_t valueLength = std::strlen(valueText);
        HoConfigurationValue* value = pool_.alloc(1);
        value->key = key;
        value->file = path();
        value->line = reader.lineCount;
        const char* longText = nullptr;
        if (valueLength >= HoConfigurationValue::kInlineCapacity)
            longText = names->storeString(valueText);
        storeText(*value, valueText, valueLength, longText);
        // Read from the inline text only: a long text reads 0, as the files
        // written for this engine expect.
        value->asInt = parseInt(value->inlineText);
        value->asFloat = parseFloat(value->inlineText);
        values_.add(value);
    }
}

void HoConfiguration::load(HoResourceManager*)
{
    if (!load())
        forgetLoad();
}

void HoConfiguration::unload(HoResourceManager*) { unload(); }

void HoConfiguration::unload()
{
    std::lock_guard guard(lock());
    values_.clear();
    pool_.clear();
}

bool HoConfiguration::save() const
{
    std::lock_guard guard(lock());
    if (path()[0] == 0)
        return false;
    std::string target = KSystem::makeDataPath(path());
    std::string temporary = target + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) {
        KSystem::log("Configuration: cannot write %s", target.c_str());
        return false;
    }
    for (int i = 0; i < values_.count; ++i) {
        const HoConfigurationValue* value = values_.items[i];
        if (value->key != nullptr && value->key[0] != 0) {
            writeOnOneLine(file, value->key);
            std::fputc('=', file);
        }
        writeOnOneLine(file, value->text());
        std::fputc('\n', file);
    }
    bool written = std::ferror(file) == 0;
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        KSystem::log("Configuration: cannot write %s", target.c_str());
        return false;
    }
    return true;
}

HoConfigurationValue* HoConfiguration::find(const char* key) const
{
    const char* name = lookupName(key);
    if (name == nullptr)
        return nullptr;
    std::lock_guard guard(lock());
    return values_.find(name);
}

const char* HoConfiguration::getText(const char* key, const char* defaultText) const
{
    const HoConfigurationValue* value = find(key);
    return value ? value->text() : defaultText;
}

HoConfigurationValue* HoConfiguration::add(const char* key)
{
    const char* name = internName(key);
    std::lock_guard guard(lock());
    HoConfigurationValue* value = pool_.alloc(1);
    value->key = name;
    value->inlineText[0] = 0;
    value->longText = nullptr;
    value->asFloat = 0.0f;
    value->asInt = 0;
    values_.add(value);
    return value;
}
