// HoXmlArchive: the XML save back end.
//
// The archive holds one global document and one document per scene; every
// operation works on one node, the cursor. Like the binary stream, each class
// has one XML method that both saves and loads, steered by `saving`, one call
// per field:
//
//   saving   each typed operation appends one child element to the cursor,
//            named by the key (or the operation's default name), with a
//            "type" attribute and the value as attributes;
//   loading  the operation reads the first child of that name; a missing
//            child leaves the field unchanged.
//
// Element forms (attribute values are text):
//   int     <key type="int" value="-3"/>          bool   type="bool" value="true"
//   float   type="float" value (shortest text that reads back to the same float)
//   char    type="char" value (signed decimal)    string type="string" value
//   value   <key evalue_type2="1" type="evalue" evalue_type="vtNumber"> and
//           the payload as one child: a number <value type="float" .../>, a
//           text <value type="string" .../>, references by name
//           (<element_ref type="element_ref" name scene/>, <item type="group"
//           value scene/>, <SceneRef type="scene_ref" value/>, <item
//           type="inventoryItem_ref" value/>, <item type="sound" value/>,
//           <item type="function"|"task_ref"|"signal" value scene/>), a time
//           <item type="time" value/>; an array has array_lenght="n" and one
//           child per slot (an empty slot: type="evalue" evalue_type2="vtNone");
//           a length above the number of children reads only those children.
// A null text or reference writes no element at all.
//
// Files: writeAll turns every document into text and hands it to the
// content's save writer (or, without one, writes it at once) as a save
// container: "global.sav" and "<scene>.sav" in the archive's folder. load
// and loadSceneDocument read them back, taking a text still queued for the
// file or waiting while it is written. A container that exists but cannot
// be read or parsed is logged and moved aside (HoSafeFile::moveAside) before
// any later save could overwrite it; one that cannot be moved stays as it
// is, and no archive of the run saves over it while it is there (writeAll
// then writes none of that save's files). Folders and paths are owned strings; a
// path longer than kMaxPathBytes is refused, never cut.
#pragma once

#include "Saves/HoSaveStream.h"
#include "Script/EValue.h"

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class HoContent;

class HoXmlArchive {
public:
    // Arrays nested deeper than this inside one value are saved and loaded
    // as empty values (logged): a damaged document must not recurse until
    // the stack runs out. An array met again inside itself is saved as an
    // empty array (logged once per save), so a save always ends; so are the
    // arrays past HoSaveStream::kMaxSavedSlots slots in one save.
    static constexpr int kMaxNesting = 256;
    // The longest folder or file path the archive uses (Linux's PATH_MAX
    // without the terminator).
    static constexpr size_t kMaxPathBytes = 4095;

    explicit HoXmlArchive(HoContent* content = nullptr);
    ~HoXmlArchive();

    HoXmlArchive(const HoXmlArchive&) = delete;
    HoXmlArchive& operator=(const HoXmlArchive&) = delete;

    // Starts a save into the global document: the directory kept, saving on,
    // the document cleared, the cursor on its root. False (logged, and no
    // folder kept, so writeAll writes nothing) for a folder path that is
    // too long.
    bool beginSave(const char* directory);
    // Reads "global.sav" of directory into the global document and, with
    // withScenes, each registered scene's file into its document; then saving
    // off, resolving on, the cursor on the global document. A missing file
    // leaves an empty document. False only for a folder path that is too long.
    bool load(const char* directory, bool withScenes);
    // Reads the container at path into document (cleared first when the
    // container holds text). False when nothing was read: no file, or a
    // damaged one (moved aside, and noted for takeDamageFound).
    bool loadZippedXml(pugi::xml_document& document, const std::string& path);
    // Whether path is a damaged container that could not be moved aside and
    // is kept where it is: no writer of the run saves over it. One since
    // removed (by the player, or with its profile) no longer is.
    static bool isKeptDamaged(const std::string& path);
    // Whether a file read since the last call was damaged; clears the note.
    // The loader of a profile's game tells the player by it.
    bool takeDamageFound() { return std::exchange(damageFound_, false); }
    // Prints every non-empty document and queues it as a save container (the
    // global one as "global.sav", each scene's as "<scene>.sav" when that
    // scene exists and is not a lazy scene that is unloaded); every document
    // is empty afterwards. Creates the folder. Nothing while not saving.
    // False (logged) when the folder cannot be made or is too long, a
    // damaged file that could not be moved aside is among the files (none is
    // written), or a container written at once fails; the caller tells the
    // player. What
    // the save writer fails to write it tells itself.
    bool writeAll();
    // Starts a load of the global document from text: saving off, resolving
    // on, the cursor on the root. False (and an empty document) when the text
    // is not well-formed XML.
    bool loadText(const char* text);
    // The text of a document: one element per line, a tab per level, UTF-8,
    // no XML declaration.
    static std::string documentText(const pugi::xml_document& document);

