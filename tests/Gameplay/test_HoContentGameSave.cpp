// The game state of a profile: when it is saved, the binary save set with its
// backup, loads of damaged or missing saves, the XML save folder, the
// autosave, the quick save, and saves and stores that cannot be written.
#include "GameSaveWorld.h"

#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Gameplay/EMiniSceneInfo.h"
#include "Gameplay/HoPickingAnimation.h"
#include "Kit/Base/KSystem.h"
#include "SceneObjects/ESceneElement.h"
#include "Saves/HoSaveContainer.h"
#include "Saves/HoSaveWriter.h"
#include "Saves/HoScriptObjectSaveManager.h"
#include "Saves/HoScriptObjectStore.h"
#include "Saves/HoTasksDataDocument.h"
#include "Saves/HoXmlArchive.h"
#include "Saves/XMLDataStore.h"
#include "Script/HoScriptObject.h"
#include "Script/HoScriptSignal.h"
#include "Support/ListedValue.h"
#include "Support/SceneScriptRun.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace {

const std::vector<std::string> kSaveOnly = {"profile_Anna_se.sav", "profiles.sav"};
const std::vector<std::string> kSaveAndBackup = {"profile_Anna_se.bak", "profile_Anna_se.sav", "profiles.sav"};

// The number of "Scene" elements of a scene document on disk.
int sceneElements(const std::string& path)
{
    std::string text;
    if (HoSaveContainer::read(path, text) != HoSaveContainer::ReadResult::read)
        return -1;
    int count = 0;
    for (size_t at = text.find("<Scene "); at != std::string::npos; at = text.find("<Scene ", at + 1))
        ++count;
    return count;
}

// The folder the game was told of in ##save_folder ("" when none).
std::string toldFolder(const GameSaveWorld& world)
{
    const HoScriptVariable* variable = world.variable("##save_folder");
    const EValue* value = variable != nullptr ? variable->value : nullptr;
    const char* text = value != nullptr && value->isText() ? value->getText() : nullptr;
    return text != nullptr ? text : "";
}

} // namespace

TEST(HoContentGameSave, NothingIsSavedWithoutAProfileOrInTheMainContent)
{
    struct Case {
        const char* what;
        const char* content;
        float profile;
    };
    for (const Case& c : {Case {"profile 0", "se", 0}, Case {"profile 11", "se", 11}, Case {"main", "main", 1}}) {
        SCOPED_TRACE(c.what);
        GameSaveWorld world("", c.content);
        world.variable("##profile_index")->value->setNumber(c.profile);
        world.change(1);
        EXPECT_FALSE(world.content->saveProfile(true));
        EXPECT_TRUE(filesIn(world.state()).empty());
    }
    // A scene played once only is never saved either.
    GameSaveWorld world;
    world.value(world.hall, "#singleplay").setNumber(1);
    EXPECT_FALSE(world.content->saveProfile(true));
    EXPECT_TRUE(filesIn(world.state()).empty());
}

TEST(HoContentGameSave, ASaveIsOnlyMadeOfAnIdleContentUnlessForced)
{
    GameSaveWorld world;
    world.change(1);
    world.saves().setBusy(true);
    EXPECT_FALSE(world.content->saveProfile(false));
    world.saves().setBusy(false);
    world.globalScript()->getVariable("##save_disabled")->value->setNumber(1);
    EXPECT_FALSE(world.content->saveProfile(false));
    EXPECT_TRUE(filesIn(world.state()).empty());
    EXPECT_TRUE(world.content->saveProfile(true));
    world.globalScript()->getVariable("##save_disabled")->value->setNumber(0);
    EXPECT_TRUE(world.content->saveProfile(false));
}

// A quit keeps what was played since the last scene switch, busy or not,
// as the switch would; nothing is saved while no gameplay scene is shown.
TEST(HoContentGameSave, AQuitSavesTheStateOfAGameplaySceneForced)
{
    GameSaveWorld world;
    world.content->setStateProfile(1);  // loaded for Anna
    world.change(3);
    world.saves().setBusy(true);
    ASSERT_TRUE(world.content->saveBeforeQuit());
    EXPECT_EQ(filesIn(world.state()), kSaveOnly);
    GameSaveWorld loaded;
    loaded.useStateOf(world);
    ASSERT_TRUE(loaded.content->loadStateFile(loaded.state("profile_Anna_se.sav").c_str()));
    EXPECT_EQ(loaded.coins(), 3);

    GameSaveWorld menu;
    menu.content->setStateProfile(1);
    menu.hall->isGameplay = false;
    menu.change(3);
    EXPECT_FALSE(menu.content->saveBeforeQuit());
    EXPECT_TRUE(filesIn(menu.state()).empty());
}

// A quit saves the game only into the profile it belongs to: a player who
// picks another profile in the menu and closes the window before loading it
// keeps that profile's own save. The choice of profile is still kept.
TEST(HoContentGameSave, NoSaveWritesOneProfilesGameAsAnothers)
{
    GameSaveWorld world;
    ASSERT_TRUE(world.content->saveProfile(true));
    EXPECT_EQ(world.content->stateProfile(), 1) << "a save makes the game Anna's";
    ListedValue tom;
    tom.setText(internName("Tom"));
    world.content->profileSlot(2).name = &tom;
    const std::string annasSave = fixtures::readFile(world.state("profile_Anna_se.sav"));

    world.change(5);
    world.variable("##profile_index")->value->setNumber(2);
    EXPECT_FALSE(world.content->saveBeforeQuit());
    EXPECT_EQ(filesIn(world.state()), kSaveOnly) << "no save for Tom";
    EXPECT_EQ(fixtures::readFile(world.state("profile_Anna_se.sav")), annasSave);
    // Nor does a scene switch's forced save write Anna's game as Tom's.
    EXPECT_FALSE(world.content->saveProfile(true));
    EXPECT_EQ(filesIn(world.state()), kSaveOnly) << "no save for Tom at a switch";

    // Back on Anna the quit saves again.
    world.variable("##profile_index")->value->setNumber(1);
    EXPECT_TRUE(world.content->saveBeforeQuit());
    GameSaveWorld loaded;
    loaded.useStateOf(world);
    ASSERT_TRUE(loaded.content->loadStateFile(loaded.state("profile_Anna_se.sav").c_str()));
    EXPECT_EQ(loaded.coins(), 5);

    // A game never loaded for or saved as any profile is no one's to keep.
    GameSaveWorld fresh;
    fresh.change(2);
    EXPECT_FALSE(fresh.content->saveBeforeQuit());
    EXPECT_FALSE(std::filesystem::exists(fresh.state("profile_Anna_se.sav")));
}

