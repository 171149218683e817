// Reading skeleton data from JSON (nlohmann-json, keys kept in file order
// so the first skin and animation are the file's first).
#include "Kit/Skeleton/SpineJson.h"

#include "Kit/Skeleton/SpineAtlas.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

using Json = nlohmann::ordered_json;

namespace {

// A refusal: its text becomes the reader's error.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A missing key gives the fallback, while a null or any other non-number is refused rather than
// replaced.
float number(const Json& object, const char* key, float fallback)
{
    auto found = object.find(key);
    if (found == object.end())
        return fallback;
    if (!found->is_number())
        throw Refusal(std::string("\"") + key + "\" is not a number");
    // The finite test runs on the float, not on the parsed double, so a value such as 1e39 that is
    // valid JSON but too large for a float is refused too.
    const float value = found->get<float>();
    if (!std::isfinite(value))
        throw Refusal(std::string("\"") + key + "\" is not a finite number");
    return value;
}

// Unlike number() and member(), this treats an explicit null like a missing key, so "attachment":
// null on a slot reads as no attachment.
std::string text(const Json& object, const char* key, const std::string& fallback = {})
{
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return fallback;
    if (!found->is_string())
        throw Refusal(std::string("\"") + key + "\" is not a text");
    return found->get<std::string>();
}

// Returns a reference into the document, or to one shared null value when the key is missing.
// Looping over that null runs zero times, so callers need no test for absent lists or objects. A
// key that is present must have exactly the given type, and an explicit null is refused.
const Json& member(const Json& object, const char* key, Json::value_t type)
{
    // Static because the function returns a reference to it, which has to stay valid after the
    // call.
    static const Json none;
    auto found = object.find(key);
    if (found == object.end())
        return none;
    if (found->type() != type)
        throw Refusal(std::string("\"") + key + "\" has the wrong type");
    return *found;
}

// Writes the four channels as 0..1 only when a colour is given, so whatever the caller put in them
// before serves as the default. "ff8000" gives 1, 0.502 (128 / 255), 0, and alpha 1 because the
// last pair is absent.
void readColor(const Json& object, float& r, float& g, float& b, float& a)
{
    const std::string hex = text(object, "color");
    if (hex.empty())
        return;
    // Checked in full before parsing, since std::stoul would accept a sign or leading spaces and
    // would stop quietly at the first bad digit.
    if ((hex.size() != 8 && hex.size() != 6) || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw Refusal("Bad colour: " + hex);
    auto channel = [&](size_t i) { return float(std::stoul(hex.substr(i * 2, 2), nullptr, 16)) / 255.0f; };
    r = channel(0);
    g = channel(1);
    b = channel(2);
    a = hex.size() == 8 ? channel(3) : 1.0f;
}

// A whole number within the range, else a refusal.
int wholeNumber(float value, int low, int high, const std::string& what)
{
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well. The limits must lie inside the int range, or the cast below would be undefined; it
    // cuts a fraction toward zero.
    if (!(value >= float(low) && value <= float(high)))
        throw Refusal(what + " is out of range");
    return static_cast<int>(value);
}

// Scales every element alike, so it only suits lists made of lengths. Lists that mix in counts or
// weights are read with scale 1 and scaled by the caller.
std::vector<float> floats(const Json& object, const char* key, float scale = 1)
{
    std::vector<float> out;
    for (const Json& value : member(object, key, Json::value_t::array)) {
        if (!value.is_number() || !std::isfinite(value.get<float>()))
            throw Refusal(std::string("\"") + key + "\" holds something other than numbers");
        out.push_back(value.get<float>() * scale);
    }
    return out;
}

// Refuses 3.0 as well as 3.5: the number must be written as an integer in the file.
std::vector<int> ints(const Json& object, const char* key)
{
    std::vector<int> out;
    for (const Json& value : member(object, key, Json::value_t::array)) {
        if (!value.is_number_integer())
            throw Refusal(std::string("\"") + key + "\" holds something other than whole numbers");
        out.push_back(value.get<int>());
    }
    return out;
}

// Fills one SkSkeletonData from one parsed document. Sections refer to each other by name, and
// each name is looked up in what data_ already holds, so the order of reading matters. Any problem
// throws and leaves data_ half filled, to be thrown away by the caller. Meant for a single read,
// because skipped_ is never cleared.
class Reader {
public:
    Reader(SkSkeletonJson& json, SkSkeletonData& data) : json_(json), data_(data) {}

    // Bones come first, then slots, which name bones, then skins, which name slots. Animations
    // name bones, slots and events, so they come last.
    void read(const Json& root)
    {
        if (!root.is_object())
            throw Refusal("The skeleton file is not a JSON object");
        // Unknown sections are noted and passed over, not refused. "skeleton" is accepted without
        // a note, although nothing is taken from it.
        for (auto& [key, value] : root.items()) {
            if (key != "skeleton" && key != "bones" && key != "slots" && key != "skins" && key != "events" &&
                key != "animations")
                skip(key);
            (void)value;
        }
        readBones(member(root, "bones", Json::value_t::array));
        readSlots(member(root, "slots", Json::value_t::array));
        // Skins come in two shapes: an object from skin name to slots, or a list of objects with
        // "name" and "attachments". Both end in readSkin with the same slot map. A missing or null
        // section leaves the skeleton without skins.
        const Json& skins = root.contains("skins") ? root["skins"] : Json();
        if (skins.is_object()) {
            for (auto& [name, slots] : skins.items())
                readSkin(name, slots);
        } else if (skins.is_array()) {
            for (const Json& skin : skins) {
                if (!skin.is_object())
                    throw Refusal("A skin is not an object");
                readSkin(text(skin, "name"), member(skin, "attachments", Json::value_t::object));
            }
        } else if (!skins.is_null()) {
            throw Refusal("\"skins\" has the wrong type");
        }
        // Looked up once all skins are in, and left null when none is called "default".
        data_.defaultSkin = spineSkeletonDataFindSkin(&data_, "default");
        // These values are defaults: a key in an animation's event timeline can replace each of
        // them, see readEvents.
        for (auto& [name, event] : member(root, "events", Json::value_t::object).items()) {
            if (!event.is_object())
                throw Refusal("Event " + name + " is not an object");
            auto eventData = std::make_unique<SkEventData>();
            eventData->name = name;
            eventData->intValue = wholeNumber(number(event, "int", 0), -2000000000, 2000000000, "An event's int");
            eventData->floatValue = number(event, "float", 0);
            eventData->stringValue = text(event, "string");
            data_.events.push_back(std::move(eventData));
        }
        for (auto& [name, animation] : member(root, "animations", Json::value_t::object).items())
            readAnimation(name, animation);
        // Reached only when everything was read, so a refused file reports an error and no skipped
        // features. The set makes the list sorted and free of repeats.
        for (const std::string& what : skipped_)
            json_.skipped += (json_.skipped.empty() ? "" : ", ") + what;
    }

private:
    // Records a feature that is left out without failing the read. A hundred bones with "shearX"
    // give one entry.
    void skip(const std::string& what) { skipped_.insert(what); }

    // A parent must stand before its children in the list, because only bones already stored can
    // be found. That also rules out cycles and lets later code walk the list in order with every
    // parent handled before its children.
    void readBones(const Json& bones)
    {
        for (const Json& bone : bones) {
            if (!bone.is_object())
                throw Refusal("A bone is not an object");
            auto boneData = std::make_unique<SkBoneData>();
            boneData->name = text(bone, "name");
            if (boneData->name.empty())
                throw Refusal("A bone has no name");
            const std::string parent = text(bone, "parent");
            if (!parent.empty()) {
                // The plain pointer stays valid while the list grows: the vector moves its
                // unique_ptrs, not the bones they own.
                boneData->parent = spineSkeletonDataFindBone(&data_, parent);
                if (boneData->parent == nullptr)
                    throw Refusal("Parent bone not found: " + parent);
            } else if (!data_.bones.empty()) {
                // Keeps the skeleton a single tree: the first bone cannot have a parent, since
                // none is stored yet, and every later bone needs one.
                throw Refusal("Bone " + boneData->name + " has no parent; only the first bone is the root");
            }
            // Taken before the push, so a bone's index equals its position in data_.bones;
            // timelines address bones by it.
            boneData->index = static_cast<int>(data_.bones.size());
            // Only lengths and positions take the scale. With scale 0.5 an x of 100 becomes 50,
            // while rotation and the scale factors have no unit of length and stay as they are.
            boneData->length = number(bone, "length", 0) * json_.scale;
            boneData->x = number(bone, "x", 0) * json_.scale;
            boneData->y = number(bone, "y", 0) * json_.scale;
            boneData->rotation = number(bone, "rotation", 0);
            boneData->scaleX = number(bone, "scaleX", 1);
            boneData->scaleY = number(bone, "scaleY", 1);
            // Tested by presence alone, so the field is noted even if it holds its neutral value.
            for (const char* unread : {"shearX", "shearY", "inheritRotation", "inheritScale", "transform"}) {
                if (bone.contains(unread))
                    skip(std::string("bone ") + unread);
            }
            data_.bones.push_back(std::move(boneData));
        }
        if (data_.bones.empty())
            throw Refusal("The skeleton has no bones");
    }

    // Needs the bones to be stored already. File order sets each slot's index, which is also the
    // place it takes in the setup draw order.
    void readSlots(const Json& slots)
    {
        for (const Json& slot : slots) {
            if (!slot.is_object())
                throw Refusal("A slot is not an object");
            auto slotData = std::make_unique<SkSlotData>();
            slotData->name = text(slot, "name");
            const std::string bone = text(slot, "bone");
            slotData->boneData = spineSkeletonDataFindBone(&data_, bone);
            if (slotData->boneData == nullptr)
                throw Refusal("Slot bone not found: " + bone);
            readColor(slot, slotData->r, slotData->g, slotData->b, slotData->a);
            slotData->attachmentName = text(slot, "attachment");
            if (text(slot, "blend", "normal") != "normal")
                skip("slot blend modes");
            slotData->index = static_cast<int>(data_.slots.size());
            data_.slots.push_back(std::move(slotData));
        }
    }

    // Throws instead of returning a marker such as -1, so callers can use the result as an index
    // without a test.
    int slotIndex(const std::string& name) const
    {
        const SkSlotData* slot = spineSkeletonDataFindSlot(&data_, name.c_str());
        if (slot == nullptr)
            throw Refusal("Slot not found: " + name);
        return slot->index;
    }

    // A missing loader, a missing atlas and an unknown path all end in the same refusal, so a
    // region or mesh attachment that gets through has a non-null region.
    SkAtlasRegion* region(const std::string& path, const std::string& attachment)
    {
        SkAtlas* atlas = json_.loader != nullptr ? json_.loader->atlas : nullptr;
        SkAtlasRegion* found = atlas != nullptr ? atlas->findRegion(path) : nullptr;
        if (found == nullptr)
            throw Refusal("Region not found in atlas: " + path + " (attachment " + attachment + ")");
        return found;
    }

    // The skin joins data_ only after all its attachments are read.
    void readSkin(const std::string& name, const Json& slots)
    {
        if (!slots.is_object())
            throw Refusal("Skin " + name + " is not an object");
        auto skin = std::make_unique<SkSkin>();
        skin->name = name;
        for (auto& [slotName, attachments] : slots.items()) {
            const int slot = slotIndex(slotName);
            if (!attachments.is_object())
                throw Refusal("Attachments of slot " + slotName + " are not an object");
            for (auto& [attachmentName, map] : attachments.items()) {
                if (!map.is_object())
                    throw Refusal("Attachment " + attachmentName + " is not an object");
                // The key holds the name used in the skin's map, not the attachment's own "name",
                // which may differ between skins. A null result means the type was skipped, and no
                // entry is made for it.
                if (auto attachment = readAttachment(attachmentName, map))
                    skin->attachments[{slot, attachmentName}] = std::move(attachment);
            }
        }
        data_.skins.push_back(std::move(skin));
    }

    // Names fall back in a chain: "name" defaults to the key in the skin, and "path" to that name.
    // With key "head" and name "head-red" but no path, the atlas is asked for "head-red". Returns
    // null for a type that is passed over and throws for bad data.
    std::unique_ptr<SkAttachment> readAttachment(const std::string& key, const Json& map)
    {
        const std::string name = text(map, "name", key);
        const std::string path = text(map, "path", name);
        const std::string type = text(map, "type", "region");
        const float scale = json_.scale;
        std::unique_ptr<SkAttachment> made;
        if (type == "region") {
            auto region = std::make_unique<SkRegionAttachment>();
            // Needs this-> because the local variable hides the method of the same name.
            region->region = this->region(path, name);
            region->x = number(map, "x", 0) * scale;
            region->y = number(map, "y", 0) * scale;
            region->scaleX = number(map, "scaleX", 1);
            region->scaleY = number(map, "scaleY", 1);
            region->rotation = number(map, "rotation", 0);
            region->width = number(map, "width", 32) * scale;
            region->height = number(map, "height", 32) * scale;
            // Both methods fill arrays derived from other fields, so they run after placement,
            // size and region are set.
            region->updateOffset();
            region->setUVs();
            made = std::move(region);
        } else if (type == "boundingbox") {
            // Has no picture, so the atlas is never asked and region stays null.
            auto box = std::make_unique<SkBoundingBoxAttachment>();
            box->vertices = floats(map, "vertices", scale);
            made = std::move(box);
        } else if (type == "mesh" || type == "skinnedmesh" || type == "weightedmesh") {
            std::vector<float> uvs = floats(map, "uvs");
            // Read unscaled, because in the weighted form this list mixes bone counts, bone
            // indices and weights with the coordinates.
            std::vector<float> vertices = floats(map, "vertices");
            std::vector<int> triangles = ints(map, "triangles");
            if (uvs.size() % 2 != 0)
                throw Refusal("Mesh " + name + " has an odd number of UV coordinates");
            // A "mesh" is plain only when it has one x, y pair per UV pair; otherwise its list is
            // taken as weighted. Four vertices have 8 UV values: 8 vertex values mean a plain
            // mesh, while 20 fit four vertices with one bone each, at 1 + 4 values apiece. The
            // other two type names always take the weighted form.
            if (type == "mesh" && vertices.size() == uvs.size()) {
                auto mesh = std::make_unique<SkMeshAttachment>();
                for (float& value : vertices)
                    value *= scale;
                mesh->vertices = std::move(vertices);
                mesh->regionUVs = std::move(uvs);
                mesh->triangles = std::move(triangles);
                mesh->region = region(path, name);
                mesh->updateUVs();
                made = std::move(mesh);
            } else {
                auto mesh = std::make_unique<SkSkinnedMeshAttachment>();
                // Per vertex: bone count, then (bone, x, y, weight) per bone.
                size_t i = 0;
                // The UVs decide how many vertices there are; i walks the vertex list by a varying
                // step, 1 + 4 * count values for each vertex.
                for (size_t v = 0; v < uvs.size() / 2; ++v) {
                    if (i >= vertices.size())
                        throw Refusal("Weighted mesh " + name + " has fewer vertices than UVs");
                    // The upper limit keeps count * 4 far from overflow in the test that follows.
                    const int count = wholeNumber(vertices[i++], 0, 1000000, "A weighted bone count of " + name);
                    // Checks the whole vertex before any of it is read. i is at most
                    // vertices.size() here, so the unsigned subtraction cannot wrap.
                    if (vertices.size() - i < static_cast<size_t>(count) * 4)
                        throw Refusal("Weighted mesh " + name + " has a bad bone count");
                    mesh->bones.push_back(count);
                    for (int k = 0; k < count; ++k, i += 4) {
                        // Splits the mixed list in two. With scale 0.5, the values 1, 7, 10, 20, 1
                        // add 1, 7 to bones and 5, 10, 1 to weights; the weight itself is not
                        // scaled.
                        mesh->bones.push_back(wholeNumber(vertices[i], 0, 1000000, "A weighted bone of " + name));
                        mesh->weights.push_back(vertices[i + 1] * scale);
                        mesh->weights.push_back(vertices[i + 2] * scale);
                        mesh->weights.push_back(vertices[i + 3]);
                    }
                }
                // Moved only now, since the loop above still needs the size of uvs.
                mesh->regionUVs = std::move(uvs);
                mesh->triangles = std::move(triangles);
                mesh->region = region(path, name);
                mesh->updateUVs();
                made = std::move(mesh);
            }
        } else {
            skip(type + " attachments");
            return nullptr;
        }
        // Shared by all types that were made. Without a "color" the attachment keeps its opaque
        // white.
        made->name = name;
        readColor(map, made->r, made->g, made->b, made->a);
        return made;
    }

    // The curve of a key: "stepped", [cx1, cy1, cx2, cy2], or cx1 with c2..c4.
    SkCurve curve(const Json& key)
    {
        SkCurve made;
        auto found = key.find("curve");
        if (found == key.end())
            return made;
        if (found->is_string()) {
            if (found->get<std::string>() == "stepped")
                made.kind = SkCurve::STEPPED;
            // Any text other than "stepped" counts as linear, the default of SkCurve.
            return made;
        }
        float values[4] = {};
        if (found->is_array() && found->size() == 4) {
            for (size_t i = 0; i < 4; ++i) {
                if (!(*found)[i].is_number())
                    throw Refusal("A curve holds something other than numbers");
                values[i] = (*found)[i].get<float>();
            }
        } else if (found->is_number()) {
            // The short form gives cx1 as the curve itself, and the other three fall back to a
            // straight line's ends. "curve": 0.25 with "c3": 0.75 means (0.25, 0) and (0.75, 1).
            values[0] = found->get<float>();
            values[1] = number(key, "c2", 0);
            values[2] = number(key, "c3", 1);
            values[3] = number(key, "c4", 1);
        } else {
            throw Refusal("A curve is neither a text nor numbers");
        }
        made.kind = SkCurve::BEZIER;
        // With both x values in 0..1 the curve never runs backwards in x, so each moment between
        // two keys has a single y. The y values stay free, which lets a curve overshoot its end
        // values.
        made.cx1 = std::clamp(values[0], 0.0f, 1.0f);
        made.cy1 = values[1];
        made.cx2 = std::clamp(values[2], 0.0f, 1.0f);
        made.cy2 = values[3];
        return made;
    }

    // Keys must come in time order, each time a finite number.
    float keyTime(const Json& key, const std::vector<float>& times, const std::string& where)
    {
        if (!key.is_object())
            throw Refusal("A key of " + where + " is not an object");
        // A key without a time counts as time 0, which therefore fits only at the start of a list
        // or after other keys at 0.
        const float time = number(key, "time", 0);
        // Equal times are allowed; only a step back or a negative time is refused.
        if (time < 0 || (!times.empty() && time < times.back()))
            throw Refusal("Keys of " + where + " are out of time order");
        // Shared by all timelines of the current animation, so it ends as the time of the latest
        // key among them.
        duration_ = std::max(duration_, time);
        return time;
    }

    // Reads a list of keys into timeline, each key's time and then the rest
    // of it through readKey; a timeline with keys joins the animation.
    template <typename Timeline, typename ReadKey>
    void readKeys(SkAnimation& animation, std::unique_ptr<Timeline> timeline, const Json& keys,
                  const std::string& where, ReadKey readKey)
    {
        if (!keys.is_array())
            throw Refusal(where + " is not a list of keys");
        // readKey must add exactly one key's worth of data, so that the timeline's other lists
        // stay in step with times.
        for (const Json& key : keys) {
            timeline->times.push_back(keyTime(key, timeline->times, where));
            readKey(*timeline, key);
        }
        // A timeline that joins an animation thus has at least one key; an empty list is dropped
        // without an error.
        if (!timeline->times.empty())
            animation.timelines.push_back(std::move(timeline));
    }

    // Each key adds a fixed number of values for its kind: one for rotate, two for translate and
    // scale, four for colour. Key i of a translate timeline thus sits at values[2 * i] and
    // values[2 * i + 1].
    void readCurveTimeline(SkAnimation& animation, SkCurveTimeline::Kind kind, int target, const Json& keys,
                           const std::string& where)
    {
        auto made = std::make_unique<SkCurveTimeline>(kind);
        made->target = target;
        readKeys(animation, std::move(made), keys, where, [&](SkCurveTimeline& timeline, const Json& key) {
            switch (kind) {
            case SkCurveTimeline::ROTATE:
                // Accepts either name for the angle, and "angle" wins when both are present.
                timeline.values.push_back(number(key, "angle", number(key, "value", 0)));
                break;
            case SkCurveTimeline::TRANSLATE:
                // Offsets are lengths and take the scale, with 0 for a missing axis. Scale keys
                // below default to 1 instead, so a missing axis is left unstretched.
                timeline.values.push_back(number(key, "x", 0) * json_.scale);
                timeline.values.push_back(number(key, "y", 0) * json_.scale);
                break;
            case SkCurveTimeline::SCALE:
                timeline.values.push_back(number(key, "x", 1));
                timeline.values.push_back(number(key, "y", 1));
                break;
            case SkCurveTimeline::COLOR: {
                // Set anew for each key, so a key without a colour means opaque white and not the
                // colour of the key before.
                float r = 1, g = 1, b = 1, a = 1;
                readColor(key, r, g, b, a);
                timeline.values.insert(timeline.values.end(), {r, g, b, a});
                break;
            }
            }
            // Added for every key, the last one included, so that curves and times have the same
            // length.
            timeline.curves.push_back(curve(key));
        });
    }

    // Turns bone and slot names into indices once, so the timelines need no names later. Unknown
    // names are refused, while unknown kinds of timeline are only noted. Timelines are stored in
    // the order of the file.
    void readAnimation(const std::string& name, const Json& map)
    {
        if (!map.is_object())
            throw Refusal("Animation " + name + " is not an object");
        auto animation = std::make_unique<SkAnimation>();
        animation->name = name;
        // The member is shared by all animations of the file; without the reset a short animation
        // would inherit the length of a longer one before it.
        duration_ = 0;
        for (auto& [key, value] : map.items()) {
            if (key == "bones") {
                if (!value.is_object())
                    throw Refusal("Bones of animation " + name + " are not an object");
                for (auto& [boneName, timelines] : value.items()) {
                    const SkBoneData* bone = spineSkeletonDataFindBone(&data_, boneName);
                    if (bone == nullptr)
                        throw Refusal("Bone not found: " + boneName);
                    if (!timelines.is_object())
                        throw Refusal("Timelines of bone " + boneName + " are not an object");
                    for (auto& [kind, keys] : timelines.items()) {
                        // Used in error texts only, for example "walk/hip/rotate".
                        const std::string where = name + "/" + boneName + "/" + kind;
                        if (kind == "rotate")
                            readCurveTimeline(*animation, SkCurveTimeline::ROTATE, bone->index, keys, where);
                        else if (kind == "translate")
                            readCurveTimeline(*animation, SkCurveTimeline::TRANSLATE, bone->index, keys, where);
                        else if (kind == "scale")
                            readCurveTimeline(*animation, SkCurveTimeline::SCALE, bone->index, keys, where);
                        else
                            skip("bone " + kind + " timelines");
                    }
                }
            } else if (key == "slots") {
                if (!value.is_object())
                    throw Refusal("Slots of animation " + name + " are not an object");
                for (auto& [slotName, timelines] : value.items()) {
                    const int slot = slotIndex(slotName);
                    if (!timelines.is_object())
                        throw Refusal("Timelines of slot " + slotName + " are not an object");
                    for (auto& [kind, keys] : timelines.items()) {
                        const std::string where = name + "/" + slotName + "/" + kind;
                        if (kind == "color")
                            readCurveTimeline(*animation, SkCurveTimeline::COLOR, slot, keys, where);
                        else if (kind == "attachment")
                            readAttachmentTimeline(*animation, slot, keys, where);
                        else
                            skip("slot " + kind + " timelines");
                    }
                }
            } else if (key == "drawOrder" || key == "draworder") {
                // Both spellings of the key are accepted.
                readDrawOrder(*animation, value, name);
            } else if (key == "events") {
                readEvents(*animation, value, name);
            } else {
                skip(key + " timelines");
            }
        }
        // Must follow the loop, as any section can hold the latest key. An animation without keys
        // is kept, with duration 0.
        animation->duration = duration_;
        data_.animations.push_back(std::move(animation));
    }

    void readAttachmentTimeline(SkAnimation& animation, int slot, const Json& keys, const std::string& where)
    {
        auto made = std::make_unique<SkAttachmentTimeline>();
        made->slotIndex = slot;
        readKeys(animation, std::move(made), keys, where, [&](SkAttachmentTimeline& timeline, const Json& key) {
            // A missing or null name becomes an empty one, which clears the slot at that time.
            timeline.names.push_back(text(key, "name"));
        });
    }

    // Each key lists only the slots that move and by how many places. It is turned here into a
    // full order, where order[place] is the index of the slot drawn at that place.
    void readDrawOrder(SkAnimation& animation, const Json& keys, const std::string& name)
    {
        const std::string where = name + "/drawOrder";
        const int slotCount = static_cast<int>(data_.slots.size());
        auto made = std::make_unique<SkDrawOrderTimeline>();
        readKeys(animation, std::move(made), keys, where, [&](SkDrawOrderTimeline& timeline, const Json& key) {
            std::vector<int> order;
            const Json& offsets = member(key, "offsets", Json::value_t::array);
            // A key without offsets stores an empty order, which stands for the setup order.
            if (!offsets.empty()) {
                // Slots with an offset move; the others keep their order in
                // the places that are left.
                order.assign(static_cast<size_t>(slotCount), -1);
                // Example with slots 0 to 3 and slot 0 moved by 2: order[2] becomes 0, and
                // unchanged collects 1, 2, 3. Filling the gaps from the back gives 1, 2, 0, 3.
                std::vector<int> unchanged;
                int original = 0;
                for (const Json& offset : offsets) {
                    if (!offset.is_object())
                        throw Refusal("A draw-order offset is not an object");
                    const int slot = slotIndex(text(offset, "slot"));
                    // original has already passed every slot handled so far, so this refuses a
                    // repeated slot as well as one out of order. Without it the loop below would
                    // count past the slot and never meet it.
                    if (slot < original)
                        throw Refusal("Draw-order offsets of " + where + " are not in slot order");
                    while (original != slot)
                        unchanged.push_back(original++);
                    const long target = long(original) + wholeNumber(number(offset, "offset", 0), -slotCount, slotCount, "A draw-order offset");
                    // Refuses a place outside the list and one that another moved slot has already
                    // taken, so no slot can be overwritten and lost.
                    if (target < 0 || target >= slotCount || order[static_cast<size_t>(target)] != -1)
                        throw Refusal("A draw-order offset of " + where + " is out of range");
                    order[static_cast<size_t>(target)] = original++;
                }
                while (original < slotCount)
                    unchanged.push_back(original++);
                // Each slot is either placed or in unchanged, and no two share a place, so the
                // gaps left in order are exactly as many as the entries here and next ends at 0.
                size_t next = unchanged.size();
                for (int i = slotCount - 1; i >= 0; --i) {
                    if (order[static_cast<size_t>(i)] == -1)
                        order[static_cast<size_t>(i)] = unchanged[--next];
                }
            }
            timeline.orders.push_back(std::move(order));
        });
    }

    // Does its own loop instead of using readKeys, because an event timeline keeps the time inside
    // each event and has no times list.
    void readEvents(SkAnimation& animation, const Json& keys, const std::string& name)
    {
        const std::string where = name + "/events";
        if (!keys.is_array())
            throw Refusal(where + " is not a list of keys");
        auto timeline = std::make_unique<SkEventTimeline>();
        std::vector<float> times;
        for (const Json& key : keys) {
            // This local list exists for the order check in keyTime and to hand the time to the
            // event below.
            times.push_back(keyTime(key, times, where));
            const std::string eventName = text(key, "name");
            const SkEventData* eventData = nullptr;
            for (const auto& each : data_.events) {
                if (each->name == eventName)
                    eventData = each.get();
            }
            if (eventData == nullptr)
                throw Refusal("Event not found: " + eventName);
            SkEvent event;
            // Points into data_.events, whose elements are held by unique_ptr and so keep their
            // address for as long as the skeleton data lives.
            event.data = eventData;
            event.time = times.back();
            // Each value the key leaves out comes from the event's definition: with a defined int
            // of 5, a key without "int" fires with 5, and one with "int": 0 fires with 0.
            event.intValue = wholeNumber(number(key, "int", float(eventData->intValue)), -2000000000, 2000000000, "An event's int");
            event.floatValue = number(key, "float", eventData->floatValue);
            event.stringValue = text(key, "string", eventData->stringValue);
            timeline->events.push_back(std::move(event));
        }
        if (!timeline->events.empty())
            animation.timelines.push_back(std::move(timeline));
    }

    // Supplies the scale and the loader, and receives the list of skipped features.
    SkSkeletonJson& json_;
    SkSkeletonData& data_;
    std::set<std::string> skipped_;
    // Latest key time seen so far in the animation being read.
    float duration_ = 0;
};

} // namespace

// The reader owns its loader, so a loader must not be given to two readers or deleted by the
// caller as well.
SkSkeletonJson::~SkSkeletonJson() { delete loader; }

// Keeps the atlas pointer as given; it must still be valid when skeletons are read. A null atlas
// is accepted here, but every region or mesh lookup is then refused.
SkAttachmentLoader* spineAtlasAttachmentLoaderCreate(SkAtlas* atlas)
{
    auto* loader = new SkAttachmentLoader;
    loader->atlas = atlas;
    return loader;
}

// Takes ownership of the loader. A null loader will do for skeletons without region or mesh
// attachments.
SkSkeletonJson* spineSkeletonJsonCreate(SkAttachmentLoader* loader)
{
    auto* json = new SkSkeletonJson;
    json->loader = loader;
    return json;
}

// Returns new skeleton data that the caller owns, or null. Except for a null reader, a failure
// leaves its reason in json->error. The reader can be used again for further files.
SkSkeletonData* spineSkeletonJsonReadSkeletonData(SkSkeletonJson* json, const char* text)
{
    if (json == nullptr)
        return nullptr;
    // Cleared first, so that both texts describe this call only, even when the reader is used
    // again.
    json->error.clear();
    json->skipped.clear();
    if (text == nullptr) {
        json->error = "No skeleton text";
        return nullptr;
    }
    // The false turns parser exceptions off: bad syntax comes back as a discarded value, tested
    // next.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        json->error = "Invalid JSON";
        return nullptr;
    }
    // Held by a unique_ptr during the read, so a refusal halfway frees everything built so far.
    auto data = std::make_unique<SkSkeletonData>();
    try {
        Reader(*json, *data).read(root);
    } catch (const Refusal& refusal) {
        json->error = refusal.what();
        return nullptr;
    } catch (const nlohmann::json::exception& problem) {
        // Covers errors the JSON library raises itself while values are being read, as opposed to
        // the checks made by Reader.
        json->error = problem.what();
        return nullptr;
    } catch (const std::exception& problem) {
        json->error = problem.what();
        return nullptr;
    }
    return data.release();
}

// Lets a host put its own message where read errors go; a null text clears it. The next read
// overwrites it.
void spineSkeletonJsonSetError(SkSkeletonJson* json, const char* text)
{
    if (json != nullptr)
        json->error = text != nullptr ? text : "";
}

// Frees the loader too, through the destructor. Skeleton data already returned is separate and
// stays with its owner. Null is allowed.
void spineSkeletonJsonDispose(SkSkeletonJson* json) { delete json; }
