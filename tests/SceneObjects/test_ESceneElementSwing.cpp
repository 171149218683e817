// Tests of the idle motion: the on switch, the rotation's half swings, the
// cosine drift, the scale floor and the alpha pulse.
#include "SceneWorld.h"

#include "Kit/Base/KRandom.h"
#include "SceneObjects/ESceneElementSwing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Drives an idle-motion object against a one-element scene and compares the element's values with
// the expected curves. The fixture gives the element known starting values and attaches a
// switched-on swing; each test then sets periods and ranges, calls finishLoading() to start the
// motion, and only then ticks. Ticks go straight to the swing, not through the scene, so nothing
// else moves the element between checks. The expected values correspond to 100 ticks per second.
struct SwingWorld {
    SwingWorld()
    {
        // A fixed seed makes draws from KRandom repeat from run to run.
        KRandom::mersenneSeed(5489);
        element = scene->newElement();
        element->initFromSceneName(scene.get(), "lamp");
        scene->elements().add(element);
        element->angle.setNumber(0.0f);
        element->x.setNumber(100.0f);
        element->y.setNumber(50.0f);
        element->sx.setNumber(1.0f);
        element->sy.setNumber(1.0f);
        element->a.setNumber(1.0f);
        element->alpha.setNumber(1.0f);
        element->visible = true;
        swing = new ESceneElementSwing();
        swing->on = 1;
        element->setSwing(swing);
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            swing->tick();
    }
    float angle() const { return element->angle.number; }

    SceneWorld world;
    // Built from world, so it must stay declared after it; it is also destroyed first.
    std::unique_ptr<HoScene> scene = world.makeScene("room");
    ESceneElement* element;
    ESceneElementSwing* swing;
};

} // namespace

TEST(ESceneElementSwing, OnlyAnOnFieldOfOneStarts)
{
    // Neither the start nor any later tick moves an element whose switch is
    // not exactly 1.
    for (int on : {0, 2}) {
        SwingWorld w;
        w.swing->on = on;
        w.swing->rotationPeriod = 1.0f;
        w.swing->rotationAmplitude = 10.0f;
        w.swing->driftPeriod = 1.0f;
        w.swing->driftXRange = 30.0f;
        w.element->finishLoading();
        // Two and a half periods, so a running motion would show; the exact comparisons demand
        // untouched values.
        w.ticks(250);
        EXPECT_EQ(w.angle(), 0.0f) << on;
        EXPECT_EQ(w.element->x.number, 100.0f) << on;
    }
}

TEST(ESceneElementSwing, RotationSwingsBetweenMinusTwiceTheAmplitudeAndTheStart)
{
    SwingWorld w;
    w.swing->rotationPeriod = 1.0f;
    w.swing->rotationAmplitude = 10.0f;
    w.element->finishLoading();
    // Starting puts the angle at mid-swing, minus one amplitude; the first tick then takes it to
    // about -0.005, near the start of the cosine.
    EXPECT_EQ(w.angle(), -10.0f);
    w.ticks(1);
    EXPECT_NEAR(w.angle(), -(1.0f - std::cos(std::numbers::pi_v<float> / 100.0f)) * 10.0f, 1e-5f);
    w.ticks(99);
    EXPECT_NEAR(w.angle(), -20.0f, 1e-4f);
    w.ticks(1);  // the renewal tick moves nothing
    EXPECT_NEAR(w.angle(), -20.0f, 1e-4f);
    w.ticks(100);
    EXPECT_NEAR(w.angle(), 0.0f, 1e-4f);
    // One renewal tick plus the 100 ticks of the next half swing.
    w.ticks(101);
    EXPECT_NEAR(w.angle(), -20.0f, 1e-4f);
}

