// A world for scene tests: a name table with the built-in names, the
// scene seam and entities installed, the angle tables built, the messages
// of the engine's hook collected, and a scratch data folder on disk.
#pragma once

#include "Core/HoAngleTables.h"
#include "Core/HoConfiguration.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoSound.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneElementProperty.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneEntities.h"
#include "SceneObjects/HoSceneParts.h"
#include "SceneObjects/HoSceneScriptSeam.h"
#include "Support/MessageCatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

// A sound the scripts of a test scene use: its path and how many hold it.
// A real record that never loads, so the sound commands can play and stop it
// without a sound device.
struct FakeSound : HoSound {
    explicit FakeSound(std::string soundPath) : path(std::move(soundPath)) {}
    std::string path;
    int references = 0;
};

// The scene seam, with scenes of the content found by global name among
// those the test registers (then in the content's own registry), and sounds
// that only count their holders.
class TestSeam : public HoSceneScriptSeam {
public:
    HoScene* findScene(HoContent* content, const char* name) override
    {
        for (HoScene* scene : registry) {
            if (scene->name != nullptr && name != nullptr && std::string(scene->name) == name)
                return scene;
        }
        return HoSceneScriptSeam::findScene(content, name);
    }
    HoSound* getSound(const char* path) override
    {
        for (FakeSound& sound : sounds) {
            if (sound.path == path)
                return &sound;
        }
        return &sounds.emplace_back(path);
    }
    HoSound* getSoundFor(const char* path, const char*) override { return getSound(path); }
    void acquireSound(HoSound* sound) override { ++fake(sound)->references; }
    void releaseSound(HoSound* sound) override
    {
        if (fake(sound)->references > 0)
            --fake(sound)->references;
    }
    bool isReferenced(HoSound* sound) override { return fake(sound)->references > 0; }
    // Holders of the sound "data/sounds/<name>" (-1 when no script named it).
    int soundReferences(const std::string& name) const
    {
        for (const FakeSound& sound : sounds) {
            if (sound.path == "data/sounds/" + name)
                return sound.references;
        }
        return -1;
    }

    // Settings the test gives, else those of the content's "data/game.cfg".
    const HoConfigurationValue* gameSetting(HoContent* content, const char* key) override
    {
        auto found = settings.find(key != nullptr ? key : "");
        return found != settings.end() ? &found->second : HoSceneScriptSeam::gameSetting(content, key);
    }
    void setSetting(const char* key, const char* text) { settings[key].set(text); }

    // The string table's keys when the test gives one; without one, as
    // without an engine, no key counts as missing.
    bool lacksLocalizedText(const char* key) override
    {
        return stringTable.has_value() && (key == nullptr || stringTable->count(key) == 0);
    }
    std::optional<std::set<std::string>> stringTable;

    std::vector<HoScene*> registry;
    std::deque<FakeSound> sounds;
    std::map<std::string, HoConfigurationValue> settings;

private:
    static FakeSound* fake(HoSound* sound) { return static_cast<FakeSound*>(sound); }
};

// The messages that reached the engine's hook are the world's messages.
class SceneWorld : public MessageCatcher {
public:
    SceneWorld()
    {
        names_.registerBuiltinNames();
        buildSinCosTables();
        static std::atomic<int> serial{0};
        folder = std::filesystem::temp_directory_path() /
                 ("strova_scenes_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~SceneWorld() { std::filesystem::remove_all(folder); }

    // A scene named local in folder (relative to the scratch folder), not
    // yet loaded.
    std::unique_ptr<HoScene> makeScene(const char* local, const std::string& sceneFolder = "scenes/room")
    {
        auto scene = std::make_unique<HoScene>(nullptr);
        scene->setNames(local, nullptr);
        scene->folder = internName(path(sceneFolder).c_str());
        return scene;
    }

    // Writes bytes to a file below the scratch folder (folders made) and
    // returns its full path.
    std::string write(const std::string& relative, const std::string& bytes)
    {
        std::filesystem::path file = folder / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    std::string write(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        return write(relative, std::string(bytes.begin(), bytes.end()));
    }
    std::string path(const std::string& relative) const { return (folder / relative).string(); }

    std::filesystem::path folder;

private:
    HoNameTable names_;
    HoNameTableScope nameScope_{&names_};

public:
    TestSeam seam;

private:
    HoScriptContextSeamScope seamScope_{&seam};
    HoSceneEntities entities_;
    EValueEntitiesScope entitiesScope_{&entities_};
};

// Names a gameplay scene after its folder's scene file, then reads its
// layout, sets it up and ticks it once, as a location starts.
inline void startGameplayScene(HoScene& scene, const char* local, const std::string& sceneFolder)
{
    scene.setNames(local, nullptr);
    scene.folder = internName(sceneFolder.c_str());
    scene.isGameplay = true;
    scene.loadLayout();
    scene.setup();
    scene.tick();
}
