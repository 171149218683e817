// Element text: where an element's text box lies, which transform it is
// drawn under, and which of the engine's text operations draws it.
//
// The box is the element's turned-off rectangle (w x h about its pivot)
// moved by text_offset_x/y; a centred style centres the lines vertically on
// the pivot's row, otherwise they start at the rectangle's top. Lines are
// centred horizontally in the box. Scaled text (and text under the camera
// element, which must keep its size on the screen) is drawn under a scale
// about the pivot, so its box is measured in unscaled units.
#include "Game/StrovaElementText.h"

#include "Core/ETextEncoding.h"
#include "Core/HoMath.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Kit/KTrueText.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"

#include <cmath>

namespace {

// Below this an angle counts as none: no rotation is pushed.
constexpr float kMinimumTextAngle = 0.01f;

// Sets the font's line spacing for one element's text and puts the font's
// own back afterwards, whichever way the drawing ends.
class LineSpacingScope {
public:
    LineSpacingScope(KTrueText* font, const EValue& spacing) : font_(font), saved_(font->getLineSpacing())
    {
        active_ = spacing.isNumber() && std::isfinite(spacing.number);
        if (active_)
            font_->setLineSpacing(spacing.number);
    }
    ~LineSpacingScope()
    {
        if (active_)
            font_->setLineSpacing(saved_);
    }
    LineSpacingScope(const LineSpacingScope&) = delete;
    LineSpacingScope& operator=(const LineSpacingScope&) = delete;

private:
    KTrueText* font_;
    float saved_;
    bool active_ = false;
};

// Pops what one element's text pushed on the engine's transform stack.
class TransformScope {
public:
    explicit TransformScope(Strova& engine) : engine_(engine) {}
    ~TransformScope()
    {
        for (int i = 0; i < pushed_; ++i)
            engine_.popTransform();
    }
    TransformScope(const TransformScope&) = delete;
    TransformScope& operator=(const TransformScope&) = delete;

    void translate(float x, float y) { engine_.pushTranslate(x, y), ++pushed_; }
    void rotate(float angle) { engine_.pushRotate(angle), ++pushed_; }
    void scale(float sx, float sy) { engine_.pushScale(sx, sy), ++pushed_; }

private:
    Strova& engine_;
    int pushed_ = 0;
};

bool isUnderCamera(const ESceneElement* element)
{
    const HoSceneCamera* camera = element->scene != nullptr ? element->scene->camera : nullptr;
    const ESceneElement* cameraElement = camera != nullptr ? camera->cameraElement : nullptr;
    if (cameraElement == nullptr)
        return false;
    // Parent chains come from scene files; the bound keeps a looped one finite.
    int steps = 0;
    for (const ESceneElement* parent = element->parent; parent != nullptr && steps < 1000;
         parent = parent->parent, ++steps) {
        if (parent == cameraElement)
            return true;
    }
    return false;
}

// The text in the font's encoding, or null when the element has none.
const char* elementText(Strova& engine, const ESceneElement* element, int encoding)
{
    if (element->text.isText())
        return convertText(element->text.text, encoding);
    if (element->textKey.isText())
        return engine.getLocalizedText(element->textKey.text, encoding);
    return nullptr;
}

bool isHovered(const ESceneElement* element)
{
    const HoContent* content = element->scene != nullptr ? element->scene->content : nullptr;
    return content != nullptr && content->pointer().hoveredElement == element;
}

} // namespace

