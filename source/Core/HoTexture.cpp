/*
 * Loads an image file into a KGraphic, draws from it and drops it again, and makes the cache
 * records for plain and atlas textures. blit and setBlendMode ask picture() at each call, which
 * prefers the picture of a source texture over the texture's own. blitQuad instead draws through
 * the shared batch and relies on the right picture being bound there already.
 */
#include "Core/HoTexture.h"

#include "Core/HoAtlasTexture.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTextureBatch.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KBatch.h"
#include "Kit/KGraphic.h"

HoTexture::HoTexture() = default;

HoTexture::~HoTexture() = default;

void HoTexture::freeData() { ownPicture_.reset(); }

KGraphic* HoTexture::picture() const
{
    if (pictureSource_ != nullptr)
        return pictureSource_->picture();
    return ownPicture_.get();
}

void HoTexture::load(HoResourceManager*)
{
    ownPicture_.reset();
    width_ = height_ = 0.0f;
    // The picture stays local until it is loaded and set up, so a failed load leaves the record
    // with no picture and size 0 instead of a half-prepared one.
    auto picture = std::make_unique<KGraphic>();
    if (!picture->loadPicture(KSystem::makeDataPath(path()), 0)) {
        // The next acquisition tries the file again.
        forgetLoad();
        return;
    }
    picture->setTextureQuality(true);
    picture->setTextureWrap(K_WRAP_CLAMP);
    width_ = picture->getWidth();
    height_ = picture->getHeight();
    ownPicture_ = std::move(picture);
}

void HoTexture::unload(HoResourceManager*)
{
    ownPicture_.reset();
    width_ = height_ = 0.0f;
}

bool HoTexture::mapSourceRect(float[4], float[8]) { return true; }

void HoTexture::blitQuad(const float source[8], const float destination[8])
{
    if (KBatch* batch = HoTextureBatch::batch())
        batch->blitArbitraryQuad(source, destination);
}

void HoTexture::blit(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2,
                     float alpha, float angle, float pivotX, float pivotY, bool flipX, bool flipY)
{
    if (KGraphic* drawn = picture())
        drawn->blitRect(sx1, sy1, sx2, sy2, dx1, dy1, dx2, dy2, alpha, angle, pivotX, pivotY, flipX, flipY);
}

void HoTexture::setBlendMode(int mode)
{
    // For an atlas texture this is the page's picture, so the regions of one page share whatever
    // factors were set last; a change of mode between two of them has to be set again.
    KGraphic* drawn = picture();
    if (drawn == nullptr)
        return;
    switch (mode) {
    case 1:
        drawn->setBlendFactors(K_BLEND_ZERO, K_BLEND_ONE_MINUS_SRC_ALPHA);
        break;
    case 2:
        drawn->setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE);
        break;
    case 3:
        drawn->setBlendFactors(K_BLEND_DST_COLOR, K_BLEND_ONE_MINUS_DST_COLOR);
        break;
    default:
        drawn->setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
        break;
    }
}

// --- the cache's texture getters --------------------------------------------

HoTexture* HoResourceManager::getTexture(const char* name, bool requireTexture)
{
    // Without requireTexture an atlas texture of the name serves as well.
    unsigned accept = kindBit(kResourceTexture);
    if (!requireTexture)
        accept |= kindBit(kResourceAtlasTexture);
    // The callback completes a newly made record: its path is its own name, stored through
    // strings_, and load later builds the data path from it.
    return getOrCreate<HoTexture>(name, accept,
                                  [this](HoTexture* made) { made->path_ = strings_.storeString(made->name()); });
}

HoAtlasTexture* HoResourceManager::getAtlasTexture(const char* name)
{
    return getOrCreate<HoAtlasTexture>(
        name, 0, [this](HoAtlasTexture* made) { made->path_ = strings_.storeString(made->name()); });
}
