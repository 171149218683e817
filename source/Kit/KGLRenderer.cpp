/*
 * Draws textured, coloured triangles through OpenGL from one shared Renderer state. A draw call
 * goes through prepare(), which flushes the pending batch, deletes queued objects and sets the
 * program, transform, blending and textures that changed; then the vertices are uploaded and
 * drawn. Calls that change what later draws look like flush the pending batch first, so batched
 * quads are drawn under the state they were added with. attachContext() must succeed before
 * drawing, and it ties drawing to the thread that called it. Other threads may only queue objects
 * for deletion, tagged with the context generation that made them.
 */
#include "Kit/KGLRenderer.h"

#include "Kit/Base/KSystem.h"
#include "Kit/KBatch.h"
#include "Kit/KGLProgram.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace KGL {
namespace {

// One queued deletion: either a texture, or a framebuffer and renderbuffer. A 0 means nothing of
// that kind, and generation names the context the ids belong to.
struct Released {
    unsigned texture, framebuffer, renderbuffer, generation;
};

// The atomics and the locked release list are there for use across threads; the other fields are
// plain and unguarded. Several of them mirror GL state so that unchanged state is not set again,
// so code that changes such state in GL must update the mirror too.
struct Renderer {
    std::atomic<bool> attached {false};
    std::atomic<unsigned> generation {0};
    std::atomic<bool> s3tc {false};
    std::atomic<int> maxTexture {0};
    std::thread::id thread;

    // The kit's own programs, one per draw mode (bit 0 a picture, bit 1 a
    // mask), each with only the sampling its mode needs: a software
    // rasterizer pays for every branch and every sampler a shader holds, on
    // every pixel. Built when a mode is first drawn.
    struct KitProgram {
        KGLProgram program;
        GLint uTransform = -1;
        // 0 means never uploaded, since the renderer's own version starts at 1 and only rises.
        uint64_t transformVersion = 0;  // of the transform it holds
    };
    KitProgram kit[4];
    GLuint custom = 0;  // a pixel shader's program, or 0 for the kit's own
    GLint customTransform = -1, customMode = -1;
    uint64_t customTransformVersion = 0;
    // Raised whenever the transform changes; a program whose copy is older
    // gets it again before it draws.
    uint64_t transformVersion = 1;
    GLuint vao = 0, vertexBuffer = 0, quadIndices = 0, meshIndices = 0;
    // Which index buffer the vertex array holds; false is the fixed quad pattern, true the buffer
    // refilled for each indexed mesh.
    bool meshIndicesBound = false;

    Surface window;
    std::vector<Surface> targets;
    // Two axis columns and an offset: x' = m[0]*x + m[2]*y + m[4], y' = m[1]*x + m[3]*y + m[5].
    float modelView[6] = {1, 0, 0, 1, 0, 0};
    bool clipOn = false;
    float clip[4] = {};
    StencilMode stencil = StencilMode::Off;

    int blendSource = -1, blendDestination = -1;
    int customModeSet = -1;  // the mode the pixel shader's uMode holds
    // ~0u stands for an unknown binding, so the next draw with a texture binds it.
    unsigned boundTexture = ~0u, boundMask = ~0u;

    int drawCalls = 0;
    // Not owned. At most one batch waits at a time, which keeps the drawing order simple.
    KBatch* pending = nullptr;

