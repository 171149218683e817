// Reading the content's settings from the engine's "data/game.cfg": each
// reader gives the caller's default when there is no engine, no such key, or
// the key was never interned.
#pragma once

#include "Core/HoConfiguration.h"
#include "Core/HoNameTable.h"
#include "Game/Strova.h"

class HoContent;

namespace contentsettings {

inline const HoConfigurationValue* find(const Strova* engine, const char* key)
{
    HoConfiguration* config = engine != nullptr ? engine->gameConfig() : nullptr;
    return config != nullptr ? config->find(lookupName(key)) : nullptr;
}

inline int integer(const Strova* engine, const char* key, int fallback)
{
    const HoConfigurationValue* value = find(engine, key);
    return value != nullptr ? value->integer(fallback) : fallback;
}

// A switch: a whole number, or a word such as true or off (see
// HoConfigurationValue::switchValue).
inline int switchValue(const Strova* engine, const char* key, int fallback)
{
    const HoConfigurationValue* value = find(engine, key);
    return value != nullptr ? value->switchValue(fallback) : fallback;
}

// A switch read as a number, on when not 0: a number, or a word such as
// true or off (see HoConfigurationValue::switchNumber).
inline float switchNumber(const Strova* engine, const char* key, float fallback)
{
    const HoConfigurationValue* value = find(engine, key);
    return value != nullptr ? value->switchNumber(fallback) : fallback;
}

inline float number(const Strova* engine, const char* key, float fallback)
{
    const HoConfigurationValue* value = find(engine, key);
    return value != nullptr ? value->number(fallback) : fallback;
}

// The text is copied, so it stays valid when the configuration reloads.
inline std::string text(const Strova* engine, const char* key, const char* fallback)
{
    const HoConfigurationValue* value = find(engine, key);
    return value != nullptr ? std::string(value->text()) : std::string(fallback);
}

// A number of the content's settings (see HoContent::gameSetting).
float settingOr(const HoContent& content, const char* key, float fallback);
// A switch of the content's settings read as a number, on when not 0: a
// number, or a word such as true or off.
bool switchOn(const HoContent& content, const char* key);

// Reads every setting the two tooltips draw with, as the start-up reads the
// others: one of the wrong type is told as the game starts, not when the
// first tooltip shows (HoContentTooltips.cpp).
void readTooltipSettings(const HoContent& content);

} // namespace contentsettings