// Deleting a profile moves the later ones down a slot: the game follows its
// profile, so it is still saved under its own name, and the game of a
// deleted or reset profile is never saved as the profile that takes its slot.
TEST(HoContentGameSave, TheGameFollowsItsProfileThroughDeletions)
{
    struct Case {
        const char* what;
        int played;          // the slot whose game the content holds
        bool resetInstead;   // reset the first profile instead of deleting it
        const char* savedAs; // the save the quit writes, or null for none
    };
    for (const Case& c : {Case {"Tom plays, Anna is deleted", 2, false, "profile_Tom_se.sav"},
                          Case {"Anna plays and is deleted", 1, false, nullptr},
                          Case {"Anna plays and is reset, a new Anna made", 1, true, nullptr}}) {
        SCOPED_TRACE(c.what);
        ListedValue names[HoProfileSlot::kSlotCount];
        GameSaveWorld world;
        for (int number = 2; number <= HoProfileSlot::kLastProfile; ++number)
            world.content->profileSlot(number).name = &names[number];
        names[2].setText(internName("Tom"));
        world.variable("##profile_index")->value->setNumber(static_cast<float>(c.played));
        ASSERT_TRUE(world.content->saveProfile(true));
        if (c.played == 1)
            fixtures::writeFile(world.state("profile_Tom_se.sav"), "Tom's game");

        std::string annasSave;
        if (c.resetInstead) {
            ASSERT_TRUE(world.content->deleteProfileSaves(1));
            world.profileName.setText(internName("Anna"));
            annasSave = fixtures::readFile(world.state("profile_Anna_se.sav"));
        } else {
            ASSERT_TRUE(world.content->deleteProfile(1));
            ASSERT_STREQ(world.profileName.getText(), "Tom") << "Tom moved to the first slot";
        }
        world.variable("##profile_index")->value->setNumber(1);
        world.change(4);
        EXPECT_EQ(world.content->saveBeforeQuit(), c.savedAs != nullptr);
        EXPECT_EQ(world.content->saveProfile(true), c.savedAs != nullptr) << "a switch saves the same way";
        if (c.savedAs != nullptr) {
            GameSaveWorld loaded;
            loaded.useStateOf(world);
            ASSERT_TRUE(loaded.content->loadStateFile(loaded.state(c.savedAs).c_str()));
            EXPECT_EQ(loaded.coins(), 4);
        } else if (!c.resetInstead) {
            EXPECT_EQ(fixtures::readFile(world.state("profile_Tom_se.sav")), "Tom's game");
        } else {
            EXPECT_EQ(fixtures::readFile(world.state("profile_Anna_se.sav")), annasSave) << "the new Anna's";
        }
    }
}

// A drag under way when the game saves ends in the scripts' terms: the
// dragged element's `on_end_move` handlers run before anything is saved
// (here nothing is: the content is busy), and the drag is over.
TEST(HoContentGameSave, ASaveEndsADragUnderWay)
{
    KeepNameTable names;
    ContentGlobalsWorld world;
    world.content = std::make_unique<GameSaveContent>(world.engine.get(), internName("se"), internName("se"));
    world.addGame();
    HoScene* hall = world.add("hall", "O door\nO lamp\n",
                              "task drag $door {\n init { enable }\n on_end_move { add #ended 1 }\n}\n"
                              "task light $lamp {\n init { enable }\n on_end_move { add #lamp_ended 1 }\n}\n");
    hall->isGameplay = true;
    world.start();
    world.variable("##profile_index")->value->setNumber(1);
    world.content->setMainScene(hall);
    world.content->setActiveScene(hall);
    static_cast<GameSaveContent&>(*world.content).setBusy(true);
    HoPointerSlots& pointer = world.content->pointer();
    pointer.dragElement = hall->findElement("door");

    EXPECT_FALSE(world.content->saveProfile(false));
    EXPECT_EQ(hall->script->getVariable("#ended")->value->number, 1.0f);
    EXPECT_EQ(hall->script->getVariable("#lamp_ended")->value->number, 0.0f) << "only the dragged element's";
    EXPECT_EQ(pointer.dragElement, nullptr);
    EXPECT_EQ(pointer.dragEndedElement, nullptr);

    world.content->saveProfile(false);
    EXPECT_EQ(hall->script->getVariable("#ended")->value->number, 1.0f) << "once";
}

