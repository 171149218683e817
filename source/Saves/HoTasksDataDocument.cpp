/*
 * Keeps the state of scenes' tasks in one XML document, grouped by root scene. load() replaces the
 * document from disk, readSceneTasks() merges one scene's part into the records in scene->tasks,
 * writeSceneTasks() rebuilds that part from the scene's script, and queueSave() turns the whole
 * document into text for the save writer. They share document_ and cursor_, the element that holds
 * the "Scene" groups; cursor_ equals document_ itself while there is no root element. Changes made
 * by writeSceneTasks() reach the disk only through a later queueSave().
 */
#include "Saves/HoTasksDataDocument.h"

#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoInventoryItem.h"
#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSafeFile.h"
#include "Saves/HoSaveWriter.h"
#include "Saves/HoXmlArchive.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "Script/ETaskInfo.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptTask.h"
#include "Script/HoScriptVariable.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The element that holds the "Scene" elements of a document made here (a
// loaded document keeps whatever its first element is).
constexpr const char* kRootElement = "TasksData";
// "portal_" and the like: a task leading to a root scene is named by seven
// characters and the scene's global name.
constexpr size_t kLinkPrefixLength = 7;

// Non-numeric values count as not set, and so does a number that rounds to zero.
bool roundsNonZero(const EValue& value) { return value.isNumber() && roundToInt(value.number) != 0; }

// An entry whose element the hints must not point at: marked no_hint, or
// neither shown nor pro-active.
char noHintMark(const ESceneElement* element)
{
    // A task without an element still takes a mark, so that marks and states stay aligned by
    // position.
    if (element == nullptr)
        return '0';
    bool hidden = !element->visible && !ESceneElement::isProActive(element);
    return roundsNonZero(element->noHint) || hidden ? '1' : '0';
}

// One character per state keeps a character's position equal to the entry's index. A state outside
// 0 to 9 is therefore stored as '0': 12 would otherwise take two places and shift the entries
// after it.
char stateDigit(int state) { return state >= 0 && state <= 9 ? static_cast<char>('0' + state) : '0'; }

// The type tells readSceneTasks() how to find the linked scene again: 1 is no link, 2 a scene that
// has a parent, 3 a scene without one.
int taskTypeOf(const HoScene* linked)
{
    if (linked == nullptr)
        return 1;
    return linked->parentScene != nullptr ? 2 : 3;
}

// Scene global names become element names: a name the XML parser would not
// read back would make the whole document unreadable at the next start.
bool isElementName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    // Setting bit 0x20 folds upper case onto lower case, and bytes from 0x80 up are accepted so
    // that UTF-8 names pass. With the digit rule below, "deck_2" is a valid name but "2nd_deck" is
    // not.
    auto letter = [](unsigned char c) { return c >= 0x80 || c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); };
    if (!letter(static_cast<unsigned char>(name[0])))
        return false;
    for (const char* p = name + 1; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.')
            return false;
    }
    return true;
}

} // namespace

HoTasksDataDocument::HoTasksDataDocument(HoContent* owner) : cursor_(document_), content_(owner) {}

// Returns whether a document was parsed. After a failure the document is empty and cursor_ is back
// at document_, so the next writeSceneTasks() starts a new tree.
bool HoTasksDataDocument::load(const std::string& path, bool plain)
{
    document_.reset();
    // The reset frees the nodes, so a cursor left on the old root element would dangle.
    cursor_ = document_;
    bool parsed = false;
    if (plain) {
        std::vector<uint8_t> bytes;
        if (KResource::loadWholeFile(path, bytes)) {
            pugi::xml_parse_result result = document_.load_buffer(bytes.data(), bytes.size());
            if (!result) {
                KSystem::log("Saves: %s: %s at byte %lld", path.c_str(), result.description(),
                             static_cast<long long>(result.offset));
                // pugixml keeps what it parsed before the error; that partial tree must not be
                // taken for the saved state.
                document_.reset();
            }
            parsed = static_cast<bool>(result);
        }
    } else {
        // The archive's reader takes a text still queued for the file and
        // moves a damaged container aside.
        HoXmlArchive reader(content_);
        parsed = reader.loadZippedXml(document_, path);
    }
    if (parsed && document_.document_element())
        cursor_ = document_.document_element();
    return parsed;
}

