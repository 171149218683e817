// The world transform of an element and its per-tick update: the hover
// highlight, the world transform, pointer parallax and the effective alpha.
//
// With both position flags on (the default) the local x, y are offsets from
// the parent's pivot, scaled by the parent's world scale and turned by its
// angle; an inheriting child's local y axis points up, as the scene files
// write child offsets. With both flags off, x, y are world coordinates and
// only the turn about the parent's pivot applies.
#include "SceneObjects/ESceneElement.h"

#include "Core/HoAngleTables.h"
#include "Core/HoScreenMetrics.h"
#include "SceneObjects/ESceneElementSwing.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoTextInput.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

float numberOf(const EValue& value) { return value.numberOr(0.0f); }

// The pointer may stand this far outside the screen and still steer the
// parallax; shifts this small are not applied.
constexpr float kParallaxMargin = 2.0f;
constexpr float kParallaxDeadZone = 0.1f;

} // namespace

void ESceneElementTransform::corners(float out[8]) const
{
    float angleDegrees = numberOf(absAngle);
    float s = tableSin(angleDegrees);
    float c = tableCos(angleDegrees);
    float width = numberOf(w);
    float height = numberOf(h);
    float px = numberOf(pivotX);
    float py = numberOf(pivotY);
    float left = numberOf(absX) - c * width * px - s * height * py;
    float top = numberOf(absY) - c * height * py + s * width * px;
    out[0] = left;  // top-left
    out[1] = top;
    out[2] = left + c * width;  // top-right
    out[3] = top - s * width;
    out[4] = out[2] + s * height;  // bottom-right
    out[5] = out[3] + c * height;
    out[6] = left + s * height;  // bottom-left
    out[7] = top + c * height;
}

void ESceneElement::updateTransform()
{
    // Values pinned by effects and commands win over the tracks.
    if (holdPosition) {
        x.setNumber(heldX);
        y.setNumber(heldY);
    }
    if (holdDepth)
        z.setNumber(heldZ);
    if (holdColourAlpha) {
        r.setNumber(heldR);
        g.setNumber(heldG);
        b.setNumber(heldB);
        a.setNumber(heldA);
    } else if (holdColour) {
        r.setNumber(heldR);
        g.setNumber(heldG);
        b.setNumber(heldB);
    }
    if (holdAngle)
        angle.setNumber(heldAngle);
    if (holdScaleX)
        sx.setNumber(heldScaleX);
    if (holdScaleY)
        sy.setNumber(heldScaleY);

    float absX = numberOf(x);
    float absY = numberOf(y);
    float scaleX = numberOf(sx);
    float scaleY = numberOf(sy);
    float absAngle = numberOf(angle);
    worldDepth = numberOf(z) + numberOf(offsetZ);

    if (parent != nullptr && parent != this) {
        const ESceneElementTransform& p = parent->transform;
        float parentX = numberOf(p.absX);
        float parentY = numberOf(p.absY);
        float parentAngle = numberOf(p.absAngle);
        float localX = numberOf(p.scaleX) * absX;
        float localY = numberOf(p.scaleY) * absY;
        if (!inherit[kInheritX])
            localX -= parentX;
        if (!inherit[kInheritY])
            localY -= parentY;
        if (inherit[kInheritDepth])
            worldDepth += parent->worldDepth;
        float s = tableSin(parentAngle);
        float c = tableCos(parentAngle);
        float turnedX;
        float turnedY;
        if (!inherit[kInheritX] && !inherit[kInheritY]) {
            turnedX = c * localX + s * localY;
            turnedY = c * localY - s * localX;
        } else {
            turnedX = c * localX - s * localY;
            turnedY = -(s * localX + c * localY);
        }
        if (inherit[kInheritAngle])
            absAngle += parentAngle;
        absX = parentX + turnedX;
        absY = parentY + turnedY;
        if (inherit[kInheritScaleX])
            scaleX *= numberOf(p.scaleX);
        if (inherit[kInheritScaleY])
            scaleY *= numberOf(p.scaleY);
    }

    transform.absX.setNumber(absX);
    transform.absY.setNumber(absY);
    transform.scaleX.setNumber(scaleX);
    transform.scaleY.setNumber(scaleY);
    transform.absAngle.setNumber(absAngle);

    if (scene != nullptr && scene->tickCount == 1) {
        initialAbsX = absX;
        initialAbsY = absY;
        initialAbsAngle = absAngle;
    }
    // The centre offset is neither turned nor scaled with the element.
    cx.setNumber(hotspotCentreX + absX);
    cy.setNumber(hotspotCentreY + absY);
    transform.w.setNumber(width * scaleX);
    transform.h.setNumber(height * scaleY);
}

