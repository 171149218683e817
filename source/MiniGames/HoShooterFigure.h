// HoShooterFigure: a free-standing drawable copy of a scene element and its
// child elements, as the two shooter minigames use them for balls, bubbles,
// markers and attached particles.
//
// The figure takes the element's size, angle, scale and pivots once; from
// then on its owner moves, turns, scales, ticks and draws it. Only the
// picture (and its colour and blend mode) stays shared with the element.
// Setters move the children by the same difference, so a ball carries what
// is attached to it. A figure without an element is an empty container that
// draws nothing of its own.
//
// Limits: the element's pictures are held by its scene (a figure loads
// nothing itself), particle elements draw nothing, and a frame animation
// simply advances one tick per tick while the figure animates.
//
// A figure must be deleted while its element still exists. Main thread only.
#pragma once

#include <vector>

class ESceneElement;
class HoScene;

class HoShooterFigure {
public:
    HoShooterFigure(HoScene* scene, ESceneElement* element, HoShooterFigure* parent);
    virtual ~HoShooterFigure();
    HoShooterFigure(const HoShooterFigure&) = delete;
    HoShooterFigure& operator=(const HoShooterFigure&) = delete;

    // Setters that move every child by the same difference.
    void setX(float value);
    void setY(float value);
    void setZ(float value);
    void setAngle(float value);
    // Raised to 0 when negative; children are shifted by the difference.
    void setScaleX(float value);
    void setScaleY(float value);
    // New size with scale 1; children are resized in proportion. A size of
    // 0 (or an old size of 0) leaves the children's sizes as they are.
    float setWidth(float value);
    float setHeight(float value);
    void setAnimating(bool on);
    // Takes ownership; the child keeps its position.
    void addChild(HoShooterFigure* child);
    void tick();
    void draw(float factor);

    float displayedWidth() const { return width * scaleX; }
    float displayedHeight() const { return height * scaleY; }

    ESceneElement* element = nullptr;
    HoScene* scene = nullptr;
    HoShooterFigure* parent = nullptr;
    std::vector<HoShooterFigure*> children;  // owned, by ascending z
    bool animating = true;
    float angle = 0, scaleX = 1, scaleY = 1;
    float x = 0, y = 0, z = 0;
    float width = 0, height = 0;
    float depthBase = 0;
    float pivotX = 0.5f, pivotY = 0.5f;
    float frameTime = 0;

private:
    void bind(ESceneElement* source);
    void sortChildrenByZ();
};
