/*
 * Opens an SDL window with an OpenGL 3.3 core context and runs it to its end: events in, frames
 * out, full-screen switches, closing. createGameWindow fills native_ only once the steps that can
 * fail are done, and a null native_ means no window. A size change goes through measureDrawable
 * and then updateSurface, since the second places the logical screen from what the first measured.
 * processMessages turns SDL events into KEvents; buttons, keys and text take the way through
 * KInput and its listener to dispatch. A broken display connection sets displayLost_, which
 * several methods check before asking the server for something.
 */
#include "Kit/KWindow.h"

#include "Kit/Base/KSystem.h"
#include "Kit/KDriverPinning.h"
#include "Kit/KGLRenderer.h"
#include "Kit/KInput.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <epoxy/gl.h>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

// Keeps the SDL handles out of the header. They are plain pointers that nothing here frees by
// itself: ~KWindow deletes the context and then the window.
struct KWindow::Native {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

namespace {

// Only the four editing keys keep an identity; the rest become K_KEY_OTHER, and what they type
// arrives separately as SDL_TEXTINPUT.
int kitKeyCode(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LEFT: return K_KEY_LEFT;
    case SDL_SCANCODE_RIGHT: return K_KEY_RIGHT;
    case SDL_SCANCODE_BACKSPACE: return K_KEY_BACKSPACE;
    case SDL_SCANCODE_DELETE: return K_KEY_DELETE;
    default: return K_KEY_OTHER;
    }
}

// Decodes the first code point of a UTF-8 text; 0 for a malformed sequence.
uint32_t firstCodePoint(const char* text, const char** next)
{
    auto byte = [&](int i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    // The lead byte's top bits give the length: 110 means 2 bytes, 1110 means 3, 11110 means 4. A
    // stray continuation byte (10...) matches none and gives 0.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0) {
        *next = text + 1;
        return 0;
    }
    // The shift leaves just the lead's payload bits: 0x1f for 2 bytes, 0x0f for 3, 0x07 for 4. For
    // E2 82 AC the code goes 0x2, then 0x82, then 0x20AC.
    uint32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (int i = 1; i < length; ++i) {
        // The terminating zero is no continuation byte either, so a sequence cut short stops here
        // and is never read past its end. Decoding resumes at the byte that broke it.
        if ((byte(i) & 0xc0) != 0x80) {
            *next = text + i;
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3f);
    }
    *next = text + length;
    return code;
}

} // namespace

namespace {
// Test overrides shared by all windows. A size or rate counts as set when above 0, the window
// manager's when 0 or above, so its "not set" is -1.
int g_fakeDesktopWidth = 0;
int g_fakeDesktopHeight = 0;
int g_fakeMaxTextureSize = 0;
int g_fakeWindowManager = -1;
int g_fakeRefreshRate = 0;

// SDL counts the starts of a subsystem. Returning early when video already runs keeps repeated
// calls from raising that count, which the destructor lowers by just one.
bool startVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        KSystem::log("Window: cannot start the video system: %s", SDL_GetError());
        return false;
    }
    return true;
}

// Mesa's software rasterizers name themselves in the renderer string.
bool isSoftwareRenderer(const char* renderer)
{
    if (renderer == nullptr)
        return false;
    // Searched for anywhere in the string, because drivers put further details around the name.
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (std::strstr(renderer, name) != nullptr)
            return true;
    }
    return false;
}

// The window's size as the X server has it. A full-screen request that no
// window manager carries out (none running, or one that refuses) leaves SDL
// believing in the desktop's size while the window keeps its own; drawing
// and the pointer must both follow the real one.
bool serverWindowSize(SDL_Window* window, int& width, int& height)
{
    SDL_SysWMinfo info;
    // SDL reads the version to learn which layout of the struct the caller was built with, and the
    // query fails unless it is filled in first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
        return false;
    if (attributes.width <= 0 || attributes.height <= 0)
        return false;
    // Written only once every check has passed, so on false the caller's values stand as they
    // were.
    width = attributes.width;
    height = attributes.height;
    return true;
}