// Finds the "Scene" group of a root scene under cursor_. If it is absent, the result is an empty
// node, or a new group when create is set. root->name must not be null; both callers check it
// first.
pugi::xml_node HoTasksDataDocument::rootNode(HoScene* root, bool create)
{
    pugi::xml_node found = cursor_.find_child_by_attribute("Scene", "RootSceneName", root->name);
    if (found || !create)
        return found;
    pugi::xml_node added = cursor_.append_child("Scene");
    added.append_attribute("RootSceneName") = root->name;
    return added;
}

// Replaces the scene's element with one built from its script's current tasks. The element sits in
// the root scene's group and bears the scene's own name, as in Scene RootSceneName="shore" holding
// shore_boat.
void HoTasksDataDocument::writeSceneTasks(HoScene* scene)
{
    // A lazy scene that is not loaded has no tasks to write: its part
    // stays as it was read.
    if (scene == nullptr || scene->name == nullptr || (scene->lazy && !scene->loaded))
        return;
    HoScene* root = scene->rootScene();
    if (!isElementName(scene->name) || root->name == nullptr) {
        KSystem::log("Saves: the tasks of scene \"%s\" are not saved: its name cannot name an XML element",
                     scene->name);
        return;
    }
    // A document of one element per root scene, each under one common
    // element, as a loaded document has them.
    if (cursor_ == document_) {
        if (!document_.document_element())
            document_.append_child(kRootElement);
        cursor_ = document_.document_element();
    }
    pugi::xml_node sceneRoot = rootNode(root, true);
    // Without the removal a second save would leave two elements of this name, and
    // readSceneTasks() would take the first, older one.
    sceneRoot.remove_child(scene->name);
    pugi::xml_node node = sceneRoot.append_child(scene->name);

    HoScriptVariable* skip = scene->script != nullptr ? scene->script->findVariable("#skip_started") : nullptr;
    // The flag is set and cleared here to follow the variable, which must be exactly 1; a scene
    // without a script gets false.
    scene->skipStarted = skip != nullptr && skip->value != nullptr && skip->value->isNumber() &&
                         skip->value->number == 1.0f;
    if (scene->skipStarted)
        node.append_attribute("SkipStarted") = "1";
    // The scene's element stays in the document without tasks, its earlier ones being already
    // removed.
    if (scene->script == nullptr)
        return;

    for (HoScriptTask* task : scene->script->tasks) {
        if (task == nullptr || task->name == nullptr || (!task->isTask && task->targetScene == nullptr))
            continue;
        pugi::xml_node taskNode = node.append_child("Task");
        taskNode.append_attribute("Name") = task->name;
        // Inventory items come from the scene's record, while states and marks below come from the
        // live task.
        ETaskInfo* record = scene->tasks.find(task->name);
        if (record != nullptr) {
            for (HoInventoryItem* item : record->items) {
                if (item != nullptr && item->name != nullptr)
                    taskNode.append_child("InventoryItem").append_attribute("Name") = item->name;
            }
        }

        // Position 0 is the task itself and position i its subtask i - 1: a task in state 2 with
        // subtasks in states 1 and 3 gives "213". A null subtask keeps its place with '0'.
        std::string states(1, stateDigit(task->state));
        std::string marks(1, noHintMark(task->element));
        size_t entries = 1 + static_cast<size_t>(task->subtasks.count);
        if (entries > kMaxEntries) {
            KSystem::log("Saves: task \"%s\" of scene \"%s\" has %d subtasks; the states of the first %zu are saved",
                         task->name, scene->name, task->subtasks.count, kMaxEntries - 1);
            entries = kMaxEntries;
        }
        for (size_t i = 1; i < entries; ++i) {
            HoScriptTask* subtask = task->subtasks[static_cast<int>(i - 1)];
            states += stateDigit(subtask != nullptr ? subtask->state : 0);
            marks += noHintMark(subtask != nullptr ? subtask->element.get() : nullptr);
        }
        // The record keeps its own state text here, so the marks are cut to that length; a record
        // without states is left alone.
        if (record != nullptr && !record->state.empty())
            record->noHint = marks.substr(0, record->state.size());

        taskNode.append_attribute("States") = states.c_str();
        // Marks that are all '0' are left out; readSceneTasks() fills in the zeros.
        if (marks.find('1') != std::string::npos)
            taskNode.append_attribute("ElementsNoHintable") = marks.c_str();
        taskNode.append_attribute("TaskType") = taskTypeOf(task->targetScene);
    }
}

