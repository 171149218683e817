// The content's start-up: its fixed order, the load percentage it reports,
// the profile binding after the game scene's on_startup, the settings it
// reads, and its kind.
#include "ContentFixture.h"
#include "Support/MessageCatcher.h"

#include "Core/HoNameTable.h"
#include "Gameplay/EContentType.h"
#include "Gameplay/HoContentScripts.h"
#include "Gameplay/HoInventoryItem.h"
#include "SceneObjects/ESceneElement.h"
#include "Script/HoScriptContext.h"

#include <gtest/gtest.h>

#include <algorithm>

using contenttest::ContentFixture;
using contenttest::ProbeContent;
using Step = HoContent::StartupStep;

namespace {

class ContentStartup : public ContentFixture {};

const char* const kTwoScenes = "../../data/scenes/harbour/harbour\n../../data/scenes/harbour/zz_desk/zz_desk\n";

std::vector<Step> stepsOf(const ProbeContent& content)
{
    std::vector<Step> steps;
    for (const ProbeContent::Record& record : content.steps)
        steps.push_back(record.step);
    return steps;
}

} // namespace

TEST_F(ContentStartup, StepsRunInOrderAndTheLoadEndsAtExactly100)
{
    struct Case {
        const char* label;
        const char* sceneList;
        const char* gameConfig;
        float afterScenes;   // script load + scene load + scene init
        float beforePostInit;
    };
    const Case cases[] = {
        {"defaults, two scenes", kTwoScenes, "", 60.0f, 95.0f},
        {"no listed scenes", "", "", 60.0f, 95.0f},
        {"shares from game.cfg", kTwoScenes,
         "load_percentage_script_load=1\nload_percentage_scene_load=2\nload_percentage_scene_init=3\n"
         "load_percentage_script_pre_init=4\nload_percentage_script_init=5\nload_percentage_lock_resources=6\n"
         "load_percentage_scene_post_init=7\n",
         6.0f, 21.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProbeContent* content = start(c.sceneList, c.gameConfig);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(stepsOf(*content),
                  (std::vector<Step>{Step::Pools, Step::SystemScenes, Step::OverclickParticle, Step::InventoryList,
                                     Step::Scenes, Step::ScriptGlobals, Step::ScriptInit, Step::InventoryItems,
                                     Step::ProfilesList, Step::SystemResources, Step::OnStartup,
                                     Step::LocalizedTexts, Step::AfterLayout, Step::ProfileVariables,
                                     Step::PostInit, Step::Settings}));
        EXPECT_NEAR(content->percentageAt(Step::Scenes), c.afterScenes, 1e-3);
        EXPECT_NEAR(content->percentageAt(Step::ProfileVariables), c.beforePostInit, 1e-3);
        EXPECT_EQ(content->percentageAt(Step::PostInit), 100.0f);
        EXPECT_EQ(engine->loadPercentage(), 100.0f);
        EXPECT_TRUE(content->started());
        EXPECT_TRUE(content->systemResourcesLoaded());
        EXPECT_EQ(content->overclickParticle(), nullptr);  // no particles scene
        engine.reset();
        game.reset();
    }
}

TEST_F(ContentStartup, XmlSaveModeStartsTheWriterLast)
{
    ProbeContent* content = start("", "serialization.xml=1\n");
    std::vector<Step> steps = stepsOf(*content);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[steps.size() - 2], Step::SaveWriter);
    EXPECT_EQ(steps.back(), Step::TasksData);
    EXPECT_NE(content->saveWriter(), nullptr);
    EXPECT_TRUE(content->xmlSaves());
}

