/*
 * Keeps a picture in memory as four-byte pixels whose alpha can be rubbed away and brought back.
 * Capturing copies the picture shown by an element into pixels_ and its alpha into savedAlpha_,
 * and upload makes the drawable graphic from pixels_. Erasing changes only the bytes and marks
 * them pending; the next draw uploads them. Reading, erasing and restoring all keep totalAlpha_
 * equal to the sum of the alpha bytes.
 */
#include "SceneObjects/HoDrawableImage.h"

#include "Core/HoAtlas.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KGraphic.h"
#include "SceneObjects/ESceneElement.h"

#include <algorithm>
#include <cmath>

HoDrawableImage::HoDrawableImage() : HoRenderable(kDrawableImage) {}

HoDrawableImage::~HoDrawableImage() = default;

// name and sourceKind_ are left as they are, because captureFromElement needs them when the
// element already shows this image.
void HoDrawableImage::reset()
{
    graphic_.reset();
    uploadPending_ = false;
    source_ = nullptr;
    pixels_.clear();
    savedAlpha_.clear();
    width_ = height_ = 0;
    pictureWidth_ = pictureHeight_ = 0.0f;
    totalAlpha_ = 0;
}

void HoDrawableImage::upload()
{
    if (pixels_.empty())
        return;
    if (!graphic_)
        graphic_ = std::make_unique<KGraphic>();
    graphic_->makePictureFromPixels(pixels_.data(), static_cast<int>(width_), static_cast<int>(height_), true, true);
    uploadPending_ = false;
}

// Pixels already held win over the element: they are only uploaded again, so erased parts stay
// erased. Otherwise everything is reset and read anew from the picture file the element's texture
// names.
void HoDrawableImage::captureFromElement(ESceneElement* element)
{
    if (!pixels_.empty()) {
        upload();
        return;
    }
    reset();
    if (element == nullptr || element->renderable == nullptr)
        return;
    source_ = element;
    HoRenderable* shown = element->renderable;
    // When the element shows this image itself, as it may on a later capture, name and sourceKind_
    // from the earlier one still tell which picture to read.
    if (shown != this) {
        if (HoTexture* texture = shown->getTexture())
            sourceKind_ = texture->kind();
        name = shown->name;
    }
    if (name == nullptr)
        return;
    if (sourceKind_ == kResourceAtlasTexture)
        readPicture(name, true);
    else if (sourceKind_ == kResourceTexture)
        readPicture(name, false);
}

// Fills the pixel buffers from a picture file. For an atlas texture the file is the whole page,
// from which only the region's part is copied. The buffers are touched only after the checks have
// passed, so a failure leaves them as they were.
bool HoDrawableImage::readPicture(const char* path, bool atlasRegion)
{
    const HoAtlasTextureInfo* region = nullptr;
    if (atlasRegion) {
        HoAtlasIndex* index = HoAtlasIndex::active();
        region = index != nullptr ? index->find(path) : nullptr;
        HoTexture* page = region != nullptr && region->atlas != nullptr ? region->atlas->pageTexture(region->page) : nullptr;
        if (page == nullptr)
            return false;
        path = page->path();
    }
    KGraphic picture;
    picture.setTextureQuality(true);
    if (!picture.loadPicture(KSystem::makeDataPath(path), K_PICTURE_KEEP_IMAGE) || picture.getImage() == nullptr)
        return false;
    KImageRecord image = *picture.getImage();
    if (image.isCompressed() && !KImageHandler::decompress(image))
        return false;
    const int64_t pageWidth = image.width;
    const int64_t pageHeight = image.height;
    // The copy below assumes four bytes a pixel, so a smaller buffer is refused before anything is
    // read from it.
    if (image.pixels.size() < static_cast<size_t>(pageWidth * pageHeight * 4))
        return false;

    // The window copied: the whole picture, or the region's packed image,
    // clipped to the page so a damaged map never reads beyond it.
    int64_t left = 0, top = 0, width = pageWidth, height = pageHeight;
    if (region != nullptr) {
        left = region->x;
        top = region->y;
        // The page holds the region without its trimmed margins: a width of 100 with 10 trimmed
        // left and 6 right leaves 84 columns to copy.
        width = int64_t(region->w) - region->trimLeft - region->trimRight;
        height = int64_t(region->h) - region->trimTop - region->trimBottom;
        if (left < 0 || top < 0)
            return false;
        width = std::min(width, pageWidth - left);
        height = std::min(height, pageHeight - top);
    }
    if (width <= 0 || height <= 0)
        return false;

    width_ = static_cast<uint32_t>(width);
    height_ = static_cast<uint32_t>(height);
    pixels_.resize(size_t(width) * size_t(height) * 4);
    savedAlpha_.resize(size_t(width) * size_t(height));
    totalAlpha_ = 0;
    for (int64_t r = 0; r < height; ++r) {
        // Rows are a full page width apart in the source but packed tightly in pixels_, hence the
        // two different strides.
        const uint8_t* from = image.pixels.data() + ((top + r) * pageWidth + left) * 4;
        std::copy(from, from + width * 4, pixels_.begin() + r * width * 4);
        for (int64_t c = 0; c < width; ++c) {
            uint8_t alphaByte = from[c * 4 + 3];
            savedAlpha_[size_t(r * width + c)] = alphaByte;
            totalAlpha_ += alphaByte;
        }
    }
    pictureWidth_ = static_cast<float>(width_);
    pictureHeight_ = static_cast<float>(height_);
    graphic_.reset();
    upload();
    return true;
}

