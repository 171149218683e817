// The saved state of a hidden-object search, in both save forms: the scene's
// search fields, one record per item and the hidden-object record of every
// element. Each routine both writes and reads, steered by the back end.
#include "Gameplay/HoSceneHo.h"

#include "Core/HoNameTable.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/ESceneElement.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Streams before these versions lack the field.
constexpr int32_t kVersionInfoFlags = 13;
// The two versions below cut the 'H' record short step by step: a stream of version 23 ends it
// after objectCount, one of version 24 to 31 adds the item count, and one of version 32 or later
// also carries extraItemsTotal.
constexpr int32_t kVersionItemCount = 24;
constexpr int32_t kVersionExtraItems = 32;

// Works in both directions: a writing stream takes the byte from tag, a reading one stores it
// there.
bool serializeTag(HoSaveStream& stream, uint8_t& tag) { return stream.serializeBytes(&tag, 1); }

// Copies the tag into a local byte, since serializeTag needs something it could also write to.
bool writeTag(HoSaveStream& stream, char tag)
{
    uint8_t byte = static_cast<uint8_t>(tag);
    return serializeTag(stream, byte);
}

// An element whose noSerialize holds no number falls back to 0 and is saved; a non-zero number
// keeps it out of both save forms.
bool isSaved(const ESceneElement* element) { return element->noSerialize.numberOr(0.0f) == 0.0f; }

} // namespace

// --- Records ---------------------------------------------------------------------

bool HoSceneHOItem::serializeBinary(HoSaveStream& stream)
{
    // When reading, text starts as null and serializeText fills it in.
    const char* text = stream.writing ? internName(name) : nullptr;
    if (!stream.serializeText(text))
        return false;
    if (!stream.writing)
        setName(text);
    // The binary form has no keys, so this order is the format. Writing and reading share the one
    // chain, which stops at the first field that fails.
    return stream.serializeInt(index) && stream.serializeInt(lastFoundIndex) && stream.serializeInt(foundCount) &&
           stream.serializeFlag(hasTarget) && stream.serializeFlag(drawn) && stream.serializeFloat(alpha);
}

bool HoSceneHOItem::serializeXml(HoXmlArchive& archive)
{
    const char* text = archive.saving ? internName(name) : nullptr;
    archive.serializeString("Name", text);
    // An entry that yields no name leaves the item with the name it already had.
    if (!archive.saving && text != nullptr)
        setName(text);
    archive.serializeInt("_Index", index);
    archive.serializeInt("_LastFoundIndex", lastFoundIndex);
    archive.serializeInt("_FoundCount", foundCount);
    archive.serializeBool("_HasTarget", hasTarget);
    // Some keys differ from the field names, here and for alpha. The key is what ties a save to
    // its field, so renaming the field must not change the key.
    archive.serializeBool("_ShownInInventory", drawn);
    archive.serializeFloat("_CurrentAlpha", alpha);
    return true;
}

bool HoSceneElementHoInfo::serializeBinary(HoSaveStream& stream)
{
    if (!stream.serializeFlag(found) || !stream.serializeInt(foundIndex) || !stream.serializeFlag(disappearing) ||
        !stream.serializeFlag(strikingOut) || !stream.serializeInt(disappearTimer) ||
        !stream.serializeFloat(strikeoutWidth) || !stream.serializeFloat(disappearHeight) ||
        !stream.serializeFloat(disappearMinX) || !stream.serializeFloat(disappearMinY) ||
        !stream.serializeFloat(disappearMaxX) || !stream.serializeFloat(disappearMaxY))
        return false;
    // A stream of version 12 ends the record here and both flags keep their present values; from
    // version 13 on they are read. Writing skips the check, so new streams carry them at all
    // times.
    if (!stream.writing && stream.version < kVersionInfoFlags)
        return true;
    return stream.serializeFlag(foundTriggered) && stream.serializeFlag(wasInEarlierIteration);
}

bool HoSceneElementHoInfo::serializeXml(HoXmlArchive& archive)
{
    archive.serializeBool("_HOFound", found);
    archive.serializeInt("_HOFoundIndex", foundIndex);
    archive.serializeBool("_HOIsDisappearing", disappearing);
    archive.serializeBool("_HOIsStrikingout", strikingOut);
    archive.serializeInt("_HODisappearTimer", disappearTimer);
    archive.serializeFloat("_HOStrikeoutWidth", strikeoutWidth);
    archive.serializeFloat("_HODisappearHeight", disappearHeight);
    archive.serializeFloat("_HODisappearMinPoint.x", disappearMinX);
    archive.serializeFloat("_HODisappearMinPoint.y", disappearMinY);
    archive.serializeFloat("_HODisappearMaxPoint.x", disappearMaxX);
    archive.serializeFloat("_HODisappearMaxPoint.y", disappearMaxY);
    archive.serializeBool("_HOFoundTriggered", foundTriggered);
    archive.serializeBool("_WasInLastHo", wasInEarlierIteration);
    return true;
}

// --- The scene -------------------------------------------------------------------

