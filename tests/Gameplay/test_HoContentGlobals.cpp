// The content's script globals: the platform, game and option globals and
// their saved marks, the localization pairs, the natives of the options
// screen, the system scenes' elements (and what is skipped when a scene is
// missing) and the pointer cursors.
#include "ContentGlobalsWorld.h"

#include "Kit/KCursor.h"
#include "Saves/HoSaveStream.h"
#include "SceneObjects/ESceneElement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string textOf(const HoScriptVariable* variable)
{
    const char* text = variable != nullptr && variable->value != nullptr ? variable->value->getText() : nullptr;
    return text != nullptr ? text : "<none>";
}

float numberOf(const HoScriptVariable* variable)
{
    return variable != nullptr && variable->value != nullptr ? variable->value->numberOr(-1.0f) : -2.0f;
}

// What a scene save does with its script: every variable whose saved mark is
// set, by name.
std::vector<uint8_t> saveVariables(HoScriptContext* script)
{
    HoSaveStream stream;
    stream.beginWrite();
    int32_t count = 0;
    for (HoScriptVariable* variable : script->variables)
        count += variable->saved ? 1 : 0;
    stream.serializeInt(count);
    for (HoScriptVariable* variable : script->variables) {
        if (!variable->saved)
            continue;
        const char* name = variable->name;
        stream.serializeText(name);
        variable->serializeBinary(stream);
    }
    return stream.bytes();
}

void loadVariables(HoScriptContext* script, std::vector<uint8_t> bytes)
{
    HoSaveStream stream;
    ASSERT_TRUE(stream.beginRead(std::move(bytes)));
    int32_t count = 0;
    ASSERT_TRUE(stream.serializeInt(count));
    for (int32_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        ASSERT_TRUE(stream.serializeText(name));
        ASSERT_TRUE(script->getVariable(name)->serializeBinary(stream));
    }
}

} // namespace

TEST(HoContentGlobals, PlatformGameAndOptionGlobalsAreBuiltIn)
{
    ContentGlobalsWorld world("game.is_survey=1\n");
    world.game->info().gameVersion = "1.4.2";
    world.addGame("fun on_invalid_use { }\n");
    world.add("room", "", "init {\n  set ##music_volume 0.25\n  set ##sound_volume 0.5\n}\n");
    world.start();

    struct TextCase {
        const char* name;
        const char* text;
    };
    const TextCase texts[] = {
        {"##content_name", "main"}, {"##platform", "WIN"},     {"##GAME_TYPE", "DESKTOP"},
        {"##UDID", "PC_QRN_UDID"},  {"##version", "1.4.2"},    {"##sessionId", "PC_session_id"},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(world.variable(c.name)), c.text);
        EXPECT_FALSE(world.variable(c.name)->saved);
    }
    struct NumberCase {
        const char* name;
        float number;
    };
    // No window: no large textures; the game description's defaults are wide and not CE.
    const NumberCase numbers[] = {
        {"##streaming", 0}, {"##hd_support", 0}, {"##widescreen", 1},
        {"##m3_is_low_end", 0}, {"##e_is_ce", 0}, {"##e_is_survey", 1},
    };
    for (const NumberCase& c : numbers) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numberOf(world.variable(c.name)), c.number);
        EXPECT_FALSE(world.variable(c.name)->saved);
    }

    // The option globals are the options: the room's script turned the music
    // and sound options down, and a change of the option shows in the global.
    HoGameOptions& options = world.game->options();
    EXPECT_FLOAT_EQ(optionNumber(options.music), 0.25f);
    EXPECT_FLOAT_EQ(optionNumber(options.sfx), 0.5f);
    const std::pair<const char*, EValue*> bound[] = {
        {"##fullscreen_mode", &options.fullscreen},   {"##hardware_cursor", &options.hardwareCursor},
        {"##music_volume", &options.music},           {"##cutscene_music_volume", &options.cutsceneMusic},
        {"##sound_volume", &options.sfx},             {"##voice_volume", &options.voice},
        {"##fixed_aspect_ratio", &options.fixedAspectRatio}, {"##hd_graphic", &options.hdGraphics},
        {"##music_fade_off", &options.musicFadeOff},
    };
    for (const auto& [name, option] : bound) {
        SCOPED_TRACE(name);
        EXPECT_EQ(world.variable(name)->value, option);
        EXPECT_FALSE(world.variable(name)->saved);
    }

    // Hooks are found or made; the first content hands its full-screen hook
    // to the engine.
    EXPECT_TRUE(world.content->globals().onInvalidUse->isDeclared());
    EXPECT_NE(world.content->globals().onInventorySlideout, nullptr);
    EXPECT_EQ(world.engine->forcedFullscreenFunction(), world.content->globals().onForcedFullscreenMode);
    EXPECT_NE(world.content->globals().pausedValue, nullptr);
    EXPECT_EQ(world.content->globals().currentTaskValue, world.globalScript()->currentTaskValue());
}

