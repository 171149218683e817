// The smaller objects scenes and elements own or point to, in the least form
// that loading a scene needs: what the scene file stores in them and who
// deletes them. Their behaviour (idle motion, text input, shaders, skeletons,
// frame events, hidden-object picking) is built on top of these
// records; each moves to a file of its own when it grows. The camera, the
// effects and the skeletons have grown into HoSceneCamera.h, HoEffect.h and
// Spine/SpineAnimation.h, which come along for the files that use them.
#pragma once

#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/Spine/SpineAnimation.h"

#include <cstdint>
#include <string>
#include <utility>

class ESceneElement;
class HoScene;
class HoScriptSignal;

// The idle motion of an element (a "D" record): swaying rotation, breathing
// scale, drifting position and pulsing alpha, each with its period,
// amplitude and random switch. Owned by its element.
struct ESceneElementSwing {
    int32_t on = 0;
    float rotationPeriod = 0;      // seconds
    float rotationAmplitude = 0;   // degrees
    int32_t rotationRandom = 0;
    float scalePeriod = 0;         // seconds
    float scaleXAmplitude = 0;     // percent
    float scaleYAmplitude = 0;     // percent
    int32_t scaleRandom = 0;
    int32_t driftEasing = 0;
    float driftPeriod = 0;         // seconds
    float driftXRange = 0;
    float driftYRange = 0;
    int32_t driftXRandom = 0;
    int32_t driftYRandom = 0;
    float alphaPeriod = 0;         // seconds
    float alphaAmplitude = 0;      // percent
    int32_t alphaRandom = 0;
};

// The editable text field of an element named "KUIEdit_...". Owned by its
// element.
class HoTextInput {
public:
    HoTextInput(int characterLimit, bool lettersAndDigitsOnly)
        : limit(characterLimit), lettersAndDigits(lettersAndDigitsOnly)
    {
    }
    virtual ~HoTextInput() = default;

    int limit;
    bool lettersAndDigits;
    bool focused = false;
    std::string text;
};

// A pixel shader drawn over an element (resource name "*.shader"). Owned by
// its element.
class HoShader {
public:
    virtual ~HoShader() = default;
    std::string descriptionPath;  // "data/shaders/<name>.shader"
};

// A frame event of an element: the signal fires when the rounded animation
// time equals the frame.
struct EScriptEvent {
    int32_t frame = 0;
    HoScriptSignal* signal = nullptr;
};

// The hidden-object item an element stands for: whether it can be clicked,
// how many of it were found out of how many, and where its label sits.
struct HoSceneHoItem {
    bool clickable = false;
    int32_t foundCount = 0;
    int32_t totalCount = 0;
    float labelX = 0;
    float labelY = 0;
};

// The hidden-object record of an element, from its scene's pool.
struct HoSceneElementHoInfo {
    bool found = false;
    bool revealRunning = false;
    bool picked = false;
    int32_t kind = 0;
    HoSceneHoItem* item = nullptr;
    int32_t foundOrder = 0;
    ESceneElement* placementTarget = nullptr;
    ESceneElement* targetElement = nullptr;
    ESceneElement* linkedElement = nullptr;
    int32_t revealDelay = 0;
    int32_t revealValues[3] = {};
    float revealExtent[2] = {};
};
