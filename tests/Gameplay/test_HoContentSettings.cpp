// The game's settings as the engine, the content and its scenes read them: a
// word where a number belongs (for a switch, a word that says neither on nor
// off) gives the setting's default and is told once, with the file and the
// line, however often the setting is read.
#include "ContentFixture.h"

#include "Gameplay/HoInventoryItem.h"
#include "SceneObjects/HoSceneCamera.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"
#include "Support/MessageCatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

class HoContentSettings : public contenttest::ContentFixture {};

} // namespace

TEST_F(HoContentSettings, WordsWhereNumbersBelongGiveTheDefaultAndAreToldOnce)
{
    MessageCatcher catcher;
    write("data/lazyLoadedScenes.cfg", "harbour=perhaps\n");
    write("data/main/data/inventory/inventory.cfg", "lamp\nkey\n");
    write("data/main/data/inventory/inventory_num.cfg", "lamp=2\nkey=three\n");
    HoContent* content = start("../../data/scenes/harbour/harbour\n",
                                  "lazy_load=1\n"
                                  "localization.charset=latin\n"
                                  "ho.color.normal_r=red\n"
                                  "textures.atlas=maybe\n"
                                  "hud.msg.fade_time=slow\n"
                                  "hud.inventory.font=big\n"
                                  "mini.scenes.background_a=dark\n"
                                  "camera.force_old_logic=sometimes\n");
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->items().count, 2);

    // Each setting is read at least twice.
    content->showHudMessage("first", 600, 0);
    content->showHudMessage("second", 600, 0);
    std::unique_ptr<HoScene> scenes[2] = {std::make_unique<HoScene>(content), std::make_unique<HoScene>(content)};
    for (auto& scene : scenes)
        scene->setup();

    struct Case {
        const char* told;
        std::function<float()> reading;  // null: the default shows nowhere a test can see
        float fallback;
    };
    const Case cases[] = {
        {"Configuration data/game.cfg, line 2: localization.charset=latin is not a number; 0 is used",
         [&] { return float(engine->characterSetSetting()); }, 0},
        {"Configuration data/game.cfg, line 3: ho.color.normal_r=red is not a number; 255 is used",
         [&] { return engine->hoListColour(Strova::kHoColourNormal).r; }, 1},
        {"Configuration data/game.cfg, line 4: textures.atlas=maybe is not a whole number or a switch word; 1 is used",
         [&] { return float(engine->atlasEnabled()); }, 1},
        {"Configuration data/game.cfg, line 5: hud.msg.fade_time=slow is not a number; 0.5 is used",
         [&] { return float(content->hudMessage().fade); }, 50},
        {"Configuration data/game.cfg, line 6: hud.inventory.font=big is not a number; 0 is used", nullptr, 0},
        {"Configuration data/game.cfg, line 7: mini.scenes.background_a=dark is not a number; 0.75 is used",
         [&] { return scenes[1]->script->getVariable("#e_background_a")->value->number; }, 0.75f},
        {"Configuration data/game.cfg, line 8: camera.force_old_logic=sometimes is not a whole number or a switch word; "
         "0 is used",
         [&] { return float(scenes[1]->camera->usesElementLogic()); }, 0},
        // Lazy either way here: lazy_load makes every scene lazy.
        {"Configuration data/lazyLoadedScenes.cfg, line 1: harbour=perhaps is not a whole number or a switch word; 0 is used",
         nullptr, 0},
        {"Configuration data/main/data/inventory/inventory_num.cfg, line 2: key=three is not a number; 1 is used",
         [&] { return float(content->items().items[1]->totalCount()); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        EXPECT_EQ(std::count(catcher.messages.begin(), catcher.messages.end(), c.told), 1) << catcher.allMessages();
        if (c.reading) {
            EXPECT_FLOAT_EQ(c.reading(), c.fallback);
        }
    }
    EXPECT_EQ(content->items().items[0]->totalCount(), 2) << "a number beside the word stands";
}

// The tooltips draw only once the pointer rests on something: their settings
// are read as the game starts all the same, so a mistake in one is told then,
// like any other, and once.
TEST_F(HoContentSettings, TooltipSettingsOfTheWrongTypeAreToldAtTheStart)
{
    MessageCatcher catcher;
    HoContent* content = start("", "tooltip.plane.height=tall\n"
                                    "tooltip.portal.custom.color=1\n"
                                    "tooltip.portal.plane.alpha=half\n"
                                    "pointer.tooltip.offset_y=low\n"
                                    "item_tooltip.visible=maybe\n"
                                    "item_tooltip.plane.show_time=soon\n");
    ASSERT_NE(content, nullptr);
    for (const char* told : {"Configuration data/game.cfg, line 1: tooltip.plane.height=tall is not a number; 22 is used",
                             "Configuration data/game.cfg, line 3: tooltip.portal.plane.alpha=half is not a number; 1 "
                             "is used",
                             "Configuration data/game.cfg, line 4: pointer.tooltip.offset_y=low is not a number; 20 is "
                             "used",
                             "Configuration data/game.cfg, line 5: item_tooltip.visible=maybe is not a number or a switch "
                             "word; 0 is used",
                             "Configuration data/game.cfg, line 6: item_tooltip.plane.show_time=soon is not a number; 2 "
                             "is used"})
        EXPECT_EQ(std::count(catcher.messages.begin(), catcher.messages.end(), told), 1) << told << "\n"
                                                                                           << catcher.allMessages();
}