// An option global is the option's own value, which lives with the game: an
// effect ticking it runs to its end with the lifetime check on.
TEST(HoContentGlobals, AnEffectTicksAnOptionGlobalToItsEnd)
{
    ContentGlobalsWorld world;
    world.addGame();
    HoScene* room = world.add("room", "O lid\n", "init { effect_tick ##music_volume 0 0.05 }\n");
    world.start();
    for (int i = 0; i < 20; ++i) {
        room->tick();
        world.content->endFrame();
    }
    EXPECT_FLOAT_EQ(optionNumber(world.game->options().music), 0.0f);
}

TEST(HoContentGlobals, SurveyAndLargeTextureRules)
{
    struct Case {
        const char* settings;
        float survey;
    };
    const Case cases[] = {
        {"", 0}, {"game.is_survey=0\n", 0}, {"game.is_survey=1\n", 1}, {"game.is_survey=-3\n", 1},
        {"game.is_survey=0.5\n", 0},  // a whole number: no survey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        ContentGlobalsWorld world(c.settings);
        world.addGame();
        world.start();
        EXPECT_EQ(numberOf(world.variable("##e_is_survey")), c.survey);
        // Without a window no texture size is known.
        EXPECT_EQ(numberOf(world.variable("##hd_support")), 0);
    }
}

TEST(HoContentGlobals, LocalizationTextsBecomePairsOfGlobals)
{
    const std::string longKey = std::string(300, 'k') + "_12";
    ContentGlobalsWorld world("", {{"greeting", "Hello"}, {"item_05", "Lamp"}, {"_07", "Seven"},
                                   {"ab_1x", "Not a slot"}, {longKey, "Long"}});
    // A script keeps its own array of that name, with the saved mark a script gives it.
    world.addGame("init { set ##item[1] 3 }\n");
    world.start();
    ASSERT_TRUE(world.messages.empty()) << world.messages.front();

    struct Case {
        std::string key;
        const char* text;
        const char* array;  // the array the global is a slot of, or null
        int slot;
    };
    const Case cases[] = {
        {"greeting", "Hello", nullptr, 0},
        {"item_05", "Lamp", "##item", 5},
        {"_07", "Seven", "##", 7},
        {"ab_1x", "Not a slot", nullptr, 0},
        {longKey, "Long", nullptr, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.substr(0, 20));
        HoScriptVariable* pair = world.variable(("##txt_" + c.key).c_str());
        HoScriptVariable* text = world.variable(("##" + c.key).c_str());
        EXPECT_EQ(textOf(pair), c.key);
        EXPECT_EQ(textOf(text), c.text);
        EXPECT_FALSE(pair->saved);
        EXPECT_FALSE(text->saved);
        if (c.slot == 0)
            continue;
        // A key ending in "_NN" is also slot NN of an array, which is kept out of saves too.
        std::string arrayName = c.array != nullptr ? c.array : "##" + c.key.substr(0, c.key.size() - 3);
        HoScriptVariable* array = world.variable(arrayName.c_str());
        ASSERT_NE(array, nullptr);
        EXPECT_FALSE(array->saved);
        EValueArray* slots = array->value->getArray();
        ASSERT_NE(slots, nullptr);
        EXPECT_EQ(slots->at(c.slot), text->value);
    }
    EXPECT_EQ(world.variable("##ab"), nullptr);
}

// A label keyed like an option global must not overwrite the player's option.
TEST(HoContentGlobals, LocalizationTextsLeaveTheOptionsAlone)
{
    ContentGlobalsWorld world("", {{"music_volume", "Music volume"}, {"sound", "Sound"}});
    world.addGame();
    world.start();
    EXPECT_FLOAT_EQ(optionNumber(world.game->options().music), 0.75f);
    EXPECT_EQ(textOf(world.variable("##txt_music_volume")), "music_volume");
    EXPECT_EQ(textOf(world.variable("##sound")), "Sound");
    EXPECT_TRUE(world.hasMessage({"music_volume", "option"}));
}

