/*
 * Keeps a profile's name and script variables and carries them to and from a binary stream or an
 * XML archive. Both loaders get their variables through findOrCreateVariable, so a known variable
 * keeps its object and only its value changes. A name ending in "_NN" is also an alias: slot NN of
 * the array in the variable without the suffix refers to the same value. Loading can replace such
 * arrays, so a load of variables has to end with relinkAliases.
 */
#include "Saves/HoProfileSlot.h"

#include "Core/HoNameTable.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "Script/HoScriptFunction.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr size_t kMaxAliasNameLength = 63;

// The array slot a name ending in "_NN" stands for, or -1.
int aliasSlot(const char* name)
{
    size_t length = std::strlen(name);
    // More than three characters leaves at least one for the base name: "a_07" gives slot 7, while
    // "_07" gives none.
    if (length <= 3 || length > kMaxAliasNameLength || name[length - 3] != '_')
        return -1;
    char tens = name[length - 2];
    char ones = name[length - 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9')
        return -1;
    return (tens - '0') * 10 + (ones - '0');
}

// The XML save leaves out variables that hold such a function; the binary save does not make this
// test.
bool holdsHashFunction(const EValue* value)
{
    HoScriptFunction* function = value != nullptr ? value->getFunction() : nullptr;
    return function != nullptr && function->name != nullptr && std::strncmp(function->name, "__hash__", 8) == 0;
}

} // namespace

// Rounds to the nearest whole number, halves away from zero, so 2.5 gives 3. Null, non-numeric,
// non-finite and out-of-range values give 0. The range is tested before the conversion, so a huge
// number is never cast to int.
int HoProfileSlot::profileNumber(const EValue* indexValue)
{
    if (indexValue == nullptr || !indexValue->isNumber() || !std::isfinite(indexValue->number))
        return 0;
    float number = indexValue->number;
    float rounded = number >= 0.0f ? std::floor(number + 0.5f) : std::ceil(number - 0.5f);
    if (rounded < kFirstProfile || rounded > kLastProfile)
        return 0;
    return static_cast<int>(rounded);
}

// Returns null only when the name cannot be interned. A new variable is marked as saved and linked
// to its base array at once.
HoScriptVariable* HoProfileSlot::findOrCreateVariable(const char* variableName)
{
    const char* interned = internName(variableName);
    if (interned == nullptr)
        return nullptr;
    if (HoScriptVariable* found = variables.find(interned))
        return found;
    HoScriptVariable* variable = variablePool_.alloc(1);
    variable->name = interned;
    variable->value = valuePool_.alloc(1);
    variable->saved = true;
    variable->context = nullptr;
    // Added before linking, because linkAlias calls back here for the base name. Each call drops
    // three characters, so "map_01_02" creates "map_01", then "map", and stops.
    variables.add(variable);

    linkAlias(variable);
    return variable;
}

void HoProfileSlot::linkAlias(HoScriptVariable* variable)
{
    int slot = aliasSlot(variable->name);
    if (slot < 0)
        return;
    std::string baseName(variable->name, std::strlen(variable->name) - 3);
    HoScriptVariable* base = findOrCreateVariable(baseName.c_str());
    if (base == nullptr || base->value == nullptr)
        return;
    EValueArray* array = base->value->getArray();
    if (array == nullptr) {
        array = arrayPool_.alloc(1);
        // Any value the base held that is not an array is replaced here: creating "door_03" turns
        // "door" into an array with slot 3 filled.
        base->value->setArray(array);
    }
    array->setAt(slot, variable->value);
}

// Walks by index and reads the count each time, since linkAlias may add a base variable to the
// list during the loop.
void HoProfileSlot::relinkAliases()
{
    // A loaded array variable brings an array of its own: its aliased slots
    // point at the suffixed variables' values again.
    for (int i = 0; i < variables.count; ++i) {
        if (variables[i] != nullptr)
            linkAlias(variables[i]);
    }
}

