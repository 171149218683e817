// The shared skeleton data: what one skeleton JSON file describes (bones,
// slots, skins with their attachments, events, animations). Read once per
// skeleton (SpineJson.h) and shared by every skeleton instance made from it;
// instances never change it, except a host that edits a bone's setup pose on
// purpose (which then shows in every instance).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SkAtlas;
struct SkAtlasRegion;
struct SkSkeleton;
struct SkSlot;
struct SkEvent;

struct SkBoneData {
    std::string name;
    int index = 0;
    SkBoneData* parent = nullptr;
    float length = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SkSlotData {
    std::string name;
    int index = 0;
    SkBoneData* boneData = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    std::string attachmentName;  // empty: none in the setup pose
};

enum SkAttachmentType {
    SK_ATTACHMENT_REGION,
    SK_ATTACHMENT_BOUNDING_BOX,
    SK_ATTACHMENT_MESH,
    SK_ATTACHMENT_SKINNED_MESH,
};

struct SkAttachment {
    explicit SkAttachment(SkAttachmentType attachmentType) : type(attachmentType) {}
    virtual ~SkAttachment() = default;
    std::string name;
    SkAttachmentType type;
    float r = 1, g = 1, b = 1, a = 1;
    SkAtlasRegion* region = nullptr;  // regions and meshes: where the picture lies
    // The region's page texture (the host's object), or null.
    void* rendererObject() const;
};

// Corners in the order bottom left, top left, top right, bottom right.
struct SkRegionAttachment : SkAttachment {
    SkRegionAttachment() : SkAttachment(SK_ATTACHMENT_REGION) {}
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    float offset[8] = {};  // the corners in bone space
    float uvs[8] = {};
    void updateOffset();
    void setUVs();
};

struct SkBoundingBoxAttachment : SkAttachment {
    SkBoundingBoxAttachment() : SkAttachment(SK_ATTACHMENT_BOUNDING_BOX) {}
    std::vector<float> vertices;
};

// A mesh bound to its slot's bone: vertices are x, y pairs in bone space.
struct SkMeshAttachment : SkAttachment {
    SkMeshAttachment() : SkAttachment(SK_ATTACHMENT_MESH) {}
    std::vector<float> vertices;
    std::vector<float> regionUVs;  // 0..1 within the region
    std::vector<float> uvs;        // 0..1 within the page
    std::vector<int> triangles;
    void updateUVs();
};

// A mesh weighted over several bones: for every vertex the bone count n,
// then n times (bone index, x, y, weight) in `weights`.
struct SkSkinnedMeshAttachment : SkAttachment {
    SkSkinnedMeshAttachment() : SkAttachment(SK_ATTACHMENT_SKINNED_MESH) {}
    std::vector<int> bones;      // per vertex: n, then n bone indices
    std::vector<float> weights;  // per bone entry: x, y, weight
    std::vector<float> regionUVs;
    std::vector<float> uvs;
    std::vector<int> triangles;
    void updateUVs();
};

struct SkSkin {
    std::string name;
    std::map<std::pair<int, std::string>, std::unique_ptr<SkAttachment>> attachments;  // (slot, name)
    SkAttachment* getAttachment(int slotIndex, const std::string& name) const;
};

struct SkEventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct SkEvent {
    const SkEventData* data = nullptr;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    float time = 0;
};

// Keys of one timeline share a curve per key: linear, stepped, or a cubic
// Bezier from (0, 0) to (1, 1) through (cx1, cy1) and (cx2, cy2).
struct SkCurve {
    enum Kind { LINEAR, STEPPED, BEZIER } kind = LINEAR;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    float apply(float percent) const;
};

struct SkTimeline {
    virtual ~SkTimeline() = default;
    // Poses skeleton at time; alpha 1 sets the keyed values, less mixes them
    // into the current pose. Events keyed in (lastTime, time] go to events.
    virtual void apply(SkSkeleton& skeleton, float lastTime, float time, std::vector<SkEvent>* events,
                       float alpha) const = 0;
};

// Bone rotate, translate and scale; slot colour: keys of n values each.
struct SkCurveTimeline : SkTimeline {
    enum Kind { ROTATE, TRANSLATE, SCALE, COLOR } kind;
    int target = 0;  // bone or slot index
    int width = 1;   // values per key
    std::vector<float> times;
    std::vector<float> values;  // width per key
    std::vector<SkCurve> curves;
    explicit SkCurveTimeline(Kind timelineKind);
    void apply(SkSkeleton& skeleton, float lastTime, float time, std::vector<SkEvent>* events,
               float alpha) const override;
};

struct SkAttachmentTimeline : SkTimeline {
    int slotIndex = 0;
    std::vector<float> times;
    std::vector<std::string> names;  // empty: none
    void apply(SkSkeleton& skeleton, float lastTime, float time, std::vector<SkEvent>* events,
               float alpha) const override;
};

struct SkDrawOrderTimeline : SkTimeline {
    std::vector<float> times;
    std::vector<std::vector<int>> orders;  // empty: the setup order
    void apply(SkSkeleton& skeleton, float lastTime, float time, std::vector<SkEvent>* events,
               float alpha) const override;
};

struct SkEventTimeline : SkTimeline {
    std::vector<SkEvent> events;  // by time
    void apply(SkSkeleton& skeleton, float lastTime, float time, std::vector<SkEvent>* events,
               float alpha) const override;
};

struct SkAnimation {
    std::string name;
    float duration = 0;
    std::vector<std::unique_ptr<SkTimeline>> timelines;
    // Applies the animation between lastTime and time (both wrapped when
    // loop is set).
    void apply(SkSkeleton& skeleton, float lastTime, float time, bool loop, std::vector<SkEvent>* events,
               float alpha) const;
};

struct SkSkeletonData {
    std::vector<std::unique_ptr<SkBoneData>> bones;
    std::vector<std::unique_ptr<SkSlotData>> slots;
    std::vector<std::unique_ptr<SkSkin>> skins;
    SkSkin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<SkEventData>> events;
    std::vector<std::unique_ptr<SkAnimation>> animations;
};

SkBoneData* spineSkeletonDataFindBone(const SkSkeletonData* data, const std::string& name);
SkSlotData* spineSkeletonDataFindSlot(const SkSkeletonData* data, const char* name);
SkSkin* spineSkeletonDataFindSkin(const SkSkeletonData* data, const char* name);
SkAnimation* spineSkeletonDataFindAnimation(const SkSkeletonData* data, const char* name);
void spineSkeletonDataDispose(SkSkeletonData* data);
