/*
 * Animates one element through four independent channels: angle, position, scale and an alpha
 * offset. The start step must run once before the first tick: it turns seconds into ticks and
 * percent into fractions, captures the element's values as centres and keeps configured copies for
 * later random draws. Each channel then counts up to its period and hands over to its renew
 * function, which prepares the next one. A second start would multiply the periods by 100 again.
 */
#include "SceneObjects/ESceneElementSwing.h"

#include "Kit/Base/KRandom.h"
#include "SceneObjects/ESceneElement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Each call takes one draw from the shared generator, so adding or reordering calls changes what
// later ones get. Nothing needs low to be the smaller bound, so a negative range works too.
float uniform(float low, float high) { return low + ESceneElementSwing::random() * (high - low); }

} // namespace

float ESceneElementSwing::random()
{
    // In double first: a float product could round up to 1.
    return static_cast<float>(static_cast<double>(KRandom::mersenneNext()) / 4294967296.0);
}

// Interpolates along start-control and control-end, then between the two results. With start 0,
// control 10, end -10 and u 0.5, a is 5, b is 0 and the point is 2.5.
void ESceneElementSwing::drift(float u)
{
    for (int axis = 0; axis < 2; ++axis) {
        float a = driftStart[axis] + (driftControl[axis] - driftStart[axis]) * u;
        float b = driftControl[axis] + (driftEnd[axis] - driftControl[axis]) * u;
        driftPoint[axis] = a + (b - a) * u;
    }
}

void ESceneElementSwing::start()
{
    if (on != 1 || element == nullptr)
        return;
    ESceneElement& e = *element;

    if (rotationPeriod > 0.0f) {
        float a0 = e.angle.numberOr(0.0f);
        rotationBase = a0;
        rotationMinimum = a0 - rotationAmplitude;
        rotationMaximum = a0 + rotationAmplitude;
        e.angle.setNumber(a0 - rotationAmplitude);
        rotationUp = false;
        rotationPeriod *= 100.0f;
        // Copied after the conversion, so renewals draw in ticks and one random factor never piles
        // up on another.
        configuredRotationPeriod = rotationPeriod;
        configuredRotationAmplitude = rotationAmplitude;
    }

    driftPeriod *= 100.0f;
    configuredDriftPeriod = driftPeriod;
    driftOrigin[0] = e.x.numberOr(0.0f);
    driftOrigin[1] = e.y.numberOr(0.0f);
    configuredDriftXRange = driftXRange;
    configuredDriftYRange = driftYRange;
    const float ranges[2] = {driftXRange, driftYRange};
    for (int axis = 0; axis < 2; ++axis) {
        float range = uniform(0.5f * ranges[axis], 1.5f * ranges[axis]);
        driftStart[axis] = driftOrigin[axis];
        driftControl[axis] = driftOrigin[axis] + range;
        // newCurve reads this as the previous end, so the loop has to run before the random curves
        // are made below.
        driftEnd[axis] = driftOrigin[axis] - range;
        driftPoint[axis] = driftOrigin[axis] + range / 2.0f;
    }

    float scaleX = e.sx.numberOr(0.0f);
    // Both bases depend on sx alone: when it is 0, sy is not captured either and the bases stay at
    // their defaults.
    if (scaleX != 0.0f) {
        scaleBase[0] = scaleX;
        scaleBase[1] = e.sy.numberOr(0.0f);
    }
    scaleXAmplitude *= 0.01f;
    scaleYAmplitude *= 0.01f;
    configuredScaleXAmplitude = scaleXAmplitude;
    configuredScaleYAmplitude = scaleYAmplitude;
    scalePeriod *= 100.0f;
    configuredScalePeriod = scalePeriod;

    // Stays in percent, unlike the configured scale amplitudes, so draws from it still need the
    // factor 0.01.
    configuredAlphaPercent = alphaAmplitude;
    alphaFraction = alphaAmplitude * 0.01f;
    alphaPeriod *= 100.0f;
    configuredAlphaPeriod = alphaPeriod;
    alphaBase = e.alpha.numberOr(0.0f);
    alphaLow = alphaBase - alphaFraction;

    if (rotationRandom != 0) {
        rotationPeriod = std::floor(uniform(0.8f * configuredRotationPeriod, 1.2f * configuredRotationPeriod));
        // (A / 3, 2A / 3]: the upper end is reached at r = 0.
        rotationAmplitude = 2.0f * configuredRotationAmplitude / 3.0f -
                            random() * configuredRotationAmplitude / 3.0f;
    }
    // One period serves both axes, so randomness on either also changes the pace of the other's
    // fixed wave.
    if (driftXRandom != 0 || driftYRandom != 0)
        driftPeriod = uniform(0.8f * configuredDriftPeriod, configuredDriftPeriod);
    if (driftXRandom != 0)
        newCurve(0, e.x.numberOr(0.0f));
    if (driftYRandom != 0)
        newCurve(1, e.y.numberOr(0.0f));
    if (scaleRandom != 0) {
        float f = uniform(50.0f, 120.0f);
        scaleXAmplitude = configuredScaleXAmplitude * f * 0.01f;
        scaleYAmplitude = configuredScaleYAmplitude * f * 0.01f;
        scalePeriod = uniform(0.8f * configuredScalePeriod, 1.2f * configuredScalePeriod);
    }
    if (alphaRandom != 0) {
        alphaPeriod = uniform(0.8f * configuredAlphaPeriod, 1.2f * configuredAlphaPeriod);
        alphaFraction = random() * configuredAlphaPercent * 0.01f;
    }
}

