// The engine started over a scratch data folder whose content "main" holds
// one plain scene "home" (the start) and the scenes a test writes: scene
// file and script in "data/scenes/extras/<name>/", the class named in
// data/templates.cfg. Font 1 is the tiny test font (lines 10 high). Hook
// messages are caught.
#pragma once

#include "Core/EArchiveResourceLoader.h"
#include "Core/HoMessages.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"
#include "Support/ArchiveFixtures.h"
#include "Support/FontFixtures.h"
#include "Support/SceneScriptRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SpecialScene {
    std::string name;
    std::string className;
    std::string sceneText;
    std::string scriptText;
};

class SpecialSceneWorld {
public:
    // Writes the data folder (extraFiles: more files, path and bytes; then
    // prepare runs in the data folder) and starts the engine.
    explicit SpecialSceneWorld(const std::vector<SpecialScene>& scenes,
                               const std::vector<std::pair<std::string, std::string>>& extraFiles = {},
                               const std::function<void()>& prepare = {})
    {
        fixtures::writeFile(folder / "data/game.cfg",
                            "startup=home\nlocalization.charset=1\ntextures.atlas_format=png\nhud.inventory.font=1\n");
        fixtures::writeFile(folder / "data/content.cfg", "main=main\n");
        fixtures::writeFile(folder / "data/texts/fonts.cfg", "Main\n");
        fontfixture::writeFont(folder.path(), 1);
        std::string registry = "data/scenes/home/home\n";
        std::string templates;
        fixtures::writeFile(folder / "data/scenes/home/home.scene", "");
        fixtures::writeFile(folder / "data/scenes/home/home.script", "");
        for (const SpecialScene& scene : scenes) {
            const std::string base = "data/scenes/extras/" + scene.name + "/" + scene.name;
            registry += base + "\n";
            templates += scene.name + "=" + scene.className + "\n";
            fixtures::writeFile(folder / (base + ".scene"), scene.sceneText);
            fixtures::writeFile(folder / (base + ".script"), scene.scriptText);
        }
        fixtures::writeFile(folder / "data/main/scenes.cfg", registry);
        fixtures::writeFile(folder / "data/templates.cfg", templates);
        for (const auto& [path, bytes] : extraFiles)
            fixtures::writeFile(folder / path, bytes);
        if (prepare)
            prepare();

        game = std::make_unique<HoGame>();
        game->setStatePath(folder / "state");
        engine = std::make_unique<Strova>(game.get());
        engine->load();
        content = engine->currentContent();
    }
    ~SpecialSceneWorld()
    {
        engine.reset();
        game.reset();
        EArchiveResourceLoader::deleteInstance();
    }

    template <typename Scene>
    Scene* scene(const char* name)
    {
        return content != nullptr ? dynamic_cast<Scene*>(content->findScene(name)) : nullptr;
    }

    // Runs script commands in the scene's script context.
    static void run(HoScene* scene, const std::string& commands) { runInScene(scene, commands); }
    // A number of the scene's script, -1 when it is not a number.
    static float number(HoScene* scene, const char* variableName)
    {
        return scene->script->getVariable(variableName)->value->numberOr(-1.0f);
    }
    static std::string text(const EValue& value)
    {
        const char* t = value.getText();
        return t != nullptr ? t : "(none)";
    }

    bool hasMessage(const std::string& part)
    {
        for (const std::string& message : messages)
            if (message.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string allMessages()
    {
        std::string all;
        for (const std::string& message : messages)
            all += message + "\n";
        return all;
    }

    fixtures::DataFolder folder;
    std::vector<std::string> messages;

private:
    static void receive(const char* text, void* self, Strova*)
    {
        static_cast<SpecialSceneWorld*>(self)->messages.emplace_back(text);
    }
    HoMessageHookScope hook_{&SpecialSceneWorld::receive, this};

public:
    std::unique_ptr<HoGame> game;
    std::unique_ptr<Strova> engine;
    HoContent* content = nullptr;
};