void HoProfileSlot::exchange(HoProfileSlot& other)
{
    // Names are exchanged as text, so each slot keeps its own name value; a missing text becomes
    // an empty value. If either slot has no name value, only the variables change places.
    if (name != nullptr && other.name != nullptr) {
        const char* otherText = other.name->getText();
        const char* text = name->getText();
        if (otherText != nullptr)
            name->setText(otherText);
        else
            *name = EValue();
        if (text != nullptr)
            other.name->setText(text);
        else
            *other.name = EValue();
    }
    // The variables and their values stay in the pools that made them: every
    // slot lives as long as the content.
    std::swap(variables, other.variables);
}

// Names exist from stream version 10 and variables from version 30; an older stream succeeds and
// leaves the variables as they are. When reading, variables absent from the stream also keep their
// values.
bool HoProfileSlot::serializeBinary(HoSaveStream& stream)
{
    if (stream.version >= 10) {
        const char* text = stream.writing && name != nullptr ? name->getText() : nullptr;
        // Runs even without a name value, so that the stream stays in step.
        if (!stream.serializeText(text))
            return false;
        if (!stream.writing && name != nullptr) {
            if (text != nullptr)
                name->setText(text);
            else
                *name = EValue();
        }
    }
    if (stream.version < 30)
        return true;

    if (stream.writing) {
        for (HoScriptVariable* variable : variables) {
            if (variable == nullptr || !variable->saved || variable->value == nullptr)
                continue;
            char tag = 'V';
            const char* variableName = variable->name;
            if (!stream.serializeBytes(&tag, 1) || !stream.serializeText(variableName) ||
                !stream.serializeValue(*variable->value))
                return false;
        }
        char end = 'X';
        return stream.serializeBytes(&end, 1);
    }

    // Records until 'X' or the end of what can be read; unknown tags are
    // skipped, as later versions may add records.
    char tag = 0;
    while (stream.serializeBytes(&tag, 1) && tag != 'X') {
        if (tag != 'V')
            continue;
        const char* variableName = nullptr;
        if (!stream.serializeText(variableName))
            return false;
        HoScriptVariable* variable = variableName != nullptr ? findOrCreateVariable(variableName) : nullptr;
        EValue discarded;
        // The value is read even when there is no variable to take it, or the next tag would be
        // looked for in the middle of this record.
        if (!stream.serializeValue(variable != nullptr ? *variable->value : discarded))
            return false;
    }
    relinkAliases();
    return true;
}

bool HoProfileSlot::serializeXml(HoXmlArchive& archive)
{
    pugi::xml_node profile = archive.cursor;
    // A missing profile node is not an error: nothing is read or written.
    if (!profile)
        return true;
    if (archive.saving) {
        const char* text = name != nullptr ? name->getText() : nullptr;
        archive.serializeString("Name", text);
        // serializeVariable writes at the archive's cursor, so it is moved to the new child for
        // the loop and put back afterwards.
        archive.cursor = profile.append_child("PROFILES_VARS");
        for (HoScriptVariable* variable : variables) {
            if (variable != nullptr && variable->saved && variable->value != nullptr &&
                !holdsHashFunction(variable->value))
                archive.serializeVariable(variable);
        }
        archive.cursor = profile;
        return true;
    }

    const char* text = nullptr;
    archive.serializeString("Name", text);
    if (name != nullptr) {
        if (text != nullptr)
            name->setText(text);
        else
            *name = EValue();
    }
    for (pugi::xml_node var : profile.child("PROFILES_VARS").children()) {
        // pugixml gives an empty string for a missing attribute and no children for a missing
        // node, so neither needs a null test.
        const char* variableName = var.attribute("name").value();
        if (variableName[0] == '\0')
            continue;
        HoScriptVariable* variable = findOrCreateVariable(variableName);
        if (variable == nullptr)
            continue;
        archive.cursor = var;
        archive.serializeValue("value", *variable->value);
    }
    archive.cursor = profile;
    relinkAliases();
    return true;
}

// Blanks the values in place and keeps the variable objects, so pointers to them stay valid.
void HoProfileSlot::reset()
{
    if (name != nullptr)
        *name = EValue();
    for (HoScriptVariable* variable : variables) {
        if (variable != nullptr && variable->value != nullptr)
            *variable->value = EValue();
    }
}
