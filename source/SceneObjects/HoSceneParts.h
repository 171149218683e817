// The smaller objects scenes and elements own or point to, in the least form
// that loading a scene needs: what the scene file stores in them and who
// deletes them. Their behaviour (frame events, hidden-object picking) is
// built on top of these records; each moves to a file of its own when it
// grows. The camera, idle motion, text input, shaders, effects and skeletons
// have files of their own, which come along for the files that use them.
#pragma once

#include "SceneObjects/ESceneElementSwing.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoShader.h"
#include "SceneObjects/HoTextInput.h"
#include "SceneObjects/Spine/SpineAnimation.h"

#include <cstdint>
#include <string>
#include <utility>

class ESceneElement;
class HoScene;
class HoScriptSignal;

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
