// HoSceneCamera: the view of one scene: where the screen looks into the
// scene, how far it is zoomed and how it is turned.
//
// Scripts drive the camera through an element named "CAMERA" (moved, scaled
// and turned with the ordinary element commands and effects) and the scene
// variables "#CAMERA_X", "#CAMERA_Y" and "#CAMERA_SCALE". The content adds a
// transition zoom about a centre point and a damped bounce. From these the
// camera computes every tick the world view the scene's drawing sets, the
// view rectangle used for culling, and the mapping of screen points into the
// scene used for picking and for the scene's pointer_x and pointer_y.
//
// Two behaviours exist:
//   - the current one: the CAMERA element is sized to the window, the
//     camera ticks it itself (it leaves the draw list), and elements whose
//     ignore_camera is set are hung below a helper element "CAMERA_IGNORE"
//     that follows the camera, so they keep their place on the screen;
//   - the older "element logic", for games whose setting
//     camera.force_old_logic is 1: the CAMERA element of the scene file (if
//     any) is read as it stands, the view is computed when the scene is
//     drawn, and picking maps points without the view transform.
//
// View convention (current behaviour): a scene point p is shown at the
// screen point O + T + R(viewAngle) (p - C) x viewZoom, where C is the
// centre of the logical screen, O that centre plus the screen offset, T the
// view translation (viewX, viewY) and R turns counter-clockwise on the
// screen for positive degrees; screenToScene is its inverse.
//
// Owned by its scene; made and bound by the scene's setup. Main thread only.
#pragma once

#include "Script/EValue.h"

class ESceneElement;
class HoScene;
struct EVector2;

class HoSceneCamera {
public:
    // Zoom 1 about the screen centre; no element, no view yet.
    explicit HoSceneCamera(HoScene* owner);
    HoSceneCamera(const HoSceneCamera&) = delete;
    HoSceneCamera& operator=(const HoSceneCamera&) = delete;

    // Sets "#CAMERA_X", "#CAMERA_Y" to 0 and "#CAMERA_SCALE" to 1 and finds
    // the CAMERA element. Under the current behaviour it sizes that element
    // to the window (making one at the screen centre when the scene has
    // none), makes CAMERA_IGNORE below it, sets "$CAMERA" and
    // "$CAMERA_IGNORE" and takes CAMERA out of the draw list.
    void bind();
    // Computes the view: by the scene's tick (current behaviour) or by its
    // drawing (element logic). Minigame scenes call it from their own ticks.
    void update();
    // Maps a screen point (logical screen coordinates) into the scene, in
    // place.
    void screenToScene(EVector2& point) const;
    // The scene point an element's hit test uses for a screen point: under
    // the current behaviour screenToScene; under the element logic the
    // CAMERA element's placement or the transition zoom, and the point
    // unchanged for an element that ignores the camera.
    void pickToScene(float x, float y, bool elementIgnoresCamera, float& sceneX, float& sceneY) const;
    // True when the bounding box of the four corners (x, y pairs) overlaps
    // the view rectangle; touching counts.
    bool isQuadVisible(const float corners[8]) const;
    // The transition bounce at time t (seconds since it started), from the
    // content's bounce settings.
    void updateBounce(float t);
    // Zoom 1 about the screen centre, no bounce: when the scene is entered.
    void resetView();
    // Whether the older element logic is in use.
    bool usesElementLogic() const { return oldLogic; }

    HoScene* scene;
    ESceneElement* cameraElement = nullptr;  // "CAMERA"
    EValue* xValue = nullptr;                // "#CAMERA_X"
    EValue* yValue = nullptr;                // "#CAMERA_Y"
    EValue* scaleValue = nullptr;            // "#CAMERA_SCALE"
    float zoom = 1.0f;                       // transition zoom; 1 = none
    float zoomCentreX = 0.0f;
    float zoomCentreY = 0.0f;
    float bounceY = 0.0f;
    float bounceX = 0.0f;
    // The scene's properties scale, x and y: zoom and zoom centre, copied
    // in when read.
    EValue scaleSnapshot;
    EValue xSnapshot;
    EValue ySnapshot;
    // The world view handed to the window.
    float viewX = 0.0f;
    float viewY = 0.0f;
    float viewZoom = 0.0f;
    float viewAngle = 0.0f;
    float positionX = 0.0f;  // the camera position on its way to the view translation
    float positionY = 0.0f;
    float inverseScaleX = 0.0f;  // 1 / the CAMERA element's world scale
    float inverseScaleY = 0.0f;
    float angle = 0.0f;  // minus the CAMERA element's world angle, degrees
    bool oldLogic = false;
    // Minimum x, maximum x, minimum y, maximum y of the scene area the view
    // shows (the window with its wide margins, taken back through the view).
    float viewRect[4] = {};
    ESceneElement* ignoreElement = nullptr;  // "CAMERA_IGNORE"
    // Set when an element's ignore_camera is read or written: the next
    // update hangs such elements below CAMERA_IGNORE.
    bool reparentPending = false;

private:
    void updateCurrent();
    void updateViewRect();
    void updateElementLogic();
    void hangIgnoringElements();
};
