// The crop stencil and mask clipping of elements (HoMaskRenderer).
#include "SceneObjects/HoSceneDraw.h"

#include "Core/HoAngleTables.h"
#include "Core/HoMath.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Kit/KGraphic.h"
#include "Kit/KWindow.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"

#include <algorithm>
#include <cmath>

namespace {

// Room for every intermediate polygon of clipping a quad against a quad
// (each clip edge adds at most one point).
constexpr int kClipBufferPoints = 32;

// Gives exactly 1, -1 or 0, which clipPolygon adds and negates to compare sides. A NaN fails both
// comparisons and yields 0, so it counts as lying on the line.
int signOf(float value) { return value > 0.0f ? 1 : value < 0.0f ? -1 : 0; }

float edgeLength(float x0, float y0, float x1, float y1) { return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)); }

} // namespace

HoMaskRenderer& HoMaskRenderer::instance()
{
    static HoMaskRenderer renderer;
    return renderer;
}

// Assigning a default object drops the mask and its picture and puts the geometry back to its
// initial values.
void HoMaskRenderer::reset() { *this = HoMaskRenderer(); }

bool HoMaskRenderer::masks(const ESceneElement* element)
{
    return element != nullptr && element->renderable != nullptr;
}

// Takes a snapshot: corners, source rectangle, angle and scales are copied here, so a mask element
// that moves afterwards needs another call. The element and its picture are kept as plain
// pointers, not owned.
void HoMaskRenderer::setMask(ESceneElement* element)
{
    // An element without a renderable is no mask: keeping it would clip
    // against the corners of whatever mask was set before.
    mask_ = masks(element) ? element : nullptr;
    // Cleared before the early returns below, so each of them leaves a mask that still clips by
    // corners_ but modulates nothing.
    maskPicture_ = nullptr;
    if (mask_ == nullptr)
        return;
    const ESceneElementTransform& t = element->transform;
    t.corners(corners_);
    HoTexture* texture = element->renderable->getTexture();
    KGraphic* picture = texture != nullptr ? texture->picture() : nullptr;
    if (picture == nullptr)
        return;  // only geometric
    element->renderable->getFrameRect(roundToInt(element->currentTime), sourceRect_);
    float mappedQuad[8];
    // mapSourceRect gets a copy of the quad, so corners_, which clipping relies on, stays as the
    // transform gave it.
    std::copy(corners_, corners_ + 8, mappedQuad);
    if (!texture->mapSourceRect(sourceRect_, mappedQuad))
        return;
    const float angle = t.absAngle.numberOr(0.0f);
    sin_ = tableSin(angle);
    cos_ = tableCos(angle);
    const float width = t.w.numberOr(0.0f);
    const float height = t.h.numberOr(0.0f);
    // A mask of no size maps nothing; its picture is left out rather than
    // dividing by zero.
    if (width == 0.0f || height == 0.0f || !std::isfinite(width) || !std::isfinite(height))
        return;
    textureScaleX_ = (sourceRect_[2] - sourceRect_[0]) / width;
    textureScaleY_ = (sourceRect_[3] - sourceRect_[1]) / height;
    // Corner 0 put through the same rotation as maskPoint applies. Subtracting it there makes that
    // corner land on sourceRect_[0], sourceRect_[1].
    rotatedOriginX_ = cos_ * corners_[0] - sin_ * corners_[1];
    rotatedOriginY_ = cos_ * corners_[1] + sin_ * corners_[0];
    // Set last: a non-null maskPicture_ means scales, rotation and origin belong to the current
    // mask. drawQuad and drawMesh test only this pointer.
    maskPicture_ = picture;
}

// Rotates the scene point by the mask's angle, takes it relative to corner 0 and scales it to the
// picture. Unturned, with corner 0 at x 100, width 200 and a source from 0 to 64, x 150 gives (150
// - 100) * 64 / 200 = 16.
void HoMaskRenderer::maskPoint(float x, float y, float& u, float& v) const
{
    u = (x * cos_ - y * sin_ - rotatedOriginX_) * textureScaleX_ + sourceRect_[0];
    v = (x * sin_ + y * cos_ - rotatedOriginY_) * textureScaleY_ + sourceRect_[1];
}

