// The saved state of an element: the flags and held values that scripts and
// effects change, in one fixed order for both save back ends. Each method
// writes or reads, steered by the back end's direction, one call per field,
// so the order of the calls is the format. Transform values (x, y, angle
// ...) are not saved: the scene file and the scripts restore them, while the
// hold flags and held values keep what effects and commands pinned.
//
// The binary form tests the stream version for fields added later; the XML
// form has no gates (a missing node leaves the field as it is).
#include "SceneObjects/ESceneElement.h"

#include "Core/HoNameTable.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"

namespace {

// Stream versions from which the binary form carries each field; below the
// first, elements carry no state at all.
constexpr int32_t kVersionElementState = 10;
constexpr int32_t kVersionNoHint = 23;
constexpr int32_t kVersionAnimation = 25;
constexpr int32_t kVersionParent = 29;
constexpr int32_t kVersionTakeable = 34;
constexpr int32_t kVersionHeldColour = 36;

bool flag(HoSaveStream& stream, bool& field) { return stream.serializeFlag(field); }
bool byte(HoSaveStream& stream, uint8_t& field) { return stream.serializeBytes(&field, 1); }

bool byte(HoXmlArchive& archive, const char* key, uint8_t& field)
{
    char value = static_cast<char>(field);
    bool found = archive.serializeChar(key, value);
    if (found && !archive.saving)
        field = static_cast<uint8_t>(value);
    return found;
}

} // namespace

void ESceneElement::restoreParticleOwner(ESceneElement* source)
{
    // The element's own emitter is started by its tick; only an emitter that
    // copies another element is made again here.
    if (source == nullptr || source == this)
        return;
    HoParticlePools& pools = particlePools();
    pools.recycleInstance(particles);
    particles = pools.obtainInstance(nullptr);
    if (particles != nullptr)
        particles->start(source, true, nullptr, this, 0.0f, 0.0f, -1.0f);
}

void ESceneElement::restoreImageElement(ESceneElement* image)
{
    if (image == nullptr || image == this)
        return;
    // As set_image shows it: at run-time loading the borrowed picture is
    // held, so giving it back later leaves the lender's hold whole.
    showImageOf(image);
}

bool ESceneElement::serializeBinary(HoSaveStream& stream)
{
    referenced = true;
    if (stream.version < kVersionElementState)
        return true;
    const int32_t version = stream.version;
    const bool loading = !stream.writing;

    if (!stream.serializeInt(animateFrom) || !stream.serializeInt(animateTo))
        return false;
    if (version >= kVersionAnimation) {
        if (!stream.serializeFloat(animationSpeed) || !stream.serializeFloat(currentTime) ||
            !flag(stream, animationActive) || !flag(stream, animationIsEffect))
            return false;
    }
    if (!flag(stream, holdPosition) || !stream.serializeFloat(heldX) || !stream.serializeFloat(heldY) ||
        !flag(stream, holdDepth) || !flag(stream, holdColourAlpha) || !flag(stream, holdColour))
        return false;
    if (version >= kVersionHeldColour && (holdColourAlpha || holdColour)) {
        if (!stream.serializeFloat(heldR) || !stream.serializeFloat(heldG) || !stream.serializeFloat(heldB))
            return false;
        if (holdColourAlpha && !stream.serializeFloat(heldA))
            return false;
    }
    if (!stream.serializeFloat(heldZ) || !flag(stream, holdAngle) || !stream.serializeFloat(heldAngle) ||
        !stream.serializeFloat(customAlpha))
        return false;
    // Either may name an element of another scene: the kept references
    // let go of it when that scene goes.
    ESceneElement* savedParent = parent;
    if (version >= kVersionParent && !stream.serializeElementRef(savedParent))
        return false;
    if (loading)
        parent = savedParent;
    ESceneElement* bounder = forcedBounder;
    if (!flag(stream, visible) || !stream.serializeValue(active) || !stream.serializeValue(proActive) ||
        !flag(stream, lookable) || !flag(stream, pickable) || !flag(stream, gotoable) || !flag(stream, movable) ||
        !stream.serializeElementRef(bounder) || !byte(stream, movingType) || !flag(stream, rotatable) ||
        !flag(stream, clickable) || !flag(stream, slidable))
        return false;
    if (loading)
        forcedBounder = bounder;
    if (version >= kVersionTakeable && !flag(stream, takeable))
        return false;
    if (!byte(stream, pointerIndex))
        return false;
    if (version >= kVersionNoHint && !stream.serializeValue(noHint))
        return false;

    ESceneElement* particleOwner = particles != nullptr ? particles->owner.get() : nullptr;
    if (!stream.serializeElementRef(particleOwner))
        return false;
    if (loading && stream.resolving)
        restoreParticleOwner(particleOwner);
    ESceneElement* image = imageElement;
    if (!stream.serializeElementRef(image))
        return false;
    if (loading && stream.resolving)
        restoreImageElement(image);

    return stream.serializeSoundRef(hoverSound) && stream.serializeFloat(hoverVolume) &&
           stream.serializeValue(text) && stream.serializeValue(textKey) && stream.serializeValue(textColorR) &&
           stream.serializeValue(textColorG) && stream.serializeValue(textColorB);
}

