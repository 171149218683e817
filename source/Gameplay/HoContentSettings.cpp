/*
 * Looks the key up through the content on each call; a missing one gives the caller's fallback for
 * numbers and counts as off for switches.
 */
#include "Gameplay/HoContentSettings.h"

#include "Gameplay/HoContent.h"

namespace contentsettings {

float settingOr(const HoContent& content, const char* key, float fallback)
{
    const HoConfigurationValue* value = content.gameSetting(key);
    return value != nullptr ? value->number(fallback) : fallback;
}

bool switchOn(const HoContent& content, const char* key)
{
    const HoConfigurationValue* value = content.gameSetting(key);
    return value != nullptr && value->switchNumber(0.0f) != 0.0f;
}

} // namespace contentsettings
