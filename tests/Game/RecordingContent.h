// A content that writes down what the engine does with it, made through
// HoContent's factory, and a fixture that runs an engine over a scratch data
// folder with such contents.
#pragma once

#include "Core/EArchiveResourceLoader.h"
#include "Core/HoMessages.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"
#include "Kit/KMessageBox.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptSignal.h"
#include "Support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace enginetest {

// Lines written by contents, possibly from the switch thread.
class EventLog {
public:
    void add(const std::string& line)
    {
        std::lock_guard lock(lock_);
        lines_.push_back(line);
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(lock_);
        return lines_;
    }
    void clear()
    {
        std::lock_guard lock(lock_);
        lines_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

class RecordingContent : public HoContent {
public:
    // What a test may hook into the content's start-up and ticks.
    struct Hooks {
        std::function<void(RecordingContent&)> onConstruct;
        std::function<void(RecordingContent&)> onStartup;
        std::function<void(RecordingContent&)> onTick;
        std::function<void(RecordingContent&)> onDestroy;  // before the content's own destructor
        std::function<void(RecordingContent&)> onReloadProfiles;
    };

    RecordingContent(Strova* engine, const char* folder, const char* name, EventLog& log, const Hooks& hooks)
        : HoContent(engine, folder, name), log_(log), hooks_(hooks)
    {
        harbour_->setNames("harbour", nullptr);
        log_.add(std::string("construct ") + name + " from " + folder);
        if (hooks_.onConstruct)
            hooks_.onConstruct(*this);
    }
    ~RecordingContent() override
    {
        log_.add(std::string("destroy ") + name());
        if (hooks_.onDestroy)
            hooks_.onDestroy(*this);
        // The scenes below are this object's own and die before the content's
        // destructor runs, so the content must not see them as its scenes.
        setMainSceneField(nullptr);
        setActiveScene(nullptr);
        // What the content's scripts keep of them (the published active
        // scene) goes with them.
        HoGoing going;
        going.addObject(harbour_.get());
        going.addObject(active_.get());
        sweepReferencesInto(going);
    }

    void startup() override
    {
        startupThread = std::this_thread::get_id();
        log_.add(std::string("startup ") + name());
        if (hooks_.onStartup)
            hooks_.onStartup(*this);
        HoContent::startup();
    }
    void tick() override
    {
        // The tick's script passes consume the signal; note it first.
        if (active_ && active_->script->getSignal("content_loaded")->fireNext)
            contentLoadedSeen_ = true;
        HoContent::tick();
        if (hooks_.onTick)
            hooks_.onTick(*this);
    }
    // The one scene the content knows: "harbour".
    HoScene* findScene(const char* name) const override
    {
        return name != nullptr && std::string(name) == "harbour" ? harbour_.get() : nullptr;
    }
    void gotoScene(HoScene* scene, ESceneElement*) override
    {
        log_.add(std::string("goto ") + (scene == nullptr ? "none" : scene == harbour_.get() ? "harbour" : "?"));
    }
    void reloadProfilesList() override
    {
        log_.add(std::string("profiles ") + name());
        if (hooks_.onReloadProfiles)
            hooks_.onReloadProfiles(*this);
    }

    // Gives the content an active scene with a script of its own, where the
    // engine's signals and the loading percentage land. It is the main
    // scene, so every tick keeps it active.
    HoScene* makeActiveScene()
    {
        active_ = std::make_unique<HoScene>(this);
        setMainSceneField(active_.get());
        setActiveScene(active_.get());
        return active_.get();
    }
    // Raised and not yet taken back by clearContentLoaded, whether or not a
    // tick has passed it to the script since.
    bool contentLoadedFired() const
    {
        return active_ && (contentLoadedSeen_ || active_->script->getSignal("content_loaded")->fireNext);
    }
    void clearContentLoaded()
    {
        active_->script->getSignal("content_loaded")->fireNext = false;
        contentLoadedSeen_ = false;
    }

    std::thread::id startupThread;

private:
    EventLog& log_;
    Hooks hooks_;
    std::unique_ptr<HoScene> harbour_ = std::make_unique<HoScene>(this);
    std::unique_ptr<HoScene> active_;
    bool contentLoadedSeen_ = false;
};

// Runs the block of the scene's `on <signal>` command.
inline void run(HoScene* scene, const char* signalName)
{
    for (HoScriptCommand* command : *scene->script->topBlock) {
        HoScriptSignal* signal = command->parameter(0) != nullptr ? command->parameter(0)->getSignal() : nullptr;
        if (signal != nullptr && std::string(signal->name) == signalName) {
            command->parameter(1)->getBlock()->run(scene->script);
            return;
        }
    }
    FAIL() << "no block for " << signalName;
}

// A scratch data folder, a game object, recording contents, and message
// boxes and hook messages caught instead of shown.
class EngineFixture : public testing::Test {
protected:
    void SetUp() override
    {
        fixtures::writeFile(folder / "data/content.cfg", "main=main\nse=bonus\nce=extras\n");
        game = std::make_unique<HoGame>();
        game->setStatePath(folder / "state");
        HoContent::setFactory([this](Strova* engine, const char* contentFolder, const char* name) {
            return std::make_unique<RecordingContent>(engine, contentFolder, name, events, hooks);
        });
        KMessageBox::setHandler([this](const char* title, const char* text) {
            boxes.push_back(std::string(title) + ": " + text);
        });
        hook = std::make_unique<HoMessageHookScope>(&EngineFixture::receive, this);
    }
    void TearDown() override
    {
        hook.reset();
        KMessageBox::setHandler({});
        HoContent::setFactory({});
        Strova::setRestartSceneName("");
        game.reset();
        EArchiveResourceLoader::deleteInstance();
    }

    static void receive(const char* text, void* self, Strova*)
    {
        auto* fixture = static_cast<EngineFixture*>(self);
        std::lock_guard lock(fixture->messagesLock);
        fixture->messages.push_back(text);
    }
    std::vector<std::string> takeMessages()
    {
        std::lock_guard lock(messagesLock);
        std::vector<std::string> taken;
        taken.swap(messages);
        return taken;
    }

    static RecordingContent* recording(HoContent* content) { return dynamic_cast<RecordingContent*>(content); }

    // Loads the engine and sets it running; its main content.
    static RecordingContent* startMainContent(Strova& engine)
    {
        engine.load();
        engine.setRunning(true);
        return recording(engine.currentContent());
    }

    // Gives the content's active scene the script text and compiles it.
    static HoScene* sceneWithScript(RecordingContent* content, const char* text)
    {
        HoScene* scene = content->makeActiveScene();
        HoScriptContext* script = scene->script;
        script->topBlock = script->newBlock(false);
        script->parseScriptText(text, script->topBlock, "test", false);
        script->compile();
        return scene;
    }

    fixtures::DataFolder folder;
    std::unique_ptr<HoGame> game;
    EventLog events;
    RecordingContent::Hooks hooks;
    std::vector<std::string> boxes;
    std::mutex messagesLock;
    std::vector<std::string> messages;
    std::unique_ptr<HoMessageHookScope> hook;
};

} // namespace enginetest