// Xlib ends the process (exit(1)) when the display connection breaks, which
// would skip the orderly quit and its saves. The window takes note instead;
// the display then ignores further requests and the game quits on its own.
void onDisplayLost(Display*, void* window)
{
    // The pointer is the owner that watchDisplayConnection registered.
    static_cast<KWindow*>(window)->markDisplayLost();
}

// Stands in for Xlib's own handler (SDL's ends in it), which would exit at once.
int reportBrokenConnection(Display*)
{
    return 0;
}

// SDL asks the window manager for full screen and reports success at once;
// with no manager running (an EWMH one announces itself on the root window)
// the window keeps its size for ever.
bool windowManagerRunning(SDL_Window* window)
{
    if (g_fakeWindowManager >= 0)
        return g_fakeWindowManager == 1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Away from X11 the check has no meaning, so the answer is yes and full screen is left to SDL.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display* display = info.info.x11.display;
    // True asks for the atom only if it already exists. If no client ever named it on this server,
    // no manager can have announced itself, and the property need not be read.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Success alone proves nothing: Xlib also reports it for an absent property, with type None
    // and count 0. Type and count must therefore match as well.
    bool announced = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &remaining, &data) == Success
                     && type == XA_WINDOW && count == 1;
    // Xlib may hand over a buffer even when the answer is no, and it belongs to the caller, so it
    // is freed before the result is returned.
    if (data != nullptr)
        XFree(data);
    return announced;
}

// Two handlers are needed. Xlib calls the process-wide one first and, when that returns, the exit
// handler of the broken display; leaving either at its default would still end the process.
void watchDisplayConnection(SDL_Window* window, KWindow* owner)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    XSetIOErrorHandler(reportBrokenConnection);
    XSetIOErrorExitHandler(info.info.x11.display, onDisplayLost, owner);
}

// The desktop's usable area, asked of the display once and kept: asking is
// a round trip to the X server, which the game would otherwise make every
// tick (the small-screen check), waiting on a busy server each time.
struct UsableAreaCache {
    bool known = false;
    SDL_Rect area {};
    // Counts attempts, failed ones included, and is not reset when the area is forgotten.
    int queries = 0;
};
UsableAreaCache g_usableArea;

SDL_Rect usableDesktop()
{
    SDL_Rect area {0, 0, g_fakeDesktopWidth, g_fakeDesktopHeight};
    // Checked before the cache, so setting or clearing a fake size takes effect at once without
    // forgetDesktopArea. Both sides must be faked here, while getDesktopWidth and getDesktopHeight
    // each look at their own.
    if (g_fakeDesktopWidth > 0 && g_fakeDesktopHeight > 0)
        return area;
    if (g_usableArea.known)
        return g_usableArea.area;
    // This failure is not kept: the next call tries to start video again.
    if (!startVideo())
        return {0, 0, 0, 0};
    ++g_usableArea.queries;
    // A failed query, unlike a failed start, is kept as an empty area, in which fitsOnScreen finds
    // no room until the area is forgotten.
    if (SDL_GetDisplayUsableBounds(0, &area) != 0)
        area = {0, 0, 0, 0};
    g_usableArea.area = area;
    g_usableArea.known = true;
    return area;
}
} // namespace

KWindow::KWindow() = default;

// setGameSize comes first: with no window yet it merely records the size, which createGameWindow
// then reads for the client area. On failure the unique_ptr destroys the half-made object.
std::unique_ptr<KWindow> KWindow::create(const char* title, int width, int height, bool fullScreen)
{
    auto window = std::make_unique<KWindow>();
    window->setGameSize(width, height);
    if (!window->createGameWindow(width, height, 32, !fullScreen, title))
        return nullptr;
    return window;
}

int KWindow::getDesktopWidth()
{
    if (g_fakeDesktopWidth > 0)
        return g_fakeDesktopWidth;
    SDL_DisplayMode mode {};
    // startVideo must come first, as SDL knows no displays before it. 0 stands for an unknown
    // size.
    return startVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.w : 0;
}

int KWindow::getDesktopHeight()
{
    if (g_fakeDesktopHeight > 0)
        return g_fakeDesktopHeight;
    SDL_DisplayMode mode {};
    return startVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.h : 0;
}