// Merges the scene's part of the document into scene->tasks. Records of the same name are updated,
// new ones added, and records the document does not mention stay.
void HoTasksDataDocument::readSceneTasks(HoScene* scene)
{
    if (scene == nullptr || scene->name == nullptr)
        return;
    HoScene* root = scene->rootScene();
    if (root->name == nullptr)
        return;
    // An absent group is an empty node whose child is empty too, so one test covers both cases.
    pugi::xml_node node = rootNode(root, false).child(scene->name);
    if (!node)
        return;
    // Reading can set the flag but does not clear it.
    if (node.attribute("SkipStarted").as_int() == 1)
        scene->skipStarted = true;

    for (pugi::xml_node taskNode : node.children("Task")) {
        const char* taskName = taskNode.attribute("Name").value();
        if (taskName[0] == '\0')
            continue;
        // taskName points into the document's memory, which load() and writeSceneTasks() can free,
        // so the record takes its name from the name table.
        const char* name = internName(taskName);
        ETaskInfo* record = scene->tasks.find(name);
        if (record == nullptr) {
            record = new ETaskInfo;
            record->name = name;
            scene->tasks.add(record);
        }
        // Without a "States" attribute the record keeps its former states and marks. States "213"
        // without marks give "000", and longer marks are cut to the states' length.
        if (pugi::xml_attribute states = taskNode.attribute("States")) {
            record->state = states.value();
            pugi::xml_attribute marks = taskNode.attribute("ElementsNoHintable");
            record->noHint = marks ? std::string(marks.value()).substr(0, record->state.size())
                                   : std::string(record->state.size(), '0');
        }
        int type = taskNode.attribute("TaskType").as_int(1);
        if (type == 2) {
            // The linked scene's name is built on the parent, or on the scene itself if it has
            // none: task "cave" in "shore_boat" with parent "shore" leads to "shore_cave", and
            // task "boat" in a parentless "shore" to "shore_boat".
            const char* owner = scene->parentScene != nullptr ? scene->parentScene->name : scene->name;
            std::string linked = std::string(owner != nullptr ? owner : "") + "_" + taskName;
            record->linkedScene = content_ != nullptr ? content_->findScene(linked.c_str()) : nullptr;
        } else if (type == 3) {
            // "portal_shore" leads to "shore"; a name of seven characters or fewer has nothing
            // after the prefix and gets no link.
            size_t length = std::strlen(taskName);
            record->linkedScene = length > kLinkPrefixLength && content_ != nullptr
                                      ? content_->findScene(taskName + kLinkPrefixLength)
                                      : nullptr;
        }
        for (pugi::xml_node itemNode : taskNode.children("InventoryItem")) {
            HoInventoryItem* item =
                content_ != nullptr ? content_->findInventoryItem(itemNode.attribute("Name").value()) : nullptr;
            // The duplicate check lets the same document be read again without doubling items.
            // Items the record already had are kept even if the document lacks them.
            if (item != nullptr && std::find(record->items.begin(), record->items.end(), item) == record->items.end())
                record->items.emplace_back(item);
        }
    }
    // Orders old and new records together by type; the stable sort keeps the existing order within
    // a type.
    std::stable_sort(scene->tasks.items, scene->tasks.items + scene->tasks.count,
                     [](const ETaskInfo* a, const ETaskInfo* b) { return a->taskType() < b->taskType(); });
}

// With a save writer, true means the save was queued, not that it was written; without one, the
// file is written at once and the result is that of the write.
bool HoTasksDataDocument::queueSave(const std::string& path)
{
    if (path.empty())
        return false;
    if (HoXmlArchive::isKeptDamaged(path)) {
        KSystem::log("Saves: %s is not saved: it is damaged and kept as it is", path.c_str());
        return false;
    }
    // A content that saved no gameplay scene yet still writes a document
    // with its root element: an empty text is no XML document.
    if (!document_.document_element()) {
        document_.append_child(kRootElement);
        cursor_ = document_.document_element();
    }
    // The text is made before the hand-over, so the job is given a finished text and not the
    // document, which may go on changing.
    std::string text = HoXmlArchive::documentText(document_);
    if (content_ != nullptr && content_->saveWriter() != nullptr) {
        content_->queueSaveJob(new HoSaveJob(path.c_str(), text.c_str(), nullptr));
        return true;
    }
    KSystem::makeFolders(HoSafeFile::folderOf(path));
    return HoSaveWriter::writeNow(path, text);
}