TEST(ESceneElementSwing, ZeroAmplitudesAndRangesHoldStill)
{
    SwingWorld w;
    w.swing->rotationPeriod = 1.0f;
    w.swing->driftPeriod = 1.0f;
    w.element->finishLoading();
    // Stops partway through the period, where a nonzero amplitude could not be hidden by a return
    // to the start.
    w.ticks(30);
    EXPECT_EQ(w.angle(), 0.0f);
    EXPECT_EQ(w.element->x.number, 100.0f);
    EXPECT_EQ(w.element->y.number, 50.0f);
}

TEST(ESceneElementSwing, PlainDriftMovesBothAxesOnOneCosine)
{
    SwingWorld w;
    w.swing->driftPeriod = 2.0f;
    w.swing->driftXRange = 30.0f;
    w.swing->driftYRange = 10.0f;
    w.element->finishLoading();
    // The origin is the centre of the drift: x follows 100 + 30 cos, giving 100 - 30 = 70 here and
    // 100 again at three quarters, where the cosine is zero.
    w.ticks(100);  // half a period: the far side
    EXPECT_NEAR(w.element->x.number, 70.0f, 1e-3f);
    EXPECT_NEAR(w.element->y.number, 40.0f, 1e-3f);
    w.ticks(50);
    EXPECT_NEAR(w.element->x.number, 100.0f, 1e-3f);
    EXPECT_NEAR(w.element->y.number, 50.0f, 1e-3f);
}

TEST(ESceneElementSwing, RandomDriftStaysNearItsOrigin)
{
    SwingWorld w;
    w.swing->driftPeriod = 0.5f;
    w.swing->driftXRange = 20.0f;
    w.swing->driftXRandom = 1;
    w.swing->driftEasing = 1;
    w.element->finishLoading();
    // Start values lie outside the reachable range, so the first tick replaces both.
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 5000; ++i) {
        w.ticks(1);
        lowest = std::min(lowest, w.element->x.number);
        highest = std::max(highest, w.element->x.number);
    }
    EXPECT_LT(highest - lowest, 120.0f);
    // Rules out a drift that passes the upper bounds by standing still.
    EXPECT_GT(highest - lowest, 5.0f);
    EXPECT_GT(lowest, 100.0f - 80.0f);
    EXPECT_LT(highest, 100.0f + 80.0f);
}

TEST(ESceneElementSwing, ScaleNeverGoesNegative)
{
    SwingWorld w;
    w.element->sx.setNumber(0.5f);
    w.swing->scalePeriod = 1.0f;
    w.swing->scaleXAmplitude = 200.0f;
    w.element->finishLoading();
    float lowest = 1.0f;
    for (int i = 0; i < 100; ++i) {
        w.ticks(1);
        lowest = std::min(lowest, w.element->sx.number);
    }
    // Exactly zero, not merely near it: the value must be clamped, since this amplitude would
    // carry 0.5 below zero.
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_EQ(w.element->sy.number, 1.0f);  // no y amplitude: left alone
}

TEST(ESceneElementSwing, AlphaPulseOfHalfOverTwoSecondsReachesTheElementAlpha)
{
    SwingWorld w;
    w.swing->alphaPeriod = 2.0f;
    w.swing->alphaAmplitude = 50.0f;
    w.element->finishLoading();
    float lowest = 1.0f, highest = -1.0f;
    // One whole period, so both extremes are met; an amplitude of 50 gives an offset of 0.5.
    for (int i = 0; i < 200; ++i) {
        w.ticks(1);
        lowest = std::min(lowest, w.swing->alphaOffset);
        highest = std::max(highest, w.swing->alphaOffset);
    }
    EXPECT_NEAR(lowest, -0.5f, 1e-3f);
    EXPECT_NEAR(highest, 0.5f, 1e-3f);
    w.ticks(50);  // a quarter into the next period: the top
    EXPECT_NEAR(w.swing->alphaOffset, 0.5f, 1e-3f);
    // Ticks are checked through alphaOffset; after update() the element's alpha is 1 + 0.5, with
    // no cap at 1.
    w.element->update();
    EXPECT_NEAR(w.element->alpha.number, 1.5f, 1e-3f);
}
