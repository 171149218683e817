// HoParticleSystemImage: the picture a particle definition draws its
// particles with, as its "I" line gives it: an image or a sprite sheet of
// equal frames, or a frame animation (".anim"), named under the particle
// folder.
//
// The picture itself is a renderable of the scene code (an image found
// through the resource cache under the atlas rule, or an animated image),
// which the definitions here sit below: the scene code installs the maker,
// and the picture is made when the definition's textures are first held
// (acquireTextures / releaseTextures, counted). Without a maker the
// definition has no picture and its particles draw nothing.
//
// Threads: definitions are shared through the resource cache, and both the
// main thread and the content-switch thread hold their textures. The count,
// the making and the picture's first acquisition and last release are one
// step under the picture's lock, so a second holder finds the textures held;
// the lock is recursive, since an acquisition that waits for the foreground
// handles the window's events, whose scripts may hold the same picture.
// Drawing reads the picture without the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class HoRenderable;

class HoParticleSystemImage {
public:
    // What the scene code supplies: make a renderable for the settings (null
    // when there is nothing to show), destroy one, and take and give back its
    // textures.
    struct Maker {
        HoRenderable* (*make)(const HoParticleSystemImage& settings) = nullptr;
        void (*destroy)(HoRenderable* picture) = nullptr;
        void (*acquire)(HoRenderable* picture) = nullptr;
        void (*release)(HoRenderable* picture) = nullptr;
        // Gives a picture made before a new blend mode that mode.
        void (*setBlendMode)(HoRenderable* picture, int32_t mode) = nullptr;
    };
    // Process-wide; installed once at start, before any definition loads.
    static void installMaker(const Maker& maker);

    HoParticleSystemImage() = default;
    ~HoParticleSystemImage();

    HoParticleSystemImage(const HoParticleSystemImage&) = delete;
    HoParticleSystemImage& operator=(const HoParticleSystemImage&) = delete;

    // Counted: the first holder makes the picture when needed and takes its
    // textures, the last one gives them back.
    void acquireTextures();
    void releaseTextures();

    // Sets blendMode, and the picture's when it was made already (a
    // definition read again keeps its picture).
    void setBlendMode(int32_t mode);

    // The picture, while the textures are held or after; null before the
    // first acquire, or when nothing could be made.
    HoRenderable* renderable() const { return renderable_.load(std::memory_order_acquire); }

    std::string path;  // particle folder plus the name
    // The particle folder (no closing "/"): an ".anim" definition is read
    // there under its whole name, sub-folders included, and its frame
    // paths start there too.
    std::string folder;
    std::string name;  // as the "I" line gives it
    bool animation = false;  // an ".anim" definition
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t startFrame = 0;
    float framesPerSecond = 0.0f;
    int32_t delay = 0;  // ticks
    int32_t blendMode = 0;

private:
    std::recursive_mutex lock_;
    std::atomic<HoRenderable*> renderable_{nullptr};  // set once, under lock_
    bool made_ = false;  // under lock_
    int holders_ = 0;    // under lock_
};