bool KWindow::fitsOnScreen(int width, int height)
{
    SDL_Rect area = usableDesktop();
    // A 1024 x 768 client needs 1040 x 807 with its frame: on a usable area of 1280 x 800 the
    // width fits but the height does not, so the answer is false.
    return width + kFrameWidth <= area.w && height + kFrameHeight <= area.h;
}

void KWindow::forgetDesktopArea() { g_usableArea.known = false; }

int KWindow::desktopAreaQueries() { return g_usableArea.queries; }

void KWindow::fakeDesktopSize(int width, int height)
{
    g_fakeDesktopWidth = width;
    g_fakeDesktopHeight = height;
}

void KWindow::fakeMaxTextureSize(int size) { g_fakeMaxTextureSize = size; }

void KWindow::fakeWindowManager(int running) { g_fakeWindowManager = running; }

int KWindow::getMaxTextureSize() const
{
    if (g_fakeMaxTextureSize > 0)
        return g_fakeMaxTextureSize;
    // The limit belongs to a GL context, so it can be asked for only while a window is open.
    return native_ ? KGL::maxTextureSize() : 0;
}

void KWindow::setGameSize(int width, int height)
{
    gameWidth_ = width;
    gameHeight_ = height;
    // In full screen the size is only recorded; toggleFullScreen applies it on the way back to a
    // window.
    if (native_ && !fullScreen_ && width > 0 && height > 0) {
        SDL_SetWindowSize(native_->window, width, height);
        measureDrawable();
        updateSurface();
    }
}

void KWindow::setAspectCorrection(bool on)
{
    aspectCorrection_ = on;
    // The drawable keeps its size, so only the viewport is worked out again and no measuring is
    // needed.
    if (native_)
        updateSurface();
}

