// The profile load of a content being switched to: a damaged save is moved
// aside and the content built again from a copy of the backup; with no good
// file left the profile's game starts afresh, the content that asked for the
// load hears "corrupted_profile" and not "profile_loaded", and so does the
// new game (the content that asked is already leaving the screen). A save
// that cannot be written is told by the content that stays.
#include "RecordingContent.h"

#include "Core/HoNameTable.h"
#include "Saves/HoSaveContainer.h"
#include "Saves/HoSaveStream.h"
#include "Script/HoScriptVariable.h"
#include "Support/ListedValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace enginetest;

namespace {

class StrovaProfileLoad : public EngineFixture {
protected:
    // The engine with "main" current on profile 1, Anna, and "se" pending.
    RecordingContent* start(Strova& engine)
    {
        engine.load();
        RecordingContent* main = recording(engine.currentContent());
        active = main->makeActiveScene();
        profileName.setText(internName("Anna"));
        main->profileSlot(1).name = &profileName;
        main->gameScene()->script->getVariable("##profile_index")->value->setNumber(1);
        engine.switchContent("se");
        return recording(engine.pendingContent());
    }
    // A save without records, which any content reads back whole.
    static std::string goodSave(HoContent* content)
    {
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
        return std::string(stream.bytes().begin(), stream.bytes().end());
    }
    bool raised(const char* signalName) { return active->script->getSignal(signalName)->fireNext; }
    static HoScriptSignal* gameSignal(HoContent* content, const char* signalName)
    {
        return content->gameScene()->script->getSignal(signalName);
    }
    // The folder the content's game was told of ("" when none).
    static std::string toldFolder(HoContent* content)
    {
        const EValue* value = content->gameScene()->script->getVariable("##save_folder")->value;
        const char* text = value != nullptr ? value->getText() : nullptr;
        return text != nullptr ? text : "";
    }
    // The main content reaches its switch step and the frame hands "se" over.
    static HoContent* handOver(Strova& engine)
    {
        engine.currentContent()->setTransitionState(HoContent::kTransitionSwitch);
        engine.frame();
        return engine.currentContent();
    }
    int count(const std::string& line)
    {
        auto lines = events.lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    std::string state(const std::string& file) { return folder / ("state/" + file); }
    // What was put aside under damaged/ (one folder per moment): each file's
    // name and contents, sorted.
    std::vector<std::pair<std::string, std::string>> keptAside()
    {
        std::vector<std::pair<std::string, std::string>> kept;
        const std::filesystem::path damaged = state("damaged");
        if (std::filesystem::exists(damaged)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(damaged)) {
                if (entry.is_regular_file())
                    kept.emplace_back(entry.path().filename().string(), fixtures::readFile(entry.path().string()));
            }
        }
        std::sort(kept.begin(), kept.end());
        return kept;
    }

    ListedValue profileName;
    HoScene* active = nullptr;
};

} // namespace

TEST_F(StrovaProfileLoad, ADamagedSaveIsReplacedByItsBackupAndTheContentBuiltAgain)
{
    // The dropped build's system scenes took references of their own to the
    // resources they share with the current content; left held, they would
    // outlive every content.
    int droppedHolding = 0;
    hooks.onDestroy = [&](RecordingContent& content) {
        if (content.systemResourcesLoaded())
            ++droppedHolding;
    };
    Strova engine(game.get());
    HoContent* se = start(engine);
    ASSERT_NE(se, nullptr);
    fixtures::writeFile(state("profile_Anna_se.sav"), "broken");
    fixtures::writeFile(state("profile_Anna_se.bak"), goodSave(se));

    engine.loadProfileState();
    EXPECT_EQ(count("construct se from bonus"), 2) << "built again for the backup";
    EXPECT_EQ(count("destroy se"), 1);
    EXPECT_EQ(droppedHolding, 1) << "the dropped build gives its system scenes' resources back";
    ASSERT_NE(engine.pendingContent(), nullptr);
    EXPECT_EQ(engine.pendingContent()->stateProfile(), 1) << "its game is Anna's";
    EXPECT_TRUE(raised("profile_loaded"));
    EXPECT_FALSE(raised("corrupted_profile"));
    EXPECT_EQ(fixtures::readFile(state("profile_Anna_se.sav")), fixtures::readFile(state("profile_Anna_se.bak")));
    using Kept = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(keptAside(), (Kept {{"profile_Anna_se.sav", "broken"}})) << "the damaged save is kept aside";
}