int HoMaskRenderer::clipPolygon(const float* subject, int subjectCount, const float* clip, int clipCount, float* out)
{
    if (subjectCount <= 0 || clipCount < 3)
        return 0;
    // The turning direction at the clip polygon's second point, so either winding works. Only the
    // first three points are read; the polygon must be convex for the rest to agree.
    const int orientation = signOf((clip[5] - clip[3]) * (clip[2] - clip[0]) - (clip[4] - clip[2]) * (clip[3] - clip[1]));

    float buffers[2][kClipBufferPoints * 2];
    int count = std::min(subjectCount, kClipBufferPoints);
    std::copy(subject, subject + count * 2, buffers[0]);
    int current = 0;
    for (int edge = 0; edge < clipCount; ++edge) {
        const int from = edge == 0 ? clipCount - 1 : edge - 1;
        const float ax = clip[from * 2], ay = clip[from * 2 + 1];
        const float bx = clip[edge * 2], by = clip[edge * 2 + 1];
        auto side = [&](float px, float py) { return signOf((py - by) * (bx - ax) - (px - bx) * (by - ay)); };
        // Outside means the sign opposite to the orientation; a point on the edge (0) is kept. A
        // clip edge of no length gives 0 for every point, and as the orientation of a zero-width
        // or zero-height rectangle is 0 too, nothing survives it.
        auto inside = [&](int s) { return s + orientation != 0; };

        const float* in = buffers[current];
        float* result = buffers[1 - current];
        int resultCount = 0;
        auto add = [&](float x, float y) {
            if (resultCount < kClipBufferPoints) {
                result[resultCount * 2] = x;
                result[resultCount * 2 + 1] = y;
                ++resultCount;
            }
        };
        // Starts with the last point so that the closing side is clipped as well. That point is
        // added here, which is why the loop skips adding it again.
        float prevX = in[(count - 1) * 2], prevY = in[(count - 1) * 2 + 1];
        int prevSide = side(prevX, prevY);
        if (inside(prevSide))
            add(prevX, prevY);
        for (int i = 0; i < count; ++i) {
            const float curX = in[i * 2], curY = in[i * 2 + 1];
            const int curSide = side(curX, curY);
            // Only a strict change of side makes a crossing. A point exactly on the edge is
            // already kept as itself and would otherwise appear twice.
            if (prevSide == -curSide && prevSide != 0) {
                const float f = (by - ay) * (curX - prevX) - (bx - ax) * (curY - prevY);
                if (std::fabs(f) >= 1e-8f) {
                    // The fraction of the way from the previous point to the current one. For the
                    // edge (0,0) to (10,0) and the side (4,-5) to (4,5), f is -100 and t is -50 /
                    // -100 = 0.5, giving (4,0).
                    const float t = ((ax - prevX) * (by - ay) - (ay - prevY) * (bx - ax)) / f;
                    if (t >= 1e-8f && t < 1.0f)
                        add(prevX + t * (curX - prevX), prevY + t * (curY - prevY));
                }
            }
            if (i != count - 1 && inside(curSide))
                add(curX, curY);
            prevX = curX;
            prevY = curY;
            prevSide = curSide;
        }
        // The next edge would read the point at count - 1, before the buffer's start.
        if (resultCount == 0)
            return 0;
        count = resultCount;
        current = 1 - current;
    }
    std::copy(buffers[current], buffers[current] + count * 2, out);
    return count;
}

int HoMaskRenderer::clipToMask(const float quad[8], float out[kMaxClippedPoints * 2]) const
{
    if (mask_ == nullptr)
        return 0;
    float clipped[kClipBufferPoints * 2];
    const int count = clipPolygon(quad, 4, corners_, 4, clipped);
    // A convex quad gains at most one point per mask edge, 4 + 4 = 8; the cap keeps out from being
    // overrun in any other case.
    const int kept = std::min(count, kMaxClippedPoints);
    std::copy(clipped, clipped + kept * 2, out);
    return kept;
}

