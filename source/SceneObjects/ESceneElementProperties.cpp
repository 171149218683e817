// The property table of ESceneElement: the value slots scripts read and
// write by interned name, and the lifetime walk over every one of them.
// Names are the built-in names, compared by pointer.
#include "SceneObjects/ESceneElement.h"

#include "Core/HoBuiltinNames.h"
#include "Gameplay/HoReferenceHolders.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneParts.h"

namespace {

struct PropertySlot {
    const char* name;
    EValue ESceneElementFields::*value;
};

// The slots that are plain members of the element, in the order of the table.
const PropertySlot kPlainSlots[] = {
    {name_x, &ESceneElementFields::x},
    {name_y, &ESceneElementFields::y},
    {name_z, &ESceneElementFields::z},
    {name_offset_z, &ESceneElementFields::offsetZ},
    {name_angle, &ESceneElementFields::angle},
    {name_sx, &ESceneElementFields::sx},
    {name_sy, &ESceneElementFields::sy},
    {name_a, &ESceneElementFields::a},
    {name_alpha, &ESceneElementFields::alpha},
    {name_r, &ESceneElementFields::r},
    {name_g, &ESceneElementFields::g},
    {name_b, &ESceneElementFields::b},
    {name_cx, &ESceneElementFields::cx},
    {name_cy, &ESceneElementFields::cy},
    {name_scene, &ESceneElementFields::sceneValue},
    {name_name, &ESceneElementFields::nameValue},
    {name_active, &ESceneElementFields::active},
    {name_pro_active, &ESceneElementFields::proActive},
    {name_no_hint, &ESceneElementFields::noHint},
    {name_tooltip_active, &ESceneElementFields::tooltipActive},
    {name_index, &ESceneElementFields::index},
    {name_inventory, &ESceneElementFields::inventory},
    {name_no_serialize, &ESceneElementFields::noSerialize},
    {name_text_key, &ESceneElementFields::textKey},
    {name_text, &ESceneElementFields::text},
    {name_chars_count, &ESceneElementFields::charsCount},
    {name_chars_speed, &ESceneElementFields::charsSpeed},
    {name_text_offset_x, &ESceneElementFields::textOffsetX},
    {name_text_offset_y, &ESceneElementFields::textOffsetY},
    {name_text_hover_force, &ESceneElementFields::textHoverForce},
    {name_vspace, &ESceneElementFields::vspace},
    {name_text_color_r, &ESceneElementFields::textColorR},
    {name_text_color_g, &ESceneElementFields::textColorG},
    {name_text_color_b, &ESceneElementFields::textColorB},
    {name_highlight, &ESceneElementFields::highlight},
    {name_current_frame, &ESceneElementFields::currentFrame},
    {name_flip_x, &ESceneElementFields::flipX},
    {name_flip_y, &ESceneElementFields::flipY},
    {name_ignore_camera, &ESceneElementFields::ignoreCamera},
};

struct TransformSlot {
    const char* name;
    EValue ESceneElementTransform::*value;
};

// The world transform's slots scripts reach (computed every tick, but
// written by scripts in between).
const TransformSlot kTransformSlots[] = {
    {name_abs_x, &ESceneElementTransform::absX},
    {name_abs_y, &ESceneElementTransform::absY},
    {name_abs_angle, &ESceneElementTransform::absAngle},
    {name_w, &ESceneElementTransform::w},
    {name_h, &ESceneElementTransform::h},
};

} // namespace

void ESceneElement::markChanged()
{
    // A parent's change reaches its children through their transforms, so
    // the whole chain up is marked. Parents set by scripts may form a loop;
    // the walk is bounded so a loop cannot hold it.
    constexpr int kMaxAncestors = 4096;
    ESceneElement* element = this;
    for (int hops = 0; element != nullptr && hops <= kMaxAncestors; ++hops) {
        element->changed = true;
        element = element->parent;
    }
}

EValue* ESceneElement::cropPair(EValue*& pair)
{
    if (pair == nullptr && scene != nullptr) {
        pair = scene->newValues(2);
        if (pair != nullptr) {
            pair[0].setNumber(0.0f);
            pair[1].setNumber(1.0f);
        }
    }
    return pair;
}

bool ESceneElement::isBuiltinProperty(const char* propertyName)
{
    if (propertyName == nullptr)
        return false;
    for (const PropertySlot& slot : kPlainSlots) {
        if (slot.name == propertyName)
            return true;
    }
    for (const TransformSlot& slot : kTransformSlots) {
        if (slot.name == propertyName)
            return true;
    }
    for (const char* name : {name_parent, name_x1, name_x2, name_y1, name_y2, name_ho_text_x, name_ho_text_y}) {
        if (name == propertyName)
            return true;
    }
    return false;
}

EValue* ESceneElement::getProperty(const char* propertyName)
{
    if (propertyName == nullptr)
        return nullptr;
    markChanged();
    // Whoever reads ignore_camera may change it: the camera then hangs such
    // elements below its helper on its next update.
    if (propertyName == name_ignore_camera && scene != nullptr && scene->camera != nullptr)
        scene->camera->reparentPending = true;

    for (const PropertySlot& slot : kPlainSlots) {
        if (slot.name == propertyName)
            return &(this->*slot.value);
    }
    for (const TransformSlot& slot : kTransformSlots) {
        if (slot.name == propertyName)
            return &(transform.*slot.value);
    }
    if (propertyName == name_parent) {
        parentValue.setElement(parent);
        return &parentValue;
    }
    if (propertyName == name_x1 || propertyName == name_x2) {
        EValue* pair = cropPair(cropX);
        return pair != nullptr ? &pair[propertyName == name_x1 ? 0 : 1] : nullptr;
    }
    if (propertyName == name_y1 || propertyName == name_y2) {
        EValue* pair = cropPair(cropY);
        return pair != nullptr ? &pair[propertyName == name_y1 ? 0 : 1] : nullptr;
    }
    if (propertyName == name_ho_text_x || propertyName == name_ho_text_y) {
        if (hoInfo == nullptr || hoInfo->item == nullptr)
            return nullptr;
        if (propertyName == name_ho_text_x) {
            hoTextX.setNumber(hoInfo->item->x);
            return &hoTextX;
        }
        hoTextY.setNumber(hoInfo->item->y);
        return &hoTextY;
    }
    return nullptr;
}

void ESceneElement::visitScriptValues(HoReferenceVisitor& visitor)
{
    for (const PropertySlot& slot : kPlainSlots) {
        // The inventory slot is walked with the item the element's loads
        // hold (HoEngineHolders.cpp).
        if (slot.value != &ESceneElementFields::inventory)
            visitValue(visitor, "an element's built-in value", this->*slot.value);
    }
    for (const TransformSlot& slot : kTransformSlots)
        visitValue(visitor, "an element's transform value", transform.*slot.value);
    // The slots getProperty refreshes before handing them out are written
    // all the same; the crop pairs are values of the scene's pool.
    for (EValue* value : {&selfValue, &parentValue, &hoTextX, &hoTextY})
        visitValue(visitor, "an element's built-in value", *value);
    visitProperties(visitor, "an element's named value", namedValues);
}
