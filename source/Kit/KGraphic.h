// KGraphic: a picture the kit can draw (an OpenGL texture), loaded from an
// image file through the resource layer, made from pixels, or made as a
// render target to draw into.
//
// Coordinates: destinations are logical units of the surface drawn on (the
// logical screen, or the pixels of a render target), under the window's world
// view and transform stack; sources are pixels of the picture, origin top
// left. Quads list their corners top-left, top-right, bottom-right,
// bottom-left. Positive angles turn counter-clockwise on the screen.
//
// Threads: a picture may be loaded on any thread (the content-switch thread
// loads the pictures of the content it builds); decoding happens there and the
// texture is made by the drawing thread when the picture is first drawn.
// Drawing, render targets and read-backs belong to the drawing thread only;
// elsewhere they do nothing.
#pragma once

#include "Kit/Base/KImageHandler.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KBatch;

// Blend factors of setBlendFactors, by number.
enum KBlendFactor : int {
    K_BLEND_ZERO = 0,
    K_BLEND_ONE = 1,
    K_BLEND_SRC_COLOR = 2,
    K_BLEND_ONE_MINUS_SRC_COLOR = 3,
    K_BLEND_SRC_ALPHA = 4,
    K_BLEND_ONE_MINUS_SRC_ALPHA = 5,
    K_BLEND_DST_COLOR = 6,
    K_BLEND_ONE_MINUS_DST_COLOR = 7,
    K_BLEND_DST_ALPHA = 8,
    K_BLEND_ONE_MINUS_DST_ALPHA = 9,
    K_BLEND_SRC_ALPHA_SATURATE = 10,
};

enum KTextureWrap : int {
    K_WRAP_CLAMP = 0,
    K_WRAP_REPEAT = 1,
    K_WRAP_MIRROR = 2,
};

// loadPicture flag: keep the decoded image for getImage.
constexpr int K_PICTURE_KEEP_IMAGE = 1;

// A vertex of drawTriangles: position in logical units, picture coordinates in
// pixels, colour (multiplied by the blit colour).
struct KVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    float r = 1, g = 1, b = 1, a = 1;
};

class KGraphic {
public:
    KGraphic();
    ~KGraphic();
    KGraphic(const KGraphic&) = delete;
    KGraphic& operator=(const KGraphic&) = delete;

    // --- making pictures -------------------------------------------------------
    // Reads a file through the resource layer and decodes it by extension;
    // false (with a log line naming the file and the reason) when it cannot.
    bool loadPicture(const std::string& path, int flags = 0);
    // The same from bytes already in memory; the name chooses the decoder.
    bool loadPictureFromMemory(std::string_view name, const uint8_t* data, size_t size, int flags = 0);
    // RGBA pixels, top row first. Replacing pixels of the same size reuses
    // the texture (video frames, canvases).
    bool makePictureFromPixels(const uint8_t* rgba, int width, int height, bool linearFiltering, bool hasAlpha);
    // A picture to draw into, cleared to transparent black; it has a stencil.
    bool makeRenderTarget(int width, int height);
    void freePicture();

    bool isLoaded() const { return width_ > 0 && height_ > 0; }
    bool isRenderTarget() const { return renderTarget_; }
    float getWidth() const { return float(width_); }
    float getHeight() const { return float(height_); }
    bool hasAlpha() const { return hasAlpha_; }
    // The decoded image of a picture loaded with K_PICTURE_KEEP_IMAGE, else
    // null. DDS pages may be in it DXT-compressed (KImageHandler::decompress).
    const KImageRecord* getImage() const { return image_.get(); }
    // The kept image as RGBA pixels (DXT pages decompressed with libsquish;
    // KGraphicImage.cpp); false when no image was kept.
    bool getDecodedImage(KImageRecord& out) const;

    // Reads the picture's pixels back (RGBA, top row first).
    bool readPixels(std::vector<uint8_t>& rgba);
    // Reads a rectangle of the window's back buffer, in window pixels from
    // the top left, as RGBA with the top row first. Call before the frame is
    // presented, on the thread that draws; false when nothing was read.
    static bool grabBackBuffer(int x, int y, int width, int height, std::vector<uint8_t>& rgba);

