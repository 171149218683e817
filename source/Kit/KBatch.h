// KBatch: quads of one picture gathered and drawn together in one draw call.
//
// beginBatch binds a picture; each blit adds a quad with the picture's blit
// colour at that moment (or colours of its own). Collected quads are drawn
// when the batch holds kMaxQuads, when another picture is bound, by flush or
// endBatch, and before anything else the kit draws or any render state
// changes (transform, clip, stencil, blend factors, shader, render target), so
// the order on screen is the order of the calls.
//
// endBatchDeferred unbinds like endBatch but leaves the quads collected: when
// the same picture is bound next, with nothing drawn or changed in between,
// its quads join them, so runs of elements over one picture become one draw
// call. The pixels are those of drawing each run at once, since everything
// that could tell the two apart draws the collected quads first.
//
// Drawing thread only.
#pragma once

#include <vector>

class KGraphic;
namespace KGL {
struct Vertex;
}

class KBatch {
public:
    // Quads per draw call; a full batch is drawn before the next quad is added.
    static constexpr int kMaxQuads = 1024;

    KBatch();
    ~KBatch();
    KBatch(const KBatch&) = delete;
    KBatch& operator=(const KBatch&) = delete;

    // Binds a picture; quads of another picture still collected are drawn first.
    void beginBatch(KGraphic* picture);
    // Draws what was collected and unbinds the picture.
    void endBatch();
    // Unbinds the picture; what was collected is drawn later, together with
    // the next quads of the same picture (at once while coalescing is off).
    void endBatchDeferred();
    // Draws what was collected; the picture stays bound.
    void flush();
    KGraphic* boundPicture() const { return picture_; }
    int pendingQuads() const { return quadCount_; }

    // Sets the bound picture's blit colour (the colour of following quads).
    void setColor(float r, float g, float b, float a);

    // Source rectangle (picture pixels) into a destination rectangle.
    void blitRect(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2);
    // Four source points onto four destination points (x, y pairs; corners
    // top-left, top-right, bottom-right, bottom-left).
    void blitArbitraryQuad(const float source[8], const float destination[8]);
    // The same with a colour (r, g, b, a) per corner.
    void addQuadWithColors(const float source[8], const float destination[8], const float colours[16]);

    // A picture is being destroyed: no batch may keep it bound.
    static void forgetPicture(KGraphic* picture);
    // The renderer drops a pending batch whose context is gone.
    void forgetPending();

    // On by default; off, endBatchDeferred draws at once (comparisons).
    static void setCoalescing(bool on);
    static bool coalescing();

private:
    void addQuad(const float source[8], const float destination[8], const float* colours, int colourStride);

    KGraphic* picture_ = nullptr;   // bound
    KGraphic* collected_ = nullptr; // the picture of the collected quads
    std::vector<KGL::Vertex> vertices_;
    int quadCount_ = 0;
    int endedQuads_ = 0; // of them, those whose batch was ended
};