bool ESceneElement::serializeXml(HoXmlArchive& archive)
{
    referenced = true;
    if (!archive.cursor)
        return true;
    const bool loading = !archive.saving;

    archive.serializeInt("_AnimateFromTime", animateFrom);
    archive.serializeInt("_AnimateToTime", animateTo);
    serializeNamedValuesXml(archive);
    archive.serializeFloat("_AnimateSpeed", animationSpeed);
    archive.serializeFloat("_CurrentTime", currentTime);
    archive.serializeBool("_IsAnimateActive", animationActive);
    archive.serializeBool("_AnimateIsEffect", animationIsEffect);
    archive.serializeBool("_HasForcedPosition", holdPosition);
    archive.serializeFloat("_ForcedX", heldX);
    archive.serializeFloat("_ForcedY", heldY);
    archive.serializeBool("_HasForcedZ", holdDepth);
    archive.serializeBool("_HasForcedRGBA", holdColourAlpha);
    archive.serializeBool("_HasForcedRGB", holdColour);
    if (holdColourAlpha || holdColour) {
        archive.serializeFloat("_ForcedR", heldR);
        archive.serializeFloat("_ForcedG", heldG);
        archive.serializeFloat("_ForcedB", heldB);
        if (holdColourAlpha)
            archive.serializeFloat("_ForcedA", heldA);
    }
    archive.serializeFloat("_ForcedZ", heldZ);
    archive.serializeBool("_HasForcedAngle", holdAngle);
    archive.serializeFloat("_ForcedAngle", heldAngle);
    archive.serializeFloat("_CustomAlpha", customAlpha);
    ESceneElement* savedParent = parent;
    if (archive.serializeElementRef("_Parent", savedParent) || archive.saving)
        parent = savedParent;
    archive.serializeBool("_IsVisible", visible);
    archive.serializeValue("_IsActiveVar", active);
    archive.serializeValue("_IsProActiveVar", proActive);
    archive.serializeBool("_IsLookable", lookable);
    archive.serializeBool("_IsPickable", pickable);
    archive.serializeBool("_IsGotoable", gotoable);
    archive.serializeBool("_IsMovable", movable);
    ESceneElement* bounder = forcedBounder;
    if (archive.serializeElementRef("_ForcedBounder", bounder) || archive.saving)
        forcedBounder = bounder;
    byte(archive, "_MovingType", movingType);
    archive.serializeBool("_IsRotatable", rotatable);
    archive.serializeBool("_IsClickable", clickable);
    archive.serializeBool("_IsSlidable", slidable);
    archive.serializeBool("_IsTakeable", takeable);
    byte(archive, "_PointerIndex", pointerIndex);
    archive.serializeValue("_NoHintVar", noHint);

    ESceneElement* particleOwner = particles != nullptr ? particles->owner.get() : nullptr;
    archive.serializeElementRef("ParticlesElement", particleOwner);
    if (loading && archive.resolving)
        restoreParticleOwner(particleOwner);
    ESceneElement* image = imageElement;
    archive.serializeElementRef("_ImageElement", image);
    if (loading && archive.resolving)
        restoreImageElement(image);
    HoSound* sound = hoverSound;
    if (archive.serializeSound("_HoverSound", sound) || archive.saving)
        hoverSound = sound;
    archive.serializeFloat("_HoverVolume", hoverVolume);
    archive.serializeValue("_CustomText", text);
    archive.serializeValue("_TextKey", textKey);
    archive.serializeValue("_TextColorR", textColorR);
    archive.serializeValue("_TextColorG", textColorG);
    archive.serializeValue("_TextColorB", textColorB);
    return true;
}

void ESceneElement::serializeNamedValuesXml(HoXmlArchive& archive)
{
    pugi::xml_node saved = archive.cursor;
    if (archive.saving) {
        pugi::xml_node list = saved.append_child("ELEMENT_PROPERTIES");
        for (int i = 0; i < namedValues.count(); ++i) {
            ENamedValue* entry = namedValues.at(i);
            archive.cursor = list.append_child("ElementProperty");
            const char* valueName = entry->name;
            EValue* value = &entry->value;
            archive.serializeString("NamedValueName", valueName);
            archive.serializeValueRef("NamedVal", value);
        }
        archive.cursor = saved;
        return;
    }
    for (pugi::xml_node item : saved.child("ELEMENT_PROPERTIES").children("ElementProperty")) {
        archive.cursor = item;
        const char* valueName = nullptr;
        archive.serializeString("NamedValueName", valueName);
        if (valueName != nullptr && valueName[0] != '\0') {
            EValue* value = namedValues.findValue(internName(valueName), true);
            archive.serializeValueRef("NamedVal", value);
        }
    }
    archive.cursor = saved;
}
