#include "Game/Strova.h"

#include "Core/ENotificationCenter.h"
#include "Core/HoAtlas.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Game/HoEngineSounds.h"
#include "Game/HoGame.h"
#include "Game/StrovaScripting.h"
#include "Game/StrovaText.h"
#include "Gameplay/HoContent.h"
#include "Kit/KInput.h"
#include "Kit/KWindow.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptFunction.h"

namespace {
Strova* g_engine = nullptr;
// The engine's key index of the Alt keys (virtual key 18).
constexpr int kAltKeyIndex = 77;
} // namespace

Strova::Strova(HoGame* game)
    : game_(game), resources_(std::make_unique<HoResourceManager>(this)), text_(std::make_unique<StrovaTextState>())
{
    g_engine = this;
    connectEngineSounds(*this);
    setUpText();
}

Strova::~Strova()
{
    content_.reset();
    shutDownText();
    resources_.reset();
    releaseSceneScripting();
    ENotificationCenter::destroyInstance();
    if (g_engine == this)
        g_engine = nullptr;
}

Strova* Strova::instance() { return g_engine; }

const char* Strova::internName(const char* text) { return ::internName(text); }

void Strova::load()
{
    game_->names().registerBuiltinNames();
    registerMainCommandTable();
    installSceneScripting();
    input_.clearDown();
    loadCharacterSets();
    readTextureSettings();
    generateFonts();
    acquireHudFonts();
    loadLocalization();
    createBatch();
    acquireTextureLists();
    if (atlasEnabled_)
        loadAtlases();
    content_ = std::make_unique<HoContent>(this, internName("main"), internName("main"));
    content_->startup();
    content_->forceTicks(1);
}

void Strova::frame()
{
    std::lock_guard lock(frameLock_);
    if (!content_ || !running_)
        return;
    content_->render();
    if (!running_)
        return;
    input_.poll();
    content_->update(game_->tickCount());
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
            if (window->toggleFullScreen(wanted, 0))
                fullScreen_ = wanted;
            else
                options.fullscreen.setNumber(wanted ? 0 : 1);
        }
    }
    resources_->updateSoundVolumes();
}

void Strova::runForcedFullscreenFunction()
{
    if (forcedFullscreenFunction_ != nullptr)
        forcedFullscreenFunction_->call(true, nullptr);
}