    // --- render targets ---------------------------------------------------------
    // Draws go into this target until endRenderToTarget; its logical size is
    // its size in pixels. The world view and transform stack stay as they are.
    bool beginRenderToTarget();
    void endRenderToTarget();
    void clearRenderTarget(float r, float g, float b, float a);

    // --- drawing state ----------------------------------------------------------
    void setTextureQuality(bool linearFiltering);
    void setTextureWrap(int wrap);
    void setBlitColor(float r, float g, float b, float a);
    const float* getBlitColor() const { return blitColor_; }
    void setBlendFactors(int source, int destination);
    int sourceBlendFactor() const { return sourceBlend_; }
    int destinationBlendFactor() const { return destinationBlend_; }

    // --- drawing ------------------------------------------------------------------
    // A source rectangle into a destination rectangle, with the blit colour
    // times alpha, turned by angle degrees about the destination's centre
    // moved by (pivotX, pivotY), optionally mirrored.
    void blitRect(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2,
                  float alpha = 1.0f, float angle = 0.0f, float pivotX = 0.0f, float pivotY = 0.0f,
                  bool flipX = false, bool flipY = false);
    // A source rectangle at (dx, dy), unscaled, with the blit colour.
    void blitAlphaRect(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX = false,
                       bool flipY = false);
    // Four source points onto four destination points (x, y pairs).
    void blitArbitraryQuad(const float source[8], const float destination[8]);
    // A convex polygon of count points (x, y pairs), drawn as a fan.
    void blitPolygon(int count, const float* source, const float* destination);
    // The same with a mask picture on the second stage: maskPoints (pixels of
    // the mask) give each point's place in it, and the mask's alpha shapes
    // the result.
    void blitPolygonMasked(int count, const float* source, const float* destination, KGraphic& mask,
                           const float* maskPoints);
    // Triangles of vertices, by index triples or, without indices, in order.
    // Indices outside the vertices draw nothing.
    void drawTriangles(const KVertex* vertices, int vertexCount, const uint16_t* indices = nullptr,
                       int indexCount = 0);
    void drawTrianglesMasked(const KVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                             KGraphic& mask, const float* maskPoints);
    // Untextured fills in this picture's blend factors.
    void drawRect(float x1, float y1, float x2, float y2, float r, float g, float b, float a);
    void drawQuad(const float points[8], float r, float g, float b, float a);
    // A line one unit wide from (x1, y1) to (x2, y2).
    void drawLine(float x1, float y1, float x2, float y2, float r, float g, float b, float a);

    // Draw calls the kit has made since the last reset (every kind of draw).
    static int drawCallCount();
    static void resetDrawCallCount();

private:
    friend class KBatch;

    // Makes or refreshes the texture on the drawing thread; 0 when none.
    unsigned texture();
    bool upload(KImageRecord& record);
    bool takeDecoded(std::string_view name, KImageRecord&& record, int flags);
    void applyParameters();
    void release();

    unsigned texture_ = 0;
    unsigned framebuffer_ = 0;
    unsigned stencilBuffer_ = 0;
    unsigned generation_ = 0; // the context the names belong to
    int width_ = 0;
    int height_ = 0;
    bool hasAlpha_ = true;
    bool renderTarget_ = false;
    bool targetPending_ = false;
    bool linear_ = false;
    int wrap_ = K_WRAP_CLAMP;
    bool parametersDirty_ = true;
    float blitColor_[4] = {1, 1, 1, 1};
    int sourceBlend_ = K_BLEND_SRC_ALPHA;
    int destinationBlend_ = K_BLEND_ONE_MINUS_SRC_ALPHA;
    std::unique_ptr<KImageRecord> pending_; // decoded, waiting for the drawing thread
    std::unique_ptr<KImageRecord> image_;   // kept for getImage
};