// The whole state comes back in a new content, and the backup follows the
// save one step behind; a body that cannot be saved leaves both.
TEST(HoContentGameSave, BinarySavesRoundTripAndRotate)
{
    GameSaveWorld world;
    world.change(3);
    world.content->showHudMessage("hello", 500, 0);
    ASSERT_TRUE(world.content->saveProfile(true));
    EXPECT_EQ(filesIn(world.state()), kSaveOnly);
    const std::string first = fixtures::readFile(world.state("profile_Anna_se.sav"));
    world.change(4);
    ASSERT_TRUE(world.content->saveProfile(true));
    EXPECT_EQ(filesIn(world.state()), kSaveAndBackup);
    EXPECT_EQ(fixtures::readFile(world.state("profile_Anna_se.bak")), first);

    const std::string save = fixtures::readFile(world.state("profile_Anna_se.sav"));
    std::string tooLong(HoSaveStream::kMaxChunk + 10, 'x');
    world.value(world.hall, "#note").setText(tooLong.c_str());
    KSystem::clearLog();
    std::filesystem::remove(world.state("profiles.sav"));
    EXPECT_FALSE(world.content->saveProfile(true));
    EXPECT_NE(KSystem::logText().find("left as it was"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(world.state("profiles.sav"))) << "the profiles list is written all the same";
    EXPECT_EQ(fixtures::readFile(world.state("profile_Anna_se.sav")), save);
    EXPECT_EQ(fixtures::readFile(world.state("profile_Anna_se.bak")), first);
    EXPECT_EQ(filesIn(world.state()), kSaveAndBackup);

    GameSaveWorld loaded;
    loaded.useStateOf(world);
    ASSERT_TRUE(loaded.content->loadStateFile(loaded.state("profile_Anna_se.sav").c_str()));
    EXPECT_EQ(loaded.coins(), 4);
    EXPECT_EQ(loaded.value(loaded.room, "#lamp").numberOr(-1), 8);
    EXPECT_EQ(loaded.item("key")->countValue.numberOr(-1), 4);
    ASSERT_EQ(loaded.content->barItems().count, 1);
    EXPECT_EQ(loaded.content->barItems()[0], loaded.item("key"));
    EXPECT_EQ(loaded.content->transitionTarget(), loaded.hall) << "the saved main scene is entered";
    EXPECT_TRUE(loaded.content->hudMessage().active);
    EXPECT_EQ(loaded.content->hudMessage().total, 500);
    EXPECT_EQ(loaded.variable("##hud_deserialized")->value->numberOr(0), 1);
}

// A save folder that cannot be written (here below a plain file, which
// stops root too) is told to the game once in a run: the signal save_failed
// with the folder in ##save_folder. The game save and the profiles list each
// tell it when they are the first to fail, in both save modes.
TEST(HoContentGameSave, AnUnwritableSaveFolderIsToldToTheGameOnce)
{
    const std::function<void(GameSaveWorld&)> saveGame = [](GameSaveWorld& world) {
        EXPECT_FALSE(world.content->saveProfile(true));
    };
    const std::function<void(GameSaveWorld&)> saveList = [](GameSaveWorld& world) {
        world.content->saveProfilesList();
    };
    struct Case {
        const char* what;
        const char* settings;
        const char* subfolder;  // of the state folder, where the save goes
        const std::function<void(GameSaveWorld&)>& fail;
    };
    for (const Case& c : {Case {"binary game state", "", "", saveGame}, Case {"binary list", "", "", saveList},
                          Case {"XML game state", "serialization.xml=1\n", "/profile_Anna_se", saveGame},
                          Case {"XML list", "serialization.xml=1\n", "/profiles", saveList}}) {
        SCOPED_TRACE(c.what);
        GameSaveWorld world(c.settings);
        fixtures::writeFile(world.state("blocker"), "a file, not a folder");
        const std::string folder = world.state("blocker") + "/saves";
        world.game->setStatePath(folder);
        world.change(1);
        HoScriptSignal* told = world.content->gameScene()->script->getSignal("save_failed");
        ASSERT_FALSE(told->fireNext);
        c.fail(world);
        EXPECT_TRUE(told->fireNext);
        EXPECT_TRUE(world.hall->script->getSignal("save_failed")->fireNext) << "the active scene is told too";
        EXPECT_EQ(toldFolder(world), folder + c.subfolder);
        const HoScriptVariable* shown = world.variable("##save_folder");
        EXPECT_TRUE(shown != nullptr && !shown->saved) << "the folder is not part of the save";

        told->fireNext = false;
        EXPECT_FALSE(world.content->saveProfile(true));
        world.content->saveProfilesList();
        EXPECT_FALSE(told->fireNext) << "told once in a run";
    }
}

// An array of more slots than one save writes is saved empty and the save
// goes on, in both modes; the player hears that the save is not whole.
TEST(HoContentGameSave, ASaveCutByTheSlotBudgetIsToldToTheGame)
{
    EValueArray huge;
    huge.growTo(static_cast<int>(HoSaveStream::kMaxSavedSlots));  // one slot past the budget
    for (const char* settings : {"", "serialization.xml=1\n"}) {
        SCOPED_TRACE(settings);
        GameSaveWorld world(settings);
        world.change(1);
        world.value(world.hall, "#huge") = EValue::makePointer(vtArray, &huge);
        HoScriptSignal* told = world.content->gameScene()->script->getSignal("save_failed");
        EXPECT_TRUE(world.content->saveProfile(true)) << "the rest of the game is saved";
        EXPECT_TRUE(told->fireNext);
        EXPECT_EQ(toldFolder(world), *settings != '\0' ? world.state("profile_Anna_se") : world.game->statePath());
        world.value(world.hall, "#huge").setNone();
    }
}

// The save writer's thread touches no script value: a file it cannot write
// is told by the content's next tick, with the file's folder.
TEST(HoContentGameSave, AFileTheSaveWriterCannotWriteIsToldAtTheNextTick)
{
    GameSaveWorld world("serialization.xml=1\n");
    world.saves().startSaveWriter();
    HoSaveWriter* writer = world.content->saveWriter();
    const std::string failing = world.state("profile_Anna_se/global.sav");
    writer->setWriteStep(
        [failing](const HoSaveJob& job) { return job.path != failing && HoSaveWriter::writeContainer(job); });
    world.change(1);
    HoScriptSignal* told = world.content->gameScene()->script->getSignal("save_failed");
    EXPECT_TRUE(world.content->saveProfile(true)) << "queued";
    // The failure is kept as the write ends: once the job is neither queued
    // nor being written, it is there.
    std::string text;
    while (writer->pendingText(failing, text))
        std::this_thread::yield();
    EXPECT_FALSE(told->fireNext);

    world.content->tick();
    EXPECT_TRUE(told->fireNext);
    EXPECT_EQ(toldFolder(world), world.state("profile_Anna_se"));
}

// A script-object store that cannot be written, by a save of obj_to_store
// or as the empty store a first store_to_obj leaves, is told to the game of
// the object's content with the store's folder.
TEST(HoContentGameSave, AStoreThatCannotBeWrittenIsToldToTheGame)
{
    for (const bool saving : {true, false}) {
        SCOPED_TRACE(saving ? "save" : "load");
        GameSaveWorld world;
        fixtures::writeFile(world.state("blocker"), "a file, not a folder");
        const std::string folder = world.state("blocker") + "/stores";
        HoScriptObject* bag = world.hall->script->getObject(internName("bag"));
        bag->findProperty("count", true)->setNumber(3);
        HoScriptSignal* told = world.content->gameScene()->script->getSignal("save_failed");
        HoScriptObjectSaveManager saver;
        if (saving) {
            ASSERT_TRUE(saver.queue(bag, "bag", folder.c_str(), false));
            saver.finish();
            EXPECT_FALSE(told->fireNext) << "told when the report reaches the object";
            saver.deliverReports(world.content.get());
            EXPECT_EQ(bag->findProperty("is_saved", true)->number, 0.0f);
        } else {
            EXPECT_FALSE(loadScriptObject(bag, "bag", folder.c_str()));
        }
        EXPECT_TRUE(told->fireNext);
        EXPECT_EQ(toldFolder(world), folder);
    }
}

// A damaged store that cannot be moved aside (a file stands where the
// folder "damaged" would go) is never saved over: obj_to_store is refused
// and told to the game, and the object is not marked saved.
TEST(HoContentGameSave, ADamagedStoreKeptInPlaceIsNeverSavedOver)
{
    GameSaveWorld world;
    const std::string folder = world.state("stores");
    fixtures::writeFile(folder + "/damaged", "a file, not a folder");
    const std::string damaged = "<value><count data=\"1|5\"></value>";
    fixtures::writeFile(folder + "/bag_store.xml", damaged);
    HoScriptObject* bag = world.hall->script->getObject(internName("bag"));
    HoScriptObjectSaveManager saver;
    EXPECT_FALSE(loadScriptObject(bag, "bag", folder.c_str(), saver));
    HoScriptSignal* told = world.content->gameScene()->script->getSignal("save_failed");
    ASSERT_FALSE(told->fireNext) << "a store kept as it is can still be read later";

    bag->findProperty("count", true)->setNumber(3);
    ASSERT_TRUE(saver.queue(bag, "bag", folder.c_str(), false));
    saver.finish();
    saver.deliverReports(world.content.get());
    EXPECT_EQ(fixtures::readFile(folder + "/bag_store.xml"), damaged);
    EXPECT_EQ(bag->findProperty("is_saved", true)->number, 0.0f);
    EXPECT_TRUE(told->fireNext);
    EXPECT_EQ(toldFolder(world), folder);
}

// A store save still queued as its object's content goes is written all the
// same (a content left right after a save must not lose it); one that
// cannot be written is told by the content that delivers the reports.
TEST(HoContentGameSave, AStoreSaveOutlivesItsContent)
{
    HoScriptObjectSaveManager saver;  // outlives both contents
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    saver.setWriteStep([&](XMLDataStore& store, int version) {
        std::unique_lock guard(lock);
        opened.wait(guard, [&open] { return open; });
        return store.save(version);
    });
    GameSaveWorld stays;
    fixtures::writeFile(stays.state("blocker"), "a file, not a folder");
    const std::string blocked = stays.state("blocker") + "/stores";
    const std::string writable = stays.state("stores");
    std::filesystem::create_directories(writable);
    {
        GameSaveWorld leaves;
        HoScriptObject* bag = leaves.hall->script->getObject(internName("bag"));
        bag->findProperty("count", true)->setNumber(3);
        ASSERT_TRUE(saver.queue(bag, "bag", writable.c_str(), false));
        ASSERT_TRUE(saver.queue(bag, "bag", blocked.c_str(), false));
    }
    {
        std::lock_guard guard(lock);
        open = true;
    }
    opened.notify_all();
    saver.finish();
    XMLDataStore written("bag", writable.c_str());
    ASSERT_TRUE(written.load(0));
    EXPECT_STREQ(written.element().child("count").attribute("data").value(), "1|3");

    HoScriptSignal* told = stays.content->gameScene()->script->getSignal("save_failed");
    EXPECT_FALSE(told->fireNext);
    saver.deliverReports(stays.content.get());
    EXPECT_TRUE(told->fireNext);
    EXPECT_EQ(toldFolder(stays), blocked);
}

// A save that cannot be read is moved aside, never deleted, and a copy of
// its backup takes its place; the next load gets the backup's state.
TEST(HoContentGameSave, UnreadableSavesAreReplacedByACopyOfTheBackup)
{
    enum class Damage { OldVersion, Header, BackupAsWell, Missing };
    struct Case {
        const char* what;
        Damage damage;
    };
    for (const Case& c : {Case {"version 34", Damage::OldVersion}, Case {"damaged header", Damage::Header},
                          Case {"backup damaged too", Damage::BackupAsWell}, Case {"missing save", Damage::Missing}}) {
        SCOPED_TRACE(c.what);
        GameSaveWorld world;
        world.change(1);
        ASSERT_TRUE(world.content->saveProfile(true));
        world.change(2);
        ASSERT_TRUE(world.content->saveProfile(true));
        const std::string save = world.state("profile_Anna_se.sav");
        const std::string backup = world.state("profile_Anna_se.bak");
        const std::string backupBytes = fixtures::readFile(backup);
        switch (c.damage) {
        case Damage::OldVersion: {
            HoSaveStream old(world.content.get());
            old.writing = true;
            int32_t header = 5;
            old.serializeInt(header);
            old.serializeInt(header);
            old.version = 34;
            old.serializeInt(old.version);
            world.content->serializeStateBinary(old);
            fixtures::writeFile(save, std::string(old.bytes().begin(), old.bytes().end()));
            break;
        }
        case Damage::Header:
            fixtures::writeFile(save, "broken" + fixtures::readFile(save).substr(6));
            break;
        case Damage::BackupAsWell:
            fixtures::writeFile(save, "broken");
            fixtures::writeFile(backup, "broken");
            break;
        case Damage::Missing:
            std::filesystem::remove(save);
            break;
        }

        GameSaveWorld first;
        first.useStateOf(world);
        if (c.damage == Damage::Missing) {
            EXPECT_TRUE(first.content->loadStateFile(save.c_str()));
            EXPECT_EQ(first.coins(), 1) << "the backup is loaded";
            EXPECT_EQ(fixtures::readFile(save), backupBytes);
            continue;
        }
        EXPECT_FALSE(first.content->loadStateFile(save.c_str()));
        if (c.damage == Damage::BackupAsWell) {
            EXPECT_EQ(filesIn(world.state()),
                      (std::vector<std::string> {"damaged/profile_Anna_se.bak", "damaged/profile_Anna_se.sav",
                                                 "profiles.sav"}));
            continue;
        }
        EXPECT_EQ(filesIn(world.state()), (std::vector<std::string> {"damaged/profile_Anna_se.sav",
                                                                     "profile_Anna_se.bak", "profile_Anna_se.sav",
                                                                     "profiles.sav"}));
        EXPECT_EQ(fixtures::readFile(save), backupBytes);
        GameSaveWorld second;
        second.useStateOf(world);
        EXPECT_TRUE(second.content->loadStateFile(save.c_str()));
        EXPECT_EQ(second.coins(), 1);
    }
}

// An item the game no longer has is read past; a scene it no longer has
// fails the load (its records cannot be read past).
TEST(HoContentGameSave, RecordsOfMissingItemsAreSkippedAndOfMissingScenesFail)
{
    GameSaveWorld world;
    world.change(5);
    world.item("coin")->totalCountValue.setNumber(2);
    world.item("coin")->countValue.setNumber(2);
    ASSERT_TRUE(world.content->saveProfile(true));
    const std::string save = world.state("profile_Anna_se.sav");

    GameSaveWorld withoutCoin("", "se", true, false);
    withoutCoin.useStateOf(world);
    EXPECT_TRUE(withoutCoin.content->loadStateFile(save.c_str()));
    EXPECT_EQ(withoutCoin.coins(), 5);
    EXPECT_EQ(withoutCoin.item("key")->countValue.numberOr(-1), 5);
    EXPECT_EQ(withoutCoin.content->barItems().count, 1);

    GameSaveWorld withoutRoom("", "se", false);
    withoutRoom.useStateOf(world);
    EXPECT_FALSE(withoutRoom.content->loadStateFile(save.c_str()));
}

TEST(HoContentGameSave, XmlSavesWriteOnlyChangedScenesOnce)
{
    GameSaveWorld world("serialization.xml=1\n");
    world.change(3);
    ASSERT_TRUE(world.content->saveProfile(true));
    const std::string folder = world.state("profile_Anna_se");
    EXPECT_EQ(filesIn(folder), (std::vector<std::string> {"global.sav", "hall.sav", "room.sav", "tasks_data.sav"}));
    EXPECT_FALSE(world.hall->changedForSaving) << "the mark is cleared by the save";

    // Unchanged scenes are not written again; the tasks data goes with every
    // profile save.
    for (const std::string& file : filesIn(folder))
        std::filesystem::remove(folder + "/" + file);
    ASSERT_TRUE(world.content->saveProfile(true));
    EXPECT_EQ(filesIn(folder), (std::vector<std::string> {"global.sav", "tasks_data.sav"}));
    world.change(3);
    ASSERT_TRUE(world.content->saveProfile(true));

    // A first save of a new content replaces what it read from the disk.
    GameSaveWorld again("serialization.xml=1\n");
    again.useStateOf(world);
    again.change(4);
    ASSERT_TRUE(again.content->saveProfile(true));
    EXPECT_EQ(sceneElements(folder + "/room.sav"), 1);
    EXPECT_EQ(sceneElements(folder + "/hall.sav"), 1);

    // Loading: the room is lazy and not loaded, so it gets its state when it
    // loads.
    GameSaveWorld loaded("serialization.xml=1\n");
    loaded.useStateOf(world);
    loaded.room->lazy = true;
    EXPECT_TRUE(loaded.content->loadStateFile(folder.c_str()));
    EXPECT_EQ(loaded.coins(), 4);
    EXPECT_EQ(loaded.item("key")->countValue.numberOr(-1), 4);
    EXPECT_EQ(loaded.content->barItems().count, 1);
    EXPECT_EQ(loaded.content->transitionTarget(), loaded.hall);
    EXPECT_FALSE(loaded.value(loaded.room, "#lamp").isNumber());
    loaded.room->loadSavedState();
    EXPECT_EQ(loaded.value(loaded.room, "#lamp").numberOr(-1), 8);
}

// A damaged file of the XML save that could not be moved aside (a file
// stands where the "damaged" folder would go) is kept as it is: the save
// writes none of its files, the tasks data included, and says so.
TEST(HoContentGameSave, AKeptDamagedFileStopsTheWholeXmlSave)
{
    for (const char* damagedFile : {"tasks_data.sav", "global.sav"}) {
        SCOPED_TRACE(damagedFile);
        GameSaveWorld world("serialization.xml=1\n");
        world.change(1);
        ASSERT_TRUE(world.content->saveProfile(true));
        const std::string folder = world.state("profile_Anna_se");
        const std::string damaged = folder + "/" + damagedFile;
        fixtures::writeFile(folder + "/damaged", "a file, not a folder");
        fixtures::writeFile(damaged, "scribbles");
        if (std::string(damagedFile) == "tasks_data.sav") {
            EXPECT_FALSE(world.content->tasksData().load(damaged, false));
        } else {
            HoXmlArchive reader(world.content.get());
            ASSERT_TRUE(reader.load(folder.c_str(), false));
            EXPECT_TRUE(reader.takeDamageFound());
        }
        for (const std::string& file : filesIn(folder)) {
            if (file != "damaged" && file != damagedFile)
                std::filesystem::remove(folder + "/" + file);
        }

        world.change(2);
        HoScriptSignal* told = world.content->gameScene()->script->getSignal("save_failed");
        EXPECT_FALSE(world.content->saveProfile(true));
        std::vector<std::string> kept = {"damaged", damagedFile};
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(filesIn(folder), kept);
        EXPECT_EQ(fixtures::readFile(damaged), "scribbles");
        EXPECT_TRUE(told->fireNext);
    }
}

// Sounds are saved by the names the engine's cache knows them by, name
// marks included: the content's music, an element's hover sound and a sound
// held in a scene's array come back as the same records, in both modes.
TEST(HoContentGameSave, SoundsComeBackThroughTheEnginesNames)
{
    for (const char* settings : {"", "serialization.xml=1\n"}) {
        SCOPED_TRACE(settings[0] ? "XML" : "binary");
        const char* hallText = "O bell\n";
        GameSaveWorld world(settings, "se", true, true, hallText);
        HoResourceManager& cache = world.engine->resources();
        HoSound* theme = cache.getSound("data/music/theme@", false);
        HoSound* chime = cache.getSound("data/sounds/chime", false);
        HoSound* knock = cache.getSound("data/voice/knock!", false);
        world.change(2);
        world.content->setCurrentMusic(theme, 1.0f);
        ESceneElement* bell = world.hall->findElement("bell");
        ASSERT_NE(bell, nullptr);
        bell->referenced = true;
        bell->hoverSound = chime;
        world.value(world.hall, "#noises_01").setSound(knock);
        ASSERT_TRUE(world.content->saveProfile(true));
        // A data store writes the same name.
        EXPECT_EQ(formatStoredValue(world.value(world.hall, "#noises_01")), "8|s'data/voice/knock!");

        GameSaveWorld loaded(settings, "se", true, true, hallText);
        loaded.useStateOf(world);
        const std::string path = loaded.content->profileSavePath("se", settings[0] ? "" : ".sav");
        ASSERT_TRUE(loaded.content->loadStateFile(path.c_str()));
        HoResourceManager& loadedCache = loaded.engine->resources();
        EXPECT_EQ(loaded.content->nextMusic(), loadedCache.getSound("data/music/theme@", false)) << "the music";
        ASSERT_NE(loaded.content->nextMusic(), nullptr);
        EXPECT_EQ(loaded.hall->findElement("bell")->hoverSound, loadedCache.getSound("data/sounds/chime", false));
        EXPECT_NE(loaded.hall->findElement("bell")->hoverSound, nullptr);
        EValueArray* noises = loaded.value(loaded.hall, "#noises").getArray();
        ASSERT_NE(noises, nullptr);
        ASSERT_GE(noises->count, 2);
        ASSERT_NE(noises->items[1], nullptr);
        EXPECT_EQ(noises->items[1]->getSound(), loadedCache.getSound("data/voice/knock!", false));
        EXPECT_NE(noises->items[1]->getSound(), nullptr);
    }
}

// A save made while an element is dragged ends the drag first: its
// `on_end_move` handlers run once, before the state is taken, and the drag
// is over afterwards (a second save runs nothing).
TEST(HoContentGameSave, ASaveEndsADragUnderWayAndRunsItsEndMoveHandlersOnce)
{
    for (const char* settings : {"", "serialization.xml=1\n"}) {
        SCOPED_TRACE(settings[0] ? "XML" : "binary");
        GameSaveWorld world(settings, "se", true, true, "O door\nO lamp\n",
                            "task drag $door {\n init { enable }\n on_end_move { add #ended 1 }\n}\n"
                            "action other $lamp {\n init { enable }\n on_end_move { add #other 1 }\n}\n");
        ESceneElement* door = world.hall->findElement("door");
        ASSERT_NE(door, nullptr);
        world.value(world.hall, "#ended").setNumber(0);
        world.value(world.hall, "#other").setNumber(0);
        world.content->pointer().dragElement = door;

        ASSERT_TRUE(world.content->saveProfile(true));
        EXPECT_EQ(world.value(world.hall, "#ended").numberOr(-1), 1);
        EXPECT_EQ(world.value(world.hall, "#other").numberOr(-1), 0) << "only the dragged element's handlers";
        EXPECT_EQ(world.content->pointer().dragElement, nullptr);
        EXPECT_EQ(world.content->dragCandidate(), nullptr);
        EXPECT_EQ(world.content->pointer().dragEndedElement, nullptr);

        ASSERT_TRUE(world.content->saveProfile(true));
        EXPECT_EQ(world.value(world.hall, "#ended").numberOr(-1), 1) << "the drag ended once";

        // The saved state is the one after the handler.
        GameSaveWorld loaded(settings, "se", true, true, "O door\nO lamp\n",
                             "task drag $door {\n init { enable }\n on_end_move { add #ended 1 }\n}\n"
                             "action other $lamp {\n init { enable }\n on_end_move { add #other 1 }\n}\n");
        loaded.useStateOf(world);
        const std::string path = loaded.content->profileSavePath("se", settings[0] ? "" : ".sav");
        ASSERT_TRUE(loaded.content->loadStateFile(path.c_str()));
        EXPECT_EQ(loaded.value(loaded.hall, "#ended").numberOr(-1), 1);
    }
}

// A timer the drag's `on_end_move` arms as the save ends the drag is
// settled by the same save: the state saved is the one it leads to.
TEST(HoContentGameSave, ASaveSettlesWhatTheEndOfItsDragArms)
{
    GameSaveWorld world("", "se", true, true, "O door\n",
                        "task drag $door {\n init { enable }\n on_end_move { after 5 { add #timed 1 } }\n}\n");
    world.value(world.hall, "#timed").setNumber(0);
    world.content->pointer().dragElement = world.hall->findElement("door");
    ASSERT_TRUE(world.content->saveProfile(true));
    EXPECT_EQ(world.value(world.hall, "#timed").numberOr(-1), 1);
    EXPECT_EQ(world.hall->script->timedClosures.count, 0);
}

// The autosave waits for an idle tick in which every listed scene is still
// changed; its count is the content's own.
TEST(HoContentGameSave, AutosaveSavesOnceTheContentIsIdle)
{
    GameSaveWorld world("lazy_load=1\n");
    world.change(1);
    world.content->requestAutosave();
    EXPECT_EQ(world.content->autosaveScenes().count, 2);
    world.saves().setBusy(true);
    world.saves().tickAutosave();
    EXPECT_TRUE(filesIn(world.state()).empty());
    world.saves().setBusy(false);
    world.saves().tickAutosave();
    EXPECT_EQ(filesIn(world.state()), kSaveOnly) << "two listed scenes save within one idle tick";
    EXPECT_FALSE(world.content->autosaveRequested());

    // One of two scenes no longer changed: two ticks.
    world.content->requestAutosave();
    world.room->changedForSaving = false;
    world.saves().tickAutosave();
    EXPECT_EQ(world.content->autosaveCounter(), 1);
    EXPECT_EQ(filesIn(world.state()), kSaveOnly);

    // The content that comes next counts from 0.
    GameSaveWorld next("lazy_load=1\n");
    next.useStateOf(world);
    next.hall->changedForSaving = true;
    next.content->requestAutosave();
    next.saves().tickAutosave();
    EXPECT_EQ(filesIn(next.state()), kSaveAndBackup);
}

TEST(HoContentGameSave, TheQuickSaveComesFromTheDataFolderAndChangesNoFile)
{
    GameSaveWorld world;
    world.change(2);
    ASSERT_TRUE(world.content->saveProfile(true));
    const std::vector<std::string> before = filesIn(world.state());
    EXPECT_TRUE(world.content->loadStateFile("quicksave.sav")) << "a missing quick save is a fresh start";
    EXPECT_EQ(filesIn(world.state()), before);

    fixtures::writeFile(world.folder / "quicksave.sav", "broken");
    EXPECT_FALSE(world.content->loadStateFile("quicksave.sav"));
    EXPECT_EQ(fixtures::readFile(world.folder / "quicksave.sav"), "broken");
    EXPECT_EQ(filesIn(world.state()), before);

    std::filesystem::copy_file(world.state("profile_Anna_se.sav"), world.folder / "quicksave.sav",
                               std::filesystem::copy_options::overwrite_existing);
    GameSaveWorld quick;
    std::filesystem::copy_file(world.folder / "quicksave.sav", quick.folder / "quicksave.sav");
    EXPECT_TRUE(quick.content->loadStateFile("quicksave.sav"));
    EXPECT_EQ(quick.coins(), 2);
}

// What a save runs while it settles may change the lists it walks: a timed
// closure of an overlay opens one more (its stack grows past its room), a
// landing's hook picks another object (a new flight). Each list is read as
// it stands at every turn, and the new flight lands too.
TEST(HoContentGameSave, ASaveSettlesWhatItsOwnHooksStart)
{
    KeepNameTable names;
    ListedValue profileName;  // outlives the content, which names it
    ContentGlobalsWorld world;
    world.content = std::make_unique<GameSaveContent>(world.engine.get(), internName("se"), internName("se"));
    world.addGame();
    HoScene* hall = world.add("hall", "O key\nI key.png\nW 20\nH 20\nO coin\nI coin.png\nW 20\nH 20\n",
                              "fun picked %place {\n  pick $coin\n}\n");
    hall->isGameplay = true;
    std::vector<HoScene*> overlays;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "overlay" + std::to_string(i);
        overlays.push_back(world.add(name.c_str(), "", i == 0 ? "init {\n  after 1 {\n   open late\n  }\n}\n" : ""));
    }
    HoScene* late = world.add("late");
    world.start();
    profileName.setText(internName("Anna"));
    world.content->profileSlot(1).name = &profileName;
    world.variable("##profile_index")->value->setNumber(1);
    world.content->setMainScene(hall);
    world.content->setActiveScene(hall);
    for (HoScene* overlay : overlays)
        world.content->openScene(overlay, nullptr, false);
    ASSERT_EQ(world.content->bottomStack().count, 10);
    HoInventoryItem* items[2] = {};
    for (int i = 0; i < 2; ++i) {
        const char* name = i == 0 ? "key" : "coin";
        items[i] = new HoInventoryItem(internName(name), world.content.get());
        world.content->items().add(items[i]);
        hall->findElement(name)->inventory.setInventoryItem(items[i]);
    }
    world.content->globals().onPickedInventoryItem = hall->script->getFunction("picked");
    runInScene(hall, "pick $key");
    ASSERT_EQ(world.content->pickingAnimations().size(), 1u);

    world.content->saveProfile(true);
    ASSERT_EQ(world.content->bottomStack().count, 11);
    EXPECT_EQ(world.content->bottomStack().items[10]->scene, late);
    for (HoInventoryItem* item : items) {
        EXPECT_TRUE(item->isPicked()) << item->name;
        EXPECT_EQ(item->flights, 0) << item->name;
    }
}

