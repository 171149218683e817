// The content's start-up, in its fixed order, with the shares it adds to the
// engine's load percentage, and the start-up and destruction steps that the
// inventory, profiles, saves, particles and music fill in.
//
// Start-up runs on the thread that builds the content: the main thread for
// the first content, else the content-switch thread while the current
// content keeps running.
#include "Gameplay/HoContent.h"

#include "Core/HoConfiguration.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContentSettings.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KInput.h"
#include "Saves/HoSaveFileNames.h"
#include "Saves/HoSaveWriter.h"
#include "Saves/HoTasksDataDocument.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Adds to the engine's load percentage (read by the loading screen on the
// main thread while start-up runs on the switch thread).
void addLoadPercentage(Strova* engine, float share)
{
    if (engine != nullptr)
        engine->setLoadPercentage(engine->loadPercentage() + share);
}

} // namespace

void HoContent::startup()
{
    // A content made without an engine (tools, tests assembling scenes by
    // hand) has no data to read.
    if (engine_ == nullptr) {
        started_ = true;
        return;
    }
    engine_->setLoadPercentage(0.0f);
    loadShares_.scriptLoad = contentsettings::number(engine_, "load_percentage_script_load", 15.0f);
    loadShares_.sceneLoad = contentsettings::number(engine_, "load_percentage_scene_load", 35.0f);
    loadShares_.sceneInit = contentsettings::number(engine_, "load_percentage_scene_init", 10.0f);
    loadShares_.scriptPreInit = contentsettings::number(engine_, "load_percentage_script_pre_init", 5.0f);
    loadShares_.scriptInit = contentsettings::number(engine_, "load_percentage_script_init", 10.0f);
    loadShares_.lockResources = contentsettings::number(engine_, "load_percentage_lock_resources", 20.0f);
    loadShares_.scenePostInit = contentsettings::number(engine_, "load_percentage_scene_post_init", 5.0f);

    prefillPools();
    onStartupStep(StartupStep::Pools);
    bindSystemScenes();
    onStartupStep(StartupStep::SystemScenes);
    createOverclickParticle();
    onStartupStep(StartupStep::OverclickParticle);
    loadInventoryList();
    onStartupStep(StartupStep::InventoryList);
    initScenesWithProgress();
    // The particles scene's elements exist only once its file is read.
    if (overclickParticle_ == nullptr)
        createOverclickParticle();
    onStartupStep(StartupStep::Scenes);
    bindScriptGlobals();
    onStartupStep(StartupStep::ScriptGlobals);
    runScriptInit();
    onStartupStep(StartupStep::ScriptInit);
    initInventoryItems();
    onStartupStep(StartupStep::InventoryItems);
    loadProfilesList();
    onStartupStep(StartupStep::ProfilesList);
    loadSystemSceneResources();
    onStartupStep(StartupStep::SystemResources);
    HoScriptContext* globalScript = globalScene_ != nullptr ? globalScene_->script : nullptr;
    if (HoScriptFunction* onStartup = globalScript != nullptr ? globalScript->getFunction("on_startup") : nullptr)
        onStartup->call(false, nullptr);
    onStartupStep(StartupStep::OnStartup);
    publishLocalizedTexts();
    onStartupStep(StartupStep::LocalizedTexts);
    for (HoScene* scene : scenes_) {
        if (scene->layoutLoaded)
            scene->afterLayout();
    }
    onStartupStep(StartupStep::AfterLayout);
    bindProfileVariables();
    onStartupStep(StartupStep::ProfileVariables);
    postInitScenes();
    onStartupStep(StartupStep::PostInit);
    readRuntimeSettings();
    onStartupStep(StartupStep::Settings);
    started_ = true;
    if (xmlSaves_) {
        startSaveWriter();
        onStartupStep(StartupStep::SaveWriter);
        loadTasksData();
        onStartupStep(StartupStep::TasksData);
    }
}

// --- The steps with load shares ------------------------------------------------

