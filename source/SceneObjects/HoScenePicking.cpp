// Picking: whether a screen point hits an element (its hot-spot polygons,
// or its rectangle refined by its ".hit" pick mask), loading that mask, and
// the hidden-object operations a click on a pickable element starts: taking
// it into the pointer's hand, giving it back, and collecting or placing a
// found object.
//
// The hit test runs for many elements every tick: it uses the angle tables
// for the element's turn, integer bit access for the mask, and allocates
// nothing.
#include "SceneObjects/ESceneElement.h"

#include "Core/HoAngleTables.h"
#include "Core/HoBuiltinNames.h"
#include "Core/HoKept.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceFile.h"
#include "Core/HoScreenMetrics.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/HoPickMask.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoSceneParts.h"
#include "Script/HoScriptContext.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// An element holds at most this many hot-spot polygons.
constexpr int kMaxPolygons = 100;

bool isNumberOne(const EValue* value) { return value != nullptr && value->isNumber() && value->number == 1.0f; }

// A polygon holds the point when the point lies on the inner side of every
// edge: counter-clockwise on the screen, as the loader orders them. A
// polygon wound the other way holds nothing.
bool polygonHolds(const ESceneElementHotspot& polygon, float x, float y)
{
    const EVector2* p = polygon.points;
    int count = std::min(polygon.pointCount, ESceneElementHotspot::kMaxPoints);
    for (int j = 0; j < count; ++j) {
        float side = (p[j + 1].y - p[j].y) * (x - p[j].x) - (p[j + 1].x - p[j].x) * (y - p[j].y);
        if (!(side >= 0.0f))
            return false;
    }
    return true;
}

// A mask row or column from its scaled coordinate, truncated. A value that
// is no number in range (an element of a vanishing size) gives -1, which the
// hit test reports like any index outside the bits.
int64_t maskCell(float scaled)
{
    return scaled >= 0.0f && scaled < 2147483648.0f ? static_cast<int64_t>(scaled) : -1;
}

} // namespace

// --- Hit test --------------------------------------------------------------------------

bool ESceneElement::hitTest(float x, float y, float* localOut)
{
    // While the player pans a zoom zone, only elements whose hot-spot centre
    // lies on the background can be hit.
    if (scene != nullptr && scene->isZoomZone && scene->script != nullptr) {
        HoScriptVariable* panning = scene->script->findVariable("#e_is_panning");
        if (panning != nullptr && isNumberOne(panning->value)) {
            ESceneElement* background = scene->elements().find(name_BACKGROUND);
            ENamedValue* forceClick = getNamedValue("force_click", false);
            if (background != nullptr && background != this &&
                !(forceClick != nullptr && isNumberOne(&forceClick->value)) &&
                !background->hitTest(cx.numberOr(0.0f), cy.numberOr(0.0f), nullptr))
                return false;
        }
    }

    float sceneX = x;
    float sceneY = y;
    if (scene != nullptr && scene->camera != nullptr)
        scene->camera->pickToScene(x, y, ignoreCamera.numberOr(0.0f) != 0.0f, sceneX, sceneY);

    // Into the element's unturned frame, relative to its pivot; not scaled.
    float turn = -transform.absAngle.numberOr(0.0f);
    float s = tableSin(turn);
    float c = tableCos(turn);
    float dx = sceneX - transform.absX.numberOr(0.0f);
    float dy = sceneY - transform.absY.numberOr(0.0f);
    float localX = dx * c + dy * s;
    float localY = dy * c - dx * s;
    float w = transform.w.numberOr(0.0f);
    float h = transform.h.numberOr(0.0f);
    float boxX = transform.pivotX.numberOr(0.0f) * w + localX;
    float boxY = transform.pivotY.numberOr(0.0f) * h + localY;
    if (localOut != nullptr) {
        localOut[0] = boxX;
        localOut[1] = boxY;
    }

    // Polygons of fewer than three points neither hit nor block.
    bool hasPolygon = false;
    int polygons = hotspots != nullptr ? std::min(hotspotCount, kMaxPolygons) : 0;
    for (int i = 0; i < polygons; ++i) {
        const ESceneElementHotspot& polygon = hotspots[i];
        if (polygon.points == nullptr || polygon.pointCount < 3)
            continue;
        hasPolygon = true;
        if (polygonHolds(polygon, localX, localY))
            return true;
    }
    if (hasPolygon)
        return false;

    bool inside = boxX >= 0.0f && boxX < w && boxY >= 0.0f && boxY < h;
    if (!inside || pickMask == nullptr)
        return inside;
    int64_t row = maskCell(static_cast<float>(pickMaskHeight) / h * boxY);
    int64_t column = maskCell(static_cast<float>(pickMaskWidth) / w * boxX);
    int64_t index = static_cast<int64_t>(pickMaskWidth) * row + column;
    int64_t bitCount = static_cast<int64_t>(pickMaskWidth) * pickMaskHeight;
    if (row >= 0 && column >= 0 && index < bitCount)
        return HoPickMask::bit(pickMask, index);
    std::string text = std::string("Internal error: the pick mask of element ") + (name != nullptr ? name : "") +
                       " in scene " + (scene != nullptr && scene->name != nullptr ? scene->name : "") +
                       " has no bit " + std::to_string(index) + " (" + std::to_string(pickMaskWidth) + " x " +
                       std::to_string(pickMaskHeight) + ")";
    HoMessages::report(text.c_str());
    return false;
}