    // The scene's document (found, or created empty) filled from the scene's
    // file "<directory>/<scene>.sav" when there is one: saving off, resolving
    // on.
    pugi::xml_document* loadSceneDocument(const char* sceneName);
    // Adds (saving) the scene's "Scene" node under the cursor, or takes
    // (loading) the cursor when it is a "Scene" node (else the child of the
    // scene's name), and runs the scene's own XML state there; the cursor is
    // the same afterwards. True when placed/found.
    bool serializeScene(HoScene* scene);

    // Runs body with the cursor at node, then puts the cursor back.
    template <typename Body>
    void atNode(pugi::xml_node node, Body body)
    {
        pugi::xml_node saved = cursor;
        cursor = node;
        body();
        cursor = saved;
    }

    // Plain fields (key null: the default name "value").
    bool serializeInt(const char* key, int32_t& field);
    bool serializeBool(const char* key, bool& field);
    bool serializeFloat(const char* key, float& field);
    bool serializeChar(const char* key, char& field);
    // Loading interns the text.
    bool serializeString(const char* key, const char*& field);

    // References: an element by name and scene global name (default name
    // "element_ref"); a sound by resource name (default "item").
    bool serializeElementRef(const char* key, ESceneElement*& element);
    bool serializeSound(const char* key, HoSound*& sound);
    // Groups (default "item", with value and scene), scenes ("SceneRef"),
    // inventory items ("item"), functions, tasks and signals ("item", with
    // value and scene).
    bool serializeGroupRef(const char* key, ESceneGroup*& group);
    bool serializeSceneRef(const char* key, HoScene*& scene);
    bool serializeInventoryItemRef(const char* key, HoInventoryItem*& item);
    bool serializeFunctionRef(const char* key, HoScriptFunction*& function);
    bool serializeTaskRef(const char* key, HoScriptTask*& task);
    bool serializeSignalRef(const char* key, HoScriptSignal*& signal);
    // A 64-bit time (<item type="time" value/>, default name "item"): the
    // whole stamp, signed decimal.
    bool serializeTime(const char* key, uint64_t& time);

    // A script value (default name "value").
    bool serializeValue(const char* key, EValue& value);
    // A value held by pointer: an absent value saves as vtNone; loading a
    // present value into an absent slot first takes one from the value pool.
    bool serializeValueRef(const char* key, EValue*& value);

    // The node of one variable (<var type="var" name> holding its value as a
    // "value" child; loading finds the var of the same name), element
    // (<Element type="element" name>) or task (<Task type="task" name>).
    // Elements and tasks write their own state into that node once they have
    // it; here the node is placed (saving) or found (loading).
    bool serializeVariable(HoScriptVariable* variable);
    bool serializeElement(ESceneElement* element);
    bool serializeTask(HoScriptTask* task);

    bool saving = false;
    bool resolving = false;
    int64_t slotBudget = HoSaveStream::kMaxSavedSlots;  // array slots one save writes at most
    // Whether this save reached slotBudget and saved arrays empty: the save
    // goes on, and its caller tells the player that not all was saved.
    bool cutBySlotBudget() const { return toldOverBudget_; }
    std::string directory;
    pugi::xml_node cursor;
    HoContent* content;
    pugi::xml_document globalDocument;
    std::map<std::string, std::unique_ptr<pugi::xml_document>> sceneDocuments;

private:
    template <typename Target>
    bool serializeTypedReference(const char* key, Target*& target, EValueType type);
    // The save path of a file in the archive's folder; empty (logged) when
    // it would be too long.
    std::string filePath(const char* fileName) const;

    // The child named key for this operation: appended when saving, the first
    // of that name when loading (empty when missing or without a cursor).
    pugi::xml_node fieldNode(const char* key, const char* defaultName);

    void writeValue(pugi::xml_node node, const EValue& value);
    void readValue(pugi::xml_node node, EValue& value);
    void writePayload(pugi::xml_node parent, const EValue& value);
    void readPayload(pugi::xml_node node, EValue& value);
    void writeReference(pugi::xml_node parent, const char* name, const EValue& reference);
    void readReference(pugi::xml_node node, EValue& reference);
    bool placeNamedNode(const char* nodeName, const char* type, const EValue& owner);

    // Logs why arrays were cut, once per save for each reason (told).
    static void noteCutArray(bool& told, const char* why);

    int nesting_ = 0;  // arrays entered by the value being saved or loaded
    std::vector<const EValueArray*> arrayPath_;  // saving: the arrays entered
    int64_t slotsWritten_ = 0;  // saving: array slots written so far
    bool toldSelfHolding_ = false;
    bool toldTooDeep_ = false;
    bool toldOverBudget_ = false;
    bool damageFound_ = false;  // a file read was damaged (takeDamageFound)
};
