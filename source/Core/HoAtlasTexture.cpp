/*
 * Turns drawing addressed to a full, untrimmed picture into drawing from the atlas page that holds
 * its packed image. load copies the region found by name and takes its page; mapSourceRect,
 * blitQuad and blit then work from that copy, the offsets and the size. Their trimmed paths share
 * one scheme: clipSpan gives the kept part of each source axis as fractions, and the destination
 * is cut by the same fractions, through subQuad where it is a quad.
 */
#include "Core/HoAtlasTexture.h"

#include "Core/HoResourceManager.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KGraphic.h"

#include <algorithm>
#include <utility>

namespace {

// The point at fractions (u, v) of a quad: bilinear between its corners
// top-left, top-right, bottom-right, bottom-left.
void quadPoint(const float quad[8], float u, float v, float& x, float& y)
{
    // Corner order goes round the quad, so the bottom edge runs left to right from index 6 to
    // index 4. With top corners at x 0 and 100, u = 0.25 gives topX 25.
    float topX = quad[0] + (quad[2] - quad[0]) * u, topY = quad[1] + (quad[3] - quad[1]) * u;
    float bottomX = quad[6] + (quad[4] - quad[6]) * u, bottomY = quad[7] + (quad[5] - quad[7]) * u;
    x = topX + (bottomX - topX) * v;
    y = topY + (bottomY - topY) * v;
}

// The sub-quad between fractions u1..u2 and v1..v2 of a quad, in corner order.
void subQuad(const float quad[8], float u1, float u2, float v1, float v2, float out[8])
{
    // Gathered here first because mapSourceRect passes one array as both quad and out; writing
    // straight to out would move corners that later points still need.
    float corners[8];
    quadPoint(quad, u1, v1, corners[0], corners[1]);
    quadPoint(quad, u2, v1, corners[2], corners[3]);
    quadPoint(quad, u2, v2, corners[4], corners[5]);
    quadPoint(quad, u1, v2, corners[6], corners[7]);
    std::copy(corners, corners + 8, out);
}

} // namespace

void HoAtlasTexture::releasePage(HoResourceManager* cache)
{
    // Without a cache the page is not released, but both pointers are still cleared.
    if (page_ != nullptr && cache != nullptr)
        cache->release(page_);
    page_ = nullptr;
    pictureSource_ = nullptr;
}

void HoAtlasTexture::load(HoResourceManager* cache)
{
    // A load while loaded takes the new page before it gives the old one
    // back, so a page held only by this region is not dropped and decoded
    // again.
    HoTexture* previousPage = page_;
    // Cleared up front, so a name that no longer has a region leaves no old picture or size
    // behind.
    page_ = nullptr;
    pictureSource_ = nullptr;
    hasRegion_ = false;
    offsetX_ = offsetY_ = width_ = height_ = 0.0f;

    HoAtlasIndex* index = HoAtlasIndex::active();
    if (const HoAtlasTextureInfo* found = index != nullptr ? index->find(name()) : nullptr) {
        region_ = *found;
        // Only the copy loses its atlas pointer; the page is still looked up through found.
        region_.atlas = nullptr;
        hasRegion_ = true;
        offsetX_ = static_cast<float>(found->x);
        offsetY_ = static_cast<float>(found->y);
        width_ = static_cast<float>(found->w);
        height_ = static_cast<float>(found->h);
        // A page number outside the atlas's pages gives no page and no picture.
        HoTexture* page = found->atlas != nullptr ? found->atlas->pageTexture(found->page) : nullptr;
        // Without a page or a cache the region and size stay set, but no picture does.
        if (page != nullptr && cache != nullptr) {
            cache->acquire(page);
            page_ = page;
            pictureSource_ = page;
        }
    }
    if (previousPage != nullptr && cache != nullptr)
        cache->release(previousPage);
}

void HoAtlasTexture::unload(HoResourceManager* cache)
{
    // Tested before releasePage, which clears page_ for every region.
    if (hasRegion_ && page_ == nullptr)
        KSystem::log("No AtlasInfo for texture: %s", name());
    releasePage(cache);
    hasRegion_ = false;
    offsetX_ = offsetY_ = width_ = height_ = 0.0f;
}

bool HoAtlasTexture::hasTrims() const
{
    // unload leaves region_ as it was, so callers check hasRegion_ first.
    return region_.trimLeft != 0 || region_.trimTop != 0 || region_.trimRight != 0 || region_.trimBottom != 0;
}

bool HoAtlasTexture::clipSpan(float a, float b, float first, float last, float& lo, float& hi)
{
    // An empty span would divide by zero below.
    if (a == b)
        return false;
    // For a span 0..64 with kept pixels 8..56 this gives 0.125 and 0.875. The reversed span 64..0
    // gives 0.875 and 0.125, which the swap puts in order.
    lo = (first - a) / (b - a);
    hi = (last - a) / (b - a);
    if (lo > hi)
        std::swap(lo, hi);
    // Kept pixels beyond the span are not asked for: 16..32 inside 8..56 gives -0.5 and 2.5,
    // limited to 0 and 1.
    lo = std::max(lo, 0.0f);
    hi = std::min(hi, 1.0f);
    return lo < hi;
}

