#include "Kit/KCursor.h"

#include <SDL.h>

namespace {
bool g_systemCursorHidden = false;

bool displayRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
} // namespace

void KCursor::showSystemCursor(bool shown)
{
    g_systemCursorHidden = !shown;
    applyToDisplay();
}

bool KCursor::isSystemCursorHidden() { return g_systemCursorHidden; }

void KCursor::useStandardArrow()
{
    if (!displayRunning())
        return;
    if (SDL_Cursor* arrow = SDL_GetDefaultCursor())
        SDL_SetCursor(arrow);
}

void KCursor::applyToDisplay()
{
    if (displayRunning())
        SDL_ShowCursor(g_systemCursorHidden ? SDL_DISABLE : SDL_ENABLE);
}
