// HoScenesMatch3: the grid match-3 board scene, made for the scenes named
// "alt_ho_match3" or "match3_...".
//
// Everything about the board comes from the scene variable
// "#mg_match3Properties", a script function whose named values describe the
// board element, the figure kinds and the cells. The scene reads it on the
// first tick it is complete, builds the board, and from then on takes the
// mouse, swaps, matches, drops, spawns, hints and reshuffles. Scripts drive
// the board through five native functions ("match3_reset", ...) and hear
// about it through events: script functions of fixed names ("onDroped",
// "onClick", ...) whose formal parameters receive numbers. The scene keeps
// no score and saves nothing of its own; a loaded game builds the board
// again from the properties.
//
// Files: HoScenesMatch3.cpp (properties, natives, events, tutorial, tick),
// HoScenesMatch3Rules.cpp (patterns, matching, destruction, hints),
// HoScenesMatch3Input.cpp (pointer, swap, falling, spawning),
// HoScenesMatch3Effects.h/.cpp (the figure and board effects),
// HoScenesMatch3Draw.cpp (figure layers and drawing).
//
// Main thread only.
#pragma once

#include "Core/HoKept.h"
#include "SceneObjects/HoScene.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class ESceneElement;
class ESceneGroup;
class HoParticleSystemInstance;
struct HoParticlePools;
class HoRenderable;
class HoScriptCommand;
struct EValue;

class HoScenesMatch3 : public HoScene {
public:
    class Effect;
    using EffectList = std::list<Effect*>;

    // Figure-type bits.
    static constexpr int kFixed = 1;
    static constexpr int kProof = 2;
    static constexpr int kPassable = 4;
    static constexpr int kShaker = 16;
    static constexpr int kBomb = 32;
    static constexpr int kThunderbolt = 64;
    static constexpr int kLocked = 256;
    // Cell-type bits.
    static constexpr int kSpawner = 1;
    static constexpr int kWall = 2;
    static constexpr int kLockedCell = 4;

    static constexpr int kPatternRows = 32;
    static constexpr int kPatternSteps = 6;
    // A row: six (dx, dy) steps, the number of moving steps, the special type.
    using PatternRow = int8_t[14];
    static const PatternRow kPatterns[kPatternRows];

    // The tutorial's fixed spawn sequence (indices into the weighted kinds).
    static constexpr int kTutorialSequence[9] = {120, 5, 230, 501, 501, 1, 340, 120, 5};

    // Moving speeds at or below zero would never arrive (or divide by zero):
    // moves go at least this many board units per tick.
    static constexpr float kMinMovingSpeed = 0.01f;
    // The most cells a board may have.
    static constexpr long long kMaxCells = 10000;

    // The elements below come from the properties, which may name elements
    // of any scene: when one goes, what showed it shows nothing (a board
    // without its element takes no input).
    struct Board {
        HoKept<ESceneElement> element;
        float width = 0, height = 0;
        float left = 0, top = 0;
        float scaleX = 1, scaleY = 1;
        float originX = 0, originY = 0;
        float angle = 0;
    };

    struct Figure;

    struct Cell {
        bool occupied = false;
        Figure* figure = nullptr;
        int column = 0, row = 0;
        float left = 0, top = 0;
        float centreX = 0, centreY = 0;
        HoKept<ESceneElement> topImage;
        HoKept<ESceneElement> bottomImage;
        int type = 0;
        bool enabled = true;
    };

    struct FigureKind {
        HoKept<ESceneElement> background;
        HoKept<ESceneElement> foreground;
        int colour = 0;
        int type = 0;
        int8_t dropChance = 0;
    };

    // One drawn image of a figure: a frame of an element's picture, maybe
    // animated, maybe with a lifetime in updates.
    struct FigureLayer {
        double lastFrameTime = 0;
        HoKept<ESceneElement> element;
        HoKept<HoRenderable> renderable;
        // The emitter of an element with a particle system, from its pools.
        HoKept<HoParticleSystemInstance> particles;
        HoParticlePools* particlePools = nullptr;
        bool hasFrame = false;
        float recordX = 0, recordY = 0, recordW = 0, recordH = 0;
        bool visible = false;
        bool animated = false;
        int frameIndex = 0;
        float updateCounter = 0;
        float lifetime = 0;
        float sourceLeft = 0, sourceRight = 0, sourceTop = 0, sourceBottom = 0;
        float scaleX = 1, scaleY = 1;
        bool emitting = false;

        void clearImage();
        void deleteParticles();
    };

    struct Figure {
        bool free = true;
        bool moving = false;
        bool landed = false;
        bool destroying = false;
        Cell* cell = nullptr;
        float x = 0, y = 0;
        float width = 0, height = 0;
        float scaleX = 1, scaleY = 1;
        float angle = 0;
        int drawPass = 0;
        int colour = 0;
        int type = 0;
        FigureLayer overlay, main, foreground;
        EffectList effects;
        float screenWidth = 0, screenHeight = 0;
        float screenLeft = 0, screenRight = 0, screenTop = 0, screenBottom = 0;
        float screenCentreX = 0, screenCentreY = 0;
        float kindIndex = 0;
        // Counts the placements of this pool record, so that an effect can
        // tell its figure from a later one in the same record.
        uint32_t use = 0;
    };

    explicit HoScenesMatch3(HoContent* owningContent);
    ~HoScenesMatch3() override;

    void tick() override;
    void draw(float alpha, ESceneGroup* group, bool withCamera) override;
    // A cleared scene has a fresh script context and none of the old
    // elements: the board goes and the natives are bound again.
    void clear() override;
    void dropGameState() override;
    void startGameStateOver() override;
    // Shows what the properties waiting for the next game keep to visitor
    // (Gameplay/HoReferenceHolders.h).
    void visitBoardReferences(HoReferenceVisitor& visitor) override;

