/*
 * Builds the renderable that a particle definition draws with and gives HoParticleSystemImage the
 * callbacks to create, delete and control it. makePicture chooses between an animation and a plain
 * or sheet image, and the other callbacks work on the pointer it returned. installParticlePictures
 * puts them in one Maker and installs it.
 */
#include "SceneObjects/HoParticlePicture.h"

#include "Core/HoParticleSystemImage.h"
#include "SceneObjects/HoRenderable.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Limits a setting to what the narrower field can hold instead of letting it wrap: 300 rows become
// 127 in an int8_t, where a bare cast would give 44.
template <typename Narrow>
Narrow clampTo(int32_t value)
{
    return static_cast<Narrow>(std::clamp<int32_t>(value, std::numeric_limits<Narrow>::min(),
                                                   std::numeric_limits<Narrow>::max()));
}

HoRenderable* makePicture(const HoParticleSystemImage& settings)
{
    HoRenderable* picture = nullptr;
    if (settings.animation) {
        // Read from the particle folder under its whole name, so the frame
        // paths of a definition in a sub-folder start at the particle
        // folder as well.
        auto* animation = new HoAnimatedImage();
        animation->loadDefinition(settings.folder.c_str(), settings.name.c_str());
        picture = animation;
    } else {
        auto* image = new HoSceneImage();
        image->setImage(settings.path.c_str());
        image->rows = clampTo<int8_t>(settings.rows);
        image->columns = clampTo<int8_t>(settings.columns);
        image->startFrame = clampTo<int8_t>(settings.startFrame);
        image->framesPerSecond = settings.framesPerSecond;
        image->delay = clampTo<int16_t>(settings.delay);
        picture = image;
    }
    picture->blendMode = static_cast<int8_t>(settings.blendMode);
    return picture;
}

// Deletes through the base pointer what makePicture allocated with new, which needs a virtual
// destructor in HoRenderable.
void destroyPicture(HoRenderable* picture) { delete picture; }
void acquirePicture(HoRenderable* picture) { picture->acquireTextures(); }
void releasePicture(HoRenderable* picture) { picture->releaseTextures(); }
void setPictureBlendMode(HoRenderable* picture, int32_t mode) { picture->blendMode = static_cast<int8_t>(mode); }

} // namespace

void installParticlePictures()
{
    HoParticleSystemImage::Maker maker;
    maker.make = makePicture;
    maker.destroy = destroyPicture;
    maker.acquire = acquirePicture;
    maker.release = releasePicture;
    maker.setBlendMode = setPictureBlendMode;
    HoParticleSystemImage::installMaker(maker);
}
