// SpineAnimation: the skeletal animation an element shows (resource name
// "*.spine", or loaded by a script). It wraps a skeleton instance and an
// animation state of our skeletal-animation runtime (Kit/Skeleton): plays
// and mixes animations, switches skins, hides slots, lets other elements
// ride on slots, calls script code back when an animation ends, loops or
// fires a keyed event, and draws its attachments itself.
//
// Before its data is loaded, animations, mixes and slot visibility are
// queued and replayed in order at the first update after loading; a skin set
// before loading is lost.
//
// Lifetime: shared by its element and that element's copies (clones and
// effect copies), each holding it with hold and letting go with letGo; the
// last to let go disposes of it. Never delete it while a callback of its own
// may be running: dispose then only marks it, and it goes once its update
// has returned.
#pragma once

#include "Core/HoKept.h"
#include "SceneObjects/HoHeldReference.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

class ESceneElement;
class HoResourceManager;
class HoScriptClosure;
class HoScriptFunction;
class HoSpineAtlasResource;
class KGraphic;
struct KVertex;
struct SkAnimation;
struct SkAnimationState;
struct SkAnimationStateData;
struct SkAtlas;
struct SkAttachment;
struct SkEvent;
struct SkMeshAttachment;
struct SkRegionAttachment;
struct SkSkeleton;
struct SkSkeletonData;
struct SkSkinnedMeshAttachment;
struct SkSlot;

// The skeleton instance over shared data held through the atlas resource.
class SpineSkeleton {
public:
    SpineSkeleton(std::string atlasPath, std::string jsonPath);
    virtual ~SpineSkeleton();
    SpineSkeleton(const SpineSkeleton&) = delete;
    SpineSkeleton& operator=(const SpineSkeleton&) = delete;

    virtual void update(float seconds);

    // Acquires the atlas resource named by the atlas path without ".atlas"
    // and makes the skeleton instance from its data; false without data.
    bool loadAtlas();
    std::string getAtlasPath() const { return atlasPath; }
    std::string getJsonPath() const { return jsonPath; }

    // Where the resources come from: the engine's cache unless a test
    // installed another (null: none, nothing loads).
    static HoResourceManager* resourceCache();
    static void setResourceCache(HoResourceManager* cache);

    SkAtlas* atlas = nullptr;               // borrowed from the resource
    SkSkeleton* skeleton = nullptr;         // owned
    SkSkeletonData* skeletonData = nullptr;  // borrowed from the resource
    HoSpineAtlasResource* resource = nullptr;  // one reference held
    std::string atlasPath;
    std::string jsonPath;
    bool loaded = false;
    float x = 0, y = 0, scaleX = 1, scaleY = 1, angle = 0;
    float r = 1, g = 1, b = 1, a = 1;
    float offsetX = 0, offsetY = 0;
};

class SpineAnimation : public SpineSkeleton {
public:
    // Float coordinates a mesh may have to be drawn.
    static constexpr int kVertexBufferSize = 1000;
    // Vertices of one draw call (the kit's limit for one call).
    static constexpr size_t kMaxBatchVertices = 65536;

    enum PendingKind : uint8_t {
        kPendingAnimation = 1,
        kPendingMix = 2,
        kPendingMixAll = 3,
        kPendingShowSlot = 4,
        kPendingShowParentSlot = 5,
    };
    struct PendingOperation {
        std::string name;
        std::string secondName;
        float number = 0;
        bool flag = false;
        PendingKind kind = kPendingAnimation;
    };
    enum ClosureState { kClosureWaiting = 100, kClosureDue = 101 };
    struct AfterClosure {
        HoScriptClosure* closure;
        int state;
    };

    // owner: the scene's global name (kept for the callbacks' messages).
    SpineAnimation(std::string atlasPath, std::string jsonPath, const char* owner);
    ~SpineAnimation() override;

    // Deletes the skeleton, or, while one of its own updates runs, marks it
    // to go when that update returns. Null does nothing.
    static void dispose(SpineAnimation* animation);
    // One more element shows the skeleton; one less, and the last disposes
    // of it. Null does nothing.
    static void hold(SpineAnimation* animation);
    static void letGo(SpineAnimation* animation);
    int holderCount() const { return holders; }
    // True the first time it is asked in a tick (tick: the caller's count of
    // ticks): the elements showing the skeleton advance it once between
    // them, not once each.
    bool firstAdvanceIn(int64_t tick);

