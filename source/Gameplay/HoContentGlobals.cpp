// The content's script globals: the "##" values that describe the platform,
// the game and the options to the scripts, the native functions the system
// scenes' scripts call, and the hooks, values and elements the content
// itself keeps (HoContentGlobals). Also the localization texts published as
// globals.
//
// Globals set here have their saved mark cleared: they describe the running
// program, so a save must never bring back the values of another session.
// The option globals are bound to the game's option values themselves, so a
// script that writes "##music_volume" changes the music option.
#include "Gameplay/HoContent.h"

#include "Core/HoConfiguration.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoAparatusInventoryItem.h"
#include "Gameplay/HoSceneHo.h"
#include "Gameplay/HoSceneIho.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KWindow.h"
#include "Saves/HoSaveFileNames.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <strings.h>

namespace {

// The fixed texts of the desktop edition.
constexpr const char* kPlatform = "WIN";
constexpr const char* kGameType = "DESKTOP";
constexpr const char* kDeviceId = "PC_QRN_UDID";
constexpr const char* kSessionId = "PC_session_id";

// Save paths longer than this are never used.
constexpr size_t kMaxSavePathLength = 1023;

HoContent* contentOf(void* user) { return static_cast<HoContent*>(user); }

HoGame* gameOf(void* user)
{
    Strova* engine = contentOf(user)->engine();
    return engine != nullptr ? engine->game() : nullptr;
}

void report(const std::string& text)
{
    if (!HoMessages::report(text.c_str()))
        KSystem::log("%s", text.c_str());
}

// --- Natives of the options screen ------------------------------------------

void nativeCheckFullscreenMode(void* user, HoScriptCommand*)
{
    // The options screen asks for the desktop as it is now, not as kept.
    KWindow::forgetDesktopArea();
    if (HoGame* game = gameOf(user))
        game->forceFullscreenIfSmallScreen();
}

void nativeUpdateHardwareCursor(void* user, HoScriptCommand*)
{
    if (HoGame* game = gameOf(user))
        game->applyHardwareCursor();
}

void nativeUpdateAspectRatio(void* user, HoScriptCommand*)
{
    HoGame* game = gameOf(user);
    KWindow* window = game != nullptr ? game->window() : nullptr;
    if (window == nullptr)
        return;
    const HoGameOptions& options = game->options();
    window->setAspectCorrection(optionIsOn(options.fixedAspectRatio));
    // Full screen takes the new letterboxing only when it is entered again.
    if (optionIsOn(options.fullscreen)) {
        window->toggleFullScreen(false);
        window->toggleFullScreen(true);
    }
}

void nativeUpdateHdGraphics(void* user, HoScriptCommand*)
{
    if (HoGame* game = gameOf(user))
        game->setHdGraphics(optionIsOn(game->options().hdGraphics));
}

void nativeSaveSettings(void* user, HoScriptCommand*)
{
    if (HoGame* game = gameOf(user))
        game->saveOptions();
}

// --- Natives of the hud, the journal and the inventory bar -------------------

// The argument of a native's `call`: the first one after the function.
EValue* argumentOf(HoContent* content, HoScriptCommand* command)
{
    HoScene* global = content->globalScene();
    HoScriptContext* script = global != nullptr ? global->script : nullptr;
    return script != nullptr && command != nullptr ? script->read(command->parameter(1)) : nullptr;
}

void nativeScrollInventory(void* user, HoScriptCommand* command)
{
    HoContent* content = contentOf(user);
    EValue* target = argumentOf(content, command);
    content->scrollInventoryTo(target != nullptr && target->isNumber() ? truncateToInt(target->number) : 0);
}

void nativeEngineRequestHint(void* user, HoScriptCommand*) { contentOf(user)->requestHint(); }
void nativeEngineRequestGlitterHint(void* user, HoScriptCommand*) { contentOf(user)->requestGlitterHint(); }
void nativeResetCustomTooltip(void*, HoScriptCommand*) {}  // nothing to reset on the desktop
void nativeCheckLocationTasks(void* user, HoScriptCommand*) { contentOf(user)->checkLocationTasks(nullptr, nullptr); }

// --- Natives of the profile screens ---------------------------------------------

// The profile a native acts on: "##profile_index", or the call's number
// argument when it has one, rounded; 0 when outside 1 to 10.
int profileIndexOf(HoContent* content, HoScriptCommand* command, bool takesArgument)
{
    const EValue* index = content->globals().profileIndexValue;
    EValue* argument = takesArgument ? argumentOf(content, command) : nullptr;
    if (argument != nullptr && argument->isNumber())
        index = argument;
    if (index == nullptr || !index->isNumber() || !std::isfinite(index->number))
        return 0;
    const int number = roundHalfAway(index->number);
    return number >= HoProfileSlot::kFirstProfile && number <= HoProfileSlot::kLastProfile ? number : 0;
}

const char* profileName(HoContent* content, int index)
{
    const EValue* name = content->profileSlot(index).name;
    return name != nullptr ? name->getText() : nullptr;
}

void nativeResetProfile(void* user, HoScriptCommand* command)
{
    HoContent* content = contentOf(user);
    if (int index = profileIndexOf(content, command, true))
        content->deleteProfileSaves(index);
}

void nativeDeleteProfile(void* user, HoScriptCommand* command)
{
    HoContent* content = contentOf(user);
    if (int index = profileIndexOf(content, command, true))
        content->deleteProfile(index);
}

void nativeLoadProfile(void* user, HoScriptCommand* command)
{
    HoContent* content = contentOf(user);
    Strova* engine = content->engine();
    if (engine == nullptr || profileIndexOf(content, command, false) == 0)
        return;
    engine->waitForContentSwitch();
    engine->loadProfileState();
}

void nativeSelectProfile(void* user, HoScriptCommand* command)
{
    HoContent* content = contentOf(user);
    const int index = profileIndexOf(content, command, true);
    if (index == 0)
        return;
    if (EValue* profileIndex = content->globals().profileIndexValue)
        profileIndex->setNumber(static_cast<float>(index));
    // The calling content's own slots, also for a content being built
    // beside the current one: the current content's slots go with it, and
    // belong to the main thread meanwhile.
    content->bindProfileVariables(content->profileSlot(index));
}

void nativeDeleteSavegame(void* user, HoScriptCommand* command)
{
    HoContent* content = contentOf(user);
    HoGame* game = gameOf(user);
    const int index = profileIndexOf(content, command, false);
    const char* profile = index != 0 ? profileName(content, index) : nullptr;
    if (game == nullptr || profile == nullptr || profile[0] == '\0' || game->statePath().empty())
        return;
    // The names are the player's and the data's: they become file names only
    // through the save-name mapping, so no name reaches outside the folder.
    EValue* argument = argumentOf(content, command);
    const char* contentName = argument != nullptr ? argument->getText() : nullptr;
    const bool collectorsEdition = game->info().collectorsEdition;
    std::string path;
    if (contentName != nullptr && contentName[0] != '\0') {
        path = HoSaveFileNames::profileSavePath(game->statePath(), collectorsEdition, profile, contentName, ".sav");
    } else {
        path = game->statePath() + (collectorsEdition ? "/CE" : "") + "/profile_" + HoSaveFileNames::namePart(profile) +
               ".sav";
    }
    // A path that long is refused whole: a cut path could name another file.
    if (path.size() > kMaxSavePathLength) {
        KSystem::log("Profiles: the save path of profile %d is too long; nothing was removed", index);
        return;
    }
    std::remove(path.c_str());
    if (contentName == nullptr || contentName[0] == '\0')
        return;
    // A missing save is loaded from its backup, which would bring the
    // deleted game back: it goes too.
    std::remove(HoSaveFileNames::profileSavePath(game->statePath(), collectorsEdition, profile, contentName, ".bak")
                    .c_str());
    // The game this content holds was that save's: it is no one's now, so
    // the profile's next load gives it a fresh game.
    if (lookupName(contentName) == content->name() && content->stateProfile() == index)
        content->setStateProfile(HoContent::kDeletedProfile);
}

void nativeLoadQuicksave(void* user, HoScriptCommand*) { contentOf(user)->loadStateFile("quicksave.sav"); }

void nativeSaveProfile(void* user, HoScriptCommand*)
{
    HoContent* content = contentOf(user);
    // A scene that is fading out is no state to keep.
    if (content->transitionState() != HoContent::kTransitionFadeOut)
        content->saveProfile(true);
}

void nativeSaveProfiles(void* user, HoScriptCommand*) { contentOf(user)->saveProfilesList(); }

void nativeCheckProfileName(void* user, HoScriptCommand* command)
{
    HoContent* content = contentOf(user);
    EValue* argument = argumentOf(content, command);
    const char* candidate = argument != nullptr ? argument->getText() : nullptr;
    bool duplicated = false;
    for (int index = HoProfileSlot::kFirstProfile; index <= HoProfileSlot::kLastProfile && candidate != nullptr; ++index) {
        const char* name = profileName(content, index);
        duplicated = duplicated || (name != nullptr && strcasecmp(name, candidate) == 0);
    }
    HoScene* global = content->globalScene();
    if (HoScriptVariable* result = global != nullptr && global->script != nullptr
                                       ? global->script->getVariable("##duplicated_profile")
                                       : nullptr) {
        if (result->value != nullptr)
            result->value->setNumber(duplicated ? 1.0f : 0.0f);
    }
}

// --- Binding helpers ------------------------------------------------------------

void bindNative(HoScriptContext* script, const char* name, HoScriptNativeFunction body, HoContent* content)
{
    if (HoScriptFunction* function = script->getFunction(name)) {
        function->native = body;
        function->nativeUser = content;
    }
}

// Sets a built-in global and keeps it out of saves.
void publish(HoScriptContext* script, const char* name, const EValue& value)
{
    HoScriptVariable* variable = script->getVariable(name);
    if (variable == nullptr || variable->value == nullptr)
        return;
    *variable->value = value;
    variable->saved = false;
}

// Makes the variable's stored value the option's own value.
void bindOption(HoScriptContext* script, const char* name, EValue& option)
{
    HoScriptVariable* variable = script->getVariable(name, &option);
    if (variable == nullptr)
        return;
    variable->value = &option;
    variable->saved = false;
    // The scripts' compiled records keep the value a variable had.
    HoScriptCommand::slotsChanged();
}

EValue* valueOf(HoScriptContext* script, const char* name)
{
    HoScriptVariable* variable = script->getVariable(name);
    return variable != nullptr ? variable->value.get() : nullptr;
}

EValue numberValue(bool on) { return EValue::makeNumber(on ? 1.0f : 0.0f); }

// A system scene of the content, loaded first when it is lazy.
HoScene* systemScene(HoContent* content, const char* name)
{
    HoScene* scene = content->findScene(name);
    if (scene != nullptr && scene->lazy && !scene->loaded)
        scene->load();
    return scene;
}

HoRenderable* pictureOf(HoScene* scene, const char* elementName)
{
    ESceneElement* element = scene->findElement(lookupName(elementName));
    return element != nullptr ? element->renderable.get() : nullptr;
}

ESceneElement* numberedElement(HoScene* scene, const char* pattern, int index)
{
    char name[64];
    std::snprintf(name, sizeof name, pattern, index);
    return scene->findElement(lookupName(name));
}

// The inventory bar is drawn at its band's depth, by the band's content.
void drawInventoryBand(ESceneElement*, HoScene* scene)
{
    if (scene != nullptr && scene->content != nullptr)
        scene->content->renderInventoryBar();
}

float settingFloat(Strova* engine, const char* key, float fallback)
{
    HoConfiguration* config = engine != nullptr ? engine->gameConfig() : nullptr;
    const HoConfigurationValue* value = config != nullptr ? config->find(lookupName(key)) : nullptr;
    return value != nullptr ? value->number(fallback) : fallback;
}

// Whether the variable's value is one of the game's option values.
bool isOptionValue(HoGame* game, const HoScriptVariable* variable)
{
    if (game == nullptr || variable == nullptr)
        return false;
    HoGameOptions& o = game->options();
    for (const EValue* option : {&o.fullscreen, &o.hardwareCursor, &o.music, &o.cutsceneMusic, &o.sfx, &o.voice,
                                 &o.fixedAspectRatio, &o.hdGraphics, &o.musicFadeOff}) {
        if (variable->value == option)
            return true;
    }
    return false;
}

// True for a name that ends in "_" and two decimal digits after at least
// one more character: such a name is also slot NN of an array variable.
bool endsInArraySlot(const std::string& name)
{
    const size_t n = name.size();
    return n > 3 && name[n - 3] == '_' && std::isdigit(static_cast<unsigned char>(name[n - 2])) &&
           std::isdigit(static_cast<unsigned char>(name[n - 1]));
}

// The system cursors, read from the data folder on disk.
void loadCursors(HoContentGlobals& g)
{
    for (int i = 0; i < HoContentGlobals::kPointerCount; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "cursors\\pointer_%.2d.cur", i);
        std::string error;
        bool missing = false;
        g.cursors[i] = KSystemCursor::load(path, error, &missing);
        // A game may ship without cursors of its own; a damaged file is worth a word.
        if (!g.cursors[i] && !missing)
            report(error);
    }
}

} // namespace

