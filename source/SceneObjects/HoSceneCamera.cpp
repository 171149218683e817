#include "SceneObjects/HoSceneCamera.h"

#include "Core/HoAngleTables.h"
#include "Core/HoConfiguration.h"
#include "Core/HoNameTable.h"
#include "Core/HoScreenMetrics.h"
#include "Gameplay/HoCallOut.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/EVector2.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
// Euler's number as the bounce has always used it, in single precision.
constexpr float kEuler = 2.7182817f;
// Longer parent chains are taken as a loop.
constexpr int kMaxAncestors = 4096;

float numberOf(const EValue* value, float fallback)
{
    return value != nullptr ? value->numberOr(fallback) : fallback;
}

// A divisor that cannot turn the view into infinities or NaN.
bool usableDivisor(float value) { return std::isfinite(value) && value != 0.0f; }

EValue* sceneVariable(HoScene* scene, const char* name)
{
    HoScriptVariable* variable = scene->script != nullptr ? scene->script->getVariable(name) : nullptr;
    return variable != nullptr ? variable->value.get() : nullptr;
}

} // namespace

HoSceneCamera::HoSceneCamera(HoScene* owner) : scene(owner)
{
    resetView();
}

void HoSceneCamera::resetView()
{
    const HoScreenMetrics& screen = screenMetrics();
    zoom = 1.0f;
    zoomCentreX = screen.offsetX + screen.halfWidth;
    zoomCentreY = screen.offsetY + screen.halfHeight;
    bounceX = 0.0f;
    bounceY = 0.0f;
}

// --- Binding ---------------------------------------------------------------------

void HoSceneCamera::bind()
{
    xValue = sceneVariable(scene, "#CAMERA_X");
    yValue = sceneVariable(scene, "#CAMERA_Y");
    scaleValue = sceneVariable(scene, "#CAMERA_SCALE");
    for (EValue* zero : {xValue, yValue}) {
        if (zero != nullptr)
            zero->setNumber(0.0f);
    }
    if (scaleValue != nullptr)
        scaleValue->setNumber(1.0f);

    cameraElement = scene->elements().find(lookupName("CAMERA"));
    const HoConfigurationValue* forceOld =
        HoScriptContextSeam::current().gameSetting(scene->content, "camera.force_old_logic");
    if (forceOld != nullptr && forceOld->switchValue(0) == 1) {
        oldLogic = true;
        return;
    }

    const HoScreenMetrics& screen = screenMetrics();
    if (cameraElement == nullptr) {
        cameraElement = scene->newElement();
        scene->elements().add(cameraElement);
        cameraElement->initFromSceneName(scene, "CAMERA");
        cameraElement->x.setNumber(screen.halfWidth + screen.offsetX);
        cameraElement->y.setNumber(screen.halfHeight + screen.offsetY);
    }
    // The camera covers the whole window, wide margins included.
    cameraElement->width = 2.0f * screen.offsetX + screen.width;
    cameraElement->height = 2.0f * screen.offsetY + screen.height;

    // The helper sits with its top-left corner on the camera's, so that its
    // children keep their screen places whatever the camera does.
    ignoreElement = scene->newElement();
    ignoreElement->initFromSceneName(scene, "CAMERA_IGNORE");
    ignoreElement->parent = cameraElement;
    ignoreElement->parentName = cameraElement->name;
    ignoreElement->width = cameraElement->width;
    ignoreElement->height = cameraElement->height;
    ignoreElement->x.setNumber(-cameraElement->transform.pivotX.numberOr(0.5f) * cameraElement->width);
    ignoreElement->y.setNumber(cameraElement->transform.pivotY.numberOr(0.5f) * cameraElement->height);
    ignoreElement->transform.pivotX.setNumber(0.0f);
    ignoreElement->transform.pivotY.setNumber(0.0f);
    ignoreElement->changed = true;
    scene->elements().add(ignoreElement);
    scene->drawList.add(ignoreElement);
    ignoreElement->placedInDrawList = true;

    if (EValue* value = sceneVariable(scene, "$CAMERA_IGNORE"))
        value->setElement(ignoreElement);
    if (EValue* value = sceneVariable(scene, "$CAMERA"))
        value->setElement(cameraElement);
    // The camera ticks its element itself, ahead of everything it shows.
    scene->drawList.remove(cameraElement);
    cameraElement->placedInDrawList = false;
}