// A landing's hook that saves: the save finishes every flight, the landing
// one too, which is landed already and lands once. Landed by its own tick
// or by the end of every flight (a scene switch).
TEST(HoContentGameSave, ALandingWhoseHookSavesLandsOnce)
{
    for (bool allEnded : {false, true}) {
        SCOPED_TRACE(allEnded ? "every flight ended at once" : "the flight's own landing");
        GameSaveWorld world("", "se", true, true, "O shell\nI shell.png\nW 20\nH 20\n",
                            "fun picked %place {\n  add #hooks 1\n  call &&save_profile\n}\n");
        HoInventoryItem* key = world.item("key");
        world.hall->findElement("shell")->inventory.setInventoryItem(key);
        world.content->globals().onPickedInventoryItem = world.hall->script->getFunction("picked");
        runInScene(world.hall, "pick $shell");
        ASSERT_EQ(world.content->pickingAnimations().size(), 1u);
        ASSERT_EQ(world.content->pickingAnimations().front()->phase, 1);

        if (allEnded) {
            world.saves().finishPickingAnimations();
        } else {
            const auto& flights = world.content->pickingAnimations();
            for (int tick = 0; tick < 1000 && !flights.empty() && !flights.front()->landed; ++tick)
                world.saves().updatePickingAnimations();
        }
        EXPECT_EQ(world.value(world.hall, "#hooks").numberOr(-1), 1.0f) << world.allMessages();
        EXPECT_EQ(key->countValue.numberOr(-1), 1.0f) << "taken once";
        EXPECT_EQ(key->flights, 0);
        EXPECT_FALSE(world.hasMessage({"nested too deeply"})) << world.allMessages();
    }
}

