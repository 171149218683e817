// The profiles list: profiles and their "&" variables survive a restart in
// both save modes, a damaged list loses no save, one that cannot be opened
// is never overwritten and the player is told, deleting a profile moves the
// later ones down, and a list with too many profiles fills ten.
#include "ContentFixture.h"

#include "Core/HoNameTable.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSaveContainer.h"
#include "Saves/HoSaveStream.h"
#include "Script/Commands/HoNavigationRoutines.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptSignal.h"
#include "Support/MessageCatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using contenttest::ContentFixture;

namespace {

class HoContentProfiles : public ContentFixture {
protected:
    std::string state() const { return folder / "state"; }

    static const char* nameOf(HoContent& content, int number)
    {
        EValue* name = content.profileSlot(number).name;
        return name != nullptr && name->getText() != nullptr ? name->getText() : "";
    }

    static EValue* variable(HoContent& content, int number, const char* name)
    {
        HoScriptVariable* found = content.profileSlot(number).variables.find(lookupName(name));
        return found != nullptr ? found->value : nullptr;
    }

    static void nameProfiles(HoContent& content)
    {
        for (int number = 1; number <= 10; ++number) {
            std::string name = "P" + std::to_string(number);
            content.profileSlot(number).name->setText(internName(name.c_str()));
            content.profileSlot(number).findOrCreateVariable("#&n")->value->setNumber(static_cast<float>(number));
        }
    }
};

} // namespace

TEST_F(HoContentProfiles, ProfilesAndTheirVariablesSurviveARestartInBothModes)
{
    for (const char* config : {"", "serialization.xml=1\n"}) {
        SCOPED_TRACE(config[0] ? "XML" : "binary");
        std::filesystem::remove_all(state());
        HoContent* content = start("", config);
        // A first start: ten empty slots.
        for (int number = 1; number <= 10; ++number)
            EXPECT_STREQ(nameOf(*content, number), "") << number;

        nameProfiles(*content);
        HoProfileSlot& third = content->profileSlot(3);
        third.findOrCreateVariable("#&coins")->value->setNumber(7.0f);
        // "_03" is slot 3 of the array variable of the base name.
        HoScriptVariable* alias = third.findOrCreateVariable("#&list_03");
        alias->value->setText(internName("gem"));
        EValueArray* list = third.variables.find(lookupName("#&list"))->value->getArray();
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->count, 4);
        EXPECT_EQ(list->items[3], alias->value);
        content->gameScene()->script->getVariable("##profile_index")->value->setNumber(3.0f);
        content->saveProfilesList();
        engine.reset();  // the save writer writes everything queued first
        game.reset();

        content = start("", config);
        EXPECT_EQ(content->currentProfileNumber(), 3);
        for (int number = 1; number <= 10; ++number) {
            EXPECT_EQ(nameOf(*content, number), "P" + std::to_string(number));
            ASSERT_NE(variable(*content, number, "#&n"), nullptr);
            EXPECT_EQ(variable(*content, number, "#&n")->number, static_cast<float>(number));
        }
        ASSERT_NE(variable(*content, 3, "#&coins"), nullptr);
        EXPECT_EQ(variable(*content, 3, "#&coins")->number, 7.0f);
        EValue* gem = variable(*content, 3, "#&list_03");
        ASSERT_NE(gem, nullptr);
        EXPECT_STREQ(gem->getText(), "gem");
        EValueArray* listBack = variable(*content, 3, "#&list")->getArray();
        ASSERT_NE(listBack, nullptr);
        EXPECT_EQ(listBack->items[3], gem);
        engine.reset();
        game.reset();
    }
}

