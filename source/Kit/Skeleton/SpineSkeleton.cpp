// Skeleton instances: setup pose, skins, world transforms and vertices.
#include "Kit/Skeleton/SpineSkeleton.h"

#include "Kit/Skeleton/SpineAtlas.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// One switch for all skeletons. Relaxed order is enough because no other data is published through
// the flag; a skeleton takes up a change at its next spineSkeletonUpdateWorldTransform.
std::atomic<bool> g_yDown{false};

constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

} // namespace

void spineBoneSetYDown(bool yDown) { g_yDown.store(yDown, std::memory_order_relaxed); }
bool spineBoneIsYDown() { return g_yDown.load(std::memory_order_relaxed); }

// Resets the local pose only. The world fields keep their old values until the next world
// transform update.
void SkBone::setToSetupPose()
{
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
}

SkAttachment* SkSkeleton::getAttachment(int slotIndex, const std::string& name) const
{
    // An empty name stands for a slot that shows nothing, so neither skin is searched.
    if (name.empty())
        return nullptr;
    if (skin != nullptr) {
        if (SkAttachment* found = skin->getAttachment(slotIndex, name))
            return found;
    }
    return data->defaultSkin != nullptr ? data->defaultSkin->getAttachment(slotIndex, name) : nullptr;
}

SkSkeleton* spineSkeletonCreate(const SkSkeletonData* data)
{
    if (data == nullptr)
        return nullptr;
    auto* skeleton = new SkSkeleton;
    skeleton->data = data;
    // Sized once, before any address is taken: parent, slot.bone and drawOrder point into these
    // vectors, so growing them later would leave the pointers dangling.
    skeleton->bones.resize(data->bones.size());
    for (size_t i = 0; i < data->bones.size(); ++i) {
        SkBone& bone = skeleton->bones[i];
        bone.data = data->bones[i].get();
        // The reader lists parents before their children.
        bone.parent = bone.data->parent != nullptr ? &skeleton->bones[bone.data->parent->index] : nullptr;
    }
    skeleton->slots.resize(data->slots.size());
    for (size_t i = 0; i < data->slots.size(); ++i) {
        SkSlot& slot = skeleton->slots[i];
        slot.data = data->slots[i].get();
        slot.bone = &skeleton->bones[slot.data->boneData->index];
        // Starts in data order, and gives drawOrder the length that
        // spineSkeletonSetSlotsToSetupPose relies on when it writes by index.
        skeleton->drawOrder.push_back(&slot);
    }
    spineSkeletonSetBonesToSetupPose(skeleton);
    spineSkeletonSetSlotsToSetupPose(skeleton);
    return skeleton;
}

void spineSkeletonDispose(SkSkeleton* skeleton) { delete skeleton; }

void spineSkeletonUpdate(SkSkeleton* skeleton, float seconds)
{
    if (skeleton != nullptr)
        skeleton->time += seconds;
}

void spineSkeletonUpdateWorldTransform(SkSkeleton* skeleton)
{
    if (skeleton == nullptr)
        return;
    // Read once, so that a switch thrown during the loop cannot mix both directions within one
    // skeleton.
    const bool yDown = spineBoneIsYDown();
    const float flipX = skeleton->flipX ? -1.0f : 1.0f;
    // A flip and the y-down mirror cancel out: with both on the factor is 1, with just one of them
    // it is -1.
    const float flipY = skeleton->flipY != yDown ? -1.0f : 1.0f;
    // Runs forward because a child reads its parent's world values, which must already be those of
    // this pass.
    for (SkBone& bone : skeleton->bones) {
        const float radians = bone.rotation * kDegrees;
        const float cosine = std::cos(radians), sine = std::sin(radians);
        // Rotation times scale, as [la lb; lc ld]. Rotation 90 with scaleX 2 and scaleY 1 gives
        // about la 0, lb -1, lc 2, ld 0.
        const float la = cosine * bone.scaleX, lb = -sine * bone.scaleY;
        const float lc = sine * bone.scaleX, ld = cosine * bone.scaleY;
        if (bone.parent == nullptr) {
            // Mirroring negates a whole row: a and b make world x, c and d make world y. Only
            // roots do this; children inherit it through the parent's matrix.
            bone.a = la * flipX;
            bone.b = lb * flipX;
            bone.c = lc * flipY;
            bone.d = ld * flipY;
            bone.worldX = skeleton->x + bone.x * flipX;
            bone.worldY = skeleton->y + bone.y * flipY;
        } else {
            const SkBone& p = *bone.parent;
            // The parent's matrix carries the local position into the world. With a parent at (10,
            // 0) turned by 90 degrees, a child at x 5, y 0 lands at (10, 5).
            bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
            bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
            bone.a = p.a * la + p.b * lc;
            bone.b = p.a * lb + p.b * ld;
            bone.c = p.c * la + p.d * lc;
            bone.d = p.c * lb + p.d * ld;
        }
        // Rotation as seen on the screen: undo the y-down mirror.
        const float upC = yDown ? -bone.c : bone.c;
        // The angle of the bone's x axis (a, c), between -180 and 180. A y-down root at 30 degrees
        // has c = -0.5; negated back, it reads 30 again.
        bone.worldRotation = std::atan2(upC, bone.a) / kDegrees;
        // Lengths of the matrix columns, so they are never negative and a mirrored bone does not
        // show here.
        bone.worldScaleX = std::sqrt(bone.a * bone.a + bone.c * bone.c);
        bone.worldScaleY = std::sqrt(bone.b * bone.b + bone.d * bone.d);
    }
}

