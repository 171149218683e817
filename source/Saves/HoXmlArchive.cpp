/*
 * Converts game state to XML and back, with one global document and one document per scene name.
 * The same serialize methods serve both directions: `saving` decides whether a call appends under
 * `cursor` or looks a child up there. A save runs from beginSave through the serialize calls to
 * writeAll, which prints the documents, hands them over and empties them. A load starts with load,
 * loadText or loadSceneDocument, which switch the archive to reading. Script values pass through
 * writeValue or readValue, which recurse into arrays, while references to game objects are stored
 * as names and looked up again through EValueEntities.
 */
#include "Saves/HoXmlArchive.h"

#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSafeFile.h"
#include "Saves/HoSaveContainer.h"
#include "Saves/HoSaveFileNames.h"
#include "Saves/HoSaveStream.h"
#include "Saves/HoSaveWriter.h"
#include "Saves/HoXmlStringWriter.h"
#include "SceneObjects/HoScene.h"
#include "Script/EValueEntities.h"

#include <charconv>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <mutex>
#include <set>

bool HoXmlArchive::isKeptDamaged(const std::string& path) { return HoSafeFile::isKeptDamaged(path); }

namespace {

// Moves the damaged container at path aside; one that cannot be moved stays
// and is never saved over.
void putDamagedAside(const std::string& path)
{
    // An empty result counts as a failed move. The path is then marked through HoSafeFile, the
    // same place isKeptDamaged asks before writeAll saves anything into the folder.
    if (HoSafeFile::moveAside(path).empty()) {
        KSystem::log("Saves: %s could not be moved aside; it is kept as it is and not saved over", path.c_str());
        HoSafeFile::keepDamaged(path);
    }
}

// Arrays of more slots are taken as damage when read.
constexpr long long kMaxArraySlots = 1 << 20;

// Gives zero for a null text, for one that does not start with a number ("vtNone") and for one out
// of the type's range, because from_chars then leaves the value untouched. Parsing stops at the
// first foreign character, so "12abc" gives 12.
template <typename Number>
Number parseNumber(const char* text)
{
    Number value{};
    if (text != nullptr)
        std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// to_chars ignores the locale, so the decimal point is the same on every machine, and it prints a
// float in the shortest form that parseNumber reads back to the same float.
template <typename Number>
void setNumberAttribute(pugi::xml_node node, const char* name, Number value)
{
    char digits[64];
    // One byte of the buffer is held back for the terminator, which to_chars does not write.
    auto result = std::to_chars(digits, digits + sizeof digits - 1, value);
    *result.ptr = '\0';
    node.append_attribute(name) = digits;
}

// Null tells a missing attribute from an empty one; pugixml itself answers "" for both.
// serializeString and readReference depend on the difference.
const char* attributeText(pugi::xml_node node, const char* name)
{
    pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? attribute.value() : nullptr;
}

// A 64-bit time reads back from either its signed or its unsigned decimal
// form (small negative stamps such as -1 are written signed).
uint64_t parseTime(const char* text)
{
    if (text == nullptr)
        return 0;
    const char* end = text + std::strlen(text);
    int64_t signedValue = 0;
    // "-1" fits the signed parse and becomes the largest unsigned stamp. "18446744073709551615" is
    // out of signed range, so it falls through to the unsigned parse and ends as that same stamp.
    auto result = std::from_chars(text, end, signedValue);
    if (result.ec == std::errc())
        return static_cast<uint64_t>(signedValue);
    uint64_t unsignedValue = 0;
    std::from_chars(text, end, unsignedValue);
    return unsignedValue;
}

// The element name and "type" of the payload of each reference type, and
// whether the object's name is kept in "name" (elements) or "value".
struct ReferenceForm {
    const char* element;
    const char* type;
    bool nameAttribute;
    // When set, the name alone does not identify the object: a "scene" attribute is written too,
    // and a reference without it is not resolved.
    bool withScene;
};

// Null means the type is not a reference, and hasPayload uses it as that test. Several forms share
// the element name "item", which does no harm because readers take the type from the EValue being
// filled, not from the "type" attribute.
const ReferenceForm* referenceForm(int32_t type)
{
    static const ReferenceForm element{"element_ref", "element_ref", true, true};
    static const ReferenceForm group{"item", "group", false, true};
    static const ReferenceForm scene{"SceneRef", "scene_ref", false, false};
    static const ReferenceForm item{"item", "inventoryItem_ref", false, false};
    static const ReferenceForm sound{"item", "sound", false, false};
    static const ReferenceForm function{"item", "function", false, true};
    static const ReferenceForm task{"item", "task_ref", false, true};
    static const ReferenceForm signal{"item", "signal", false, true};
    switch (type) {
    case vtElement: return &element;
    case vtGroup: return &group;
    case vtScene: return &scene;
    case vtInventoryItem: return &item;
    case vtSound: return &sound;
    case vtFunction: return &function;
    case vtTask: return &task;
    case vtSignal: return &signal;
    default: return nullptr;
    }
}

// Types for which this is false, other than vtNone, are written by writeValue with their type
// number alone and no child element.
bool hasPayload(int32_t type)
{
    return type == vtNumber || type == vtText || type == vtArray || type == vtTime || referenceForm(type) != nullptr;
}

} // namespace

HoXmlArchive::HoXmlArchive(HoContent* owner) : content(owner)
{
    // The document itself is a node, so fields can be appended before any element exists.
    cursor = globalDocument;
}

HoXmlArchive::~HoXmlArchive() = default;

namespace {

// A refused folder leaves the directory empty, and the other methods read that as "no folder":
// writeAll reports failure and loadSceneDocument reads no file. A path of exactly kMaxPathBytes is
// still accepted.
bool keepFolder(std::string& directory, const char* folder)
{
    directory = folder ? folder : "";
    if (directory.size() <= HoXmlArchive::kMaxPathBytes)
        return true;
    KSystem::log("Saves: a save folder path of %zu bytes is too long; nothing is saved or loaded there",
                 directory.size());
    directory.clear();
    return false;
}

} // namespace

// A refused folder still starts the save, so the serialize calls work as usual in memory; it is
// writeAll that then writes nothing and returns false.
bool HoXmlArchive::beginSave(const char* folder)
{
    bool kept = keepFolder(directory, folder);
    saving = true;
    // The slot count and the three flags belong to one save: the count is held against slotBudget,
    // and each flag lets its message be logged once.
    slotsWritten_ = 0;
    toldSelfHolding_ = false;
    toldTooDeep_ = false;
    toldOverBudget_ = false;
    globalDocument.reset();
    // reset destroys the nodes, so a cursor kept from before would point into freed memory. It has
    // to be set again after every reset of the document it stands in.
    cursor = globalDocument;
    return kept;
}

// The joined path is measured again, since a folder within the limit can pass it once the file
// name is added. The empty result makes loadZippedXml give up and makes writeAll skip that file.
std::string HoXmlArchive::filePath(const char* fileName) const
{
    std::string path = HoSaveFileNames::fileInSaveFolder(directory, fileName);
    if (path.size() <= kMaxPathBytes)
        return path;
    KSystem::log("Saves: the path of %s in %s is too long; it is neither saved nor loaded", fileName,
                 directory.c_str());
    return {};
}

// Replaces the document only once a text has been read and parsed; on a false return it keeps what
// it held.
bool HoXmlArchive::loadZippedXml(pugi::xml_document& document, const std::string& path)
{
    if (path.empty())
        return false;
    std::string text;
    // A text still waiting for the save writer is newer than the file on disk, so it is asked for
    // first and the file is then not opened.
    bool queued = HoSaveWriter::pendingTextAnywhere(path, text);
    if (!queued) {
        HoSaveContainer::ReadResult result = HoSaveContainer::read(path, text);
        if (result == HoSaveContainer::ReadResult::missing)
            return false;
        if (result == HoSaveContainer::ReadResult::damaged) {
            KSystem::log("Saves: %s is not a save container", path.c_str());
            putDamagedAside(path);
            damageFound_ = true;
            return false;
        }
    }
    // Parsing goes into a separate document because load_buffer clears its target before it knows
    // whether the text is good.
    pugi::xml_document parsed;
    pugi::xml_parse_result result = parsed.load_buffer(text.data(), text.size());
    // This test has to come before the one on the parse result: pugixml reports a text without any
    // element as an error, and a blank text would otherwise be treated as damage.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        // Earlier versions wrote an empty tasks document themselves: it holds
        // nothing to lose, so it reads as the empty document it is rather
        // than as damage.
        document.reset();
        return true;
    }
    if (!result) {
        KSystem::log("Saves: %s: %s at byte %lld", path.c_str(), result.description(),
                     static_cast<long long>(result.offset));
        // A queued text did not come from the file, so its parse error says nothing about the file
        // at that path, which stays where it is.
        if (!queued)
            putDamagedAside(path);
        damageFound_ = true;
        return false;
    }
    // Copies the whole tree. Nodes held from the old content are dead afterwards, so callers place
    // their cursor after this call.
    document.reset(parsed);
    return true;
}

