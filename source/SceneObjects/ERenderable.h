// ETickable and ERenderable: what advances every 10 ms tick and what is
// drawn. Scenes and scene elements are both; the content ticks and draws
// them through these interfaces without knowing which it holds.
#pragma once

class ETickable {
public:
    virtual void tick() = 0;

protected:
    ~ETickable() = default;
};

class ERenderable : public ETickable {
public:
    // Draws with the caller's alpha factor (a scene's fade).
    virtual void render(float alpha) = 0;
    // Larger depths lie further from the viewer.
    virtual float getDepth() = 0;
    virtual ~ERenderable() = default;
};
