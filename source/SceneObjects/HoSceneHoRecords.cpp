#include "SceneObjects/HoSceneHoRecords.h"

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "Core/HoScreenMetrics.h"

#include <cstring>

void HoSceneHOItem::setName(const char* text)
{
    size_t length = 0;
    if (text != nullptr) {
        while (length < kMaxNameLength && text[length] != '\0' && text[length] != '|')
            ++length;
        std::memcpy(name, text, length);
    }
    name[length] = '\0';
}

void HoSceneElementHoInfo::reset(ESceneElement* picker)
{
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