void ESceneElementSwing::tick()
{
    // A motion that never started holds its fields in seconds and percent;
    // ticking those would throw the element about.
    if (on != 1 || element == nullptr)
        return;
    // The channels write separate values and share only the generator; when several renew in one
    // tick, this order decides which takes the next draws.
    tickRotation();
    tickDrift();
    tickScale();
    tickAlpha();
}

// Each channel moves while its counter is below its period; the tick that
// finds the period reached renews the channel and moves nothing.

void ESceneElementSwing::tickRotation()
{
    if (rotationAmplitude == 0.0f)
        return;
    if (rotationPeriod > static_cast<float>(rotationCounter)) {
        float e = static_cast<float>(++rotationCounter);
        float sign = rotationUp ? 1.0f : -1.0f;
        // The cosine term grows from 0 to 2, so a half swing covers twice the amplitude and is
        // slowest at its ends. Upward from base 10 with amplitude 5 and period 100, e = 50 gives
        // 15 and e = 100 gives 20.
        element->angle.setNumber(rotationBase + sign * (1.0f - std::cos(kPi * e / rotationPeriod)) * rotationAmplitude);
        return;
    }
    rotationCounter = 0;
    renewRotation();
}

void ESceneElementSwing::renewRotation()
{
    float current = element->angle.numberOr(0.0f);
    if (rotationRandom != 0) {
        // Whole ticks let the last step fall exactly on e = period, where the half swing reaches
        // its full width.
        rotationPeriod = std::floor(uniform(0.8f, 1.2f) * configuredRotationPeriod);
        rotationAmplitude = uniform(2.0f / 3.0f, 1.0f) * configuredRotationAmplitude;
        // The next half swing goes the other way, 2 x amplitude from here;
        // it is shortened so that it stays inside that side's limit.
        bool nextUp = !rotationUp;
        float end = current + (nextUp ? 2.0f : -2.0f) * rotationAmplitude;
        // The limits stay those set at start. Going up from 2 with amplitude 6 would end at 14; a
        // limit of 10 cuts the amplitude to (10 - 2) / 2 = 4.
        float limit = nextUp ? rotationMaximum : rotationMinimum;
        if (nextUp ? end > limit : end < limit)
            rotationAmplitude = std::fabs(std::fabs(current) - std::fabs(limit)) / 2.0f;
    }
    rotationUp = !rotationUp;
    rotationBase = current;
}

void ESceneElementSwing::tickDrift()
{
    if (driftXRange == 0.0f && driftYRange == 0.0f)
        return;
    if (driftPeriod > static_cast<float>(driftCounter)) {
        float e = static_cast<float>(++driftCounter);
        // Easing shapes only the random curve. At a quarter of the period u is about 0.15 instead
        // of 0.25; at half it is 0.5 either way.
        float u = driftEasing != 0 ? 1.0f - (0.5f * std::cos(kPi * e / driftPeriod) + 0.5f) : e / driftPeriod;
        if (driftXRandom != 0 || driftYRandom != 0)
            drift(u);
        // A fixed axis makes one full cosine per period: with range 20 it passes the origin at a
        // quarter, stands at -20 at half and ends at +20, where the next period picks up.
        float wave = std::cos(2.0f * kPi * e / driftPeriod);
        element->x.setNumber(driftXRandom != 0 ? driftPoint[0] : driftOrigin[0] + driftXRange * wave);
        element->y.setNumber(driftYRandom != 0 ? driftPoint[1] : driftOrigin[1] + driftYRange * wave);
        return;
    }
    driftCounter = 0;
    renewDrift();
}