    void update(float seconds) override;
    virtual void applyBlendMode(KGraphic& picture);
    virtual void installListener();
    virtual void runPendingOperations();
    virtual bool setMixByName(const char* from, const char* to, float seconds);
    virtual bool setMix(const SkAnimation* from, const SkAnimation* to, float seconds);
    virtual bool load();
    virtual void render(float alpha);
    virtual void setBlendSelector(int value) { blendSelector = static_cast<uint8_t>(value); }
    virtual bool setAnimation(const char* name, bool loop, float mixSeconds);
    virtual bool mixAll(float seconds);
    virtual bool setSkin(const char* name);
    virtual bool showSlot(const char* name, bool visible);
    virtual bool showParentSlot(const char* name, bool hide);
    virtual void showAllSlots(bool visible);
    virtual bool rotateSlot(const char* name, float degrees);
    virtual bool setSpeed(float factor);
    virtual bool afterAnimation(HoScriptClosure* closure);
    virtual bool afterLoop(HoScriptFunction* function);
    virtual bool afterEvent(const char* eventName, HoScriptFunction* function);
    virtual void clearAfterCallbacks();
    // Drops every script callback (after-animation closures, the after-loop
    // and event functions) while their script context still exists.
    void forgetScriptCallbacks();
    // Visits the after-loop and event functions (a dropped one is not called)
    // and the elements riding on slots (a dropped one is detached).
    void forEachReference(const HoHeldReferenceVisit& visit);

    void attachElement(ESceneElement* element, const char* slotName);
    void detachElement(ESceneElement* element);
    // Each acquirePages is one hold of every page texture (the element and
    // each clone drawing the skeleton take their own); releasePages gives
    // one back, and nothing without a hold.
    void acquirePages();
    void releasePages();
    // Sets every track entry's time (seek); nothing before loading.
    void seek(float seconds);

    // Drawable: some holder holds the pages.
    bool isActive() const { return pageHolds > 0; }
    bool loops() const { return loop; }
    bool isSlotHidden(const std::string& name) const;
    const SkAnimation* currentAnimation() const { return current; }
    SkAnimationState* animationState() const { return state; }
    const std::vector<AfterClosure>& afterClosures() const { return afterAnimationClosures; }
    const std::vector<HoKept<ESceneElement>>& attachedElements() const { return attached; }

    uint8_t blendSelector = 0;
    bool fadeIn = false;
    float fadeProgress = 1;
    float baseScale = 1;
    HoKept<ESceneElement> maskElement;  // set by the element before each draw
    const char* ownerName;

    // The animation state's listener: end (1), complete (2) with the loop
    // count, event (3).
    void onAnimationStateEvent(int type, const SkEvent* event, int loopCount);

private:
    void drawRegion(SkSlot& slot, SkRegionAttachment& region, float alpha);
    void drawMesh(SkSlot& slot, SkAttachment& attachment, const float* world, int coordinates,
                  const std::vector<float>& uvs, const std::vector<int>& triangles, float alpha);
    void drawMesh(SkSlot& slot, SkMeshAttachment& mesh, float alpha);
    void drawSkinnedMesh(SkSlot& slot, SkSkinnedMeshAttachment& mesh, float alpha);
    // The attachment's page picture with colour and blend set; null when
    // there is none to draw with.
    KGraphic* preparePicture(SkSlot& slot, SkAttachment& attachment, float alpha);
    // Unmasked drawing: the slots' triangles gathered per page (batchVertices).
    void renderMasked(float alpha);
    // The attachment's page (null: none), the run of another page drawn
    // first; colour gets the slot's colour.
    KGraphic* batchPictureFor(SkSlot& slot, SkAttachment& attachment, float alpha, size_t vertices, float colour[4]);
    void addRegion(SkSlot& slot, SkRegionAttachment& region, float alpha);
    void addMesh(SkSlot& slot, SkAttachment& attachment, const float* world, int coordinates,
                 const std::vector<float>& uvs, const std::vector<int>& triangles, float alpha);
    void drawBatch();
    // False (reported once per mesh) when a triangle index is outside the mesh.
    bool meshIndicesFit(SkAttachment& attachment, int coordinates, const std::vector<float>& uvs,
                        const std::vector<int>& triangles);
    void runDueClosures();
    void deleteAfterClosures();

    // Riders may belong to other scenes: one that goes stays listed, null.
    std::vector<HoKept<ESceneElement>> attached;
    std::vector<int> attachedOrder;  // draw-order index of each attached element
    const SkAnimation* current = nullptr;
    SkAnimationState* state = nullptr;
    SkAnimationStateData* stateData = nullptr;
    bool loop = false;
    HoKept<HoScriptFunction> afterLoopFunction;
    std::vector<AfterClosure> afterAnimationClosures;
    std::map<std::string, HoKept<HoScriptFunction>> eventFunctions;
    std::map<std::string, uint8_t> slotVisibility;  // 1: hidden
    float* vertexBuffer = nullptr;                  // kVertexBufferSize floats, first mesh draw
    std::vector<KVertex> triangleVertices;          // reused per mesh
    std::vector<KVertex> batchVertices;             // the triangles of one page's run, coloured
    KGraphic* batchPicture = nullptr;               // that page
    std::unordered_set<const SkAttachment*> refusedMeshes;  // reported once each
    int pageHolds = 0;  // acquirePages calls not yet given back
    int holders = 0;    // elements showing the skeleton (hold not yet matched by letGo)
    int64_t advancedTick = -1;  // the tick of the last firstAdvanceIn that was true
    std::vector<PendingOperation> pending;
    int updateDepth = 0;
    bool disposed = false;
};
