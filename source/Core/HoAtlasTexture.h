// HoAtlasTexture: a picture that lives in an atlas (kind 6): the region of
// that name in the atlas index (HoAtlas.h), drawn from its page's picture.
//
// Its width and height are the full picture's (the region's w and h, trims
// included), so callers address it exactly as they would the picture file.
// Drawing cuts away what lies in the trimmed borders, shrinks the destination
// by the same fractions, and maps the rest onto the packed image on the page:
// picture pixel (x, y) is page pixel (offsetX + x - left, offsetY + y - top).
// Because the destination shrinks by fractions of itself, a trimmed picture
// drawn scaled or turned looks exactly like its untrimmed file would.
//
// Loading finds the region by the texture's name and acquires its page, so a
// page stays loaded while any region of it is held; unloading gives the page
// back. The region is copied at load, so rebuilding the index never leaves a
// texture pointing into freed atlases.
//
// Threads: as HoTexture.
#pragma once

#include "Core/HoAtlas.h"
#include "Core/HoTexture.h"

class HoAtlasTexture : public HoTexture {
public:
    static constexpr int kKind = kResourceAtlasTexture;

    // The page owns the picture: nothing to free.
    void freeData() override {}
    // Composite: loaded on every request.
    int getLoadMode() const override { return 2; }
    // Finds the region of the name in the active index; when its page number
    // lies on the atlas's pages, acquires that page and draws its picture.
    // A region without a page keeps no picture. A load while loaded gives the
    // page it held back after taking the new one.
    void load(HoResourceManager* cache) override;
    // Gives the page back and forgets the region; picture, offsets and size
    // become 0. A region that held no page (its page number lay outside the
    // atlas's pages) is logged as "No AtlasInfo for texture: <name>".
    void unload(HoResourceManager* cache) override;

    // False without a region, or when the rectangle lies wholly in trimmed
    // borders; otherwise cuts, shrinks the quad and maps the rectangle onto
    // the page (see the header comment).
    bool mapSourceRect(float rect[4], float quad[8]) override;
    // Nothing without a region. Without trims it moves the source points onto
    // the page; with trims it cuts as mapSourceRect does (the source points
    // must then form an upright rectangle, in any corner order: a turned
    // source is only moved onto the packed image).
    void blitQuad(const float source[8], const float destination[8]) override;
    // Moves the source onto the page and blits from the page's picture; with
    // trims it cuts the source and the destination rectangle as well (also
    // under flips, turns and pivots).
    void blit(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2,
              float alpha = 1.0f, float angle = 0.0f, float pivotX = 0.0f, float pivotY = 0.0f,
              bool flipX = false, bool flipY = false) override;

    // The region this texture was loaded from (a copy; its atlas pointer is
    // null); null while not loaded or when no atlas has the name.
    const HoAtlasTextureInfo* region() const { return hasRegion_ ? &region_ : nullptr; }
    // The region's position on its page.
    float offsetX() const { return offsetX_; }
    float offsetY() const { return offsetY_; }
    // The page texture held while loaded, or null.
    HoTexture* page() const { return page_; }

private:
    bool hasTrims() const;
    // The part [lo, hi] (fractions of the source span a..b) that lies between
    // first and last; false when nothing does.
    static bool clipSpan(float a, float b, float first, float last, float& lo, float& hi);
    void releasePage(HoResourceManager* cache);

    HoAtlasTextureInfo region_;
    bool hasRegion_ = false;
    float offsetX_ = 0.0f;
    float offsetY_ = 0.0f;
    HoTexture* page_ = nullptr;
};
