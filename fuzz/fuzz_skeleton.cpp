// Skeletons. The first byte picks the file: even, the rest is skeleton JSON
// read against a small atlas (region "box"); odd, the rest is a text atlas.
// Skeleton data that is accepted is then made into an instance, given every
// skin, and played through every animation with mixes, computing the world
// vertices of every attachment on the way.
#include "Kit/Skeleton/SpineAnimationState.h"
#include "Kit/Skeleton/SpineAtlas.h"
#include "Kit/Skeleton/SpineJson.h"

#include "FuzzInput.h"
#include "FuzzScope.h"

#include <string>
#include <vector>

namespace {

// The regions the seeds name (the test fixture's and the demo seal's).
const char* kAtlas = "page.png\nsize: 64,32\nbox\n  xy: 8, 4\n  size: 16, 8\n  orig: 16, 8\n  offset: 0, 0\n"
                     "body\n  xy: 0, 0\n  size: 8, 4\nhead_grey\n  xy: 0, 8\n  size: 4, 4\n"
                     "head_spotted\n  xy: 4, 8\n  size: 4, 4\nflipper\n  xy: 0, 12\n  size: 6, 3\n"
                     "shadow\n  xy: 0, 16\n  size: 8, 2\nball\n  xy: 0, 20\n  size: 4, 4\n";

// Sizes one shared buffer for each slot's attachment before the compute call, which gets a bare
// pointer and no length. A size too small here would mean a write past the end.
void computeVertices(SkSkeleton& skeleton)
{
    std::vector<float> out;
    for (SkSlot& slot : skeleton.slots) {
        SkAttachment* attachment = slot.attachment;
        if (attachment == nullptr)
            continue;
        switch (attachment->type) {
        case SK_ATTACHMENT_REGION:
            // Four corners with x and y each.
            out.resize(8);
            spineRegionComputeWorldVertices(static_cast<SkRegionAttachment*>(attachment), slot.bone, out.data());
            break;
        case SK_ATTACHMENT_MESH: {
            auto* mesh = static_cast<SkMeshAttachment*>(attachment);
            out.resize(mesh->vertices.size());
            spineMeshComputeWorldVertices(mesh, &slot, out.data());
            FUZZ_CHECK(mesh->uvs.size() == mesh->regionUVs.size());
            break;
        }
        case SK_ATTACHMENT_SKINNED_MESH: {
            auto* mesh = static_cast<SkSkinnedMeshAttachment*>(attachment);
            // The output has one x, y pair per vertex, as the region UVs do, so its size comes
            // from them and not from the vertices array.
            out.resize(mesh->regionUVs.size());
            spineSkinnedMeshComputeWorldVertices(mesh, &skeleton, out.data());
            break;
        }
        case SK_ATTACHMENT_BOUNDING_BOX:
            break;
        }
    }
}

// Builds an instance over data that the caller keeps owning, so the data must outlive this call.
void play(const SkSkeletonData& data)
{
    SkSkeleton* skeleton = spineSkeletonCreate(&data);
    FUZZ_CHECK(skeleton != nullptr);
    // The last skin set stays on for the animations below.
    for (const auto& skin : data.skins) {
        spineSkeletonSetSkin(skeleton, skin.get());
        spineSkeletonSetSlotsToSetupPose(skeleton);
    }
    SkAnimationStateData* mixes = spineAnimationStateDataCreate(&data);
    SkAnimationState* state = spineAnimationStateCreate(mixes);
    const SkAnimation* previous = nullptr;
    for (const auto& animation : data.animations) {
        spineAnimationStateDataSetMix(mixes, previous, animation.get(), 0.1f);
        // Only the first animation loops, because previous is still null then; each later one is
        // mixed in from the one before.
        spineAnimationStateSetAnimation(state, 0, animation.get(), previous == nullptr);
        // Eight steps of 0.07 make 0.56 seconds. The 0.1 second mix is over by the second step
        // (0.14), so both mixed and unmixed poses are computed.
        for (int step = 0; step < 8; ++step) {
            // The order matters: time advances, the pose is applied to the bones, world transforms
            // follow from the bones, and vertices from those transforms.
            spineAnimationStateUpdate(state, 0.07f);
            spineAnimationStateApply(state, skeleton);
            spineSkeletonUpdateWorldTransform(skeleton);
            computeVertices(*skeleton);
        }
        previous = animation.get();
    }
    // The state was created from the mixes, so it goes first.
    spineAnimationStateDispose(state);
    spineAnimationStateDataDispose(mixes);
    spineSkeletonDispose(skeleton);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzScope scope;
    FuzzInput input(data, size);
    const bool atlasText = input.takeByte() & 1;
    const std::string text = input.takeRest();
    if (atlasText) {
        SkAtlas* atlas = spineAtlasCreate(text.data(), static_cast<int>(text.size()), "data/", nullptr, nullptr);
        if (atlas != nullptr) {
            for (const SkAtlasRegion* region : atlas->regions) {
                FUZZ_CHECK(region->page != nullptr);
                FUZZ_CHECK(region->u >= 0 && region->u2 <= 1 && region->v >= 0 && region->v2 <= 1);
            }
        }
        spineAtlasDispose(atlas);
        return 0;
    }
    // The y direction is a global setting, so it is set on every skeleton run and does not carry
    // over from the previous input. The size includes the picker byte: 101 bytes give false.
    spineBoneSetYDown(size % 2 == 0);
    SkAtlas* atlas = spineAtlasCreate(kAtlas, static_cast<int>(std::string(kAtlas).size()), "", nullptr, nullptr);
    FUZZ_CHECK(atlas != nullptr);
    SkSkeletonJson* json = spineSkeletonJsonCreate(spineAtlasAttachmentLoaderCreate(atlas));
    SkSkeletonData* skeletonData = spineSkeletonJsonReadSkeletonData(json, text.c_str());
    // Exactly one outcome is allowed: data with an empty error, or null with an error text.
    FUZZ_CHECK((skeletonData == nullptr) != json->error.empty());
    if (skeletonData != nullptr)
        play(*skeletonData);
    // Reached with null data too, after a refusal. The atlas goes last because attachments were
    // made from its regions.
    spineSkeletonDataDispose(skeletonData);
    spineSkeletonJsonDispose(json);
    spineAtlasDispose(atlas);
    return 0;
}
