// The smaller objects scenes and elements own or point to, in the least form
// that loading a scene needs: what the scene file stores in them and who
// deletes them. Their behaviour (hidden-object picking) is
// built on top of these records (the hidden-object ones are in
// HoSceneHoRecords.h); each moves to a file of its own when it
// grows. The camera, idle motion, text input, shaders, effects, skeletons and
// script frame events have files of their own, which come along for the
// files that use them.
#pragma once

#include "SceneObjects/ESceneElementSwing.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoSceneHoRecords.h"
#include "SceneObjects/HoShader.h"
#include "SceneObjects/HoTextInput.h"
#include "SceneObjects/Spine/SpineAnimation.h"
#include "Script/EScriptEvent.h"

#include <cstdint>
#include <string>
#include <utility>

class ESceneElement;
class HoScene;
class HoScriptSignal;

