// A content with a scene registry, for tests of scene trees and their
// scripts: scenes are registered with a started content (which owns them),
// their files live in the scratch folder under "scenes/<global name>", and
// one call runs the content's tick with the scripts of every loaded scene
// live, the global scene first.
#pragma once

#include "SceneWorld.h"

#include "Gameplay/HoContent.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptClosure.h"
#include "Script/HoScriptContext.h"
#include "Support/FixtureTickContent.h"

#include <string>
#include <vector>

class ContentWorld : public SceneWorld {
public:
    ContentWorld() : content(nullptr, internName("main"), internName("main"))
    {
        registerMainCommandTable();
        content.liveScripts = [this](std::vector<HoScriptContext*>& live) { loadedScripts(live); };
        content.setLazyLoad(true);
        content.startup();
    }

    // Registers scene as local below parent, its files in its own folder.
    template <typename Scene = HoScene>
    Scene* add(const char* local, HoScene* parent = nullptr, bool lazy = true)
    {
        auto* scene = new Scene(&content);
        scene->setNames(local, parent);
        scene->folder = internName(path("scenes/" + std::string(scene->name)).c_str());
        scene->lazy = lazy;
        content.registerScene(scene);
        return scene;
    }
    // The global scene "game", whose script holds the "##" variables.
    HoScene* addGlobal(const std::string& scriptText = "")
    {
        HoScene* game = add("game");
        content.setGlobalScene(game);
        files(game, "", scriptText);
        return game;
    }

    // Writes the scene file and script of scene.
    void files(HoScene* scene, const std::string& sceneText, const std::string& scriptText)
    {
        std::string base = "scenes/" + std::string(scene->name) + "/" + scene->localName;
        write(base + ".scene", sceneText);
        write(base + ".script", scriptText);
    }

    // Ticks of the content, with the scripts of every loaded scene live.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            content.tick();
            // The end of a frame: the lifetime check, then the limbo goes.
            content.endFrame();
        }
    }

    // A number of the global script (-1 when it is not a number).
    float global(const char* variableName)
    {
        HoScriptVariable* variable = content.globalScene()->script->getVariable(variableName);
        return variable->value->numberOr(-1.0f);
    }

    // The block of the first `on <signal>` command of the scene's script.
    static HoScriptBlock* onBlock(HoScene* scene, const char* signalName)
    {
        for (HoScriptCommand* command : *scene->script->topBlock) {
            EValue* signal = command->parameter(0);
            if (std::string(command->description->name) == "on" && signal != nullptr &&
                signal->getSignal() != nullptr && std::string(signal->getSignal()->name) == signalName)
                return command->parameter(1)->getBlock();
        }
        return nullptr;
    }

    // A closure that runs the `on <signal>` block of scene's script later.
    static HoScriptClosure* closureOf(HoScene* scene, const char* signalName)
    {
        auto* closure = new HoScriptClosure();
        closure->context = scene->script;
        closure->block = onBlock(scene, signalName);
        return closure;
    }

    FixtureTickContent<> content;

private:
    void loadedScripts(std::vector<HoScriptContext*>& live) const
    {
        if (HoScene* global = content.globalScene(); global != nullptr && global->loaded && global->script)
            live.push_back(global->script);
        for (HoScene* scene : content.scenes()) {
            if (scene != content.globalScene() && (!scene->lazy || scene->loaded) && scene->script != nullptr)
                live.push_back(scene->script);
        }
    }
};
