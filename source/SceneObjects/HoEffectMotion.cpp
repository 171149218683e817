// Move, rotate, rotate-to, rotate-around, tick and stretch effects.
#include "SceneObjects/HoEffectMotion.h"

#include "Core/HoTextureBatch.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "Script/EValue.h"

#include <cmath>

namespace {

// Moves and turns elements tick by tick, drives single script numbers, and draws an element as a
// chain of tiles between two anchors. The constructors work out an end state with a curve or step,
// and the position and angle ticks call baseTick() before writing through holdPosition() or
// holdAngle(). HoEffectTick writes its number first and calls baseTick() last, while
// HoEffectStretch does its work in render(). The divisions by duration minus tickCount need the
// two to differ, so the order around baseTick() matters.
constexpr float kDegreesToRadians = 0.0055555557f * 3.1415927f;

// A script value that is not a number reads as 0, so the arithmetic below needs no type checks of
// its own.
float numberOf(const EValue& value) { return value.isNumber() ? value.number : 0.0f; }

void holdPosition(ESceneElement* element, float x, float y)
{
    element->holdPosition = true;
    element->x.setNumber(x);
    element->y.setNumber(y);
    element->heldX = x;
    element->heldY = y;
    element->changed = true;
}

// Unlike holdPosition(), this does not write the element's own angle. The rotate ticks read
// owner->angle back, so their progress depends on the held angle having reached it by the next
// tick.
void holdAngle(ESceneElement* element, float angle)
{
    element->holdAngle = true;
    element->heldAngle = angle;
    element->changed = true;
}

} // namespace

// --- Move ----------------------------------------------------------------------------------

HoEffectMove::HoEffectMove(ESceneElement* owner, float targetX, float targetY, float offset, float seconds)
    : HoEffect(owner, kMove)
{
    duration = secondsToTicks(seconds);
    startX = numberOf(owner->x);
    startY = numberOf(owner->y);
    endX = targetX;
    endY = targetY;
    const float dx = startX - endX, dy = startY - endY;
    const float half = std::sqrt(dx * dx + dy * dy) / 2.0f;
    // The y difference is taken with up as positive, which is why py below subtracts the sine.
    const float a1 = std::atan2(dy, -dx);
    const float a2 = std::atan2(offset, half);
    const float r = std::sqrt(half * half + offset * offset);
    const float px = startX + r * std::cos(a1 + a2);
    const float py = startY - r * std::sin(a1 + a2);
    // Puts the control point where the curve passes through (px, py) at half time. From (0, 0) to
    // (100, 0) with offset 20, that point is (50, -20) and the control point (50, -40). Offset 0
    // gives a straight line.
    controlX = 2.0f * px - (startX + endX) / 2.0f;
    controlY = 2.0f * py - (startY + endY) / 2.0f;
}

void HoEffectMove::tick()
{
    // The result is not used as an early exit: on the tick that sets done, the exact end point
    // must still be held.
    baseTick();
    if (removed)
        return;
    float x = endX, y = endY;
    if (!done) {
        const float t = static_cast<float>(tickCount) / static_cast<float>(duration);
        // Blends start to control, then control to end, then those two results. With the control
        // point (50, -40) above, t = 0.25 gives (25, -15).
        const float qx = (controlX - startX) * t + startX;
        const float qy = (controlY - startY) * t + startY;
        x = ((endX - controlX) * t + controlX - qx) * t + qx;
        y = ((endY - controlY) * t + controlY - qy) * t + qy;
    }
    holdPosition(owner, x, y);
}

// --- Rotate --------------------------------------------------------------------------------

HoEffectRotate::HoEffectRotate(ESceneElement* owner, float delta, float seconds) : HoEffect(owner, kRotate)
{
    // Not wrapped into one turn, so a delta of 720 really turns twice.
    target = numberOf(owner->angle) + delta;
    duration = secondsToTicks(seconds);
}

void HoEffectRotate::tick()
{
    if (!baseTick())
        return;
    const float angle = numberOf(owner->angle);
    // Takes an equal share of what is left, from the angle as it now stands. With 30 degrees and
    // three ticks left the step is 10; with one tick left it is the whole rest.
    holdAngle(owner, angle + (target - angle) / static_cast<float>(duration - tickCount));
}

// --- Rotate to -----------------------------------------------------------------------------

float HoEffectRotateTo::normalise(float angle)
{
    // fmod of an infinity is NaN, which would then spread into the held angle.
    if (!std::isfinite(angle))
        return 0.0f;
    float result = std::fmod(angle, 360.0f);
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 here.
    if (result < 0.0f)
        result += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which must count as 0 to keep the
    // range half open.
    return result >= 360.0f ? 0.0f : result;
}

HoEffectRotateTo::HoEffectRotateTo(ESceneElement* owner, bool turnDecreasing, float targetAngle, float seconds)
    : HoEffect(owner, kRotate), target(normalise(targetAngle)), decreasing(turnDecreasing)
{
    duration = secondsToTicks(seconds);
}

