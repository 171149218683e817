// HoSceneBubbleShooter: the bubble shooter scene, made for the scene named
// "bubbleshooter".
//
// Coloured bubbles hang in a hexagonal grid laid over the "#_table"
// element; the gun turns toward the pointer and a click shoots the loaded
// bubble, which bounces off the side walls and sticks where it touches the
// grid. Three or more connected bubbles of one colour are destroyed and
// bubbles cut off from the top row fall. Template named values vary that:
// "cannonball", "bomb", "god", "nodrop", "nosticky", "square", "chance" and
// "gunshot_disable". Rows are pushed in from the top after a number of
// shots; a bubble that reaches the gun line ends the game with an animated
// clear and a reset. Start layouts come from ";###" lines of the scene's
// script file (HoBubbleLayout.h). The bubbles are drawn in place of the
// "render" element's picture.
//
// The scene reports through script events and decides nothing about
// winning. It saves nothing of its own.
//
// A scene whose templates are all "gunshot_disable", or whose template 0
// has no width, refuses to bind (with a message).
//
// Files: HoSceneBubbleShooter.cpp (binding, gun, flight, contact, game end),
// HoSceneBubbleShooterGrid.cpp (layouts, rows, matching, dropping, the
// destroying and falling steps). Main thread only.
#pragma once

#include "Core/HoKept.h"
#include "MiniGames/HoBubbleLayout.h"
#include "MiniGames/HoShooterShared.h"
#include "Gameplay/HoFigure.h"
#include "SceneObjects/HoScene.h"

#include <memory>
#include <vector>

class ESceneElement;
class HoRenderable;
struct EValue;

class HoSceneBubbleShooter : public HoScene {
public:
    // A grid this large is a typing error in the table or template size.
    static constexpr long long kMaxCells = 10000;
    // Ticks a bullet may fly before it is given up.
    static constexpr int kMaxFlightTicks = 500;

    struct Field;

    class Figure : public HoFigure {
    public:
        Figure(HoSceneBubbleShooter* owner, ESceneElement* templateElement, int colourIndex);

        HoSceneBubbleShooter* shooter;
        int colour = 0;
        int stamp = 0;
        bool announced = false;
        Field* cell = nullptr;
        float distance = 0;
        bool god = false, nodrop = false, nosticky = false, square = false;
        float scratch[2] = {};
    };

    struct Field {
        float x = 0, y = 0;
        Figure* bubble = nullptr;
        int row = 0, column = 0;
        bool overhang = false;
    };

    explicit HoSceneBubbleShooter(HoContent* owningContent);
    ~HoSceneBubbleShooter() override;

    void tick() override;
    void clear() override;
    void dropGameState() override;
    void startGameStateOver() override;

    // --- Scene side (HoSceneBubbleShooter.cpp) ---
    void initState();
    void clearGame();
    void bindElements();
    void aimGun();
    void updateAimTarget();
    void fire();
    void refillGun();
    void switchBubbles();
    void stepBullet();
    bool testBubbleContact(float px, float py);
    void bounceOffBubble(const Figure* bubble, float px, float py);
    void explodeBomb();
    void sweepCannonball();
    void drawBubbles(float factor);
    void checkGameOver(bool force);
    // The events call into the script, which may rebuild the scene or take
    // the game's elements away: each says afterwards whether the game still
    // plays (playing(), when anything went meanwhile).
    bool callBubbleEvent(const char* eventName, const Figure* bubble);
    bool plainEvent(const char* eventName);
    // Bound, with its gun, places and render element, and no rebuild
    // waiting: the tick's steps may go on.
    bool playing() const;
    int templateCount() const;
    ESceneElement* templateAt(int index) const;
    bool isColourOnBoard(int colour) const;
    Field* findFreeField(float px, float py);
    // The bullet sticks in cell: linked, placed, added to the stuck bubbles.
    void stick(Figure* bubble, Field* cell);
    // A tuning value as a number (its default when not a number).
    float tuning(int index) const;
    // The number of a variable read every tick, or fallback.
    float tickValue(const char* variableName, float fallback);
    ESceneElement* tableElement();
    // The table's edges from its current values.
    void tableEdges(float& left, float& top, float& right, float& bottom);
    void newRowRule();
    // Takes a bubble off the board into the destroying bubbles (busy + 1).
    void beginDestroying(Figure* bubble);