    std::mutex releasedLock;
    std::vector<Released> released;
    // Lets collectReleased() skip the lock on the many draws where nothing is queued.
    std::atomic<bool> hasReleased {false};
};

// Built on first use and destroyed at exit. The kit programs' destructors would then call GL for
// any id still set, which is why detachContext() clears them.
Renderer& renderer()
{
    static Renderer instance;
    return instance;
}

// Maps a draw state's blend number to GL by table position; a number outside the table becomes
// GL_ONE.
GLenum blendFactor(int factor)
{
    static const GLenum factors[] = {GL_ZERO,
                                     GL_ONE,
                                     GL_SRC_COLOR,
                                     GL_ONE_MINUS_SRC_COLOR,
                                     GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA,
                                     GL_DST_COLOR,
                                     GL_ONE_MINUS_DST_COLOR,
                                     GL_DST_ALPHA,
                                     GL_ONE_MINUS_DST_ALPHA,
                                     GL_SRC_ALPHA_SATURATE};
    return factor >= 0 && factor < int(std::size(factors)) ? factors[factor] : GL_ONE;
}

// The viewport limits every draw, so nothing spills into letterbox bars; the
// clip rectangle narrows it further.
void applyScissor()
{
    Renderer& r = renderer();
    const Surface& s = currentSurface();
    int x1 = s.viewportX, y1 = s.viewportY;
    int x2 = s.viewportX + s.viewportWidth, y2 = s.viewportY + s.viewportHeight;
    if (r.clipOn) {
        // Framebuffer pixels per logical unit. The clip is kept in logical units, so it is
        // converted again for each surface.
        float sx = s.viewportWidth / s.logicalWidth, sy = s.viewportHeight / s.logicalHeight;
        int cx1 = s.viewportX + int(std::lround(r.clip[0] * sx));
        int cx2 = s.viewportX + int(std::lround(r.clip[2] * sx));
        int cy1, cy2;
        if (s.topRowFirst) {
            cy1 = s.viewportY + int(std::lround(r.clip[1] * sy));
            cy2 = s.viewportY + int(std::lround(r.clip[3] * sy));
        } else {
            // GL counts rows from the bottom while the window's logical y runs down, so the clip's
            // bottom edge gives the lower row. With a logical height of 300 and a viewport height
            // of 600 at 0, a clip from 0 to 150 becomes rows 300 to 600, the upper half.
            cy1 = s.viewportY + int(std::lround((s.logicalHeight - r.clip[3]) * sy));
            cy2 = s.viewportY + int(std::lround((s.logicalHeight - r.clip[1]) * sy));
        }
        x1 = std::max(x1, cx1), y1 = std::max(y1, cy1);
        x2 = std::min(x2, cx2), y2 = std::min(y2, cy2);
    }
    glEnable(GL_SCISSOR_TEST);
    // A clip that misses the viewport would give a negative size, which GL rejects and so keeps
    // the old rectangle; 0 draws nothing instead.
    glScissor(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1));
}

// Run after every change of the current surface. The surface's logical size is part of the matrix,
// so the version is raised to make each program take it again.
void applySurface()
{
    const Surface& s = currentSurface();
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    glViewport(s.viewportX, s.viewportY, s.viewportWidth, s.viewportHeight);
    ++renderer().transformVersion;
    applyScissor();
}

void uploadTransform(GLint location)
{
    Renderer& r = renderer();
    const Surface& s = currentSurface();
    // Logical units to clip space; the window puts logical y = 0 at the top.
    float px = 2.0f / s.logicalWidth, tx = -1.0f;
    // For a window 600 units high, y = 0 lands at 1 (top) and y = 600 at -1 (bottom). A surface
    // with its top row first is not flipped: y = 0 lands at -1, GL's first row.
    float py = s.topRowFirst ? 2.0f / s.logicalHeight : -2.0f / s.logicalHeight;
    float ty = s.topRowFirst ? -1.0f : 1.0f;
    const float* m = r.modelView;
    // Column by column, as GL stores it: the model view runs first, then the scaling to clip
    // space. The bound program must be the one that location came from.
    float matrix[16] = {px * m[0], py * m[1], 0, 0, px * m[2], py * m[3], 0, 0,
                        0,         0,         1, 0, px * m[4] + tx, py * m[5] + ty, 0, 1};
    glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
}

// The kit's program for a draw mode, built on first use (0 when it does not
// build, which the first build at attach rules out for the shared parts).
Renderer::KitProgram& kitProgram(int mode)
{
    Renderer& r = renderer();
    Renderer::KitProgram& kit = r.kit[mode];
    if (!kit.program.id()) {
        std::string error;
        const std::string source = KGLProgram::kitFragmentShader(mode);
        if (!kit.program.build(KGLProgram::kVertexShader, source.c_str(), error)) {
            KSystem::log("Renderer: the drawing shader of mode %d does not build: %s", mode, error.c_str());
            return kit;
        }
        kit.uTransform = kit.program.uniform("uTransform");
        kit.transformVersion = 0;
        // glUniform1i acts on the program in use, so it is made current first; callers must not
        // count on the earlier program still being bound. The picture is read from unit 0 and the
        // mask from unit 1. A mode without one of these samplers has no such uniform, and GL
        // ignores that call.
        glUseProgram(kit.program.id());
        glUniform1i(kit.program.uniform("uTexture"), 0);
        glUniform1i(kit.program.uniform("uMask"), 1);
    }
    return kit;
}

