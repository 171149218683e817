// The content's frame: every layer the player sees, back to front, and the
// full-screen fills between them.
//
// Scenes draw themselves (HoScene::render with an alpha); this file fixes
// their order. Overlays dim what lies below them with a fill drawn through
// the white picture of the images scene: a bottom overlay with its own
// backdrop colour ("#e_background_r/g/b/a"), a top overlay in black. The
// transition fade goes over everything but the item tooltip. The pointer
// and the tooltips draw in HoContentPointers.cpp and HoContentTooltips.cpp.
#include "Gameplay/HoContent.h"
#include "Gameplay/HoRetired.h"

#include "Script/EValue.h"
#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Kit/KGraphic.h"
#include "SceneObjects/ERenderable.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneDraw.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"

namespace {

// The black backdrop of a top overlay, fully open.
constexpr float kTopBackdropAlpha = 0.75f;

// A scene setting read as a number; anything else (missing, or not a
// number) counts as 0.
float settingOrZero(const EValue* value) { return value != nullptr && value->isNumber() ? value->number : 0.0f; }

void resetWorldView() { setSceneWorldView(0.0f, 0.0f, 0.0f, 1.0f); }

} // namespace

void HoContent::render()
{
    HoLifetimeBusy busy(this);
    resetWorldView();

    if (mainScene_ != nullptr) {
        // During a fade into its target the old scene fades out over the new.
        HoScene* target = fadeTargetOf(mainScene_);
        if (transitionTarget_ != nullptr && transitionTarget_ == target) {
            target->render(1.0f);
            mainScene_->render(transitionProgress_);
        } else {
            mainScene_->render(1.0f);
        }
    }

    for (int i = 0; i < bottomStack_.count; ++i) {
        const EMiniSceneInfo* record = bottomStack_.items[i];
        if (record == nullptr || record->scene == nullptr || !(record->progress > 0.0f))
            continue;
        HoScene* scene = record->scene;
        if (!scene->openedTransparent) {
            float alpha = settingOrZero(scene->backgroundA) * record->progress * settingOrZero(scene->backgroundFade);
            fillScreen(settingOrZero(scene->backgroundR), settingOrZero(scene->backgroundG),
                       settingOrZero(scene->backgroundB), alpha);
        }
        scene->render(record->alpha);
    }

    if (hudScene_ != nullptr && isHudLive())
        hudScene_->render(1.0f);

    for (int i = 0; i < topStack_.count; ++i) {
        const EMiniSceneInfo* record = topStack_.items[i];
        if (record == nullptr || record->scene == nullptr || !(record->progress > 0.0f))
            continue;
        HoScene* scene = record->scene;
        if (!scene->openedTransparent)
            fillScreen(0.0f, 0.0f, 0.0f, record->progress * kTopBackdropAlpha * settingOrZero(scene->backgroundFade));
        scene->render(record->alpha);
    }

    if (overHudScene_ != nullptr)
        overHudScene_->render(1.0f);
    if (systemMessagesScene_ != nullptr)
        systemMessagesScene_->render(1.0f);

    if (mainScene_ != nullptr)
        ++mainScene_->drawnFrameCount;

    // By index: drawing one may add another, which then draws in this frame.
    for (int i = 0; i < renderables_.count; ++i) {
        if (ERenderable* renderable = renderables_.items[i])
            renderable->render(1.0f);
    }

    renderPointers();
    renderTransitionFade();
    renderItemTooltip(itemTooltipName_);
    HoTextureBatch::flush();
}

void HoContent::renderTransitionFade()
{
    // Not below: a progress that is not a number draws nothing either.
    if (!(transitionProgress_ < 1.0f))
        return;

    const EValue* transitionScene = globals_.transitionSceneValue;
    if (HoScene* scene = transitionScene != nullptr ? transitionScene->getScene() : nullptr) {
        scene->render(1.0f - transitionProgress_);
        return;
    }
    // The main scene already blends into its fade target.
    if ((transitionState_ == kTransitionFadeOut || transitionState_ == kTransitionSwitch) && mainScene_ != nullptr &&
        transitionTarget_ != nullptr && fadeTargetOf(mainScene_) == transitionTarget_)
        return;
    fillScreen(0.0f, 0.0f, 0.0f, 1.0f - transitionProgress_);
}

void HoContent::fillScreen(float r, float g, float b, float alpha)
{
    HoRenderable* white = globals_.whitePicture;
    KGraphic* graphic = white != nullptr ? white->getGraphic() : nullptr;
    // A fill that shows nothing (or whose alpha is not a number) is skipped.
    if (graphic == nullptr || !(alpha > 0.0f))
        return;
    resetWorldView();
    // The wide artwork extends by the offset on both sides of the visible
    // part, so the fill covers it whichever part the window shows.
    const HoScreenMetrics& screen = screenMetrics();
    float width = screen.width + 2.0f * screen.offsetX;
    float height = screen.height + 2.0f * screen.offsetY;
    graphic->setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
    graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
    graphic->drawRect(0.0f, 0.0f, width, height, r, g, b, alpha);
}

