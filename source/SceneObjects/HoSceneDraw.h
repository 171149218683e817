// HoSceneDraw: what scene drawing shares between the scene, its elements and
// the subsystems that draw with them.
//
//   - HoSceneDrawRecord: one entry of a scene's per-frame draw list (an
//     element or a particle-system instance with its depth).
//   - HoSceneDrawHooks: the drawing of particles and of element text, which
//     their own subsystems install; an empty hook draws nothing.
//   - The window the scenes draw on: the game's, or one a test installs.
//   - HoMaskRenderer: the crop stencil and the mask clipping of elements
//     restricted to another element's rectangle.
//
// Main (drawing) thread only; the mask record and the hooks are process-wide
// and not locked.
#pragma once

#include <cstdint>
#include <vector>

class ESceneElement;
class ESceneGroup;
class HoParticleSystemInstance;
class HoScene;
class KGraphic;
class KWindow;
struct KVertex;

struct HoSceneDrawRecord {
    enum Kind : int32_t {
        kElement = 0,
        kParticles = 1,
    };
    int32_t kind = kElement;
    void* object = nullptr;  // ESceneElement* or HoParticleSystemInstance*
    int32_t depth = 0;       // z truncated toward zero
    int32_t position = 0;    // an element's place in its group's member list
};

struct HoSceneDrawHooks {
    // Appends a record for every running particle-system instance of the
    // scene whose depth is not -1, in the content's list order.
    void (*collectSceneParticles)(HoScene* scene, std::vector<HoSceneDrawRecord>& records) = nullptr;
    // Draws one instance at alpha.
    void (*renderParticles)(HoParticleSystemInstance* instance, float alpha) = nullptr;
    // Draws the scene's free-standing instances (depth -1) after its elements.
    void (*renderSceneParticles)(HoScene* scene) = nullptr;
    // Draws an element's text (its `text` or `text_key`) at alpha, the
    // element's own alpha already folded in.
    void (*drawText)(ESceneElement* element, float alpha) = nullptr;
};

HoSceneDrawHooks& sceneDrawHooks();

// The window scenes draw on: the installed one, else the game's; null
// without either (drawing then changes no window state).
KWindow* sceneDrawWindow();
// Sets the world view the way the game does (the game keeps it for the next
// frame), or on the installed window.
void setSceneWorldView(float x, float y, float rotation, float zoom);

// Installs a window for a scope (tests) and restores the one before.
class HoSceneWindowScope {
public:
    explicit HoSceneWindowScope(KWindow* window);
    ~HoSceneWindowScope();
    HoSceneWindowScope(const HoSceneWindowScope&) = delete;
    HoSceneWindowScope& operator=(const HoSceneWindowScope&) = delete;

private:
    KWindow* previous_;
};

// The draw list of a group (the scene's main group for null): its members
// from the last to the first, then the hooked particle instances, sorted by
// depth, largest first, keeping the collected order among equal depths.
void collectDrawList(HoScene* scene, ESceneGroup* group, std::vector<HoSceneDrawRecord>& records);
// An element's drawing depth: its z truncated toward zero (0 when z is not
// a number, held inside the int range).
int32_t elementDrawDepth(const ESceneElement* element);

// Crops and masks. A crop element writes its turned rectangle into the
// stencil, so that following draws appear only inside it. A mask element
// clips the drawn quad to its turned rectangle and, when it has a picture,
// modulates it by that picture on the second texture stage.
class HoMaskRenderer {
public:
    // At most this many points come out of clipping a quad.
    static constexpr int kMaxClippedPoints = 8;

    static HoMaskRenderer& instance();
    void reset();

    // Whether element can mask its members: it needs a renderable. A member
    // whose mask element has none (it may have lost it after setup) is drawn
    // unmasked, as if it had no mask element.
    static bool masks(const ESceneElement* element);
    // Remembers the mask element and, when it has a picture, the geometry
    // that maps scene points into it. Null, or an element that cannot mask,
    // clears the mask.
    void setMask(ESceneElement* element);
    // The quad (four x, y pairs) clipped to the mask's rectangle into out
    // (kMaxClippedPoints pairs); the point count (0 without a mask).
    int clipToMask(const float quad[8], float out[kMaxClippedPoints * 2]) const;
    // Draws picture's source rectangle (x1, y1, x2, y2) into the quad,
    // clipped to the mask and modulated by its picture.
    void drawClipped(KGraphic* picture, const float sourceRect[4], const float quad[8]);
    // Four points (source and destination pairs) drawn with the mask picture
    // as second texture; nothing without a mask picture.
    void drawQuad(KGraphic* picture, const float source[8], const float destination[8]);
    // Triangles (three vertices each, in order) drawn the same way.
    void drawMesh(KGraphic* picture, const KVertex* vertices, int vertexCount, int triangleCount);

    // The crop stencil: the element's turned rectangle marks the stencil,
    // later draws are tested against it until endStencil.
    void stencilElement(ESceneElement* element);
    void beginStencil(const float quad[8]);
    static void endStencil();

    ESceneElement* maskElement() const { return mask_; }

    // Sutherland-Hodgman clipping of a subject polygon against a convex
    // polygon; the point count of out (room for subjectCount + clipCount
    // points), 0 when nothing is left.
    static int clipPolygon(const float* subject, int subjectCount, const float* clip, int clipCount, float* out);

private:
    void maskPoint(float x, float y, float& u, float& v) const;

    ESceneElement* mask_ = nullptr;
    float corners_[8] = {};
    float sourceRect_[4] = {};
    float textureScaleX_ = 1.0f;
    float textureScaleY_ = 1.0f;
    float rotatedOriginX_ = 0.0f;
    float rotatedOriginY_ = 0.0f;
    float sin_ = 0.0f;
    float cos_ = 1.0f;
    KGraphic* maskPicture_ = nullptr;
};