// Everything a draw needs, set only where it changed.
void prepare(const DrawState& state)
{
    // Quads that are waiting were added before this draw, so they go out first. Flushing and
    // collecting both may change the mirrored state, so they come before any comparison with it.
    flushPendingBatch();
    collectReleased();
    Renderer& r = renderer();
    const int mode = (state.texture ? 1 : 0) | (state.mask ? 2 : 0);
    if (r.custom) {
        glUseProgram(r.custom);
        if (r.customTransformVersion != r.transformVersion) {
            uploadTransform(r.customTransform);
            r.customTransformVersion = r.transformVersion;
        }
        if (mode != r.customModeSet) {
            glUniform1i(r.customMode, mode);
            r.customModeSet = mode;
        }
    } else {
        Renderer::KitProgram& kit = kitProgram(mode);
        glUseProgram(kit.program.id());
        if (kit.transformVersion != r.transformVersion) {
            uploadTransform(kit.uTransform);
            kit.transformVersion = r.transformVersion;
        }
    }
    glBindVertexArray(r.vao);
    if (state.sourceBlend != r.blendSource || state.destinationBlend != r.blendDestination) {
        // Colour uses the requested factors, but alpha always adds up as coverage: 0.5 drawn over
        // 0.5 gives 0.5 + 0.5 * (1 - 0.5) = 0.75. This keeps a render target's alpha usable
        // whatever the colour blending.
        glBlendFuncSeparate(blendFactor(state.sourceBlend), blendFactor(state.destinationBlend), GL_ONE,
                            GL_ONE_MINUS_SRC_ALPHA);
        r.blendSource = state.sourceBlend;
        r.blendDestination = state.destinationBlend;
    }
    // With no mask the old binding may stay, since the mode bit keeps the shader from using it.
    // Unit 0 is made active again because the picture binding below relies on it.
    if (state.mask && state.mask != r.boundMask) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, state.mask);
        glActiveTexture(GL_TEXTURE0);
        r.boundMask = state.mask;
    }
    if (state.texture && state.texture != r.boundTexture) {
        glBindTexture(GL_TEXTURE_2D, state.texture);
        r.boundTexture = state.texture;
    }
}

// Replaces the buffer's whole storage, so a draw still using the old contents is not disturbed.
// The vertex array points at the buffer object, so its attributes stay valid.
void upload(const Vertex* vertices, int count)
{
    glBindBuffer(GL_ARRAY_BUFFER, renderer().vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(Vertex)) * count, vertices, GL_STREAM_DRAW);
}

// The index buffer binding belongs to the vertex array, so prepare() must have bound that array
// first.
void bindIndices(bool mesh)
{
    Renderer& r = renderer();
    if (r.meshIndicesBound != mesh) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh ? r.meshIndices : r.quadIndices);
        r.meshIndicesBound = mesh;
    }
}

} // namespace

bool attachContext()
{
    Renderer& r = renderer();
    // Ids from an earlier context mean nothing here, and deleting them could hit a new object with
    // the same number.
    for (auto& kit : r.kit)
        kit.program.abandon();
    // The picture mode draws nearly everything: built now, so a context
    // whose shaders do not build is refused here.
    if (!kitProgram(1).program.id())
        return false;

    glGenVertexArrays(1, &r.vao);
    // Bound before the attributes and the index buffer are set, because it records both.
    glBindVertexArray(r.vao);
    glGenBuffers(1, &r.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, r.vertexBuffer);
    auto attribute = [](GLuint index, int size, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offset));
    };
    // The indices match the layout locations in kVertexShader; a change to one needs the same
    // change in the other.
    attribute(0, 2, offsetof(Vertex, x));
    attribute(1, 2, offsetof(Vertex, u));
    attribute(2, 4, offsetof(Vertex, r));
    attribute(3, 2, offsetof(Vertex, maskU));

    std::vector<uint16_t> indices(size_t(kMaxQuadsPerDraw) * 6);
    for (int q = 0; q < kMaxQuadsPerDraw; ++q) {
        uint16_t base = static_cast<uint16_t>(q * 4);
        // Two triangles share the corner pair 0 and 2, so corners must come in order around the
        // quad. Quad 1 gives 4, 5, 6, 4, 6, 7. Indices are 16 bits wide, so kMaxQuadsPerDraw may
        // not exceed 16384.
        uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)};
        std::copy(quad, quad + 6, indices.begin() + q * 6);
    }
    glGenBuffers(1, &r.meshIndices);
    glGenBuffers(1, &r.quadIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.quadIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    r.meshIndicesBound = false;

    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Pixel rows are taken as tightly packed; GL's default would expect each row to start on a
    // 4-byte boundary.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    r.maxTexture = maxTexture;
    r.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");

    // Values no mirror would hold after a draw, so the first draw in this context sets everything.
    r.blendSource = r.blendDestination = r.customModeSet = -1;
    r.boundTexture = r.boundMask = ~0u;
    ++r.transformVersion;
    r.clipOn = false;
    r.stencil = StencilMode::Off;
    r.targets.clear();
    r.thread = std::this_thread::get_id();
    r.generation.fetch_add(1);
    // Stored last with release order: a thread that sees attached as true in onContextThread()
    // also sees the thread id written above.
    r.attached.store(true, std::memory_order_release);
    return true;
}