// --- Update ----------------------------------------------------------------------

void HoSceneCamera::update()
{
    if (oldLogic)
        updateElementLogic();
    else
        updateCurrent();
}

void HoSceneCamera::updateCurrent()
{
    ESceneElement* element = cameraElement;
    if (element == nullptr)
        return;
    HoCallOut out(scene->content);
    element->update();
    element->tick();
    element->tickEffects();
    // A callback that rebuilt or unloaded the scene (`goto_clean`) retired
    // this camera with the old elements: the scene's new draw list is its
    // new camera's to hang, from that camera's first update.
    if (out.changed() && scene->camera != this)
        return;
    // Its helper follows the element that was just moved.
    if (ignoreElement != nullptr)
        ignoreElement->changed = true;

    const HoScreenMetrics& screen = screenMetrics();
    ESceneElementTransform& t = element->transform;
    float s = zoom * numberOf(scaleValue, 1.0f);
    float worldScaleX = t.scaleX.numberOr(0.0f) / s;
    float worldScaleY = t.scaleY.numberOr(0.0f) / s;
    // A zero scale (a script's "#CAMERA_SCALE" of 0, or a CAMERA scaled to
    // nothing) would divide the view by zero: the view stays as it was.
    if (!usableDivisor(s) || !usableDivisor(worldScaleX) || !usableDivisor(worldScaleY))
        return;
    if (t.absX.isNumber()) {
        t.absX.setNumber(t.absX.number +
                         (bounceX + zoomCentreX - screen.halfWidth - screen.offsetX + numberOf(xValue, 0.0f)) / s);
    }
    if (t.absY.isNumber()) {
        t.absY.setNumber(t.absY.number +
                         (bounceY + zoomCentreY - screen.halfHeight - screen.offsetY + numberOf(yValue, 0.0f)) / s);
    }
    t.scaleX.setNumber(worldScaleX);
    t.scaleY.setNumber(worldScaleY);

    float absAngle = t.absAngle.numberOr(0.0f);
    positionX = t.absX.numberOr(0.0f);
    positionY = t.absY.numberOr(0.0f);
    inverseScaleX = 1.0f / worldScaleX;
    inverseScaleY = 1.0f / worldScaleY;
    angle = -absAngle;

    // The view centres on the middle of the camera's rectangle, wherever its
    // pivot lies. The pivot's offset is taken at the scale the view is drawn
    // with (the element's scale over "#CAMERA_SCALE" and the transition's
    // zoom): with its size before scaling, a scaled camera would show another
    // rectangle than its own, and at any other scale the children of
    // CAMERA_IGNORE would leave their screen places.
    float radians = absAngle * kDegreesToRadians;
    float cosine = std::cos(radians);
    float sine = std::sin(radians);
    float pivotX = t.pivotX.numberOr(0.5f);
    float pivotY = t.pivotY.numberOr(0.5f);
    if (pivotX != 0.5f || pivotY != 0.5f) {
        float width = element->width * worldScaleX;
        float height = element->height * worldScaleY;
        float g = width * pivotX - width / 2.0f;
        float l = -(height * pivotY - height / 2.0f);
        positionX -= g * cosine - l * sine;
        positionY += l * cosine + g * sine;
    }

    float towardX = screen.halfWidth - positionX;
    float towardY = screen.halfHeight - positionY;
    positionX = (cosine * towardX - sine * towardY) * inverseScaleX;
    positionY = (sine * towardX + cosine * towardY) * inverseScaleX;
    viewX = positionX;
    viewY = positionY;
    viewAngle = -absAngle;
    viewZoom = inverseScaleX;

    updateViewRect();

    if (reparentPending) {
        reparentPending = false;
        hangIgnoringElements();
    }
}