void HoContent::initScenesWithProgress()
{
    float count = static_cast<float>(std::max(scenes_.count, 1));
    for (HoScene* scene : scenes_) {
        if (!scene->lazy && scene->script != nullptr)
            scene->script->loadSceneScripts();
        addLoadPercentage(engine_, loadShares_.scriptLoad / count);
        if (!scene->lazy)
            scene->loadLayout();
        addLoadPercentage(engine_, loadShares_.sceneLoad / count);
    }
    for (HoScene* scene : scenes_) {
        if (!scene->lazy)
            scene->setup();
        addLoadPercentage(engine_, loadShares_.sceneInit / count);
    }
}

void HoContent::runScriptInit()
{
    // Compiling publishes each scene as the active one; the content keeps its own.
    HoScene* active = activeScene_;
    HoScene* main = mainScene_;
    float count = static_cast<float>(std::max(scenes_.count, 1));
    for (HoScene* scene : scenes_) {
        if (!scene->lazy && scene->script != nullptr)
            scene->script->compile();
        addLoadPercentage(engine_, loadShares_.scriptPreInit / count);
    }
    for (HoScene* scene : scenes_) {
        if (!scene->lazy && scene->script != nullptr)
            scene->script->runInitialization();
        addLoadPercentage(engine_, loadShares_.scriptInit / count);
    }
    activeScene_ = active;
    mainScene_ = main;
}

void HoContent::loadSystemSceneResources()
{
    std::vector<HoScene*> held;
    for (HoScene* scene : scenes_) {
        if (scene->isSystem && !scene->isLockedOnOpen())
            held.push_back(scene);
    }
    float share = held.empty() ? 0.0f : loadShares_.lockResources / static_cast<float>(held.size());
    for (HoScene* scene : held) {
        addLoadPercentage(engine_, share);
        scene->loadResources();
    }
    systemResourcesLoaded_ = true;
}

void HoContent::freeSystemSceneResources()
{
    for (HoScene* scene : scenes_) {
        if (scene->isSystem && !scene->isLockedOnOpen())
            scene->unloadResources();
    }
    systemResourcesLoaded_ = false;
}

void HoContent::postInitScenes()
{
    // The share is whole percents, as the loading screen shows them.
    int share = scenes_.count > 0 ? static_cast<int>(loadShares_.scenePostInit / static_cast<float>(scenes_.count)) : 0;
    for (HoScene* scene : scenes_) {
        scene->onContentStartup();
        addLoadPercentage(engine_, static_cast<float>(share));
    }
    if (engine_ != nullptr)
        engine_->setLoadPercentage(100.0f);
}

// --- Profiles ----------------------------------------------------------------------

void HoContent::bindProfileVariables()
{
    // Only slots 1 to 10 are profiles; any other index binds nothing.
    int number = currentProfileNumber();
    if (number == 0)
        return;
    bindProfileVariables(profiles_[number]);
}

void HoContent::bindProfileVariables(HoProfileSlot& slot)
{
    for (HoScene* scene : scenes_) {
        for (auto& [referenceName, reference] : scene->profileReferences) {
            if (reference == nullptr)
                continue;
            if (HoScriptVariable* variable = slot.findOrCreateVariable(referenceName))
                reference->setVariable(variable);
        }
    }
    // The scripts' compiled records keep what their slots led to.
    HoScriptCommand::slotsChanged();
}

void HoContent::loadProfilesList()
{
    if (globalScene_ == nullptr || globalScene_->script == nullptr)
        return;
    bindProfileNames();
    readProfilesList();
}

// Each slot's name is the game scene's "##profile_name_NN", not saved with
// the game scene's own state, nor the array "##profile_name" they are the
// slots of: a game's save would bring back the names it was saved with.
void HoContent::bindProfileNames()
{
    HoScriptContext* global = globalScene_ != nullptr ? globalScene_->script : nullptr;
    if (global == nullptr)
        return;
    for (int number = HoProfileSlot::kFirstProfile; number <= HoProfileSlot::kLastProfile; ++number) {
        char variableName[32];
        std::snprintf(variableName, sizeof variableName, "##profile_name_%.2d", number);
        HoScriptVariable* variable = global->getVariable(variableName);
        if (variable == nullptr)
            continue;
        variable->saved = false;
        profiles_[number].name = variable->value;
    }
    if (HoScriptVariable* names = global->getVariable("##profile_name"))
        names->saved = false;
}

// --- Settings -------------------------------------------------------------------------