void HoContent::bindScriptGlobals()
{
    HoContentGlobals& g = globals_;
    HoGame* game = engine_ != nullptr ? engine_->game() : nullptr;
    HoScriptContext* script = globalScene_ != nullptr ? globalScene_->script : nullptr;

    if (script != nullptr) {
        g.onInvalidUse = script->getFunction("on_invalid_use");
        g.onGenericDummyUse = script->getFunction("on_generic_dummy_use");
        g.onGenericRightClick = script->getFunction("on_generic_right_click");

        const char* version = internName(game != nullptr ? game->getGameVersion() : "");

        publish(script, "##content_name", EValue::makeText(name_ != nullptr ? internName(name_) : internName("")));
        publish(script, "##platform", EValue::makeText(internName(kPlatform)));
        publish(script, "##GAME_TYPE", EValue::makeText(internName(kGameType)));
        publish(script, "##UDID", EValue::makeText(internName(kDeviceId)));
        publish(script, "##version", EValue::makeText(version));
        publish(script, "##sessionId", EValue::makeText(internName(kSessionId)));
        publish(script, "##streaming", numberValue(false));
        publish(script, "##hd_support", numberValue(game != nullptr && game->supportsLargeTextures()));
        publish(script, "##widescreen", numberValue(game != nullptr && game->isWideScreen()));
        publish(script, "##m3_is_low_end", numberValue(false));
        publish(script, "##e_is_ce", numberValue(game != nullptr && game->info().collectorsEdition));
        publish(script, "##e_is_survey", numberValue(engine_ != nullptr && engine_->surveySetting() != 0));

        if (game != nullptr) {
            HoGameOptions& options = game->options();
            bindOption(script, "##fullscreen_mode", options.fullscreen);
            bindOption(script, "##hardware_cursor", options.hardwareCursor);
            bindOption(script, "##music_volume", options.music);
            bindOption(script, "##cutscene_music_volume", options.cutsceneMusic);
            bindOption(script, "##sound_volume", options.sfx);
            bindOption(script, "##voice_volume", options.voice);
            bindOption(script, "##fixed_aspect_ratio", options.fixedAspectRatio);
            bindOption(script, "##hd_graphic", options.hdGraphics);
            bindOption(script, "##music_fade_off", options.musicFadeOff);
        }

        g.onForcedFullscreenMode = script->getFunction("on_forced_fullscreen_mode");
        bindNative(script, "check_fullscreen_mode", nativeCheckFullscreenMode, this);
        bindNative(script, "update_hardware_cursor", nativeUpdateHardwareCursor, this);
        bindNative(script, "update_aspect_ratio", nativeUpdateAspectRatio, this);
        bindNative(script, "update_hd_graphics", nativeUpdateHdGraphics, this);
        // A content built by a switch is not current yet: the engine keeps
        // the current content's function until the hand-over. The current
        // one hands its new function over at once, even while a switch
        // builds another content: the old one goes with its script.
        if (holdsEngineBindings())
            handOverEngineBindings();

        g.onUntakeElement = script->getFunction("on_untake_element");
        g.onTakeInventoryItem = script->getFunction("on_take_inventory_item");
        g.onPickInventoryItem = script->getFunction("on_pick_inventory_item");
        g.onPickedInventoryItem = script->getFunction("on_picked_inventory_item");
        g.onDiaryPicked = script->getFunction("on_diary_picked");
        g.onHoverInventoryItem = script->getFunction("on_hover_inventory_item");
        g.onInventoryScrolling = script->getFunction("on_inventory_scrolling");
        g.onUseInventory = script->getFunction("on_use_inventory");
        g.onScrollInventory = script->getFunction("on_scroll_inventory");
        g.onScrollInventoryBegin = script->getFunction("on_scroll_inventory_begin");
        g.onScrollInventoryEnd = script->getFunction("on_scroll_inventory_end");
        g.onInventorySlidein = script->getFunction("on_inventory_slidein");
        g.onInventorySlideout = script->getFunction("on_inventory_slideout");
        bindNative(script, "scroll_inventory", nativeScrollInventory, this);

        g.overrideInventoryAnimValue = valueOf(script, "#e_override_inventory_anim");
        g.pointerXValue = valueOf(script, "##pointer_x");
        g.pointerYValue = valueOf(script, "##pointer_y");
        g.transitionSceneValue = valueOf(script, "##transition_scene");
        bindNative(script, "save_settings", nativeSaveSettings, this);
        g.currentTaskValue = script->currentTaskValue();
        g.currentElementValue = script->currentElementValue();
        g.inventoryIndexValue = valueOf(script, "##inventory_index");
        g.forceInventoryValue = valueOf(script, "#force_inventory");
        g.instantHintsCountValue = valueOf(script, "#instant_hints_count");
        g.showHintValue = valueOf(script, "##show_hint");
        g.activeSceneValue = valueOf(script, "##active_scene");
        g.mainSceneValue = valueOf(script, "##main_scene");
        g.rootSceneValue = valueOf(script, "##root_scene");
        g.inventorySceneValue = valueOf(script, "##inventory_scene");
        g.pausedValue = valueOf(script, "##paused");

        bindNative(script, "reset_profile", nativeResetProfile, this);
        bindNative(script, "delete_profile", nativeDeleteProfile, this);
        bindNative(script, "load_profile", nativeLoadProfile, this);
        bindNative(script, "select_profile", nativeSelectProfile, this);
        bindNative(script, "delete_savegame", nativeDeleteSavegame, this);
        bindNative(script, "load_quicksave", nativeLoadQuicksave, this);
        bindNative(script, "save_profile", nativeSaveProfile, this);
        bindNative(script, "save_profiles", nativeSaveProfiles, this);
        bindNative(script, "check_profile_name", nativeCheckProfileName, this);
        g.profileIndexValue = valueOf(script, "##profile_index");
        g.saveDisabledValue = valueOf(script, "##save_disabled");
    }

    if (HoScene* images = systemScene(this, "images")) {
        g.whitePicture = pictureOf(images, "white");
        for (auto& set : g.tooltipPictures) {
            set[HoContentGlobals::kTooltipBack] = pictureOf(images, "tooltip_back");
            set[HoContentGlobals::kTooltipLeft] = pictureOf(images, "tooltip_left");
            set[HoContentGlobals::kTooltipRight] = pictureOf(images, "tooltip_right");
        }
    }

    if (HoScene* pointers = systemScene(this, "pointers")) {
        g.pointersPicture = pictureOf(pointers, "pointers");
        for (int i = 0; i < HoContentGlobals::kPointerCount; ++i) {
            g.pointerElements[i] = numberedElement(pointers, "pointer_%.2d", i);
            g.pointerLightElements[i] = numberedElement(pointers, "pointer_light_%.2d", i);
        }
    }
    if (!g.cursorsRead) {
        loadCursors(g);
        g.cursorsRead = true;
    }

    if (HoScene* hud = systemScene(this, "hud")) {
        HoScriptContext* hudScript = hud->script;
        g.pickupBack = hud->findElement(lookupName("pickup_back"));
        g.pickupFront = hud->findElement(lookupName("pickup_front"));
        if (hudScript != nullptr) {
            g.hintShownValue = valueOf(hudScript, "#hint_shown");
            g.hintForGlitterValue = valueOf(hudScript, "#hint_for_glitter");
            g.hintElementValue = valueOf(hudScript, "#hint_element");
            g.hintElementItemValue = valueOf(hudScript, "#hint_element_item");
            bindNative(hudScript, "engine_request_hint", nativeEngineRequestHint, this);
            g.hintGlitterElementValue = valueOf(hudScript, "#hint_glitter_element");
            bindNative(hudScript, "engine_request_glitter_hint", nativeEngineRequestGlitterHint, this);
        }
        g.inventoryBand = hud->findElement(lookupName("inventory_background"));
        if (g.inventoryBand != nullptr)
            g.inventoryBand->drawCallback = drawInventoryBand;
        g.hudInventoryBackground = hud->findElement(lookupName("_hud_inventory_background"));
        g.hudInventoryLeft = hud->findElement(lookupName("_hud_inventory_left"));
        g.hudInventoryRight = hud->findElement(lookupName("_hud_inventory_right"));
        g.inventoryBandLeft = 0.0f;
        g.inventoryBandTop = 0.0f;
        if (ESceneElement* band = g.inventoryBand) {
            const ESceneElementTransform& placed = band->transform;
            g.inventoryBandLeft = placed.absX.numberOr(0.0f) - placed.w.numberOr(0.0f) * 0.5f;
            g.inventoryBandTop = placed.absY.numberOr(0.0f) - placed.h.numberOr(0.0f) * 0.5f;
        }
        if (hudScript != nullptr)
            bindNative(hudScript, "e_reset_custom_tooltip", nativeResetCustomTooltip, this);

        g.messageMinAlpha = settingFloat(engine_, "hud.msg.min_alpha", 0.0f);
        g.messageBack = hud->findElement(lookupName("msg_back"));
        g.faceIcon = hud->findElement(lookupName("face_icon"));
        g.messageText = hud->findElement(lookupName("msg_text"));
        // The message's face and text are part of the saved HUD state.
        if (g.faceIcon != nullptr)
            g.faceIcon->changed = true;
        if (g.messageText != nullptr)
            g.messageText->changed = true;
    }

    if (HoScene* journal = systemScene(this, "journal")) {
        for (int i = 0; i < HoContentGlobals::kObjectiveCount; ++i) {
            g.objectiveTitles[i] = numberedElement(journal, "objective_title_%.2d", i);
            g.objectiveTexts[i] = numberedElement(journal, "objective_text_%.2d", i);
            g.completedTitles[i] = numberedElement(journal, "completed_title_%.2d", i);
        }
        if (journal->script != nullptr)
            bindNative(journal->script, "check_location_tasks", nativeCheckLocationTasks, this);
    }

    if (HoScene* inventory = findScene("inventory_scene"); inventory != nullptr && g.inventorySceneValue != nullptr)
        g.inventorySceneValue->setScene(inventory);
}