void HoEffectRotateTo::tick()
{
    if (!baseTick())
        return;
    const float angle = numberOf(owner->angle);
    // Only the distance is measured on the wrapped angle. The step goes onto the unwrapped one, so
    // the element does not jump when it crosses 0. Increasing from 350 to 10 leaves 360 - 350 + 10
    // = 20.
    const float e = normalise(angle);
    float remaining;
    if (!decreasing)
        remaining = e <= target ? target - e : 360.0f - e + target;
    else
        remaining = e > target ? e - target : 360.0f - target + e;
    // When decreasing and already on the target, the sum above is 360; this makes it 0 instead of
    // a full extra turn.
    remaining = normalise(remaining);
    const float step = remaining == 0.0f ? 0.0f : remaining / static_cast<float>(duration - tickCount);
    holdAngle(owner, decreasing ? angle - step : angle + step);
}

// --- Rotate around -------------------------------------------------------------------------

HoEffectRotateAround::HoEffectRotateAround(float cx, float cy, ESceneElement* owner, float angle, float turn,
                                           float seconds)
    : HoEffect(owner, kRotateAround), centreX(cx), centreY(cy), turnItself(turn)
{
    duration = secondsToTicks(seconds);
    // With no time the orbit ends on its first tick at its end point; the
    // step is then never used, and must not divide by zero.
    step = duration > 0 ? angle / static_cast<float>(duration) : angle;
    stepSin = std::sin(step * kDegreesToRadians);
    stepCos = std::cos(step * kDegreesToRadians);
    const float s = std::sin(angle * kDegreesToRadians), c = std::cos(angle * kDegreesToRadians);
    const float dx = numberOf(owner->x) - cx, dy = numberOf(owner->y) - cy;
    // The end point is rotated once from the start by the whole angle, so rounding gathered over
    // the small steps does not reach it. An owner at (10, 0) around (0, 0) with angle 90 ends at
    // (0, 10).
    finalX = c * dx - s * dy + cx;
    finalY = c * dy + s * dx + cy;
    remaining = angle;
    positive = angle > 0.0f;
    if (turnItself == 1.0f) {
        // The element's own angle runs against the sign of the orbit angle, here and in each tick.
        finalAngle = numberOf(owner->angle) - angle;
        owner->heldAngle = finalAngle;
    }
}

void HoEffectRotateAround::tick()
{
    baseTick();
    if (removed)
        return;
    const bool turns = turnItself == 1.0f;
    owner->holdPosition = true;
    if (turns)
        owner->holdAngle = true;
    if (done) {
        holdPosition(owner, finalX, finalY);
        if (turns)
            holdAngle(owner, finalAngle);
        return;
    }
    const float dx = numberOf(owner->x) - centreX, dy = numberOf(owner->y) - centreY;
    holdPosition(owner, stepCos * dx - stepSin * dy + centreX, stepCos * dy + stepSin * dx + centreY);
    if (turns)
        holdAngle(owner, numberOf(owner->angle) - step);
    remaining -= step;
    // The sign of the orbit decides which side of 0 counts as finished. An angle of 0 is not
    // positive and ends after its first step.
    if (positive ? remaining <= 0.0f : remaining >= 0.0f)
        done = true;
}

// --- Tick ----------------------------------------------------------------------------------

HoEffectTick::HoEffectTick(ESceneElement* owner, EValue* valueSlot, float targetNumber, float seconds)
    : HoEffect(owner, kTick), slot(valueSlot), target(targetNumber)
{
    duration = secondsToTicks(seconds > 0.0f ? seconds : 0.01f);
}

void HoEffectTick::tick()
{
    if (slot == nullptr || !slot->isNumber()) {
        done = true;
        return;
    }
    // Runs before baseTick(), and the test keeps the divisor at 1 or more. From 0 to 100 in four
    // ticks the slot holds 25, 50, 75, 100.
    if (!done && tickCount < duration) {
        const float v = slot->number;
        slot->setNumber(v + (target - v) / static_cast<float>(duration - tickCount));
    }
    baseTick();
}

void HoEffectTick::supersede(HoEffect* other)
{
    // Two tick effects on one slot would pull it toward different targets, so the other one ends.
    // The type code is compared first because the cast is valid only for a HoEffectTick.
    if (other != nullptr && other->typeCode == typeCode && static_cast<HoEffectTick*>(other)->slot == slot)
        other->done = true;
}

// --- Stretch -------------------------------------------------------------------------------

void HoEffectTick::forEachOwnReference(const HoHeldReferenceVisit& visit)
{
    if (slot != nullptr)
        visit(HoHeldReference::kValue, slot, [this] {
            // Cleared so that a later tick() finds null and does not write to a value that is
            // gone.
            slot = nullptr;
            done = true;
        });
}