// Saves hold what scripts made, never the built-in globals: after a load the
// running program's values stand.
TEST(HoContentGlobals, BuiltInGlobalsAreNotRestoredFromSaves)
{
    ContentGlobalsWorld world("", {{"greeting", "Hello"}});
    world.addGame("init { set ##coins 3 }\n");
    world.start();
    HoScriptContext* script = world.globalScript();
    std::vector<uint8_t> saved = saveVariables(script);

    world.variable("##coins")->value->setNumber(9);
    world.variable("##platform")->value->setText(internName("elsewhere"));
    world.variable("##greeting")->value->setText(internName("Hi"));
    world.game->options().music.setNumber(0.125f);
    loadVariables(script, saved);

    EXPECT_EQ(numberOf(world.variable("##coins")), 3);
    EXPECT_EQ(textOf(world.variable("##platform")), "elsewhere");
    EXPECT_EQ(textOf(world.variable("##greeting")), "Hi");
    EXPECT_FLOAT_EQ(numberOf(world.variable("##music_volume")), 0.125f);
}

TEST(HoContentGlobals, NativesOfTheOptionsScreen)
{
    ContentGlobalsWorld world;
    world.addGame();
    world.add("hud");
    world.add("journal");
    world.start();
    HoScriptContext* script = world.globalScript();

    // The cursor follows the option.
    for (float on : {1.0f, 0.0f}) {
        world.variable("##hardware_cursor")->value->setNumber(on);
        script->getFunction("update_hardware_cursor")->call(true, nullptr);
        EXPECT_EQ(KCursor::isSystemCursorHidden(), on == 0.0f);
    }
    KCursor::showSystemCursor(true);

    // The options file is written with the values scripts set.
    world.variable("##voice_volume")->value->setNumber(0.5f);
    script->getFunction("save_settings")->call(true, nullptr);
    std::string written = fixtures::readFile(world.game->optionsPath());
    EXPECT_NE(written.find("0.500"), std::string::npos) << written;

    // Natives whose work comes with later parts of the game are bound and
    // harmless; those needing a window do nothing without one.
    const std::pair<HoScene*, const char*> natives[] = {
        {world.content->globalScene(), "check_fullscreen_mode"}, {world.content->globalScene(), "update_aspect_ratio"},
        {world.content->globalScene(), "scroll_inventory"},      {world.content->globalScene(), "reset_profile"},
        {world.content->globalScene(), "delete_profile"},        {world.content->globalScene(), "load_profile"},
        {world.content->globalScene(), "select_profile"},        {world.content->globalScene(), "delete_savegame"},
        {world.content->globalScene(), "load_quicksave"},        {world.content->globalScene(), "save_profile"},
        {world.content->globalScene(), "save_profiles"},         {world.content->globalScene(), "check_profile_name"},
        {world.content->findScene("hud"), "engine_request_hint"},
        {world.content->findScene("hud"), "engine_request_glitter_hint"},
        {world.content->findScene("hud"), "e_reset_custom_tooltip"},
        {world.content->findScene("journal"), "check_location_tasks"},
    };
    for (const auto& [scene, name] : natives) {
        SCOPED_TRACE(name);
        HoScriptFunction* function = scene->script->functions.find(lookupName(name));
        ASSERT_NE(function, nullptr);
        ASSERT_NE(function->native, nullptr);
        function->call(true, nullptr);
    }
}

