#include "Game/Strova.h"

#include "Core/ENotificationCenter.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Game/HoEngineSounds.h"
#include "Game/HoGame.h"
#include "Game/StrovaText.h"
#include "Gameplay/HoContent.h"
#include "Script/HoCommandTable.h"

namespace {
Strova* g_engine = nullptr;
}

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
    loadCharacterSets();
    generateFonts();
    acquireHudFonts();
    loadLocalization();
    createBatch();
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
