// The content's mini scenes: zoom zones, plus scenes, menus and other
// overlays opened over the main scene.
//
// Two stacks hold the open overlays (the top stack for "#layer" 2 and
// above); the last record of a stack is the topmost. Each record animates
// its overlay's opening and closing: every tick it advances its progress,
// zooms and places the overlay's camera (a zoom out of the element that
// opened it toward the screen), sets the overlay's alpha and, for the first
// overlay of the bottom stack, pulls the main scene's camera along. The tick
// makes the topmost overlay active and counts animating records as
// blocking; the renderer draws each with its progress and alpha.
//
// The game's settings steer the animation ("scenes.zoom_zones.*" of
// "data/game.cfg"); the overlay's scene variables override them one by one.
// Main thread only.
#include "Gameplay/HoContent.h"

#include "Core/HoMath.h"
#include "Core/HoScreenMetrics.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContentSettings.h"
#include "Gameplay/HoInventoryItem.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "Script/HoScriptContext.h"

#include <algorithm>
#include <vector>

namespace {

// An overlay whose "#open_time" or "#close_time" was never bound animates
// over half a second.
constexpr int kUnboundAnimationTicks = 50;
constexpr double kTicksPerSecond = 100.0;

// Defaults of the "scenes.zoom_zones.*" settings.
constexpr float kDefaultCameraScale = 1.0f;
constexpr float kDefaultCameraZoom = 1.0f;
constexpr float kDefaultZoomScale = 0.75f;
constexpr float kDefaultMarginBar = 100.0f;
constexpr float kDefaultMarginInventory = 310.0f;
constexpr float kDefaultZoomAlpha = 0.0f;

// The ways an overlay's camera travels while it opens.
enum PositionMode : int {
    kPositionCentred = 0,                  // stays centred on the screen
    kPositionFromOrigin = 1,               // slides from the mirrored origin to the centre
    kPositionAtOrigin = 2,                 // sits at the mirrored origin, no animation
    kPositionInsideMargins = 3,            // slides so its window stays between the bars
    kPositionFromOriginKeepPortraitY = 4,  // as 1, but a portrait game keeps its y
};

bool isNonZeroNumber(const EValue* value) { return value != nullptr && value->isNumber() && value->number != 0.0f; }

float numberOr(const EValue* value, float fallback)
{
    return value != nullptr && value->isNumber() ? value->number : fallback;
}

// A variable of the scene's script, looked up without making it.
const EValue* sceneValue(const HoScene* scene, const char* variableName)
{
    if (scene == nullptr || scene->script == nullptr)
        return nullptr;
    HoScriptVariable* variable = scene->script->findVariable(variableName);
    return variable != nullptr ? variable->value.get() : nullptr;
}

// The ticks of an opening or closing that lasts "seconds" (a scene value):
// half a second when unbound, at least one tick; a value that is not a
// number gives the least.
int animationTicks(const EValue* seconds)
{
    if (seconds == nullptr)
        return kUnboundAnimationTicks;
    int ticks = seconds->isNumber() ? roundToInt(static_cast<double>(seconds->number) * kTicksPerSecond) : 0;
    return std::max(ticks, 1);
}

float clampUnit(float value) { return std::clamp(value, 0.0f, 1.0f); }

EMiniSceneInfo* findRecord(const EArray<EMiniSceneInfo*>& stack, const HoScene* scene)
{
    for (EMiniSceneInfo* record : stack) {
        if (record != nullptr && record->scene == scene)
            return record;
    }
    return nullptr;
}

// Half the size of the element, from its world size.
void halfSizeOf(ESceneElement* element, float& halfWidth, float& halfHeight)
{
    halfWidth = numberOr(&element->transform.w, element->width) * 0.5f;
    halfHeight = numberOr(&element->transform.h, element->height) * 0.5f;
}

bool isPortraitGame(const Strova* engine)
{
    HoGame* game = engine != nullptr && engine->game() != nullptr ? engine->game() : HoGame::instance();
    return game != nullptr && game->info().portraitMode;
}

// Places the overlay's camera (its zoom already set) for progress p, by the
// overlay's "#scene_transition" or the game's positioning mode.
void placeOverlayCamera(const Strova* engine, HoScene* scene, ESceneElement* opener, float p, float originX,
                        float originY)
{
    HoSceneCamera* camera = scene->camera;
    const HoScreenMetrics& screen = screenMetrics();
    const float left = screen.offsetX;
    const float top = screen.offsetY;
    const float width = screen.width;
    const float height = screen.height;
    const float halfWidth = screen.halfWidth;
    const float halfHeight = screen.halfHeight;
    const float zoom = camera->zoom;

    const EValue* modeValue = sceneValue(scene, "#scene_transition");
    int mode = modeValue != nullptr && modeValue->isNumber()
                   ? roundToInt(modeValue->number)
                   : contentsettings::integer(engine, "scenes.zoom_zones.transition", kPositionCentred);
    switch (mode) {
    case kPositionCentred:
        camera->zoomCentreX = (1.0f - zoom) * left + halfWidth;
        camera->zoomCentreY = (1.0f - zoom) * top + halfHeight;
        break;
    case kPositionFromOrigin:
    case kPositionFromOriginKeepPortraitY: {
        float startX = 2.0f * left + width - originX;
        camera->zoomCentreX = originX == 0.0f ? halfWidth + left : (halfWidth + left - startX) * p + startX;
        if (mode == kPositionFromOriginKeepPortraitY && isPortraitGame(engine))
            break;
        float startY = height - originY;
        camera->zoomCentreY = originY == 0.0f ? top + halfHeight : (top + halfHeight - startY) * p + startY;
        break;
    }
    case kPositionAtOrigin: {
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        if (opener != nullptr) {
            ENamedValue* x = opener->getNamedValue("scene_offset_x", false);
            ENamedValue* y = opener->getNamedValue("scene_offset_y", false);
            offsetX = x != nullptr ? numberOr(&x->value, 0.0f) : 0.0f;
            offsetY = y != nullptr ? numberOr(&y->value, 0.0f) : 0.0f;
        }
        camera->zoomCentreX = 2.0f * left + width - originX - offsetX;
        camera->zoomCentreY = 2.0f * top + height - originY - offsetY;
        break;
    }
    case kPositionInsideMargins: {
        if (opener == nullptr)
            break;
        // The overlay's window slides only as far as keeps it on the screen,
        // above the bar and below the inventory.
        float startX = width / 2.0f + halfWidth - originX;
        float startY = 2.0f * halfHeight - originY;
        float windowHalfWidth = 0.0f;
        float windowHalfHeight = 0.0f;
        ESceneElement* window = scene->findElement("WINDOW_ZONE");
        if (window == nullptr)
            window = scene->findElement("BACKDROP");
        if (window != nullptr)
            halfSizeOf(window, windowHalfWidth, windowHalfHeight);
        float marginInventory =
            isNonZeroNumber(scene->noInventory)
                ? 0.0f
                : contentsettings::number(engine, "scenes.zoom_zones.margin_inventory", kDefaultMarginInventory);
        float marginBar = contentsettings::number(engine, "scenes.zoom_zones.margin_bar", kDefaultMarginBar);
        float x = startX;
        if (windowHalfWidth + x > width)
            x = width - windowHalfWidth;
        if (windowHalfWidth > x)
            x = windowHalfWidth;
        float y = startY;
        if (windowHalfHeight + y + marginBar > height)
            y = height - windowHalfHeight - marginBar;
        if (windowHalfHeight + marginInventory > y)
            y = windowHalfHeight + marginInventory;
        camera->zoomCentreX = (x - startX) * p + startX + left;
        camera->zoomCentreY = (y - startY) * p + startY + top;
        break;
    }
    default:
        // An unknown mode leaves the camera where it is.
        break;
    }
}

} // namespace

