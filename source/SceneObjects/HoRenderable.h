// HoRenderable: the picture of a scene element, by kind.
//
//   1 HoSceneImage      an image, or a sprite sheet of equal frames, with an
//                       optional hover image
//   2 HoAnimatedImage   a frame animation read from an ".anim" definition
//   3 HoDrawableImage   a canvas held on the processor
//   4                   an off-screen render target
//
// The scene-file reader makes renderables from the scene's pools and fills
// in what its records give (image path, frame grid, speed, start frame,
// delay, blend mode). Renderables never own their textures: they will hold
// counted references from the resource cache. Until textures exist, images
// keep their names only, and the frame, texture and drawing operations
// report nothing (no texture, an empty frame, no loop time).
//
// Renderables come from the owning scene's pools and live as long as them.
#pragma once

#include "Core/EArray.h"

#include <cstdint>

class ESceneElement;
class HoTexture;
class KGraphic;

class HoRenderable {
public:
    enum Kind : int32_t {
        kSceneImage = 1,
        kAnimatedImage = 2,
        kDrawableImage = 3,
        kCustomImage = 4,
    };

    explicit HoRenderable(int32_t renderableKind) : kind(renderableKind) {}
    virtual ~HoRenderable() = default;

    HoRenderable(const HoRenderable&) = delete;
    HoRenderable& operator=(const HoRenderable&) = delete;

    // The texture drawn now, and its kit picture; null while none is loaded.
    virtual HoTexture* getTexture() { return nullptr; }
    virtual KGraphic* getGraphic() { return nullptr; }
    // The frame shown at time (ticks) as left, top, right, bottom in texture
    // pixels.
    virtual void getFrameRect(int32_t time, float rect[4]);
    // The time within the current loop; false when the picture does not loop.
    virtual bool getLoopTime(int32_t time, int32_t& loopTime);
    virtual void acquireTextures() {}
    virtual void releaseTextures() {}
    // Draws the source quad of the texture into the destination quad (four
    // corners each: top-left, top-right, bottom-right, bottom-left; x then y).
    virtual void draw(ESceneElement* element, float alpha, const float source[8], const float destination[8]);
    // Adds the names of the textures it draws.
    virtual void collectTextures(EArray<const char*>& names);

    const char* name = nullptr;  // interned image path; null for animations
    int32_t kind;
    int8_t blendMode = 0;
};

// An image or a sprite sheet: columns x rows frames, row by row from the
// top-left cell, at framesPerSecond, frame 0 held for `delay` ticks at the
// start of every loop, offset by startFrame.
class HoSceneImage : public HoRenderable {
public:
    HoSceneImage() : HoRenderable(kSceneImage) {}

    // Interns path (null: no image) and resets the grid, the speed, the
    // delay and the textures, then looks the textures up.
    void setImage(const char* path);
    // Looks up the image and hover textures; they come with the texture
    // cache, until then nothing is found.
    void loadTextures() {}

    // columns x rows; at most 1 means a plain image.
    int frameCount() const { return columns * rows; }

    int8_t columns = 0;
    int8_t rows = 0;
    int8_t startFrame = 0;
    float framesPerSecond = 0.0f;
    int16_t delay = 0;  // ticks
    HoTexture* texture = nullptr;
    HoTexture* hoverTexture = nullptr;
};

// A frame animation of separate textures, read from an ".anim" definition.
class HoAnimatedImage : public HoRenderable {
public:
    struct Animation {
        char name[100] = {};
        float duration = 0.0f;  // seconds per loop
        bool loops = true;
        bool finished = false;
        int32_t frameIndex = 0;
        EArray<HoTexture*> frames;
    };

    HoAnimatedImage() : HoRenderable(kAnimatedImage) {}
    ~HoAnimatedImage() override { animations.deleteAll(); }

    // Remembers the definition "folder/fileName" (both interned). Reading
    // its animations comes with the texture cache, whose textures the
    // frames are.
    void loadDefinition(const char* definitionFolder, const char* definitionFileName);
    // Makes the animation named name current (first match in file order);
    // the previous and the new animation restart at frame 0, not finished.
    // False, with nothing changed, for a null name or a name no animation
    // has.
    bool selectAnimation(const char* animationName);

    const char* fileName = nullptr;
    const char* folder = nullptr;
    Animation* currentAnimation = nullptr;
    EArray<Animation*> animations;  // owned, in file order
};

// A canvas painted on the processor (made by the drawing commands).
class HoDrawableImage : public HoRenderable {
public:
    HoDrawableImage() : HoRenderable(kDrawableImage) {}
};
