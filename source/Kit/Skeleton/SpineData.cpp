// Attachments, skins, look-ups, curves and the timelines that pose a
// skeleton from an animation.
#include "Kit/Skeleton/SpineData.h"

#include "Kit/Skeleton/SpineAtlas.h"
#include "Kit/Skeleton/SpineSkeleton.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

// The key whose time is the last one not after time (0 when time is before
// every key).
size_t keyAt(const std::vector<float>& times, float time)
{
    // The times must be sorted. For {0, 1, 2} and time 1 the search stops at index 2, so the
    // result is 1; among equal times the last key wins. An empty list also gives 0, so callers
    // test for that first.
    auto next = std::upper_bound(times.begin(), times.end(), time);
    return next == times.begin() ? 0 : static_cast<size_t>(next - times.begin()) - 1;
}

void setUVsOf(const SkAtlasRegion* region, const std::vector<float>& regionUVs, std::vector<float>& uvs)
{
    // The output always gets the size of the input; without a region it stays all zeros.
    uvs.assign(regionUVs.size(), 0.0f);
    if (region == nullptr)
        return;
    const float width = region->u2 - region->u, height = region->v2 - region->v;
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        // In a turned region the mesh's second coordinate runs along the page's u, and its first
        // runs backwards along v. With u = 0, width 0.5, v = 0 and height 1, the point (0.25, 0.5)
        // lands on (0.25, 0.75).
        if (region->rotate) {
            uvs[i] = region->u + regionUVs[i + 1] * width;
            uvs[i + 1] = region->v + height - regionUVs[i] * height;
        } else {
            uvs[i] = region->u + regionUVs[i] * width;
            uvs[i + 1] = region->v + regionUVs[i + 1] * height;
        }
    }
}

} // namespace

void* SkAttachment::rendererObject() const
{
    return region != nullptr && region->page != nullptr ? region->page->rendererObject : nullptr;
}

void SkRegionAttachment::updateOffset()
{
    // The packed picture may be trimmed: place it inside the original size.
    float originalW = width, originalH = height, packedW = width, packedH = height, offX = 0, offY = 0;
    // Without a region or its original sizes the picture is taken to fill the whole attachment.
    if (region != nullptr && region->originalWidth > 0 && region->originalHeight > 0) {
        originalW = float(region->originalWidth);
        originalH = float(region->originalHeight);
        packedW = float(region->width);
        packedH = float(region->height);
        offX = float(region->offsetX);
        offY = float(region->offsetY);
    }
    // Converts original picture pixels to attachment units. Width 100 over an original width of 50
    // gives 2 at scaleX 1; an offset of 5 and a packed width of 40 then span -50 + 10 = -40 to -40
    // + 80 = 40. A zero original size gives scale 0 instead of a division by zero.
    const float regionScaleX = originalW != 0 ? width / originalW * scaleX : 0.0f;
    const float regionScaleY = originalH != 0 ? height / originalH * scaleY : 0.0f;
    const float localX = -width / 2 * scaleX + offX * regionScaleX;
    const float localY = -height / 2 * scaleY + offY * regionScaleY;
    const float localX2 = localX + packedW * regionScaleX;
    const float localY2 = localY + packedH * regionScaleY;
    const float cosine = std::cos(rotation * kDegrees), sine = std::sin(rotation * kDegrees);
    auto put = [&](int corner, float lx, float ly) {
        // Each corner is turned about the attachment's own origin first and moved by x and y
        // after, so the position itself is not rotated.
        offset[corner * 2] = lx * cosine - ly * sine + x;
        offset[corner * 2 + 1] = lx * sine + ly * cosine + y;
    };
    put(0, localX, localY);    // bottom left
    put(1, localX, localY2);   // top left
    put(2, localX2, localY2);  // top right
    put(3, localX2, localY);   // bottom right
}

void SkRegionAttachment::setUVs()
{
    if (region == nullptr)
        return;
    // The pairs follow the corner order of updateOffset: bottom left, top left, top right, bottom
    // right. Changing one order without the other would turn or mirror the picture. The bottom
    // takes v2 because v grows downwards on the page.
    const float u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
    if (region->rotate) {
        const float turned[8] = {u2, v2, u, v2, u, v, u2, v};
        std::copy(turned, turned + 8, uvs);
    } else {
        const float plain[8] = {u, v2, u, v, u2, v, u2, v2};
        std::copy(plain, plain + 8, uvs);
    }
}

// regionUVs stays untouched as the source, so this can run again after a change of region without
// adding up errors.
void SkMeshAttachment::updateUVs() { setUVsOf(region, regionUVs, uvs); }
void SkSkinnedMeshAttachment::updateUVs() { setUVsOf(region, regionUVs, uvs); }