// Each failure before native_ is set undoes what was made so far and returns false, so the object
// stays closed and the call can be repeated.
bool KWindow::createGameWindow(int width, int height, int, bool windowed, const char* title, int)
{
    if (native_) {
        KSystem::log("Window: already open");
        return false;
    }
    if (width < 1 || height < 1) {
        KSystem::log("Window: no logical screen of %d x %d", width, height);
        return false;
    }
    if (!startVideo())
        return false;
    // SDL applies these attributes to windows and contexts made afterwards, so they must be set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    // The client area may differ from the logical screen: after setGameSize(800, 600), a logical
    // 1024 x 768 is shown scaled down into 800 x 600.
    int clientWidth = gameWidth_ > 0 ? gameWidth_ : width;
    int clientHeight = gameHeight_ > 0 ? gameHeight_ : height;
    // Shown only once drawing is set up, so no blank window stands on the
    // screen while the GL driver starts.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI
                   | (windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_Window* sdlWindow =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth, clientHeight, flags);
    if (!sdlWindow) {
        KSystem::log("Window: cannot open a %dx%d window: %s", clientWidth, clientHeight, SDL_GetError());
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (!context) {
        KSystem::log("Window: no OpenGL 3.3 context: %s", SDL_GetError());
        SDL_DestroyWindow(sdlWindow);
        return false;
    }
    // Settled before anything is measured, so that fullScreen_ and the first viewport describe the
    // window as it really opened.
    if (!windowed && !windowManagerRunning(sdlWindow)) {
        refuseFullScreen("Window: full screen needs a window manager and none runs; the game opens in a window");
        SDL_SetWindowFullscreen(sdlWindow, 0);
        windowed = true;
    }
    // Reading the renderer string, setting the swap interval and attaching KGL all act on the
    // current context, so this comes before them.
    SDL_GL_MakeCurrent(sdlWindow, context);
    keepGraphicsDriversLoaded();
    // A software renderer has no real retrace, and waiting for one under a
    // loaded X server can block inside the swap: there the frame limiter
    // alone paces the frames.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    SDL_GL_SetSwapInterval(isSoftwareRenderer(renderer) ? 0 : 1);
    if (!KGL::attachContext()) {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(sdlWindow);
        return false;
    }

    watchDisplayConnection(sdlWindow, this);
    // measureDrawable and updateSurface return at once while native_ is null, so it must be set
    // before they are called below.
    native_ = std::make_unique<Native>();
    native_->window = sdlWindow;
    native_->context = context;
    // The listener captures this, so the destructor has to remove it before the window goes away.
    KInput::setWindowListener(this, [this](const KEvent& event) { dispatch(event); });
    // The logical size must be known before updateSurface, which fits it into the client area.
    width_ = width;
    height_ = height;
    fullScreen_ = !windowed;
    lastFlip_ = std::chrono::steady_clock::now();
    measureDrawable();
    updateSurface();
    applyTransform();
    KGL::clear(clearColour_[0], clearColour_[1], clearColour_[2], clearColour_[3], true);
    SDL_ShowWindow(sdlWindow);
    // SDL on the desktop turns text input on when video starts; this brings it in line with
    // textInput_, which begins false. Otherwise setTextInput(false) would see no change and leave
    // it on.
    SDL_StopTextInput();
    KSystem::log("Window: opened %dx%d over a %dx%d screen (%s)", clientWidth, clientHeight, width, height,
                 renderer ? renderer : "unknown renderer");
    return true;
}

// Takes things down in the reverse order of their making: the listener first so that no event
// reaches a dying window, then KGL while its context still exists, then the context, the window
// and video.
KWindow::~KWindow()
{
    KInput::clearWindowListener(this);
    if (native_) {
        KGL::detachContext();
        // With the connection gone every request that waits for the server's
        // reply (destroying the context or the window does) waits for ever;
        // the process is ending, so they are left to it.
        if (displayLost_)
            return;
        if (native_->context)
            SDL_GL_DeleteContext(native_->context);
        if (native_->window)
            SDL_DestroyWindow(native_->window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The kept area came from the video session that has just been ended, so a later window
        // asks afresh.
        forgetDesktopArea();
    }
}

bool KWindow::toggleFullScreen(bool fullScreen, int)
{
    if (!native_)
        return false;
    if (fullScreen == fullScreen_)
        return true;
    // With the display lost the manager check is skipped, because it asks the X server and would
    // wait for a reply.
    if (fullScreen && !displayLost_ && !windowManagerRunning(native_->window)) {
        refuseFullScreen("Window: full screen needs a window manager and none runs; the game stays in a window");
        return false;
    }
    if (SDL_SetWindowFullscreen(native_->window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::string why = std::string("Window: cannot ") + (fullScreen ? "enter" : "leave") + " full screen: " + SDL_GetError();
        if (fullScreen)
            refuseFullScreen(why.c_str());
        else
            KSystem::log("%s", why.c_str());
        return false;
    }
    // Changed only after SDL accepted the switch, so a failed one leaves the old state and may be
    // tried again.
    fullScreen_ = fullScreen;
    if (fullScreen)
        fullScreenRefused_ = false;
    // Brings back the windowed size, including one that setGameSize recorded during full screen.
    if (!fullScreen && gameWidth_ > 0 && gameHeight_ > 0)
        SDL_SetWindowSize(native_->window, gameWidth_, gameHeight_);
    measureDrawable();
    updateSurface();
    return true;
}

// The flag silences repeats: callers may ask every tick, yet one line is logged until a switch to
// full screen succeeds and clears it.
void KWindow::refuseFullScreen(const char* why)
{
    if (!fullScreenRefused_)
        KSystem::log("%s", why);
    fullScreenRefused_ = true;
}

// Called from inside Xlib's error handling, so it only logs and sets flags and asks nothing of the
// display. A second call logs nothing.
void KWindow::markDisplayLost()
{
    if (!displayLost_)
        KSystem::log("Window: the connection to the display was lost");
    displayLost_ = true;
    quitRequested_ = true;
}

void KWindow::measureDrawable()
{
    if (!native_)
        return;
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(native_->window, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(native_->window, &clientWidth_, &clientHeight_);
    // X has no scaled drawables: the window's pixels are the drawable's.
    int serverWidth = 0, serverHeight = 0;
    // The server's answer replaces both sizes, which makes the scale 1 on X. It is not asked once
    // the connection is lost, as no reply would come.
    if (!displayLost_ && serverWindowSize(native_->window, serverWidth, serverHeight)) {
        windowWidth = clientWidth_ = serverWidth;
        windowHeight = clientHeight_ = serverHeight;
    }
    // Drawable pixels per window unit: a window 800 wide with a drawable of 1600 gives 2. A zero
    // size falls back to 1 instead of dividing by zero.
    drawableScaleX_ = windowWidth > 0 ? float(clientWidth_) / windowWidth : 1.0f;
    drawableScaleY_ = windowHeight > 0 ? float(clientHeight_) / windowHeight : 1.0f;
}

void KWindow::updateSurface()
{
    if (!native_)
        return;
    viewport_ = computeViewport(clientWidth_, clientHeight_, width_, height_, aspectCorrection_);

    KGL::Surface surface;
    surface.framebufferWidth = clientWidth_;
    surface.framebufferHeight = clientHeight_;
    surface.viewportX = viewport_.x;
    // viewport_ counts from the top, GL from the bottom. With a client height of 1000, y 40 and
    // height 900, the GL origin is 1000 - 40 - 900 = 60.
    surface.viewportY = clientHeight_ - viewport_.y - viewport_.height;
    surface.viewportWidth = viewport_.width;
    surface.viewportHeight = viewport_.height;
    surface.logicalWidth = float(width_);
    surface.logicalHeight = float(height_);
    KGL::setWindowSurface(surface);
}

void KWindow::dispatch(const KEvent& event)
{
    if (callback_)
        callback_(event);
}

void KWindow::injectEvent(const KEvent& event)
{
    // The state changes before the callback runs, so a callback that asks isForeground gets the
    // new answer. Unlike processMessages, this passes on an activation even when nothing changed.
    if (event.type == K_EVENT_ACTIVATED)
        foreground_ = true;
    else if (event.type == K_EVENT_DEACTIVATED)
        foreground_ = false;
    dispatch(event);
}

bool KWindow::noticeQuitRequest()
{
    if (!native_ || quitRequested_ || displayLost_)
        return quitRequested_;
    // Peeking sees only what is already queued, so new events must be gathered first. They stay
    // queued for processMessages.
    SDL_PumpEvents();
    if (SDL_HasEvent(SDL_QUIT))
        quitRequested_ = true;
    // A peek always starts at the front of the queue: while the buffer comes
    // back full, the close may lie further back, so the peek is made again
    // with a larger buffer until the whole queue has been seen.
    std::vector<SDL_Event> waiting(64);
    int count = 0;
    for (;;) {
        count = SDL_PeepEvents(waiting.data(), int(waiting.size()), SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
        // Fewer events than room means the whole queue was seen: with 100 waiting, the first peek
        // fills 64, the second finds 100 in a buffer of 128 and stops. An error gives a negative
        // count, which also ends the loop and skips the scan below.
        if (count < int(waiting.size()))
            break;
        waiting.resize(waiting.size() * 2);
    }
    for (int i = 0; i < count; ++i) {
        if (waiting[i].window.event == SDL_WINDOWEVENT_CLOSE)
            quitRequested_ = true;
    }
    return quitRequested_;
}

void KWindow::processMessages()
{
    if (KSystem::takeRaiseRequest() && native_) {
        SDL_RestoreWindow(native_->window);
        SDL_RaiseWindow(native_->window);
    }

    SDL_Event sdl;
    while (SDL_PollEvent(&sdl)) {
        // KInput sees the raw event first, before any KEvent made from it is passed on.
        KInput::onSdlEvent(sdl);
        KEvent event;
        switch (sdl.type) {
        case SDL_QUIT:
            quitRequested_ = true;
            break;
        case SDL_DISPLAYEVENT:
            // Displays came, went or changed, so the usable area may be another; the next
            // fitsOnScreen asks again.
            forgetDesktopArea();
            break;
        case SDL_WINDOWEVENT:
            switch (sdl.window.event) {
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                forgetDesktopArea();
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // The order matters: the viewport is computed from the fresh measurements, and the
                // transform is applied after the new surface is in place.
                measureDrawable();
                updateSurface();
                applyTransform();
                break;
            case SDL_WINDOWEVENT_CLOSE:
                quitRequested_ = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_RESTORED:
                // Focus gained and restored often come as a pair. The flag lets only the first
                // through, so the game hears of one activation; the losing side below works the
                // same way.
                if (!foreground_) {
                    foreground_ = true;
                    event.type = K_EVENT_ACTIVATED;
                    dispatch(event);
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_MINIMIZED:
                if (foreground_) {
                    foreground_ = false;
                    event.type = K_EVENT_DEACTIVATED;
                    dispatch(event);
                }
                break;
            default:
                break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            event.type = K_EVENT_SUSPENDED;
            dispatch(event);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            event.type = K_EVENT_RESUMED;
            dispatch(event);
            break;
        case SDL_APP_LOWMEMORY:
            event.type = K_EVENT_LOW_MEMORY;
            dispatch(event);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            event.type = K_EVENT_MOUSE_BUTTON;
            // Right becomes 1, middle 2, and whatever else is pressed 0, like the left button.
            event.button = sdl.button.button == SDL_BUTTON_RIGHT ? 1 : sdl.button.button == SDL_BUTTON_MIDDLE ? 2 : 0;
            event.pressed = sdl.type == SDL_MOUSEBUTTONDOWN;
            {
                float x = float(sdl.button.x), y = float(sdl.button.y);
                windowToLogical(x, y);
                // Rounds down rather than towards zero: a point at -0.5, just outside the logical
                // screen, becomes -1, where a plain cast would give 0 and place it inside.
                event.x = int(std::floor(x));
                event.y = int(std::floor(y));
            }
            KInput::passToWindow(event);
            break;
        case SDL_KEYDOWN:
            event.type = K_EVENT_KEY_DOWN;
            event.keyCode = kitKeyCode(sdl.key.keysym.scancode);
            KInput::passToWindow(event);
            break;
        case SDL_TEXTINPUT:
            // One SDL event can carry several characters, and each becomes an event of its own.
            // firstCodePoint moves text on by at least one byte, so the loop ends; malformed bytes
            // decode to 0 and are dropped.
            for (const char* text = sdl.text.text; *text;) {
                event.type = K_EVENT_CHARACTER;
                event.character = firstCodePoint(text, &text);
                if (event.character)
                    KInput::passToWindow(event);
            }
            break;
        default:
            break;
        }
    }
}

void KWindow::setTextInput(bool on)
{
    // Callers may repeat the same setting freely: SDL is told only of a change.
    if (on == textInput_)
        return;
    textInput_ = on;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void KWindow::flipBackBuffer(bool waitForRetrace)
{
    // Sent on every flip in the background, not just on the change, and even when no window is
    // open, since the check for native_ comes after it.
    if (!foreground_) {
        KEvent event;
        event.type = K_EVENT_DEACTIVATED;
        dispatch(event);
    }
    if (!native_)
        return;
    // Draws still held in the batch belong to this frame; without the flush before the swap they
    // would miss it.
    KGL::flushPendingBatch();
    SDL_GL_SwapWindow(native_->window);

    // Vsync may be absent (software GL, some drivers): hold to the limit ourselves.
    if (waitForRetrace && maxFrameRate_ > 0) {
        // At a limit of 60 a frame lasts about 16.7 ms: if the last flip ended 10 ms ago, the
        // thread sleeps the remaining 6.7. When vsync has already used up the time, it does not
        // sleep.
        auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / maxFrameRate_));
        auto due = lastFlip_ + frame;
        auto now = std::chrono::steady_clock::now();
        if (now < due)
            std::this_thread::sleep_for(due - now);
    }
    // Read after the sleep, so a late frame is not made up for by hurrying the next ones.
    lastFlip_ = std::chrono::steady_clock::now();
}

void KWindow::fakeDisplayRefreshRate(int framesPerSecond) { g_fakeRefreshRate = framesPerSecond; }

int KWindow::displayRefreshRate() const
{
    if (g_fakeRefreshRate > 0)
        return g_fakeRefreshRate;
    SDL_DisplayMode mode {};
    // Without a window there is no display to ask about, so the rate is unknown, as it is when
    // SDL's query fails.
    if (!native_ || SDL_GetWindowDisplayMode(native_->window, &mode) != 0)
        return 0;
    return mode.refresh_rate;
}

void KWindow::resetFrameTimer()
{
    // The next limited flip counts a whole frame from this moment instead of from the last one
    // shown.
    lastFlip_ = std::chrono::steady_clock::now();
}