TEST_F(HoContentProfiles, ADamagedListMovesTheProfileSavesAsideAndRunsTheHook)
{
    write("data/game.script", "fun on_corrupted_profiles_list { set ##corrupted 1 }\n");
    std::filesystem::create_directories(state());
    fixtures::writeFile(state() + "/profiles.sav", "this is no profiles list at all");
    fixtures::writeFile(state() + "/profile_Ann_main.sav", "Ann's game");
    fixtures::writeFile(state() + "/options.cfg", "music=1\n");
    KSystem::clearLog();
    HoContent* content = start("");

    // The log tells why each file went: the save was whole, the list was not.
    const std::string log = KSystem::logText();
    EXPECT_NE(log.find("profiles.sav could not be read; it was moved"), std::string::npos) << log;
    EXPECT_NE(log.find("profile_Ann_main.sav is put aside with the profiles list"), std::string::npos) << log;
    EXPECT_EQ(log.find("profile_Ann_main.sav could not be read"), std::string::npos) << log;
    EXPECT_EQ(content->gameScene()->script->findVariable("##corrupted")->value->number, 1.0f);
    EXPECT_EQ(content->currentProfileNumber(), 0);
    EXPECT_FALSE(std::filesystem::exists(state() + "/profiles.sav"));
    EXPECT_FALSE(std::filesystem::exists(state() + "/profile_Ann_main.sav"));
    EXPECT_TRUE(std::filesystem::exists(state() + "/options.cfg"));
    // Nothing is lost: both wait in the damaged folder.
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(state() + "/damaged")) {
        if (entry.is_regular_file())
            kept.push_back(fixtures::readFile(entry.path()));
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string> {"Ann's game", "this is no profiles list at all"}));
}

// A list cut short beside whole saves: the profiles whose saves read come
// back by the names in the saves' names (in name order, the game told which),
// a damaged save's profile does not, and the cut list is kept aside; the
// list is written again at once, so the next start knows them.
TEST_F(HoContentProfiles, ACutListGivesBackTheProfilesWhoseSavesAreWhole)
{
    write("data/game.script", "fun on_corrupted_profiles_list { set ##corrupted 1 }\n");
    struct Case {
        const char* what;
        const char* config;
        const char* list;  // under the state folder
    };
    for (const Case& c : {Case {"binary", "", "/profiles.sav"}, Case {"XML", "serialization.xml=1\n", "/profiles/global.sav"}}) {
        SCOPED_TRACE(c.what);
        const bool xml = c.config[0] != '\0';
        std::filesystem::remove_all(state());
        HoContent* content = start("", c.config, "se=se\n");
        const char* names[] = {"Tom", "Zoë/2", "Bea", "Anna"};
        for (int number = 1; number <= 4; ++number)
            content->profileSlot(number).name->setText(internName(names[number - 1]));
        content->gameScene()->script->getVariable("##profile_index")->value->setNumber(2.0f);
        content->saveProfilesList();
        engine.reset();
        game.reset();

        // Whole saves of Tom (in main), Zoë/2 and Anna (in se); Bea's is damaged.
        for (const char* save : {"profile_Tom_main", "profile_Zo\xC3\xAB:2F2_se", "profile_Anna_se", "profile_Bea_se"}) {
            const bool whole = std::string(save) != "profile_Bea_se";
            if (xml) {
                std::filesystem::create_directories(state() + "/" + save);
                if (whole)
                    ASSERT_TRUE(HoSaveContainer::write(state() + "/" + save + "/global.sav", "<DATA/>"));
                else
                    fixtures::writeFile(state() + "/" + save + "/global.sav", "scribbles");
                continue;
            }
            if (!whole) {
                fixtures::writeFile(state() + "/" + save + ".sav", "scribbles");
                continue;
            }
            HoSaveStream stream;
            stream.beginWrite();
            int32_t body = 5;
            ASSERT_TRUE(stream.serializeInt(body));
            ASSERT_TRUE(stream.openForWrite((state() + "/" + save + ".sav").c_str()));
            ASSERT_TRUE(stream.close());
        }
        const std::string list = fixtures::readFile(state() + c.list);
        const std::string cut = list.substr(0, list.size() / 2);
        fixtures::writeFile(state() + c.list, cut);

        content = start("", c.config, "se=se\n");
        const char* expected[] = {"Anna", "Tom", "Zoë/2", ""};
        for (int number = 1; number <= 4; ++number)
            EXPECT_STREQ(nameOf(*content, number), expected[number - 1]) << number;
        EXPECT_EQ(content->currentProfileNumber(), 0) << "the player chooses";
        EXPECT_EQ(content->gameScene()->script->findVariable("##corrupted")->value->number, 1.0f);
        const HoScriptVariable* told = content->gameScene()->script->findVariable("##restored_profiles");
        ASSERT_NE(told, nullptr);
        EXPECT_STREQ(told->value->getText(), "Anna, Tom, Zoë/2");
        EXPECT_TRUE(std::filesystem::exists(state() + (xml ? "/profile_Anna_se/global.sav" : "/profile_Anna_se.sav")));
        if (!xml) {
            EXPECT_FALSE(std::filesystem::exists(state() + "/profile_Bea_se.sav")) << "put aside with the list";
        }
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(state())) {
            if (entry.is_regular_file() && entry.path().string().find("/damaged/") != std::string::npos)
                kept.push_back(fixtures::readFile(entry.path()));
        }
        EXPECT_NE(std::find(kept.begin(), kept.end(), cut), kept.end()) << "the cut list is kept aside";
        engine.reset();
        game.reset();

        content = start("", c.config, "se=se\n");
        for (int number = 1; number <= 4; ++number)
            EXPECT_STREQ(nameOf(*content, number), expected[number - 1]) << "at the next start, " << number;
        engine.reset();
        game.reset();
    }
}

