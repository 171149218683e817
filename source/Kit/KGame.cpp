/*
 * Keeps the current-game pointer, creates the per-game state folder, and times a frame: window
 * messages first, then the clock.
 */
#include "Kit/KGame.h"

#include "Kit/Base/KSystem.h"

namespace {
KGame* g_kitGame = nullptr;
}

KGame::KGame() { g_kitGame = this; }

KGame::~KGame()
{
    // Closed before the pointer is cleared, so current() still finds this game while the window
    // shuts down.
    window_.reset();
    if (g_kitGame == this)
        g_kitGame = nullptr;
}

KGame* KGame::current() { return g_kitGame; }

void KGame::makeStatePath()
{
    statePath_ = KSystem::userDataFolder() + "/" + getCompanyFolder() + "/" + getSafeGameName();
    if (!KSystem::makeFolders(statePath_))
        KSystem::log("Game: cannot create the state folder %s", statePath_.c_str());
    KSystem::log("Game: state path is %s", statePath_.c_str());
}

int KGame::updateFrameTiming()
{
    if (window_)
        window_->processMessages();
    return timing_.advance(clock_.nextFrameMs());
}
