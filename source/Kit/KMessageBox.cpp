/*
 * Writes a message to standard error first, then hands it to the installed handler or, with none,
 * to a modal SDL box if boxes are allowed and the environment names a display. The handler sits
 * behind a mutex and the switch is atomic, so both may change while another thread shows a
 * message.
 */
#include "Kit/KMessageBox.h"

#include "Kit/Base/KSystem.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

std::mutex g_handlerLock;
KMessageBox::Handler g_handler;
std::atomic<bool> g_screenBoxes{true};

bool hasDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty string counts as unset.
        if (value && *value)
            return true;
    }
    return false;
}

Uint32 sdlIconFlag(KMessageBox::Icon icon)
{
    switch (icon) {
    case KMessageBox::Icon::Information: return SDL_MESSAGEBOX_INFORMATION;
    case KMessageBox::Icon::Error: return SDL_MESSAGEBOX_ERROR;
    case KMessageBox::Icon::Warning: break;
    }
    return SDL_MESSAGEBOX_WARNING;
}

} // namespace

void KMessageBox::showMessageBox(const char* title, const char* text, Icon icon)
{
    title = title ? title : "";
    text = text ? text : "";
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);

    // Copied under the lock but called after its release, so a handler may itself call setHandler
    // without deadlocking.
    Handler handler;
    {
        std::lock_guard lock(g_handlerLock);
        handler = g_handler;
    }
    if (handler) {
        handler(title, text);
        return;
    }
    if (!g_screenBoxes.load() || !hasDisplay())
        return;
    if (SDL_ShowSimpleMessageBox(sdlIconFlag(icon), title, text, nullptr) != 0)
        KSystem::log("Message box: cannot show \"%s\": %s", title, SDL_GetError());
}

void KMessageBox::setHandler(Handler handler)
{
    std::lock_guard lock(g_handlerLock);
    g_handler = std::move(handler);
}

void KMessageBox::setScreenBoxes(bool allowed)
{
    g_screenBoxes.store(allowed);
}
