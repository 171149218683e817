// Wobble and rope effects.
//
//   HoEffectWobble      an endless breathing of the element's width, then its
//                       height, up by an amplitude and back
//   HoEffectWobbleOnce  a damped squash-and-stretch of its scale that dies
//                       away; the scale it had comes back at the end
//   HoEffectRope        the element's image drawn along a rope of point
//                       masses and springs hanging under gravity from the
//                       elements its "rope_control_NN" values name
//
// The wobbles are attached directly (no callbacks, no supersession); an
// element whose a value is 0 pauses its wobble and ends its wobble-once.
// Main thread only: the wobble-once list and the rope's scratch points are
// process-wide.
#pragma once

#include "Core/EArray.h"
#include "SceneObjects/EVector2.h"
#include "SceneObjects/HoBezierCurve.h"
#include "SceneObjects/HoEffect.h"

#include <vector>

class HoEffectWobble : public HoEffect {
public:
    HoEffectWobble(ESceneElement* owner, float speed, float amplitude);
    void tick() override;

    float baseWidth, baseHeight;
    bool shrinking = false;
    float speed, amplitude;
};

class HoEffectWobbleOnce : public HoEffect {
public:
    explicit HoEffectWobbleOnce(ESceneElement* owner);
    ~HoEffectWobbleOnce() override;
    void tick() override;
    // Restores the scale; runs no callback.
    void finish() override;
    // Whether the element has a running wobble-once.
    static bool isRunningOn(const ESceneElement* element);

    float startSx, startSy;
    float phase = 0.0f;
    float amplitudeX = -0.2f, amplitudeY = -0.2f;
    float phaseStep = 10.0f;
    float factor = 1.0f;
    float damping = 0.97f;
    float smoothing = 5.0f;
    float baseSx, baseSy;

protected:
    void releaseOwner() override { release(); }

private:
    void release();
    bool listed_ = true;
};

class HoEffectRope : public HoEffect {
public:
    // A point mass of the simulation.
    struct Mass {
        float mass = 0.5f;
        bool fixed = false;
        float x = 0, y = 0, vx = 0, vy = 0, fx = 0, fy = 0;
    };
    // A spring between masses a and b.
    struct Linker {
        int a = 0, b = 0;
        float constant = 50000.0f;
        float restLength = 0.0f;
        float friction = 0.02f;
    };

    // The first tick settles the rope with kSettleSteps simulation steps of
    // every point mass; the most points keep those steps within
    // kMaxSettleWork (about a tick's time, where 1000 points took ten
    // million steps at once).
    static constexpr int kSettleSteps = 10000;
    static constexpr long long kMaxSettleWork = 1000000;
    static constexpr int kMaxPoints = static_cast<int>(kMaxSettleWork / kSettleSteps);
    // Each sample is drawn every frame.
    static constexpr int kMaxSamples = 100000;
    // The curve through the points costs up to points steps a sample, and
    // each sample about kSampleSteps more of its own; samples are cut to keep
    // samples x (points + kSampleSteps) within kMaxCurveSteps, a few tenths
    // of a millisecond a tick.
    static constexpr long long kSampleSteps = 16;
    static constexpr long long kMaxCurveSteps = 300000;

    // pointCount is taken between 3 and kMaxPoints.
    HoEffectRope(ESceneElement* owner, float length, int pointCount, bool joints);
    void tick() override;
    void render(float opacity) override;
    // One simulation step of dt = 0.002 s.
    void simulate();

    int pointCount;
    float length;
    bool joints;
    std::vector<Mass> masses;
    std::vector<Linker> springs;
    float gravityX = 0.0f, gravityY = 9810.0f;
    float airFriction = 2.0f;
    HoBezierCurve curve;
    EArray<EVector2> samples;
    // The samples "pieces_count" asked for when the curve's cost cut them
    // (0 when not cut).
    int samplesCut = 0;
};