float HoContent::BounceCurve::at(float p) const
{
    // Horner's form of t1 p + t2 p^2 + t3 p^3 + t4 p^4 + t5 p^5.
    return p * (t[0] + p * (t[1] + p * (t[2] + p * (t[3] + p * t[4]))));
}

// --- Opening and closing ---------------------------------------------------------------------

void HoContent::openScene(HoScene* scene, ESceneElement* opener, bool transparent)
{
    // Nothing opens over a scene that is fading out.
    if (scene == nullptr || transitionState_ == kTransitionFadeOut)
        return;

    if (scene->isPlus) {
        // One item scene at a time: the open ones close, and clicking the
        // item of an open one closes it rather than opening it again.
        std::vector<EMiniSceneInfo*> plusRecords;
        for (const EMiniSceneStack* stack : {&bottomStack_, &topStack_}) {
            for (EMiniSceneInfo* record : *stack) {
                if (record != nullptr && record->scene != nullptr && record->scene->isPlus)
                    plusRecords.push_back(record);
            }
        }
        bool wasOpen = false;
        for (EMiniSceneInfo* record : plusRecords) {
            wasOpen = wasOpen || record->scene == scene;
            closeMiniSceneRecord(record, -1);
        }
        if (wasOpen)
            return;
    }

    EMiniSceneStack& stack = scene->getLayer() >= 2 ? topStack_ : bottomStack_;
    if (EMiniSceneInfo* existing = findRecord(stack, scene)) {
        // Already open (perhaps covered by another overlay): it comes to the
        // top of its stack as it is.
        stack.remove(existing);
        stack.add(existing);
        return;
    }

    bounceCurve_.enabled = contentsettings::switchValue(engine_, "scenes.zoom_zones.bounce", 0) == 1;
    static const char* const kBounceKeys[5] = {
        "scenes.zoom_zones.bounce.t1", "scenes.zoom_zones.bounce.t2", "scenes.zoom_zones.bounce.t3",
        "scenes.zoom_zones.bounce.t4", "scenes.zoom_zones.bounce.t5"};
    const BounceCurve defaults;
    for (int i = 0; i < 5; ++i)
        bounceCurve_.t[i] = contentsettings::number(engine_, kBounceKeys[i], defaults.t[i]);

    auto* record = new EMiniSceneInfo();
    record->scene = scene;
    record->opener = opener;
    record->state = EMiniSceneInfo::kStateOpening;
    record->tick = 0;
    record->length = animationTicks(scene->openTime);
    record->progress = 0.0f;
    record->alpha = 0.0f;

    scene->onOpen();
    scene->openedTransparent = transparent;
    stack.add(record);
    ++blockingCount_;
}