HoEffectStretch::HoEffectStretch(ESceneElement* owner, ESceneElement* a, ESceneElement* b)
    : HoEffect(owner, kStretch), anchorA(a), anchorB(b)
{
    duration = kEndless;
    drawsOwner = true;
    if (owner == nullptr || a == nullptr || b == nullptr) {
        done = true;
        return;
    }
    owner->currentEffect = this;
    // render() places each tile by its centre, so the pivot has to be the middle of the image.
    owner->transform.pivotX.setNumber(0.5f);
    owner->transform.pivotY.setNumber(0.5f);
}

void HoEffectStretch::forEachOwnReference(const HoHeldReferenceVisit& visit)
{
    // Either anchor going ends the stretch: it is drawn between both.
    for (HoKept<ESceneElement>* anchor : {&anchorA, &anchorB}) {
        if (*anchor != nullptr)
            visit(HoHeldReference::kElement, *anchor, [this, anchor] {
                *anchor = nullptr;
                done = true;
            });
    }
}

int HoEffectStretch::tileCount(float distance, float step, float& cutFraction)
{
    cutFraction = 0.0f;
    // Written as negated comparisons so that NaN is refused as well.
    if (!(step > 0.0f) || !(distance >= 0.0f))
        return 0;
    const float tiles = distance / step;
    // Infinite distances and steps give no number of tiles at all.
    if (std::isnan(tiles))
        return 0;
    // Capped before the cast, since converting a float too large for int is undefined. A distance
    // of 250 with step 100 gives 2 whole tiles and a cut of 0.5.
    const int whole = tiles >= static_cast<float>(kMaxTiles) ? kMaxTiles : static_cast<int>(tiles);
    const float remainder = std::fmod(distance, step);
    if (remainder > 0.0f)
        cutFraction = remainder / step;
    return whole;
}

void HoEffectStretch::render(float opacity)
{
    if (done || owner == nullptr || owner->renderable == nullptr || owner->renderable->getGraphic() == nullptr ||
        anchorA == nullptr || anchorB == nullptr)
        return;
    // Tile centres sit two units closer than the scaled height. A scaled height of 2 or less
    // therefore draws nothing.
    const float step = numberOf(owner->sy) * owner->height - 2.0f;
    if (!(step > 0.0f) || !(numberOf(owner->sx) * owner->width > 0.0f))
        return;
    const float dx = numberOf(anchorB->transform.absX) - numberOf(anchorA->transform.absX);
    const float dy = numberOf(anchorB->transform.absY) - numberOf(anchorA->transform.absY);
    const float distance = std::sqrt(dx * dx + dy * dy);
    float cut = 0.0f;
    const int n = tileCount(distance, step, cut);
    const float line = std::atan2(dy, dx);
    const float stepX = std::cos(line) * step, stepY = std::sin(line) * step;
    float centreX = numberOf(anchorA->transform.absX) + stepX / 2.0f;
    float centreY = numberOf(anchorA->transform.absY) + stepY / 2.0f;

    // The tiles are drawn by moving the owner's world transform; the
    // element's own placement comes back afterwards.
    ESceneElementTransform& t = owner->transform;
    // Saved as whole values, so one that was not a number comes back unchanged.
    const EValue savedX = t.absX, savedY = t.absY, savedAngle = t.absAngle;
    // Lays the image's height along the line: a line along +x gives 90, one along +y gives 0.
    t.absAngle.setNumber(90.0f - line / kDegreesToRadians);
    float frame[4];
    ownerFrameRect(frame);
    const float alpha = numberOf(owner->alpha) * opacity;

    HoTextureBatch::flush();
    float corners[8];
    for (int i = 0; i < n; ++i) {
        t.absX.setNumber(centreX);
        t.absY.setNumber(centreY);
        t.corners(corners);
        owner->drawImage(owner->renderable, alpha, corners, frame);
        centreX += stepX;
        centreY += stepY;
    }
    if (cut > 0.0f) {
        t.absX.setNumber(centreX);
        t.absY.setNumber(centreY);
        t.corners(corners);
        // The far corners come in toward the near ones, and the source's
        // bottom up by the same fraction.
        corners[4] = corners[2] + (corners[4] - corners[2]) * cut;
        corners[5] = corners[3] + (corners[5] - corners[3]) * cut;
        corners[6] = corners[0] + (corners[6] - corners[0]) * cut;
        corners[7] = corners[1] + (corners[7] - corners[1]) * cut;
        // With cut 0.5, a frame from 0 to 64 is read only down to 32, matching the shortened
        // corners so the image is not squeezed.
        float cutFrame[4] = {frame[0], frame[1], frame[2], frame[1] + (frame[3] - frame[1]) * cut};
        owner->drawImage(owner->renderable, alpha, corners, cutFrame);
    }
    HoTextureBatch::flush();
    t.absX = savedX;
    t.absY = savedY;
    t.absAngle = savedAngle;
}
