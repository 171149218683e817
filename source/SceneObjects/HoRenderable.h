// HoRenderable: the picture of a scene element, by kind.
//
//   1 HoSceneImage      an image, or a sprite sheet of equal frames, with an
//                       optional hover image (HoSceneImage.cpp)
//   2 HoAnimatedImage   a frame animation of separate pictures read from an
//                       ".anim" definition (HoAnimatedImage.cpp)
//   3 HoDrawableImage   a canvas held on the processor
//   4 HoCustomImage     an off-screen render target
//
// A renderable knows which texture to draw at a given moment, which part of
// it is the current frame, and how to draw that frame into the four corners
// its element computed. Time is in ticks of 10 ms (the element's animation
// time rounded half away from zero) and may be negative.
//
// Renderables never own their textures: they look them up in the engine's
// resource cache (Strova::getTexture, under the atlas rule) and take counted
// references only between acquireTextures and releaseTextures, which their
// element calls when it loads and unloads. Without an engine object nothing
// is looked up, and the texture, frame and drawing operations report nothing.
//
// Drawing goes through the engine's shared batch (Core/HoTextureBatch.h).
//
// Renderables come from the owning scene's pools and live as long as them;
// destroying one releases nothing.
#pragma once

#include "Core/EArray.h"

#include <cstdint>
#include <memory>
#include <string>

class ESceneElement;
class ESceneGroup;
class HoScene;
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

    // The texture drawn now, and its kit picture; null while there is none.
    virtual HoTexture* getTexture() = 0;
    virtual KGraphic* getGraphic() = 0;
    // The frame shown at time (ticks) as left, top, right, bottom in texture
    // pixels. An animation chooses its current frame here.
    virtual void getFrameRect(int32_t time, float rect[4]) = 0;
    // The time within the current loop; false (0 written) when the picture
    // does not loop.
    virtual bool getLoopTime(int32_t time, int32_t& loopTime) = 0;
    virtual void acquireTextures() = 0;
    virtual void releaseTextures() = 0;
    // Draws the source quad of the current texture into the destination quad
    // (corners top-left, top-right, bottom-right, bottom-left; x then y) with
    // the element's colour, flips and hover level, and alpha (the element's
    // own alpha already folded in). A null element draws white, unflipped.
    virtual void draw(ESceneElement* element, float alpha, const float source[8], const float destination[8]) = 0;
    // Adds the names of the textures it draws.
    virtual void collectTextures(EArray<const char*>& names) = 0;

    const char* name = nullptr;  // interned image path; null for animations and render targets
    int32_t kind;
    int8_t blendMode = 0;        // applied when the texture is bound

protected:
    // The time within a loop of the given length in ticks (always 0 or
    // more); false, with 0, when the loop has no length.
    static bool wrapLoopTime(int32_t time, int64_t loop, int32_t& loopTime);
    // The source quad as the element's flips want it: flip_x exchanges the
    // left and right corners, then flip_y the top and bottom ones (each when
    // the value is the number 1).
    static void flipSource(const ESceneElement* element, const float source[8], float flipped[8]);
    // The element's r, g, b (1 where not a number).
    static void elementColour(const ESceneElement* element, float& r, float& g, float& b);
};

// An image or a sprite sheet: columns x rows frames, row by row from the
// top-left cell, at framesPerSecond, frame 0 held for `delay` ticks at the
// start of every loop, offset by startFrame. With at most one frame the image
// is drawn whole.
//
// The hover image is the image's name with "_h" before its extension
// (door.png: door_h.png), drawn over the image with the element's hover level
// as alpha and the same frame. When "data/hover.cfg" lists any image, only the
// images it lists with a number above 0 look for one.
class HoSceneImage : public HoRenderable {
public:
    HoSceneImage() : HoRenderable(kSceneImage) {}

    // Interns path (null: no image), resets the grid, the speed, the start
    // frame, the delay and the textures, then looks the textures up.
    void setImage(const char* path);
    // Looks up (does not acquire) the image and hover textures.
    void loadTextures();

