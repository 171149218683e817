#include "Game/HoSplash.h"

#include "Game/HoGame.h"

namespace {
// Index of the picture now shown; only grows.
int g_splashIndex = 0;
constexpr int kSplashCount = 4;
} // namespace

HoSplash::HoSplash(HoGame* game) : game_(game)
{
    loadNextPicture();
    if (!hasPicture_)
        time_ = kPictureMs;
}

HoSplash::~HoSplash() = default;

void HoSplash::loadNextPicture()
{
    // Pictures come with the renderer; until one loads, every entry is skipped.
    while (g_splashIndex < kSplashCount && !hasPicture_)
        ++g_splashIndex;
}

void HoSplash::update()
{
    double frameMs = game_->frameTiming().lastFrameMs();
    time_ += frameMs > 0 ? frameMs : 0.01;
    if (time_ >= kPictureMs && g_splashIndex < kSplashCount) {
        hasPicture_ = false;
        ++g_splashIndex;
        loadNextPicture();
        if (hasPicture_)
            time_ = 0;
    }
}