bool HoAtlasTexture::mapSourceRect(float rect[4], float quad[8])
{
    if (!hasRegion_)
        return false;
    if (hasTrims()) {
        const float left = static_cast<float>(region_.trimLeft), top = static_cast<float>(region_.trimTop);
        float u1, u2, v1, v2;
        // Both axes are clipped before anything is written, so a false return leaves rect and quad
        // unchanged.
        if (!clipSpan(rect[0], rect[2], left, width_ - static_cast<float>(region_.trimRight), u1, u2) ||
            !clipSpan(rect[1], rect[3], top, height_ - static_cast<float>(region_.trimBottom), v1, v2))
            return false;
        // Taken before rect is overwritten. With trimLeft 8 and offsetX_ 100, a cut to 8..56
        // becomes 0..48 on the packed image and 100..148 on the page.
        float x1 = rect[0] + (rect[2] - rect[0]) * u1, x2 = rect[0] + (rect[2] - rect[0]) * u2;
        float y1 = rect[1] + (rect[3] - rect[1]) * v1, y2 = rect[1] + (rect[3] - rect[1]) * v2;
        subQuad(quad, u1, u2, v1, v2, quad);
        rect[0] = x1 - left;
        rect[1] = y1 - top;
        rect[2] = x2 - left;
        rect[3] = y2 - top;
    }
    rect[0] += offsetX_;
    rect[1] += offsetY_;
    rect[2] += offsetX_;
    rect[3] += offsetY_;
    return true;
}

void HoAtlasTexture::blitQuad(const float source[8], const float destination[8])
{
    if (!hasRegion_)
        return;
    float pageSource[8];
    float pageDestination[8];
    std::copy(destination, destination + 8, pageDestination);
    const float left = static_cast<float>(region_.trimLeft), top = static_cast<float>(region_.trimTop);
    // Only with level top and bottom edges and vertical sides can one u range and one v range
    // describe the cut.
    const bool upright = source[1] == source[3] && source[5] == source[7] && source[0] == source[6] &&
                         source[2] == source[4];
    if (!hasTrims() || !upright) {
        for (int i = 0; i < 4; ++i) {
            pageSource[i * 2] = source[i * 2] + offsetX_ - left;
            pageSource[i * 2 + 1] = source[i * 2 + 1] + offsetY_ - top;
        }
        // Named with its class, since a plain call would come back to this override.
        HoTexture::blitQuad(pageSource, pageDestination);
        return;
    }
    // u runs along the top edge (top-left to top-right), v down the left edge.
    const float a = source[0], b = source[2], c = source[1], d = source[7];
    float u1, u2, v1, v2;
    if (!clipSpan(a, b, left, width_ - static_cast<float>(region_.trimRight), u1, u2) ||
        !clipSpan(c, d, top, height_ - static_cast<float>(region_.trimBottom), v1, v2))
        return;
    float x1 = a + (b - a) * u1 + offsetX_ - left, x2 = a + (b - a) * u2 + offsetX_ - left;
    float y1 = c + (d - c) * v1 + offsetY_ - top, y2 = c + (d - c) * v2 + offsetY_ - top;
    const float cut[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
    std::copy(cut, cut + 8, pageSource);
    subQuad(destination, u1, u2, v1, v2, pageDestination);
    HoTexture::blitQuad(pageSource, pageDestination);
}

void HoAtlasTexture::blit(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2,
                          float alpha, float angle, float pivotX, float pivotY, bool flipX, bool flipY)
{
    KGraphic* drawn = picture();
    if (!hasRegion_ || drawn == nullptr)
        return;
    if (!hasTrims()) {
        drawn->blitRect(sx1 + offsetX_, sy1 + offsetY_, sx2 + offsetX_, sy2 + offsetY_, dx1, dy1, dx2, dy2, alpha,
                        angle, pivotX, pivotY, flipX, flipY);
        return;
    }
    const float left = static_cast<float>(region_.trimLeft), top = static_cast<float>(region_.trimTop);
    float u1, u2, v1, v2;
    if (!clipSpan(sx1, sx2, left, width_ - static_cast<float>(region_.trimRight), u1, u2) ||
        !clipSpan(sy1, sy2, top, height_ - static_cast<float>(region_.trimBottom), v1, v2))
        return;
    // A mirrored blit shows the source's far side first: the kept part sits at
    // the mirrored fractions of the destination.
    float du1 = flipX ? 1.0f - u2 : u1, du2 = flipX ? 1.0f - u1 : u2;
    float dv1 = flipY ? 1.0f - v2 : v1, dv2 = flipY ? 1.0f - v1 : v2;
    // With flipX, a kept part of 0.25..1 lands on 0..0.75, so a destination of 100..300 shrinks to
    // 100..250.
    float nx1 = dx1 + (dx2 - dx1) * du1, nx2 = dx1 + (dx2 - dx1) * du2;
    float ny1 = dy1 + (dy2 - dy1) * dv1, ny2 = dy1 + (dy2 - dy1) * dv2;
    // The turn stays about the same point of the screen.
    float centreX = (dx1 + dx2) * 0.5f + pivotX, centreY = (dy1 + dy2) * 0.5f + pivotY;
    // The pivot counts from the rectangle's centre, which the cut moves: from 200 to 175 in that
    // example, so a pivot of 0 becomes 25.
    float newPivotX = centreX - (nx1 + nx2) * 0.5f, newPivotY = centreY - (ny1 + ny2) * 0.5f;
    // The source keeps the unmirrored fractions, because the flips are passed on to blitRect.
    drawn->blitRect(sx1 + (sx2 - sx1) * u1 + offsetX_ - left, sy1 + (sy2 - sy1) * v1 + offsetY_ - top,
                    sx1 + (sx2 - sx1) * u2 + offsetX_ - left, sy1 + (sy2 - sy1) * v2 + offsetY_ - top, nx1, ny1,
                    nx2, ny2, alpha, angle, newPivotX, newPivotY, flipX, flipY);
}