    // columns x rows; at most 1 means a plain image.
    int frameCount() const { return columns * rows; }
    // The frame shown at time (ticks), 0 .. frameCount - 1.
    int frameAt(int32_t time) const;
    // The hover picture's name for an image name: "_h" inserted before the
    // last ".", or the name unchanged when it has none.
    static std::string hoverNameOf(const char* imageName);

    HoTexture* getTexture() override { return texture; }
    KGraphic* getGraphic() override;
    void getFrameRect(int32_t time, float rect[4]) override;
    bool getLoopTime(int32_t time, int32_t& loopTime) override;
    void acquireTextures() override;
    void releaseTextures() override;
    void draw(ESceneElement* element, float alpha, const float source[8], const float destination[8]) override;
    void collectTextures(EArray<const char*>& names) override;

    int8_t columns = 0;
    int8_t rows = 0;
    int8_t startFrame = 0;
    float framesPerSecond = 0.0f;  // 0 or less: no animation
    int16_t delay = 0;             // ticks
    HoTexture* texture = nullptr;
    HoTexture* hoverTexture = nullptr;

private:
    // The loop period in ticks: delay + frameCount x 100 / framesPerSecond
    // rounded (0 when not animated).
    int64_t period() const;
};

// A frame animation of separate pictures, read from an ".anim" definition:
//
//   Duration=1.5        seconds per loop of the current animation (1 without
//                       a value)
//   Loops=0             the current animation loops only when this is 1
//                       (loops without a value)
//   door_xx.png=1:4     frames door_01.png .. door_04.png ("xx" becomes the
//                       number with at least two digits)
//   door_04.png=x3      that frame three times
//   open.png            that frame once
//   Animation=open      a new animation named "open" becomes current
//                       ("default" keeps the current one)
//
// Key and value are joined by "=" or a tab; frame paths are relative to the
// definition's folder, "\" counting as "/". The first animation is always
// "default", and it is current after reading. A definition that cannot be
// read gives no animations; bad lines are reported with the file and line.
//
// The frame index of the current animation is chosen by getFrameRect: the
// duration is split evenly among the frames. A non-looping animation that
// reached its last frame keeps it until it is selected again. An animation
// whose duration rounds to 0 ticks, or that has no frames, shows frame 0.
class HoAnimatedImage : public HoRenderable {
public:
    // Frames one animation may hold; a definition asking for more is cut
    // there (with a message).
    static constexpr int kMaxFrames = 10000;
    // Frames the ranges ("name_xx.png=1:40") of one definition may make
    // together, over all its animations (cut there, with a message). Each
    // such frame names a picture file of its own, far more than any real
    // animation has. Long names that share their beginning share a bucket of
    // the name table and of the resource cache, so every new name is compared
    // with all before it: a few short lines of huge ranges would otherwise
    // stall loading for seconds.
    static constexpr int kMaxRangeFrames = 2000;

    struct Animation {
        char name[100] = {};    // at most 99 characters
        float duration = 0.0f;  // seconds per loop
        bool loops = true;
        bool finished = false;  // a non-looping animation reached its last frame
        int32_t frameIndex = 0;
        EArray<HoTexture*> frames;  // the same texture may appear several times
    };

    HoAnimatedImage() : HoRenderable(kAnimatedImage) {}
    // Deletes the animations; releases nothing.
    ~HoAnimatedImage() override { animations.deleteAll(); }

    // Reads the definition "folder/fileName" (both interned) and builds the
    // animations; their frame textures are looked up, not acquired.
    void loadDefinition(const char* definitionFolder, const char* definitionFileName);
    // Builds the animations from definition text (as loadDefinition, with the
    // folder and file name already set).
    void readDefinition(const char* text);
    // Makes the named animation current (first match in file order), with
    // frame index 0 and finished false for the old and the new one; false,
    // nothing changed, for null or a name no animation has.
    bool selectAnimation(const char* animationName);