TEST_F(StrovaProfileLoad, WithNoGoodFileLeftTheProfileIsCorrupted)
{
    Strova engine(game.get());
    ASSERT_NE(start(engine), nullptr);
    fixtures::writeFile(state("profile_Anna_se.sav"), "broken");
    fixtures::writeFile(state("profile_Anna_se.bak"), "broken too");

    engine.loadProfileState();
    HoContent* fresh = engine.pendingContent();
    ASSERT_NE(fresh, nullptr) << "the profile goes on in a fresh game";
    EXPECT_EQ(fresh->stateProfile(), 1) << "the fresh game is Anna's, saved as hers";
    ASSERT_NE(fresh->gameScene(), nullptr);
    EXPECT_TRUE(fresh->gameScene()->script->getSignal("corrupted_profile")->fireNext) << "told by the game that goes on";
    EXPECT_TRUE(raised("corrupted_profile")) << "told where the load was asked for";
    EXPECT_FALSE(raised("profile_loaded")) << "the load failed";
    EXPECT_EQ(count("construct se from bonus"), 3) << "one more build for the copy of the backup, which fails too, and the fresh one";
    EXPECT_FALSE(std::filesystem::exists(state("profile_Anna_se.sav")));
    EXPECT_FALSE(std::filesystem::exists(state("profile_Anna_se.bak")));
    // All are kept aside as they were: the save, the backup and the copy of
    // the backup that took the save's place before it failed too.
    std::vector<std::string> contents;
    for (const auto& [name, data] : keptAside()) {
        EXPECT_EQ(name.rfind("profile_Anna_se.", 0), 0u) << name;
        contents.push_back(data);
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string> {"broken", "broken too", "broken too"}));
}

TEST_F(StrovaProfileLoad, NoSaveIsAFreshStart)
{
    Strova engine(game.get());
    HoContent* se = start(engine);
    engine.loadProfileState();
    EXPECT_EQ(engine.pendingContent(), se);
    EXPECT_EQ(se->stateProfile(), 1) << "a fresh game of Anna's";
    EXPECT_TRUE(raised("profile_loaded"));
    EXPECT_FALSE(raised("corrupted_profile"));
}

// A damaged save without a backup is put aside, and the profile's game
// starts afresh: a failed load, told as such.
TEST_F(StrovaProfileLoad, ADamagedSaveWithoutABackupIsAFailedLoad)
{
    Strova engine(game.get());
    ASSERT_NE(start(engine), nullptr);
    fixtures::writeFile(state("profile_Anna_se.sav"), "broken");

    engine.loadProfileState();
    HoContent* fresh = engine.pendingContent();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(count("construct se from bonus"), 2) << "the dropped build and the fresh game";
    EXPECT_FALSE(std::filesystem::exists(state("profile_Anna_se.sav")));
    EXPECT_TRUE(raised("corrupted_profile"));
    EXPECT_FALSE(raised("profile_loaded"));
    EXPECT_TRUE(gameSignal(fresh, "corrupted_profile")->fireNext);
}

// A damaged save that cannot be moved aside (a file stands where the folder
// "damaged" would go) stays as it is: no copy of the backup replaces it, no
// content is built after the last attempt, and the profile's fresh game
// never saves over the save or its backup. The game that comes in says so.
TEST_F(StrovaProfileLoad, ADamagedSaveThatCannotBeMovedAsideIsNeverSavedOver)
{
    Strova engine(game.get());
    HoContent* se = start(engine);
    ASSERT_NE(se, nullptr);
    fixtures::writeFile(state("damaged"), "a file, not a folder");
    fixtures::writeFile(state("profile_Anna_se.sav"), "broken");
    const std::string backup = goodSave(se);
    fixtures::writeFile(state("profile_Anna_se.bak"), backup);

    engine.loadProfileState();
    EXPECT_EQ(count("construct se from bonus"), 3) << "built for the load, its retry, and the fresh game; no more";
    HoContent* fresh = engine.pendingContent();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->stateProfile(), 1) << "the fresh game is Anna's";
    EXPECT_TRUE(gameSignal(fresh, "corrupted_profile")->fireNext);
    EXPECT_TRUE(raised("corrupted_profile"));
    EXPECT_FALSE(raised("profile_loaded"));

    fresh->profileSlot(1).name = &profileName;
    fresh->gameScene()->script->getVariable("##profile_index")->value->setNumber(1);
    EXPECT_FALSE(fresh->saveProfile(true));
    EXPECT_EQ(fixtures::readFile(state("profile_Anna_se.sav")), "broken");
    EXPECT_EQ(fixtures::readFile(state("profile_Anna_se.bak")), backup);

    HoContent* stays = handOver(engine);
    ASSERT_EQ(stays, fresh);
    EXPECT_TRUE(gameSignal(stays, "save_failed")->fireNext) << "the player hears that this game is not saved";
    EXPECT_EQ(toldFolder(stays), folder / "state");
}

// A save failure reported as the content that stays fades out of a scene
// (or waits for a cutscene's music to end first) waits: the end of the
// fade-out closes every overlay, and the run's only notice with them. From
// the switch step on it is told.
TEST_F(StrovaProfileLoad, ASaveFailureWaitsForTheFadeOutOfAScene)
{
    Strova engine(game.get());
    engine.load();  // not running: the frames tick nothing, the states stay as set
    RecordingContent* main = recording(engine.currentContent());
    main->makeActiveScene();
    HoScriptSignal* told = gameSignal(main, "save_failed");
    main->reportSaveFailure("/stores");
    for (const auto state : {HoContent::kTransitionCutsceneMusic, HoContent::kTransitionFadeOut}) {
        main->setTransitionState(state);
        engine.frame();
        EXPECT_FALSE(told->fireNext) << "state " << state;
    }
    main->setTransitionState(HoContent::kTransitionSwitch);
    engine.frame();
    EXPECT_TRUE(told->fireNext);
    EXPECT_EQ(toldFolder(main), "/stores");
}

