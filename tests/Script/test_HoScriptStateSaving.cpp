// Tests of script state saving: task states, subtasks, task properties and
// variable values written into both save forms and read back into a freshly
// loaded script, with the version gates of the binary form.
#include "ScriptText.h"

#include "Saves/HoSaveStream.h"
#include "Saves/HoXmlArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The forest scene with door, gem_a and gem_b, its task open on the door
// and its task collect on both gems, loaded from the same script each time.
// Each one installs its own name table: save a scene before making the next.
struct SavedScene {
    ScriptWorld world;
    FakeScene& game = world.addScene("game", true);
    FakeScene& forest = world.addScene("forest");

    SavedScene(bool withGemB = true)
    {
        forest.addElement("door");
        forest.addElement("gem_a");
        if (withGemB)
            forest.addElement("gem_b");
        world.setArrayOf(forest, "$gems", {"$gem_a", "$gem_b"});
        world.load(forest, "task open $door { }\n"
                           "task collect $gems { init { enable } }\n"
                           "init { set $coins 3 }\n");
    }
    HoScriptTask* open() { return forest.script->getTask("open"); }
    HoScriptTask* collect() { return forest.script->getTask("collect"); }
};

// Plays a scene into the state every test saves: open completed, with a
// counter property; the first gem's subtask temporarily disabled; a new
// subtask for the door element; $coins 7.
void play(SavedScene& scene)
{
    scene.open()->setState(HoScriptTask::kStateCompleted);
    scene.open()->properties.findValue(internName("counter"), true)->setNumber(5.0f);
    scene.collect()->subtasks[0]->setState(HoScriptTask::kStateDisabled);
    scene.collect()->subtasks[0]->temporarilyDisabled = true;
    scene.collect()->subtasks[1]->setState(HoScriptTask::kStateCompleted);
    scene.collect()->getSubtask(scene.forest.findElement("door")->element())->state = HoScriptTask::kStateEnabled;
    scene.world.value(scene.forest, "$coins").setNumber(7.0f);
}

std::string saveXml(SavedScene& scene)
{
    HoXmlArchive archive(&scene.world.content);
    archive.beginSave("saves");
    pugi::xml_node root = archive.cursor.append_child("Scene");
    for (HoScriptTask* task : {scene.open(), scene.collect()}) {
        archive.cursor = root.append_child("Task");
        archive.cursor.append_attribute("name") = task->name;
        task->serializeXml(archive);
    }
    return HoXmlArchive::documentText(archive.globalDocument);
}

void loadXml(SavedScene& scene, const std::string& text)
{
    HoXmlArchive archive(&scene.world.content);
    ASSERT_TRUE(archive.loadText(text.c_str()));
    pugi::xml_node root = archive.cursor.child("Scene");
    for (HoScriptTask* task : {scene.open(), scene.collect()}) {
        archive.cursor = root.find_child_by_attribute("Task", "name", task->name);
        task->serializeXml(archive);
    }
}

std::vector<uint8_t> saveBinary(SavedScene& scene, int32_t version)
{
    HoSaveStream stream(&scene.world.content);
    stream.beginWrite();
    stream.version = version;
    EXPECT_TRUE(scene.open()->serializeBinary(stream));
    EXPECT_TRUE(scene.collect()->serializeBinary(stream));
    EXPECT_TRUE(scene.forest.script->findVariable("$coins")->serializeBinary(stream));
    return stream.bytes();
}

bool loadBinary(SavedScene& scene, std::vector<uint8_t> bytes, int32_t version)
{
    HoSaveStream stream(&scene.world.content);
    if (!stream.beginRead(std::move(bytes)))
        return false;
    stream.version = version;
    return scene.open()->serializeBinary(stream) && scene.collect()->serializeBinary(stream) &&
           scene.forest.script->getVariable("$coins")->serializeBinary(stream);
}

std::string subtaskStates(HoScriptTask* task)
{
    std::string text;
    for (HoScriptTask* subtask : task->subtasks) {
        EValue element;
        element.setElement(subtask->element);
        text += compiledText(element) + "=" + std::to_string(subtask->state) +
                (subtask->temporarilyDisabled ? "t" : "") + " ";
    }
    return text;
}

} // namespace

