// The content's tasks data at start-up: the current profile's saved copy
// first, else the content's own document; records for gameplay scenes only,
// with their tasks bound to them; and the preload list.
#include "ContentFixture.h"

#include "Core/HoNameTable.h"
#include "Saves/HoSaveContainer.h"
#include "Saves/HoTasksDataDocument.h"
#include "Script/ETaskInfo.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptTask.h"

#include <gtest/gtest.h>

using contenttest::ContentFixture;

namespace {

class ContentTasksData : public ContentFixture {};

// The desk's folder lies inside the harbour's; its scene is found as "harbour_zz_desk", which is
// also its element name in the document below.
const char* const kScenes = "data/scenes/harbour/harbour\ndata/scenes/harbour/zz_desk/zz_desk\n";
// Scenes under "data/scenes/harbour" are gameplay scenes.
const std::string kGameplay = "scenes.paths.gameplay=harbour\n";

// Only the state of "open" varies, so the value found after start-up tells which file was read.
// "lid" and "menu" are fixed: one belongs to a nested gameplay scene, the other to the game scene,
// which must get no record.
std::string document(const char* harbourStates)
{
    return std::string("<TasksData>\n <Scene RootSceneName=\"harbour\">\n  <harbour>\n   <Task Name=\"open\" States=\"") +
           harbourStates +
           "\"/>\n  </harbour>\n  <harbour_zz_desk><Task Name=\"lid\" States=\"2\"/></harbour_zz_desk>\n"
           " </Scene>\n <Scene RootSceneName=\"game\"><game><Task Name=\"menu\" States=\"2\"/></game></Scene>\n"
           "</TasksData>\n";
}

} // namespace

// Each row puts its files on disk, starts a new content and looks at the record of "open". The
// plain document says "1" and a good copy says "4", so a result of "4" can only come from the
// profile's copy.
TEST_F(ContentTasksData, StartupReadsTheProfilesCopyElseTheContentsOwn)
{
    struct Case {
        const char* what;
        // The serialization.xml line selects the XML mode; an empty string leaves the binary one.
        const char* config;
        int profile;
        const char* copy;   // the profile's tasks_data.sav: null none, "" a damaged file
        bool plain;         // data/data_main/tasks_data.xml present
        const char* states; // the harbour's record after start-up; null: no record
    } cases[] = {
        {"no profile: the content's own document", "serialization.xml=1\n", 0, "4", true, "1"},
        {"the profile's copy comes first", "serialization.xml=1\n", 1, "4", true, "4"},
        {"a damaged copy: the content's own", "serialization.xml=1\n", 1, "", true, "1"},
        {"neither file", "serialization.xml=1\n", 1, nullptr, false, nullptr},
        {"the binary save mode has none", "", 1, "4", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name of profile 1 becomes part of its save folder, profile_anna_main. With index 0
        // the name is still set and the copy still on disk, yet the copy must be ignored.
        write("data/game.script", "fun on_startup {\n set ##profile_index " + std::to_string(c.profile) +
                                      "\n set ##profile_name_01 anna\n}\n");
        write("data/scenes/harbour/harbour.scene", "");
        write("data/scenes/harbour/harbour.script", "task open { init { enable } }\n");
        // The rows share one folder. Without this, the "neither file" row would find the plain
        // document left by the row before it.
        std::filesystem::remove_all(folder / "state");
        std::filesystem::remove_all(folder / "data/data_main");
        if (c.plain)
            write("data/data_main/tasks_data.xml", document("1"));
        std::string copy = folder / "state/profile_anna_main/tasks_data.sav";
        // Null is tested before the first character is read. A non-empty value is written as a
        // real container, an empty one as plain bytes that cannot be read as such.
        if (c.copy != nullptr && c.copy[0] != '\0') {
            std::filesystem::create_directories(folder / "state/profile_anna_main");
            ASSERT_TRUE(HoSaveContainer::write(copy, document(c.copy)));
        } else if (c.copy != nullptr) {
            write("state/profile_anna_main/tasks_data.sav", "not a container");
        }

        HoContent* content = start(kScenes, kGameplay + c.config);
        ASSERT_NE(content, nullptr);
        // Only the damaged row passes this test.
        if (c.copy != nullptr && c.copy[0] == '\0' && c.states != nullptr) {
            EXPECT_FALSE(std::filesystem::exists(copy)) << "moved aside, never overwritten";
        }
        HoScene* harbour = content->findScene("harbour");
        ASSERT_NE(harbour, nullptr);
        ETaskInfo* open = harbour->tasks.find(lookupName("open"));
        if (c.states == nullptr) {
            EXPECT_EQ(open, nullptr);
        } else {
            ASSERT_NE(open, nullptr);
            EXPECT_EQ(open->state, c.states);
            // The nested desk gets its one record, "lid", though no script was written for it
            // here.
            EXPECT_EQ(content->findScene("harbour_zz_desk")->tasks.count, 1);
            EXPECT_EQ(content->gameScene()->tasks.count, 0) << "not a gameplay scene";
            // The loaded scene's task keeps its record current for the hints.
            HoScriptTask* task = harbour->script->getTask("open");
                        // The task points at the scene's own record, not at a copy, so the state
                        // set next shows through the pointer found earlier: in the second row "4"
                        // becomes "5".
                        EXPECT_EQ(task->taskInfo, open);
            task->setState(HoScriptTask::kStateSettled);
            EXPECT_EQ(open->state, "5");
        }
        // Pointers taken from this content end here; the next row starts from the files alone.
        engine.reset();
        game.reset();
    }
}

// The profile save hands the document to the content's writer, which has
// written it by the time the content is gone.
TEST_F(ContentTasksData, QueuedSaveIsWrittenByTheSaveWriter)
{
    write("data/data_main/tasks_data.xml", document("2"));
    HoContent* content = start(kScenes, kGameplay + "serialization.xml=1\n");
    ASSERT_NE(content->saveWriter(), nullptr);
    std::string path = folder / "state/profile_anna_main/tasks_data.sav";
    // The folder has to exist beforehand, since the writer skips a job whose folder is missing.
    std::filesystem::create_directories(folder / "state/profile_anna_main");
    content->tasksData().queueSave(path);
    // Destroying the content writes the queued job, so the file is read only after this.
    engine.reset();
    game.reset();
    std::string text;
    ASSERT_EQ(HoSaveContainer::read(path, text), HoSaveContainer::ReadResult::read);
    // The source has no space before the closing slash, so this text was written out from the
    // loaded records, not copied from the file.
    EXPECT_NE(text.find("<Task Name=\"open\" States=\"2\" />"), std::string::npos) << text;
}

TEST_F(ContentTasksData, PreloadListNamesTheDocumentOnceInTheXmlMode)
{
    write("data/main/tasks_data.xml", "<TasksData/>");
    for (bool xml : {true, false}) {
        SCOPED_TRACE(xml);
        HoContent* content = start(kScenes, xml ? "serialization.xml=1\n" : "");
        EArray<const char*> names;
        // The second call on the same list must not add the name again.
        content->collectPreloadResources(names);
        content->collectPreloadResources(names);
        // Entries are compared by address, which relies on both sides using the name table's
        // pointer. Null entries are left out, so they cannot match a failed lookup.
        const char* name = lookupName("data/main/tasks_data.xml");
        int count = 0;
        for (const char* entry : names)
            count += entry != nullptr && entry == name ? 1 : 0;
        // The file is on disk in both rounds, so the mode alone decides between 1 and 0.
        EXPECT_EQ(count, xml ? 1 : 0);
        engine.reset();
        game.reset();
    }
}
