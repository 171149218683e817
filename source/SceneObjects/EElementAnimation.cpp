// Keyframe evaluation, the apply operations of tracks and their copies, and
// the element's animation state: bounded animations, sprite animations and
// the per-tick advance of the animation time.
#include "SceneObjects/EElementAnimation.h"

#include "Core/HoMath.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneElementProperty.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneParts.h"
#include "SceneObjects/HoShader.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"

#include <cmath>

// --- Keys ------------------------------------------------------------------------------

float interpolateAngle(float t0, float t1, float p, float q, float t)
{
    if (t1 == t0)
        return q;
    // d is how far the difference exceeds half a turn. When it does, the smaller angle is raised
    // by whole turns so that the track takes the short way: from 350 to 10, d is 160, q becomes
    // 370 and the midpoint is 360. The result is not brought back under 360.
    float d = std::fabs(q - p) - 180.0f;
    if (d > 0.0f) {
        float wrap = 360.0f * (std::floor(d / 360.0f) + 1.0f);
        if (q > p)
            p += wrap;
        else
            q += wrap;
    }
    return p + (q - p) * (t - t0) / (t1 - t0);
}

// The callers here pass at least two keys, and the search needs times in ascending order. The
// result tells them whether to refresh currentFrame: a held value leaves it as it was.
EKeyValue evaluateKeys(const int32_t* times, const float* values, int32_t count, float animationTime,
                       bool angleTrack, float& value)
{
    int32_t t = roundToInt(animationTime);
    if (t < times[0]) {
        value = values[0];
        return EKeyValue::kHeld;
    }
    int32_t last = times[count - 1];
    if (t > last) {
        if (last <= 0) {
            value = values[count - 1];
            return EKeyValue::kHeld;
        }
        // Time past the last key loops: with the last key at 100, 250 becomes 50 and 200 becomes
        // 0, while 100 itself is not wrapped and still gives the last key.
        t %= last;
    }
    int32_t lo = 0;
    int32_t hi = count - 1;
    // The search ends on two neighbouring keys. A time equal to a key moves lo to it, so with keys
    // at 0, 50 and 100 a time of 50 ends on the pair 50 and 100 and gives exactly the middle key's
    // value.
    while (lo < hi - 1) {
        int32_t mid = (lo + hi) / 2;
        if (t < times[mid])
            hi = mid;
        else
            lo = mid;
    }
    // Wrapping can land before the first key: with keys from 20 to 100, a time of 110 becomes 10
    // and the first value holds.
    if (lo == 0 && t < times[0]) {
        value = values[0];
        return EKeyValue::kHeld;
    }
    // Two keys at the same time (a jump in the track) would divide by zero;
    // the later key holds from that time on.
    float span = static_cast<float>(times[hi]) - static_cast<float>(times[lo]);
    if (span == 0.0f) {
        value = values[hi];
        return EKeyValue::kInterpolated;
    }
    float t0 = static_cast<float>(times[lo]);
    float t1 = static_cast<float>(times[hi]);
    float now = static_cast<float>(t);
    if (angleTrack)
        value = interpolateAngle(t0, t1, values[lo], values[hi], now);
    else
        value = values[lo] + (values[hi] - values[lo]) * (now - t0) / span;
    return EKeyValue::kInterpolated;
}

void setCurrentFrameFromTime(ESceneElement& element)
{
    // fmod by 0 would give NaN, so an element without a track end uses the negated time: -150
    // gives frame 1.5. With an end of 200, a time of 450 wraps to 50 and gives 0.5.
    if (element.trackEndTime != 0)
        element.currentFrame.setNumber(
            std::fmod(element.currentTime, static_cast<float>(element.trackEndTime)) * 0.01f);
    else
        element.currentFrame.setNumber(element.currentTime * -0.01f);
}

void ESceneElementProperty::apply()
{
    if (element == nullptr || target == nullptr)
        return;
    if (keyCount <= 0) {
        target->setNumber(0.0f);
        return;
    }
    if (keyCount == 1) {
        target->setNumber(keyValues[0]);
        return;
    }
    float value = 0.0f;
    if (evaluateKeys(keyTimes, keyValues, keyCount, element->currentTime, target == &element->angle, value) ==
        EKeyValue::kInterpolated)
        setCurrentFrameFromTime(*element);
    // Written after the frame update, so a track that targets currentFrame itself keeps its own
    // value.
    target->setNumber(value);
}

void EElementAnimation::apply(ESceneElement& element) const
{
    // Without keys the slot is left alone, unlike in ESceneElementProperty::apply, which writes 0.
    if (target == nullptr || keyCount <= 0 || keyTimes == nullptr || keyValues == nullptr)
        return;
    EValue& slot = element.*target;
    if (keyCount == 1) {
        slot.setNumber(keyValues[0]);
        return;
    }
    float value = 0.0f;
    if (evaluateKeys(keyTimes, keyValues, keyCount, element.currentTime, target == &ESceneElementFields::angle,
                     value) == EKeyValue::kInterpolated)
        setCurrentFrameFromTime(element);
    slot.setNumber(value);
}

// --- The element's animation state ---------------------------------------------------------