// on_startup runs before the profile binding, so the profile it selects is
// the one the "&" references land in; an index outside 1..10 binds nothing.
TEST_F(ContentStartup, ProfileReferencesBindToTheSlotOnStartupSelects)
{
    struct Case {
        const char* index;
        int slot;  // 0: nothing bound
    };
    const Case cases[] = {{"3", 3}, {"2.5", 3}, {"10.4", 10}, {"11", 0}, {"0", 0}, {"-2", 0}, {"\"x\"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        write("data/game.script", std::string("fun on_startup { set ##profile_index ") + c.index +
                                      " }\nfun keep { set #&coins 1 }\n");
        ProbeContent* content = start("");
        HoScene* gameScene = content->gameScene();
        ASSERT_NE(gameScene, nullptr);
        const char* coins = lookupName("#&coins");
        auto reference = std::find_if(gameScene->profileReferences.begin(), gameScene->profileReferences.end(),
                                      [coins](const auto& entry) { return entry.first == coins; });
        ASSERT_NE(reference, gameScene->profileReferences.end());
        EXPECT_EQ(content->currentProfileNumber(), c.slot);
        for (int slot = 0; slot < HoProfileSlot::kSlotCount; ++slot) {
            HoScriptVariable* variable = content->profileSlot(slot).variables.find(lookupName("#&coins"));
            EXPECT_EQ(variable != nullptr, slot == c.slot && c.slot != 0) << "slot " << slot;
            if (variable != nullptr) {
                EXPECT_EQ(reference->second->getVariable(), variable);
            }
        }
        if (c.slot == 0) {
            EXPECT_EQ(reference->second->getVariable(), nullptr);
        }
        // The slot names are the game scene's unsaved "##profile_name_NN".
        HoScriptVariable* name = gameScene->script->findVariable("##profile_name_03");
        ASSERT_NE(name, nullptr);
        EXPECT_FALSE(name->saved);
        EXPECT_EQ(content->profileSlot(3).name, name->value);
        engine.reset();
        game.reset();
    }
}

// A content built beside the current one (a switch) that selects a profile
// binds its "&" references to its own slots: the current content's go with
// it, and would be filled from the building thread meanwhile.
TEST_F(ContentStartup, AContentBeingBuiltSelectsAProfileOfItsOwnSlots)
{
    write("data/game.script", "fun on_startup {\n call select_profile 2\n add #&coins 1\n}\n");
    ProbeContent* current = start("");
    ASSERT_EQ(engine->currentContent(), current);
    const char* coins = lookupName("#&coins");
    HoScriptVariable* currentCoins = current->profileSlot(2).variables.find(coins);
    ASSERT_NE(currentCoins, nullptr);
    ASSERT_EQ(currentCoins->value->numberOr(0.0f), 1.0f);

    std::unique_ptr<HoContent> built = HoContent::create(engine.get(), current->folder(), current->name());
    built->startup();
    EXPECT_EQ(currentCoins->value->numberOr(0.0f), 1.0f) << "the current content's slot is left alone";
    EXPECT_EQ(built->profileSlot(2).variables.find(coins)->value->numberOr(0.0f), 1.0f);
    HoScene* gameScene = built->gameScene();
    ASSERT_NE(gameScene, nullptr);
    for (const auto& [name, reference] : gameScene->profileReferences) {
        if (name == coins) {
            EXPECT_EQ(reference->getVariable(), built->profileSlot(2).variables.find(coins));
        }
    }
    built.reset();
}

TEST_F(ContentStartup, ParticleMultiplierIsClampedToZeroToOne)
{
    const std::pair<const char*, float> cases[] = {
        {"", 1.0f}, {"particle_multiplier=2\n", 1.0f}, {"particle_multiplier=-1\n", 0.0f},
        {"particle_multiplier=0.25\n", 0.25f}};
    for (const auto& [config, expected] : cases) {
        SCOPED_TRACE(config);
        ProbeContent* content = start("", config);
        EXPECT_EQ(content->particleMultiplier(), expected);
        engine.reset();
        game.reset();
    }
}

TEST_F(ContentStartup, SettingsOfTheConstructorAndTheirDefaults)
{
    ProbeContent* content = start("", "");
    EXPECT_FALSE(content->lazyLoad());
    EXPECT_FALSE(content->singleScene());
    EXPECT_FALSE(content->xmlSaves());
    EXPECT_EQ(content->numberOfNeighbors(), 1);
    EXPECT_NE(content->unloadHelper(), nullptr);  // an absent file is an empty list
    EXPECT_TRUE(content->mouseEnabled());
    engine.reset();
    game.reset();

    content = start("", "lazy_load=1\nsingle_scene=2\nnumber_of_neighbors=4\ndisable_mouse=1\ncamera_bounce=1\n"
                        "camera_bounce_y_decay=0.5\ncursor_speed=3\n");
    EXPECT_TRUE(content->lazyLoad());
    EXPECT_TRUE(content->singleScene());
    EXPECT_EQ(content->numberOfNeighbors(), 4);
    EXPECT_FALSE(content->mouseEnabled());
    EXPECT_TRUE(content->cameraBounceEnabled());
    EXPECT_EQ(content->cameraBounce().yDecay, 0.5f);
    EXPECT_EQ(content->cursorSpeed(), 3.0f);
    engine.reset();
    game.reset();

    // Switches read as numbers take the words too.
    const std::pair<const char*, bool> mouseCases[] = {
        {"disable_mouse=true\n", false}, {"disable_mouse=off\n", true}, {"disable_mouse=0.5\n", false}};
    for (const auto& [config, mouseEnabled] : mouseCases) {
        content = start("", config);
        EXPECT_EQ(content->mouseEnabled(), mouseEnabled) << config;
        engine.reset();
        game.reset();
    }
}

TEST(ContentKind, FromTheFirst32CharactersOfTheName)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"main", EContentType::kMain}, {"se", EContentType::kSe},      {"ce", EContentType::kCe},
        {"sea", EContentType::kOther}, {"Main", EContentType::kOther}, {"", EContentType::kOther},
    };
    for (const auto& [name, kind] : cases) {
        HoContent content(nullptr, "folder", name);
        EXPECT_EQ(content.contentKind(), kind) << name;
        EXPECT_STREQ(content.contentType()->name, name);
    }
    HoContent unnamed(nullptr, "folder", nullptr);
    EXPECT_EQ(unnamed.contentType(), nullptr);
    EXPECT_EQ(unnamed.contentKind(), EContentType::kOther);

    std::string longName(40, 'n');
    EContentType type(longName.c_str());
    EXPECT_EQ(std::string(type.name), longName.substr(0, 31));
}