SkAttachment* SkSkin::getAttachment(int slotIndex, const std::string& attachmentName) const
{
    // The skin keeps ownership of the attachment it returns; null means that this slot has none of
    // that name.
    auto found = attachments.find({slotIndex, attachmentName});
    return found != attachments.end() ? found->second.get() : nullptr;
}

// The search is linear and the first match wins. data must not be null here.
SkBoneData* spineSkeletonDataFindBone(const SkSkeletonData* data, const std::string& name)
{
    for (const auto& bone : data->bones) {
        if (bone->name == name)
            return bone.get();
    }
    return nullptr;
}

SkSlotData* spineSkeletonDataFindSlot(const SkSkeletonData* data, const char* name)
{
    // The name has to be tested before the loop, because comparing a string with a null pointer is
    // undefined.
    if (data == nullptr || name == nullptr)
        return nullptr;
    for (const auto& slot : data->slots) {
        if (slot->name == name)
            return slot.get();
    }
    return nullptr;
}

SkSkin* spineSkeletonDataFindSkin(const SkSkeletonData* data, const char* name)
{
    if (data == nullptr || name == nullptr)
        return nullptr;
    for (const auto& skin : data->skins) {
        if (skin->name == name)
            return skin.get();
    }
    return nullptr;
}

SkAnimation* spineSkeletonDataFindAnimation(const SkSkeletonData* data, const char* name)
{
    if (data == nullptr || name == nullptr)
        return nullptr;
    for (const auto& animation : data->animations) {
        if (animation->name == name)
            return animation.get();
    }
    return nullptr;
}

void spineSkeletonDataDispose(SkSkeletonData* data) { delete data; }