TEST_F(HoContentProfiles, AListThatExistsButDoesNotOpenIsLeftAloneAndNeverOverwritten)
{
    // A link to itself exists but never opens, even for root (unlike a file
    // without read rights): not a damaged list, so nothing is moved or cleared.
    std::filesystem::create_directories(state());
    std::filesystem::create_symlink("profiles.sav", state() + "/profiles.sav");
    fixtures::writeFile(state() + "/profile_Ann_main.sav", "Ann's game");
    KSystem::clearLog();
    HoContent* content = start("");
    EXPECT_NE(KSystem::logText().find("exists but cannot be opened"), std::string::npos);

    // The profiles made now would be gone at the next start: the player is
    // told that the game cannot be saved there.
    HoScriptSignal* told = content->gameScene()->script->getSignal("save_failed");
    ASSERT_FALSE(told->fireNext);
    nameProfiles(*content);
    content->saveProfilesList();
    engine->frame();  // which tells it
    EXPECT_TRUE(told->fireNext);
    const EValue* shown = content->gameScene()->script->getVariable("##save_folder")->value;
    EXPECT_STREQ(shown != nullptr ? shown->getText() : nullptr, state().c_str());
    engine.reset();
    game.reset();
    EXPECT_TRUE(std::filesystem::is_symlink(state() + "/profiles.sav"));
    EXPECT_EQ(std::filesystem::read_symlink(state() + "/profiles.sav"), "profiles.sav");
    EXPECT_EQ(fixtures::readFile(state() + "/profile_Ann_main.sav"), "Ann's game");
    EXPECT_FALSE(std::filesystem::exists(state() + "/damaged"));
}