bool HoContent::bindsGlobalsFrom(const HoScene* scene)
{
    if (scene == nullptr)
        return false;
    if (scene == globalScene_)
        return true;
    for (const char* name : {"images", "pointers", "hud", "journal", "inventory_scene"}) {
        if (findScene(name) == scene)
            return true;
    }
    return false;
}

void HoContent::bindScriptGlobalsAgain(const std::vector<HoScene*>& rebuilt)
{
    // The profile names are the old game script's values until
    // bindInitializedStateAgain binds the new ones.
    if (globalScene_ != nullptr && std::find(rebuilt.begin(), rebuilt.end(), globalScene_) != rebuilt.end()) {
        for (int number = HoProfileSlot::kFirstProfile; number <= HoProfileSlot::kLastProfile; ++number)
            profiles_[number].name = nullptr;
        // The current profile goes into the new script before it compiles:
        // its "#&" words bind to that profile, and its init writes there.
        restoreKeptProfileIndex();
    }
    for (HoScene* scene : rebuilt) {
        if (bindsGlobalsFrom(scene)) {
            bindScriptGlobals();
            return;
        }
    }
}

void HoContent::bindInitializedStateAgain(const std::vector<HoScene*>& rebuilt)
{
    if (inventoryScene_ != nullptr && std::find(rebuilt.begin(), rebuilt.end(), inventoryScene_) != rebuilt.end()) {
        bindInventoryItemHooks();
        for (HoInventoryItem* item : items_) {
            if (auto* grouped = dynamic_cast<HoGroupInventoryItem*>(item))
                grouped->bindGroups();
        }
    }
    if (globalScene_ == nullptr || std::find(rebuilt.begin(), rebuilt.end(), globalScene_) == rebuilt.end())
        return;
    if (keptProfiles_.kept) {
        // The profiles go on as they were: the list on disk is as old as
        // its last save.
        bindProfileNames();
        for (int number = HoProfileSlot::kFirstProfile; number <= HoProfileSlot::kLastProfile; ++number) {
            if (EValue* name = profiles_[number].name) {
                if (const char* text = keptProfiles_.names[number])
                    name->setText(text);
                else
                    name->setNone();
            }
        }
        // Again, over whatever the new script's init set.
        restoreKeptProfileIndex();
        keptProfiles_ = {};
    } else {
        loadProfilesList();
    }
    publishLocalizedTexts();
    bindProfileVariables();
}

