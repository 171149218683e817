// KWindow: the game window, an SDL2 window with an OpenGL 3.3 core context,
// and the frame's drawing state.
//
// The game draws on a logical screen (the size given to createGameWindow);
// the window shows it scaled into its client area, letterboxed when aspect
// correction is on (the default) or stretched when it is off. Mouse
// positions handed to the callback are in logical units.
//
// Only the main thread creates the window, pumps its events and draws. SDL
// events become KEvents handed to the event callback; closing the window
// requests the quit. Frames are presented with vsync where the driver gives
// it and are never shown faster than the frame-rate limit (60 by default).
//
// Drawing state kept here: the clear colour, the world view (the camera:
// translation, rotation and zoom about the screen centre), a transform stack
// of up to kMaxTransformDepth entries applied inside the world view, the clip
// rectangle and the stencil used by element crops.
#pragma once

#include "Kit/KEvent.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class KWindow {
public:
    using EventCallback = std::function<bool(const KEvent&)>;

    static constexpr int kMaxTransformDepth = 39;
    // What a window frame adds around the client area, for fitsOnScreen.
    static constexpr int kFrameWidth = 16;
    static constexpr int kFrameHeight = 39;

    KWindow();
    ~KWindow();
    KWindow(const KWindow&) = delete;
    KWindow& operator=(const KWindow&) = delete;

    // Opens a window whose logical screen and client size are both
    // width x height; null (with a log line) on failure.
    static std::unique_ptr<KWindow> create(const char* title, int width, int height, bool fullScreen);

    // --- the desktop --------------------------------------------------------
    static int getDesktopWidth();
    static int getDesktopHeight();
    // True when a window with a client area of width x height and its frame
    // fits the desktop's usable area. The area is asked of the display once
    // and kept; a display change (seen by processMessages) or
    // forgetDesktopArea makes the next look ask again.
    static bool fitsOnScreen(int width, int height);
    static void forgetDesktopArea();
    // Tests: how many times the display was asked for its usable area.
    static int desktopAreaQueries();
    // Tests: pretend the desktop has this size (0, 0 to stop pretending).
    static void fakeDesktopSize(int width, int height);
    // Tests: pretend the largest texture side is this (0 to stop pretending).
    static void fakeMaxTextureSize(int size);
    // Tests: pretend a window manager runs (1) or none does (0); -1 asks the
    // display again.
    static void fakeWindowManager(int running);
    // The largest texture side of the window's GL device; 0 before the window exists.
    int getMaxTextureSize() const;

    // --- opening and display modes ------------------------------------------
    // The client size used in windowed mode (the logical size until set).
    void setGameSize(int width, int height);
    void setAspectCorrection(bool on);
    bool aspectCorrection() const { return aspectCorrection_; }
    // Opens the window over a logical screen of width x height. depth and
    // flags are accepted for the callers' sake; the colour depth is always 32.
    bool createGameWindow(int width, int height, int depth, bool windowed, const char* title, int flags = 0);
    // Switches to full screen (the desktop's size) or back to the windowed
    // size; true on success or when already there. On X, full screen is a
    // state the window manager gives the window: with none running the
    // window cannot have it, and the switch fails.
    bool toggleFullScreen(bool fullScreen, int flags = 0);
    void leaveFullScreen() { toggleFullScreen(false); }
    bool isFullScreen() const { return fullScreen_; }
    // True once the window could not be made full screen (at its opening or
    // by a switch), until a switch to full screen works: callers that would
    // ask again on their own (every tick) leave it be. The refusal is logged
    // once for the same span.
    bool fullScreenRefused() const { return fullScreenRefused_; }
    // The system cursor is always used; kept for the callers' sake.
    void setSoftwareCursor(bool) {}

    void setEventCallback(EventCallback callback) { callback_ = std::move(callback); }

    // Pumps pending window events into the callback. Keys, buttons and typed
    // characters go through KInput, which hands them over in the input's
    // order: behind a press still waiting for its click they wait too.
    void processMessages();

    bool isForeground() const { return foreground_; }
    bool isQuitRequested() const { return quitRequested_; }
    // Looks among the events waiting for the window for a close, taking none
    // of them: a long frame learns of a close before it ends. True once a
    // quit is requested.
    bool noticeQuitRequest();
    void setQuitRequested(bool quit) { quitRequested_ = quit; }
    // The connection to the display broke (the X server ended or dropped
    // us): nothing can be shown any more, so a quit is requested as well.
    // Calls on the window after that do nothing on the display.
    bool isDisplayLost() const { return displayLost_; }
    void markDisplayLost();

    // Presents the frame, holding to the frame-rate limit. While the window is
    // not in the foreground it also tells the callback so (event 14).
    void flipBackBuffer(bool waitForRetrace);
    void setMaxFrameRate(int framesPerSecond) { maxFrameRate_ = framesPerSecond; }
    int maxFrameRate() const { return maxFrameRate_; }
    // The refresh rate of the display showing the window; 0 when unknown
    // (as under Xvfb).
    int displayRefreshRate() const;
    // Tests: pretend the display refreshes this often (0 to stop pretending).
    static void fakeDisplayRefreshRate(int framesPerSecond);
    // Typed characters (event 50) arrive only while text input is on; the
    // game turns it on while a text field has the focus. Off at creation.
    void setTextInput(bool on);
    bool textInput() const { return textInput_; }
    void resetFrameTimer();

    // --- the frame ------------------------------------------------------------
    void setClearColor(float r, float g, float b, float a);
    // Begins the frame's view: a logical point p is shown at
    // centre + zoom * rotate(rotation, p - centre) + (x, -y), with centre the
    // middle of the logical screen and positive rotations counter-clockwise.
    // clear fills the logical screen with the clear colour (the letterbox
    // bars black) and clears the stencil.
    void setWorldView(float x, float y, float rotation, float zoom, bool clear);
    float worldX() const { return worldX_; }
    float worldY() const { return worldY_; }
    float worldRotation() const { return worldRotation_; }
    float worldZoom() const { return worldZoom_; }

    // The transform stack: each push applies inside the previous ones (so the
    // last push acts first on drawn points); pop undoes the last push. Pushes
    // beyond kMaxTransformDepth are counted but not applied, and their pops
    // only uncount them, so pairs stay matched. Only rotation about z exists.
    void pushTranslation(float x, float y, float z = 0);
    void pushRotation(float angle, float axisX = 0, float axisY = 0, float axisZ = 1);
    void pushScale(float sx, float sy, float sz = 1);
    void popTransform();
    int transformDepth() const { return int(transforms_.size()) + ignoredPushes_; }

    // Limits drawing to a rectangle of the logical screen (or render target),
    // untouched by the view and transforms.
    void setClipRect(bool on, float x1, float y1, float x2, float y2);
    // Maps a point of the world (as drawn under the world view, before the
    // transform stack) to the logical screen, where clip rectangles live.
    void worldToScreen(float& x, float& y) const;
    // The clip state last set: on flag and rectangle x1, y1, x2, y2.
    bool clipEnabled() const { return clipOn_; }
    void clipRect(float out[4]) const
    {
        for (int i = 0; i < 4; ++i)
            out[i] = clip_[i];
    }

    // Element crops: beginStencilWrite clears the stencil and makes following
    // draws mark it instead of drawing; beginStencilTest then draws only
    // where it was marked; endStencil switches it off.
    void beginStencilWrite();
    void beginStencilTest();
    void endStencil();

    // Reads the back buffer (the whole client area, letterbox bars included)
    // as RGBA, top row first. Call before flipBackBuffer.
    bool captureBackBuffer(std::vector<uint8_t>& rgba, int& width, int& height);

    // The logical screen's place in the client area, in pixels from the top left.
    struct Viewport {
        int x = 0, y = 0, width = 0, height = 0;
    };
    static Viewport computeViewport(int clientWidth, int clientHeight, int logicalWidth, int logicalHeight,
                                    bool aspectCorrection);
    Viewport viewport() const { return viewport_; }
    // A point of the client area (window pixels) in logical units.
    void windowToLogical(float& x, float& y) const;

    // The logical screen's size.
    int width() const { return width_; }
    int height() const { return height_; }

    // Hands an event to the callback as if the window had sent it (input replay, tests).
    void injectEvent(const KEvent& event);