void HoSceneHo::relinkElement(ESceneElement* element)
{
    // The element finds its item through the name derived from its own, so the items must be
    // loaded before this runs. Without a match the element is left untouched.
    HoSceneHOItem* item = findItem(HoSceneHOItem::nameOf(element->name).c_str());
    if (item == nullptr)
        return;
    // Only a newly made record is reset. One that a loader has just filled must keep its values,
    // because the found flags are tested below.
    if (element->hoInfo == nullptr) {
        element->hoInfo = newHoInfo();
        element->hoInfo->reset(element);
    }
    HoSceneElementHoInfo& info = *element->hoInfo;
    const std::string elementName = element->name;
    // The partners are found by prefix: for an element "ho_key" these are "target_ho_key" and
    // "picked_ho_key".
    info.target = findElement(lookupName(("target_" + elementName).c_str()));
    // The flag is only raised here, so an item with several elements keeps it if any one of them
    // has a target.
    if (info.target != nullptr)
        item->hasTarget = true;
    ESceneElement* picked = findElement(lookupName(("picked_" + elementName).c_str()));
    if (picked != nullptr) {
        picked->visible = false;
        picked->changed = true;
    }
    // Without a separate picked element the element stands in for itself, so info.picked is not
    // null after this.
    info.picked = picked != nullptr ? picked : element;
    // Hides what the player had already found, going by the loaded flags; the caller must
    // therefore read the info first.
    if (info.found || info.foundTriggered) {
        element->visible = false;
        element->changed = true;
    }
    dropEmitters(info);
    info.item = item;
    // The link back is made only if the target already has its own record; none is created for it
    // here.
    if (info.target != nullptr && info.target->hoInfo != nullptr)
        info.target->hoInfo->source = element;
    // Nothing here checks whether the element is already listed, so the loaders call this at most
    // once per saved entry.
    item->elements.add(element);
}

// Writes one 'H' record, then an 'O' for each item, an 'L' for each saved element and a closing
// 'X'. Reading loops over the tags instead, but relies on that order: the header gives the item
// count, and elements look up items by name.
bool HoSceneHo::serializeBinary(HoSaveStream& stream)
{
    if (!HoScene::serializeBinary(stream))
        return false;
    if (stream.writing) {
        int32_t itemCount = items.count;
        if (!writeTag(stream, 'H') || !stream.serializeFlag(started) || !stream.serializeFlag(finished) ||
            !stream.serializeInt(currentIteration) || !stream.serializeInt(totalIterations) ||
            !stream.serializeInt(objectCount) || !stream.serializeInt(itemCount) ||
            !stream.serializeValue(extraItemsTotal))
            return false;
        for (HoSceneHOItem* item : items) {
            if (!writeTag(stream, 'O') || !item->serializeBinary(stream))
                return false;
        }
        // An element without a hidden-object record still gets an 'L' with hasInfo false, because
        // the reader relinks "ho_" elements from that record even when no info follows.
        for (ESceneElement* element : elements()) {
            if (!isSaved(element))
                continue;
            const char* elementName = element->name;
            bool hasInfo = element->hoInfo != nullptr;
            if (!writeTag(stream, 'L') || !stream.serializeText(elementName) || !stream.serializeFlag(hasInfo))
                return false;
            if (!hasInfo)
                continue;
            const char* itemName = element->hoInfo->item != nullptr ? internName(element->hoInfo->item->name) : nullptr;
            if (!element->hoInfo->serializeBinary(stream) || !stream.serializeText(itemName))
                return false;
        }
        return writeTag(stream, 'X');
    }

    // Stays 0 for streams that lack the count, and place then gets that 0.
    int32_t savedItemCount = 0;
    for (;;) {
        uint8_t tag = 0;
        if (!serializeTag(stream, tag))
            return false;
        switch (tag) {
        case 'H': {
            if (!stream.serializeFlag(started) || !stream.serializeFlag(finished) ||
                !stream.serializeInt(currentIteration) || !stream.serializeInt(totalIterations) ||
                !stream.serializeInt(objectCount))
                return false;
            if (stream.version >= kVersionItemCount && !stream.serializeInt(savedItemCount))
                return false;
            if (stream.version >= kVersionExtraItems && !stream.serializeValue(extraItemsTotal))
                return false;
            // Runs before the first 'O' record, so the reset cannot touch items and links made
            // afterwards. The XML form resets at the same point.
            resetHoState();
            break;
        }
        case 'O': {
            auto* item = new HoSceneHOItem(this);
            // The item belongs to this function until items.add, so a failed read has to delete
            // it.
            if (!item->serializeBinary(stream)) {
                delete item;
                return false;
            }
            item->place(item->index, savedItemCount);
            items.add(item);
            break;
        }
        case 'L': {
            const char* elementName = nullptr;
            bool hasInfo = false;
            if (!stream.serializeText(elementName) || !stream.serializeFlag(hasInfo))
                return false;
            ESceneElement* element = elementName != nullptr ? findElement(elementName) : nullptr;
            if (hasInfo) {
                // A saved element the scene no longer has is read and dropped.
                HoSceneElementHoInfo dropped;
                // Reading into the spare record consumes the same bytes, which keeps the stream
                // lined up on the next tag.
                HoSceneElementHoInfo* info = &dropped;
                if (element != nullptr) {
                    if (element->hoInfo == nullptr) {
                        element->hoInfo = newHoInfo();
                        element->hoInfo->reset(element);
                    }
                    info = element->hoInfo;
                }
                const char* itemName = nullptr;
                if (!info->serializeBinary(stream) || !stream.serializeText(itemName))
                    return false;
                // For an element without the "ho_" prefix this is its only link to an item; for
                // the others relinkElement sets it again when it finds a match.
                if (element != nullptr)
                    info->item = itemName != nullptr ? findItem(HoSceneHOItem::nameOf(itemName).c_str()) : nullptr;
            }
            if (element != nullptr && std::strncmp(element->name, "ho_", 3) == 0)
                relinkElement(element);
            break;
        }
        case 'X':
            return true;
        // Only the tag byte is consumed, so a new record that carries data needs its own case, or
        // its bytes would be taken for tags.
        default:
            break;  // a record without contents
        }
    }
}

