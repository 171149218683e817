// Scenes drawn through the real scene drawing into the 128 x 128 test window,
// the scenes' logical screen made the same size so scene units are window
// pixels. A test writes its pictures under "scenes/t/" in the scratch data
// folder and loads the scene "scenes/t/t.scene" from records. Runs under Xvfb.
#pragma once

#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Kit/KBatch.h"
#include "Kit/KDrawingFixture.h"
#include "SceneObjects/HoParticlePicture.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoSceneDraw.h"
#include "SceneWorld.h"
#include "Script/HoScriptContext.h"
#include "Support/PictureFiles.h"
#include "Support/SceneScriptRun.h"

#include <memory>
#include <string>

// Emitters held by elements draw through their instance while it lives, as
// the engine's scripting installs it; the scene library alone draws none.
class ParticleDrawingScope {
public:
    ParticleDrawingScope() : previous_(sceneDrawHooks().renderParticles)
    {
        installParticlePictures();
        sceneDrawHooks().renderParticles = [](HoParticleSystemInstance* instance, float alpha) {
            instance->render(alpha, false);
        };
    }
    ~ParticleDrawingScope() { sceneDrawHooks().renderParticles = previous_; }
    ParticleDrawingScope(const ParticleDrawingScope&) = delete;
    ParticleDrawingScope& operator=(const ParticleDrawingScope&) = delete;

private:
    void (*previous_)(HoParticleSystemInstance*, float);
};

class SceneDrawingTest : public KDrawingTest {
protected:
    void SetUp() override
    {
        KDrawingTest::SetUp();
        screenMetrics() = HoScreenMetrics{kSize, kSize, kSize / 2, kSize / 2, kSize, 0, 0};
    }

    void TearDown() override
    {
        if (scene)
            scene->unloadResources();
        scene.reset();
        screenMetrics() = HoScreenMetrics();
        KDrawingTest::TearDown();
    }

    // Loads, sets up, ticks and holds the pictures of a gameplay scene of
    // these records, in place of the one loaded before.
    HoScene& load(const std::string& records)
    {
        if (scene)
            scene->unloadResources();
        pictures::writeBytes("scenes/t/t.scene", records);
        scene = std::make_unique<HoScene>(nullptr);
        startGameplayScene(*scene, "t", "scenes/t");
        scene->loadResources();
        return *scene;
    }

    // Clears the window and draws the scene into it.
    void drawScene(float alpha = 1.0f)
    {
        window->setWorldView(0, 0, 0, 1, true);
        scene->render(alpha);
        HoTextureBatch::flush();
    }

    // Parses "on go { commands }" into the scene's script and runs that block.
    void runScript(const std::string& commands) { runInScene(scene.get(), commands); }

    SceneWorld world;
    pictures::ScratchDataFolder folder;
    Strova engine{nullptr};
    KBatch batch;
    HoTextureBatchScope batchScope{&batch};
    HoSceneWindowScope windowScope{window.get()};
    std::unique_ptr<HoScene> scene;
};