// A damaged list that cannot be moved aside (a file stands where the folder
// "damaged" would go) may still hold the profiles: in either mode it is
// never saved over, and the player is told the game cannot be saved.
TEST_F(HoContentProfiles, ADamagedListThatCannotBeMovedAsideIsNeverSavedOver)
{
    struct Case {
        const char* what;
        const char* config;
        const char* list;     // under the state folder
        const char* blocker;  // where the folder "damaged" would go
    };
    for (const Case& c : {Case {"binary", "", "/profiles.sav", "/damaged"},
                          Case {"XML", "serialization.xml=1\n", "/profiles/global.sav", "/profiles/damaged"}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(state());
        std::filesystem::create_directories(state() + "/profiles");
        fixtures::writeFile(state() + c.list, "this is no profiles list at all");
        fixtures::writeFile(state() + c.blocker, "a file, not a folder");
        HoContent* content = start("", c.config);
        HoScriptSignal* told = content->gameScene()->script->getSignal("save_failed");
        nameProfiles(*content);
        content->saveProfilesList();
        engine->frame();  // which tells it
        EXPECT_TRUE(told->fireNext);
        engine.reset();
        game.reset();
        EXPECT_EQ(fixtures::readFile(state() + c.list), "this is no profiles list at all");
    }
}

// A profile array that holds itself is saved with that slot as an empty
// array (told once), and the rest of the list with it.
TEST_F(HoContentProfiles, AProfileArrayHoldingItselfIsSavedWithTheRestOfTheList)
{
    write("data/game.script", "fun on_corrupted_profiles_list { set ##corrupted 1 }\n");
    HoContent* content = start("");
    nameProfiles(*content);
    // As "set &list[0] &list" leaves it: slot 0 of the array is the array.
    HoScriptVariable* first = content->profileSlot(2).findOrCreateVariable("#&list_00");
    EValueArray* list = content->profileSlot(2).variables.find(lookupName("#&list"))->value->getArray();
    ASSERT_NE(list, nullptr);
    first->value->setArray(list);
    content->profileSlot(4).name->setText(internName("Renamed"));
    KSystem::clearLog();
    content->saveProfilesList();
    const std::string log = KSystem::logText();
    EXPECT_NE(log.find("holds itself"), std::string::npos) << log;
    EXPECT_EQ(log.find("holds itself"), log.rfind("holds itself")) << "told once\n" << log;
    EXPECT_EQ(log.find("the profiles list is not saved"), std::string::npos) << log;
    engine.reset();
    game.reset();

    content = start("");
    HoScriptVariable* corrupted = content->gameScene()->script->findVariable("##corrupted");
    EXPECT_TRUE(corrupted == nullptr || corrupted->value->numberOr(0) != 1.0f) << "the list read whole";
    EXPECT_STREQ(nameOf(*content, 4), "Renamed");
    EXPECT_STREQ(nameOf(*content, 10), "P10");
    EValue* listBack = variable(*content, 2, "#&list");
    ASSERT_NE(listBack, nullptr);
    ASSERT_NE(listBack->getArray(), nullptr);
    ASSERT_GE(listBack->getArray()->count, 1);
    EValue* slot = listBack->getArray()->items[0];
    ASSERT_NE(slot, nullptr);
    // Slot 0 is also the variable "#&list_00", saved on its own as the list
    // with its self-holding slot cut: [[]].
    ASSERT_NE(slot->getArray(), nullptr) << "an array";
    EXPECT_NE(slot->getArray(), listBack->getArray()) << "no longer itself";
    ASSERT_EQ(slot->getArray()->count, 1);
    ASSERT_NE(slot->getArray()->items[0], nullptr);
    ASSERT_NE(slot->getArray()->items[0]->getArray(), nullptr);
    EXPECT_EQ(slot->getArray()->items[0]->getArray()->count, 0) << "cut empty";
}

// A list that cannot be written whole (a text longer than a save holds)
// leaves the one on disk as it was, instead of a cut-off list that the next
// start would take for damage and clear every profile over.
TEST_F(HoContentProfiles, AListThatCannotBeWrittenWholeKeepsTheOneOnDisk)
{
    write("data/game.script", "fun on_corrupted_profiles_list { set ##corrupted 1 }\n");
    HoContent* content = start("");
    nameProfiles(*content);
    content->saveProfilesList();
    const std::string saved = fixtures::readFile(state() + "/profiles.sav");
    ASSERT_FALSE(saved.empty());

    const std::string tooLong(HoSaveStream::kMaxChunk + 1, 'x');
    content->profileSlot(2).findOrCreateVariable("#&note")->value->setText(internName(tooLong.c_str()));
    content->profileSlot(4).name->setText(internName("Renamed"));
    KSystem::clearLog();
    content->saveProfilesList();
    EXPECT_NE(KSystem::logText().find("the profiles list is not saved"), std::string::npos) << KSystem::logText();
    EXPECT_EQ(fixtures::readFile(state() + "/profiles.sav"), saved);
    EXPECT_FALSE(std::filesystem::exists(state() + "/profiles.temp"));
    engine.reset();
    game.reset();

    content = start("");
    HoScriptVariable* corrupted = content->gameScene()->script->findVariable("##corrupted");
    EXPECT_TRUE(corrupted == nullptr || corrupted->value->numberOr(0) != 1.0f) << "the list read whole";
    EXPECT_STREQ(nameOf(*content, 4), "P4");
    EXPECT_STREQ(nameOf(*content, 10), "P10");
}

TEST_F(HoContentProfiles, DeletingProfileFourOfTenMovesTheLaterOnesDown)
{
    HoContent* content = start("");
    nameProfiles(*content);
    fixtures::writeFile(state() + "/profile_P4_main.sav", "P4's game");
    fixtures::writeFile(state() + "/profile_P5_main.sav", "P5's game");

    EXPECT_FALSE(content->deleteProfileSaves(11));
    EXPECT_FALSE(content->deleteProfile(0));
    ASSERT_TRUE(content->deleteProfile(4));
    for (int number = 1; number <= 9; ++number) {
        int was = number < 4 ? number : number + 1;
        EXPECT_EQ(nameOf(*content, number), "P" + std::to_string(was)) << number;
        EXPECT_EQ(variable(*content, number, "#&n")->number, static_cast<float>(was)) << number;
    }
    EXPECT_STREQ(nameOf(*content, 10), "");
    EXPECT_TRUE(variable(*content, 10, "#&n")->isNone());
    EXPECT_FALSE(std::filesystem::exists(state() + "/profile_P4_main.sav"));
    EXPECT_TRUE(std::filesystem::exists(state() + "/profile_P5_main.sav"));
}

TEST_F(HoContentProfiles, AnXmlListOfTwelveProfilesFillsTen)
{
    std::string text = "<DATA><ProfileIndex type=\"int\" value=\"2\"/><PROFILES>";
    for (int number = 1; number <= 12; ++number)
        text += "<PROFIL><Name type=\"string\" value=\"X" + std::to_string(number) + "\"/><PROFILES_VARS/></PROFIL>";
    text += "</PROFILES></DATA>";
    std::filesystem::create_directories(state() + "/profiles");
    ASSERT_TRUE(HoSaveContainer::write(state() + "/profiles/global.sav", text));

    HoContent* content = start("", "serialization.xml=1\n");
    EXPECT_EQ(content->currentProfileNumber(), 2);
    for (int number = 1; number <= 10; ++number)
        EXPECT_EQ(nameOf(*content, number), "X" + std::to_string(number));
}

namespace {

// A room that writes, adds to and reads one "&" variable in three places; the
// game scene selects profile 2 and saves the list.
class ProfileReferenceGame : public HoContentProfiles {
protected:
    // gameScript: more of the game script.
    HoContent* startGame(const char* config, const std::string& gameScript = "")
    {
        write("data/scenes/room/room.scene", "");
        write("data/scenes/room/room.script",
              "fun put { set #&coins 5 }\nfun bump { add #&coins 1 }\nfun look { set #seen #&coins }\n");
        write("data/game.script", "fun pick { call select_profile 2 }\nfun pick_first { call select_profile 1 }\n"
                                  "fun keep { call save_profiles }\n" +
                                      gameScript);
        HoContent* content = start("data/scenes/room/room\n", config);
        room = content->findScene("room");
        return content;
    }
    void call(HoScene* scene, const char* function) { scene->script->getFunction(function)->call(true, nullptr); }
    float seen() { return room->script->getVariable("#seen")->value->numberOr(-1); }

    HoScene* room = nullptr;
};

} // namespace

TEST_F(ProfileReferenceGame, EveryUseOfAProfileVariableFollowsTheSelectedProfileAcrossARestart)
{
    for (const char* config : {"", "serialization.xml=1\n"}) {
        SCOPED_TRACE(config[0] ? "XML" : "binary");
        std::filesystem::remove_all(state());
        HoContent* content = startGame(config);
        ASSERT_NE(room, nullptr);
        nameProfiles(*content);
        call(content->gameScene(), "pick");
        call(room, "put");
        call(room, "bump");
        call(room, "look");
        EXPECT_EQ(seen(), 6.0f);
        ASSERT_NE(variable(*content, 2, "#&coins"), nullptr);
        EXPECT_EQ(variable(*content, 2, "#&coins")->number, 6.0f);
        call(content->gameScene(), "keep");
        engine.reset();
        game.reset();

        content = startGame(config);
        call(content->gameScene(), "pick");
        call(room, "look");
        EXPECT_EQ(seen(), 6.0f);
        call(room, "bump");
        EXPECT_EQ(variable(*content, 2, "#&coins")->number, 7.0f);
        engine.reset();
        game.reset();
    }
}

// Functions that already ran keep what their slots led to; selecting
// another profile afterwards must still reach every use.
TEST_F(ProfileReferenceGame, SelectingAnotherProfileReachesFunctionsThatAlreadyRan)
{
    std::filesystem::remove_all(state());
    HoContent* content = startGame("");
    ASSERT_NE(room, nullptr);
    nameProfiles(*content);
    call(content->gameScene(), "pick_first");
    call(room, "put");
    call(room, "bump");
    call(room, "look");
    EXPECT_EQ(seen(), 6.0f);
    call(content->gameScene(), "pick");
    call(room, "bump");
    call(room, "look");
    EXPECT_EQ(seen(), 1.0f);
    ASSERT_NE(variable(*content, 1, "#&coins"), nullptr);
    ASSERT_NE(variable(*content, 2, "#&coins"), nullptr);
    EXPECT_EQ(variable(*content, 1, "#&coins")->number, 6.0f);
    EXPECT_EQ(variable(*content, 2, "#&coins")->number, 1.0f);
}

// A game killed at any moment of "save_profiles" keeps its "&" counter: a
// child starts the game, then adds to the counter and saves the list in a
// loop, and is killed with SIGKILL at seeded random moments; the next start
// reads the previous or the new count, never less and never a damaged list.
TEST_F(ProfileReferenceGame, AKilledProfilesSaveKeepsTheCounterInBothModes)
{
    for (const char* config : {"", "serialization.xml=1\n"}) {
        SCOPED_TRACE(config[0] ? "XML" : "binary");
        std::filesystem::remove_all(state());
        std::mt19937 random(20261215);
        std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
        float last = 0;
        for (int round = 0; round < 40 && !HasFailure(); ++round) {
            int ready[2];
            ASSERT_EQ(pipe(ready), 0);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(ready[0]);
                HoContent* content = startGame(config);
                if (round == 0)
                    nameProfiles(*content);
                call(content->gameScene(), "pick");
                for (bool first = true;; first = false) {
                    call(room, "bump");
                    call(content->gameScene(), "keep");
                    if (first) {
                        // Told once the first list is on disk: the kill then
                        // falls inside the saves, not the start-up.
                        const std::string list = state() + (config[0] ? "/profiles/global.sav" : "/profiles.sav");
                        while (!std::filesystem::exists(list))
                            usleep(200);
                        char byte = 1;
                        if (::write(ready[1], &byte, 1) != 1)
                            _exit(1);
                    }
                }
            }
            close(ready[1]);
            char byte = 0;
            ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child died before its first save";
            close(ready[0]);
            usleep(static_cast<useconds_t>(delayMicroseconds(random)));
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status));

            HoContent* content = startGame(config);
            EXPECT_EQ(content->currentProfileNumber(), 2) << "round " << round;
            EValue* coins = variable(*content, 2, "#&coins");
            const float count = coins != nullptr ? coins->numberOr(-1) : -1;
            EXPECT_GE(count, last) << "round " << round << ": an older count or a fresh start";
            EXPECT_FALSE(std::filesystem::exists(state() + "/damaged")) << "round " << round;
            last = std::max(last, count);
            engine.reset();
            game.reset();
        }
        EXPECT_GT(last, 0);
    }
}