// Makes no GL calls; the ids are simply dropped along with the context. A waiting batch is told to
// forget its place, not flushed. The raised generation makes later releases of this context's
// objects do nothing.
void detachContext()
{
    Renderer& r = renderer();
    if (r.pending) {
        r.pending->forgetPending();
        r.pending = nullptr;
    }
    r.attached.store(false, std::memory_order_release);
    r.generation.fetch_add(1);
    for (auto& kit : r.kit)
        kit.program.abandon();
    r.custom = 0;
    r.vao = r.vertexBuffer = r.quadIndices = r.meshIndices = 0;
    r.targets.clear();
    std::lock_guard lock(r.releasedLock);
    r.released.clear();
    r.hasReleased = false;
}

// Switches to a pixel shader's program, or back to the kit's own with 0. The program stays the
// caller's, as nothing here deletes it. Off the context thread the call has no effect.
void setProgram(unsigned program)
{
    Renderer& r = renderer();
    if (!onContextThread() || program == r.custom)
        return;
    flushPendingBatch();
    r.custom = program;
    if (program) {
        glUseProgram(program);
        r.customTransform = glGetUniformLocation(program, "uTransform");
        r.customMode = glGetUniformLocation(program, "uMode");
        glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
        glUniform1i(glGetUniformLocation(program, "uMask"), 1);
    }
    // A new program has its own copies of these; the kit's keep theirs (each
    // draw chooses and uses its program).
    r.customTransformVersion = 0;
    r.customModeSet = -1;
}

// Without a pixel shader this picks the picture mode's program, which attachContext() has already
// built.
void useCurrentProgram()
{
    Renderer& r = renderer();
    if (onContextThread())
        glUseProgram(r.custom ? r.custom : kitProgram(1).program.id());
}

bool onContextThread()
{
    Renderer& r = renderer();
    // attached is tested first, as its acquire load is what makes reading the thread id valid.
    return r.attached.load(std::memory_order_acquire) && r.thread == std::this_thread::get_id();
}

// The number to pass later as owner when releasing an object made now.
unsigned generation() { return renderer().generation.load(); }
bool supportsS3tc() { return renderer().s3tc.load(); }
int maxTextureSize() { return renderer().maxTexture.load(); }

void setWindowSurface(const Surface& surface)
{
    flushPendingBatch();
    renderer().window = surface;
    // While a render target is in use only the stored surface changes; popSurface() applies it
    // when the last target goes.
    if (renderer().targets.empty())
        applySurface();
}

void pushSurface(const Surface& surface)
{
    flushPendingBatch();
    renderer().targets.push_back(surface);
    applySurface();
}

void popSurface()
{
    // Must come before the pop, while the target the waiting quads were meant for is still bound.
    flushPendingBatch();
    if (!renderer().targets.empty())
        renderer().targets.pop_back();
    applySurface();
}

// The reference may point into the target stack, so it must not be kept across pushSurface() or
// popSurface().
const Surface& currentSurface()
{
    Renderer& r = renderer();
    return r.targets.empty() ? r.window : r.targets.back();
}

void setModelView(const float matrix[6])
{
    Renderer& r = renderer();
    // Setting the same matrix again costs nothing and does not break up the batch.
    if (std::equal(matrix, matrix + 6, r.modelView))
        return;
    flushPendingBatch();
    std::copy(matrix, matrix + 6, r.modelView);
    ++r.transformVersion;
}

void setClip(bool on, float x1, float y1, float x2, float y2)
{
    flushPendingBatch();
    Renderer& r = renderer();
    r.clipOn = on;
    // Corners may come in any order; applyScissor() needs the smaller ones first.
    r.clip[0] = std::min(x1, x2), r.clip[1] = std::min(y1, y2);
    r.clip[2] = std::max(x1, x2), r.clip[3] = std::max(y1, y2);
    if (r.attached)
        applyScissor();
}

