// An engine over a scratch data folder whose contents are ProbeContents:
// real HoContents that write down each start-up step with the engine's load
// percentage at that moment.
#pragma once

#include "Core/EArchiveResourceLoader.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/HoScene.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace contenttest {

class ProbeContent : public HoContent {
public:
    using HoContent::HoContent;
    // The tick's sound step, for the music tests.
    using HoContent::updateSounds;
    // The tick's hover-sound step.
    using HoContent::updateLiveSoundVolumes;

    struct Record {
        StartupStep step;
        float percentage;
    };
    std::vector<Record> steps;

    float percentageAt(StartupStep step) const
    {
        for (const Record& record : steps) {
            if (record.step == step)
                return record.percentage;
        }
        return -1.0f;
    }

protected:
    void onStartupStep(StartupStep step) override
    {
        steps.push_back({step, engine() != nullptr ? engine()->loadPercentage() : -1.0f});
    }
};

class ContentFixture : public testing::Test {
protected:
    void SetUp() override
    {
        HoContent::setFactory([](Strova* engine, const char* folder, const char* name) {
            return std::make_unique<ProbeContent>(engine, folder, name);
        });
    }
    void TearDown() override
    {
        engine.reset();
        game.reset();
        HoContent::setFactory({});
        EArchiveResourceLoader::deleteInstance();
    }

    void write(const std::string& name, const std::string& text) { fixtures::writeFile(folder / name, text); }

    // Writes the lists (content.cfg names "main" and any extra lines), then
    // makes the game and the engine and loads it, which starts "main".
    ProbeContent* start(const std::string& sceneList, const std::string& gameConfig = "",
                        const std::string& extraContents = "")
    {
        write("data/content.cfg", "main=main\n" + extraContents);
        write("data/game.cfg", gameConfig);
        write("data/main/scenes.cfg", sceneList);
        game = std::make_unique<HoGame>();
        game->setStatePath(folder / "state");
        engine = std::make_unique<Strova>(game.get());
        engine->load();
        return static_cast<ProbeContent*>(engine->currentContent());
    }

    // Global names of the registry, in order.
    static std::vector<std::string> registry(const HoContent& content)
    {
        std::vector<std::string> names;
        for (HoScene* scene : content.scenes())
            names.push_back(scene->name);
        return names;
    }

    fixtures::DataFolder folder;
    std::unique_ptr<HoGame> game;
    std::unique_ptr<Strova> engine;
};

} // namespace contenttest