void HoMaskRenderer::drawClipped(KGraphic* picture, const float sourceRect[4], const float quad[8])
{
    if (mask_ == nullptr || picture == nullptr)
        return;
    float points[kMaxClippedPoints * 2];
    const int count = clipToMask(quad, points);
    if (count < 3)
        return;
    // Clipped points go back into the picture along the quad's own edges.
    const float b = std::atan2(quad[3] - quad[1], quad[2] - quad[0]);
    // Turning by -b lays the first edge along the source's x axis, which assumes a right angle at
    // corner 0. With that edge from (10,10) to (10,30) and a source 40 wide starting at 0, the
    // point (10,20) lies 10 along and gets 10 * 40 / 20 = 20.
    const float cb = std::cos(b), sb = std::sin(b);
    const float firstEdge = edgeLength(quad[0], quad[1], quad[2], quad[3]);
    const float sideEdge = edgeLength(quad[0], quad[1], quad[6], quad[7]);
    if (firstEdge == 0.0f || sideEdge == 0.0f)
        return;
    const float sx = (sourceRect[2] - sourceRect[0]) / firstEdge;
    const float sy = (sourceRect[3] - sourceRect[1]) / sideEdge;
    const float x0 = quad[0], y0 = quad[1];
    float source[kMaxClippedPoints * 2];
    float maskPoints[kMaxClippedPoints * 2];
    for (int i = 0; i < count; ++i) {
        const float px = points[i * 2], py = points[i * 2 + 1];
        source[i * 2] = ((px * cb + py * sb) - (x0 * cb + y0 * sb)) * sx + sourceRect[0];
        source[i * 2 + 1] = ((py * cb - px * sb) - (y0 * cb - x0 * sb)) * sy + sourceRect[1];
        maskPoint(px, py, maskPoints[i * 2], maskPoints[i * 2 + 1]);
    }
    // Batched draws go out first, so this direct draw keeps its place in the depth order.
    HoTextureBatch::flush();
    if (maskPicture_ == nullptr)
        picture->blitPolygon(count, source, points);
    else
        picture->blitPolygonMasked(count, source, points, *maskPicture_, maskPoints);
}

// Nothing is clipped here: points outside the mask's rectangle simply get coordinates outside its
// source rectangle.
void HoMaskRenderer::drawQuad(KGraphic* picture, const float source[8], const float destination[8])
{
    if (picture == nullptr || maskPicture_ == nullptr)
        return;
    float maskPoints[8];
    for (int i = 0; i < 4; ++i)
        maskPoint(destination[i * 2], destination[i * 2 + 1], maskPoints[i * 2], maskPoints[i * 2 + 1]);
    HoTextureBatch::flush();
    maskPicture_->setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
    picture->blitPolygonMasked(4, source, destination, *maskPicture_, maskPoints);
}

void HoMaskRenderer::drawMesh(KGraphic* picture, const KVertex* vertices, int vertexCount, int triangleCount)
{
    if (picture == nullptr || maskPicture_ == nullptr || vertices == nullptr || vertexCount <= 0)
        return;
    // Limits the draw to whole triangles asked for and vertices present: 12 vertices with 3
    // triangles use 9. A count of zero or less ends at the next check.
    const int used = std::min(vertexCount, triangleCount * 3);
    if (used < 3)
        return;
    std::vector<float> maskPoints(size_t(used) * 2);
    for (int i = 0; i < used; ++i)
        maskPoint(vertices[i].x, vertices[i].y, maskPoints[size_t(i) * 2], maskPoints[size_t(i) * 2 + 1]);
    HoTextureBatch::flush();
    maskPicture_->setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
    picture->drawTrianglesMasked(vertices, used, nullptr, 0, *maskPicture_, maskPoints.data());
}

// Does not touch the scene's stencilUsed, the flag on which HoScene::draw calls endStencil; that
// is left to the caller.
void HoMaskRenderer::stencilElement(ESceneElement* element)
{
    if (element == nullptr)
        return;
    float quad[8];
    element->transform.corners(quad);
    beginStencil(quad);
}

void HoMaskRenderer::beginStencil(const float quad[8])
{
    KWindow* window = sceneDrawWindow();
    if (window == nullptr)
        return;
    // One untextured picture draws every crop rectangle.
    static KGraphic* white = new KGraphic();
    // Draws queued earlier must reach the window before the stencil changes, or they would be
    // cropped too.
    HoTextureBatch::flush();
    window->beginStencilWrite();
    white->drawQuad(quad, 1.0f, 1.0f, 1.0f, 1.0f);
    window->beginStencilTest();
}

void HoMaskRenderer::endStencil()
{
    // The queued draws still belong inside the crop, so they are flushed while the test is on.
    HoTextureBatch::flush();
    if (KWindow* window = sceneDrawWindow())
        window->endStencil();
}