// `goto_clean` of the game scene, the HUD or the pointers makes their scripts
// and elements again: what the content took from the old ones (hooks, stored
// values, option globals, profile names, HUD and pointer elements) is taken
// from the new ones, and nothing keeps pointing into the old ones (the next
// ticks write the pointer's position into the new "##pointer_x"; shown under
// AddressSanitizer and by the lifetime check).
TEST_F(ContentStartup, GotoCleanOfAGlobalsSceneBindsTheGlobalsToItsNewScriptAndElements)
{
    for (const char* target : {"game", "hud", "pointers"}) {
        SCOPED_TRACE(target);
        write("data/game.script", std::string("fun on_invalid_use { }\non clean { goto_clean ") +
                                      (std::string(target) == "game" ? "#scene" : target) + " }\n");
        write("data/scenes/hud/hud.scene", "O pickup_back\nO msg_text\n");
        write("data/scenes/hud/hud.script", "init { set #hint_shown 0 }\n");
        write("data/scenes/pointers/pointers.scene", "O pointer_00\n");
        write("data/scenes/pointers/pointers.script", "");
        ProbeContent* content = start("data/scenes/hud/hud\ndata/scenes/pointers/pointers\n");
        HoScene* gameScene = content->globalScene();
        HoScene* hud = content->findScene("hud");
        HoScene* pointers = content->findScene("pointers");
        ASSERT_NE(gameScene, nullptr);
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(pointers, nullptr);
        HoScene* rebuilt = content->findScene(target);
        HoScriptContext* old = rebuilt->script;
        gameScene->script->getSignal("clean")->fireNext = true;
        content->tick();
        content->endFrame();
        ASSERT_NE(rebuilt->script, old);

        HoScriptContext* script = gameScene->script;
        const HoContentGlobals& g = content->globals();
        EXPECT_EQ(g.onInvalidUse, script->getFunction("on_invalid_use"));
        EXPECT_EQ(g.pointerXValue, script->findVariable("##pointer_x")->value);
        EXPECT_EQ(script->findVariable("##music_volume")->value, &game->options().music);
        EXPECT_EQ(content->profileSlot(3).name, script->findVariable("##profile_name_03")->value);
        EXPECT_EQ(g.hintShownValue, hud->script->findVariable("#hint_shown")->value);
        EXPECT_EQ(g.pickupBack, hud->findElement("pickup_back"));
        EXPECT_EQ(g.messageText, hud->findElement("msg_text"));
        EXPECT_EQ(g.pointerElements[0], pointers->findElement("pointer_00"));
        EXPECT_NE(g.pickupBack, nullptr);
        EXPECT_NE(g.pointerElements[0], nullptr);
        for (int i = 0; i < 3; ++i) {
            content->tick();
            content->endFrame();
        }
        engine.reset();
        game.reset();
    }
}