void HoContent::keepProfilesOverRebuild(const std::vector<HoScene*>& rebuilt)
{
    keptProfiles_ = {};
    HoScriptContext* global = globalScene_ != nullptr ? globalScene_->script : nullptr;
    if (global == nullptr || std::find(rebuilt.begin(), rebuilt.end(), globalScene_) == rebuilt.end())
        return;
    keptProfiles_.kept = true;
    const char* indexName = lookupName("##profile_index");
    if (HoScriptVariable* index = indexName != nullptr ? global->findVariable(indexName) : nullptr;
        index != nullptr && index->value != nullptr && index->value->isNumber()) {
        keptProfiles_.indexIsNumber = true;
        keptProfiles_.index = index->value->number;
    }
    // A name may be a word of the old script's text, which goes with it.
    for (int number = HoProfileSlot::kFirstProfile; number <= HoProfileSlot::kLastProfile; ++number) {
        const EValue* name = profiles_[number].name;
        const char* text = name != nullptr ? name->getText() : nullptr;
        keptProfiles_.names[number] = text != nullptr ? internName(text) : nullptr;
    }
}

void HoContent::restoreKeptProfileIndex()
{
    if (!keptProfiles_.kept || !keptProfiles_.indexIsNumber || globalScene_ == nullptr ||
        globalScene_->script == nullptr)
        return;
    HoScriptVariable* index = globalScene_->script->getVariable("##profile_index");
    if (index != nullptr && index->value != nullptr)
        index->value->setNumber(keptProfiles_.index);
}