// A timer that re-arms itself runs once when a save settles what is
// pending, and waits for its time after; the save at the quit the same.
TEST(HoContentGameSave, ASaveSettlesATimerThatReArmsItselfOnce)
{
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "the save at the quit" : "a save");
        GameSaveWorld world("", "se", true, true, "",
                            "fun again {\n  add #runs 1\n  after 0.5 { call again }\n}\ninit { call again }\n");
        world.content->setStateProfile(1);
        ASSERT_EQ(world.value(world.hall, "#runs").numberOr(-1), 1.0f) << world.allMessages();
        world.change(1);
        EXPECT_TRUE(quit ? world.content->saveBeforeQuit() : world.content->saveProfile(true));
        EXPECT_EQ(world.value(world.hall, "#runs").numberOr(-1), 2.0f);
        EXPECT_EQ(world.hall->script->timedClosures.count, 1) << "armed again for its time";
    }
}

// A copy a script made and named is saved with its room. The game started
// again has no copy: its load leaves the copy's state out and keeps the
// rest, in both save forms (the room's variables, a hidden element, the
// other rooms, the inventory), and the save stays where it is.
TEST(HoContentGameSave, ASavedCopyTheNewGameLacksCostsOnlyItsOwnState)
{
    for (const char* settings : {"", "serialization.xml=1\n"}) {
        SCOPED_TRACE(settings[0] ? "XML" : "binary");
        GameSaveWorld world(settings, "se", true, true, "O lamp\n");
        world.change(3);
        runInScene(world.hall, "clone_element $lamp copy2");
        runInScene(world.hall, "show hall::copy2\nhide $lamp");
        ESceneElement* copy = world.hall->findElement("copy2");
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(copy->referenced) << "named by a command, so saved";
        ASSERT_TRUE(world.content->saveProfile(true));
        const std::vector<std::string> saved = filesIn(world.state());

        GameSaveWorld loaded(settings, "se", true, true, "O lamp\n");
        loaded.useStateOf(world);
        KSystem::clearLog();
        const std::string path = loaded.content->profileSavePath("se", settings[0] ? "" : ".sav");
        EXPECT_TRUE(loaded.content->loadStateFile(path.c_str())) << KSystem::logText();
        EXPECT_EQ(loaded.hall->findElement("copy2"), nullptr);
        EXPECT_EQ(loaded.coins(), 3);
        EXPECT_FALSE(loaded.hall->findElement("lamp")->visible);
        EXPECT_EQ(loaded.value(loaded.room, "#lamp").numberOr(-1), 6);
        EXPECT_EQ(loaded.item("key")->countValue.numberOr(-1), 3);
        EXPECT_EQ(filesIn(loaded.state()), saved) << "nothing put aside";
        const std::string log = KSystem::logText();
        EXPECT_NE(log.find("scene hall: it has no element copy2"), std::string::npos) << log;
    }
}

