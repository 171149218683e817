// HoTexture: a picture the engine draws, held by the resource cache (kind 1):
// one image file loaded into a kit picture (KGraphic) at its first
// acquisition and dropped at its last release.
//
// Atlas textures (HoAtlasTexture.h, kind 6) derive from it: a named region of
// an atlas page, drawn from the page's picture. Both draw through the same
// three operations (mapSourceRect, blitQuad, blit), so renderable images and
// elements never need to know which one they hold.
//
// Geometry: source rectangles and points are in the picture's own pixels,
// origin top left (for an atlas texture, the pixels of the whole picture the
// region stands for, trimmed borders included). Quads list their corners
// top-left, top-right, bottom-right, bottom-left, x then y.
//
// A file that is missing or cannot be decoded leaves the texture without a
// picture (the kit logs the reason); drawing skips such textures, and the next
// acquisition tries the file again.
//
// Threads: textures are loaded on the main thread or the content-switch
// thread (the kit decodes there and makes the GL texture on first draw);
// drawing belongs to the main thread.
#pragma once

#include "Core/HoResource.h"

#include <memory>

class KGraphic;

class HoTexture : public HoResource {
public:
    static constexpr int kKind = kResourceTexture;

    HoTexture();
    ~HoTexture() override;

    // Deletes the picture (the cache calls it when it is destroyed).
    void freeData() override;
    // One file, loaded again only when its time changed.
    int getLoadMode() const override { return 1; }
    // Loads the picture from the data path of path(): linear filtering,
    // clamped edges, width and height from the picture. On failure the
    // texture keeps no picture and is not loaded.
    void load(HoResourceManager* cache) override;
    // Deletes the picture; the size becomes 0.
    void unload(HoResourceManager* cache) override;

    // Maps a source rectangle (x1, y1, x2, y2 in and out) and its destination
    // quad (four corners in and out) onto the picture; false means draw
    // nothing. A plain texture changes nothing and answers true.
    virtual bool mapSourceRect(float rect[4], float quad[8]);
    // Four source points into four destination points through the engine's
    // shared batch (HoTextureBatch.h); the caller has bound this texture.
    virtual void blitQuad(const float source[8], const float destination[8]);
    // KGraphic::blitRect on the picture; nothing without one.
    virtual void blit(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2,
                      float alpha = 1.0f, float angle = 0.0f, float pivotX = 0.0f, float pivotY = 0.0f,
                      bool flipX = false, bool flipY = false);

    // Blend factors on the picture (nothing without one): 1 darkens (zero,
    // one minus source alpha), 2 adds (source alpha, one), 3 screens
    // (destination colour, one minus destination colour), any other mode
    // blends normally (source alpha, one minus source alpha).
    void setBlendMode(int mode);

    // The kit picture drawn: the texture's own, or for an atlas texture its
    // page's. Null while not loaded.
    KGraphic* picture() const;
    // The picture's size in pixels (an atlas texture: its region's full size,
    // trims included); 0 while not loaded.
    float width() const { return width_; }
    float height() const { return height_; }

protected:
    // The picture of another texture that this one draws from (an atlas
    // texture's page); null for a plain texture. Read at every use, so a page
    // that reloads its picture is never seen through a stale pointer.
    HoTexture* pictureSource_ = nullptr;
    std::unique_ptr<KGraphic> ownPicture_;
    float width_ = 0.0f;
    float height_ = 0.0f;
};
