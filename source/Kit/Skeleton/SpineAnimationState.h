// Animation states: one track that plays an animation on a skeleton,
// looping or once, and cross-fades from the animation it replaces for the
// time the mix table gives the pair.
//
// The listener hears, for an entry: end (1) when it is replaced or, played
// once, when it reaches its end; complete (2) each time it reaches the end of
// a loop, with the loop count; event (3) for each keyed event passed. Events
// are collected while the pose is applied and told afterwards, so the
// listener may start another animation or tell its owner to go; a state must
// not be disposed from inside its own listener.
#pragma once

#include "Kit/Skeleton/SpineSkeleton.h"

#include <map>
#include <string>
#include <utility>

enum SkEventType { SK_ANIMATION_END = 1, SK_ANIMATION_COMPLETE = 2, SK_ANIMATION_EVENT = 3 };

struct SkAnimationStateData {
    const SkSkeletonData* skeletonData = nullptr;
    float defaultMix = 0;
    std::map<std::pair<const SkAnimation*, const SkAnimation*>, float> mixes;
    float getMix(const SkAnimation* from, const SkAnimation* to) const;
};

struct SkTrackEntry {
    const SkAnimation* animation = nullptr;
    bool loop = false;
    float time = 0, lastTime = -1;
    float mixTime = 0, mixDuration = 0;
    bool ended = false;
};

struct SkAnimationState;
using SkAnimationStateListener = void (*)(SkAnimationState* state, int trackIndex, SkEventType type,
                                          const SkEvent* event, int loopCount);

struct SkAnimationState {
    SkAnimationStateData* data = nullptr;
    float timeScale = 1;
    SkTrackEntry* current = nullptr;   // track 0
    SkTrackEntry* previous = nullptr;  // fading out
    SkAnimationStateListener listener = nullptr;
    void* rendererObject = nullptr;  // the listener's context
    ~SkAnimationState();
};

SkAnimationStateData* spineAnimationStateDataCreate(const SkSkeletonData* data);
void spineAnimationStateDataDispose(SkAnimationStateData* data);
void spineAnimationStateDataSetMix(SkAnimationStateData* data, const SkAnimation* from, const SkAnimation* to,
                                   float seconds);

SkAnimationState* spineAnimationStateCreate(SkAnimationStateData* data);
void spineAnimationStateDispose(SkAnimationState* state);
// Only track 0 exists; other tracks are ignored (null).
SkTrackEntry* spineAnimationStateSetAnimation(SkAnimationState* state, int trackIndex, const SkAnimation* animation,
                                              bool loop);
void spineAnimationStateUpdate(SkAnimationState* state, float seconds);
void spineAnimationStateApply(SkAnimationState* state, SkSkeleton* skeleton);
