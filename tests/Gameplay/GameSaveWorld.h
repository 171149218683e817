// A content "se" (or any name) with a game scene, a gameplay room, an
// overlay scene and two inventory items, whose game state a test changes,
// saves and loads into a second world built the same way.
#pragma once

#include "ContentGlobalsWorld.h"

#include "Gameplay/HoInventoryItem.h"
#include "Saves/HoSaveStream.h"
#include "Script/HoScriptVariable.h"
#include "Support/ListedValue.h"

#include <filesystem>
#include <string>

class GameSaveContent : public HoContent {
public:
    using HoContent::HoContent;
    using HoContent::startSaveWriter;
    using HoContent::tickAutosave;
    using HoContent::finishPickingAnimations;
    using HoContent::updatePickingAnimations;
    using HoContent::dropHeldElement;
    using HoContent::handleMiss;
    void setBusy(bool busy) { isBusy_ = busy; }
};

// Each world's game installs a name table of its own and removes it as it
// goes: the table of the world made before comes back then.
struct KeepNameTable {
    KeepNameTable() : previous(HoNameTable::current()) {}
    ~KeepNameTable() { HoNameTable::install(previous); }
    HoNameTable* previous;
};

struct GameSaveWorld : KeepNameTable, ContentGlobalsWorld {
    // withRoom false leaves the room scene out (a scene the game lost);
    // hallText and hallScript are the hall's scene file and script,
    // gameScript the game scene's.
    explicit GameSaveWorld(const std::string& settings = "", const char* contentName = "se", bool withRoom = true,
                           bool withCoin = true, const std::string& hallText = "", const std::string& hallScript = "",
                           const std::string& gameScript = "")
        : ContentGlobalsWorld(settings)
    {
        content = std::make_unique<GameSaveContent>(engine.get(), internName(contentName), internName(contentName));
        addGame(gameScript);
        if (withRoom) {
            room = add("room");
            room->isGameplay = true;
        }
        hall = add("hall", hallText, hallScript);
        hall->isGameplay = true;
        start();
        for (const char* itemName : {"key", "coin"}) {
            if (!withCoin && std::string(itemName) == "coin")
                continue;
            auto* item = new HoInventoryItem(internName(itemName), content.get());
            content->items().add(item);
        }
        profileName.setText(internName("Anna"));
        content->profileSlot(1).name = &profileName;
        variable("##profile_index")->value->setNumber(1);
        content->setMainScene(hall);
        content->setActiveScene(hall);
    }

    GameSaveContent& saves() { return static_cast<GameSaveContent&>(*content); }
    HoInventoryItem* item(const char* itemName) { return content->findInventoryItem(internName(itemName)); }
    // A saved variable of a scene.
    EValue& value(HoScene* scene, const char* name) { return *scene->script->getVariable(name)->value; }
    std::string state(const std::string& file = "") const { return game->statePath() + "/" + file; }
    // Saves and loads in the state folder of other.
    void useStateOf(const GameSaveWorld& other) { game->setStatePath(other.game->statePath()); }

    // The state the tests change and look for.
    void change(int coins)
    {
        value(hall, "#coins").setNumber(static_cast<float>(coins));
        if (room != nullptr)
            value(room, "#lamp").setNumber(static_cast<float>(coins * 2));
        HoInventoryItem* key = item("key");
        key->totalCountValue.setNumber(1);
        key->maxCountValue.setNumber(1);
        key->countValue.setNumber(static_cast<float>(coins));
        if (content->barItems().count == 0)
            content->addToInventoryBar(key);
        hall->changedForSaving = true;
        if (room != nullptr)
            room->changedForSaving = true;
    }
    float coins() { return value(hall, "#coins").numberOr(-1); }

    ListedValue profileName;
    HoScene* room = nullptr;
    HoScene* hall = nullptr;
};

// The files under folder, relative, sorted ("damaged/<stamp>/x" as
// "damaged/x").
inline std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder))
        return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::string name = std::filesystem::relative(entry.path(), folder).string();
        if (name.rfind("damaged/", 0) == 0)
            name = "damaged/" + entry.path().filename().string();
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}