// The rectangle culling keeps: what the view draws, so that nothing shown is
// left out. The window with its wide margins (the CAMERA element's area) is
// taken back through the view into the scene; its bounding box is kept. The
// CAMERA element's own rectangle is that area only while "#CAMERA_SCALE" and
// the transition zoom are 1: zoomed out, the view shows more around it.
void HoSceneCamera::updateViewRect()
{
    if (!usableDivisor(viewZoom) || !std::isfinite(viewX) || !std::isfinite(viewY))
        return;
    const HoScreenMetrics& screen = screenMetrics();
    const float radians = viewAngle * kDegreesToRadians;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    const float right = 2.0f * screen.offsetX + screen.width;
    const float bottom = 2.0f * screen.offsetY + screen.height;
    const float window[4][2] = {{0.0f, 0.0f}, {right, 0.0f}, {right, bottom}, {0.0f, bottom}};
    for (int i = 0; i < 4; ++i) {
        // A screen point q shows the scene point C + R(-angle) (q - O - T) / zoom.
        const float u = (window[i][0] - screen.halfWidth - screen.offsetX - viewX) / viewZoom;
        const float v = (window[i][1] - screen.halfHeight - screen.offsetY - viewY) / viewZoom;
        const float x = screen.halfWidth + cosine * u - sine * v;
        const float y = screen.halfHeight + sine * u + cosine * v;
        viewRect[0] = i == 0 ? x : std::min(viewRect[0], x);
        viewRect[1] = i == 0 ? x : std::max(viewRect[1], x);
        viewRect[2] = i == 0 ? y : std::min(viewRect[2], y);
        viewRect[3] = i == 0 ? y : std::max(viewRect[3], y);
    }
}

void HoSceneCamera::hangIgnoringElements()
{
    if (ignoreElement == nullptr)
        return;
    // Copied first: raising an element reorders the draw list.
    EArray<ESceneElement*> ignoring;
    for (ESceneElement* element : scene->drawList) {
        if (element != ignoreElement && element != cameraElement && element->ignoreCamera.numberOr(0.0f) != 0.0f)
            ignoring.add(element);
    }
    for (ESceneElement* element : ignoring) {
        // The climb stops at the scene's border: an element linked to
        // another scene's follows that element, which this camera leaves
        // alone (that scene draws and ticks it, and may let it go).
        ESceneElement* top = element;
        for (int hops = 0; top->parent != nullptr && top->parent != ignoreElement && top->parent->scene == scene &&
                           hops < kMaxAncestors;
             ++hops)
            top = top->parent;
        if (top->parent == ignoreElement || top == cameraElement ||
            (top->parent != nullptr && top->parent->scene != scene))
            continue;
        top->parent = ignoreElement;
        top->parentName = ignoreElement->name;
        top->changed = true;
        // Children update after their parent, or they would trail the camera
        // by one tick.
        scene->raiseElement(top);
    }
}

void HoSceneCamera::updateElementLogic()
{
    const HoScreenMetrics& screen = screenMetrics();
    viewX = 0.0f;
    viewY = 0.0f;
    viewZoom = 1.0f;
    viewAngle = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    ESceneElement* element = cameraElement;
    if (element != nullptr && element->visible) {
        float worldScale = element->transform.scaleX.numberOr(0.0f);
        // A camera scaled to nothing shows the scene unzoomed rather than
        // dividing by zero.
        float k = usableDivisor(worldScale) ? 1.0f / worldScale : 1.0f;
        viewX = -(element->cx.numberOr(0.0f) - screen.halfWidth) * k;
        viewY = -(element->cy.numberOr(0.0f) - screen.halfHeight) * k;
        viewZoom = k;
        viewAngle = element->angle.numberOr(0.0f);
        left = screen.offsetX;
        top = screen.offsetY;
    }
    float s = numberOf(scaleValue, 0.0f);
    float z = zoom;
    viewX = (screen.halfWidth - zoomCentreX) + (s * viewX - numberOf(xValue, 0.0f) + bounceX) * z + left;
    viewY = (s * viewY - numberOf(yValue, 0.0f) + bounceY) * z + (screen.halfHeight - zoomCentreY) + top;
    viewZoom = s * viewZoom * z;
}

// --- Mapping -----------------------------------------------------------------------