// The items' hover hooks hold the inventory scene's functions: a
// `goto_clean` of that scene binds the ones its old script gave them to the
// new script's functions of the same names (the sweep made them none; the
// call went into the freed script before, shown under AddressSanitizer). A
// hook a script set to another scene's function, or cleared, stays so.
TEST_F(ContentStartup, GotoCleanOfTheInventorySceneBindsTheItemsHoverHooksAgain)
{
    write("data/game.script", "fun own_out %item { }\non clean { goto_clean inventory_scene }\n");
    write("data/scenes/common/inventory_scene/inventory_scene.scene", "");
    write("data/scenes/common/inventory_scene/inventory_scene.script",
          "fun s_inventory_item_hover %item { add ##hovered 1 }\nfun s_inventory_item_hovering %item { }\n"
          "fun s_inventory_item_mouse_out %item { }\nfun special_hover %item { }\n");
    write("data/main/data/inventory/inventory.cfg", "lamp\nkey\n");
    ProbeContent* content = start("data/scenes/common/inventory_scene/inventory_scene\n");
    HoScene* gameScene = content->globalScene();
    HoScene* inventory = content->findScene("inventory_scene");
    HoInventoryItem* lamp = content->findInventoryItem("lamp");
    HoInventoryItem* key = content->findInventoryItem("key");
    ASSERT_NE(inventory, nullptr);
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(lamp->onHover.getFunction(), inventory->script->getFunction("s_inventory_item_hover"));
    lamp->onHovering.setNone();
    lamp->onMouseOut.setFunction(gameScene->script->getFunction("own_out"));
    key->onHover.setFunction(inventory->script->getFunction("special_hover"));
    HoScriptContext* old = inventory->script;

    gameScene->script->getSignal("clean")->fireNext = true;
    content->tick();
    content->endFrame();  // the old script is freed
    HoScriptContext* script = inventory->script;
    ASSERT_NE(script, old);
    EXPECT_EQ(lamp->onHover.getFunction(), script->getFunction("s_inventory_item_hover"));
    EXPECT_TRUE(lamp->onHovering.isNone());
    EXPECT_EQ(lamp->onMouseOut.getFunction(), gameScene->script->getFunction("own_out"));
    EXPECT_EQ(key->onHover.getFunction(), script->getFunction("special_hover"));
    EXPECT_EQ(key->onHovering.getFunction(), script->getFunction("s_inventory_item_hovering"));
    EXPECT_EQ(key->onMouseOut.getFunction(), script->getFunction("s_inventory_item_mouse_out"));
    ASSERT_NE(lamp->onHover.getFunction(), nullptr);
    EValue self;
    self.setInventoryItem(lamp);
    contentscripts::callWith(lamp->onHover.getFunction(), self);
    EXPECT_EQ(gameScene->script->findVariable("##hovered")->value->numberOr(0.0f), 1.0f);
    content->tick();
    content->endFrame();
}