void HoContent::readRuntimeSettings()
{
    cameraBounceEnabled_ = contentsettings::switchValue(engine_, "camera_bounce", 0) == 1;
    HoCameraBounceSettings bounce;
    bounce.xAmplitude = contentsettings::number(engine_, "camera_bounce_x_amplitude", 0.0f);
    bounce.xDecay = contentsettings::number(engine_, "camera_bounce_x_decay", 1.0f);
    bounce.xFrequency = contentsettings::number(engine_, "camera_bounce_x_frequency", 0.0f);
    bounce.yAmplitude = contentsettings::number(engine_, "camera_bounce_y_amplitude", 0.0f);
    bounce.yDecay = contentsettings::number(engine_, "camera_bounce_y_decay", 1.0f);
    bounce.yFrequency = contentsettings::number(engine_, "camera_bounce_y_frequency", 0.0f);
    cameraBounce_ = bounce;
    contentsettings::readTooltipSettings(*this);

    readResumeSettings();
}

void HoContent::readResumeSettings()
{
    float multiplier = contentsettings::number(engine_, "particle_multiplier", 1.0f);
    // Not a number counts as the default rather than reaching the particles.
    particleMultiplier_ = std::isnan(multiplier) ? 1.0f : std::clamp(multiplier, 0.0f, 1.0f);

    mouseEnabled_ = contentsettings::switchNumber(engine_, "disable_mouse", 0.0f) == 0.0f;
    cursorSpeed_ = contentsettings::number(engine_, "cursor_speed", 1.0f);
}

void HoContent::applyInputSettings() const
{
    KInput::setMouseEnabled(mouseEnabled_);
    KInput::setCursorSpeed(cursorSpeed_);
}

// --- Saves, music and settings of the start-up ------------------------------------------

// Starts the background writer of the XML saves.
void HoContent::startSaveWriter()
{
    if (saveWriter_)
        return;
    saveWriter_ = std::make_unique<HoSaveWriter>(beingSaved_);
    saveWriter_->start();
}

// Loads the tasks data: the current profile's saved copy, else the
// content's own "data/data_<folder>/tasks_data.xml" (the folder of
// "data/content.cfg" identifies the content there). When either loads, the
// task records of every gameplay scene are rebuilt from it, and the tasks
// of loaded scenes are bound to them again: they were bound (to nothing)
// before the records existed, and only bound tasks keep their records'
// states current for the hints. False when neither could be read.
bool HoContent::loadTasksData()
{
    HoTasksDataDocument& document = tasksData();
    bool loaded = false;
    const int number = currentProfileNumber();
    HoGame* game = engine_ != nullptr ? engine_->game() : nullptr;
    const char* profileName =
        number != 0 && profiles_[number].name != nullptr ? profiles_[number].name->getText() : nullptr;
    if (game != nullptr && profileName != nullptr && profileName[0] != '\0') {
        std::string saveFolder =
            HoSaveFileNames::profileSavePath(game->statePath(), collectorsEdition(), profileName, name_, "");
        std::string path = HoSaveFileNames::fileInSaveFolder(saveFolder, "tasks_data.sav");
        loaded = !path.empty() && document.load(path, false);
    }
    if (!loaded) {
        std::string path = std::string("data/data_") + (folder_ != nullptr ? folder_ : "") + "/tasks_data.xml";
        loaded = document.load(path, true);
    }
    if (!loaded)
        return false;
    for (HoScene* scene : scenes_) {
        if (!scene->isGameplay)
            continue;
        document.readSceneTasks(scene);
        if (scene->script != nullptr && (!scene->lazy || scene->loaded))
            scene->script->bindTaskInfos();
    }
    return true;
}

// Stops the content's music; its reference goes with the music player.
void HoContent::stopCurrentMusic()
{
    dropMusic(currentMusic_, currentMusicHeld_);
    dropMusic(nextMusic_, nextMusicHeld_);
    musicPending_ = false;
}


const HoConfigurationValue* HoContent::gameSetting(const char* key) const
{
    const HoConfiguration* settings = engine_ != nullptr ? engine_->gameConfig() : nullptr;
    const char* name = key != nullptr ? lookupName(key) : nullptr;
    return settings != nullptr && name != nullptr ? settings->find(name) : nullptr;
}
