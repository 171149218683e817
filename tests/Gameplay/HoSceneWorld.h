// A started engine whose content holds one hidden-object scene "ho_desk"
// (scene file and script written by the test), over the special-scene world
// of the minigame tests: font 1 is the tiny test font, hook messages are
// caught. Both random generators are seeded.
#pragma once

#include "MiniGames/SpecialSceneWorld.h"

#include "Core/HoNameTable.h"
#include "Gameplay/HoSceneHo.h"
#include "Kit/Base/KRandom.h"
#include "SceneObjects/ESceneElement.h"
#include "Script/HoScriptVariable.h"

#include <string>
#include <utility>
#include <vector>

namespace hotest {

// "O name" with a size and a position, visible.
inline std::string element(const std::string& name, float x = 100, float y = 100, float size = 40)
{
    const std::string s = std::to_string(static_cast<int>(size));
    return "O " + name + "\nW " + s + "\nH " + s + "\nX 1\nK 0 " + std::to_string(static_cast<int>(x)) +
           "\nY 1\nK 0 " + std::to_string(static_cast<int>(y)) + "\n";
}

// Elements "ho_o01" .. "ho_oNN" in a row.
inline std::string objects(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "ho_o%02d", i);
        text += element(name, 50.0f * static_cast<float>(i), 100);
    }
    return text;
}

// The simple localization form.
inline std::string localization(const std::vector<std::pair<std::string, std::string>>& texts)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<LOCALIZATION>";
    for (const auto& [key, value] : texts)
        xml += "<TEXT><TEXT_KEY>" + key + "</TEXT_KEY><TEXT_VALUE>" + value + "</TEXT_VALUE></TEXT>";
    return xml + "</LOCALIZATION>\n";
}

struct HoWorld : SpecialSceneWorld {
    explicit HoWorld(const std::string& sceneText, const std::string& scriptText = "",
                     const std::vector<std::pair<std::string, std::string>>& extraFiles = {}, uint32_t seed = 1)
        : SpecialSceneWorld({{"ho_desk", "plain", sceneText, scriptText}}, extraFiles)
    {
        KRandom::mersenneSeed(seed);
        KRandom::crtSeed(seed);
        desk = scene<HoSceneHo>("ho_desk");
    }

    ESceneElement* find(const char* name) const { return desk->findElement(internName(name)); }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            desk->tick();
            // The end of a frame: the lifetime check, then the limbo goes.
            desk->content->endFrame();
        }
    }
    // The item names in list order, joined by spaces.
    std::string itemNames() const
    {
        std::string names;
        for (const HoSceneHOItem* item : desk->items)
            names += (names.empty() ? "" : " ") + std::string(item->name);
        return names;
    }
    float number(const char* variableName) const { return SpecialSceneWorld::number(desk, variableName); }
    // Finds the element as a click does, then ticks until its disappear
    // animation and strike-out are over.
    void findAndSettle(const char* name, int settleTicks = 200)
    {
        find(name)->pick();
        ticks(settleTicks);
    }

    HoSceneHo* desk = nullptr;
};

} // namespace hotest