    HoTexture* getTexture() override;
    KGraphic* getGraphic() override;
    void getFrameRect(int32_t time, float rect[4]) override;
    bool getLoopTime(int32_t time, int32_t& loopTime) override;
    // Acquires every frame of every animation. A frame that is an atlas
    // texture and still has no picture afterwards is given back, and its own
    // picture file is acquired in its place.
    void acquireTextures() override;
    void releaseTextures() override;
    void draw(ESceneElement* element, float alpha, const float source[8], const float destination[8]) override;
    // Adds each frame's name once.
    void collectTextures(EArray<const char*>& names) override;

    const char* fileName = nullptr;  // interned
    const char* folder = nullptr;    // interned
    Animation* currentAnimation = nullptr;
    EArray<Animation*> animations;   // owned, in file order

private:
    void readLine(const char* line, int lineNumber);
    void addFrames(Animation* animation, const char* key, const char* value, int lineNumber);
    void appendFrame(Animation* animation, const char* path, int64_t times, int lineNumber);
    void report(int lineNumber, const std::string& what) const;

    std::string definitionPath_;  // "folder/fileName", for messages
    int64_t rangeFrames_ = 0;  // frames made by ranges, while a definition is read
    bool reportedBadIndex_ = false;
};

// A renderable that holds no texture and shows nothing: an empty frame that
// never loops. The render-target images build on it until their drawing
// exists. Canvases are in HoDrawableImage.h.
class HoBlankRenderable : public HoRenderable {
public:
    explicit HoBlankRenderable(int32_t renderableKind) : HoRenderable(renderableKind) {}

    HoTexture* getTexture() override { return nullptr; }
    KGraphic* getGraphic() override { return nullptr; }
    void getFrameRect(int32_t time, float rect[4]) override;
    bool getLoopTime(int32_t time, int32_t& loopTime) override;
    void acquireTextures() override {}
    void releaseTextures() override {}
    void draw(ESceneElement*, float, const float*, const float*) override {}
    void collectTextures(EArray<const char*>&) override {}
};

// An off-screen picture the size of the whole logical screen that `render`
// draws a group into; the element then shows the part of it that lies under
// it (its frame is the element's size, moved by the offset). The picture is
// made again, empty, when the textures come back after a release, so a
// reloaded element shows nothing until the next `render`. The image comes
// from its scene's pool and goes with the scene; the pool makes them a
// hundred at a time, so the picture is made by acquireTextures, when one is
// handed out, not by the constructor. (HoCustomImage.cpp)
class HoCustomImage : public HoRenderable {
public:
    HoCustomImage();
    ~HoCustomImage() override;

    HoTexture* getTexture() override { return nullptr; }
    KGraphic* getGraphic() override { return graphic_.get(); }
    // (0, 0, width, height).
    void getFrameRect(int32_t time, float rect[4]) override;
    bool getLoopTime(int32_t, int32_t& loopTime) override
    {
        loopTime = 0;
        return false;
    }
    // Makes the screen-sized picture when there is none; releasing drops it.
    void acquireTextures() override;
    void releaseTextures() override;
    // The source quad moved by the offset onto the destination quad, in the
    // element's colour at alpha; nothing without a picture.
    void draw(ESceneElement* element, float alpha, const float source[8], const float destination[8]) override;
    void collectTextures(EArray<const char*>&) override {}
    // Makes the picture a fresh (transparent) target the size of the whole
    // logical screen, the offsets on both sides included, and draws group
    // of scene into it at alpha 1 through the scene's camera. Nothing
    // without a picture.
    void renderScene(HoScene* scene, ESceneGroup* group);

    float offsetX = 0.0f;  // where the element's rectangle lies in the picture
    float offsetY = 0.0f;
    float width = 0.0f;    // the element's local size at the last `render`
    float height = 0.0f;
    // The element `render` made it for: only its loads make and drop the
    // picture; a copy showing it leaves the picture to that element.
    const ESceneElement* owner = nullptr;

private:
    std::unique_ptr<KGraphic> graphic_;
};
