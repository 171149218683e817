// HoParticleSystemImage: the picture a particle definition draws its
// particles with: an image or a sprite sheet of equal frames, read from the
// particle folder.
//
// The picture is a kit picture loaded by path while the definition's
// textures are held (acquireTextures / releaseTextures, counted), so a
// definition costs no texture memory until something shows it. Frame
// animations (".anim") are remembered by name; they draw nothing until the
// animation reader exists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class KGraphic;

class HoParticleSystemImage {
public:
    HoParticleSystemImage();
    ~HoParticleSystemImage();

    HoParticleSystemImage(const HoParticleSystemImage&) = delete;
    HoParticleSystemImage& operator=(const HoParticleSystemImage&) = delete;

    // Counted: the first holder loads the picture, the last one frees it.
    void acquireTextures();
    void releaseTextures();

    // The loaded picture, or null.
    KGraphic* graphic() const { return graphic_.get(); }

    // The frame shown at time (ticks) as left, top, right, bottom in picture
    // pixels: the whole picture for a plain image; for a sprite sheet, frame
    // 0 holds for `delay` ticks, then the frames share the rest of the loop
    // evenly, offset by startFrame. All zero without a picture.
    void frameRect(int32_t time, float rect[4]) const;

    std::string path;  // particle folder plus the name
    bool animation = false;  // an ".anim" definition
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t startFrame = 0;
    float framesPerSecond = 0.0f;
    int32_t delay = 0;  // ticks
    int32_t blendMode = 0;

private:
    std::unique_ptr<KGraphic> graphic_;
    int holders_ = 0;
};
