/*
 * Makes a particle picture on first need through installed function pointers, and turns many
 * holders into one texture acquisition. Count, making and blend changes run under the lock; the
 * destructor takes none, so no other thread may still use the object.
 */
#include "Core/HoParticleSystemImage.h"

namespace {

HoParticleSystemImage::Maker g_maker;

} // namespace

void HoParticleSystemImage::installMaker(const Maker& maker) { g_maker = maker; }

HoParticleSystemImage::~HoParticleSystemImage()
{
    HoRenderable* picture = renderable_.load(std::memory_order_acquire);
    if (picture == nullptr)
        return;
    // However many holders remain, the picture was acquired once, so one release balances it.
    if (holders_ > 0 && g_maker.release != nullptr)
        g_maker.release(picture);
    if (g_maker.destroy != nullptr)
        g_maker.destroy(picture);
}

void HoParticleSystemImage::acquireTextures()
{
    std::lock_guard guard(lock_);
    if (holders_++ > 0 || path.empty())
        return;
    // Made once: a name that shows nothing is not looked up again.
    if (!made_ && g_maker.make != nullptr) {
        made_ = true;
        // Pairs with the acquire load in renderable(), so a lock-free reader seeing the pointer
        // also sees the finished picture.
        renderable_.store(g_maker.make(*this), std::memory_order_release);
    }
    HoRenderable* picture = renderable_.load(std::memory_order_relaxed);
    if (picture != nullptr && g_maker.acquire != nullptr)
        g_maker.acquire(picture);
}

void HoParticleSystemImage::releaseTextures()
{
    std::lock_guard guard(lock_);
    if (holders_ == 0)
        return;
    HoRenderable* picture = renderable_.load(std::memory_order_relaxed);
    // Decrements first, even without a picture: from 2 holders, the first call releases nothing,
    // the second does.
    if (--holders_ == 0 && picture != nullptr && g_maker.release != nullptr)
        g_maker.release(picture);
}

void HoParticleSystemImage::setBlendMode(int32_t mode)
{
    std::lock_guard guard(lock_);
    blendMode = mode;
    HoRenderable* picture = renderable_.load(std::memory_order_relaxed);
    if (picture != nullptr && g_maker.setBlendMode != nullptr)
        g_maker.setBlendMode(picture, mode);
}