    // --- Setup (HoScenesMatch3.cpp) ---
    void init();
    // Reads a properties object; true when the board was built. It stops,
    // building nothing, once a rebuild or a reset waits.
    bool readProperties(const EValue* value);
    // Reads the properties as a walk of the board: a figure's emitter hook
    // run by the placing may rebuild the scene or reset the board, which
    // then waits for the layout to stop.
    bool layOut(const EValue* properties);
    bool layoutStopped() const;
    // Frees the board and everything on it (the scene's own records only).
    void freeBoard();
    Figure* placeFigure(int kindIndex, int column, int row);
    void resetFigure(Figure* figure);
    void runTutorialRules();
    // The cell at (column, row), or null off the board.
    Cell* cellAt(int column, int row);
    // Calls a figure event: the six figure numbers into the formals. The
    // events call into the script, which may rebuild the scene or reset the
    // board: each says afterwards whether the board still plays (playing(),
    // when anything went meanwhile).
    bool figureEvent(const char* eventName, Figure* figure, bool withScreenOffsets = false);
    bool plainEvent(const char* eventName);
    // Built, and no rebuild of the scene waiting: a walk over the board may
    // go on (input also needs the board's element). A reset asked meanwhile
    // leaves the old board whole until the walk ends, and the walk finishes.
    bool playing() const;
    // The moving speed in force (never below kMinMovingSpeed).
    float movingSpeed() const;
    float hintTime() const;
    // The content's time in milliseconds: its tick count x 10.
    double contentTimeMs() const;

    // --- Rules (HoScenesMatch3Rules.cpp) ---
    int matchAt(Figure* figure, int column, int row);
    void resolve(Figure* figure);
    void destroyFigure(Figure* figure, bool makeSpecial, int specialType);
    Figure* findHint();
    void reshuffle();
    void hintTimer();

    // --- Input and falling (HoScenesMatch3Input.cpp) ---
    void readButton();
    void handleInput();
    void updatePointer();
    void updateHover();
    void press();
    void drag();
    void trySwap(Figure* selected, Cell* target);
    void showSelection();
    void deselect();
    void click();
    void cellStep();
    bool tryFall(Figure* figure);
    bool willBeFilled(int column, int row);
    void spawn(Cell* cell);
    // The cell under the board-local pointer, or null off the board.
    Cell* pointerCell();

    // --- Effects (HoScenesMatch3Effects.cpp) ---
    void addEffect(Figure* figure, Effect* effect);
    static void cancelRule(Figure* figure, const Effect* added);
    void visitFigureEffects(Figure* figure);
    void visitBoardEffects();

    // --- Layers and drawing (HoScenesMatch3Draw.cpp) ---
    void setLayer(Figure* figure, FigureLayer& layer, const FigureKind& kind, int mode);
    void updateFrame(FigureLayer& layer);
    void updateScreenRect(Figure* figure);
    void drawLayer(Figure* figure, FigureLayer& layer, bool scaled);
    void drawFigures();
    // Moves a layer's particles along with its figure (the cell step).
    void updateParticles(Figure* figure, FigureLayer& layer);

    // The state, public for the effects and for tests.
    HoKept<EValue> pingPongSpeed;
    HoKept<EValue> pingPongOffset;
    Board* board = nullptr;
    bool initialized = false;
    int columns = 0, rows = 0;
    float defaultMovingSpeed = 20.0f;
    // The property values the speed and hint time follow (null: defaults).
    HoKept<EValue> movingSpeedValue;
    std::vector<Cell> cells;
    std::vector<Figure> pool;
    float cellWidth = 0, cellHeight = 0;
    float cellDiagonal = 0, diagonalRatio = 1;
    std::vector<FigureKind> kinds;
    Figure* dragSource = nullptr;
    Figure* selected = nullptr;
    Figure* swapTarget = nullptr;
    Figure* hovered = nullptr;
    Figure* tutorialFigures[3] = {nullptr, nullptr, nullptr};
    bool tutorialActive = false;
    int tutorialSpawnIndex = 0;
    float pressX = 0, pressY = 0;
    uint32_t tickCounter = 0;
    float previousPointerX = 0, previousPointerY = 0;
    float screenPointerX = 0, screenPointerY = 0;
    float pointerX = 0, pointerY = 0;
    bool pressed = false, released = false, buttonDown = false, pointerMoved = false;
    std::vector<int8_t> patterns;
    int highestDrawPass = 3;
    EffectList boardEffects;
    Figure* thunderboltFigure = nullptr;
    FigureKind* selectionKind = nullptr;
    FigureKind* explosionKind = nullptr;
    FigureKind* hintSpecialKind = nullptr;
    int inputLockedUntil = 0;
    std::vector<int> weightedKinds;
    int weightTotal = 0;
    float hintCounter = 0;
    float defaultHintTime = 200.0f;
    HoKept<EValue> hintTimeValue;
    uint32_t destroyedCount = 0;
    Effect* runningBoardShake = nullptr;
    // The effect whose tick or finish runs now: resetting its figure leaves
    // it to the walk, told so by walkedEffectLeft.
    Effect* walkedEffect = nullptr;
    bool walkedEffectLeft = false;

    // "match3_reset" called from an event while the board is being walked
    // waits until the walk is over.
    int boardWalks = 0;
    bool resetPending = false;
    bool rebuildPending = false;  // a rebuild during a walk: the board starts over when it ends
    std::unique_ptr<EValue> pendingProperties;  // a copy, or null
    void reset(const EValue* properties);
    void applyPendingReset();

private:
    bool buttonWasDown_ = false;
    void bindNatives();
};