TEST(HoScriptStateSaving, TasksComeBackFromTheXmlArchiveWithTheirProperties)
{
    SavedScene before;
    play(before);
    std::string document = saveXml(before);
    EXPECT_NE(document.find("<StateValue type=\"int\" value=\"4\""), std::string::npos) << document;
    EXPECT_NE(document.find("<PropertyName type=\"string\" value=\"counter\""), std::string::npos);

    SavedScene after;
    EXPECT_EQ(after.open()->state, HoScriptTask::kStateDisabled);
    loadXml(after, document);
    EXPECT_EQ(after.open()->state, HoScriptTask::kStateCompleted);
    EXPECT_EQ(compiledText(after.open()->isCompletedValue), "n:1");
    EXPECT_EQ(compiledText(*after.open()->properties.findValue(lookupName("counter"), false)), "n:5");
    // Subtask states are written as they are: the temporary mark is not
    // saved, so the disabled subtask comes back disabled; the door's subtask
    // is made again.
    EXPECT_EQ(subtaskStates(after.collect()), "el:forest/gem_a=1 el:forest/gem_b=4 el:forest/door=2 ");
}

TEST(HoScriptStateSaving, TasksAndVariablesComeBackFromTheBinaryStream)
{
    SavedScene before;
    play(before);
    before.collect()->temporarilyDisabled = true;
    before.collect()->state = HoScriptTask::kStateDisabled;
    std::vector<uint8_t> bytes = saveBinary(before, HoSaveStream::kVersion);

    SavedScene after;
    ASSERT_TRUE(loadBinary(after, bytes, HoSaveStream::kVersion));
    EXPECT_EQ(after.open()->state, HoScriptTask::kStateCompleted);
    EXPECT_EQ(compiledText(after.open()->isCompletedValue), "n:1");
    EXPECT_EQ(after.open()->properties.findValue(lookupName("counter"), false), nullptr)
        << "the binary form carries no task properties";
    // Temporarily disabled tasks come back enabled and without the mark.
    EXPECT_EQ(after.collect()->state, HoScriptTask::kStateEnabled);
    EXPECT_FALSE(after.collect()->temporarilyDisabled);
    EXPECT_EQ(subtaskStates(after.collect()), "el:forest/gem_a=2 el:forest/gem_b=4 el:forest/door=2 ");
    EXPECT_EQ(compiledText(after.world.value(after.forest, "$coins")), "n:7");

    // A damaged stream fails instead of reading on.
    bytes.resize(bytes.size() - 3);
    SavedScene damaged;
    EXPECT_FALSE(loadBinary(damaged, bytes, HoSaveStream::kVersion));
}

TEST(HoScriptStateSaving, OlderStreamVersionsCarryFewerFields)
{
    SavedScene before;
    play(before);
    std::vector<uint8_t> version17 = saveBinary(before, 17);
    std::vector<uint8_t> version9 = saveBinary(before, 9);
    // Version 17: state and subtasks, but "is_completed" stays as the
    // task's initialisation made it.
    SavedScene after17;
    ASSERT_TRUE(loadBinary(after17, version17, 17));
    EXPECT_EQ(after17.open()->state, HoScriptTask::kStateCompleted);
    EXPECT_EQ(compiledText(after17.open()->isCompletedValue), "n:0");
    EXPECT_EQ(subtaskStates(after17.collect()), "el:forest/gem_a=2 el:forest/gem_b=4 el:forest/door=2 ");

    // Below version 10 nothing of tasks or variables is written or read.
    SavedScene after9;
    ASSERT_TRUE(loadBinary(after9, version9, 9));
    EXPECT_EQ(after9.open()->state, HoScriptTask::kStateDisabled);
    EXPECT_EQ(compiledText(after9.world.value(after9.forest, "$coins")), "n:3");
}

TEST(HoScriptStateSaving, SubtasksOfElementsTheSceneNoLongerHasAreSkipped)
{
    SavedScene before;
    play(before);
    std::string document = saveXml(before);
    std::vector<uint8_t> bytes = saveBinary(before, HoSaveStream::kVersion);

    for (bool binary : {false, true}) {
        SavedScene after(false);  // this scene file has no gem_b
        if (binary)
            ASSERT_TRUE(loadBinary(after, bytes, HoSaveStream::kVersion));
        else
            loadXml(after, document);
        EXPECT_EQ(subtaskStates(after.collect()), "el:forest/gem_a=" + std::string(binary ? "2" : "1") +
                                                      " el:forest/door=2 ")
            << (binary ? "binary" : "xml");
        EXPECT_EQ(after.open()->state, HoScriptTask::kStateCompleted);
    }
}
