#include "Game/Strova.h"

#include "Core/ENotificationCenter.h"
#include "Core/HoAtlas.h"
#include "Core/HoConfiguration.h"
#include "Core/HoParticleSystem.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Game/HoEngineSounds.h"
#include "Game/HoGame.h"
#include "Game/StrovaScripting.h"
#include "Game/StrovaText.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoContentSettings.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KCursor.h"
#include "Kit/KInput.h"
#include "Kit/KMessageBox.h"
#include "Kit/KWindow.h"
#include "Kit/Video/KVideoManager.h"
#include "Saves/HoScriptObjectStore.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"

#include <cstdio>
#include <cstring>

namespace {

Strova* g_engine = nullptr;
// The engine's key index of the Alt keys (virtual key 18).
constexpr int kAltKeyIndex = 77;
char g_restartSceneName[Strova::kRestartSceneNameCapacity] = {};

// The hidden-object colour settings, by kind, in red, green, blue order.
const char* const kHoColourKeys[Strova::kHoColourCount][3] = {
    {"ho.color.normal_r", "ho.color.normal_g", "ho.color.normal_b"},
    {"ho.color.complex_r", "ho.color.complex_g", "ho.color.complex_b"},
    {"ho.color.hidden_r", "ho.color.hidden_g", "ho.color.hidden_b"},
    {"ho.color.subzone_r", "ho.color.subzone_g", "ho.color.subzone_b"},
};
constexpr float kColourScale = 0.003921569f;  // 1 / 255

float colourSetting(const HoConfiguration* config, const char* key)
{
    const HoConfigurationValue* value = config->find(lookupName(key));
    return (value ? value->number(255.0f) : 255.0f) * kColourScale;
}

} // namespace

Strova::Strova(HoGame* game)
    : game_(game), resources_(std::make_unique<HoResourceManager>(this)), text_(std::make_unique<StrovaTextState>())
{
    g_engine = this;
    connectEngineSounds(*this);

    gameConfig_ = resources_->getConfiguration("data/game.cfg", true);
    linksConfig_ = resources_->getConfiguration("links.cfg", true);

    const HoConfigurationValue* charset = gameConfig_->find(lookupName("localization.charset"));
    characterSetSetting_ = charset ? charset->integer(0) : 0;
    // Particle definitions and their pictures are found under this folder.
    const HoConfigurationValue* particles = gameConfig_->find(lookupName("paths.particles"));
    HoParticleSystem::setFolder(particles != nullptr && particles->text()[0] != 0 ? particles->text()
                                                                                   : "data/particles/");
    for (int kind = 0; kind < kHoColourCount; ++kind) {
        hoListColours_[kind].r = colourSetting(gameConfig_, kHoColourKeys[kind][0]);
        hoListColours_[kind].g = colourSetting(gameConfig_, kHoColourKeys[kind][1]);
        hoListColours_[kind].b = colourSetting(gameConfig_, kHoColourKeys[kind][2]);
    }
    setUpText();
}

Strova::~Strova()
{
    // A switch still building must end before anything it uses goes.
    waitForContentSwitch();
    // Script-object saves queued until now reach the disk while their
    // contents still exist.
    finishScriptObjectSaves();
    ready_ = false;
    shuttingDown_ = true;
    contentList_.deleteAll();

    // The pushed content while it is not the current one, the current one,
    // then a pending one.
    forcedFullscreenFunction_ = nullptr;  // a function of the current content's game scene
    pushed_.reset();
    content_.reset();
    pending_.reset();
    generatedContents_.deleteAll();

    shutDownText();
    resources_.reset();
    videoManager_.reset();
    releaseSceneScripting();
    ENotificationCenter::destroyInstance();
    if (g_engine == this)
        g_engine = nullptr;
}

Strova* Strova::instance() { return g_engine; }

void Strova::loadStepCreateVideoManager()
{
    if (videoManager_)
        return;
    videoManager_ = std::make_unique<KVideoManager>();
    videoManager_->setDefaultPrecachedFrames(1);
    resources_->setVideoManager(videoManager_.get());
}

const char* Strova::internName(const char* text) { return ::internName(text); }

void Strova::setRestartSceneName(const char* name)
{
    std::snprintf(g_restartSceneName, sizeof g_restartSceneName, "%s", name ? name : "");
}

const char* Strova::restartSceneName() { return g_restartSceneName; }

void Strova::reportError(const char* text) { HoMessages::report(text); }

