// HoDrawableImage: a canvas (renderable kind 3): an element's picture copied
// to the processor so that scripts can rub it out pixel by pixel with a
// circular brush, ask how much opacity is left, and bring it back. Scratch
// cards, dusty windows and fogged glass are made this way (`draw_init`,
// `draw_eraser`, `draw_total_alpha`, `draw_restore`).
//
// The canvas captures the element's picture from its image file (a plain
// texture) or from its atlas page (an atlas region; DXT pages decompressed),
// keeps the pixels (RGBA, top row first) and the alpha plane at capture, and
// uploads the pixels to a picture of its own. Erasing changes only the
// processor copy; the upload follows at the next draw, once however many
// strokes came before it.
//
// Releasing the textures drops the copy (the erasures are lost); acquiring
// them captures the picture again from its file, so a reloaded canvas shows
// the untouched picture. Canvases come from the scene's pool.
#pragma once

#include "SceneObjects/HoRenderable.h"

#include <cstdint>
#include <memory>
#include <vector>

class KGraphic;

class HoDrawableImage : public HoRenderable {
public:
    // Far beyond any picture (a brush wider than the picture clears it),
    // and far enough below 2^53 that a brush steps pixel by pixel exactly.
    static constexpr double kMaxBrushRadiusPixels = 1ull << 40;

    HoDrawableImage();
    ~HoDrawableImage() override;

    HoTexture* getTexture() override { return nullptr; }
    KGraphic* getGraphic() override { return graphic_.get(); }
    // The whole picture (empty before a capture), in picture pixels: the
    // frame effects, crops and glows read, and the space of the source quads
    // an effect draws the canvas in pieces with.
    void getFrameRect(int32_t, float rect[4]) override
    {
        rect[0] = 0.0f;
        rect[1] = 0.0f;
        rect[2] = pictureWidth_;
        rect[3] = pictureHeight_;
    }
    bool getLoopTime(int32_t, int32_t& loopTime) override
    {
        loopTime = 0;
        return false;
    }
    // With a pixel copy: uploads it again; without one: captures the source
    // element's picture again.
    void acquireTextures() override;
    // Drops the picture, the pixel copy and the alpha plane.
    void releaseTextures() override;
    // Without quads (null), as the element draws its canvas: the whole
    // picture centred on the element's anchor, axis-aligned, in the
    // element's world size and colour, at the element's alpha times alpha.
    // With quads, as effects draw their owner in pieces: the source quad of
    // the picture (picture pixels) into the destination quad, in the
    // element's colour at alpha. A pending upload happens first.
    void draw(ESceneElement* element, float alpha, const float source[8], const float destination[8]) override;
    void collectTextures(EArray<const char*>& names) override;

    // Copies the element's picture (see the header comment); a canvas that
    // has a copy only uploads it again. Without an element, a renderable or
    // a readable picture the canvas stays empty (draws nothing).
    void captureFromElement(ESceneElement* element);
    // Lowers the alpha under a circular brush at (x, y) from the canvas's
    // top-left corner, with radius, all in the element's world units:
    // strength (0..255, else 255) inside radius x hardness (0..1, else 1),
    // falling off linearly to nothing at the radius. False (nothing erased)
    // for a brush whose radius spans more than kMaxBrushRadiusPixels pixels
    // of the copy: a wider one would only cost time.
    bool erase(float x, float y, float radius, int strength, float hardness);
    // Puts the alpha plane of the capture back and uploads at once.
    void restore();

    uint32_t totalAlpha() const { return totalAlpha_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // The pixel copy (RGBA, top row first); empty before a capture.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    bool uploadPending() const { return uploadPending_; }

private:
    void reset();
    bool readPicture(const char* path, bool atlasRegion);
    void upload();

    std::unique_ptr<KGraphic> graphic_;
    bool uploadPending_ = false;
    ESceneElement* source_ = nullptr;
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> savedAlpha_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    float pictureWidth_ = 0.0f;
    float pictureHeight_ = 0.0f;
    int sourceKind_ = 0;  // resource kind of the captured texture: 1 plain, 6 atlas region
    uint32_t totalAlpha_ = 0;
};