// --- Pick mask -----------------------------------------------------------------------------

void ESceneElement::loadHitMask()
{
    freeHitMask();
    if (renderable == nullptr || renderable->kind != HoRenderable::kSceneImage)
        return;
    std::string path = HoPickMask::pathFor(renderable->name);
    if (path.empty())
        return;
    HoResourceFile file;
    if (!file.readWholeFile(path.c_str()))
        return;  // no mask: the rectangle decides
    HoPickMask::read(reinterpret_cast<const uint8_t*>(file.data()), static_cast<size_t>(file.size()), path.c_str(),
                     pickMask, pickMaskWidth, pickMaskHeight);
}

void ESceneElement::freeHitMask()
{
    delete[] pickMask;
    pickMask = nullptr;
    pickMaskWidth = 0;
    pickMaskHeight = 0;
}

// --- Hidden-object operations ----------------------------------------------------------

bool ESceneElement::callHiddenObjectFunction(const char* functionName, bool createFoundObject)
{
    if (scene == nullptr || !scene->isHiddenObject || scene->script == nullptr)
        return false;
    HoScriptContext* script = scene->script;
    HoScriptFunction* function = script->functions.find(lookupName(functionName));
    if (function == nullptr || (!function->isDeclared() && function->native == nullptr))
        return false;
    HoScriptVariable* foundObject =
        createFoundObject ? script->getVariable("#ho_found_object") : script->findVariable("#ho_found_object");
    if (foundObject != nullptr && foundObject->value != nullptr)
        foundObject->value->setElement(this);
    function->call(true, nullptr);
    return true;
}

void ESceneElement::clickPickable()
{
    if (hoInfo == nullptr || hoInfo->item == nullptr || !hoInfo->item->shown)
        return;
    if (scene != nullptr && scene->content != nullptr)
        scene->content->setHintIdle(0.0f);
    if (hoInfo->target == nullptr) {
        pick();
        return;
    }
    // Taking it lets go of the held element, whose hooks may take this
    // element's scene away: then there is nothing to take.
    HoKept<ESceneElement> self(this);
    takeInHand();
    if (self != nullptr)
        callHiddenObjectFunction("ho_take", true);
}