void ESceneElement::queueClosure(HoScriptClosure*& closure, BorrowedPart part)
{
    HoScriptClosure* due = closure;
    closure = nullptr;
    // Ownership must be read before the next line clears the borrowed bit. A borrowed closure is
    // only let go, not queued or finished.
    bool owned = !borrows(part);
    borrowedParts &= static_cast<uint8_t>(~part);
    if (due == nullptr || !owned)
        return;
    HoScriptContext* context = scene != nullptr ? scene->script : nullptr;
    if (context == nullptr) {
        HoScriptContext::finishClosure(due);
        return;
    }
    due->countdown = 0;
    context->timedClosures.add(due);
    if (!due->nonBlocking && context->content != nullptr)
        context->content->addBlockingCount();
}

void ESceneElement::startAnimation(int32_t from, int32_t to, float speed, bool isEffect, HoScriptClosure* closure)
{
    holdPosition = false;
    animationActive = true;
    animateFrom = from;
    animateTo = to;
    // Speed is a size without direction, since advanceAnimation picks the sign from the two ends;
    // zero, negative and NaN speeds all become 0.01.
    animationSpeed = speed >= 0.01f ? speed : 0.01f;
    animationIsEffect = isEffect;
    currentTime = static_cast<float>(from);
    changed = true;
    dropClosure(animationEndClosure, kBorrowedAnimationEndClosure);
    animationEndClosure = closure;
}

void ESceneElement::requestAfterAnimate(bool isEffect, HoScriptClosure* closure)
{
    afterAnimatePending = true;
    afterAnimateIsEffect = isEffect;
    dropClosure(afterAnimateClosure, kBorrowedAfterAnimateClosure);
    afterAnimateClosure = closure;
}

void ESceneElement::setSpriteAnimation(const EValue& value)
{
    if (renderable == nullptr || renderable->kind != HoRenderable::kAnimatedImage)
        return;
    auto* image = static_cast<HoAnimatedImage*>(renderable.get());
    currentFrame.setNumber(0.0f);
    currentTime = 0.0f;
    changed = true;
    if (value.isNumber()) {
        // The range is checked on the double because converting an out-of-range number to int is
        // undefined; NaN fails the check too. 2.9 picks animation 2. The frame and time are
        // already reset when an index is refused.
        double index = std::trunc(static_cast<double>(value.number));
        if (!(index >= 0.0 && index < static_cast<double>(image->animations.count)))
            return;
        HoAnimatedImage::Animation* chosen = image->animations.items[static_cast<int>(index)];
        for (HoAnimatedImage::Animation* restarted : {image->currentAnimation, chosen}) {
            if (restarted != nullptr) {
                restarted->frameIndex = 0;
                restarted->finished = false;
            }
        }
        image->currentAnimation = chosen;
    } else if (value.isText()) {
        image->selectAnimation(value.text);
    }
}

void ESceneElement::advanceAnimation()
{
    // Both are taken before the step, to tell afterwards whether an animation ended or a loop was
    // passed in this call.
    bool wasRunning = animationActive;
    float before = currentTime;
    if (active.isNumber() && roundToInt(active.number) > 0) {
        // The shader's time stands still with the element's.
        if (shader != nullptr)
            shader->update(0.01f);
        if (animateFrom > animateTo) {
            // From 100 to 0 at speed 30 the time goes 70, 40, 10 and then 0, where -20 is clamped.
            // Later ticks step and clamp again, so the time stays at the end.
            currentTime -= animationSpeed;
            if (currentTime <= static_cast<float>(animateTo)) {
                currentTime = static_cast<float>(animateTo);
                animationActive = false;
            }
        } else {
            currentTime += animationSpeed;
            // From 0 or later the time runs on (the tracks wrap it); from a
            // negative start it stops at the end.
            if (animateFrom >= 0) {
                // The flag falls on the first active tick, so the end closure is queued in this
                // same call.
                animationActive = false;
            } else if (currentTime >= static_cast<float>(animateTo)) {
                currentTime = static_cast<float>(animateTo);
                animationActive = false;
            }
        }
        advanceSpine();
    }
    // A moved time is a change: the scene applies this element's tracks in
    // its changed-only pass. A bounded animation counts even when its keys
    // all lie at or before 0 (a curve laid by a script does).
    if (currentTime != before && (trackEndTime > 0 || wasRunning))
        changed = true;

    if (scriptEvents.count > 0) {
        int32_t frame = roundToInt(currentTime);
        if (trackEndTime > 0 && currentTime >= 0.0f)
            frame %= trackEndTime;
        for (EScriptEvent* event : scriptEvents) {
            if (event != nullptr && event->signal != nullptr && event->frame == frame)
                event->signal->fireNext = true;
        }
    }

    if (animationActive)
        return;
    bool loopPassed = false;
    if (afterAnimatePending && trackEndTime > 0) {
        double end = static_cast<double>(trackEndTime);
        loopPassed = std::trunc(before / end) < std::trunc(currentTime / end);
    }
    if (!wasRunning && !loopPassed)
        return;
    queueClosure(animationEndClosure, kBorrowedAnimationEndClosure);
    if (afterAnimatePending) {
        // The request is spent by the first end or loop that comes, and its closure is queued
        // after the end closure.
        afterAnimatePending = false;
        queueClosure(afterAnimateClosure, kBorrowedAfterAnimateClosure);
    }
}
