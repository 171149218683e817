// The tasks data document: what a scene's tasks write (states, no-hint
// marks, task types, items), one element per scene however often it is
// saved, the records rebuilt from a document, failed loads, the bound on
// entries, and a hint that only a record read from the document can give.
#include "SceneObjects/ContentWorld.h"

#include "Gameplay/HoInventoryItem.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSafeFile.h"
#include "Saves/HoSaveContainer.h"
#include "Saves/HoTasksDataDocument.h"
#include "Saves/HoXmlArchive.h"
#include "Script/ETaskInfo.h"
#include "Script/HoScriptTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A location "room" with four elements, its zoom zone "box" and a second
// location "forest", every scene loaded.
struct TasksWorld : ContentWorld {
    HoScene* room;
    HoScene* box;
    HoScene* forest;
    // A reference to the content's own document, not a copy, so what the tests write or load here
    // is what the content sees. The content belongs to the base class and is therefore ready
    // before this member is initialised.
    HoTasksDataDocument& document = content.tasksData();

    explicit TasksWorld(const std::string& roomScript = "")
    {
        // A scene's files must be written before load reads them, so all scenes are added and
        // given files first and loaded together at the end. A zoom zone is added with its location
        // as parent and gets the name "room_box".
        room = add("room");
        files(room, "O a\nO b\nO c\nO d\n", roomScript);
        box = add("box", room);
        files(box, "", "");
        forest = add("forest");
        files(forest, "", "");
        for (HoScene* scene : {room, box, forest})
            scene->load();
    }
    HoScriptTask* task(HoScene* scene, const char* name) { return scene->script->getTask(name); }
    ESceneElement* element(const char* name) { return room->findElement(name); }
    // Returns the printed document, so a test can compare all of it, order and indentation
    // included.
    std::string text() const { return HoXmlArchive::documentText(document.document()); }
};

// Makes a task record by hand and hands the pointer to the scene's list; the caller only borrows
// what is returned. The state is a string with one digit for the task itself, followed by one for
// each subtask.
ETaskInfo* record(HoScene* owner, const char* name, const char* state)
{
    auto* info = new ETaskInfo;
    info->name = internName(name);
    info->state = state;
    owner->tasks.add(info);
    return info;
}

// Keeps the order of the list, because the order in which records are rebuilt is part of what the
// tests check.
std::vector<std::string> recordNames(const HoScene* scene)
{
    std::vector<std::string> names;
    for (const ETaskInfo* info : scene->tasks)
        names.push_back(info->name);
    return names;
}

} // namespace