bool HoContent::holdsEngineBindings() const
{
    return engine_ != nullptr && engine_->isCurrentOrLoneContent(this);
}

void HoContent::handOverEngineBindings()
{
    if (engine_ == nullptr)
        return;
    engine_->setForcedFullscreenFunction(globals_.onForcedFullscreenMode);
    HoGame* game = engine_->game();
    if (game == nullptr)
        return;
    // The mark says what the window is, so the engine's next tick switches
    // it when the option asks for the other mode; a window that refused a
    // switch must not be taken for switched.
    KWindow* window = game->window();
    engine_->setFullScreenState(window != nullptr ? window->isFullScreen() : optionInt(game->options().fullscreen) != 0);
}

void HoContent::publishLocalizedTexts()
{
    HoScriptContext* script = globalScene_ != nullptr ? globalScene_->script : nullptr;
    if (engine_ == nullptr || script == nullptr)
        return;
    HoGame* game = engine_->game();
    // A text that is a slot of an array keeps the array out of saves too: a
    // save would bring back the texts it was made with. The array's name is
    // kept whole, whatever the key's length, so no key can overrun it or
    // reach a wrong array.
    auto keepArrayOutOfSaves = [script](const std::string& name) {
        if (!endsInArraySlot(name))
            return;
        if (HoScriptVariable* array = script->findVariable(name.substr(0, name.size() - 3).c_str()))
            array->saved = false;
    };
    for (const Strova::HoLocalizationEntry* entry : engine_->localization()) {
        if (entry == nullptr || entry->key == nullptr)
            continue;
        const std::string key = entry->key;
        publish(script, ("##txt_" + key).c_str(), EValue::makeText(entry->key));
        keepArrayOutOfSaves("##txt_" + key);
        const std::string name = "##" + key;
        // A text of the same name as an option global would turn the
        // player's option into a text, and the options file would keep it.
        if (isOptionValue(game, script->findVariable(name.c_str()))) {
            report("Localization: the key \"" + key + "\" names the option " + name + "; its text is not published");
            continue;
        }
        publish(script, name.c_str(), EValue::makeText(entry->text != nullptr ? entry->text : internName("")));
        keepArrayOutOfSaves(name);
    }
}