    // --- Grid side (HoSceneBubbleShooterGrid.cpp) ---
    bool loadLayouts();
    void fillStartRows();
    void addRandomRows(int count, bool pushed);
    void pushNewRow();
    int neighbours(const Field* cell, Field* out[6]);
    void matchAt(Figure* bubble);
    void collectSameColour(Figure* bubble);
    void dropLoose();
    void markConnected(Figure* bubble, int mark);
    void stepFalling();
    void stepDestroying();
    void keepMinimumRows();
    bool isRowEmpty(int row) const;
    // The bottom row's cell for column j, reused as the new top row's cell j.
    Field* reuseBottomCell(int j, float y0);
    // A template for a generated row: none of the four special flags.
    int drawPlainTemplate();

    enum Tuning {
        kBulletSpeed, kDropSpeed, kStickyCeiling, kNewBubblesAfter, kStartRandomRows, kSpecialChance, kSpecialRow,
        kSpecial, kTuningCount
    };

    bool bound = false;
    std::vector<Figure*> stuck;
    std::vector<Figure*> destroying;
    std::vector<Figure*> falling;
    HoBubbleLayoutTable layouts;
    bool layoutsRead = false;
    HoKept<ESceneElement> renderElement;
    HoKept<EValue> templatesValue;
    int busy = 0;
    Figure* bullet = nullptr;
    float velocityX = 0, velocityY = 0;
    float shotAngle = 0;
    float distanceToTarget = 0, distanceFlown = 0;
    float halfWidth = 1, bubbleWidth = 2;
    float rowHeight = 0;
    HoKept<EValue> tuningValues[kTuningCount];
    int resetTime = 0;
    int specialColumn = 0;
    int generatedRows = 0;
    HoKept<ESceneElement> gun;
    HoKept<ESceneElement> place0;
    HoKept<ESceneElement> place1;
    HoPlacePicture place0Picture, place1Picture;
    int current = 0, next = 0;
    std::vector<Field*> grid;
    int columns = 0, rows = 0;
    float corners[8] = {};
    float aimX = 0, aimY = 0;
    float impactX = 0, impactY = 0;
    bool topRowParity = true;
    float shots = 0;
    bool cannonball = false;
    bool scratchFlags[3] = {};
    int layoutRow = 0;
    int loseIndex = 0;
    float snapDistance = 0;
    float templateScaleY = 1;
    int firePause = 0;
    int rowModifier = 0;
    std::unique_ptr<HoRenderImage> renderImage;
    HoKept<HoRenderable> savedImage;
    bool refusalReported = false;

    // Shared by every bubble-shooter scene.
    static int destroyDelay;
    static int lastBounceTick;

    // Script calls during the tick's steps wait until the steps are done.
    bool resetPending = false;
    bool rowPending = false;
    bool gameOverPending = false;
    // Sets one of the three flags and runs it at once when no step runs.
    void request(bool& flag);

private:
    // The render element gets its own picture back; the render image goes.
    // With others, the other elements showing it show nothing.
    void putBackRenderImage(bool others = true);
    void runPending();
    // The steps of a bound game's tick; each stops the tick once the game
    // no longer plays.
    void playTick();

    int walking_ = 0;
    bool rebuildPending_ = false;  // a rebuild during the steps: the game starts over when they end
    // Bound, with a part gone and no rebuild to come: reports, unbinds and
    // keeps the game out of play until an enter or reset. True when it did.
    bool leftPlayForLostParts();
    bool outOfPlay_ = false;  // until the scene is entered or reset again
};
