#include "Core/HoParticleSystemImage.h"

namespace {

HoParticleSystemImage::Maker g_maker;

} // namespace

void HoParticleSystemImage::installMaker(const Maker& maker) { g_maker = maker; }

HoParticleSystemImage::~HoParticleSystemImage()
{
    if (renderable_ == nullptr)
        return;
    if (holders_ > 0 && g_maker.release != nullptr)
        g_maker.release(renderable_);
    if (g_maker.destroy != nullptr)
        g_maker.destroy(renderable_);
}

void HoParticleSystemImage::acquireTextures()
{
    if (holders_++ > 0 || path.empty())
        return;
    // Made once: a name that shows nothing is not looked up again.
    if (!made_ && g_maker.make != nullptr) {
        made_ = true;
        renderable_ = g_maker.make(*this);
    }
    if (renderable_ != nullptr && g_maker.acquire != nullptr)
        g_maker.acquire(renderable_);
}

void HoParticleSystemImage::releaseTextures()
{
    if (holders_ == 0)
        return;
    if (--holders_ == 0 && renderable_ != nullptr && g_maker.release != nullptr)
        g_maker.release(renderable_);
}
