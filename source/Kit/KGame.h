// KGame: the base of the game object. It owns the window, knows the state
// folder, and turns real time into fixed 10 ms ticks (see KFrameTiming).
#pragma once

#include "Kit/Base/KFrameTiming.h"
#include "Kit/KWindow.h"

#include <memory>
#include <string>

class KGame {
public:
    KGame();
    virtual ~KGame();

    KGame(const KGame&) = delete;
    KGame& operator=(const KGame&) = delete;

    virtual const char* getGameName() = 0;
    virtual const char* getSafeGameName() = 0;
    virtual const char* getCompanyFolder() = 0;

    // The game the kit works for (the last one constructed).
    static KGame* current();

    // Joins the user's data folder, the company folder and the safe game name,
    // creates both levels and logs "Game: state path is %s".
    void makeStatePath();
    const std::string& statePath() const { return statePath_; }
    void setStatePath(const std::string& path) { statePath_ = path; }

    // Pumps the window's messages and measures the frame; returns its ticks.
    int updateFrameTiming();
    KFrameTiming& frameTiming() { return timing_; }
    KFrameClock& frameClock() { return clock_; }
    int tickCount() const { return timing_.ticks(); }

    KWindow* window() const { return window_.get(); }

protected:
    std::unique_ptr<KWindow> window_;

private:
    std::string statePath_;
    KFrameTiming timing_;
    KFrameClock clock_;
};
