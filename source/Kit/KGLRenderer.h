// KGLRenderer: the private OpenGL 3.3 core back end under KWindow, KGraphic
// and KBatch. Not for use outside source/Kit.
//
// Everything the kit draws goes through here: one shader program (a vertex
// shader shared with the future pixel shaders, a fragment shader that
// modulates the vertex colour by the picture and, for masks, by the alpha of a
// second picture), one streaming vertex buffer and a static index buffer for
// quads. The renderer tracks the surface drawn on (the window's letterboxed
// logical screen, or a render target), the transform, the clip rectangle,
// blend factors and stencil mode, and counts draw calls.
//
// A KBatch with collected quads registers itself as pending; every state
// change and every direct draw first flushes it, so drawing order is kept.
//
// GL names are tied to the context that made them (its generation). Objects
// freed on another thread, or after the context is gone, are queued and
// deleted by the drawing thread, or simply forgotten with the dead context.
#pragma once

#include <cstdint>
#include <vector>

class KBatch;

namespace KGL {

struct Vertex {
    float x, y;         // logical units
    float u, v;         // normalised picture coordinates
    float r, g, b, a;   // colour
    float maskU, maskV; // normalised coordinates in the mask picture
};

// The picture, mask and blend factors of one draw; 0 names draw untextured.
struct DrawState {
    unsigned texture = 0;
    unsigned mask = 0;
    int sourceBlend = 4; // KBlendFactor values
    int destinationBlend = 5;
};

// The surface drawn on: the framebuffer, its size in pixels, the viewport
// (GL coordinates, origin bottom left) the logical rectangle maps to, and the
// logical size. Render targets keep logical y = 0 at GL row 0, so their
// texture reads the same way as a loaded picture; the window keeps it at the
// top row.
struct Surface {
    unsigned framebuffer = 0;
    int framebufferWidth = 0, framebufferHeight = 0;
    int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    float logicalWidth = 1, logicalHeight = 1;
    bool topRowFirst = false; // true for render targets
};

enum class StencilMode { Off, Write, Test };

// --- context, called by KWindow ----------------------------------------------
// Sets up the program and buffers for the context current on this thread.
bool attachContext();
// Forgets every GL name of the context about to be destroyed.
void detachContext();
// True on the thread that holds the kit's context while it exists.
bool onContextThread();
// Changes with every context, so pictures notice theirs is gone.
unsigned generation();
bool supportsS3tc();
int maxTextureSize();

// --- surfaces ----------------------------------------------------------------
void setWindowSurface(const Surface& surface);
void pushSurface(const Surface& surface); // render targets
void popSurface();
const Surface& currentSurface();

// --- state (each flushes a pending batch first) -------------------------------
// The affine model-view transform from logical units: x' = m0 x + m2 y + m4,
// y' = m1 x + m3 y + m5.
void setModelView(const float matrix[6]);
void setClip(bool on, float x1, float y1, float x2, float y2);
void setStencilMode(StencilMode mode);
void clearStencil();
void clear(float r, float g, float b, float a, bool wholeFramebuffer);
// Draws go through program (linked with the kit's vertex shader) until it is
// set back to 0, the kit's own. Its uniforms uTransform and uMode are found
// by name; its samplers uTexture and uMask read stages 0 and 1.
void setProgram(unsigned program);
// The program draws go through now (the kit's own when none was set); for
// setting a custom program's uniforms, which needs it in use.
void useCurrentProgram();

// --- drawing ----------------------------------------------------------------
void drawQuads(const Vertex* vertices, int quadCount, const DrawState& state);
void drawFan(const Vertex* vertices, int count, const DrawState& state);
void drawTriangles(const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                   const DrawState& state);
int drawCallCount();
void resetDrawCallCount();
constexpr int kMaxQuadsPerDraw = 1024;

// --- pending batch ----------------------------------------------------------
void setPendingBatch(KBatch* batch);
void forgetBatch(KBatch* batch);
void flushPendingBatch();

// --- object lifetime --------------------------------------------------------
// Binds a texture on the first stage to change it (flushing a pending batch,
// which may still sample its old content).
void bindTextureForUpdate(unsigned texture);
// Deletes now on the context thread, later (on the next draw) on any other.
void releaseTexture(unsigned texture, unsigned generation);
void releaseFramebuffer(unsigned framebuffer, unsigned renderbuffer, unsigned generation);
void collectReleased();

// Reads the window's back buffer: a rectangle in window pixels (origin top
// left), returned RGBA, top row first.
std::vector<uint8_t> readWindowPixels(int x, int y, int width, int height);

} // namespace KGL
