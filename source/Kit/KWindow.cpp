#include "Kit/KWindow.h"

#include "Kit/Base/KSystem.h"
#include "Kit/KInput.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <thread>

struct KWindow::Native {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

namespace {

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
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0) {
        *next = text + 1;
        return 0;
    }
    uint32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (int i = 1; i < length; ++i) {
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

std::unique_ptr<KWindow> KWindow::create(const char* title, int width, int height, bool fullScreen)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        KSystem::log("Window: cannot start the video system: %s", SDL_GetError());
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* sdlWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!sdlWindow) {
        KSystem::log("Window: cannot open a %dx%d window: %s", width, height, SDL_GetError());
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (!context) {
        KSystem::log("Window: no OpenGL 3.3 context: %s", SDL_GetError());
        SDL_DestroyWindow(sdlWindow);
        return nullptr;
    }
    SDL_GL_MakeCurrent(sdlWindow, context);
    SDL_GL_SetSwapInterval(1);

    std::unique_ptr<KWindow> window(new KWindow());
    window->native_ = std::make_unique<Native>();
    window->native_->window = sdlWindow;
    window->native_->context = context;
    window->width_ = width;
    window->height_ = height;
    window->lastFlip_ = std::chrono::steady_clock::now();
    SDL_StartTextInput();
    KSystem::log("Window: opened %dx%d (%s)", width, height, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return window;
}

KWindow::~KWindow()
{
    if (native_) {
        if (native_->context)
            SDL_GL_DeleteContext(native_->context);
        if (native_->window)
            SDL_DestroyWindow(native_->window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void KWindow::dispatch(const KEvent& event)
{
    if (callback_)
        callback_(event);
}

void KWindow::injectEvent(const KEvent& event)
{
    if (event.type == K_EVENT_ACTIVATED)
        foreground_ = true;
    else if (event.type == K_EVENT_DEACTIVATED)
        foreground_ = false;
    dispatch(event);
}

void KWindow::processMessages()
{
    if (KSystem::takeRaiseRequest() && native_) {
        SDL_RestoreWindow(native_->window);
        SDL_RaiseWindow(native_->window);
    }

    SDL_Event sdl;
    while (SDL_PollEvent(&sdl)) {
        KInput::onSdlEvent(sdl);
        KEvent event;
        switch (sdl.type) {
        case SDL_QUIT:
            quitRequested_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (sdl.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                quitRequested_ = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_RESTORED:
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
            event.button = sdl.button.button == SDL_BUTTON_RIGHT ? 1 : sdl.button.button == SDL_BUTTON_MIDDLE ? 2 : 0;
            event.pressed = sdl.type == SDL_MOUSEBUTTONDOWN;
            event.x = sdl.button.x;
            event.y = sdl.button.y;
            dispatch(event);
            break;
        case SDL_KEYDOWN:
            event.type = K_EVENT_KEY_DOWN;
            event.keyCode = kitKeyCode(sdl.key.keysym.scancode);
            dispatch(event);
            break;
        case SDL_TEXTINPUT:
            for (const char* text = sdl.text.text; *text;) {
                event.type = K_EVENT_CHARACTER;
                event.character = firstCodePoint(text, &text);
                if (event.character)
                    dispatch(event);
            }
            break;
        default:
            break;
        }
    }
}

void KWindow::flipBackBuffer(bool waitForRetrace)
{
    if (!foreground_) {
        KEvent event;
        event.type = K_EVENT_DEACTIVATED;
        dispatch(event);
    }
    SDL_GL_SwapWindow(native_->window);

    // Vsync may be absent (software GL, some drivers): hold to the limit ourselves.
    if (waitForRetrace && maxFrameRate_ > 0) {
        auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / maxFrameRate_));
        auto due = lastFlip_ + frame;
        auto now = std::chrono::steady_clock::now();
        if (now < due)
            std::this_thread::sleep_for(due - now);
    }
    lastFlip_ = std::chrono::steady_clock::now();
}

void KWindow::resetFrameTimer()
{
    lastFlip_ = std::chrono::steady_clock::now();
}

void KWindow::setWorldView(float x, float y, float rotation, float zoom, bool clear)
{
    worldX_ = x;
    worldY_ = y;
    worldRotation_ = rotation;
    worldZoom_ = zoom;
    glViewport(0, 0, width_, height_);
    if (clear) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
}