// A scene the content binds globals from may load lazily
// ("data/lazyLoadedScenes.cfg"): each load, the first and one after an
// unload, binds the HUD's elements, values and engine functions to its new
// elements and script, as the start-up does for a scene loaded at once (the
// unload's sweep made them none, and nothing bound them again before).
TEST_F(ContentStartup, ALazyGlobalsSceneBindsTheGlobalsAtEachLoad)
{
    write("data/lazyLoadedScenes.cfg", "hud=1\n");
    write("data/scenes/hud/hud.scene", "O pickup_back\nO msg_text\n");
    write("data/scenes/hud/hud.script", "init { set #hint_shown 0 }\n");
    ProbeContent* content = start("data/scenes/hud/hud\n");
    HoScene* hud = content->findScene("hud");
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(hud->lazy);
    const HoContentGlobals& g = content->globals();
    for (const char* round : {"first load", "load after an unload"}) {
        SCOPED_TRACE(round);
        hud->load();
        ASSERT_TRUE(hud->loaded);
        EXPECT_EQ(g.pickupBack, hud->findElement("pickup_back"));
        EXPECT_EQ(g.messageText, hud->findElement("msg_text"));
        EXPECT_NE(g.pickupBack, nullptr);
        EXPECT_EQ(g.hintShownValue, hud->script->findVariable("#hint_shown")->value);
        EXPECT_NE(hud->script->getFunction("engine_request_hint")->native, nullptr);
        content->tick();
        content->endFrame();
        hud->unload();
        EXPECT_EQ(g.pickupBack, nullptr);
        content->tick();
        content->endFrame();  // the old scripts and elements are freed
    }
}