TEST(HoContentGlobals, SystemScenesGiveTheirElements)
{
    std::string pointers = "O pointers\nI pointers.png\n";
    for (int i = 0; i < 16; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "O pointer_%02d\nO pointer_light_%02d\n", i, i);
        pointers += line;
    }
    std::string journal;
    for (int i = 0; i < 10; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "O objective_title_%02d\nO objective_text_%02d\nO completed_title_%02d\n", i, i, i);
        journal += line;
    }
    ContentGlobalsWorld world("hud.msg.min_alpha=0.35\n");
    world.addGame();
    HoScene* images = world.add("images", "O white\nI white.png\nO tooltip_back\nI back.png\nO tooltip_left\n");
    HoScene* pointerScene = world.add("pointers", pointers);
    // The band is 600 x 100 centred on (1000, 1450); the bar's right arrow is missing.
    HoScene* hud = world.add("hud", "O inventory_background\nW 600\nH 100\nX 1\nK 0 1000\nY 1\nK 0 1450\n"
                                    "O pickup_back\nO pickup_front\nO _hud_inventory_background\n"
                                    "O _hud_inventory_left\nO msg_back\nO face_icon\nO msg_text\n");
    HoScene* journalScene = world.add("journal", journal);
    HoScene* inventory = world.add("inventory_scene");
    world.start();
    const HoContentGlobals& g = world.content->globals();

    EXPECT_EQ(g.whitePicture, images->findElement(lookupName("white"))->renderable);
    EXPECT_NE(g.whitePicture, nullptr);
    for (int set = 0; set < HoContentGlobals::kTooltipSets; ++set) {
        EXPECT_EQ(g.tooltipPictures[set][HoContentGlobals::kTooltipBack],
                  images->findElement(lookupName("tooltip_back"))->renderable);
        EXPECT_EQ(g.tooltipPictures[set][HoContentGlobals::kTooltipRight], nullptr);  // no such element
    }
    EXPECT_NE(g.pointersPicture, nullptr);
    EXPECT_EQ(g.pointerElements[0], pointerScene->findElement(lookupName("pointer_00")));
    EXPECT_EQ(g.pointerLightElements[15], pointerScene->findElement(lookupName("pointer_light_15")));

    EXPECT_EQ(g.pickupFront, hud->findElement(lookupName("pickup_front")));
    ASSERT_NE(g.inventoryBand, nullptr);
    EXPECT_NE(g.inventoryBand->drawCallback, nullptr);
    EXPECT_FLOAT_EQ(g.inventoryBandLeft, 700);
    EXPECT_FLOAT_EQ(g.inventoryBandTop, 1400);
    EXPECT_NE(g.hudInventoryLeft, nullptr);
    EXPECT_EQ(g.hudInventoryRight, nullptr);
    EXPECT_NE(g.hintGlitterElementValue, nullptr);
    EXPECT_EQ(g.hintShownValue, hud->script->findVariable("#hint_shown")->value);
    EXPECT_FLOAT_EQ(g.messageMinAlpha, 0.35f);
    ASSERT_NE(g.faceIcon, nullptr);
    EXPECT_TRUE(g.faceIcon->changed);
    EXPECT_TRUE(g.messageText->changed);
    EXPECT_NE(g.messageBack, nullptr);
    EXPECT_EQ(g.completedTitles[9], journalScene->findElement(lookupName("completed_title_09")));
    EXPECT_EQ(world.variable("##inventory_scene")->value->getScene(), inventory);
}

// Each group belongs to its scene: without the scene its pointers stay null.
TEST(HoContentGlobals, MissingSystemScenesSkipTheirGroups)
{
    ContentGlobalsWorld world;
    world.addGame();
    world.start();
    const HoContentGlobals& g = world.content->globals();
    EXPECT_EQ(g.whitePicture, nullptr);
    EXPECT_EQ(g.tooltipPictures[1][HoContentGlobals::kTooltipLeft], nullptr);
    EXPECT_EQ(g.pointersPicture, nullptr);
    EXPECT_EQ(g.pointerElements[7], nullptr);
    EXPECT_EQ(g.pickupBack, nullptr);
    EXPECT_EQ(g.inventoryBand, nullptr);
    EXPECT_EQ(g.inventoryBandLeft, 0.0f);
    EXPECT_EQ(g.hintShownValue, nullptr);
    EXPECT_EQ(g.messageMinAlpha, 0.0f);
    EXPECT_EQ(g.objectiveTexts[0], nullptr);
    EXPECT_TRUE(world.variable("##inventory_scene")->value->isNone());
    // The game scene's values are there all the same.
    EXPECT_NE(g.profileIndexValue, nullptr);

    // Without even a game scene nothing is bound and nothing breaks.
    ContentGlobalsWorld empty;
    empty.content->bindScriptGlobals();
    empty.content->publishLocalizedTexts();
    EXPECT_EQ(empty.content->globals().onInvalidUse, nullptr);
}

TEST(HoContentGlobals, PointerCursorsComeFromTheDataFolder)
{
    ContentGlobalsWorld world;
    world.addGame();
    const std::string demo = std::string(STROVA_SOURCE_DIR) + "/demo/cursors/";
    std::filesystem::create_directories(world.folder / "cursors");
    for (int i = 0; i < 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pointer_%02d.cur", i);
        std::filesystem::copy_file(demo + name, world.folder / (std::string("cursors/") + name));
    }
    // A cursor cut short after its directory.
    std::string whole = fixtures::readFile(demo + "pointer_04.cur");
    fixtures::writeFile(world.folder / "cursors/pointer_04.cur", whole.substr(0, 30));
    world.start();

    const HoContentGlobals& g = world.content->globals();
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(g.cursors[i], nullptr) << i;
        EXPECT_EQ(g.cursors[i]->image().width, 32);
    }
    EXPECT_EQ(g.cursors[3], nullptr);  // missing: no message
    EXPECT_EQ(g.cursors[4], nullptr);
    EXPECT_TRUE(world.hasMessage({"cursors/pointer_04.cur", "outside the file"}));
    EXPECT_FALSE(world.hasMessage({"pointer_03"}));
    EXPECT_EQ(world.messages.size(), 1u);
}