private:
    void dispatch(const KEvent& event);
    // Logs why full screen was refused, unless a refusal was logged since
    // the window last was full screen.
    void refuseFullScreen(const char* why);
    // Reads the window's current size and drawable size; call when they may
    // have changed (creation, full-screen switches, size events).
    void measureDrawable();
    // The logical screen's place in the measured drawable, handed to GL.
    void updateSurface();
    struct Affine {
        float m[6] = {1, 0, 0, 1, 0, 0};
    };
    void pushAffine(const Affine& local);
    void applyTransform();

    struct Native;
    std::unique_ptr<Native> native_;
    EventCallback callback_;
    int width_ = 0;
    int height_ = 0;
    int gameWidth_ = 0;
    int gameHeight_ = 0;
    bool aspectCorrection_ = true;
    bool fullScreen_ = false;
    bool fullScreenRefused_ = false;
    bool textInput_ = false;
    Viewport viewport_;
    int clientWidth_ = 0, clientHeight_ = 0; // drawable pixels
    float drawableScaleX_ = 1, drawableScaleY_ = 1;
    bool foreground_ = true;
    bool quitRequested_ = false;
    bool displayLost_ = false;
    int maxFrameRate_ = 60;
    std::chrono::steady_clock::time_point lastFlip_ {};
    float worldX_ = 0, worldY_ = 0, worldRotation_ = 0, worldZoom_ = 1;
    float clearColour_[4] = {0, 0, 0, 1};
    std::vector<Affine> transforms_;
    int ignoredPushes_ = 0;
    bool clipOn_ = false;
    float clip_[4] = {};
};