void ESceneElement::detachFromParent()
{
    if (parent == nullptr)
        return;
    parent = nullptr;
    parentName = nullptr;
    x.setNumber(numberOf(transform.absX));
    y.setNumber(numberOf(transform.absY));
    sx.setNumber(numberOf(transform.scaleX));
    sy.setNumber(numberOf(transform.scaleY));
    angle.setNumber(numberOf(transform.absAngle));
    if (holdPosition) {
        heldX = x.number;
        heldY = y.number;
    }
    if (holdAngle)
        heldAngle = angle.number;
    // The world depth already holds offset_z, which still adds on top of z.
    if (inherit[kInheritDepth]) {
        const float depth = worldDepth - numberOf(offsetZ);
        if (holdDepth)
            heldZ = depth;
        z.setNumber(depth);
    }
    changed = true;
}

void ESceneElement::updateHoverLevel()
{
    if (renderable == nullptr && textInput == nullptr)
        return;
    HoContent* content = scene != nullptr ? scene->content : nullptr;
    if (content == nullptr || content->isBusy())
        return;
    const HoPointerSlots& pointer = content->pointer();
    if (pointer.hoveredElement != this) {
        hoverLevel = std::max(0.0f, hoverLevel - kHoverStep);
        return;
    }
    hoverLevel = std::min(1.0f, hoverLevel + kHoverStep);
    // A press on a text field (hovered and pressed at once) gives it the
    // focus.
    if (textInput != nullptr && pointer.pressedElement == this)
        textInput->focus();
}

void ESceneElement::applyPointerParallax()
{
    HoContent* content = scene != nullptr ? scene->content : nullptr;
    if (content == nullptr || !scene->pointerParallax)
        return;
    // The pointer's offset from the screen centre, -1 .. 1 on each axis; a
    // pointer off the screen leaves the last one.
    const HoScreenMetrics& screen = screenMetrics();
    const float px = content->pointer().x;
    const float py = content->pointer().y;
    if (px >= -kParallaxMargin && px <= screen.width + kParallaxMargin && py >= -kParallaxMargin &&
        py <= screen.height + kParallaxMargin && screen.halfWidth > 0.0f && screen.halfHeight > 0.0f) {
        scene->parallaxX = std::clamp(px / screen.halfWidth - 1.0f, -1.0f, 1.0f);
        scene->parallaxY = std::clamp(py / screen.halfHeight - 1.0f, -1.0f, 1.0f);
    }
    smoothedParallaxX = scene->parallaxX * parallaxSmoothing + (1.0f - parallaxSmoothing) * smoothedParallaxX;
    smoothedParallaxY = scene->parallaxY * parallaxSmoothing + (1.0f - parallaxSmoothing) * smoothedParallaxY;
    // Children follow their parent's shift through their transform.
    if (parent != nullptr && parent != this)
        return;
    const float dx = smoothedParallaxX * parallaxFactor;
    const float dy = smoothedParallaxY * parallaxFactor;
    if (std::fabs(dx) > kParallaxDeadZone && parallaxXOn != 0)
        transform.absX.setNumber(numberOf(transform.absX) - dx);
    if (std::fabs(dy) > kParallaxDeadZone && parallaxYOn != 0)
        transform.absY.setNumber(numberOf(transform.absY) - dy);
}

void ESceneElement::update()
{
    updateHoverLevel();
    if (charsCount.isNumber() && charsCount.number >= 0.0f)
        charsCount.setNumber(charsCount.number + numberOf(charsSpeed));
    updateTransform();
    applyPointerParallax();
    if (!visible) {
        alpha.setNumber(0.0f);
        return;
    }
    float opacity = numberOf(a);
    if (isFading()) {
        // Eased over the fade: a fade-out from full down to nothing, a
        // fade-in of a hidden element from nothing up; a fade-in of an
        // element already shown leaves it as it is.
        float theta = static_cast<float>(fadeElapsed) * std::numbers::pi_v<float> / static_cast<float>(fadeDuration);
        if (!fadeIn)
            opacity *= (std::cos(theta) + 1.0f) / 2.0f;
        else if (fadeInFromHidden)
            opacity *= (1.0f - std::cos(theta)) / 2.0f;
    } else {
        fadeInFromHidden = false;
    }
    float offset = 0.0f;
    if (swing != nullptr && swing->on != 0 && swing->alphaPeriod != 0.0f)
        offset = swing->alphaOffset;
    alpha.setNumber(customAlpha * opacity + offset);
}