void ESceneElementSwing::renewDrift()
{
    if (driftXRandom != 0 || driftYRandom != 0)
        driftPeriod = uniform(0.8f, 1.0f) * configuredDriftPeriod;
    if (driftXRandom != 0)
        newCurve(0, element->x.numberOr(0.0f));
    if (driftYRandom != 0)
        newCurve(1, element->y.numberOr(0.0f));
}

void ESceneElementSwing::newCurve(int axis, float current)
{
    // The reference overwrites the range in use; the draw comes from the configured range, so
    // ranges do not shrink from curve to curve.
    float& range = axis == 0 ? driftXRange : driftYRange;
    range = uniform(0.5f, 1.0f) * (axis == 0 ? configuredDriftXRange : configuredDriftYRange);
    float origin = driftOrigin[axis];
    float previousEnd = driftEnd[axis];
    driftStart[axis] = current;
    // About two times in three the curve first bends back; either way the
    // end turns toward the origin once the element is a range away from it.
    if (std::trunc(random() * 2.95f - 1.0f) <= 0.0f) {
        driftControl[axis] = previousEnd - range / 2.0f;
        // With origin 100 and range 20, a current value of 95 gives 80 > 85, false, so the end is
        // 75; from 85, 80 > 75 holds and the end is 105.
        driftEnd[axis] = origin - range > current - range / 2.0f ? current + range : current - range;
    } else {
        driftControl[axis] = previousEnd + range / 2.0f;
        driftEnd[axis] = current + range / 2.0f > origin + range ? current - range : current + range;
    }
}

void ESceneElementSwing::tickScale()
{
    if (!(scalePeriod > 0.0f))
        return;
    if (scalePeriod > static_cast<float>(scaleCounter)) {
        float e = static_cast<float>(++scaleCounter);
        float wave = std::sin((2.0f * kPi * e + kPi) / scalePeriod);
        // An axis without amplitude is never written, so tracks keep control of it. The clamp
        // stops a large amplitude from making the scale negative.
        if (scaleXAmplitude != 0.0f)
            element->sx.setNumber(std::max(0.0f, wave * scaleXAmplitude + scaleBase[0]));
        if (scaleYAmplitude != 0.0f)
            element->sy.setNumber(std::max(0.0f, wave * scaleYAmplitude + scaleBase[1]));
        return;
    }
    scaleCounter = 0;
    renewScale();
}

void ESceneElementSwing::renewScale()
{
    if (scaleRandom == 0)
        return;
    // One factor for both axes keeps their proportion: at f = 80, amplitudes 0.1 and 0.05 become
    // 0.08 and 0.04.
    float f = uniform(50.0f, 120.0f);
    if (configuredScaleXAmplitude != 0.0f)
        scaleXAmplitude = configuredScaleXAmplitude * f * 0.01f;
    if (configuredScaleYAmplitude != 0.0f)
        scaleYAmplitude = configuredScaleYAmplitude * f * 0.01f;
    scalePeriod = uniform(0.8f, 1.2f) * configuredScalePeriod;
}

void ESceneElementSwing::tickAlpha()
{
    if (!(alphaPeriod > 0.0f))
        return;
    if (alphaPeriod > static_cast<float>(alphaCounter)) {
        float e = static_cast<float>(++alphaCounter);
        // A negative percentage leaves the offset untouched while the counter keeps running.
        if (configuredAlphaPercent >= 0.0f)
            alphaOffset = std::sin((2.0f * kPi * e - kPi / 2.0f) / alphaPeriod) * alphaFraction;
        return;
    }
    alphaCounter = 0;
    renewAlpha();
}

void ESceneElementSwing::renewAlpha()
{
    if (alphaRandom == 0)
        return;
    alphaPeriod = uniform(0.8f, 1.2f) * configuredAlphaPeriod;
    // The draw can fall anywhere from nothing up to the configured strength: 40 percent and a draw
    // of 0.5 give 0.2.
    alphaFraction = random() * configuredAlphaPercent * 0.01f;
    alphaLow = alphaBase - alphaFraction;
}
