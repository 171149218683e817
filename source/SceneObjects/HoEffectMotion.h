// Motion effects: where an element is and how it is turned.
//
//   HoEffectMove          a quadratic Bezier move to a point, bent by an offset
//   HoEffectRotate        turns by an angle
//   HoEffectRotateTo      turns to an angle in a chosen direction
//   HoEffectRotateAround  orbits a point, optionally turning itself
//   HoEffectTick          drives any script number toward a target
//   HoEffectStretch       draws the element as a chain of tiles between two
//                         anchor elements
//
// They pin what they drive through the element's held values, so its tracks
// cannot fight them; the hold flags stay set after the effect ends. Times are
// seconds, made ticks by truncation.
#pragma once

#include "SceneObjects/HoEffect.h"

struct EValue;

class HoEffectMove : public HoEffect {
public:
    HoEffectMove(ESceneElement* owner, float targetX, float targetY, float offset, float seconds);
    void tick() override;

    float startX, startY, endX, endY, controlX, controlY;
};

class HoEffectRotate : public HoEffect {
public:
    HoEffectRotate(ESceneElement* owner, float delta, float seconds);
    void tick() override;

    float target;
};

class HoEffectRotateTo : public HoEffect {
public:
    HoEffectRotateTo(ESceneElement* owner, bool decreasing, float targetAngle, float seconds);
    void tick() override;
    // angle brought into 0 (inclusive) to 360 (exclusive).
    static float normalise(float angle);

    float target;
    bool decreasing;
};

class HoEffectRotateAround : public HoEffect {
public:
    HoEffectRotateAround(float centreX, float centreY, ESceneElement* owner, float angle, float turnItself,
                         float seconds);
    void tick() override;

    float centreX, centreY;
    float stepSin, stepCos, step;
    float remaining;
    float finalX, finalY, finalAngle = 0.0f;
    float turnItself;
    bool positive;
};

class HoEffectTick : public HoEffect {
public:
    HoEffectTick(ESceneElement* owner, EValue* valueSlot, float targetNumber, float seconds);
    void tick() override;
    void supersede(HoEffect* other) override;

    HoKept<EValue> slot;
    float target;

protected:
    void forEachOwnReference(const HoHeldReferenceVisit& visit) override;
};

class HoEffectStretch : public HoEffect {
public:
    // The most whole tiles one stretch draws.
    static constexpr int kMaxTiles = 500;

    HoEffectStretch(ESceneElement* owner, ESceneElement* anchorA, ESceneElement* anchorB);
    void render(float opacity) override;

    // The tiles between two points distance apart: whole tiles (at most
    // kMaxTiles) and the fraction of one more cut tile (0 when none).
    static int tileCount(float distance, float step, float& cutFraction);

    HoKept<ESceneElement> anchorA;
    HoKept<ESceneElement> anchorB;

protected:
    void forEachOwnReference(const HoHeldReferenceVisit& visit) override;
};
