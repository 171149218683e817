#include "Core/HoScreenMetrics.h"
#include "Core/HoTextureBatch.h"
#include "Kit/KGraphic.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"

namespace {

// A picture the size of the whole logical screen (the wide screen included)
// to draw into (off the drawing thread the kit makes it at its first use).
std::unique_ptr<KGraphic> makeTarget()
{
    auto graphic = std::make_unique<KGraphic>();
    const HoScreenMetrics& screen = screenMetrics();
    float wide = screen.wideScreenWidth > screen.width ? screen.wideScreenWidth : screen.width;
    if (!graphic->makeRenderTarget(static_cast<int>(wide), static_cast<int>(screen.height)))
        return nullptr;
    return graphic;
}

} // namespace

HoCustomImage::HoCustomImage() : HoRenderable(kCustomImage) {}

HoCustomImage::~HoCustomImage() = default;

void HoCustomImage::getFrameRect(int32_t, float rect[4])
{
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = width;
    rect[3] = height;
}

void HoCustomImage::acquireTextures()
{
    if (!graphic_)
        graphic_ = makeTarget();
}

void HoCustomImage::releaseTextures() { graphic_.reset(); }

void HoCustomImage::draw(ESceneElement* element, float alpha, const float source[8], const float destination[8])
{
    if (!graphic_)
        return;
    if (element != nullptr) {
        float r, g, b;
        elementColour(element, r, g, b);
        graphic_->setBlitColor(r, g, b, alpha);
    }
    float moved[8];
    for (int i = 0; i < 8; i += 2) {
        moved[i] = source[i] + offsetX;
        moved[i + 1] = source[i + 1] + offsetY;
    }
    graphic_->blitArbitraryQuad(moved, destination);
}

void HoCustomImage::renderScene(HoScene* scene, ESceneGroup* group)
{
    if (!graphic_ || scene == nullptr)
        return;
    const HoScreenMetrics& screen = screenMetrics();
    const int width = static_cast<int>(2.0f * screen.offsetX + screen.width);
    const int height = static_cast<int>(2.0f * screen.offsetY + screen.height);
    // A target of the right size is only cleared; another is made anew.
    if (graphic_->isRenderTarget() && static_cast<int>(graphic_->getWidth()) == width &&
        static_cast<int>(graphic_->getHeight()) == height)
        graphic_->clearRenderTarget(0.0f, 0.0f, 0.0f, 0.0f);
    else if (!graphic_->makeRenderTarget(width, height))
        return;
    // Quads gathered for the screen are drawn there first.
    HoTextureBatch::flush();
    if (!graphic_->beginRenderToTarget())
        return;
    scene->draw(1.0f, group, true);
    HoTextureBatch::flush();
    graphic_->endRenderToTarget();
}
