/*
 * Collects quads as four vertices each and sends them to the renderer in one draw call. picture_
 * is what new quads will use, while collected_ is what the waiting quads belong to; after a
 * deferred end the first is null and the second is not. addQuad registers the batch with KGL as
 * pending and flush takes it off again. Live batches share one list, through which forgetPicture
 * reaches them.
 */
#include "Kit/KBatch.h"

#include "Kit/KGLRenderer.h"
#include "Kit/KGraphic.h"

#include <algorithm>

static_assert(KBatch::kMaxQuads <= KGL::kMaxQuadsPerDraw, "a full batch must fit one draw call");

namespace {
bool g_coalescing = true;

// Live batches, so a picture being destroyed can be unbound from all of them.
std::vector<KBatch*>& liveBatches()
{
    static std::vector<KBatch*> batches;
    return batches;
}
} // namespace

KBatch::KBatch()
{
    vertices_.resize(size_t(kMaxQuads) * 4);
    liveBatches().push_back(this);
}

KBatch::~KBatch()
{
    // Ended quads were as good as drawn; quads of a batch still open are not.
    if (endedQuads_ > 0 && KGL::onContextThread()) {
        // Cuts off quads added since the last deferred end: with 10 ended and 3 added later, 10
        // are drawn.
        quadCount_ = endedQuads_;
        flush();
    }
    KGL::forgetBatch(this);
    auto& batches = liveBatches();
    batches.erase(std::remove(batches.begin(), batches.end(), this), batches.end());
}

void KBatch::beginBatch(KGraphic* picture)
{
    // Binding the collected picture again leaves its quads waiting, so the new ones join them.
    if (picture != collected_ && quadCount_ > 0)
        flush();
    picture_ = picture;
}

void KBatch::endBatch()
{
    flush();
    picture_ = nullptr;
}

void KBatch::endBatchDeferred()
{
    if (!g_coalescing) {
        endBatch();
        return;
    }
    // Covers the quads of earlier ended runs too, since they sit in front of this run's in the
    // same array.
    endedQuads_ = quadCount_;
    picture_ = nullptr;
}

void KBatch::flush()
{
    // Off the pending slot first: making the texture may flush pending work.
    KGL::forgetBatch(this);
    int count = quadCount_;
    KGraphic* picture = collected_;
    // Cleared before texture() is called, so a flush coming from inside it finds nothing and
    // cannot draw these quads twice.
    quadCount_ = endedQuads_ = 0;
    collected_ = nullptr;
    if (count == 0 || !picture)
        return;
    unsigned texture = picture->texture();
    if (!texture)
        return;
    KGL::drawQuads(vertices_.data(), count,
                   {texture, 0, picture->sourceBlendFactor(), picture->destinationBlendFactor()});
}

void KBatch::forgetPending()
{
    quadCount_ = endedQuads_ = 0;
    collected_ = nullptr;
}

void KBatch::setCoalescing(bool on)
{
    if (!on && KGL::onContextThread())
        KGL::flushPendingBatch();
    g_coalescing = on;
}

bool KBatch::coalescing() { return g_coalescing; }

void KBatch::setColor(float r, float g, float b, float a)
{
    if (picture_)
        picture_->setBlitColor(r, g, b, a);
}

void KBatch::blitRect(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2)
{
    float source[8] = {sx1, sy1, sx2, sy1, sx2, sy2, sx1, sy2};
    float destination[8] = {dx1, dy1, dx2, dy1, dx2, dy2, dx1, dy2};
    blitArbitraryQuad(source, destination);
}

void KBatch::blitArbitraryQuad(const float source[8], const float destination[8])
{
    if (picture_)
        addQuad(source, destination, picture_->getBlitColor(), 0);
}

void KBatch::addQuadWithColors(const float source[8], const float destination[8], const float colours[16])
{
    addQuad(source, destination, colours, 4);
}

void KBatch::addQuad(const float source[8], const float destination[8], const float* colours, int colourStride)
{
    if (!picture_ || !picture_->isLoaded() || !KGL::onContextThread())
        return;
    if (quadCount_ == kMaxQuads || (quadCount_ > 0 && collected_ != picture_))
        flush();
    collected_ = picture_;
    KGL::setPendingBatch(this);
    float w = picture_->getWidth(), h = picture_->getHeight();
    KGL::Vertex* out = vertices_.data() + size_t(quadCount_) * 4;
    for (int i = 0; i < 4; ++i) {
        // Stride 0 gives all corners one colour; with stride 4, corner 2 reads colours 8 to 11.
        // Source pixels become fractions of the picture: x 32 in a width of 128 gives 0.25.
        const float* colour = colours + i * colourStride;
        out[i] = {destination[i * 2], destination[i * 2 + 1], source[i * 2] / w, source[i * 2 + 1] / h,
                  colour[0],          colour[1],              colour[2],         colour[3],
                  0,                  0};
    }
    ++quadCount_;
}

void KBatch::forgetPicture(KGraphic* picture)
{
    for (KBatch* batch : liveBatches()) {
        // flush asks the picture for its texture and blend factors, so this must run while the
        // picture can still answer.
        if (batch->collected_ == picture)
            batch->flush();
        if (batch->picture_ == picture)
            batch->picture_ = nullptr;
    }
}
