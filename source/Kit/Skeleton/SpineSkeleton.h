// A skeleton instance: the bones, slots and draw order of one skeleton made
// from shared data, posed by animations and turned into world transforms,
// and the world vertices of its attachments.
//
// World transforms: each bone's local matrix (rotation in degrees, counter-
// clockwise, then scale) under its parent's; the root sits at the skeleton's
// position. With the y-down switch (spineBoneSetYDown, process-wide) world y
// grows downwards, so a skeleton made in a y-up editor stands upright on a
// screen whose y grows down. Flips mirror the root.
#pragma once

#include "Kit/Skeleton/SpineData.h"

#include <vector>

struct SkBone {
    const SkBoneData* data = nullptr;
    SkBone* parent = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    // World transform: position, and the matrix [a b; c d].
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    // Rotation and scale in the world, counter-clockwise on the screen.
    float worldRotation = 0, worldScaleX = 1, worldScaleY = 1;
    void setToSetupPose();
};

struct SkSlot {
    const SkSlotData* data = nullptr;
    SkBone* bone = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    SkAttachment* attachment = nullptr;
};

struct SkSkeleton {
    const SkSkeletonData* data = nullptr;
    std::vector<SkBone> bones;
    std::vector<SkSlot> slots;
    std::vector<SkSlot*> drawOrder;
    const SkSkin* skin = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    float x = 0, y = 0;
    bool flipX = false, flipY = false;
    float time = 0;

    SkBone* root() { return bones.empty() ? nullptr : &bones[0]; }
    // The attachment of that name for the slot: the skin's, else the data's
    // default skin's; null when neither has it.
    SkAttachment* getAttachment(int slotIndex, const std::string& name) const;
};

SkSkeleton* spineSkeletonCreate(const SkSkeletonData* data);
void spineSkeletonDispose(SkSkeleton* skeleton);
void spineSkeletonUpdate(SkSkeleton* skeleton, float seconds);
void spineSkeletonUpdateWorldTransform(SkSkeleton* skeleton);
void spineSkeletonSetBonesToSetupPose(SkSkeleton* skeleton);
void spineSkeletonSetSlotsToSetupPose(SkSkeleton* skeleton);
SkSlot* spineSkeletonFindSlot(SkSkeleton* skeleton, const char* name);
// Switches skins: slots showing an attachment of the old skin show the new
// skin's attachment of the same name; without an old skin every slot shows
// its setup attachment from the new one. Null removes the skin.
void spineSkeletonSetSkin(SkSkeleton* skeleton, const SkSkin* skin);

void spineBoneSetYDown(bool yDown);
bool spineBoneIsYDown();

// World vertices: four corners (bottom left, top left, top right, bottom
// right) as x, y pairs.
void spineRegionComputeWorldVertices(const SkRegionAttachment* region, const SkBone* bone, float out[8]);
// One x, y pair per mesh vertex; out holds vertices.size() floats.
void spineMeshComputeWorldVertices(const SkMeshAttachment* mesh, const SkSlot* slot, float* out);
// One x, y pair per vertex (regionUVs.size() floats); bone indices outside
// the skeleton count as no bone.
void spineSkinnedMeshComputeWorldVertices(const SkSkinnedMeshAttachment* mesh, const SkSkeleton* skeleton,
                                          float* out);
