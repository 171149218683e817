// HoParticleSystemInstance: one running emitter of a particle definition.
//
// An element with a ".particles" picture owns one (its tick starts and
// advances it); the content runs free-standing ones for the HUD, picking
// effects and script commands. Every tick the emitter spawns particles from
// the definition's ranges, moves and ages them, and drives one sub-emitter
// per sub-system of its definition; drawing adds them as quads to the
// particle batch (HoParticleBatch.h).
//
// Random numbers come from the kit's MT19937 (KRandom::mersenne), the frame
// offsets of randomly framed pictures from the C run-time generator, so a
// seeded generator replays an emitter exactly.
//
// Particles come from the pools of the scene's content (the shared pools
// outside any content) and go back to their free list when they die.
//
// What an emitter draws from and at is not its own: its owner and placement
// elements and its loop hook are kept references (HoKept). An emitter whose
// owner or placement goes ends and goes back to the pool it came from, so
// nothing ticks or draws it at a freed place; a loop hook that went is not
// called. An emitter given back during its own update (a loop hook may
// replace it) is stopped at once and reset when that update is over.
// Main thread only.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"

#include <cstdint>

class ESceneElement;
class HoParticleSystem;
class HoScene;
class HoScriptFunction;
struct HoParticle;
struct HoParticlePools;

class HoParticleSystemInstance {
public:
    // update modes
    static constexpr int kModeReset = 0;
    static constexpr int kModeAdvance = 1;
    static constexpr int kModeSpawn = 2;

    explicit HoParticleSystemInstance(HoParticleSystem* definition = nullptr);
    ~HoParticleSystemInstance();

    HoParticleSystemInstance(const HoParticleSystemInstance&) = delete;
    HoParticleSystemInstance& operator=(const HoParticleSystemInstance&) = delete;

    // Back to a new emitter of definition: particles handed back, sub-emitters
    // deleted, everything else as the constructor leaves it.
    void reset(HoParticleSystem* definition);

    // Starts (or restarts) the emitter. owner: the element whose definition,
    // picture, colour and transform are used; placement: the element whose
    // position (and scale) places the particles; depth -1 means drawn by the
    // content rather than the scene.
    void start(ESceneElement* owner, bool looping, HoScene* scene, ESceneElement* placement, float offsetX,
               float offsetY, float depth);
    // One tick: mode 0 or less resets the timers, 1 advances without
    // spawning, 2 or more advances and spawns.
    void update(int mode);
    // Runs the emitter for the longest lifetime, so it shows a full cloud at
    // once.
    void preEmit();
    // Hands every live particle back, sub-emitters' included.
    void clear();
    // Draws the particles at alpha; preferElementImage takes the owner's
    // picture over the definition's.
    void render(float alpha, bool preferElementImage);
    // The owner of this emitter and all its sub-emitters.
    void setOwner(ESceneElement* element);
    // Fills particle for a birth now; false when the draw rejects it.
    bool spawnParticle(HoParticle* particle);

    // The definition used: its own, else the owner element's.
    HoParticleSystem* activeDefinition() const;

    // The pools that handed this emitter out (null for one made on its own).
    HoParticlePools* home() const { return home_; }
    // Handed out and not given back (nor waiting for its update's end to go).
    bool inUse() const { return !free_ && !returnPending_; }

    HoParticleSystemInstance* nextRecycled = nullptr;  // free-list link
    // Which hand-out of its pool this is: a new number each time the pool
    // hands the instance out, so one who kept it can tell it was given back
    // and handed to another effect since.
    uint32_t handOut = 0;
    HoKept<ESceneElement> owner;
    bool started = false;
    bool running = false;
    bool looping = false;
    HoScene* scene = nullptr;
    int32_t timer = 0;  // ticks, from minus the start delay
    float progress = 0.0f;
    int32_t spawnCountdown = 0;
    int32_t budgetLeft = 0;
    bool finished = false;
    float alphaFactor = 1.0f;
    HoKept<ESceneElement> placement;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float positionX = 0.0f;
    float positionY = 0.0f;
    float boundsX = 0.0f;
    float boundsY = 0.0f;
    float scale = 1.0f;
    EArray<HoParticle*> particles;                  // oldest first
    EArray<HoParticleSystemInstance*> subEmitters;  // owned
    HoParticleSystem* definition = nullptr;
    bool hasExplicitColour = false;
    float explicitColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float depth = 0.0f;
    HoKept<HoScriptFunction> loopFunction;

private:
    friend struct HoParticlePools;
    // Open while an update or a pre-emission runs: a return to the pool
    // meanwhile waits for its end.
    class Busy;

    HoParticlePools& pools() const;
    void spawnBurst(const HoParticleSystem& system);
    void deleteSubEmitters();
    // Its range and its sub-emitters', to a batch that goes together.
    void addRangesTo(keptrefs::InSweptFree& batch) const;
    // The owner or placement went: nothing is left to draw from or at.
    void sourceWent();
    // Stops and hands back the particles; the emitter ends.
    void stop();

    HoParticlePools* pools_ = nullptr;  // chosen at start
    HoParticlePools* home_ = nullptr;   // set when a pool hands it out
    int busy_ = 0;                      // updates and pre-emissions running
    bool free_ = false;                 // on its pool's free list
    bool returnPending_ = false;        // given back during an update
};

// A draw of the kit's MT19937 times 2^-32, in [0, 1).
float particleRandomUnit();
// min + r x (max - min + 0.95), truncated; saturates instead of overflowing.
int32_t particleRandomInt(int32_t min, int32_t max);