void HoContent::closeScene(HoScene* scene, int durationTicks)
{
    if (scene == nullptr) {
        const EMiniSceneStack& stack = topStack_.count > 0 ? topStack_ : bottomStack_;
        EMiniSceneInfo* topmost = stack.at(stack.count - 1);
        scene = topmost != nullptr ? topmost->scene : nullptr;
        if (scene == nullptr)
            return;
    }
    EMiniSceneInfo* record = findRecord(topStack_, scene);
    if (record == nullptr)
        record = findRecord(bottomStack_, scene);
    if (record == nullptr) {
        // Not open: the close still holds input for the tick.
        ++blockingCount_;
        return;
    }
    closeMiniSceneRecord(record, durationTicks);
}

void HoContent::closeMiniSceneRecord(EMiniSceneInfo* record, int durationTicks)
{
    HoScene* scene = record->scene;
    if (scene == nullptr)
        return;
    record->tick = 0;
    record->state = EMiniSceneInfo::kStateClosing;
    record->length = durationTicks >= 0 ? durationTicks : animationTicks(scene->closeTime);
    scene->onClose();
    if (durationTicks == 0)
        scene->onClosed();
    ++blockingCount_;
}

void HoContent::closeMiniScenes()
{
    // Gathered first: the scripts stepped below may open or close overlays.
    std::vector<EMiniSceneInfo*> records;
    for (const EMiniSceneStack* stack : {&bottomStack_, &topStack_}) {
        for (int i = stack->count - 1; i >= 0; --i)
            records.push_back(stack->items[i]);
    }
    std::vector<HoScene*> stepped;
    for (EMiniSceneInfo* record : records) {
        HoScene* scene = record != nullptr ? record->scene : nullptr;
        if (scene == nullptr || isNonZeroNumber(sceneValue(scene, "#e_block_autoclose")))
            continue;
        // Each record closes, even a scene open in both stacks twice.
        closeMiniSceneRecord(record, -1);

        // The closed scene's script gets one last step, so what it started
        // on the way out (and the tasks it completed) is not lost.
        HoScriptContext* script = scene->script;
        if (script == nullptr || std::find(stepped.begin(), stepped.end(), scene) != stepped.end())
            continue;
        stepped.push_back(scene);
        // Each part may run closures that retire the script (a `goto_clean`
        // of its scene): a script that went is stepped no further, and its
        // completed tasks are not counted.
        script->tickTimedClosures();
        if (isDeadScript(script))
            continue;
        script->advanceSignals();
        script->resumeSignalWaits();
        if (isDeadScript(script))
            continue;
        bool wasUpdatePass = updatePass_;
        updatePass_ = true;
        script->runMainBlock();
        updatePass_ = wasUpdatePass;
        if (!isDeadScript(script))
            script->endFrameSignals();
    }
}

// --- The tick ----------------------------------------------------------------------------------

void HoContent::updateMiniScenes()
{
    // Gathered first: the events of one record may open or close others.
    // Records are deleted only below, so the list stays valid.
    std::vector<EMiniSceneInfo*> records;
    for (const EMiniSceneStack* stack : {&bottomStack_, &topStack_}) {
        for (EMiniSceneInfo* record : *stack)
            records.push_back(record);
    }
    for (EMiniSceneInfo* record : records) {
        if (record != nullptr)
            updateMiniScene(record);
    }
    for (EMiniSceneStack* stack : {&topStack_, &bottomStack_}) {
        for (int i = 0; i < stack->count;) {
            EMiniSceneInfo* record = stack->items[i];
            if (record == nullptr || record->scene == nullptr) {
                stack->takeAt(i);
                delete record;
            } else {
                ++i;
            }
        }
    }
}