void ESceneElement::takeInHand()
{
    HoContent* content = scene != nullptr ? scene->content : nullptr;
    if (content != nullptr && content->useCancel())
        content->setUseCancel(false);
    startFade(false, 5, true, nullptr);
    if (content == nullptr)
        return;
    ESceneElement* held = content->heldElement();
    if (held != nullptr && held != this) {
        // Its hooks (`ho_untake`, `on_untake_element`) may take this
        // element's scene away (a `goto_clean`): it is taken only if it
        // still stands.
        HoKept<ESceneElement> self(this);
        held->releaseFromHand();
        if (self == nullptr)
            return;
    }
    content->setHeldElement(this);
    content->acquireHeldElementImage();
}

void ESceneElement::releaseFromHand()
{
    HoContent* content = scene != nullptr ? scene->content : nullptr;
    if (content != nullptr)
        content->releaseHeldElementImage();
    if (hoInfo != nullptr && hoInfo->item != nullptr) {
        startFade(true, 5, true, nullptr);
        if (content != nullptr)
            content->clearHeldElement();
        callHiddenObjectFunction("ho_untake", true);
        return;
    }
    if (content != nullptr) {
        HoScene* global = content->globalScene();
        HoScriptContext* script = global != nullptr ? global->script : nullptr;
        HoScriptFunction* untake = script != nullptr ? script->functions.find(lookupName("on_untake_element")) : nullptr;
        HoKept<ESceneElement> self(this);
        // Empty before the hook runs: a hook that saves or releases again
        // finds nothing to let go, and one that takes another keeps it.
        content->clearHeldElement();
        if (untake != nullptr && (untake->isDeclared() || untake->native != nullptr))
            untake->call(true, nullptr);
        if (self == nullptr)
            return;  // the hook took its scene away
    }
    startFade(true, 5, true, nullptr);
}

void ESceneElement::pick()
{
    if (hoInfo == nullptr || hoInfo->item == nullptr || hoInfo->found)
        return;
    HoContent* content = scene != nullptr ? scene->content : nullptr;
    hoInfo->foundTriggered = true;

    // Put somewhere rather than collected.
    ESceneElement* target = hoInfo->target;
    if (target != nullptr && target->visible) {
        if (content != nullptr) {
            content->setPlaced(true);
            content->releaseHeldElementImage();
            content->clearHeldElement();
        }
        visible = false;
        changed = true;
        callHiddenObjectFunction("ho_placed", true);
        return;
    }

    hoInfo->found = true;
    if (hoInfo->foundIndex == 0) {
        hoInfo->item->lastFoundIndex += 1;
        hoInfo->foundIndex = hoInfo->item->lastFoundIndex;
    }
    // The picked element plays the disappear animation (the element itself
    // when the scene has no "picked_" companion).
    ESceneElement* linked = hoInfo->picked != nullptr ? hoInfo->picked.get() : this;
    if (linked != nullptr && linked != this)
        linked->startFade(true, 20, true, nullptr);
    if (linked != nullptr && linked->hoInfo != nullptr) {
        HoSceneElementHoInfo& reveal = *linked->hoInfo;
        reveal.disappearing = true;
        reveal.disappearTimer = -70;
        reveal.disappearHeight = 0.0f;
        reveal.disappearMinX = reveal.disappearMinY = 0.0f;
        reveal.disappearMaxX = screenMetrics().width;
        reveal.disappearMaxY = screenMetrics().height;
        savedDepth = linked->z.numberOr(0.0f);
        // In front of everything else of its scene while it reveals.
        HoScene* depthScene = linked->scene != nullptr ? linked->scene : scene;
        float frontDepth = 0.0f;
        if (depthScene != nullptr && depthScene->elements().count > 0)
            frontDepth = depthScene->elements().items[0]->getDepth();
        linked->holdDepth = true;
        linked->heldZ = frontDepth - 1.0f;
        linked->changed = true;
    }
    if (callHiddenObjectFunction("ho_found", false))
        referenced = true;
}

void ESceneElement::resetHoValues()
{
    if (hoInfo == nullptr || hoInfo->disappearType != 1)
        return;
    for (EValue** pair : {&cropX, &cropY}) {
        if (EValue* values = cropPair(*pair)) {
            values[0].setNumber(0.0f);
            values[1].setNumber(1.0f);
        }
    }
}
