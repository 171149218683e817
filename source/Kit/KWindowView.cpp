// KWindow: the frame's drawing state: the logical screen's place in the
// window, the world view, the transform stack, clipping, the stencil and
// back-buffer capture. Window creation and events are in KWindow.cpp.
#include "Kit/Base/KSystem.h"
#include "Kit/KGLRenderer.h"
#include "Kit/KWindow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Matrix = float[6];

// out = a after b (b applies to points first).
void compose(const float a[6], const float b[6], float out[6])
{
    // Points map as x' = m[0]x + m[2]y + m[4] and y' = m[1]x + m[3]y + m[5], so the last two
    // entries are the translation. The product is built in a local array, which lets out be the
    // same array as a or b.
    float result[6] = {a[0] * b[0] + a[2] * b[1],        a[1] * b[0] + a[3] * b[1],
                       a[0] * b[2] + a[2] * b[3],        a[1] * b[2] + a[3] * b[3],
                       a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5]};
    std::copy(result, result + 6, out);
}

// Counter-clockwise on a y-down screen for positive degrees.
void rotation(float degrees, float out[6])
{
    float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(radians), s = std::sin(radians);
    // At 90 degrees this is {0, -1, 1, 0, 0, 0}, which takes (1, 0) to (0, -1): upwards when y
    // grows downwards.
    float m[6] = {c, -s, s, c, 0, 0};
    std::copy(m, m + 6, out);
}

} // namespace

// Fits the logical screen into the client area by the smaller of the two ratios and centres it. A
// client of 1000x600 with a logical 800x600 gives scale 1, size 800x600 and x = 100, leaving a bar
// on each side.
KWindow::Viewport KWindow::computeViewport(int clientWidth, int clientHeight, int logicalWidth, int logicalHeight,
                                           bool aspectCorrection)
{
    Viewport viewport {0, 0, std::max(clientWidth, 0), std::max(clientHeight, 0)};
    // Without correction the whole client area is used, negative sizes counting as 0. The same
    // return keeps zero sizes away from the divisions below.
    if (!aspectCorrection || clientWidth <= 0 || clientHeight <= 0 || logicalWidth <= 0 || logicalHeight <= 0)
        return viewport;
    double scale = std::min(double(clientWidth) / logicalWidth, double(clientHeight) / logicalHeight);
    // Rounding must not make the viewport larger than the client, or the centring offsets could
    // become negative.
    viewport.width = std::min(clientWidth, int(std::lround(logicalWidth * scale)));
    viewport.height = std::min(clientHeight, int(std::lround(logicalHeight * scale)));
    viewport.x = (clientWidth - viewport.width) / 2;
    viewport.y = (clientHeight - viewport.height) / 2;
    return viewport;
}

// Goes from window units to drawable pixels, then to a position in the viewport, then to logical
// units. With drawable scale 2, viewport x 100 and width 800, and a logical width of 400, x = 150
// gives (300 - 100) * 400 / 800 = 100. Points in the bars fall outside the logical range; an empty
// viewport leaves both values unchanged.
void KWindow::windowToLogical(float& x, float& y) const
{
    if (viewport_.width <= 0 || viewport_.height <= 0)
        return;
    x = (x * drawableScaleX_ - viewport_.x) * width_ / viewport_.width;
    y = (y * drawableScaleY_ - viewport_.y) * height_ / viewport_.height;
}

void KWindow::setClearColor(float r, float g, float b, float a)
{
    clearColour_[0] = r, clearColour_[1] = g, clearColour_[2] = b, clearColour_[3] = a;
}

void KWindow::setWorldView(float x, float y, float rotation, float zoom, bool clear)
{
    // The view is stored even when native_ is null, so worldToScreen follows it either way.
    worldX_ = x;
    worldY_ = y;
    worldRotation_ = rotation;
    worldZoom_ = zoom;
    if (!native_)
        return;
    updateSurface();
    applyTransform();
    if (clear)
        KGL::clear(clearColour_[0], clearColour_[1], clearColour_[2], clearColour_[3], true);
}

// Repeats the view matrix of applyTransform without the pushed transforms, so the two must change
// together. With an 800 wide screen, zoom 2, no rotation and no offset, tx is 400 - 800 = -400 and
// x = 500 maps to 600.
void KWindow::worldToScreen(float& x, float& y) const
{
    float centreX = width_ * 0.5f, centreY = height_ * 0.5f;
    Matrix turn;
    ::rotation(worldRotation_, turn);
    const float a = worldZoom_ * turn[0], b = worldZoom_ * turn[1], c = worldZoom_ * turn[2], d = worldZoom_ * turn[3];
    const float tx = centreX - (a * centreX + c * centreY) + worldX_;
    const float ty = centreY - (b * centreX + d * centreY) - worldY_;
    // Held apart because the next line still needs the old x.
    const float mappedX = a * x + c * y + tx;
    y = b * x + d * y + ty;
    x = mappedX;
}

