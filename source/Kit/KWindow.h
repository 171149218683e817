// KWindow: the game window, an SDL2 window with an OpenGL 3.3 core context.
//
// Only the main thread creates the window and pumps its events. SDL events
// become KEvents handed to the event callback; closing the window requests
// the quit. Frames are presented with vsync where the driver gives it and are
// never shown faster than the frame-rate limit (60 by default).
#pragma once

#include "Kit/KEvent.h"

#include <chrono>
#include <functional>
#include <memory>

class KWindow {
public:
    using EventCallback = std::function<bool(const KEvent&)>;

    // Opens a window of the given client size; null (with a log line) on failure.
    static std::unique_ptr<KWindow> create(const char* title, int width, int height, bool fullScreen);
    ~KWindow();

    KWindow(const KWindow&) = delete;
    KWindow& operator=(const KWindow&) = delete;

    void setEventCallback(EventCallback callback) { callback_ = std::move(callback); }

    // Pumps pending window events into the callback.
    void processMessages();

    bool isForeground() const { return foreground_; }
    bool isQuitRequested() const { return quitRequested_; }
    void setQuitRequested(bool quit) { quitRequested_ = quit; }

    // Presents the frame, holding to the frame-rate limit. While the window is
    // not in the foreground it also tells the callback so (event 14).
    void flipBackBuffer(bool waitForRetrace);
    void setMaxFrameRate(int framesPerSecond) { maxFrameRate_ = framesPerSecond; }
    void resetFrameTimer();

    // Begins the frame's view: translation, rotation (degrees), zoom.
    void setWorldView(float x, float y, float rotation, float zoom, bool clear);
    float worldX() const { return worldX_; }
    float worldY() const { return worldY_; }
    float worldRotation() const { return worldRotation_; }
    float worldZoom() const { return worldZoom_; }

    int width() const { return width_; }
    int height() const { return height_; }

    // Hands an event to the callback as if the window had sent it (input replay, tests).
    void injectEvent(const KEvent& event);

private:
    KWindow() = default;
    void dispatch(const KEvent& event);

    struct Native;
    std::unique_ptr<Native> native_;
    EventCallback callback_;
    int width_ = 0;
    int height_ = 0;
    bool foreground_ = true;
    bool quitRequested_ = false;
    int maxFrameRate_ = 60;
    std::chrono::steady_clock::time_point lastFlip_ {};
    float worldX_ = 0, worldY_ = 0, worldRotation_ = 0, worldZoom_ = 1;
};
