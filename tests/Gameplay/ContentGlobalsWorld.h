// A game and an engine over a scratch data folder, and a content whose scenes
// the test writes (files under "data/scenes/<name>/") and loads the way the
// content's start-up does: scripts, layout and setup first, then the script
// globals, then compile and initialisation.
#pragma once

#include "Core/EArchiveResourceLoader.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Game/StrovaScripting.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptContext.h"
#include "Support/ArchiveFixtures.h"
#include "Support/MessageCatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The messages that reached the engine's hook are the world's messages.
class ContentGlobalsWorld : public MessageCatcher {
public:
    // Starts the game and engine with this "data/game.cfg" and localization
    // table ("key=text" pairs in the simple XML form).
    explicit ContentGlobalsWorld(const std::string& gameSettings = "",
                                 const std::vector<std::pair<std::string, std::string>>& texts = {})
    {
        fixtures::writeFile(folder / "data/game.cfg", gameSettings);
        std::string table = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LOCALIZATION>\n";
        for (const auto& [key, text] : texts)
            table += "<TEXT><TEXT_KEY>" + key + "</TEXT_KEY><TEXT_VALUE>" + text + "</TEXT_VALUE></TEXT>\n";
        fixtures::writeFile(folder / "data/texts/Localization.xml", table + "</LOCALIZATION>\n");

        game = std::make_unique<HoGame>();
        game->setStatePath(folder / "state");
        registerMainCommandTable();
        installSceneScripting();
        engine = std::make_unique<Strova>(game.get());
        engine->loadLocalization();
        content = std::make_unique<HoContent>(engine.get(), internName("main"), internName("main"));
    }
    ~ContentGlobalsWorld()
    {
        content.reset();
        engine.reset();
        game.reset();
        EArchiveResourceLoader::deleteInstance();
    }

    // A scene of the content with its scene file and script.
    HoScene* add(const char* name, const std::string& sceneText = "", const std::string& scriptText = "")
    {
        auto* scene = new HoScene(content.get());
        scene->setNames(name, nullptr);
        std::string sceneFolder = std::string("data/scenes/") + name;
        scene->folder = internName(sceneFolder.c_str());
        fixtures::writeFile(folder / (sceneFolder + "/" + name + ".scene"), sceneText);
        fixtures::writeFile(folder / (sceneFolder + "/" + name + ".script"), scriptText);
        content->registerScene(scene);
        return scene;
    }
    HoScene* addGame(const std::string& scriptText = "")
    {
        HoScene* scene = add("game", "", scriptText);
        content->setGlobalScene(scene);
        return scene;
    }

    // The start-up's order around the globals.
    void start()
    {
        for (HoScene* scene : content->scenes()) {
            scene->script->loadSceneScripts();
            scene->loadLayout();
        }
        for (HoScene* scene : content->scenes())
            scene->setup();
        content->bindScriptGlobals();
        for (HoScene* scene : content->scenes())
            scene->script->compile();
        for (HoScene* scene : content->scenes())
            scene->script->runInitialization();
        content->publishLocalizedTexts();
    }

    HoScriptContext* globalScript() const { return content->globalScene()->script; }
    HoScriptVariable* variable(const char* name) const { return globalScript()->findVariable(name); }

    fixtures::DataFolder folder;
    std::unique_ptr<HoGame> game;
    std::unique_ptr<Strova> engine;
    std::unique_ptr<HoContent> content;
};