// `goto_clean` of the game scene makes its script anew, and that script
// holds the current profile and the profiles' names: they, and every "&"
// variable, go on as they were, not as the list on disk was last saved.
TEST_F(ProfileReferenceGame, AGotoCleanOfTheGameSceneKeepsTheProfilesAsTheyAre)
{
    std::filesystem::remove_all(state());
    HoContent* content = startGame("");
    ASSERT_NE(room, nullptr);
    nameProfiles(*content);
    call(content->gameScene(), "pick");
    call(room, "put");
    call(content->gameScene(), "keep");
    call(room, "bump");
    content->profileSlot(3).name->setText(internName("Renamed"));

    rebuildScenesFromFiles({content->gameScene()});
    EXPECT_EQ(content->currentProfileNumber(), 2);
    EXPECT_STREQ(nameOf(*content, 2), "P2");
    EXPECT_STREQ(nameOf(*content, 3), "Renamed");
    EXPECT_EQ(content->profileSlot(3).name, content->gameScene()->script->findVariable("##profile_name_03")->value)
        << "bound to the new script's name";
    ASSERT_NE(variable(*content, 2, "#&coins"), nullptr);
    EXPECT_EQ(variable(*content, 2, "#&coins")->number, 6.0f);
    call(room, "bump");
    call(room, "look");
    EXPECT_EQ(seen(), 7.0f);
}