bool HoXmlArchive::load(const char* folder, bool withScenes)
{
    bool kept = keepFolder(directory, folder);
    globalDocument.reset();
    if (kept) {
        loadZippedXml(globalDocument, filePath("global.sav"));
        if (withScenes && content != nullptr) {
            for (HoScene* scene : content->scenes()) {
                if (scene != nullptr && scene->name != nullptr)
                    loadSceneDocument(scene->name);
            }
        }
    }
    saving = false;
    resolving = true;
    cursor = globalDocument;
    return kept;
}

// Returns true at once when no save is under way. With a save writer present, true means the texts
// were queued, not that they have reached the disk.
bool HoXmlArchive::writeAll()
{
    if (!saving)
        return true;
    // A folder path that was too long was refused (logged) by beginSave.
    bool written = !directory.empty();
    // The files are collected first so that the check for damaged ones covers them all before the
    // first is handed over.
    struct Target {
        std::string path;
        const pugi::xml_document* document;
        HoScene* owner;
    };
    std::vector<Target> targets;
    if (!directory.empty())
        targets.push_back({filePath("global.sav"), &globalDocument, nullptr});
    for (auto& [sceneName, document] : sceneDocuments) {
        // Documents are emptied after a save but stay in the map, so an entry without children is
        // normal here and must not overwrite a scene's file with nothing.
        if (document == nullptr || directory.empty() || !document->first_child())
            continue;
        auto* scene = static_cast<HoScene*>(
            EValueEntities::current().findReference(content, vtScene, nullptr, internName(sceneName.c_str())));
        // A lazy scene that is not loaded is left out, and whatever file it already has stays as
        // it is.
        if (scene != nullptr && (!scene->lazy || scene->loaded))
            targets.push_back({filePath((sceneName + ".sav").c_str()), document.get(), scene});
    }
    // A damaged file kept in place is never saved over, and the others are
    // not written without it: the save's files go together.
    for (const Target& target : targets) {
        if (!target.path.empty() && isKeptDamaged(target.path)) {
            KSystem::log("Saves: nothing is saved in %s: %s is damaged and kept as it is", directory.c_str(),
                         target.path.c_str());
            targets.clear();
            written = false;
            break;
        }
    }
    if (!targets.empty() && !KSystem::makeFolders(directory)) {
        KSystem::log("Saves: cannot create the save folder %s", directory.c_str());
        written = false;
    }
    for (const Target& target : targets) {
        if (target.path.empty()) {
            // Only the file whose path was too long is lost; the others are still written, and the
            // result reports the gap.
            written = false;
            continue;
        }
        std::string text = documentText(*target.document);
        // The writer's later success is not known here. Without a writer the file is written
        // before the call returns, and a failure shows in the result.
        if (content != nullptr && content->saveWriter() != nullptr)
            content->queueSaveJob(new HoSaveJob(target.path.c_str(), text.c_str(), target.owner));
        else if (!HoSaveWriter::writeNow(target.path, text))
            written = false;
    }
    globalDocument.reset();
    cursor = globalDocument;
    // beginSave clears only the global document, so the scene documents have to be emptied here.
    // Otherwise the next save would append a second set of elements after the first.
    for (auto& [sceneName, document] : sceneDocuments) {
        if (document != nullptr)
            document->reset();
    }
    return written;
}