void HoContent::updateMiniScene(EMiniSceneInfo* record)
{
    if (record == nullptr || record->scene == nullptr)
        return;
    HoScene* scene = record->scene;
    const HoScreenMetrics& screen = screenMetrics();
    const float left = screen.offsetX;
    const float top = screen.offsetY;
    const float halfWidth = screen.halfWidth;
    const float halfHeight = screen.halfHeight;
    HoSceneCamera* camera = scene->camera;

    // The point the overlay grows out of: its item in the bar, the element
    // that opened it, or the screen centre.
    float zoom = camera != nullptr ? camera->zoom : 1.0f;
    float originX = (1.0f - zoom) * left + halfWidth + left;
    float originY = top + halfHeight;
    HoInventoryItem* plusItem = scene->isPlus ? findInventoryItem(scene->name) : nullptr;
    if (plusItem != nullptr) {
        originX = numberOr(&plusItem->xValue, 0.0f);
        originY = numberOr(&plusItem->yValue, 0.0f);
    } else if (record->opener != nullptr) {
        originX = numberOr(&record->opener->cx, 0.0f) + left - zoom * left;
        originY = numberOr(&record->opener->cy, 0.0f);
    }

    if (record->state == EMiniSceneInfo::kStateOpening) {
        ++record->tick;
        if (record->tick < record->length) {
            record->progress = clampUnit(static_cast<float>(record->tick) / static_cast<float>(record->length));
        } else {
            // Open before the event, so a close the event asks for stands.
            record->progress = 1.0f;
            record->state = EMiniSceneInfo::kStateOpen;
            scene->onOpened();
        }
    } else if (record->state == EMiniSceneInfo::kStateClosing) {
        ++record->tick;
        if (record->tick == record->length) {
            record->progress = 0.0f;
            scene->onClosed();
            // The closed event may have let the scene go.
            if (record->scene == nullptr)
                return;
        } else if (record->tick > record->length) {
            record->scene = nullptr;
            record->progress = 0.0f;
            record->state = EMiniSceneInfo::kStateOpen;
            return;
        } else {
            record->progress = clampUnit(1.0f - static_cast<float>(record->tick) / static_cast<float>(record->length));
        }
    }
    const float p = record->progress;

    // The first overlay of the bottom stack pulls the main scene's camera
    // toward the point it opened from.
    int bottomIndex = bottomStack_.indexOf(record);
    bool firstOverlay = bottomIndex == 0 || (bottomIndex < 0 && !topStack_.contains(record));
    HoSceneCamera* mainCamera = mainScene_ != nullptr ? mainScene_->camera : nullptr;
    if (mainCamera != nullptr && record->opener != nullptr && firstOverlay) {
        float cameraScale = numberOr(sceneValue(scene, "#e_zz_camera_scale"),
                                     contentsettings::number(engine_, "scenes.zoom_zones.camera_scale",
                                                             kDefaultCameraScale));
        mainCamera->zoom = (cameraScale - 1.0f) * p + 1.0f;
        float cameraZoom = numberOr(sceneValue(scene, "#e_zz_camera_zoom"),
                                    contentsettings::number(engine_, "scenes.zoom_zones.camera_zoom",
                                                            kDefaultCameraZoom));
        if (cameraZoom > 0.0f) {
            mainCamera->zoomCentreX = (originX - (halfWidth + left)) * cameraZoom * p + (halfWidth + left);
            mainCamera->zoomCentreY = (originY - (top + halfHeight)) * cameraZoom * p + (top + halfHeight);
        }
    }

    if (camera != nullptr) {
        float zoomScale = numberOr(scene->zoomScale,
                                   contentsettings::number(engine_, "scenes.zoom_zones.zoom_scale", kDefaultZoomScale));
        const EValue* zoomEnabled = sceneValue(scene, "#e_zz_zoom_enabled");
        // Truncated: 1.5 still zooms, 0.9 does not.
        bool zooming = !(zoomEnabled != nullptr && zoomEnabled->isNumber()) ||
                       (zoomEnabled->number >= 1.0f && zoomEnabled->number < 2.0f);
        if (zooming) {
            if (scene->isZoomZone && bounceCurve_.enabled)
                camera->zoom = bounceCurve_.at(p);
            else
                camera->zoom = (1.0f - zoomScale) * p + zoomScale;
        }
        placeOverlayCamera(engine_, scene, record->opener, p, originX, originY);
    }

    float zoomAlpha = numberOr(scene->zoomAlpha,
                               contentsettings::number(engine_, "scenes.zoom_zones.zoom_alpha", kDefaultZoomAlpha));
    record->alpha = (1.0f - zoomAlpha) * p + zoomAlpha;
}