// A profile's game loaded into a content that started with no profile (the
// player chose it in another content): the list the load reads again names
// the profile, and the "&" words follow it. While no profile is selected, a
// write to one stores nothing and is told at its line.
TEST_F(ProfileReferenceGame, AGameLoadedForAProfileChosenElsewhereBindsTheProfileWords)
{
    std::filesystem::remove_all(state());
    MessageCatcher catcher;
    HoContent* content = startGame("");
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(content->currentProfileNumber(), 0);
    call(room, "put");
    EXPECT_TRUE(catcher.hasMessage({"line 1", "set: #&coins is a profile's variable, and no profile is selected"}))
        << catcher.allMessages();

    // The list on disk names profile 2, as the content where it was chosen
    // saved it; the game is an empty save.
    nameProfiles(*content);
    EValue* index = content->gameScene()->script->getVariable("##profile_index")->value;
    index->setNumber(2.0f);
    content->saveProfilesList();
    index->setNumber(0.0f);
    HoSaveStream stream(content);
    stream.beginWrite();
    HoScene* main = nullptr;
    bool messageActive = false;
    int32_t ticks = 0;
    HoSound* music = nullptr;
    float volume = 1.0f;
    stream.serializeSceneRef(main);
    stream.serializeBytes(&messageActive, 1);
    stream.serializeInt(ticks);
    stream.serializeInt(ticks);
    stream.serializeSoundRef(music);
    stream.serializeFloat(volume);
    const std::string save = state() + "/profile_P2_main.sav";
    fixtures::writeFile(save, std::string(stream.bytes().begin(), stream.bytes().end()));

    ASSERT_TRUE(content->loadStateFile(save.c_str()));
    EXPECT_EQ(content->currentProfileNumber(), 2);
    call(room, "put");
    ASSERT_NE(variable(*content, 2, "#&coins"), nullptr);
    EXPECT_EQ(variable(*content, 2, "#&coins")->number, 5.0f);
}