// Each element and task is set up to take a different branch of the writer, and the result is
// compared as one text. The digits in it follow the order task, a, b, c, d.
TEST(HoTasksDataDocument, WritesStatesMarksTypesAndItems)
{
    // The four tasks cover the kinds the writer tells apart: a task with subtasks, an action
    // without a target, one that leads to a zoom zone and one that leads to a location.
    TasksWorld world("task collect { }\naction wave { }\naction to_box { }\naction portal_forest { }\n"
                     "init { set #skip_started 1 }\n");
    HoScriptTask* collect = world.task(world.room, "collect");
    collect->state = HoScriptTask::kStateEnabled;
    // a shown, b hidden and not pro-active, c marked no_hint, d hidden but
    // pro-active.
    const int states[] = {HoScriptTask::kStateCompleted, HoScriptTask::kStateCreated, HoScriptTask::kStateDisabled,
                          HoScriptTask::kStateEnabled};
    // Runs parallel to the states above. With the task enabled (2), the states completed, created,
    // disabled and enabled become 4, 0, 1 and 2, so the attribute reads "24012".
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i)
        collect->getSubtask(world.element(names[i]))->state = states[i];
    world.element("a")->visible = true;
    world.element("c")->visible = true;
    // A value of 0.6 already counts as a mark; it need not be exactly 1. Together with b, which is
    // hidden and not pro-active, this gives "00110", where the first digit belongs to the task
    // itself.
    world.element("c")->noHint.setNumber(0.6f);
    world.element("b")->visible = false;
    world.element("b")->proActive.setNumber(0.0f);
    world.element("d")->visible = false;
    world.element("d")->proActive.setNumber(1.0f);
    // Actions are written only when they lead to a scene.
    world.task(world.room, "to_box")->targetScene = world.box;
    // The action "wave" gets no target scene, so it has no element in the expected text. The
    // target also decides the type: 2 for the zoom zone, 3 for the location.
    world.task(world.room, "portal_forest")->targetScene = world.forest;
    // The record knows only three states while the task now has five. Writing therefore cuts the
    // marks "00110" to "001" for the record, while the document gets all five.
    ETaskInfo* info = record(world.room, "collect", "242");
    // The item is attached to the record and not to the script's task, so its element in the
    // output shows that the writer takes items from the record.
    auto* key = new HoInventoryItem(internName("key"), &world.content);
    world.content.items().add(key);
    info->items.emplace_back(key);

    world.document.writeSceneTasks(world.room);
    EXPECT_EQ(world.text(), "<TasksData>\n"
                            "\t<Scene RootSceneName=\"room\">\n"
                            "\t\t<room SkipStarted=\"1\">\n"
                            "\t\t\t<Task Name=\"collect\" States=\"24012\" ElementsNoHintable=\"00110\" "
                            "TaskType=\"1\">\n"
                            "\t\t\t\t<InventoryItem Name=\"key\" />\n"
                            "\t\t\t</Task>\n"
                            "\t\t\t<Task Name=\"to_box\" States=\"1\" TaskType=\"2\" />\n"
                            "\t\t\t<Task Name=\"portal_forest\" States=\"1\" TaskType=\"3\" />\n"
                            "\t\t</room>\n"
                            "\t</Scene>\n"
                            "</TasksData>\n");
    // Writing also carries the script variable #skip_started over to the scene's own field, beside
    // the attribute in the document.
    EXPECT_TRUE(world.room->skipStarted);
    EXPECT_EQ(info->noHint, "001") << "the record takes the marks cut to its states";
}

// The second save of a scene replaces its first element; the zoom zone
// joins its location's "Scene"; the printed document reads back from its
// container into records.
TEST(HoTasksDataDocument, SavingTwiceKeepsOneElementAndReadsBack)
{
    TasksWorld world("task open $a { }\n");
    // This is what produces the mark "1" that is read back at the end of the test.
    world.element("a")->visible = false;  // hidden and not pro-active: not hinted
    world.element("a")->proActive.setNumber(0.0f);
    world.task(world.room, "open")->state = HoScriptTask::kStateEnabled;
    world.document.writeSceneTasks(world.room);
    // The zoom zone is written between the two saves of the room, so replacing the room's element
    // must leave its neighbour in the same parent alone.
    world.document.writeSceneTasks(world.box);
    world.task(world.room, "open")->state = HoScriptTask::kStateCompleted;
    world.document.writeSceneTasks(world.room);

    pugi::xml_node top = world.document.cursor();
    // Three writes have taken place, yet there may be only one "Scene" and within it one "room",
    // holding the state of the last save.
    EXPECT_EQ(std::distance(top.children("Scene").begin(), top.children("Scene").end()), 1);
    pugi::xml_node scene = top.child("Scene");
    EXPECT_EQ(std::distance(scene.children("room").begin(), scene.children("room").end()), 1);
    EXPECT_TRUE(scene.child("room_box"));
    EXPECT_STREQ(scene.child("room").child("Task").attribute("States").value(), "4");

    std::string container = world.path("state/profile_anna_main/tasks_data.sav");
    world.document.queueSave(container);
    // A second document is used for reading, so its content can only come from the container and
    // not from what the first one still holds in memory.
    HoTasksDataDocument fresh(&world.content);
    ASSERT_TRUE(fresh.load(container, false));
    EXPECT_STREQ(fresh.cursor().name(), "TasksData");
    fresh.readSceneTasks(world.room);
    ASSERT_EQ(world.room->tasks.count, 1);
    EXPECT_EQ(world.room->tasks[0]->state, "4");
    EXPECT_EQ(world.room->tasks[0]->noHint, "1");
}

