// Evaluating keyframe tracks: turning an element's animation time into the
// value a track drives.
//
// A time below the first key gives the first value; a time past the last
// key T wraps modulo T (a track whose last key is at 0 or before holds its
// last value); between two keys the value is interpolated, linearly, or for
// an `angle` track along the shorter way round the circle. The time is the
// element's animation time rounded half away from zero, so keys are whole
// ticks.
//
// The records (ESceneElementProperty, the scene's tracks, and
// EElementAnimation, their relocatable copies) are in
// ESceneElementProperty.h; their apply operations and the element's
// animation state (bounded and sprite animations, the per-tick advance) are
// implemented in EElementAnimation.cpp.
#pragma once

#include <cstdint>

class ESceneElement;

// The value at time t between the key (t0, p) and the key (t1, q) of an
// angle track: along the shorter way round, not reduced into 0..360 (from
// 350 to 10 it runs through 360 to 370). Two keys at the same time give q.
float interpolateAngle(float t0, float t1, float p, float q, float t);

// What evaluating keys gave.
enum class EKeyValue {
    kHeld,          // the first or the last value, taken as it stands
    kInterpolated,  // a value between two keys
};

// The value of count (at least 2) keys at the animation time. Two keys at
// the same time never divide by zero: the later key's value is taken.
EKeyValue evaluateKeys(const int32_t* times, const float* values, int32_t count, float animationTime,
                       bool angleTrack, float& value);

// After an interpolation the element's current_frame is its position in the
// loop in seconds: (time mod track end time) x 0.01, or time x -0.01 for an
// element without a track end time.
void setCurrentFrameFromTime(ESceneElement& element);
