/*
 * Loads cursor images from data files and puts them on the SDL display. The SDL cursor is made
 * when setCursor first needs it, then kept for later calls and freed by the destructor. The hidden
 * flag and the current cursor are shared by the whole program; a null current cursor stands for
 * the standard arrow.
 */
#include "Kit/KCursor.h"

#include "Kit/Base/KSystem.h"

#include <SDL.h>

namespace {
bool g_systemCursorHidden = false;
KSystemCursor* g_currentCursor = nullptr;

bool displayRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
} // namespace

std::unique_ptr<KSystemCursor> KSystemCursor::load(const char* dataPath, std::string& error, bool* missing)
{
    KCursorImage image;
    std::string path = KSystem::makeDataPath(KCursorFile::toDataFolderPath(dataPath));
    if (!KCursorFile::readFile(path, image, error, missing))
        return nullptr;
    return std::make_unique<KSystemCursor>(std::move(image));
}

KSystemCursor::~KSystemCursor()
{
    // The display goes back to the arrow before the cursor it shows is freed, and currentCursor
    // does not keep pointing at a destroyed object.
    if (g_currentCursor == this) {
        g_currentCursor = nullptr;
        KCursor::useStandardArrow();
    }
    // The display frees its cursors when the video system stops; a cursor
    // kept longer has nothing left to free.
    if (made_ != nullptr && displayRunning())
        SDL_FreeCursor(static_cast<SDL_Cursor*>(made_));
}

void KCursor::showSystemCursor(bool shown)
{
    g_systemCursorHidden = !shown;
    applyToDisplay();
}

bool KCursor::isSystemCursorHidden() { return g_systemCursorHidden; }

void KCursor::useStandardArrow()
{
    g_currentCursor = nullptr;
    if (!displayRunning())
        return;
    if (SDL_Cursor* arrow = SDL_GetDefaultCursor())
        SDL_SetCursor(arrow);
}

void KCursor::applyToDisplay()
{
    // Without a display only the flag is remembered; calling this once video runs applies it.
    if (displayRunning())
        SDL_ShowCursor(g_systemCursorHidden ? SDL_DISABLE : SDL_ENABLE);
}

bool KCursor::setCursor(KSystemCursor* cursor)
{
    if (cursor == nullptr) {
        useStandardArrow();
        return displayRunning();
    }
    if (!displayRunning())
        return false;
    if (cursor->made_ == nullptr) {
        KCursorImage& image = cursor->image_;
        // The surface borrows the image's pixels instead of copying them, so the image must
        // outlive it. A row is width * 4 bytes: 128 for a width of 32.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.rgba.data(), image.width, image.height, 32,
                                                                  image.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (surface == nullptr) {
            KSystem::log("Cursor: no surface for a %dx%d cursor: %s", image.width, image.height, SDL_GetError());
            return false;
        }
        cursor->made_ = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
        SDL_FreeSurface(surface);
        if (cursor->made_ == nullptr) {
            KSystem::log("Cursor: the display refused a %dx%d cursor: %s", image.width, image.height, SDL_GetError());
            return false;
        }
    }
    SDL_SetCursor(static_cast<SDL_Cursor*>(cursor->made_));
    // Reached only on success, so after a failure the former cursor stays current.
    g_currentCursor = cursor;
    return true;
}

KSystemCursor* KCursor::currentCursor() { return g_currentCursor; }
