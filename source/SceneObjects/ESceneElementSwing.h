// ESceneElementSwing: the idle motion of an element (a "D" record): a
// swaying rotation, a drifting position, a breathing scale and a pulsing
// alpha, each with its own period and amplitude and, when asked, new random
// values at every period. It makes elements look alive without script work.
//
// The motion writes the element's local values (angle, x, y, sx, sy) itself
// and hands the element an alpha offset that ESceneElement::update adds.
// Tracks of the same values and the motion overwrite each other in tick
// order (tracks first). Random values come from the kit's MT19937.
//
// Owned by one element; a copy of the element has none. Not saved: the
// values it writes are saved as the element's own.
#pragma once

#include <cstdint>

class ESceneElement;

class ESceneElementSwing {
public:
    explicit ESceneElementSwing(ESceneElement* owner = nullptr) : element(owner) {}

    // Once, when the element has finished loading (the record's fields are
    // stored by then). Nothing at all unless `on` is exactly 1.
    void start();
    // Every tick of the element (also while it is hidden); nothing while
    // `on` is 0.
    void tick();
    // The point at u (0..1) of the quadratic drift curve, kept as driftPoint.
    void drift(float u);

    // A draw of the kit's generator in [0, 1).
    static float random();

    // The drift curve: start, control, end and the last point evaluated.
    float driftStart[2] = {};
    float driftControl[2] = {};
    float driftEnd[2] = {};
    float driftPoint[2] = {};
    ESceneElement* element;

    // Ticks elapsed in the current period of each channel.
    int32_t rotationCounter = 0;
    int32_t scaleCounter = 0;
    int32_t driftCounter = 0;
    int32_t alphaCounter = 0;

    float rotationBase = 0;               // where the current half swing began
    float configuredRotationAmplitude = 0;
    float configuredRotationPeriod = 0;   // ticks
    float rotationMinimum = 0;
    float rotationMaximum = 0;
    float driftOrigin[2] = {};
    float configuredDriftXRange = 0;
    float configuredDriftYRange = 0;
    float configuredDriftPeriod = 0;      // ticks
    bool rotationUp = false;
    float scaleBase[2] = {};
    float configuredScaleXAmplitude = 0;  // fractions
    float configuredScaleYAmplitude = 0;
    float configuredScalePeriod = 0;      // ticks
    float alphaBase = 0;
    float configuredAlphaPercent = 0;
    float configuredAlphaPeriod = 0;      // ticks
    float alphaLow = 0;
    float alphaFraction = 0;              // the amplitude in use

    // The record's fields in record order. Periods are read in seconds and
    // become ticks at start; the amplitudes then hold the values in use.
    int32_t on = 0;
    float rotationPeriod = 0;
    float rotationAmplitude = 0;          // degrees
    int32_t rotationRandom = 0;
    float scalePeriod = 0;
    float scaleXAmplitude = 0;            // percent, then a fraction
    float scaleYAmplitude = 0;
    int32_t scaleRandom = 0;
    int32_t driftEasing = 0;
    float driftPeriod = 0;
    float driftXRange = 0;
    float driftYRange = 0;
    int32_t driftXRandom = 0;
    int32_t driftYRandom = 0;
    float alphaPeriod = 0;
    float alphaAmplitude = 0;             // percent
    int32_t alphaRandom = 0;

    float alphaOffset = 0;  // added to the element's alpha by its update

private:
    void tickRotation();
    void tickDrift();
    void tickScale();
    void tickAlpha();
    void renewRotation();
    void renewDrift();
    void renewScale();
    void renewAlpha();
    // A new random curve for one axis (0 x, 1 y) from the element's value.
    void newCurve(int axis, float current);
};