bool HoSceneHo::serializeXml(HoXmlArchive& archive)
{
    if (!HoScene::serializeXml(archive))
        return false;
    // Without a node for this scene there is nothing to save or load, which counts as success.
    if (!archive.cursor)
        return true;
    pugi::xml_node sceneNode = archive.cursor;
    // When loading, the saved count replaces this one and is later handed to place.
    int32_t itemCount = items.count;
    archive.serializeBool("_IsHOStarted", started);
    archive.serializeBool("_IsHOFinished", finished);
    archive.serializeInt("_HOCurrentIteration", currentIteration);
    archive.serializeInt("_HOTotalIterations", totalIterations);
    archive.serializeInt("_HOTotalItems", objectCount);
    archive.serializeInt("HoItemsCount", itemCount);
    archive.serializeValue("_ExtrasTotalItems", extraItemsTotal);

    if (archive.saving) {
        pugi::xml_node list = sceneNode.append_child("HO_ITEMS");
        for (HoSceneHOItem* item : items) {
            pugi::xml_node node = list.append_child("HoItem");
            // Loading does not use this attribute; the item's name comes back through the "Name"
            // value of its own fields.
            node.append_attribute("name") = item->name;
            archive.atNode(node, [&] { item->serializeXml(archive); });
        }
        list = sceneNode.append_child("HO_ELEMENTS");
        for (ESceneElement* element : elements()) {
            // Unlike the binary form, an element without a hidden-object record gets no entry at
            // all.
            if (!isSaved(element) || element->hoInfo == nullptr)
                continue;
            pugi::xml_node node = list.append_child("HoElement");
            // The reference has to come before HoInfo, because loading takes the first child as
            // the reference and the sibling after it as the info.
            archive.atNode(node, [&] { archive.serializeElementRef("Element", element); });
            pugi::xml_node infoNode = node.append_child("HoInfo");
            if (element->hoInfo->item != nullptr)
                infoNode.append_attribute("name") = element->hoInfo->item->name;
            archive.atNode(infoNode, [&] { element->hoInfo->serializeXml(archive); });
        }
        return true;
    }

    resetHoState();
    pugi::xml_node list = sceneNode.child("HO_ITEMS");
    for (pugi::xml_node node = list.first_child(); node; node = node.next_sibling("HoItem")) {
        auto* item = new HoSceneHOItem(this);
        archive.atNode(node, [&] { item->serializeXml(archive); });
        item->place(item->index, itemCount);
        items.add(item);
    }
    list = sceneNode.child("HO_ELEMENTS");
    for (pugi::xml_node node = list.first_child(); node; node = node.next_sibling()) {
        pugi::xml_node reference = node.first_child();
        ESceneElement* element = nullptr;
        // The key is whatever name the first child bears, so the lookup does not depend on the
        // literal "Element".
        archive.atNode(node, [&] { archive.serializeElementRef(reference.name(), element); });
        // Skips the whole entry, info included, when the reference leads nowhere or to an element
        // of another scene.
        if (element == nullptr || element->scene != this)
            continue;
        pugi::xml_node infoNode = reference.next_sibling();
        if (infoNode) {
            if (element->hoInfo == nullptr) {
                element->hoInfo = newHoInfo();
                element->hoInfo->reset(element);
            }
            archive.atNode(infoNode, [&] { element->hoInfo->serializeXml(archive); });
            pugi::xml_attribute itemName = infoNode.attribute("name");
            element->hoInfo->item = itemName ? findItem(HoSceneHOItem::nameOf(itemName.value()).c_str()) : nullptr;
        }
        // Comes after the info is loaded, and also runs for an entry that has none; relinkElement
        // then creates the record if an item matches.
        if (std::strncmp(element->name, "ho_", 3) == 0)
            relinkElement(element);
    }
    return true;
}