void drawElementText(ESceneElement* element, float alpha)
{
    Strova* engine = Strova::instance();
    if (element == nullptr || engine == nullptr)
        return;
    KTrueText* font = engine->getFont(element->fontId);
    if (font == nullptr)
        return;
    const char* text = elementText(*engine, element, font->getDefaultEncoding());
    if (text == nullptr)
        return;

    const ESceneElementTransform& placement = element->transform;
    const float x = placement.absX.numberOr(0.0f), y = placement.absY.numberOr(0.0f);
    const float angle = placement.absAngle.numberOr(0.0f);
    const bool turned = element->textFollowsRotation && std::fabs(angle) > kMinimumTextAngle;
    float width = placement.w.numberOr(0.0f), height = placement.h.numberOr(0.0f);

    LineSpacingScope lineSpacing(font, element->vspace);
    TransformScope transforms(*engine);
    const bool underCamera = isUnderCamera(element);
    if (element->textScaled || underCamera) {
        float sx = placement.scaleX.numberOr(1.0f), sy = placement.scaleY.numberOr(1.0f);
        if (underCamera) {
            const float zoom = element->scene->camera->viewZoom;
            // A camera not yet updated has no zoom: the text keeps its size.
            sx = sy = zoom > 0.0f && std::isfinite(zoom) ? 1.0f / zoom : 1.0f;
        }
        // A text scaled to nothing is invisible; its box could not be
        // measured (division by zero).
        if (!(std::fabs(sx) > 0.0f) || !(std::fabs(sy) > 0.0f) || !std::isfinite(sx) || !std::isfinite(sy))
            return;
        transforms.translate(x, y);
        if (turned)
            transforms.rotate(angle);
        transforms.scale(sx, sy);
        transforms.translate(-x, -y);
        width /= sx;
        height /= sy;
    } else if (turned) {
        transforms.translate(x, y);
        transforms.rotate(angle);
        transforms.translate(-x, -y);
    }

    const float r = element->textColorR.numberOr(1.0f), g = element->textColorG.numberOr(1.0f),
                b = element->textColorB.numberOr(1.0f);
    const ESceneElementHotspot* quadSpot = element->hotspotCount > 0 ? &element->hotspots[0] : nullptr;
    if (element->textFollowsRotation && quadSpot != nullptr && quadSpot->points != nullptr &&
        quadSpot->pointCount == 4) {
        // The hot spot's points are relative to the pivot; the rotation
        // pushed above turns them with the element.
        float corners[8];
        for (int i = 0; i < 4; ++i) {
            corners[i * 2] = quadSpot->points[i].x + x;
            corners[i * 2 + 1] = quadSpot->points[i].y + y;
        }
        font->setColor(r, g, b, alpha);
        engine->drawTextOnQuad(font, text, corners, element->textSpacing, element->textQuadOption);
    } else if (!element->textHiddenBox) {
        const float pivotX = placement.pivotX.numberOr(0.5f), pivotY = placement.pivotY.numberOr(0.5f);
        const float left = element->textOffsetX.numberOr(0.0f) + x - pivotX * width;
        const float right = left + width;
        float top = element->textOffsetY.numberOr(0.0f) + y;
        if (!element->textCentred)
            top -= pivotY * height;

        const int shown = element->charsCount.isNumber() ? roundToInt(element->charsCount.number) : -1;
        const int charCount = shown < 0 ? -1 : shown;
        // A hovered text (or one forced to look hovered) gets an outline of
        // its own colour, darker; otherwise the outline is black.
        const bool hovered =
            isHovered(element) || (element->textHoverForce.isNumber() && element->textHoverForce.number == 1.0f);
        const float outline = hovered ? 0.5f : 0.0f;
        const float outlineAlpha = !element->textOutline && element->textOutlineThickness < 1 ? 0.0f : alpha;
        // The outline flag also goes to the box's word breaking: the flag
        // argument of the box operation, as scene files were made for it.
        if (element->textCentred)
            engine->drawTextBoxCentered(font, text, KTrueText::kAlignCenter, left, right, top, r * outline,
                                        g * outline, b * outline, outlineAlpha, r, g, b, alpha, element->textSpacing,
                                        element->textOutlineThickness, charCount);
        else
            engine->drawTextBoxOutlined(font, text, KTrueText::kAlignCenter, left, right, top, r * outline,
                                        g * outline, b * outline, outlineAlpha, r, g, b, alpha, element->textSpacing,
                                        element->textOutlineThickness, element->textOutline, charCount);
    }
    engine->flushBatch();
}