// In the XML save mode a damaged file of the profile's save folder is moved
// aside and the game goes on with the rest; the game that comes in hears
// "corrupted_profile", as a damaged binary save's does. The content that
// asked hears only "profile_loaded": the load succeeded.
TEST_F(StrovaProfileLoad, AnXmlSaveWithADamagedFileIsToldAsCorrupted)
{
    fixtures::writeFile(folder / "data/game.cfg", "serialization.xml=1\n");
    struct Case {
        const char* what;
        const char* globalText;  // null: no file
        bool container;
        bool corrupted;
    };
    for (const Case& c : {Case {"not a container", "scribbles", false, true},
                          Case {"no XML in the container", "<CONTENT name=\"se\"", true, true},
                          Case {"no save yet", nullptr, false, false}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder / "state");
        Strova engine(game.get());
        HoContent* se = start(engine);
        ASSERT_NE(se, nullptr);
        ASSERT_TRUE(se->xmlSaves());
        const std::string global = state("profile_Anna_se/global.sav");
        std::filesystem::create_directories(state("profile_Anna_se"));
        if (c.globalText != nullptr && c.container)
            ASSERT_TRUE(HoSaveContainer::write(global, c.globalText));
        else if (c.globalText != nullptr)
            fixtures::writeFile(global, c.globalText);

        engine.loadProfileState();
        ASSERT_EQ(engine.pendingContent(), se) << "the game goes on without a rebuild";
        EXPECT_TRUE(raised("profile_loaded")) << "what could be read is loaded";
        EXPECT_FALSE(raised("corrupted_profile")) << "not told where the load was asked for";
        EXPECT_EQ(gameSignal(se, "corrupted_profile")->fireNext, c.corrupted);
        EXPECT_EQ(std::filesystem::exists(state("profile_Anna_se/damaged")), c.corrupted) << "kept aside";
    }
}

// A save failure is told once in a run, at the end of a frame, by the
// content that stays: one reported by the content that is leaving (its
// notice would go with it), by a build that a failed load throws away, or by
// the current content whose script switches away in the same frame is told
// by the content that comes in.
TEST_F(StrovaProfileLoad, ASaveFailureIsToldByTheContentThatStays)
{
    enum class Reporter { Leaving, DroppedBuild, SwitchingAway };
    struct Case {
        const char* what;
        Reporter reporter;
    };
    for (const Case& c : {Case {"reported by the content leaving", Reporter::Leaving},
                          Case {"by a build that a failed load drops", Reporter::DroppedBuild},
                          Case {"by the content whose script switches away", Reporter::SwitchingAway}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder / "state");
        events.clear();
        int seBuilds = 0;
        hooks.onStartup = [&](RecordingContent& content) {
            if (c.reporter == Reporter::DroppedBuild && std::string(content.name()) == "se" && ++seBuilds == 1)
                content.reportSaveFailure("/stores");
        };
        Strova engine(game.get());
        HoContent* main = nullptr;
        if (c.reporter == Reporter::SwitchingAway) {
            // A content takes its hooks as it is made.
            hooks.onTick = [&engine](RecordingContent& content) {
                if (std::string(content.name()) == "main" && engine.pendingContent() == nullptr) {
                    content.reportSaveFailure("/stores");
                    engine.switchContent("se");
                }
            };
            RecordingContent* first = startMainContent(engine);
            first->makeActiveScene();
            main = first;
            first->forceTicks(1);
            engine.frame();
            ASSERT_NE(engine.pendingContent(), nullptr);
        } else {
            HoContent* se = start(engine);
            ASSERT_NE(se, nullptr);
            main = engine.currentContent();
            if (c.reporter == Reporter::DroppedBuild) {
                fixtures::writeFile(state("profile_Anna_se.sav"), "broken");
                fixtures::writeFile(state("profile_Anna_se.bak"), goodSave(se));
                engine.loadProfileState();
                ASSERT_EQ(count("destroy se"), 1) << "the build that reported is dropped";
            } else {
                main->reportSaveFailure("/stores");
            }
        }
        EXPECT_FALSE(gameSignal(main, "save_failed")->fireNext) << "not by the content that leaves";
        engine.frame();
        EXPECT_FALSE(gameSignal(main, "save_failed")->fireNext) << "nor while the switch waits";

        HoContent* stays = handOver(engine);
        ASSERT_NE(stays, main);
        HoScriptSignal* told = gameSignal(stays, "save_failed");
        EXPECT_TRUE(told->fireNext);
        EXPECT_EQ(toldFolder(stays), "/stores");

        told->fireNext = false;
        stays->reportSaveFailure("/elsewhere");
        engine.frame();
        EXPECT_FALSE(told->fireNext) << "once in a run";
        hooks = {};
    }
}
