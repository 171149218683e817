/*
 * Fills and resets the hidden-object records: names are cut to a bounded length, and an element's
 * state returns to its defaults for a new picker.
 */
#include "SceneObjects/HoSceneHoRecords.h"

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "Core/HoScreenMetrics.h"

#include <cstring>

namespace {

size_t nameLength(const char* text)
{
    size_t length = 0;
    if (text != nullptr) {
        // The length is tested first, so nothing past the 63rd character is read.
        while (length < HoSceneHOItem::kMaxNameLength && text[length] != '\0' && text[length] != '|')
            ++length;
    }
    return length;
}

} // namespace

void HoSceneHOItem::setName(const char* text)
{
    const size_t length = nameLength(text);
    // Null text gives length 0, so memcpy never sees a null source.
    if (length > 0)
        std::memcpy(name, text, length);
    name[length] = '\0';
}

std::string HoSceneHOItem::nameOf(const char* text)
{
    return text != nullptr ? std::string(text, nameLength(text)) : std::string();
}

void HoSceneElementHoInfo::reset(ESceneElement* picker)
{
    // Saved first because the next assignment overwrites the whole record.
    const bool earlier = wasInEarlierIteration;
    *this = HoSceneElementHoInfo{};
    wasInEarlierIteration = earlier;
    picked = picker;
    disappearMaxX = screenMetrics().width;
    disappearMaxY = screenMetrics().height;
}

HoKeptEmitter HoKeptEmitter::of(HoParticleSystemInstance* emitter)
{
    return {emitter, emitter != nullptr ? emitter->handOut : 0};
}