// Fills the global document from plain XML text. Null is treated as an empty text, which pugixml
// reports as an error, so both return false.
bool HoXmlArchive::loadText(const char* text)
{
    saving = false;
    resolving = true;
    pugi::xml_parse_result result = globalDocument.load_string(text ? text : "");
    // pugixml keeps the part it parsed before an error; it is dropped so that no half-read state
    // is loaded.
    if (!result)
        globalDocument.reset();
    cursor = globalDocument;
    return static_cast<bool>(result);
}

// The indentation does not come back as nodes, because pugixml's default parsing drops text made
// only of white space. readValue depends on this when it counts an array's children as slots.
std::string HoXmlArchive::documentText(const pugi::xml_document& document)
{
    xml_string_writer writer;
    document.save(writer, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.result;
}

// Never returns null: without a readable file the caller gets the document as it stands, empty if
// it was just made. The archive keeps ownership. The cursor is not moved, so the caller has to
// place it. As this switches to reading, a call between beginSave and writeAll would make writeAll
// return without writing.
pugi::xml_document* HoXmlArchive::loadSceneDocument(const char* sceneName)
{
    saving = false;
    resolving = true;
    std::string name = sceneName ? sceneName : "";
    std::unique_ptr<pugi::xml_document>& document = sceneDocuments[name];
    if (!document)
        document = std::make_unique<pugi::xml_document>();
    if (!directory.empty() && !name.empty())
        loadZippedXml(*document, filePath((name + ".sav").c_str()));
    return document.get();
}

// Saving appends without looking for an element of that name, while reading finds the first one,
// so keys have to be unique under one cursor. An empty cursor gives an empty node, which callers
// turn into false.
pugi::xml_node HoXmlArchive::fieldNode(const char* key, const char* defaultName)
{
    const char* name = key ? key : defaultName;
    if (!cursor)
        return {};
    return saving ? cursor.append_child(name) : cursor.child(name);
}

// When reading, a missing element returns false and leaves the field at the value it had, so
// defaults can be set beforehand. An element without a readable "value" gives zero. The bool,
// float and char versions follow the same pattern.
bool HoXmlArchive::serializeInt(const char* key, int32_t& field)
{
    pugi::xml_node node = fieldNode(key, "value");
    if (!node)
        return false;
    if (saving) {
        node.append_attribute("type") = "int";
        setNumberAttribute(node, "value", field);
    } else {
        field = parseNumber<int32_t>(attributeText(node, "value"));
    }
    return true;
}

bool HoXmlArchive::serializeBool(const char* key, bool& field)
{
    pugi::xml_node node = fieldNode(key, "value");
    if (!node)
        return false;
    if (saving) {
        node.append_attribute("type") = "bool";
        node.append_attribute("value") = field ? "true" : "false";
    } else {
        const char* text = attributeText(node, "value");
        // The first character decides, so "true", "Yes" and "1" all count as true. The test for an
        // empty text is needed because strchr also finds the terminating zero and would make ""
        // true.
        field = text != nullptr && text[0] != '\0' && std::strchr("1TYty", text[0]) != nullptr;
    }
    return true;
}

bool HoXmlArchive::serializeFloat(const char* key, float& field)
{
    pugi::xml_node node = fieldNode(key, "value");
    if (!node)
        return false;
    if (saving) {
        node.append_attribute("type") = "float";
        setNumberAttribute(node, "value", field);
    } else {
        field = parseNumber<float>(attributeText(node, "value"));
    }
    return true;
}

bool HoXmlArchive::serializeChar(const char* key, char& field)
{
    pugi::xml_node node = fieldNode(key, "value");
    if (!node)
        return false;
    if (saving) {
        node.append_attribute("type") = "char";
        // Going through signed char gives the same number whether plain char is signed or not:
        // byte 0xE9 is written as -23, and the cast on reading turns it back into 0xE9.
        setNumberAttribute(node, "value", static_cast<int>(static_cast<signed char>(field)));
    } else {
        field = static_cast<char>(parseNumber<int>(attributeText(node, "value")));
    }
    return true;
}

bool HoXmlArchive::serializeString(const char* key, const char*& field)
{
    // A null string writes no element yet counts as success. On loading, the missing element
    // returns false and the field keeps its value.
    if (saving && field == nullptr)
        return true;
    pugi::xml_node node = fieldNode(key, "value");
    if (!node)
        return false;
    if (saving) {
        node.append_attribute("type") = "string";
        node.append_attribute("value") = field;
    } else if (const char* text = attributeText(node, "value")) {
        // The attribute's text belongs to the document and dies with it, so the field gets an
        // interned copy.
        field = internName(text);
    }
    return true;
}

// A null pointer, or an object whose name or needed scene name cannot be found, writes nothing.
// The absent element then reads back as a null reference.
void HoXmlArchive::writeReference(pugi::xml_node parent, const char* name, const EValue& reference)
{
    const ReferenceForm* form = referenceForm(reference.type);
    if (form == nullptr || reference.pointer == nullptr)
        return;
    EValueNames names = EValueEntities::current().namesOf(reference, true);
    if (names.name == nullptr || (form->withScene && names.scene == nullptr))
        return;
    pugi::xml_node node = parent.append_child(name ? name : form->element);
    node.append_attribute("type") = form->type;
    node.append_attribute(form->nameAttribute ? "name" : "value") = names.name;
    if (form->withScene)
        node.append_attribute("scene") = names.scene;
}

// The caller sets reference.type beforehand, as it selects the form to read.
void HoXmlArchive::readReference(pugi::xml_node node, EValue& reference)
{
    const ReferenceForm* form = referenceForm(reference.type);
    EValueType type = static_cast<EValueType>(reference.type);
    // The pointer is cleared first, so each early return leaves a null reference of the right type
    // rather than the old object.
    reference.setPointer(type, nullptr);
    if (form == nullptr || !node || !resolving)
        return;
    const char* name = attributeText(node, form->nameAttribute ? "name" : "value");
    const char* scene = form->withScene ? attributeText(node, "scene") : nullptr;
    if (name == nullptr || (form->withScene && scene == nullptr))
        return;
    reference.setPointer(type, EValueEntities::current().findReference(content, type, scene, name));
}

void HoXmlArchive::writePayload(pugi::xml_node parent, const EValue& value)
{
    switch (value.type) {
    case vtNumber: {
        pugi::xml_node node = parent.append_child("value");
        node.append_attribute("type") = "float";
        setNumberAttribute(node, "value", value.number);
        break;
    }
    case vtText:
        // Null text writes no child and an empty text writes one with value "", so readPayload can
        // tell the two apart.
        if (value.text != nullptr) {
            pugi::xml_node node = parent.append_child("value");
            node.append_attribute("type") = "string";
            node.append_attribute("value") = value.text;
        }
        break;
    case vtTime: {
        // The whole 64-bit stamp, signed so that small negative stamps read
        // the same as before.
        pugi::xml_node node = parent.append_child("item");
        node.append_attribute("type") = "time";
        setNumberAttribute(node, "value", static_cast<int64_t>(value.time));
        break;
    }
    case vtArray:
        if (EValueArray* array = value.getArray()) {
            // nesting_ and arrayPath_ describe the arrays being walked right now. Both must be
            // undone after the loop, or an array shared by two neighbouring slots would be taken
            // for one that holds itself.
            ++nesting_;
            arrayPath_.push_back(array);
            // Counted before the slots are walked, so that nested arrays are measured against what
            // is left of the budget.
            slotsWritten_ += array->count;
            for (int i = 0; i < array->count; ++i) {
                pugi::xml_node slot = parent.append_child("value");
                if (array->items[i] != nullptr) {
                    writeValue(slot, *array->items[i]);
                } else {
                    // An empty slot still gets its element, since slots are matched by position
                    // when read. "vtNone" is not a number and parses as 0, which readValue's loop
                    // skips.
                    slot.append_attribute("type") = "evalue";
                    slot.append_attribute("evalue_type2") = "vtNone";
                }
            }
            arrayPath_.pop_back();
            --nesting_;
        }
        break;
    default:
        writeReference(parent, nullptr, value);
        break;
    }
}

void HoXmlArchive::noteCutArray(bool& told, const char* why)
{
    if (!told)
        KSystem::log("Save: %s", why);
    told = true;
}

// Writes the value's type onto the node and its content as children. Each cut below calls this
// method once more with a none value or a null array, which has no slots left to walk.
void HoXmlArchive::writeValue(pugi::xml_node node, const EValue& value)
{
    if (value.type == vtArray && nesting_ >= kMaxNesting) {
        noteCutArray(toldTooDeep_, "an array nested more than 256 deep is saved empty");
        // Written as none, so the slot loses its array type; the next two cuts write an array of
        // length 0 instead.
        writeValue(node, EValue {});
        return;
    }
    // Walking into an array already entered would never end (and two slots
    // holding it double the work at every level).
    if (EValueArray* array = value.getArray();
        array != nullptr && std::find(arrayPath_.begin(), arrayPath_.end(), array) != arrayPath_.end()) {
        noteCutArray(toldSelfHolding_, "an array that holds itself is saved empty inside itself");
        writeValue(node, EValue::makePointer(vtArray, nullptr));
        return;
    }
    // Arrays shared between slots are written once per slot: a chain of
    // them doubles at every level, so a save writes a bounded number.
    if (EValueArray* array = value.getArray();
        array != nullptr && array->count > slotBudget - slotsWritten_) {
        // The room left is compared, rather than the sum: with a budget of 100 and 90 slots
        // written, an array of 10 passes and one of 11 is cut.
        noteCutArray(toldOverBudget_, "a save holding more array slots than any game writes saves the rest empty");
        writeValue(node, EValue::makePointer(vtArray, nullptr));
        return;
    }
    // Compiled forms never belong in a save: written as none.
    if (!HoSaveStream::isSavedType(value.type)) {
        writeValue(node, EValue {});
        return;
    }
    // readValue goes by this number alone. The type's name in "evalue_type" is not read back, so
    // renumbering the types would change the meaning of existing saves.
    setNumberAttribute(node, "evalue_type2", static_cast<uint32_t>(value.type));
    node.append_attribute("type") = "evalue";
    if (!hasPayload(value.type) && value.type != vtNone)
        return;
    node.append_attribute("evalue_type") = valueTypeName(value.type);
    if (EValueArray* array = value.getArray())
        setNumberAttribute(node, "array_lenght", array->count);
    else if (value.type == vtArray)
        setNumberAttribute(node, "array_lenght", 0);
    writePayload(node, value);
}

// The node is the value's first child, taken by position whatever its name. An empty node is
// normal and gives zero, null text or a null reference.
void HoXmlArchive::readPayload(pugi::xml_node node, EValue& value)
{
    switch (value.type) {
    case vtNumber:
        value.number = node ? parseNumber<float>(attributeText(node, "value")) : 0.0f;
        break;
    case vtText: {
        const char* text = node ? attributeText(node, "value") : nullptr;
        value.text = text ? internName(text) : nullptr;
        break;
    }
    case vtTime:
        value.time = node ? parseTime(attributeText(node, "value")) : 0;
        break;
    default:
        readReference(node, value);
        break;
    }
}

void HoXmlArchive::readValue(pugi::xml_node node, EValue& value)
{
    // evalue_type2 is a number, or "vtNone" for an empty array slot (read as 0).
    int32_t type = parseNumber<int32_t>(attributeText(node, "evalue_type2"));
    // Fetched before the bits are cleared below, as the pointer to the held array would be lost
    // with them.
    EValueArray* heldArray = value.getArray();
    if (!HoSaveStream::isSavedType(type)) {
        value.setNone();
        return;
    }
    value.bits = 0;
    value.type = type;
    if (type != vtArray) {
        readPayload(node.first_child(), value);
        return;
    }

    // Matches the limit used when writing and bounds the recursion for a document nested deeper
    // than that.
    if (nesting_ >= kMaxNesting) {
        KSystem::log("Save: an array nested more than %d deep is loaded empty", kMaxNesting);
        value.setNone();
        return;
    }
    // An array keeps the array it held; otherwise it gets a new one.
    EValueArray* array = heldArray ? heldArray : EValueEntities::current().newSavedArray(content);
    if (array == nullptr) {
        value.setNone();
        return;
    }
    value.setArray(array);
    // Read as a 64-bit number so that a length such as 5000000000 is seen as too large and
    // refused; a length too long even for that parses as 0 and stops here as well.
    long long count = parseNumber<long long>(attributeText(node, "array_lenght"));
    if (count <= 0 || count > kMaxArraySlots)
        return;
    // Every slot is written as a child; a length beyond them is damage and
    // must not make slots (memory) the document never held.
    long long children = std::distance(node.begin(), node.end());
    // A length of 10 with three children becomes 3, and one with no children ends the read.
    if (count > children) {
        KSystem::log("Save: an array of %lld slots holds only %lld; the rest are dropped", count, children);
        count = children;
        if (count == 0)
            return;
    }
    // The index passed is that of the last slot needed: for 8 slots it is 7. The loop below relies
    // on items reaching that far.
    if (array->count < count)
        array->insertAt(static_cast<int>(count - 1));
    ++nesting_;
    int slotIndex = 0;
    // The sibling and the index advance together, also after a continue, so a skipped slot does
    // not shift the ones behind it.
    for (pugi::xml_node slot = node.first_child(); slot && slotIndex < count; slot = slot.next_sibling(), ++slotIndex) {
        if (parseNumber<int32_t>(attributeText(slot, "evalue_type2")) == 0)
            continue;
        EValue*& held = array->items[slotIndex];
        // A value already in the slot is read into in place, so a nested array it holds can be
        // kept too. Only a null slot gets a new value, and if none can be made, just that slot is
        // skipped.
        if (held == nullptr) {
            held = EValueEntities::current().newSavedValue(content);
            if (held == nullptr)
                continue;
            held->setNone();
        }
        readValue(slot, *held);
    }
    --nesting_;
}

bool HoXmlArchive::serializeValue(const char* key, EValue& value)
{
    pugi::xml_node node = fieldNode(key, "value");
    if (!node)
        return false;
    if (saving)
        writeValue(node, value);
    else
        readValue(node, value);
    return true;
}

// A null pointer is saved the way an empty array slot is. When reading, a null pointer first gets
// a new value, so a saved null comes back as a value of type none and not as a null pointer.
bool HoXmlArchive::serializeValueRef(const char* key, EValue*& value)
{
    pugi::xml_node node = fieldNode(key, "value");
    if (!node)
        return false;
    if (saving) {
        if (value != nullptr) {
            writeValue(node, *value);
        } else {
            node.append_attribute("type") = "evalue";
            node.append_attribute("evalue_type2") = "vtNone";
        }
        return true;
    }
    if (value == nullptr) {
        value = EValueEntities::current().newSavedValue(content);
        if (value == nullptr)
            return false;
        value->setNone();
    }
    readValue(node, *value);
    return true;
}

// The type must be one that referenceForm knows, since its result is used without a test, and must
// belong to Target, since the found pointer is cast to it. Saving returns true even when the
// reference was null and no element was written. On reading, a missing element sets the target to
// null, where the number fields would keep their old value.
template <typename Target>
bool HoXmlArchive::serializeTypedReference(const char* key, Target*& target, EValueType type)
{
    EValue reference;
    reference.setPointer(type, target);
    if (!cursor)
        return false;
    if (saving) {
        writeReference(cursor, key, reference);
        return true;
    }
    pugi::xml_node node = cursor.child(key ? key : referenceForm(type)->element);
    readReference(node, reference);
    target = reference.type == type ? static_cast<Target*>(reference.pointer) : nullptr;
    return static_cast<bool>(node);
}

bool HoXmlArchive::serializeElementRef(const char* key, ESceneElement*& element)
{
    return serializeTypedReference(key, element, vtElement);
}
bool HoXmlArchive::serializeSound(const char* key, HoSound*& sound) { return serializeTypedReference(key, sound, vtSound); }
bool HoXmlArchive::serializeGroupRef(const char* key, ESceneGroup*& group)
{
    return serializeTypedReference(key, group, vtGroup);
}
bool HoXmlArchive::serializeSceneRef(const char* key, HoScene*& scene)
{
    return serializeTypedReference(key, scene, vtScene);
}
bool HoXmlArchive::serializeInventoryItemRef(const char* key, HoInventoryItem*& item)
{
    return serializeTypedReference(key, item, vtInventoryItem);
}
bool HoXmlArchive::serializeFunctionRef(const char* key, HoScriptFunction*& function)
{
    return serializeTypedReference(key, function, vtFunction);
}
bool HoXmlArchive::serializeTaskRef(const char* key, HoScriptTask*& task)
{
    return serializeTypedReference(key, task, vtTask);
}
bool HoXmlArchive::serializeSignalRef(const char* key, HoScriptSignal*& signal)
{
    return serializeTypedReference(key, signal, vtSignal);
}

// Uses the same text form as a time held in an EValue: the largest unsigned stamp is written as
// "-1", and parseTime restores it.
bool HoXmlArchive::serializeTime(const char* key, uint64_t& time)
{
    pugi::xml_node node = fieldNode(key, "item");
    if (!node)
        return false;
    if (saving) {
        node.append_attribute("type") = "time";
        setNumberAttribute(node, "value", static_cast<int64_t>(time));
    } else {
        time = parseTime(attributeText(node, "value"));
    }
    return true;
}

bool HoXmlArchive::serializeVariable(HoScriptVariable* variable)
{
    EValueEntities& entities = EValueEntities::current();
    const char* name = variable ? entities.variableName(variable) : nullptr;
    EValue* value = variable ? entities.variableValue(variable) : nullptr;
    if (!cursor || name == nullptr || value == nullptr)
        return false;
    if (saving) {
        pugi::xml_node node = cursor.append_child("var");
        node.append_attribute("type") = "var";
        node.append_attribute("name") = name;
        writeValue(node.append_child("value"), *value);
        return true;
    }
    // Variables are matched by their "name" attribute, so their order may change between saves,
    // and a variable the document lacks keeps its current value.
    pugi::xml_node node = cursor.find_child_by_attribute("var", "name", name);
    if (!node)
        return false;
    readValue(node.child("value"), *value);
    return true;
}

// Appends an element bearing the owner's name, or tells whether one exists. The cursor does not
// move into it, so fields serialized next land beside it, not inside.
bool HoXmlArchive::placeNamedNode(const char* nodeName, const char* type, const EValue& owner)
{
    const char* name = owner.pointer ? EValueEntities::current().namesOf(owner, true).name : nullptr;
    if (!cursor || name == nullptr)
        return false;
    if (saving) {
        pugi::xml_node node = cursor.append_child(nodeName);
        node.append_attribute("type") = type;
        node.append_attribute("name") = name;
        return true;
    }
    return static_cast<bool>(cursor.find_child_by_attribute(nodeName, "name", name));
}

bool HoXmlArchive::serializeElement(ESceneElement* element)
{
    EValue owner;
    owner.setElement(element);
    return placeNamedNode("Element", "element", owner);
}

bool HoXmlArchive::serializeTask(HoScriptTask* task)
{
    EValue owner;
    owner.setTask(task);
    return placeNamedNode("Task", "task", owner);
}

bool HoXmlArchive::serializeScene(HoScene* scene)
{
    if (scene == nullptr || !cursor)
        return false;
    EValue owner;
    owner.setScene(scene);
    pugi::xml_node node;
    if (saving) {
        if (!placeNamedNode("Scene", "scene", owner))
            return false;
        // placeNamedNode has just appended the scene's element, so it is the last child.
        node = cursor.last_child();
    } else if (std::strcmp(cursor.name(), "Scene") == 0) {
        // A scene document's cursor is the "Scene" element itself.
        node = cursor;
    } else {
        const char* sceneName = EValueEntities::current().namesOf(owner, true).name;
        node = sceneName != nullptr ? cursor.find_child_by_attribute("Scene", "name", sceneName) : pugi::xml_node();
        if (!node)
            return false;
    }
    // The scene's own fields are placed relative to its element. The cursor is put back afterwards
    // so that whatever follows is again a sibling of the scene and not part of it.
    pugi::xml_node previous = cursor;
    cursor = node;
    scene->serializeXml(*this);
    cursor = previous;
    return true;
}
