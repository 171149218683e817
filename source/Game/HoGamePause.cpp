// The game's pause and resume: what stops while the window is in the
// background, the pause screen drawn meanwhile, and what starts again.
#include "Game/HoGame.h"

#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Kit/KGraphic.h"
#include "Kit/KSound.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"

namespace {

constexpr float kPauseDimAlpha = 0.75f;

HoScene* pausedMenuOf(const HoContent* content)
{
    return content != nullptr ? content->findScene("paused_menu") : nullptr;
}

} // namespace

bool HoGame::pauseMenuShown() const
{
    if (!engine_ || !engine_->isReady())
        return false;
    return pausedMenuOf(engine_->currentContent()) != nullptr;
}

void HoGame::drawPauseScreen()
{
    HoContent* content = engine_->currentContent();
    HoScene* menu = pausedMenuOf(content);
    HoRenderable* white = content != nullptr ? content->globals().whitePicture.get() : nullptr;
    KGraphic* graphic = white != nullptr ? white->getGraphic() : nullptr;
    if (menu == nullptr || graphic == nullptr)
        return;
    setWorldView(0, 0, 0, 1);
    const HoScreenMetrics& screen = screenMetrics();
    graphic->setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
    graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
    graphic->drawRect(0.0f, 0.0f, info_.wideScreenWidth, screen.height, 0.0f, 0.0f, 0.0f, kPauseDimAlpha);
    if (HoSceneCamera* camera = menu->camera) {
        camera->zoomCentreX = screen.offsetX + screen.halfWidth;
        camera->zoomCentreY = screen.offsetY + screen.halfHeight;
        camera->update();
    }
    menu->render(1.0f);
    // The scene's pictures wait in the batch; the engine, stopped, draws
    // nothing more before the flip that would send them.
    HoTextureBatch::flush();
}

void HoGame::pause()
{
    KSound::suspendAll();
    if (!engine_ || !engine_->isReady())
        return;
    HoContent* content = engine_->currentContent();
    // A carried element goes back to its place, with its scripts told, so
    // an Alt-Tab never leaves it invisible and out of the player's reach.
    if (ESceneElement* held = content != nullptr ? content->heldElement() : nullptr) {
        const uint32_t resumesBefore = resumes_;
        held->releaseFromHand();
        // Its scripts may have waited for the foreground (a first texture
        // load) and let the focus-gained event resume the game: stopping it
        // now would leave a window in the foreground frozen.
        if (resumes_ != resumesBefore)
            return;
    }
    drawPauseScreen();
    engine_->setRunning(false);
    engine_->resources().pauseVideos();
}

void HoGame::resume()
{
    if (window_ && !window_->isForeground())
        return;
    suspended_ = false;
    ++resumes_;
    KSound::resumeAll(pauseMenuShown());
    if (!engine_ || !engine_->isReady())
        return;
    engine_->setRunning(true);
    engine_->resources().resumeVideos();
    HoContent* content = engine_->currentContent();
    if (content != nullptr) {
        content->readResumeSettings();
        if (HoScene* global = content->globalScene(); global != nullptr && global->script != nullptr)
            global->script->getFunction("on_resume")->call(true, nullptr);
        content->forceTicks(1);
    }
    if (window_)
        window_->resetFrameTimer();
    frameTiming().reset();
    if (content != nullptr)
        content->applyInputSettings();
}