void spineSkeletonSetBonesToSetupPose(SkSkeleton* skeleton)
{
    if (skeleton == nullptr)
        return;
    for (SkBone& bone : skeleton->bones)
        bone.setToSetupPose();
}

void spineSkeletonSetSlotsToSetupPose(SkSkeleton* skeleton)
{
    if (skeleton == nullptr)
        return;
    for (size_t i = 0; i < skeleton->slots.size(); ++i) {
        SkSlot& slot = skeleton->slots[i];
        slot.r = slot.data->r;
        slot.g = slot.data->g;
        slot.b = slot.data->b;
        slot.a = slot.data->a;
        // Looked up through the current skin first, so the same setup name can give another
        // attachment after a skin change.
        slot.attachment = skeleton->getAttachment(static_cast<int>(i), slot.data->attachmentName);
        // Also undoes any reordering, putting the slots back in data order.
        skeleton->drawOrder[i] = &slot;
    }
}

SkSlot* spineSkeletonFindSlot(SkSkeleton* skeleton, const char* name)
{
    if (skeleton == nullptr || name == nullptr)
        return nullptr;
    for (SkSlot& slot : skeleton->slots) {
        if (slot.data->name == name)
            return &slot;
    }
    return nullptr;
}

void spineSkeletonSetSkin(SkSkeleton* skeleton, const SkSkin* skin)
{
    if (skeleton == nullptr)
        return;
    // With a null skin the loop is skipped: the slots keep what they show, and only later lookups
    // change.
    if (skin != nullptr) {
        for (size_t i = 0; i < skeleton->slots.size(); ++i) {
            SkSlot& slot = skeleton->slots[i];
            const int index = static_cast<int>(i);
            // A slot whose attachment did not come from the old skin, such as one from the default
            // skin, fails the pointer comparison below and is left alone.
            if (skeleton->skin != nullptr) {
                // Only attachments of the old skin change.
                if (slot.attachment == nullptr ||
                    skeleton->skin->getAttachment(index, slot.attachment->name) != slot.attachment)
                    continue;
                // When the new skin has no attachment of that name, the slot keeps the old one.
                if (SkAttachment* next = skin->getAttachment(index, slot.attachment->name))
                    slot.attachment = next;
            } else if (SkAttachment* setup = skin->getAttachment(index, slot.data->attachmentName)) {
                // Reached only when no skin was set before. Slots whose setup name the new skin
                // lacks stay as they are.
                slot.attachment = setup;
            }
        }
    }
    // Set last, because the loop above still compares against the old skin.
    skeleton->skin = skin;
}

void spineRegionComputeWorldVertices(const SkRegionAttachment* region, const SkBone* bone, float out[8])
{
    // Each corner offset is in the bone's space, so the bone's world transform must be up to date.
    // Offset (2, 3) on an unrotated, unscaled bone at (10, 20) gives (12, 23).
    for (int i = 0; i < 8; i += 2) {
        const float ox = region->offset[i], oy = region->offset[i + 1];
        out[i] = ox * bone->a + oy * bone->b + bone->worldX;
        out[i + 1] = ox * bone->c + oy * bone->d + bone->worldY;
    }
}

void spineMeshComputeWorldVertices(const SkMeshAttachment* mesh, const SkSlot* slot, float* out)
{
    const SkBone* bone = slot->bone;
    // Testing i + 1 leaves out a trailing x that has no y.
    for (size_t i = 0; i + 1 < mesh->vertices.size(); i += 2) {
        const float vx = mesh->vertices[i], vy = mesh->vertices[i + 1];
        out[i] = vx * bone->a + vy * bone->b + bone->worldX;
        out[i + 1] = vx * bone->c + vy * bone->d + bone->worldY;
    }
}

void spineSkinnedMeshComputeWorldVertices(const SkSkinnedMeshAttachment* mesh, const SkSkeleton* skeleton,
                                          float* out)
{
    // Two cursors run side by side. bones holds a count and then that many indices per vertex;
    // weights holds x, y and weight per index. With bones 2, 0, 3, 1, 0 the first vertex uses
    // bones 0 and 3 and six weights, the second uses bone 0 and the next three.
    size_t b = 0, w = 0;
    const size_t vertexCount = mesh->regionUVs.size() / 2;
    for (size_t v = 0; v < vertexCount; ++v) {
        float wx = 0, wy = 0;
        // Once the list has run out the count is 0, and the remaining vertices come out at (0, 0).
        const int count = b < mesh->bones.size() ? mesh->bones[b++] : 0;
        for (int k = 0; k < count && b < mesh->bones.size() && w + 2 < mesh->weights.size(); ++k, ++b, w += 3) {
            const int index = mesh->bones[b];
            // The loop header still steps b and w on continue, so a skipped bone does not shift
            // the data of those after it.
            if (index < 0 || static_cast<size_t>(index) >= skeleton->bones.size())
                continue;
            const SkBone& bone = skeleton->bones[static_cast<size_t>(index)];
            const float vx = mesh->weights[w], vy = mesh->weights[w + 1], weight = mesh->weights[w + 2];
            // The sum is not divided by the total weight, so weights should add up to 1. World x
            // of 10 at 0.25 and 20 at 0.75 gives 17.5.
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        out[v * 2] = wx;
        out[v * 2 + 1] = wy;
    }
}
