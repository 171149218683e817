// Appearance effects: how an element looks.
//
//   HoEffectHover     moves the element's highlight value to a level
//   HoEffectGhost     a ghostly appearing or vanishing with two glowing copies
//   HoEffectShine     a pulsing glow: the owner becomes an additive glow layer
//                     under a copy showing the image normally
//   HoEffectGradient  the element drawn as a vertical two-colour gradient
//   HoEffectBrushCpu  a hole in the shape of another element cut into the
//                     element's image on the processor
//
// Hover and ghost can hold the scripts of the whole content while they run
// (blocking). Ghost and shine add copies of the owner to the scene and take
// them away again when they are deleted; a copy shares what the owner owns
// without owning it.
#pragma once

#include "SceneObjects/HoEffect.h"

#include <cstdint>
#include <vector>

class HoGoing;
struct EValue;
class KGraphic;

class HoEffectHover : public HoEffect {
public:
    HoEffectHover(ESceneElement* owner, bool hoverIn, bool blocking, float level, float seconds);
    void tick() override;
    void supersede(HoEffect* other) override;

    EValue* slot;  // the owner's highlight
    float target;
    bool blocking;
};

// A copy of an element added to its scene for as long as an effect runs.
struct HoEffectCopy {
    ESceneElement* element = nullptr;
    // Copies source (with a renderable of its own) into source's scene's
    // effect copies (HoScene::effectCopies) and draw list.
    void make(ESceneElement* source);
    // Takes the copy out of the scene at once; every holder lets go of it
    // and it waits in the content's limbo (freed at once without one).
    void drop();
    // Adds the picture a dropped copy shows, its own, which goes with it.
    static void addPictureTo(HoGoing& going, const ESceneElement* copy);
};

class HoEffectGhost : public HoEffect {
public:
    enum Mode { kVanish = 1, kAppear = 2 };
    // Null when the owner has no renderable.
    static HoEffectGhost* create(ESceneElement* owner, int mode, float seconds, bool blocking);
    ~HoEffectGhost() override;
    void tick() override;

    int mode = kVanish;
    bool blocking = false;
    HoEffectCopy nearCopy, farCopy;
    float startSx = 1, startSy = 1;
    float ownerStepX = 0, ownerStepY = 0, nearStepX = 0, nearStepY = 0, farStepX = 0, farStepY = 0;
    float angleStep = 0;
    float fastAlpha = 0, slowAlpha = 0, ownerAlphaStep = 0;

protected:
    // Takes the copies away.
    void releaseOwner() override;

private:
    HoEffectGhost(ESceneElement* owner) : HoEffect(owner, kGhost) {}
};

class HoEffectShine : public HoEffect {
public:
    HoEffectShine(float speed, ESceneElement* owner, bool loop, float intensity, float pulse);
    ~HoEffectShine() override;
    void tick() override;

    float speed, phase = 0.0f, intensity, pulse;
    bool loop;
    float width = 0, height = 0;
    HoEffectCopy copy;

protected:
    // The owner's look and size back, the copy away.
    void releaseOwner() override;
};

class HoEffectGradient : public HoEffect {
public:
    // Colour components 0 to 1.
    HoEffectGradient(ESceneElement* owner, const float first[4], const float second[4]);
    ~HoEffectGradient() override;
    void tick() override;
    void render(float opacity) override;

    KGraphic* white = nullptr;  // owned: 2 x 2 opaque white
    float corners[8] = {};
    float colours[16] = {};  // top-left, top-right, bottom-right, bottom-left
};

class HoEffectBrushCpu : public HoEffect {
public:
    // Null when either element has no renderable or its pixels cannot be
    // read.
    static HoEffectBrushCpu* create(ESceneElement* owner, ESceneElement* brush);
    ~HoEffectBrushCpu() override;
    void tick() override;
    void render(float opacity) override;
    // The 32-bit pixels of an element's current picture (an atlas region
    // copied out of its page); false when they cannot be read.
    static bool readPixels(ESceneElement* element, std::vector<uint8_t>& pixels, int& width, int& height);
    // Erases the brush's alpha from the working buffer (from the owner's
    // unchanged pixels).
    void erase();

    HoKept<ESceneElement> brush;
    std::vector<uint8_t> ownerPixels, brushPixels, working;
    int ownerW = 0, ownerH = 0, brushW = 0, brushH = 0;
    KGraphic* picture = nullptr;  // owned
    float ownerCorners[8] = {}, brushCorners[8] = {};
    float records[2][8] = {};
    int record = 0;
    bool dirty = false;  // an erase the picture has not been given yet

protected:
    // The brush going ends the effect.
    void forEachOwnReference(const HoHeldReferenceVisit& visit) override;

private:
    HoEffectBrushCpu(ESceneElement* owner, ESceneElement* brushElement)
        : HoEffect(owner, kBrushCpu), brush(brushElement)
    {
    }
};