// Masking takes two passes: Write puts 1 into the stencil wherever a shape is drawn and leaves the
// colours alone, then Test lets drawing through only where the stencil holds 1. Marks add up until
// clearStencil() or a whole-framebuffer clear().
void setStencilMode(StencilMode mode)
{
    flushPendingBatch();
    renderer().stencil = mode;
    switch (mode) {
    case StencilMode::Off:
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        break;
    case StencilMode::Write:
        glEnable(GL_STENCIL_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_ALWAYS, 1, 1);
        // The depth test is off, which GL counts as passed, so the third action is the one that
        // applies.
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        break;
    case StencilMode::Test:
        glEnable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilFunc(GL_EQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        break;
    }
}

void clearStencil()
{
    flushPendingBatch();
    // The scissor and the stencil write mask both limit glClear, so they are opened up to reach
    // the whole buffer.
    glDisable(GL_SCISSOR_TEST);
    glStencilMask(0xff);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    applyScissor();
}

void clear(float r, float g, float b, float a, bool wholeFramebuffer)
{
    flushPendingBatch();
    collectReleased();
    if (wholeFramebuffer) {
        // Letterbox bars stay black; the logical screen takes the colour.
        const Surface& s = currentSurface();
        // A viewport of 1440 x 1080 at x = 240 in a 1920 x 1080 framebuffer has bars: everything
        // is cleared to opaque black first, then the viewport gets its colour below.
        const bool bars = s.viewportX != 0 || s.viewportY != 0 || s.viewportWidth != s.framebufferWidth ||
                          s.viewportHeight != s.framebufferHeight;
        glDisable(GL_SCISSOR_TEST);
        // glClear obeys the colour mask, which StencilMode::Write turns off.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(bars ? 0 : r, bars ? 0 : g, bars ? 0 : b, bars ? 1 : a);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (!bars) {
            // The logical screen is the whole framebuffer: one clear did it all.
            applyScissor();
            return;
        }
    }
    // The clip is lifted for the clear, so the colour fills the whole viewport, and then put back.
    bool clipOn = renderer().clipOn;
    renderer().clipOn = false;
    applyScissor();
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer().clipOn = clipOn;
    applyScissor();
}

void drawQuads(const Vertex* vertices, int quadCount, const DrawState& state)
{
    if (quadCount <= 0 || !onContextThread())
        return;
    prepare(state);
    bindIndices(false);
    // Each slice is uploaded to the start of the buffer, so the same index pattern serves all of
    // them. One quad more than the limit makes two draws, the second with a single quad.
    for (int first = 0; first < quadCount; first += kMaxQuadsPerDraw) {
        int count = std::min(kMaxQuadsPerDraw, quadCount - first);
        upload(vertices + size_t(first) * 4, count * 4);
        glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, nullptr);
        ++renderer().drawCalls;
    }
}

// Every triangle shares the first vertex, so n vertices give n - 2 triangles.
void drawFan(const Vertex* vertices, int count, const DrawState& state)
{
    if (count < 3 || !onContextThread())
        return;
    prepare(state);
    upload(vertices, count);
    glDrawArrays(GL_TRIANGLE_FAN, 0, count);
    ++renderer().drawCalls;
}

void drawTriangles(const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                   const DrawState& state)
{
    if (vertexCount < 3 || !onContextThread())
        return;
    prepare(state);
    upload(vertices, vertexCount);
    if (indices && indexCount >= 3) {
        // Must come before the upload: glBufferData fills whichever index buffer is bound, and
        // would otherwise overwrite the fixed quad pattern.
        bindIndices(true);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount) * 2, indices, GL_STREAM_DRAW);
        // Leftover indices that make no full triangle are dropped: 8 indices draw 6.
        glDrawElements(GL_TRIANGLES, indexCount - indexCount % 3, GL_UNSIGNED_SHORT, nullptr);
    } else {
        glDrawArrays(GL_TRIANGLES, 0, vertexCount - vertexCount % 3);
    }
    ++renderer().drawCalls;
}

int drawCallCount() { return renderer().drawCalls; }
void resetDrawCallCount() { renderer().drawCalls = 0; }

void setPendingBatch(KBatch* batch)
{
    Renderer& r = renderer();
    // Another batch's quads were added earlier and are drawn before this one takes the place.
    // Passing null also flushes what waits.
    if (r.pending && r.pending != batch)
        flushPendingBatch();
    r.pending = batch;
}