// The pictures the content draws with (the fade's white fill, the tooltip's
// frame, the pointer sheet) are pictures of the images and pointers scenes'
// elements, from those scenes' pools. A `goto_clean` of such a scene takes
// them along with its old state and binds the new elements' pictures: the
// fade's fill after the old pools are freed draws with the new one.
TEST_F(ContentStartup, AGotoCleanOfTheImagesOrPointersSceneBindsItsNewPictures)
{
    struct Case {
        const char* scene;
        const char* element;
        std::vector<HoRenderable*> (*pictures)(const HoContentGlobals& g);
    };
    const Case cases[] = {
        {"images", "white",
         [](const HoContentGlobals& g) {
             return std::vector<HoRenderable*>{g.whitePicture, g.tooltipPictures[0][HoContentGlobals::kTooltipBack],
                                               g.tooltipPictures[1][HoContentGlobals::kTooltipBack]};
         }},
        {"pointers", "pointers", [](const HoContentGlobals& g) { return std::vector<HoRenderable*>{g.pointersPicture}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const std::string folder = std::string("data/scenes/") + c.scene + "/";
        write(folder + c.scene + ".scene", std::string("O ") + c.element + ":" + c.element + ".png\nI " + c.element +
                                               ".png\nW 8\nH 8\nO tooltip_back:back.png\nI back.png\nW 8\nH 8\n");
        write(folder + c.scene + ".script", "");
        write("data/game.script", std::string("on clean { goto_clean ") + c.scene + " }\n");
        ProbeContent* content = start(folder + c.scene + "\n");
        HoScene* scene = content->findScene(c.scene);
        ASSERT_NE(scene, nullptr);
        ASSERT_FALSE(scene->lazy);
        const HoContentGlobals& g = content->globals();
        std::vector<HoRenderable*> before = c.pictures(g);
        EXPECT_EQ(before[0], scene->findElement(c.element)->renderable);
        for (HoRenderable* picture : before)
            EXPECT_NE(picture, nullptr);
        content->globalScene()->script->getSignal("clean")->fireNext = true;
        content->tick();
        content->endFrame();  // the old pools are freed
        const std::vector<HoRenderable*> after = c.pictures(g);
        EXPECT_EQ(after[0], scene->findElement(c.element)->renderable);
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_NE(after[i], nullptr);
            EXPECT_NE(after[i], before[i]);
        }
        content->fillScreen(0.0f, 0.0f, 0.0f, 0.5f);  // a fade's fill
        content->tick();
        content->endFrame();
        engine.reset();
        game.reset();
    }
}

// The game scene is always loaded: its initialisation sets the content up
// and its script keeps the profiles' names. Listed lazy, it would never be
// initialised at the start, and every scene change would free the values the
// profile slots name. The line is refused, with the file and line; so are
// lines naming the particles, images, pointers and inventory scenes, which
// the content draws from and nothing enters to load again.
TEST_F(ContentStartup, TheLazyListRefusesTheScenesThatAreAlwaysLoaded)
{
    MessageCatcher caught;
    write("data/lazyLoadedScenes.cfg",
          "particles=1\ngame=1\nharbour=1\nimages=1\npointers=1\ninventory_scene=1\n");
    write("data/game.script", "init { set ##started 1 }\n");
    write("data/scenes/particles/particles.scene", "");
    write("data/scenes/particles/particles.script", "");
    for (const char* name : {"images", "pointers", "inventory_scene"}) {
        write(std::string("data/scenes/") + name + "/" + name + ".scene", "");
        write(std::string("data/scenes/") + name + "/" + name + ".script", "");
    }
    ProbeContent* content = start(
        "../../data/scenes/harbour/harbour\ndata/scenes/particles/particles\ndata/scenes/images/images\n"
        "data/scenes/pointers/pointers\ndata/scenes/inventory_scene/inventory_scene\n");
    HoScene* gameScene = content->globalScene();
    ASSERT_NE(gameScene, nullptr);
    EXPECT_FALSE(gameScene->lazy);
    EXPECT_FALSE(content->findScene("particles")->lazy);
    EXPECT_TRUE(caught.hasMessage({"lazyLoadedScenes.cfg, line 6", "inventory_scene", "always loaded"}))
        << caught.allMessages();
    for (const char* name : {"images", "pointers", "inventory_scene"}) {
        HoScene* scene = content->findScene(name);
        ASSERT_NE(scene, nullptr) << name;
        EXPECT_FALSE(scene->lazy) << name;
        EXPECT_TRUE(caught.hasMessage({"lazyLoadedScenes.cfg, line", name, "always loaded"})) << caught.allMessages();
    }
    EXPECT_TRUE(content->findScene("harbour")->lazy);
    EXPECT_TRUE(caught.hasMessage({"lazyLoadedScenes.cfg, line 2", "game", "always loaded"})) << caught.allMessages();
    EXPECT_TRUE(caught.hasMessage({"lazyLoadedScenes.cfg, line 1", "particles", "always loaded"}))
        << caught.allMessages();
    EXPECT_FALSE(caught.hasMessage({"harbour"})) << caught.allMessages();
    HoScriptVariable* started = gameScene->script->findVariable("##started");
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->value->numberOr(-1.0f), 1.0f);  // init ran at the start
    EValue* name = content->profileSlot(1).name;
    ASSERT_NE(name, nullptr);
    // A scene change with single_scene unloads the lazy scenes; the game
    // scene stays, and so do the values the profile slots name.
    gameScene->unload();
    content->tick();
    content->endFrame();
    EXPECT_EQ(content->profileSlot(1).name, name);
    EXPECT_EQ(gameScene->script->findVariable("##profile_name_01")->value, name);
}