void Strova::load()
{
    loadStepCreateVideoManager();
    game_->names().registerBuiltinNames();
    registerMainCommandTable();
    installSceneScripting();
    loadCharacterSets();
    readTextureSettings();
    generateFonts();
    acquireHudFonts();
    loadLocalization();
    createBatch();

    texturesConfig_ = resources_->getConfiguration("data/textures.cfg", true);
    hoverConfig_ = resources_->getConfiguration("data/hover.cfg", true);
    systemScenesConfig_ = resources_->getConfiguration("data/systemScenes.cfg", true);
    missingSoundsConfig_ = resources_->getConfiguration("data/missing_sounds.cfg", true);
    lazyLoadedScenesConfig_ = resources_->getConfiguration("data/lazyLoadedScenes.cfg", true);
    contentConfig_ = resources_->getConfiguration("data/content.cfg", true);
    acquireTextureLists();

    {
        std::lock_guard guard(HoConfiguration::lock());
        for (const HoConfigurationValue* value : contentConfig_->values()) {
            auto* info = new EContentInfo;
            info->name = internName(value->key);
            info->folder = internName(value->text());
            contentList_.add(info);
        }
    }
    if (contentList_.empty()) {
        failLoad("data/content.cfg lists no content");
        return;
    }

    if (atlasEnabled_)
        loadAtlases();

    const EContentInfo* main = contentList_.find(internName("main"));
    if (main == nullptr) {
        // Every later step needs a first content.
        failLoad("data/content.cfg has no line \"main=<folder>\"");
        return;
    }
    input_.clearDown();
    content_ = HoContent::create(this, main->folder, main->name);
    if (!content_) {
        failLoad("the content \"main\" could not be made");
        return;
    }
    // Built on this thread like any other content: a switch its start-up
    // asks for is refused, or a switch thread would build beside it.
    startContent(*content_);
    content_->applyInputSettings();
    content_->gotoScene(content_->findScene(restartSceneName()), nullptr);
    content_->forceTicks(1);
    if (KWindow* window = game_->window())
        window->resetFrameTimer();
    game_->frameTiming().reset();
}

void Strova::failLoad(const char* detail)
{
    KSystem::log("Engine: %s", detail);
    KSystem::log("Loading error: No content to load");
    // A game that draws its own pointer hid the system one; the player needs
    // it to close the box.
    const bool cursorHidden = KCursor::isSystemCursorHidden();
    if (cursorHidden)
        KCursor::showSystemCursor(true);
    if (KWindow* window = game_->window())
        window->leaveFullScreen();
    KMessageBox::showMessageBox("Loading error.", "No content to load", KMessageBox::Icon::Warning);
    if (cursorHidden)
        KCursor::showSystemCursor(false);
    requestQuit(false);
    setRestartSceneName("");
}

void Strova::frame()
{
    if (!content_)
        return;
    deliverSwitchNotices();
    handOverPendingContent();

    std::lock_guard lock(frameLock_);
    if (loading_.load()) {
        HoScene* active = content_->activeScene();
        if (active != nullptr && active->script != nullptr) {
            HoScriptVariable* variable = active->script->getVariable("#e_content_loading_percentage");
            if (variable != nullptr && variable->value != nullptr)
                variable->value->setNumber(loadPercentage_.load());
        }
    }
    if (!running_) {
        deliverKeptSaveFailure();
        return;
    }
    // The frame is drawn on a clean screen: where the content draws nothing
    // (a room without its background) no earlier frame shows through.
    if (KWindow* window = game_ != nullptr ? game_->window() : nullptr)
        window->setWorldView(0, 0, 0, 1, true);
    content_->render();
    if (!running_)
        return;
    input_.poll();
    content_->update(game_->tickCount());
    // Nothing of a tick or a draw is on the stack: what went meanwhile is
    // checked for references left to it, then freed.
    content_->endFrame();
    deliverScriptObjectSaveReports(content_.get());
    // After the ticks: a script that leaves the content as the report comes
    // in has started its switch by now.
    deliverKeptSaveFailure();
}

int Strova::surveySetting() const
{
    return contentsettings::switchValue(this, "game.is_survey", 0);
}

bool openSurveyLink()
{
    Strova* engine = Strova::instance();
    if (engine == nullptr || engine->linksConfig() == nullptr)
        return false;
    const HoConfigurationValue* link = engine->linksConfig()->find(lookupName("survey_link"));
    if (link == nullptr || link->text()[0] == 0) {
        KSystem::log("Survey: links.cfg has no survey_link");
        return false;
    }
    char url[260];
    std::snprintf(url, sizeof url, "%s", link->text());
    if (!KSystem::launchUrl(url)) {
        engine->reportError("The survey link of links.cfg is not an http or https link and was not opened.");
        return false;
    }
    return true;
}

void Strova::updateFullscreenState()
{
    if (game_ != nullptr) {
        HoGameOptions& options = game_->options();
        // The toggle waits for the release without holding the tick up, so
        // the game keeps running while the keys are down.
        if (!altReturnHeld_ && input_.isKeyDown(kAltKeyIndex) && KInput::isKeyDown(KInput::kKeyReturn))
            altReturnHeld_ = true;
        if (altReturnHeld_ && !KInput::isKeyDown(KInput::kKeyReturn)) {
            altReturnHeld_ = false;
            options.fullscreen.setNumber(optionIsOn(options.fullscreen) ? 0 : 1);
        }

        game_->forceFullscreenIfSmallScreen();

        bool wanted = optionIsOn(options.fullscreen);
        KWindow* window = game_->window();
        if (window != nullptr && wanted != fullScreen_) {
            // A refused switch sets the option back, so the options show
            // the window as it is, but the ask is kept for the save: the
            // player did not change the setting.
            if (window->toggleFullScreen(wanted, 0)) {
                fullScreen_ = wanted;
                options.fullscreenAsked = -1;
            } else {
                options.fullscreen.setNumber(wanted ? 0 : 1);
                options.fullscreenAsked = wanted ? 1 : 0;
            }
        }
    }
    resources_->updateSoundVolumes();
}

void Strova::runForcedFullscreenFunction()
{
    if (forcedFullscreenFunction_ != nullptr)
        forcedFullscreenFunction_->call(true, nullptr);
}
