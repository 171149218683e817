#include "Game/HoSplash.h"

#include "Core/HoScreenMetrics.h"
#include "Game/HoGame.h"
#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KGraphic.h"
#include "Kit/KWindow.h"

#include <algorithm>
#include <vector>

namespace {

// Index of the picture now shown; only grows.
int g_listIndex = 0;

constexpr const char* kSdPictures[HoSplash::kPictureCount] = {
    "splash/splash.png",
    "data/splash/qrn.png",
    "data/splash/halvern.png",
    "data/splash/PelluxLogoStatic.png",
};
constexpr const char* kHdPictures[HoSplash::kPictureCount] = {
    "splash/splash.png",
    "data/splash/qrn_hd.png",
    "data/splash/halvern.png",
    "data/splash/PelluxLogoStatic.png",
};

// The second picture stands on dark blue, the others on black.
constexpr int kBluePictureIndex = 1;
constexpr float kBlueBackground[4] = {0.0f, 53.0f / 255.0f, 101.0f / 255.0f, 1.0f};
constexpr float kBlackBackground[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// A frame that measured no time still moves the splash on.
constexpr double kLeastFrameMs = 0.01;

} // namespace

HoSplash::HoSplash(HoGame* game) : game_(game)
{
    hd_ = game_->info().hdResolution && optionIsOn(game_->options().hdGraphics);
    loadNextLoadablePicture();
}

HoSplash::~HoSplash()
{
    // The engine's frames start from black, whichever picture came last.
    if (KWindow* window = game_->window())
        window->setClearColor(kBlackBackground[0], kBlackBackground[1], kBlackBackground[2], kBlackBackground[3]);
}

int HoSplash::listIndex() { return g_listIndex; }
void HoSplash::restartList() { g_listIndex = 0; }

const char* HoSplash::picturePath(int index, bool hd)
{
    if (index < 0 || index >= kPictureCount)
        return nullptr;
    return hd ? kHdPictures[index] : kSdPictures[index];
}

float HoSplash::visibility(double timeMs)
{
    if (timeMs < kFadeInEndMs)
        return static_cast<float>(std::max(timeMs, 0.0) / kFadeInEndMs);
    if (timeMs <= kFadeOutStartMs)
        return 1.0f;
    return static_cast<float>(std::max((kPictureMs - timeMs) / (kPictureMs - kFadeOutStartMs), 0.0));
}

bool HoSplash::loadNextLoadablePicture()
{
    for (; g_listIndex < kPictureCount; ++g_listIndex) {
        // A game ships only the pictures it wants shown: a missing one is
        // skipped without a word; one that is there but broken is reported.
        std::vector<uint8_t> bytes;
        const std::string path = KSystem::makeDataPath(picturePath(g_listIndex, hd_));
        if (!KResource::loadWholeFile(path, bytes))
            continue;
        auto picture = std::make_unique<KGraphic>();
        if (picture->loadPictureFromMemory(path, bytes.data(), bytes.size(), 0)) {
            picture->setTextureQuality(true);
            picture->setTextureWrap(K_WRAP_CLAMP);
            picture_ = std::move(picture);
            return true;
        }
    }
    return false;
}

void HoSplash::fitImage(float& x1, float& y1, float& x2, float& y2) const
{
    x1 = y1 = x2 = y2 = 0.0f;
    if (!picture_ || !picture_->isLoaded())
        return;
    const HoScreenMetrics& screen = screenMetrics();
    float width = picture_->getWidth();
    float height = picture_->getHeight();
    float scale = std::min(screen.width / width, screen.height / height);
    x1 = (screen.width - width * scale) / 2;
    y1 = (screen.height - height * scale) / 2;
    x2 = x1 + width * scale;
    y2 = y1 + height * scale;
}

void HoSplash::update()
{
    if (KWindow* window = game_->window()) {
        const float* background = g_listIndex == kBluePictureIndex ? kBlueBackground : kBlackBackground;
        window->setClearColor(background[0], background[1], background[2], background[3]);
        window->setWorldView(0, 0, 0, 1, true);
    }

    double frameMs = game_->frameTiming().lastFrameMs();
    time_ += frameMs > 0 ? frameMs : kLeastFrameMs;

    // The splash's frame is its input tick: a click is taken here, so one
    // made while the picture fades in is not kept for later.
    input_.poll();
    bool clicked = input_.isButtonDown(HoInput::kButtonPrimary);
    input_.endTick();
    if (clicked && time_ > kFadeInEndMs && time_ < kFadeOutStartMs)
        time_ = kFadeOutStartMs;

    if (picture_) {
        float x1, y1, x2, y2;
        fitImage(x1, y1, x2, y2);
        picture_->setBlitColor(1, 1, 1, 1);
        picture_->blitRect(0, 0, picture_->getWidth(), picture_->getHeight(), x1, y1, x2, y2, 1.0f, 0.0f);
        float shown = visibility(time_);
        if (shown < 1.0f) {
            const HoScreenMetrics& screen = screenMetrics();
            picture_->drawRect(0, 0, screen.width, screen.height, 0, 0, 0, 1.0f - shown);
        }
    }

    // The time starts again only for a picture that loaded: with the list
    // spent it stays at the end, so the sequence ends in this frame.
    if (time_ >= kPictureMs && g_listIndex < kPictureCount) {
        picture_.reset();
        ++g_listIndex;
        if (loadNextLoadablePicture())
            time_ = 0.0;
    }
}
