// The parts of a table match-3 board: a 2D transform chained to a parent, the
// base of every part (board, cell, figure) with its children and its small
// effects, the cell with its movement states, and the cell's spawner.
//
// Cell states: 0 resting, 1 moving in a player swap, 2 arrived and waiting
// for the swap partner, 3 moving back after a swap that formed nothing, 4
// falling, sliding or exchanged, 7 landed (one update).
#pragma once

#include "MiniGames/Match3/ELevelSet.h"
#include "Script/EValue.h"

#include <vector>

namespace NSMatch3 {

class ETable;
class EFigure;
class EField;
class EEffect;

class ETransform {
public:
    virtual ~ETransform() = default;
    // Maps four corners (x, y pairs) into the parent chain's space.
    virtual void transformQuad(float quad[8]) const;
    // Maps a point outwards; the accumulators gather the angle and scale.
    virtual void toWorld(float point[2], float scale[2], float& angleSum) const;
    // Maps a point from the chain's outer space into this one.
    virtual void toLocal(float point[2]) const;

    float x = 0, y = 0;
    float sx = 1, sy = 1;
    float ox = 0, oy = 0;
    float angle = 0;  // radians
    const ETransform* parent = nullptr;
};

enum EPartKind { kBoardPart = 1, kCellPart = 2, kFigurePart = 3 };

class EElement : public ETransform {
public:
    explicit EElement(int partKind) : kind(partKind) {}
    ~EElement() override;
    EElement(const EElement&) = delete;
    EElement& operator=(const EElement&) = delete;

    virtual void bind();
    virtual void update();
    virtual void start();
    // Fills and edges the element's quad in its colour when the outline flag
    // is set (a debugging aid: the board draws only figures).
    virtual void render(float alpha);
    void localQuad(float quad[8]) const;
    // Deletes finished effects, steps the others.
    void purgeEffects();
    void deleteEffects();
    // Finishes the first running effect of key; true when there was one.
    bool finishEffect(int key);
    bool idle() const { return !busy && effectSteps == 0; }
    void removeChild(EElement* child);

    int kind;
    int effectSteps = 0;
    bool busy = false;
    std::vector<EElement*> children;  // not owned
    bool outline = false;
    float width = 0, height = 0;
    float r = 1, g = 1, b = 1, a = 1;
    float depthKey = 0;
    std::vector<EEffect*> effects;  // owned
};

// ---- Effects -------------------------------------------------------------

enum EEffectKey { kBounce = 0, kImplode = 1, kMatch4 = 3, kWhirl = 5 };

class EEffect {
public:
    // Supersedes the target's running effects of the same key and joins its
    // list.
    EEffect(EElement* effectTarget, int effectKey, unsigned steps);
    virtual ~EEffect() = default;
    virtual void finish() {}
    virtual void step() {}

    unsigned stepNumber = 0;
    unsigned duration;
    bool finished = false;
    int key;
    EElement* target;
};

class EEffectImplode : public EEffect {
public:
    EEffectImplode(EField* cell, ETable* owner);
    void step() override;
    void finish() override;
    ETable* board;
};

class EEffectMatch4 : public EEffect {
public:
    EEffectMatch4(const std::vector<EField*>& line, ETable* owner);
    void step() override;
    void finish() override;
    std::vector<EField*> cells;
    ETable* board;
};

class EEffectBounce : public EEffect {
public:
    EEffectBounce(EField* cell, float givenAngle);
    void step() override;
    void finish() override;
    int frequency;
    float amplitude = 0.15f, damping = 5.0f;
    float startSx, startSy, startWidth, startHeight;
    float bounceAngle;
};

class EEffectWhirl : public EEffect {
public:
    EEffectWhirl(EFigure* figure, float whirlRadius, unsigned steps);
    void step() override;
    float radius;
    float startX, startY;
};

// ---- Spawner -------------------------------------------------------------

class ESpawner {
public:
    // {value, chance in percent}; the value is the sequence entry at the same
    // position and is otherwise unused.
    struct CFigureChanse {
        int value = -1;
        float chance = 0;
    };

    void read(const EInfoCell& record);
    bool isEnabled() const;
    bool spawn();
    bool spawnByChance(const float start[2]);
    bool replace(int index, const float start[2]);

    EField* cell = nullptr;
    bool sides[4] = {};
    bool sequenceMode = false;
    bool loop = false;
    std::vector<int> sequence;
    int sequenceIndex = 0;
    CFigureChanse chances[kPrototypeCount];
    int replacementDepth = 0;

private:
    // Fires the spawn event for the placed figure; false when it was taken
    // back. Replaces it when the script names another prototype.
    bool announce(const float start[2]);
};

// ---- Cell ------------------------------------------------------------------

class EField : public EElement {
public:
    EField() : EElement(kCellPart) {}
    ~EField() override;

    void update() override;
    void setupFromCell(const EInfoCell& record, ETable* owner);
    void setFigure(EFigure* newFigure);
    EFigure* removeFigure();
    void moveFigureFrom(EField* source, bool instant);
    void bounce(float bounceAngle);
    // Back to rest with no offsets, as a reset or a detach leaves it.
    void resetState();
    bool moving() const { return state != 0; }
    bool locked() const { return lockTimer >= 0; }

    ETable* board = nullptr;
    bool active = true, noFill = false, fixed = false, noMatch = false;
    int column = 0, row = 0;
    EFigure* figure = nullptr;
    float figureX = 0, figureY = 0;
    float speedFactor = 1.0f;
    float moveAngle = 0;
    int state = 0;
    ESpawner* spawner = nullptr;  // owned
    EField* partner = nullptr;
    int lockTimer = -1;
    std::vector<EField*> line;
    float hoverPulse = 0;
    float lightTimer = 0, lightPeriod = 10.0f;
    bool spawned = false;
    EValue sleep = EValue::makeNumber(0.0f);
    bool resetMark = false;

private:
    void moveStep(float speed);
};

} // namespace NSMatch3