// A scene whose script compiles once a profile is chosen (a lazy room
// loaded afterwards) binds its "#&" words to that profile as they compile:
// what it writes is stored, and reads the profile's values.
TEST_F(ProfileReferenceGame, ALazyRoomLoadedAfterAProfileIsChosenUsesItsVariables)
{
    std::filesystem::remove_all(state());
    write("data/lazyLoadedScenes.cfg", "room=1\n");
    HoContent* content = startGame("");
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(room->lazy);
    nameProfiles(*content);
    call(content->gameScene(), "pick");
    content->profileSlot(2).findOrCreateVariable("#&coins")->value->setNumber(3.0f);

    room->load();
    ASSERT_TRUE(room->loaded);
    call(room, "look");
    EXPECT_EQ(seen(), 3.0f);
    call(room, "bump");
    EXPECT_EQ(variable(*content, 2, "#&coins")->numberOr(0.0f), 4.0f);
}

// The rebuilt game script's "#&" words bind to the current profile as they
// compile: what its init writes there is stored.
TEST_F(ProfileReferenceGame, AGotoCleanOfTheGameSceneRunsItsInitOnTheCurrentProfile)
{
    std::filesystem::remove_all(state());
    HoContent* content = startGame("", "init { add #&visits 1 }\n");
    ASSERT_NE(room, nullptr);
    nameProfiles(*content);
    call(content->gameScene(), "pick");
    const EValue* visits = variable(*content, 2, "#&visits");
    const float before = visits != nullptr ? visits->numberOr(0.0f) : 0.0f;

    rebuildScenesFromFiles({content->gameScene()});
    ASSERT_EQ(content->currentProfileNumber(), 2);
    ASSERT_NE(variable(*content, 2, "#&visits"), nullptr);
    EXPECT_EQ(variable(*content, 2, "#&visits")->numberOr(0.0f), before + 1.0f);
}