// After releaseTextures the pixels are gone but source_ remains, so the picture is captured again
// from it. The element is used through a plain pointer and must still exist.
void HoDrawableImage::acquireTextures()
{
    if (!pixels_.empty())
        upload();
    else if (source_ != nullptr)
        captureFromElement(source_);
}

// The saved alpha goes together with the pixels, so erasures do not survive a release; the next
// capture starts from the file's picture.
void HoDrawableImage::releaseTextures()
{
    graphic_.reset();
    pixels_.clear();
    pixels_.shrink_to_fit();
    savedAlpha_.clear();
    savedAlpha_.shrink_to_fit();
    uploadPending_ = false;
}

void HoDrawableImage::draw(ESceneElement* element, float alpha, const float source[8], const float destination[8])
{
    if (!graphic_ || element == nullptr)
        return;
    // Uploading here rather than in erase means that many brush strokes between two draws cost one
    // upload.
    if (uploadPending_)
        upload();
    if (source != nullptr && destination != nullptr) {
        // One piece (a strip of a turning page, a cell of a black hole, a
        // rope's segment). Drawn past the batch: what it holds comes first.
        HoTextureBatch::flush();
        float r, g, b;
        elementColour(element, r, g, b);
        graphic_->setBlitColor(r, g, b, alpha);
        graphic_->blitArbitraryQuad(source, destination);
        return;
    }
    const ESceneElementTransform& t = element->transform;
    float x = t.absX.numberOr(0.0f);
    float y = t.absY.numberOr(0.0f);
    float halfW = t.w.numberOr(0.0f) / 2.0f;
    float halfH = t.h.numberOr(0.0f) / 2.0f;
    float r, g, b;
    elementColour(element, r, g, b);
    // The element's own alpha is already folded into alpha.
    graphic_->setBlitColor(r, g, b, alpha);
    // The element's position is its centre: at x = 100 with a width of 40, the picture spans 80 to
    // 120.
    graphic_->blitRect(0.0f, 0.0f, pictureWidth_, pictureHeight_, x - halfW, y - halfH, x + halfW, y + halfH, 1.0f);
}

void HoDrawableImage::collectTextures(EArray<const char*>& names)
{
    if (name != nullptr)
        names.add(name);
}

