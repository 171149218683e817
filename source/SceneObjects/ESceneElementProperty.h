// ESceneElementProperty: one keyframe track of a scene file: key times
// (ticks, ascending as written) and values driving one value slot of an
// element (x, y, z, sx, sy, angle, a, the speed value, r, g, b).
//
// EElementAnimation: a relocatable copy of a track, so that the keys of a
// template element can drive the same value of any other element (the
// match-3 figures replay their template's tracks this way). Position tracks
// are kept relative to their first key: an x track of an element without a
// parent, and every y track.
//
// Tracks come from the scene's track pool and their keys from the scene's
// integer and float pools; a copy is made with new by its user and takes its
// keys from the source element's scene pools.
#pragma once

#include "SceneObjects/ESceneElement.h"

#include <cstdint>

class HoScene;

class ESceneElementProperty {
public:
    ESceneElementProperty() = default;
    ESceneElementProperty(const ESceneElementProperty&) = delete;
    ESceneElementProperty& operator=(const ESceneElementProperty&) = delete;

    // Binds the track to element and target and takes room for capacity keys
    // from the element's scene pools (none for a capacity below 1).
    void init(ESceneElement* trackElement, int32_t keyCapacity, EValue* trackTarget);
    // Appends a key while there is room; false when the track is full.
    bool addKey(int32_t time, float value);
    // Drives the target from the element's animation time: no keys give 0,
    // one key its value, more keys are evaluated (EElementAnimation.h). The
    // target always becomes a number.
    void apply();

    ESceneElement* element = nullptr;
    int32_t keyCount = 0;
    int32_t capacity = 0;
    int32_t* keyTimes = nullptr;
    float* keyValues = nullptr;
    EValue* target = nullptr;
    // Laid by a script's curve rather than read from the scene file: the
    // element's next curve takes the track over.
    bool scripted = false;
};

class EElementAnimation {
public:
    // The slots a track may drive, as members of every element.
    using Slot = EValue ESceneElementFields::*;

    explicit EElementAnimation(const ESceneElementProperty& track);
    EElementAnimation(const EElementAnimation&) = delete;
    EElementAnimation& operator=(const EElementAnimation&) = delete;

    // The slot of element that target is, or null when it is none of the
    // track slots.
    static Slot slotOf(const ESceneElement& element, const EValue* target);

    // Drives the same value of element from element's animation time, as a
    // scene track does, except that a copy without keys changes nothing.
    void apply(ESceneElement& element) const;

    int32_t keyCount = 0;
    int32_t* keyTimes = nullptr;
    float* keyValues = nullptr;
    Slot target = nullptr;  // the same value of whichever element it drives
};
