// What an element does for the skeleton it shows: placement each tick,
// loading with the element's resources, and drawing.
#include "SceneObjects/ESceneElement.h"

#include "Gameplay/HoContent.h"
#include "Kit/Skeleton/SpineSkeleton.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneDraw.h"
#include "SceneObjects/Spine/SpineAnimation.h"

void ESceneElement::placeSpine()
{
    spine->x = transform.absX.numberOr(0.0f);
    spine->y = transform.absY.numberOr(0.0f);
    spine->scaleX = spine->baseScale * transform.scaleX.numberOr(1.0f);
    spine->scaleY = spine->baseScale * transform.scaleY.numberOr(1.0f);
    spine->angle = angle.numberOr(0.0f);
}

void ESceneElement::advanceSpine()
{
    if (spine == nullptr || !spineLoaded)
        return;
    placeSpine();
    if (spine->skeleton != nullptr) {
        spine->skeleton->flipX = flipX.isNumber() && flipX.number == 1.0f;
        spine->skeleton->flipY = flipY.isNumber() && flipY.number == 1.0f;
    }
    spine->r = r.numberOr(1.0f);
    spine->g = g.numberOr(1.0f);
    spine->b = b.numberOr(1.0f);
    // A clone or an effect's copy shows the same skeleton: the first of them
    // to advance it in a tick moves its time, the others only pose it. The
    // tick is the content's, or the scene's for a scene ticked on its own.
    const HoContent* content = scene != nullptr ? scene->content : nullptr;
    const int64_t tick = content != nullptr ? content->tickCounter() : scene != nullptr ? scene->tickCount : 0;
    // A callback may unload the skeleton during its update: the element's
    // pointer is gone by then, and the skeleton, unless a copy still shows
    // it, goes when the update returns.
    spine->update(spine->firstAdvanceIn(tick) ? 0.01f : 0.0f);
}

void ESceneElement::updateSpine()
{
    if (!visible || spine == nullptr || !spineLoaded)
        return;
    placeSpine();
    spine->update(0.0f);
}

void ESceneElement::loadSpineResources()
{
    if (spine == nullptr)
        return;
    if (!spine->loaded) {
        if (!spine->load()) {
            setSpine(nullptr);
            return;
        }
        spineLoaded = true;
    }
    spine->acquirePages();
    ++spinePageHolds;
}

// One load's pages: a clone holds its own, so it never gives back the pages
// its source draws with.
void ESceneElement::unloadSpineResources()
{
    if (spine == nullptr || spinePageHolds == 0)
        return;
    --spinePageHolds;
    spine->releasePages();
}

void ESceneElement::releaseSpinePages()
{
    while (spinePageHolds > 0)
        unloadSpineResources();
}

void ESceneElement::drawSpine(float drawAlpha)
{
    ESceneElement* mask = HoMaskRenderer::masks(maskElement) ? maskElement.get() : nullptr;
    spine->maskElement = mask;
    if (mask != nullptr && cropElement == nullptr)
        cropElement = mask;
    spine->render(drawAlpha * alpha.numberOr(1.0f));
}