void KWindow::applyTransform()
{
    // The world view about the logical screen's centre, then the stack inside it.
    float centreX = width_ * 0.5f, centreY = height_ * 0.5f;
    Matrix turn;
    ::rotation(worldRotation_, turn);
    Matrix view = {worldZoom_ * turn[0], worldZoom_ * turn[1], worldZoom_ * turn[2], worldZoom_ * turn[3], 0, 0};
    // This translation keeps the screen centre fixed under turn and zoom, then shifts it. worldY_
    // is subtracted, so a positive value moves the picture up.
    view[4] = centreX - (view[0] * centreX + view[2] * centreY) + worldX_;
    view[5] = centreY - (view[1] * centreX + view[3] * centreY) - worldY_;
    Matrix modelView;
    // The top of the stack already contains every level below it, so one product is enough.
    if (transforms_.empty())
        std::copy(view, view + 6, modelView);
    else
        compose(view, transforms_.back().m, modelView);
    KGL::setModelView(modelView);
}

void KWindow::pushAffine(const Affine& local)
{
    // A refused push is counted so that its pop can be matched later. Only the first of a run is
    // logged.
    if (int(transforms_.size()) >= kMaxTransformDepth) {
        if (ignoredPushes_++ == 0)
            KSystem::log("Window: transform stack full (%d); further pushes are ignored", kMaxTransformDepth);
        return;
    }
    // Each level is stored already multiplied by its parent, so a pop only has to drop the last
    // entry.
    Affine next;
    if (transforms_.empty())
        next = local;
    else
        compose(transforms_.back().m, local.m, next.m);
    transforms_.push_back(next);
    applyTransform();
}

void KWindow::pushTranslation(float x, float y, float)
{
    Affine local;
    local.m[4] = x;
    local.m[5] = y;
    pushAffine(local);
}

void KWindow::pushRotation(float angle, float, float, float axisZ)
{
    // Only the sign of axisZ matters: 30 degrees about -1 becomes -30, and an axisZ of 0 turns
    // like a positive one.
    Affine local;
    ::rotation(axisZ < 0 ? -angle : angle, local.m);
    pushAffine(local);
}

void KWindow::pushScale(float sx, float sy, float)
{
    Affine local;
    local.m[0] = sx;
    local.m[3] = sy;
    pushAffine(local);
}

void KWindow::popTransform()
{
    // Refused pushes were the latest ones, so their pops come first and must not remove a real
    // level. After two refused pushes, the third pop is the first to change the transform.
    if (ignoredPushes_ > 0) {
        --ignoredPushes_;
        return;
    }
    if (transforms_.empty())
        return;
    transforms_.pop_back();
    applyTransform();
}

void KWindow::setClipRect(bool on, float x1, float y1, float x2, float y2)
{
    clipOn_ = on;
    clip_[0] = x1, clip_[1] = y1, clip_[2] = x2, clip_[3] = y2;
    if (native_)
        KGL::setClip(on, x1, y1, x2, y2);
}

void KWindow::beginStencilWrite()
{
    if (!native_)
        return;
    // Clearing first keeps shapes of an earlier mask out of the new one. The mask is drawn after
    // this call, the masked content after beginStencilTest, and endStencil then turns the test
    // off.
    KGL::clearStencil();
    KGL::setStencilMode(KGL::StencilMode::Write);
}

void KWindow::beginStencilTest()
{
    if (native_)
        KGL::setStencilMode(KGL::StencilMode::Test);
}

void KWindow::endStencil()
{
    if (native_)
        KGL::setStencilMode(KGL::StencilMode::Off);
}

bool KWindow::captureBackBuffer(std::vector<uint8_t>& rgba, int& width, int& height)
{
    if (!native_ || !KGL::onContextThread())
        return false;
    // The whole client area is read, bars included, not just the viewport. The sizes are written
    // before the read, so they change even if it yields nothing; the earlier return leaves all
    // outputs untouched.
    width = clientWidth_;
    height = clientHeight_;
    rgba = KGL::readWindowPixels(0, 0, width, height);
    return !rgba.empty();
}