// The document mixes valid entries with ones that must be skipped or treated differently, and each
// expectation below belongs to one of them.
TEST(HoTasksDataDocument, RecordsReadFromADocument)
{
    TasksWorld world;
    // Only "key" is known to the content. The document also names "ghost", which has no item
    // behind it.
    auto* key = new HoInventoryItem(internName("key"), &world.content);
    world.content.items().add(key);
    // An existing record keeps its place in the list and is updated.
    ETaskInfo* kept = record(world.room, "look", "2");
    // The first "Scene" holds a "room" element under the wrong root name. Its task "wrong_tree"
    // must not reach the room, so both the root name and the scene's name have to match.
    std::string path = world.write("tasks_data.xml",
        "<?xml version=\"1.0\"?>\n<TasksData>\n"
        " <Scene RootSceneName=\"forest\"><room><Task Name=\"wrong_tree\" States=\"2\"/></room></Scene>\n"
        " <Scene RootSceneName=\"room\">\n"
        "  <room SkipStarted=\"1\">\n"
        "   <Task Name=\"portal_forest\" States=\"2\" TaskType=\"3\"/>\n"
        "   <Task Name=\"portal_\" States=\"2\" TaskType=\"3\"/>\n"
        "   <Task Name=\"box\" States=\"2\" TaskType=\"2\"/>\n"
        "   <Task Name=\"look\" States=\"20\"/>\n"
        "   <Task Name=\"drawer\" States=\"202\" ElementsNoHintable=\"01101\">\n"
        "    <InventoryItem Name=\"key\"/><InventoryItem Name=\"ghost\"/>\n"
        "   </Task>\n"
        "  </room>\n"
        "  <room_box><Task Name=\"box\" States=\"2\" TaskType=\"2\"/></room_box>\n"
        " </Scene>\n"
        "</TasksData>\n");
    HoTasksDataDocument& document = world.document;
    // The second argument chooses the form of the file: true reads bare XML as written here, false
    // expects a save container.
    ASSERT_TRUE(document.load(path, true));
    document.readSceneTasks(world.room);
    document.readSceneTasks(world.box);
    document.readSceneTasks(world.forest);

    EXPECT_TRUE(world.room->skipStarted);
    // Plain tasks, then child-scene tasks, then root-scene tasks, each in
    // document order.
    EXPECT_EQ(recordNames(world.room),
              (std::vector<std::string>{"look", "portal_", "drawer", "box", "portal_forest"}));
    // The pointer is compared, not just the name, because code holding the record must still see
    // it after the document is read.
    EXPECT_EQ(world.room->tasks[0], kept);
    EXPECT_EQ(kept->state, "20");
    EXPECT_EQ(kept->noHint, "00") << "no ElementsNoHintable: all hintable";
    ETaskInfo* drawer = world.room->tasks.find(lookupName("drawer"));
    // The attribute "01101" has five marks but "202" only three states, so the marks are cut to
    // "011" to keep both strings equally long.
    EXPECT_EQ(drawer->noHint, "011");
    // The unknown item "ghost" is dropped without a gap, leaving one entry for two elements in the
    // document.
    ASSERT_EQ(drawer->items.size(), 1u);
    EXPECT_EQ(drawer->items[0].get(), key);
    EXPECT_EQ(world.room->tasks.find(lookupName("portal_forest"))->linkedScene, world.forest);
    // Nothing follows the prefix "portal_", so no scene can be named. The record remains, without
    // a link, and is ordered among the plain tasks.
    EXPECT_EQ(world.room->tasks.find(lookupName("portal_"))->linkedScene, nullptr);
    // The room's name and the task's name are joined, "room" and "box" giving "room_box", which is
    // the zoom zone's global name.
    EXPECT_EQ(world.room->tasks.find(lookupName("box"))->linkedScene, world.box) << "<own name>_<task>";
    // A zoom zone's type-2 task names a scene beside it: "<parent>_<task>".
    ASSERT_EQ(world.box->tasks.count, 1);
    // Here the parent's name is put in front, so "room" and "box" again give "room_box". Using the
    // zone's own name would ask for "room_box_box".
    EXPECT_EQ(world.box->tasks[0]->linkedScene, world.box);
    EXPECT_EQ(world.forest->tasks.count, 0) << "its Scene holds no forest element";
    EXPECT_FALSE(world.forest->skipStarted);
}

