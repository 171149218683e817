// HoSceneZuma: the ball-chain shooter scene, made for the scene named "zuma".
//
// A chain of coloured balls rolls along a path sampled from the path point
// elements of "#zuma_main_points"; the gun turns toward the pointer and a
// click fires its loaded ball, which is inserted where it touches the chain;
// three or more touching balls of one colour die. Special, slow and bomb
// balls vary that. Ball templates come from "$ball" (an array of elements,
// or an array of an ordinary and a special array), tuning from scene
// variables read through pointers, so scripts change them at any time.
// The balls are drawn in place of the "render" element's picture.
//
// The scene reports through script events ("onGunFired", "onHit",
// "onDestroyed", "onBallReachedEnd", "first_ball_position", "have_special")
// and decides nothing about winning; scripts reset it with "zuma_reset".
// The chain is not saved: the base scene saves elements and variables.
//
// A scene with fewer than two ordinary templates refuses to bind (with a
// message), since the gun always shows two different ones; every path index
// a ball is moved to is clamped to the samples.
//
// Files: HoSceneZuma.cpp (binding, path, gun, drawing, reset),
// HoSceneZumaChain.cpp (chain, bullet and dying steps, matching).
// Main thread only.
#pragma once

#include "Core/HoKept.h"
#include "Gameplay/HoFigure.h"
#include "MiniGames/HoShooterShared.h"
#include "SceneObjects/HoScene.h"

#include <memory>
#include <vector>

class ESceneElement;
class ESceneGroup;
class HoRenderable;
struct EValue;

class HoSceneZuma : public HoScene {
public:
    // The sample index at which balls enter the path.
    static constexpr int kEntryIndex = 100;

    enum Kind { kPlaceholder = 0, kOrdinary = 1, kSpecial = 2, kSlow = 3, kBomb = 4 };

    // A ball on the path (or the bullet, a dying ball, a path marker).
    class Figure : public HoFigure {
    public:
        Figure(HoSceneZuma* owner, ESceneElement* templateElement);
        // Places the ball on path sample index (clamped to the samples).
        void moveTo(int index);
        float halfWidth() const { return displayedWidth() / 2; }

        HoSceneZuma* zuma;
        int pathIndex = -1;
        int kind = kPlaceholder;
        int colour = 0;
        bool dying = false;
        int deathTimer = 0;
        int hideTimer = 0;
        int previousPathIndex = 0;
        float baseAngle = 0;
        bool retreating = false;
    };

    explicit HoSceneZuma(HoContent* owningContent);
    ~HoSceneZuma() override;

    void tick() override;
    // The figures go while their elements still exist, then the base clear;
    // the minigame starts unbound afterwards.
    void clear() override;
    void dropGameState() override;
    void startGameStateOver() override;

    // --- Scene side (HoSceneZuma.cpp) ---
    void initState();
    void readTuning();
    void bindElements();
    void buildPath();
    void resamplePath();
    void resetGame();
    void swapBalls();
    void fire();
    void refillGun();
    void drawBalls(float factor);
    void callBallEvent(const char* eventName, const Figure* ball);
    float aimAngle() const;
    int ordinaryCount() const;
    int specialCount() const;
    ESceneElement* ordinaryTemplate(int index) const;
    ESceneElement* specialTemplate(int index) const;
    // A tuning value as a number (its default when not a number).
    float tuning(int index) const;
    // The element a variable names, or null.
    static ESceneElement* elementOf(const EValue* value);
    int clampIndex(int index) const;

    // --- Chain side (HoSceneZumaChain.cpp) ---
    void stepChain();
    void stepBullet();
    void stepDying();
    // Destroys the run of equal colours through ball k when it has three or
    // more; returns how many balls left the chain.
    int matchAt(int k);
    void destroyAt(int n);
    Figure* newEnteringBall();
    // The bullet takes the placeholder's place in the chain and is matched.
    void finishInsertion();
    // A figure of the element a variable names, at (x, y); null without one.
    HoFigure* particleFigure(const char* variableName, float x, float y);

    // Tuning values, by index into kTuning (HoSceneZuma.cpp).
    enum Tuning {
        kEnable, kSpecialChance, kBombRadius, kSlowDuration, kBombChance, kSlowChance, kStartSpeed,
        kNormalSpeedAfter, kNormalSpeed, kBackwardSpeed, kBulletSpeed, kBallsRotate, kTuningCount
    };

    bool bound = false;
    HoKept<EValue> pathPointsValue;  // the array value of "#zuma_main_points"
    int sampleCount = 0;
    int splineSampleCount = 0;  // before resampling
    float pathLength = 0;
    std::vector<float> samples;       // x, y pairs
    std::vector<float> sampleAngles;  // degrees
    HoKept<EValue> templatesValue;  // "$ball" when it holds an array
    std::vector<Figure*> chain;        // index 0 is the tail
    std::vector<Figure*> dyingBalls;
    HoKept<ESceneElement> gun;
    Figure* bullet = nullptr;
    Figure* placeholder = nullptr;
    bool inserting = false;
    HoKept<ESceneElement> renderElement;
    HoKept<ESceneElement> bombTemplate;
    HoKept<ESceneElement> slowTemplate;
    int entryIndex = kEntryIndex;
    float emitted = 0;
    float velocityX = 1, velocityY = 1;
    int insertionIndex = -1;
    HoKept<ESceneElement> place0;
    HoKept<ESceneElement> place1;
    HoPlacePicture place0Picture, place1Picture;
    int current = 0, next = 0;
    HoKept<EValue> tuningValues[kTuningCount];
    float slowTimer = 0;
    std::vector<Figure*> markers;
    HoKept<ESceneGroup> barriers;  // "#zuma_barriers": a group of any scene
    bool destroyedThisTick = false;
    bool specialDestroyed = false;
    std::unique_ptr<HoRenderImage> renderImage;
    HoKept<HoRenderable> savedImage;
    bool refusedTemplates = false;  // the message about too few templates was given

    // Shared by every ball-chain scene and kept across resets.
    static float speedAccumulator;
    static float impactX, impactY;
    static int insertionSteps, insertionStepsLeft;
    static float insertionGrowth;

    bool resetPending = false;  // a script reset during the steps, run when they end

private:
    void deleteFigures();
    // The render element gets its own picture back; the render image goes.
    // With others, the other elements showing it show nothing.
    void putBackRenderImage(bool others = true);

    int walking_ = 0;  // above 0 while the tick's steps hold balls
    bool rebuildPending_ = false;  // a rebuild during the steps: the game starts over when they end
};