// The hand is empty before the release's hook runs, whatever lets the held
// element go: a hook that saves finds nothing to let go again and runs
// once. A save asked for by a hook the save itself runs does not start
// again: one save is written, with no backup of a save just made.
TEST(HoContentGameSave, AnUntakeHookThatSavesRunsOnce)
{
    struct Case {
        const char* what;
        void (*release)(GameSaveWorld&);
    } cases[] = {
        {"a save", [](GameSaveWorld& world) { EXPECT_TRUE(world.content->saveProfile(true)); }},
        {"the element let go", [](GameSaveWorld& world) { world.content->heldElement()->releaseFromHand(); }},
        {"the hand dropped", [](GameSaveWorld& world) { world.saves().dropHeldElement(); }},
        {"untake", [](GameSaveWorld& world) { runInScene(world.hall, "untake"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSaveWorld world("", "se", true, true, "O lamp\n", "",
                            "fun on_untake_element {\n  add #untakes 1\n  call &&save_profile\n}\n");
        ESceneElement* lamp = world.hall->findElement("lamp");
        lamp->takeInHand();
        ASSERT_EQ(world.content->heldElement(), lamp);

        c.release(world);
        EXPECT_EQ(world.content->heldElement(), nullptr);
        EXPECT_EQ(world.globalScript()->getVariable("#untakes")->value->numberOr(-1), 1.0f);
        EXPECT_FALSE(world.hasMessage({"nested too deeply"})) << world.allMessages();
        EXPECT_EQ(filesIn(world.state()), kSaveOnly);
    }
}

// A release's hook that takes another element into the hand: the hand keeps
// that element once the release is over, whatever let the first one go.
TEST(HoContentGameSave, AnUntakeHookThatTakesAnotherElementKeepsItInTheHand)
{
    struct Case {
        const char* what;
        void (*release)(GameSaveWorld&);
    } cases[] = {
        {"a drop on a target",
         [](GameSaveWorld& world) {
             HoPointerSlots& pointer = world.content->pointer();
             pointer.pressConsumed = true;
             pointer.dropTarget = world.hall->findElement("door");
             world.saves().handleMiss();
             pointer.dropTarget = nullptr;
         }},
        {"a click in the held element's scene",
         [](GameSaveWorld& world) {
             world.content->pointer().clickThisTick = true;
             EXPECT_TRUE(world.content->dropHeldElementOfScene(world.hall));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSaveWorld world("", "se", true, true, "O lamp\nO bell\nO door\n", "", "fun on_untake_element {\n  call take_other\n}\n");
        ESceneElement* lamp = world.hall->findElement("lamp");
        ESceneElement* bell = world.hall->findElement("bell");
        HoScriptFunction* takeOther = world.globalScript()->getFunction("take_other");
        ASSERT_NE(takeOther, nullptr);
        takeOther->native = [](void* user, HoScriptCommand*) { static_cast<ESceneElement*>(user)->takeInHand(); };
        takeOther->nativeUser = bell;
        lamp->takeInHand();
        ASSERT_EQ(world.content->heldElement(), lamp);

        c.release(world);
        EXPECT_EQ(world.content->heldElement(), bell);
    }
}