float SkCurve::apply(float percent) const
{
    // Clamping keeps the result between the two keys' ends even if the caller's ratio strays.
    percent = std::clamp(percent, 0.0f, 1.0f);
    // Zero holds the earlier key's value until the next key is reached.
    if (kind == STEPPED)
        return 0.0f;
    if (kind == LINEAR)
        return percent;
    // Find the curve parameter whose x is percent by bisection (x grows with
    // the parameter while both control x lie in 0..1, which the reader keeps).
    auto bezier = [](float t, float p1, float p2) {
        // The end points are fixed at 0 and 1, so only the two control values are passed in. The
        // same formula serves x in the search and y in the result.
        const float u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    float low = 0, high = 1, t = percent;
    // 24 halvings narrow the parameter to about 2^-24, close to the precision of a float. For
    // percent 0.5 with cx1 = 0 and cx2 = 1 the search settles at t = 0.5, since 0.375 + 0.125 =
    // 0.5.
    for (int i = 0; i < 24; ++i) {
        t = (low + high) / 2;
        if (bezier(t, cx1, cx2) < percent)
            low = t;
        else
            high = t;
    }
    return bezier(t, cy1, cy2);
}

// width is the count of values per key: one angle, four colour parts, or an x and y pair.
// Component i of key k therefore lies at k * width + i in values.
SkCurveTimeline::SkCurveTimeline(Kind timelineKind)
    : kind(timelineKind), width(timelineKind == ROTATE ? 1 : timelineKind == COLOR ? 4 : 2)
{
}

void SkCurveTimeline::apply(SkSkeleton& skeleton, float, float time, std::vector<SkEvent>*, float alpha) const
{
    // Before its first key a timeline leaves the skeleton as it is, so an earlier pose shows
    // through.
    if (times.empty() || time < times.front())
        return;
    float value[4] = {};
    const size_t key = keyAt(times, time);
    const size_t w = static_cast<size_t>(width);
    // From the last key on its values are held. This branch also keeps the reads of key + 1 below
    // inside the arrays.
    if (key + 1 >= times.size()) {
        for (size_t i = 0; i < w; ++i)
            value[i] = values[key * w + i];
    } else {
        const float span = times[key + 1] - times[key];
        const float percent = curves[key].apply(span > 0 ? (time - times[key]) / span : 1.0f);
        for (size_t i = 0; i < w; ++i) {
            float from = values[key * w + i], to = values[(key + 1) * w + i];
            if (kind == ROTATE) {
                // The shorter way round.
                float delta = std::remainder(to - from, 360.0f);
                // From 350 to 10 the delta is 20, so the goal becomes 370 and halfway is 360
                // instead of 180.
                to = from + delta;
            }
            value[i] = from + (to - from) * percent;
        }
    }
    if (kind == COLOR) {
        // target is a slot index for colours and a bone index for the other kinds; one out of
        // range is ignored.
        if (target < 0 || static_cast<size_t>(target) >= skeleton.slots.size())
            return;
        SkSlot& slot = skeleton.slots[static_cast<size_t>(target)];
        // Blends from the value the slot has now. Alpha 1 replaces it, while 0.25 takes 0.2
        // towards 1.0 only as far as 0.4. This is how a cross-fade works on top of the pose
        // applied before it.
        slot.r += (value[0] - slot.r) * alpha;
        slot.g += (value[1] - slot.g) * alpha;
        slot.b += (value[2] - slot.b) * alpha;
        slot.a += (value[3] - slot.a) * alpha;
        return;
    }
    if (target < 0 || static_cast<size_t>(target) >= skeleton.bones.size())
        return;
    SkBone& bone = skeleton.bones[static_cast<size_t>(target)];
    const SkBoneData& setup = *bone.data;
    switch (kind) {
    case ROTATE:
        // Keys are relative to the setup pose. The remainder makes the blend turn the shorter way
        // too: from 350 towards 10 at alpha 0.5 it adds 10, not -170.
        bone.rotation += std::remainder(setup.rotation + value[0] - bone.rotation, 360.0f) * alpha;
        break;
    case TRANSLATE:
        bone.x += (setup.x + value[0] - bone.x) * alpha;
        bone.y += (setup.y + value[1] - bone.y) * alpha;
        break;
    case SCALE:
        // Scale keys multiply the setup scale, where translation keys add to the setup position:
        // setup 2 with key 1.5 aims at 3.
        bone.scaleX += (setup.scaleX * value[0] - bone.scaleX) * alpha;
        bone.scaleY += (setup.scaleY * value[1] - bone.scaleY) * alpha;
        break;
    case COLOR:
        break;
    }
}

void SkAttachmentTimeline::apply(SkSkeleton& skeleton, float, float time, std::vector<SkEvent>*, float) const
{
    if (times.empty() || time < times.front() || slotIndex < 0 ||
        static_cast<size_t>(slotIndex) >= skeleton.slots.size())
        return;
    // A picture cannot be blended, so the switch is immediate at any alpha. The name is looked up
    // on every apply through the skeleton.
    skeleton.slots[static_cast<size_t>(slotIndex)].attachment = skeleton.getAttachment(slotIndex, names[keyAt(times, time)]);
}

void SkDrawOrderTimeline::apply(SkSkeleton& skeleton, float, float time, std::vector<SkEvent>*, float) const
{
    if (times.empty() || time < times.front())
        return;
    // An empty order stands for the slots' own order. Any other must hold a valid slot index for
    // each place in drawOrder, as the indices are not checked here.
    const std::vector<int>& order = orders[keyAt(times, time)];
    for (size_t i = 0; i < skeleton.drawOrder.size(); ++i)
        skeleton.drawOrder[i] = &skeleton.slots[order.empty() ? i : static_cast<size_t>(order[i])];
}

void SkEventTimeline::apply(SkSkeleton&, float lastTime, float time, std::vector<SkEvent>* fired, float) const
{
    if (fired == nullptr)
        return;
    for (const SkEvent& event : events) {
        // The start is excluded and the end included, so steps that join up fire each event once:
        // one at 1.0 fires in the step from 0.9 to 1.0 and not in the step that starts at 1.0.
        if (event.time > lastTime && event.time <= time)
            fired->push_back(event);
    }
}

void SkAnimation::apply(SkSkeleton& skeleton, float lastTime, float time, bool loop, std::vector<SkEvent>* events,
                        float alpha) const
{
    float wrappedLast = lastTime, wrapped = time;
    bool crossedEnd = false;
    if (loop && duration > 0) {
        wrapped = std::fmod(time, duration);
        // A negative lastTime means nothing has been applied yet. It is kept as it is, so that
        // events at time 0 still fire on the first apply.
        wrappedLast = lastTime < 0 ? lastTime : std::fmod(lastTime, duration);
        // With duration 2, going from 1.5 to 2.5 wraps to 1.5 and 0.5 and crosses the end. Events
        // are then taken from 1.5 to 2 and from the start to 0.5.
        crossedEnd = lastTime >= 0 && std::floor(time / duration) > std::floor(lastTime / duration);
    }
    for (const auto& timeline : timelines) {
        // Pose timelines depend only on the wrapped time, so they run once even when the end was
        // crossed; only events need the step split in two.
        if (dynamic_cast<const SkEventTimeline*>(timeline.get()) == nullptr) {
            timeline->apply(skeleton, wrappedLast, wrapped, nullptr, alpha);
        } else if (crossedEnd) {
            // The rest of the loop that ended, then the start of the next.
            timeline->apply(skeleton, wrappedLast, duration, events, alpha);
            // The start is -1 rather than 0 so that events keyed at exactly 0 fire in each new
            // loop.
            timeline->apply(skeleton, -1.0f, wrapped, events, alpha);
        } else {
            timeline->apply(skeleton, wrappedLast, wrapped, events, alpha);
        }
    }
}
