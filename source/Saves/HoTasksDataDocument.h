// HoTasksDataDocument: the XML record of every gameplay scene's script
// tasks, kept by a content in the XML save mode beside its save archive.
//
// The hint search works from the scenes' task records (ETaskInfo); this
// document is how those records survive between sessions and exist for
// scenes that are not loaded (lazily loaded scenes). Start-up loads it and
// rebuilds the records of every gameplay scene from it; every XML save of a
// gameplay scene rewrites that scene's part; the profile save queues the
// whole document as "tasks_data.sav" of the profile's save folder.
//
// Layout under the cursor (the document's first element after a load):
//
//   <Scene RootSceneName="room">             one per root scene
//     <room_box SkipStarted="1">             one per saved scene of that tree
//       <Task Name="open" States="2401" ElementsNoHintable="0010" TaskType="1">
//         <InventoryItem Name="key"/>        one per item the task needs
//       </Task>
//
// States holds one digit per entry: the task's own state, then each
// subtask's in order. ElementsNoHintable has one character per entry, '1'
// where the entry's element may not be hinted (written only when it holds a
// '1'). TaskType is 1 for a task that leads to no scene, 2 for one that
// leads to a scene with a parent, 3 for one that leads to a root scene.
//
// Nothing is reported to the player: a document that cannot be loaded
// leaves the records as the scripts made them, a missing element skips its
// scene and a missing attribute gives its default.
//
// Threads: main thread only (or the thread that builds the content, before
// it is current); the printed text goes to the save writer through the
// content's queue.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string>

class HoContent;
class HoScene;

class HoTasksDataDocument {
public:
    // A task and its subtasks write at most this many entries: the first
    // ones are kept and the cut is logged.
    static constexpr size_t kMaxEntries = 100;

    explicit HoTasksDataDocument(HoContent* owner);

    HoTasksDataDocument(const HoTasksDataDocument&) = delete;
    HoTasksDataDocument& operator=(const HoTasksDataDocument&) = delete;

    // With plain set, reads the whole file through the resource layer;
    // else path is a save container (a text the save writer still owes to
    // it is taken first; a damaged container is moved aside). The document
    // is cleared first. False when nothing could be read or it did not
    // parse; the document is then empty.
    bool load(const std::string& path, bool plain);
    // Writes scene's part: its element replaces the one written before.
    void writeSceneTasks(HoScene* scene);
    // Rebuilds scene's task records from its part, then sorts them by task
    // type (stable). Nothing when the document has no part for it.
    void readSceneTasks(HoScene* scene);
    // Prints the whole document and hands it to the content's save writer
    // for path (written at once when the content has no writer). False when
    // it was to be written at once and could not be, or (logged, nothing
    // written) when path is a damaged file kept in place.
    bool queueSave(const std::string& path);

    const pugi::xml_document& document() const { return document_; }
    pugi::xml_node cursor() const { return cursor_; }

private:
    // The "Scene" element of root's tree; created when create is set.
    pugi::xml_node rootNode(HoScene* root, bool create);

    pugi::xml_document document_;
    pugi::xml_node cursor_;
    HoContent* content_;
};
