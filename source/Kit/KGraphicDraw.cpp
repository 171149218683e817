// KGraphic: drawing. Every draw turns its points into kit vertices (source
// pixels normalised by the picture size, the blit colour on every vertex) and
// hands them to the renderer in one draw call.
#include "Kit/KGLRenderer.h"
#include "Kit/KGraphic.h"

#include <cmath>
#include <numbers>

namespace {

// Per-call vertex storage, reused so drawing allocates nothing once warm.
std::vector<KGL::Vertex>& scratch(size_t count)
{
    // One buffer shared by all pictures, so the reference is good only until the next call and
    // only on the drawing thread. Old vertices stay in it; callers must fill all count entries.
    static std::vector<KGL::Vertex> vertices;
    vertices.resize(count);
    return vertices;
}

// Mask coordinates start at 0; blitPolygonMasked() fills them in afterwards.
KGL::Vertex makeVertex(float x, float y, float u, float v, const float colour[4])
{
    return {x, y, u, v, colour[0], colour[1], colour[2], colour[3], 0, 0};
}

// Rotates p about c, counter-clockwise on the screen (y down) for positive degrees.
void rotate(float& x, float& y, float cx, float cy, float cosine, float sine)
{
    // Both offsets are taken before x is overwritten, as the new y needs the old x. Turning (10,
    // 0) by 90 degrees about (0, 0) gives (0, -10), which is upwards on the screen.
    float dx = x - cx, dy = y - cy;
    x = cx + dx * cosine + dy * sine;
    y = cy - dx * sine + dy * cosine;
}

// With 4 vertices, index 3 passes and 4 fails. Callers check before drawing, because GL would
// otherwise fetch vertices from outside the data. An empty list passes.
bool indicesInRange(const uint16_t* indices, int indexCount, int vertexCount)
{
    for (int i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
            return false;
    return true;
}

} // namespace

void KGraphic::blitRect(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2,
                        float alpha, float angle, float pivotX, float pivotY, bool flipX, bool flipY)
{
    // A nonzero name also means that width and height are at least 1, so the divisions below are
    // well defined.
    unsigned name = texture();
    if (!name)
        return;
    // Mirroring swaps only the source edges. The destination corners stay put, so a flip changes
    // neither the place nor the direction of the turn.
    if (flipX)
        std::swap(sx1, sx2);
    if (flipY)
        std::swap(sy1, sy2);
    float colour[4] = {blitColor_[0], blitColor_[1], blitColor_[2], blitColor_[3] * alpha};
    float corners[8] = {dx1, dy1, dx2, dy1, dx2, dy2, dx1, dy2};
    // The usual upright picture skips the trigonometry and keeps its exact corners.
    if (angle != 0) {
        float radians = angle * std::numbers::pi_v<float> / 180.0f;
        // The pivot is an offset from the middle. A destination from (100, 50) to (200, 150) with
        // pivot (-50, 0) turns about (100, 100), the middle of its left edge.
        float cx = (dx1 + dx2) * 0.5f + pivotX, cy = (dy1 + dy2) * 0.5f + pivotY;
        float cosine = std::cos(radians), sine = std::sin(radians);
        for (int i = 0; i < 4; ++i)
            rotate(corners[i * 2], corners[i * 2 + 1], cx, cy, cosine, sine);
    }
    float w = float(width_), h = float(height_);
    // Source pixels become fractions of the picture: pixel 16 of a 64 wide picture is 0.25.
    KGL::Vertex quad[4] = {makeVertex(corners[0], corners[1], sx1 / w, sy1 / h, colour),
                           makeVertex(corners[2], corners[3], sx2 / w, sy1 / h, colour),
                           makeVertex(corners[4], corners[5], sx2 / w, sy2 / h, colour),
                           makeVertex(corners[6], corners[7], sx1 / w, sy2 / h, colour)};
    KGL::drawQuads(quad, 1, {name, 0, sourceBlend_, destinationBlend_});
}

void KGraphic::blitAlphaRect(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX, bool flipY)
{
    // The destination takes its size from the source, so source x 10 to 42 drawn at dx 100 covers
    // 100 to 132. The flips are passed on instead of swapping here, which would make that size
    // negative.
    blitRect(sx1, sy1, sx2, sy2, dx, dy, dx + (sx2 - sx1), dy + (sy2 - sy1), 1.0f, 0.0f, 0.0f, 0.0f, flipX, flipY);
}

void KGraphic::blitArbitraryQuad(const float source[8], const float destination[8])
{
    unsigned name = texture();
    if (!name)
        return;
    float w = float(width_), h = float(height_);
    KGL::Vertex quad[4];
    // Points pair up by index, so both arrays must list their corners in the same order around the
    // quad.
    for (int i = 0; i < 4; ++i)
        quad[i] = makeVertex(destination[i * 2], destination[i * 2 + 1], source[i * 2] / w, source[i * 2 + 1] / h,
                             blitColor_);
    KGL::drawQuads(quad, 1, {name, 0, sourceBlend_, destinationBlend_});
}

void KGraphic::blitPolygon(int count, const float* source, const float* destination)
{
    unsigned name = texture();
    // Testing count before scratch() matters: a negative count converted to size_t would ask for
    // an enormous buffer.
    if (!name || count < 3 || !source || !destination)
        return;
    float w = float(width_), h = float(height_);
    auto& vertices = scratch(size_t(count));
    for (int i = 0; i < count; ++i)
        vertices[i] = makeVertex(destination[i * 2], destination[i * 2 + 1], source[i * 2] / w, source[i * 2 + 1] / h,
                                 blitColor_);
    KGL::drawFan(vertices.data(), count, {name, 0, sourceBlend_, destinationBlend_});
}

// Colour and blend factors come from this picture; the mask supplies only its texture and its
// size. Either texture missing means nothing is drawn, not an unmasked polygon.
void KGraphic::blitPolygonMasked(int count, const float* source, const float* destination, KGraphic& mask,
                                 const float* maskPoints)
{
    unsigned name = texture();
    unsigned maskName = mask.texture();
    if (!name || !maskName || count < 3 || !source || !destination || !maskPoints)
        return;
    float w = float(width_), h = float(height_), mw = mask.getWidth(), mh = mask.getHeight();
    auto& vertices = scratch(size_t(count));
    for (int i = 0; i < count; ++i) {
        vertices[i] = makeVertex(destination[i * 2], destination[i * 2 + 1], source[i * 2] / w, source[i * 2 + 1] / h,
                                 blitColor_);
        // Divided by the mask's own size, which may differ from the picture's: mask pixel 32 of a
        // 128 wide mask is 0.25.
        vertices[i].maskU = maskPoints[i * 2] / mw;
        vertices[i].maskV = maskPoints[i * 2 + 1] / mh;
    }
    KGL::drawFan(vertices.data(), count, {name, maskName, sourceBlend_, destinationBlend_});
}

void KGraphic::drawTriangles(const KVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount)
{
    unsigned name = texture();
    // A 16-bit index reaches 65535 at most, hence the limit of 65536 vertices. The indices are
    // checked before the shared buffer is touched.
    if (!name || !vertices || vertexCount < 3 || vertexCount > 65536
        || (indices && !indicesInRange(indices, indexCount, vertexCount)))
        return;
    float w = float(width_), h = float(height_);
    auto& out = scratch(size_t(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        const KVertex& in = vertices[i];
        // Vertex and blit colours multiply channel by channel: a vertex alpha of 0.5 under a blit
        // alpha of 0.5 draws at 0.25.
        out[i] = {in.x, in.y, in.u / w, in.v / h, in.r * blitColor_[0], in.g * blitColor_[1], in.b * blitColor_[2],
                  in.a * blitColor_[3], 0, 0};
    }
    KGL::drawTriangles(out.data(), vertexCount, indices, indexCount, {name, 0, sourceBlend_, destinationBlend_});
}

// maskPoints holds one x, y pair for each vertex, not for each index, so a vertex shared by
// several triangles has a single place in the mask.
void KGraphic::drawTrianglesMasked(const KVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                                   KGraphic& mask, const float* maskPoints)
{
    unsigned name = texture();
    unsigned maskName = mask.texture();
    if (!name || !maskName || !vertices || !maskPoints || vertexCount < 3 || vertexCount > 65536
        || (indices && !indicesInRange(indices, indexCount, vertexCount)))
        return;
    float w = float(width_), h = float(height_), mw = mask.getWidth(), mh = mask.getHeight();
    auto& out = scratch(size_t(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        const KVertex& in = vertices[i];
        out[i] = {in.x, in.y, in.u / w, in.v / h, in.r * blitColor_[0], in.g * blitColor_[1], in.b * blitColor_[2],
                  in.a * blitColor_[3], maskPoints[i * 2] / mw, maskPoints[i * 2 + 1] / mh};
    }
    KGL::drawTriangles(out.data(), vertexCount, indices, indexCount, {name, maskName, sourceBlend_, destinationBlend_});
}

void KGraphic::drawRect(float x1, float y1, float x2, float y2, float r, float g, float b, float a)
{
    float points[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
    drawQuad(points, r, g, b, a);
}

// Works on an empty picture too, since texture() is not called and name 0 draws untextured. The
// colour is used as given, without the blit colour; only the blend factors come from the picture.
void KGraphic::drawQuad(const float points[8], float r, float g, float b, float a)
{
    float colour[4] = {r, g, b, a};
    KGL::Vertex quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = makeVertex(points[i * 2], points[i * 2 + 1], 0, 0, colour);
    KGL::drawQuads(quad, 1, {0, 0, sourceBlend_, destinationBlend_});
}

void KGraphic::drawLine(float x1, float y1, float x2, float y2, float r, float g, float b, float a)
{
    // A thin quad: the core profile has no wide lines, and a quad keeps the
    // line in the same batch path as every other fill.
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Written this way round so that NaN is refused along with a zero length, which would divide
    // by zero below.
    if (!(length > 0))
        return;
    // Half a unit at right angles to the line, added on one side and taken off on the other. From
    // (0, 0) to (10, 0) it is (0, 0.5), so the quad spans y from -0.5 to 0.5.
    const float nx = -dy / length * 0.5f, ny = dx / length * 0.5f;
    const float points[8] = {x1 + nx, y1 + ny, x2 + nx, y2 + ny, x2 - nx, y2 - ny, x1 - nx, y1 - ny};
    drawQuad(points, r, g, b, a);
}
