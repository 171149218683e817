#include "Core/HoParticleSystemImage.h"

#include "Core/HoMath.h"
#include "Kit/KGraphic.h"

HoParticleSystemImage::HoParticleSystemImage() = default;
HoParticleSystemImage::~HoParticleSystemImage() = default;

void HoParticleSystemImage::acquireTextures()
{
    if (holders_++ > 0 || animation || path.empty())
        return;
    auto picture = std::make_unique<KGraphic>();
    // A missing picture is logged by the kit; the particles then draw nothing.
    if (picture->loadPicture(path)) {
        picture->setTextureQuality(true);
        graphic_ = std::move(picture);
    }
}

void HoParticleSystemImage::releaseTextures()
{
    if (holders_ == 0)
        return;
    if (--holders_ == 0)
        graphic_.reset();
}

void HoParticleSystemImage::frameRect(int32_t time, float rect[4]) const
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    if (!graphic_ || !graphic_->isLoaded())
        return;
    float width = graphic_->getWidth();
    float height = graphic_->getHeight();
    int64_t frames = int64_t(columns) * rows;
    if (frames <= 1 || columns <= 0 || rows <= 0) {
        rect[2] = width;
        rect[3] = height;
        return;
    }
    int64_t frame = 0;
    if (delay >= 0) {
        int64_t perLoop = framesPerSecond > 0.0f ? roundToInt(double(frames) * 100.0 / framesPerSecond) : 0;
        int64_t period = int64_t(delay) + perLoop;
        if (period > 0) {
            int64_t t = time;
            if (t < 0)
                t += (1 - t / period) * period;
            int64_t m = t % period - delay;
            frame = m < 0 ? 0 : frames * m / (period - delay);
        }
    }
    frame = ((frame + startFrame) % frames + frames) % frames;
    float cellWidth = width / float(columns);
    float cellHeight = height / float(rows);
    rect[0] = float(frame % columns) * cellWidth;
    rect[1] = float(frame / columns) * cellHeight;
    rect[2] = rect[0] + cellWidth;
    rect[3] = rect[1] + cellHeight;
}
