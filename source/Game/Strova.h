// Strova: the engine object. Created by the game once the splash is done, it
// loads the engine's data in a fixed order, owns the current content and runs
// the engine frame: render what the last ticks left, poll input, run the ticks.
#pragma once

#include "Game/HoInput.h"

#include <memory>
#include <mutex>

class HoGame;
class HoContent;
class HoResourceManager;

class Strova {
public:
    explicit Strova(HoGame* game);
    ~Strova();

    Strova(const Strova&) = delete;
    Strova& operator=(const Strova&) = delete;

    // The engine of the process; null while none exists.
    static Strova* instance();
    // The canonical pointer of a name (find or insert); null for null.
    static const char* internName(const char* text);

    // Loads everything and creates the content named "main".
    void load();
    // One engine frame, under the frame lock.
    void frame();

    HoGame* game() const { return game_; }
    HoContent* currentContent() const { return content_.get(); }
    // The resource cache; it outlives the contents that hold its resources.
    HoResourceManager& resources() { return *resources_; }
    HoInput& input() { return input_; }

    bool isReady() const { return ready_; }
    void setReady(bool ready) { ready_ = ready; }
    bool isRunning() const { return running_; }
    void setRunning(bool running) { running_ = running; }
    bool quitRequested() const { return quit_; }
    bool restartRequested() const { return restart_; }
    void requestQuit(bool restart) { quit_ = true; restart_ = restart; }
    void setShuttingDown() { shuttingDown_ = true; }
    bool isShuttingDown() const { return shuttingDown_; }
    void setLowEnd(bool lowEnd) { lowEnd_ = lowEnd; }
    bool isLowEnd() const { return lowEnd_; }

private:
    HoGame* game_;
    std::unique_ptr<HoResourceManager> resources_;
    std::unique_ptr<HoContent> content_;
    std::mutex frameLock_;
    HoInput input_;
    bool ready_ = false;
    bool running_ = false;
    bool quit_ = false;
    bool restart_ = false;
    bool shuttingDown_ = false;
    bool lowEnd_ = false;
};
