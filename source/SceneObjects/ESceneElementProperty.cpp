/*
 * Fills keyframe tracks from the scene's pools and turns a track into a copy that names its value
 * by member instead of by address, so it fits any element. init has to run before addKey, as a
 * fresh track has no room. The copy takes the keys added so far; later ones don't reach it.
 */
#include "SceneObjects/ESceneElementProperty.h"

#include "SceneObjects/HoScene.h"

namespace {

const EElementAnimation::Slot kTrackSlots[] = {
    &ESceneElementFields::x,     &ESceneElementFields::y,     &ESceneElementFields::z,
    &ESceneElementFields::sx,    &ESceneElementFields::sy,    &ESceneElementFields::angle,
    &ESceneElementFields::a,     &ESceneElementFields::speed, &ESceneElementFields::r,
    &ESceneElementFields::g,     &ESceneElementFields::b,
};

} // namespace

void ESceneElementProperty::init(ESceneElement* trackElement, int32_t keyCapacity, EValue* trackTarget)
{
    element = trackElement;
    target = trackTarget;
    keyCount = 0;
    capacity = keyCapacity > 0 ? keyCapacity : 0;
    HoScene* scene = element != nullptr ? element->scene : nullptr;
    keyTimes = scene != nullptr ? scene->newIntegers(capacity) : nullptr;
    keyValues = scene != nullptr ? scene->newFloats(capacity) : nullptr;
    // With either array missing the capacity drops to 0, so addKey refuses keys instead of writing
    // through null.
    if (keyTimes == nullptr || keyValues == nullptr)
        capacity = 0;
}

bool ESceneElementProperty::addKey(int32_t time, float value)
{
    if (keyCount >= capacity)
        return false;
    keyTimes[keyCount] = time;
    keyValues[keyCount] = value;
    ++keyCount;
    return true;
}

EElementAnimation::Slot EElementAnimation::slotOf(const ESceneElement& element, const EValue* slotValue)
{
    for (Slot slot : kTrackSlots) {
        // Addresses are compared, not values, so slots holding equal numbers stay distinct.
        if (&(element.*slot) == slotValue)
            return slot;
    }
    return nullptr;
}

EElementAnimation::EElementAnimation(const ESceneElementProperty& track)
{
    ESceneElement* source = track.element;
    HoScene* scene = source != nullptr ? source->scene : nullptr;
    if (source == nullptr || scene == nullptr)
        return;
    target = slotOf(*source, track.target);
    int32_t count = track.keyCount;
    keyTimes = scene->newIntegers(count);
    keyValues = scene->newFloats(count);
    // keyCount is still 0 here, so a copy left without arrays counts as having no keys.
    if (keyTimes == nullptr || keyValues == nullptr)
        return;
    keyCount = count;
    // The parent is checked only now: x keys 300 and 320 become 0 and 20 without one, but stay as
    // they are under one.
    bool relative = (target == &ESceneElementFields::x && source->parent == nullptr) || target == &ESceneElementFields::y;
    float first = count > 0 ? track.keyValues[0] : 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        keyTimes[i] = track.keyTimes[i];
        keyValues[i] = relative ? track.keyValues[i] - first : track.keyValues[i];
    }
}
