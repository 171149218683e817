// Page and break-up effects: the element's image redrawn in pieces.
//
//   HoEffectChangePage  a page turning over its spine in 270 strips, one
//                       picture on the front and another on the back
//   HoEffectExplode     the image bursts into flying, spinning, shrinking
//                       pieces (settings from a script function's properties)
//   HoEffectSand        the image crumbles into grains row by row from the top
//   HoEffectBlackHole   the image is sucked into a point
//
// Each draws the owner in place of its own drawing while it runs. Explode and
// sand draw all their pieces through the one engine batch (one picture bound,
// one flush); the page flushes before each strip.
#pragma once

#include "Core/EArray.h"
#include "SceneObjects/HoEffect.h"

#include <vector>

class HoRenderable;
class HoScriptFunction;
class KGraphic;

class HoEffectChangePage : public HoEffect {
public:
    static constexpr int kStrips = 270;
    struct Strip {
        float angle = 0.0f;  // radians
        float shade = 1.0f;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    // The pages are the pictures of frontElement and backElement when it
    // starts; a page picture going (its lender's scene gone) ends the turn.
    HoEffectChangePage(ESceneElement* owner, ESceneElement* frontElement, ESceneElement* backElement, bool direction);
    ~HoEffectChangePage() override;
    void tick() override;
    void render(float opacity) override;
    // The strips' step of one tick for a strip length a.
    void advanceStrips(float a);

    HoKept<HoRenderable> front;
    HoKept<HoRenderable> back;
    // The elements whose pictures the pages are; either going ends the turn.
    HoKept<ESceneElement> frontElement;
    HoKept<ESceneElement> backElement;
    bool direction;
    float corners[8] = {};
    Strip strips[kStrips];
    float minX = 0.0f, maxX = 0.0f;
    KGraphic* shadow = nullptr;  // owned

protected:
    void forEachOwnReference(const HoHeldReferenceVisit& visit) override;

private:
    void pageWent();
};

class HoEffectExplode : public HoEffect {
public:
    struct Particle {
        float x, y, vx, vy, angle, spin, width, height;
        float source[4];  // relative to the frame
        float friction;
        float lifetime;
        float scaleX, scaleY;
        float alpha = 1.0f;
    };
    struct Settings {
        float parts = 30, angleOffset = 30, gravityX = 0, gravityY = 0, minSpeed = 0.3f, maxSpeed = 4;
        float frictionMin = 1, frictionMax = 1, offsetX = 0, offsetY = 0, rotationMin = -5, rotationMax = 5;
        float scaleXMin = 0.02f, scaleXMax = 0.003f, scaleYMin = 0.02f, scaleYMax = 0.003f;
        float delayGravity = 0, delayFriction = 0, delayRotate = 0, delayVelocityX = 0, delayVelocityY = 0;
        float delayScaleX = 0, delayScaleY = 0;  // ticks
        // The properties of settings (null: the defaults).
        void read(HoScriptFunction* settings);
    };

    // Never fails; null only without an owner.
    static HoEffectExplode* create(ESceneElement* owner, HoScriptFunction* settings, float seconds);
    void tick() override;
    void render(float opacity) override;

    EArray<Particle*> particles;
    float pieceWidth = 0, pieceHeight = 0;
    Settings settings;
    ~HoEffectExplode() override;

private:
    HoEffectExplode(ESceneElement* owner) : HoEffect(owner, kExplode) {}
};

class HoEffectSand : public HoEffect {
public:
    struct Cell {
        float x = 0, y = 0, speed = 0;
    };
    // Rows drawn at most.
    static constexpr int kDrawnRows = 30;

    HoEffectSand(ESceneElement* owner, int columns, int rows, float seconds);
    void tick() override;
    void render(float opacity) override;

    int columns, rows;
    // The owner's picture when it starts; its going (a borrowed picture's
    // lender gone) ends the effect.
    HoKept<HoRenderable> image;
    float frame[4] = {};
    float sourceCellW = 0, sourceCellH = 0;
    float corners[8] = {};
    float cellW = 0, cellH = 0;
    int startedRows = 1;
    std::vector<Cell> cells;  // row by row

private:
    void imageWent() { done = true; }
};

class HoEffectBlackHole : public HoEffect {
public:
    HoEffectBlackHole(ESceneElement* owner, float centreX, float centreY, float seconds);
    void tick() override;
    void render(float opacity) override;

    float holeX, holeY;
    float grid[11][11][2] = {};
    float rectCentreX = 0, rectCentreY = 0;
    float radius = 0;
};
