// The small effects of the grid match-3 board: moves, shakes, shrinking and
// growing, the landing bounce, kind changes, removal, bombs, thunderbolts,
// timers and the board shake.
//
// An effect belongs to one figure (advanced once per tick by the cell step)
// or to the board (advanced once per drawn frame). Each may carry a
// follower, started when it ends, and completion callbacks into the scene.
// A follower that never started is deleted with its effect.
#pragma once

#include "MiniGames/HoScenesMatch3.h"

#include <vector>

class HoScenesMatch3::Effect {
public:
    using Callback = void (*)(HoScenesMatch3* scene, Figure* figure);

    enum Code : int { kMove = 1, kShake = 3, kImplode = 5, kExpand = 6, kRemove = 7, kPingPong = 8, kChange = 9,
                      kThunderbolt = 10, kBomb = 11, kTimer = 12, kShakeTable = 13 };

    Effect(HoScenesMatch3* owner, Figure* target, int code) : figure(target), scene(owner), kind(code) {}
    virtual ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    virtual void tick() {}
    virtual void finish();

    // Sets the follower (owned until started) and returns it, for chains.
    Effect* then(Effect* next);

    bool done = false;
    Effect* follower = nullptr;
    std::vector<Callback> callbacks;
    bool followerStarted = false;
    Figure* figure;
    HoScenesMatch3* scene;
    uint32_t step = 0;
    uint32_t stepLimit = 0;
    bool firstStep = true;
    int kind;
};

namespace match3 {

using Effect = HoScenesMatch3::Effect;
using Figure = HoScenesMatch3::Figure;
using FigureKind = HoScenesMatch3::FigureKind;
using Cell = HoScenesMatch3::Cell;

class EffectMove : public Effect {
public:
    EffectMove(HoScenesMatch3* scene, Figure* figure, float x, float y, float movingSpeed);
    void tick() override;
    void finish() override;
    float targetX, targetY, speed;
};

class EffectShake : public Effect {
public:
    EffectShake(HoScenesMatch3* scene, Figure* figure, float strength);
    void tick() override;
    bool direction = true;
    float remaining, counter, stepSize;
};

class EffectImplode : public Effect {
public:
    EffectImplode(HoScenesMatch3* scene, Figure* figure, float rate) : Effect(scene, figure, kImplode), rate(rate) {}
    void tick() override;
    float rate;
};

class EffectExpand : public Effect {
public:
    EffectExpand(HoScenesMatch3* scene, Figure* figure, float target, float rate)
        : Effect(scene, figure, kExpand), target(target), rate(rate)
    {
    }
    void tick() override;
    float target, rate;
};

class EffectRemoveFigure : public Effect {
public:
    EffectRemoveFigure(HoScenesMatch3* scene, Figure* figure) : Effect(scene, figure, kRemove) {}
    void tick() override { done = true; }
    void finish() override;
};

class EffectPingPong : public Effect {
public:
    EffectPingPong(HoScenesMatch3* scene, Figure* figure, float offset, float speed)
        : Effect(scene, figure, kPingPong), offset(offset), speed(speed), startSpeed(speed)
    {
    }
    void tick() override;
    float offset, top = 0, speed, restY = 0, startSpeed;
    bool started = false;
};

class EffectChangeFigure : public Effect {
public:
    EffectChangeFigure(HoScenesMatch3* scene, Figure* figure, FigureKind* kind)
        : Effect(scene, figure, kChange), newKind(kind)
    {
    }
    void tick() override;
    FigureKind* newKind;
};

class EffectThunderbolt : public Effect {
public:
    // Walks and destroys at once; the beam then shows for 200 ms. When it
    // ends, the rest of the chain goes to the destroyed thunderbolt figure.
    EffectThunderbolt(HoScenesMatch3* scene, Figure* destroyed, Cell* origin);
    void tick() override;
    Cell* origin;
    Figure* destroyed;
    uint32_t destroyedUse;  // the destroyed figure's use count at the start
    bool directions[4] = {false, false, false, false};  // up, right, down, left
    float reach[4] = {0, 0, 0, 0};
    float lengthScale[4] = {0, 0, 0, 0};
    double endTime = 0;
};

class EffectBomb : public Effect {
public:
    EffectBomb(HoScenesMatch3* scene, Figure* figure, Cell* cell) : Effect(scene, figure, kBomb), bombCell(cell) {}
    void tick() override;
    Cell* bombCell;
};

class EffectTimer : public Effect {
public:
    EffectTimer(HoScenesMatch3* scene, Figure* figure);
    void tick() override;
    uint32_t endTick;
};

class EffectShakeTable : public Effect {
public:
    explicit EffectShakeTable(HoScenesMatch3* scene);
    void tick() override;
    void finish() override;
    int32_t lastStepTick = 0;
    float savedX = 0, savedY = 0;
    bool odd = true;
};

} // namespace match3