void HoSceneCamera::screenToScene(EVector2& point) const
{
    const HoScreenMetrics& screen = screenMetrics();
    float x = point.x;
    float y = point.y;
    if (!oldLogic) {
        float e = x - (screen.halfWidth + screen.offsetX) - positionX;
        float f = y - (screen.halfHeight + screen.offsetY) - positionY;
        float radians = angle * kDegreesToRadians;
        float cosine = std::cos(radians);
        float sine = std::sin(radians);
        // Before the first update the scales are still 0: the mapping is
        // then the plain one instead of a division by zero.
        float scaleX = usableDivisor(inverseScaleX) ? inverseScaleX : 1.0f;
        float scaleY = usableDivisor(inverseScaleY) ? inverseScaleY : 1.0f;
        point.x = screen.halfWidth + (e * cosine - f * sine) / scaleX;
        point.y = screen.halfHeight + (f * cosine + e * sine) / scaleY;
        return;
    }

    x -= screen.offsetX;
    y -= screen.offsetY;
    ESceneElement* element = cameraElement;
    if (element != nullptr && element->visible) {
        float h = element->transform.scaleX.numberOr(0.0f);
        float radians = -element->angle.numberOr(0.0f) * kDegreesToRadians;
        float sine = std::sin(radians);
        float cosine = std::cos(radians);
        float o = (y - screen.halfHeight) * h + (element->cy.numberOr(0.0f) + screen.offsetY) - screen.halfHeight;
        float p = (x - screen.halfWidth) * h + (element->cx.numberOr(0.0f) + screen.offsetX) - screen.halfWidth;
        x = o * sine + p * cosine + screen.halfWidth;
        y = screen.halfHeight + o * cosine - p * sine;
    }
    if (zoom != 1.0f && usableDivisor(zoom)) {
        float g = 1.0f / zoom;
        x = (zoomCentreX - screen.halfWidth) * g + screen.halfWidth + (x - screen.halfWidth) * g - screen.offsetX;
        y = (zoomCentreY - screen.halfHeight) * g + screen.halfHeight + (y - screen.halfHeight) * g - screen.offsetY;
    }
    point.x = x;
    point.y = y;
}

void HoSceneCamera::pickToScene(float x, float y, bool elementIgnoresCamera, float& sceneX, float& sceneY) const
{
    if (!oldLogic) {
        EVector2 point{x, y};
        screenToScene(point);
        sceneX = point.x;
        sceneY = point.y;
        return;
    }
    sceneX = x;
    sceneY = y;
    if (elementIgnoresCamera)
        return;
    const HoScreenMetrics& screen = screenMetrics();
    float halfWidth = screen.halfWidth;
    float halfHeight = screen.halfHeight;
    ESceneElement* element = cameraElement;
    if (element != nullptr && element->visible) {
        float turn = -element->angle.numberOr(0.0f);
        float s = tableSin(turn);
        float c = tableCos(turn);
        float k = element->transform.scaleX.numberOr(0.0f);
        float cameraX = element->cx.numberOr(0.0f) + (x - halfWidth) * k - halfWidth;
        float cameraY = element->cy.numberOr(0.0f) + (y - halfHeight) * k - halfHeight;
        sceneX = cameraX * c + cameraY * s + halfWidth;
        sceneY = cameraY * c - cameraX * s + halfHeight;
        return;
    }
    if (!usableDivisor(zoom))
        return;
    float z = 1.0f / zoom;
    sceneX = (zoomCentreX - halfWidth) * z + halfWidth + (x - halfWidth) * z;
    sceneY = (zoomCentreY - halfHeight) * z + halfHeight + (y - halfHeight) * z;
}

bool HoSceneCamera::isQuadVisible(const float corners[8]) const
{
    float minX = std::min({corners[0], corners[2], corners[4], corners[6]});
    float maxX = std::max({corners[0], corners[2], corners[4], corners[6]});
    float minY = std::min({corners[1], corners[3], corners[5], corners[7]});
    float maxY = std::max({corners[1], corners[3], corners[5], corners[7]});
    return minX <= viewRect[1] && maxX >= viewRect[0] && minY <= viewRect[3] && maxY >= viewRect[2];
}

// --- Bounce ------------------------------------------------------------------------

void HoSceneCamera::updateBounce(float t)
{
    HoCameraBounceSettings settings;
    if (scene->content != nullptr)
        settings = scene->content->cameraBounce();
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    if (settings.yFrequency != 0.0f && settings.yAmplitude != 0.0f) {
        bounceY = numberOf(yValue, 0.0f) - std::fabs(std::sin(kTurn * settings.yFrequency * t)) *
                                               settings.yAmplitude * std::pow(kEuler, -settings.yDecay * t);
    }
    if (settings.xFrequency != 0.0f && settings.xAmplitude != 0.0f) {
        bounceX = numberOf(xValue, 0.0f) -
                  std::pow(kEuler, -settings.xDecay * t) * settings.xAmplitude * std::cos(kTurn * settings.xFrequency * t);
    }
}
