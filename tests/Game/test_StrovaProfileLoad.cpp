// The profile load of a content being switched to: a damaged save is moved
// aside and the content built again from a copy of the backup; with no good
// file left the profile's game starts afresh and that new game hears
// "corrupted_profile" (the current content is already leaving the screen).
#include "RecordingContent.h"

#include "Core/HoNameTable.h"
#include "Saves/HoSaveStream.h"
#include "Script/HoScriptVariable.h"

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

    EValue profileName;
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
    EXPECT_FALSE(raised("corrupted_profile"));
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
}