// Rubs a round brush into the alpha at a point measured in the source element's units from the
// picture's first column and row. False means only that the brush is too large to walk; a call
// with nothing to erase returns true.
bool HoDrawableImage::erase(float x, float y, float radius, int strength, float hardness)
{
    // Written as a negated comparison so that NaN is caught as well as a negative radius.
    if (!(radius >= 0.0f))
        return true;
    if (strength < 0 || strength > 255)
        strength = 255;
    if (!(hardness >= 0.0f && hardness <= 1.0f))
        hardness = 1.0f;
    if (pixels_.empty() || !graphic_ || source_ == nullptr)
        return true;
    // An element without a world size has no pixels per unit: nothing to
    // erase (and no endless brush).
    const double worldW = source_->transform.w.numberOr(0.0f);
    const double worldH = source_->transform.h.numberOr(0.0f);
    if (!(worldW > 0.0) || !(worldH > 0.0))
        return true;
    // Pixels per unit, separately for each axis. A picture 200 pixels wide on an element 100 wide
    // gives 2, so a radius of 10 reaches 20 pixels sideways.
    const double sx = width_ / worldW;
    const double sy = height_ / worldH;
    const double rx = sx * radius;
    const double ry = sy * radius;
    const double hard = double(radius) * hardness;
    // The steps below count in doubles: past 2^53 a step of 1 changes
    // nothing and the walk would never end.
    if (rx > kMaxBrushRadiusPixels || ry > kMaxBrushRadiusPixels)
        return false;
    if (!(ry > 0.0) || !std::isfinite(rx) || !std::isfinite(ry))
        return true;
    const double centreX = sx * x;
    const double centreY = sy * y;
    if (!std::isfinite(centreX) || !std::isfinite(centreY))
        return true;

    // Brush steps of one pixel from -r; only the steps that land inside the
    // picture are walked, so a huge brush costs no more than the picture.
    const double firstRow = std::max(0.0, std::ceil(ry - centreY));
    const double firstColumn = std::max(0.0, std::ceil(rx - centreX));
    // With centreY 3 and ry 10 the walk starts at k = 7, which is row 3 - 10 + 7 = 0.
    for (double k = firstRow; k < 2.0 * ry; k += 1.0) {
        const double dy = -ry + k;
        const double py = centreY + dy;
        if (py >= static_cast<double>(height_))
            break;
        if (py < 0.0)
            continue;
        for (double j = firstColumn; j < 2.0 * rx; j += 1.0) {
            const double dx = -rx + j;
            const double px = centreX + dx;
            if (px >= static_cast<double>(width_))
                break;
            if (px < 0.0)
                continue;
            // Distance is measured back in the element's units, so the brush stays round there
            // even when the two scales differ.
            const double d = std::sqrt((dx / sx) * (dx / sx) + (dy / sy) * (dy / sy));
            if (d > radius)
                continue;
            // Full strength applies inside the hard core and falls evenly to zero at the rim. With
            // radius 10, hardness 0.5 and strength 200, a pixel at distance 7.5 loses 200 / 5 *
            // 2.5 = 100.
            int amount = 0;
            if (hard > d)
                amount = strength;
            else if (radius - hard > 0.0)  // a hard brush has no rim to fade over
                amount = static_cast<int>(strength / (radius - hard) * (radius - d));
            size_t at = (size_t(py) * width_ + size_t(px)) * 4 + 3;
            // No more is taken than the pixel has left, so the byte cannot wrap below zero and
            // totalAlpha_ drops by exactly what was removed.
            int decrease = std::min<int>(pixels_[at], amount);
            if (decrease > 0) {
                pixels_[at] = static_cast<uint8_t>(pixels_[at] - decrease);
                totalAlpha_ -= static_cast<uint32_t>(decrease);
                uploadPending_ = true;
            }
        }
    }
    return true;
}

// Only alpha needs putting back, since erase never alters the colour bytes. The upload happens at
// once and also clears any pending one.
void HoDrawableImage::restore()
{
    if (pixels_.empty() || !graphic_)
        return;
    totalAlpha_ = 0;
    for (size_t i = 0; i < savedAlpha_.size(); ++i) {
        pixels_[i * 4 + 3] = savedAlpha_[i];
        totalAlpha_ += savedAlpha_[i];
    }
    upload();
}