// A profile saved before any gameplay scene was written still saves a
// document that reads back, and an empty one left by earlier versions reads
// as empty: neither is moved aside as damaged, and scenes written after
// reading it land in it.
TEST(HoTasksDataDocument, ADocumentWithoutScenesReadsBack)
{
    // Two starting files are prepared: one saved by a document to which no scene was ever written,
    // and one whose container holds an empty text.
    TasksWorld world("task open $a { }\n");
    std::string saved = world.path("state/profile_anna_main/tasks_data.sav");
    world.document.queueSave(saved);
    std::string empty = world.path("state/profile_bob_main/tasks_data.sav");
    // This container is written directly and not through a document, so the test makes its folder
    // first.
    KSystem::makeFolders(world.path("state/profile_bob_main"));
    ASSERT_TRUE(HoSaveContainer::write(empty, ""));
    for (const std::string& path : {saved, empty}) {
        SCOPED_TRACE(path);
        HoTasksDataDocument fresh(&world.content);
        ASSERT_TRUE(fresh.load(path, false));
        EXPECT_TRUE(HoSafeFile::fileExists(path));
        world.task(world.room, "open")->state = HoScriptTask::kStateEnabled;
        fresh.writeSceneTasks(world.room);
        // The changed document goes back to the path it was read from, and a third document reads
        // it, which covers the full circle of load, write, save and load.
        fresh.queueSave(path);
        HoTasksDataDocument again(&world.content);
        ASSERT_TRUE(again.load(path, false));
        // The list is emptied before reading, so the one record found afterwards must have been
        // built from the file.
        world.room->tasks.deleteAll();
        again.readSceneTasks(world.room);
        ASSERT_EQ(world.room->tasks.count, 1);
        EXPECT_EQ(world.room->tasks[0]->state, "2");
        // Both rounds share one world, so the room's records are cleared again before the next
        // file.
        world.room->tasks.deleteAll();
    }
}