// Takes the batch out without drawing it; a different waiting batch is left alone.
void forgetBatch(KBatch* batch)
{
    if (renderer().pending == batch)
        renderer().pending = nullptr;
}

void flushPendingBatch()
{
    Renderer& r = renderer();
    if (KBatch* batch = r.pending) {
        // Cleared before the flush, since drawing from inside it reaches prepare(), which calls
        // this function again.
        r.pending = nullptr;
        batch->flush();
    }
}

void bindTextureForUpdate(unsigned texture)
{
    // Waiting quads may use this texture and have to be drawn with its old pixels. The mirror is
    // updated below so that the next draw sees what is really bound.
    flushPendingBatch();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    renderer().boundTexture = texture;
}

// An owner other than the current generation is ignored, because its id may now name a different
// texture. Other threads cannot call GL here, so their releases wait in the queue.
void releaseTexture(unsigned texture, unsigned owner)
{
    Renderer& r = renderer();
    if (!texture || owner != r.generation.load())
        return;
    if (onContextThread()) {
        flushPendingBatch();
        glDeleteTextures(1, &texture);
        // GL can hand out the same id again; a stale mirror would then make prepare() skip binding
        // the new texture.
        if (r.boundTexture == texture)
            r.boundTexture = ~0u;
        if (r.boundMask == texture)
            r.boundMask = ~0u;
        return;
    }
    std::lock_guard lock(r.releasedLock);
    r.released.push_back({texture, 0, 0, owner});
    r.hasReleased = true;
}

// Either id may be 0. Pop the surface before releasing its framebuffer, since GL falls back to
// framebuffer 0 when the bound one is deleted.
void releaseFramebuffer(unsigned framebuffer, unsigned renderbuffer, unsigned owner)
{
    Renderer& r = renderer();
    if ((!framebuffer && !renderbuffer) || owner != r.generation.load())
        return;
    if (onContextThread()) {
        flushPendingBatch();
        if (framebuffer)
            glDeleteFramebuffers(1, &framebuffer);
        if (renderbuffer)
            glDeleteRenderbuffers(1, &renderbuffer);
        return;
    }
    std::lock_guard lock(r.releasedLock);
    r.released.push_back({0, framebuffer, renderbuffer, owner});
    r.hasReleased = true;
}

void collectReleased()
{
    Renderer& r = renderer();
    if (!r.hasReleased.load() || !onContextThread())
        return;
    std::vector<Released> released;
    {
        std::lock_guard lock(r.releasedLock);
        // The list is taken out under the lock and worked through after it, so releasing threads
        // do not wait on GL.
        released.swap(r.released);
        r.hasReleased = false;
    }
    unsigned current = r.generation.load();
    for (const Released& item : released) {
        // The context may have changed between queuing and now.
        if (item.generation != current)
            continue;
        if (item.texture) {
            glDeleteTextures(1, &item.texture);
            if (r.boundTexture == item.texture)
                r.boundTexture = ~0u;
            if (r.boundMask == item.texture)
                r.boundMask = ~0u;
        }
        if (item.framebuffer)
            glDeleteFramebuffers(1, &item.framebuffer);
        if (item.renderbuffer)
            glDeleteRenderbuffers(1, &item.renderbuffer);
    }
}

// Returns RGBA rows from the top down, in framebuffer pixels, not logical units. The result is
// empty off the context thread or for a size of 0 or less.
std::vector<uint8_t> readWindowPixels(int x, int y, int width, int height)
{
    std::vector<uint8_t> pixels;
    if (!onContextThread() || width <= 0 || height <= 0)
        return pixels;
    flushPendingBatch();
    const Surface& window = renderer().window;
    pixels.resize(size_t(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // y counts from the top but GL from the bottom: with a height of 600, y = 10 and 50 rows,
    // reading starts at row 540.
    glReadPixels(x, window.framebufferHeight - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Puts back the read binding that applySurface() had set, as a render target may be in use.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, currentSurface().framebuffer);
    // GL reads bottom row first.
    size_t stride = size_t(width) * 4;
    // Swaps rows from both ends inward; with 5 rows, 0 and 4 then 1 and 3 change places and row 2
    // stays.
    for (int row = 0; row < height / 2; ++row)
        std::swap_ranges(pixels.begin() + row * stride, pixels.begin() + (row + 1) * stride,
                         pixels.begin() + (height - 1 - row) * stride);
    return pixels;
}

} // namespace KGL
