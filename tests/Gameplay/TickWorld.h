// A content for tests of its tick: it writes down the steps each tick runs
// and the video pauses and resumes, its scenes write down the scene
// operations they receive, and the world around it has a name table, the
// scene seam, the main command table and, when asked, an engine over a
// scratch data folder (its "data/game.cfg" given by the test).
#pragma once

#include "SceneObjects/SceneWorld.h"

#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/ERenderable.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptContext.h"
#include "Support/PictureFiles.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A scene that notes the scene operations of the content's passes.
class RecordingScene : public HoScene {
public:
    RecordingScene(HoContent* content, std::vector<std::string>* log) : HoScene(content), log_(log) {}
    void tick() override
    {
        note("tick");
        // A scene's own first tick applies its animations too; only the
        // content's calls are noted.
        inTick_ = true;
        HoScene::tick();
        inTick_ = false;
    }
    void applyAllAnimations() override
    {
        if (!inTick_)
            note("applyAllAnimations");
        HoScene::applyAllAnimations();
    }

private:
    void note(const char* what)
    {
        if (log_ != nullptr)
            log_->push_back(std::string(localName) + " " + what);
    }
    std::vector<std::string>* log_;
    bool inTick_ = false;
};

class TickContent : public HoContent {
public:
    using HoContent::HoContent;
    using HoContent::handleScrollArrows;

    // What a tick did, in order: its steps, and the scene operations of
    // the RecordingScenes made with this log.
    std::vector<std::string> log;
    std::vector<std::string> videos;  // "pause <scene>", "resume <scene>"

    std::vector<HoScriptContext*> activeScripts() const
    {
        std::vector<HoScriptContext*> scripts;
        collectActiveScripts(scripts);
        return scripts;
    }
    std::vector<HoScene*> liveElementScenes() const
    {
        std::vector<HoScene*> scenes;
        collectLiveElementScenes(scenes);
        return scenes;
    }
    void setTransitionTargetScene(HoScene* scene) { transitionTarget_ = scene; }
    void setPunishmentTime(int ticks) { punishmentTime_ = ticks; }

    // Each step notes its name, then runs as the content runs it.
#define TICK_WORLD_STEP(name)                                                                                          \
    void name() override                                                                                               \
    {                                                                                                                  \
        log.push_back(#name);                                                                                          \
        HoContent::name();                                                                                             \
    }
    TICK_WORLD_STEP(updateVideoClips)
    TICK_WORLD_STEP(updateTransition)
    TICK_WORLD_STEP(updateMiniScenes)
    TICK_WORLD_STEP(updateActiveScene)
    TICK_WORLD_STEP(preTickLiveElements)
    TICK_WORLD_STEP(handleInput)
    TICK_WORLD_STEP(runScriptPasses)
    TICK_WORLD_STEP(handleMiss)
    TICK_WORLD_STEP(updateEffects)
    TICK_WORLD_STEP(tickLiveScenes)
    TICK_WORLD_STEP(updateInventoryScroll)
    TICK_WORLD_STEP(updatePointerLights)
    TICK_WORLD_STEP(updateLiveSoundVolumes)
    TICK_WORLD_STEP(updateSounds)
    TICK_WORLD_STEP(handleMouseWheel)
    TICK_WORLD_STEP(tickTickables)
    TICK_WORLD_STEP(endInputEdges)
    TICK_WORLD_STEP(releaseFinishedSounds)
    TICK_WORLD_STEP(tickAutosave)
#undef TICK_WORLD_STEP

protected:
    void pauseSceneVideos(HoScene* scene) override { videos.push_back(std::string("pause ") + scene->name); }
    void resumeSceneVideos(HoScene* scene) override { videos.push_back(std::string("resume ") + scene->name); }
};

// Runs an action inside every tick, in the content's tickables step: after
// the input step, the scripts and the scenes.
class TickAction : public ETickable {
public:
    explicit TickAction(std::function<void()> action) : action_(std::move(action)) {}
    void tick() override { action_(); }

private:
    std::function<void()> action_;
};

// The engine part: a scratch data folder as the working directory with the
// given "data/game.cfg", and the engine object reading it.
struct TickEngine {
    explicit TickEngine(const std::string& gameSettings)
    {
        pictures::writeBytes("data/game.cfg", gameSettings);
        engine = std::make_unique<Strova>(nullptr);
    }
    pictures::ScratchDataFolder folder;
    std::unique_ptr<Strova> engine;
};

class TickWorld : public SceneWorld {
public:
    // Without settings the content has no engine.
    explicit TickWorld(const char* gameSettings = nullptr)
        : engineParts(gameSettings != nullptr ? std::make_unique<TickEngine>(gameSettings) : nullptr),
          content(engineParts ? engineParts->engine.get() : nullptr, internName("main"), internName("main"))
    {
        registerMainCommandTable();
        content.startup();
    }

    Strova* engine() { return engineParts ? engineParts->engine.get() : nullptr; }

    // A recording scene registered with the content (which owns it).
    RecordingScene* add(const char* local, bool lazy = false)
    {
        auto* scene = new RecordingScene(&content, &content.log);
        scene->setNames(local, nullptr);
        scene->folder = internName(path("scenes/" + std::string(local)).c_str());
        scene->lazy = lazy;
        content.registerScene(scene);
        content.keepSystemScenes();
        return scene;
    }
    // The game scene with a script, loaded.
    HoScene* addGlobal(const std::string& scriptText)
    {
        HoScene* game = add("game", true);
        content.setGlobalScene(game);
        files(game, "", scriptText);
        game->load();
        return game;
    }
    void files(HoScene* scene, const std::string& sceneText, const std::string& scriptText)
    {
        std::string base = "scenes/" + std::string(scene->name) + "/" + scene->localName;
        write(base + ".scene", sceneText);
        write(base + ".script", scriptText);
    }
    // A variable of the game scene's script, made when missing.
    EValue* global(const char* name) { return content.globalScene()->script->getVariable(name)->value; }
    // The texts scripts printed since the last call.
    std::vector<std::string> takePrinted()
    {
        std::vector<std::string> printed;
        printed.swap(messages);
        return printed;
    }

    std::unique_ptr<TickEngine> engineParts;
    TickContent content;
};