// A write to an unbound "#&" word says why it is unbound: no profile is
// selected, or on_startup selected one before the start-up bound the words.
// It is told once for the slot written, however often the line runs (not
// only as long as the log remembers the text: a new hook forgets it).
TEST_F(ProfileReferenceGame, AnUnboundProfileWriteIsToldOnceWithWhy)
{
    struct Case {
        const char* onStartup;
        const char* why;
        const char* notWhy;
    } cases[] = {
        {"add #&coins 1", "no profile is selected", "not bound"},
        {"set ##profile_index 2\n add #&coins 1", "the words are not bound to the selected profile yet",
         "no profile is selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove_all(state());
        MessageCatcher catcher;
        startGame("", std::string("fun on_startup {\n ") + c.onStartup + "\n}\n");
        ASSERT_NE(room, nullptr);
        EXPECT_TRUE(catcher.hasMessage({"add: #&coins is a profile's variable", c.why, "nothing is stored"}))
            << catcher.allMessages();
        EXPECT_FALSE(catcher.hasMessage({"#&coins", c.notWhy})) << catcher.allMessages();
        engine.reset();
        game.reset();
    }

    std::filesystem::remove_all(state());
    HoContent* content = startGame("");
    ASSERT_EQ(content->currentProfileNumber(), 0);
    MessageCatcher first;
    call(room, "put");
    EXPECT_TRUE(first.hasMessage({"set: #&coins", "no profile is selected"})) << first.allMessages();
    MessageCatcher later;
    call(room, "put");
    EXPECT_FALSE(later.hasMessage({"#&coins"})) << later.allMessages();
}
