// Fading an element in and out, and the element's own tick: the blocking
// waits of its animations and fades, the fade's progress and the position
// of its picture's loop. The effective alpha of a fade is computed by the
// element's update (ESceneElementTransform.cpp).
#include "SceneObjects/ESceneElement.h"

#include "Core/HoMath.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/ESceneElementSwing.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoTextInput.h"

#include <cmath>

void ESceneElement::startFade(bool fadingIn, int32_t ticks, bool nonBlocking, HoScriptClosure* closure)
{
    int32_t elapsed = 0;
    if (isFading()) {
        // The running fade hands its progress on, at the new length.
        elapsed = static_cast<int32_t>(static_cast<int64_t>(ticks) * fadeElapsed / fadeDuration);
        if (closure != fadeEndClosure)
            finishFade();
    }
    fadeElapsed = elapsed;
    fadeDuration = ticks;
    fadeIn = fadingIn;
    fadeNonBlocking = nonBlocking;
    if (fadingIn != visible)
        fadeInFromHidden = true;
    if (fadingIn)
        visible = true;
    dropClosure(fadeEndClosure, kBorrowedFadeEndClosure);
    fadeEndClosure = closure;
    changed = true;
    if (fadeElapsed >= fadeDuration)
        finishFade();
}

void ESceneElement::finishFade()
{
    fadeDuration = 0;
    fadeElapsed = 0;
    if (!fadeIn)
        visible = false;
    changed = true;
    queueClosure(fadeEndClosure, kBorrowedFadeEndClosure);
}

void ESceneElement::tick()
{
    HoContent* content = scene != nullptr ? scene->content : nullptr;
    bool activeNow = active.isNumber() && roundToInt(active.number) > 0;
    if (content != nullptr) {
        // The content's blocking commands wait for these.
        if (activeNow && animationActive && !animationIsEffect)
            content->addBlockingCount();
        if (afterAnimatePending && !afterAnimateIsEffect)
            content->addBlockingCount();
    }

    if (isFading()) {
        ++fadeElapsed;
        changed = true;
        if (fadeElapsed >= fadeDuration)
            finishFade();
        else if (!fadeNonBlocking && content != nullptr)
            content->addBlockingCount();
    }

    // The idle motion ticks before the particles; skeletons, videos and text
    // input after them.
    if (swing != nullptr)
        swing->tick();
    tickParticles();
    updateSpine();
    tickVideo();
    if (textInputOn && textInput != nullptr && !borrows(kBorrowedTextInput))
        textInput->update();

    // Truncated like the frame times; kept inside the int range.
    float time = std::fmax(std::fmin(currentTime, 2.0e9f), -2.0e9f);
    int32_t loopTime = 0;
    if (renderable != nullptr && renderable->getLoopTime(static_cast<int32_t>(time), loopTime))
        currentFrame.setNumber(static_cast<float>(loopTime) * 0.01f);
}