// Missing and damaged files are tried in both forms. After each failed load the records are read
// anyway, which must leave the existing one untouched.
TEST(HoTasksDataDocument, ADocumentThatDoesNotLoadChangesNoRecord)
{
    TasksWorld world;
    // The elements are never closed, so this is malformed XML, although its beginning names the
    // room and could tempt a reader to use it.
    std::string bad = world.write("bad.xml", "<TasksData><Scene RootSceneName=\"room\"><room>");
    std::string notZip = world.write("state/tasks_data.sav", "plain text");
    struct Case {
        const char* what;
        std::string path;
        bool plain;
    } cases[] = {
        {"a missing plain file", world.path("none.xml"), true},
        {"a malformed plain file", bad, true},
        {"a missing container", world.path("state/none.sav"), false},
        {"a damaged container", notZip, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record is planted before the load, so the check would notice both a changed state
        // and an added or removed record.
        record(world.room, "open", "2");
        EXPECT_FALSE(world.document.load(c.path, c.plain));
        world.document.readSceneTasks(world.room);
        ASSERT_EQ(world.room->tasks.count, 1);
        EXPECT_EQ(world.room->tasks[0]->state, "2");
        world.room->tasks.deleteAll();
    }
    EXPECT_FALSE(HoSafeFile::fileExists(notZip)) << "moved aside, never overwritten";
}

TEST(HoTasksDataDocument, AHundredEntriesAtMost)
{
    TasksWorld world;
    HoScene* hall = world.add("hall");
    std::string elements;
    // The elements run from e0 to e119, twenty more than the bound on entries, even before the
    // task's own digit is counted.
    for (int i = 0; i < 120; ++i)
        elements += "O e" + std::to_string(i) + "\n";
    world.files(hall, elements, "task many { }\n");
    hall->load();
    HoScriptTask* many = world.task(hall, "many");
    for (int i = 0; i < 120; ++i)
        many->getSubtask(hall->findElement(("e" + std::to_string(i)).c_str()))->state = HoScriptTask::kStateEnabled;
    // Index 98 is the 99th subtask. The task's own digit comes first in the string, so this one
    // lands at position 100, the last that is written, and its different state makes it
    // recognisable there.
    many->subtasks[98]->state = HoScriptTask::kStateCompleted;
    hall->findElement("e98")->noHint.setNumber(1.0f);
    hall->findElement("e99")->noHint.setNumber(1.0f);  // past the bound: no mark for it
    // The log is emptied so that the message searched for below must come from this write.
    KSystem::clearLog();
    world.document.writeSceneTasks(hall);
    pugi::xml_node task = world.document.cursor().child("Scene").child("hall").child("Task");
    std::string states = task.attribute("States").value();
    EXPECT_EQ(states.size(), HoTasksDataDocument::kMaxEntries);
    EXPECT_EQ(states.back(), '4') << "the 99th subtask is the last one written";
    std::string marks = task.attribute("ElementsNoHintable").value();
    EXPECT_EQ(marks.size(), HoTasksDataDocument::kMaxEntries);
    // The mark of e98 falls on the last position, in step with its state. Both strings are cut at
    // the same place, so position n means the same subtask in each.
    EXPECT_EQ(marks.back(), '1');
    EXPECT_NE(KSystem::logText().find("task \"many\" of scene \"hall\" has 120 subtasks"), std::string::npos);
}

// The forest is lazy and never loaded: only the document knows its open
// work, and the hint leads the player there through the room's portal.
TEST(HoTasksDataDocument, AHintLeadsToAnUnloadedSceneThroughItsRecords)
{
    // The plain ContentWorld is used because TasksWorld loads all its scenes, while here the
    // forest has to stay unloaded.
    ContentWorld world;
    world.addGlobal("init {\n set ##show_hint 1\n}\n");
    HoScene* hud = world.add("hud");
    // The script declares the three variables in which the hint reports its result. The lambda
    // below dereferences them, so they must exist before it is called.
    world.files(hud, "", "init {\n set #hint_shown 0\n set #hint_element 0\n set #hint_scene2 0\n}\n");
    HoScene* room = world.add("room");
    world.files(room, "O portal_forest\n", "");
    HoScene* forest = world.add("forest");
    // The script would enable this task when the scene is loaded. As that never happens, its open
    // work is known only through the record.
    world.files(forest, "O tree\n", "task chop $tree { init { enable } }\n");
    for (HoScene* scene : {world.content.globalScene(), hud, room})
        scene->load();
    world.content.setHudScene(hud);
    world.content.setActiveScene(room);
    world.content.setMainSceneField(room);
    // The portal is the element the hint is expected to point at, so it is made visible before the
    // request.
    room->findElement("portal_forest")->visible = true;
    world.tick();

    std::string path = world.write("tasks_data.xml",
                                   "<TasksData>"
                                   "<Scene RootSceneName=\"room\"><room>"
                                   "<Task Name=\"portal_forest\" States=\"2\" TaskType=\"3\"/></room></Scene>"
                                   "<Scene RootSceneName=\"forest\"><forest>"
                                   "<Task Name=\"chop\" States=\"02\"/></forest></Scene>"
                                   "</TasksData>");
    // This must be the content's own document, since the records read here are what requestHint
    // works with.
    HoTasksDataDocument& document = world.content.tasksData();
    ASSERT_TRUE(document.load(path, true));
    document.readSceneTasks(room);
    document.readSceneTasks(forest);

    // Fetches the variable anew at each call, so the values seen are those after the latest
    // request.
    auto hudValue = [&](const char* name) { return hud->script->getVariable(name)->value; };
    world.content.requestHint();
    // The result has three parts: a shown hint with the value 2, the portal in the active room as
    // the element to use, and the forest as the scene behind it.
    EXPECT_EQ(hudValue("#hint_shown")->numberOr(-1.0f), 2.0f);
    EXPECT_EQ(hudValue("#hint_element")->getElement(), room->findElement("portal_forest"));
    EXPECT_EQ(hudValue("#hint_scene2")->getScene(), forest);
    // Giving the hint must not load the scene it leads to.
    EXPECT_FALSE(forest->loaded);
    // Saving the unloaded forest keeps its part as it was read.
    document.writeSceneTasks(forest);
    EXPECT_TRUE(document.cursor().find_child_by_attribute("Scene", "RootSceneName", "forest").child("forest").child(
        "Task"));

    // The same document with the forest's work done leads nowhere.
    forest->tasks[0]->state = "01";
    // No tick runs between the two requests, so the stamp is changed by hand to have the forest
    // looked at again.
    forest->workVisitStamp = UINT32_MAX;  // as in a later tick
    world.content.requestHint();
    EXPECT_EQ(hudValue("#hint_shown")->numberOr(-1.0f), 0.0f);
}
