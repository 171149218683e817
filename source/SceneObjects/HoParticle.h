// HoParticle: one live particle of a running emitter, and HoParticlePools,
// the pools emitters and their particles come from.
//
// Particles are taken from a pool and handed back to its free list when they
// die; they are never freed one by one. A content keeps one set of pools for
// its emitters; emitters outside any content (tools, tests) share a
// process-wide set. Main thread only.
#pragma once

#include "Core/EProducer.h"

#include <cstdint>
#include <vector>

class HoParticleSystem;
class HoParticleSystemInstance;

struct HoParticle {
    HoParticle* nextRecycled = nullptr;  // free-list link
    int32_t lifetime = 0;                // ticks
    int32_t age = 0;                     // ticks
    int32_t frameOffset = 0;
    float lifeFraction = 0.0f;           // age / lifetime
    float birthX = 0.0f;
    float birthY = 0.0f;
    float velocityX = 0.0f;              // per tick
    float velocityY = 0.0f;
    float widthRandom = 0.0f;
    float heightRandom = 0.0f;
    float swayAmplitudeXRandom = 0.0f;
    float swayAmplitudeYRandom = 0.0f;
    float swayPeriodXRandom = 0.0f;
    float swayPeriodYRandom = 0.0f;
    float rotationRandom = 0.0f;
    float birthScaleX = -1.0f;           // taken when first drawn
    float birthScaleY = -1.0f;
};

struct HoParticlePools {
    HoParticlePools();
    ~HoParticlePools();

    HoParticlePools(const HoParticlePools&) = delete;
    HoParticlePools& operator=(const HoParticlePools&) = delete;

    // A particle from the free list, else a new one (fields as they were
    // left: the spawner fills them all).
    HoParticle* obtainParticle() { return particles.obtain(); }
    void recycleParticle(HoParticle* particle) { particles.recycle(particle); }
    // A stopped emitter of definition (null: its owner element's), with a
    // new hand-out number.
    HoParticleSystemInstance* obtainInstance(HoParticleSystem* definition);
    // Stops the emitter, hands its particles back and puts it on the free
    // list of the pools that handed it out (these for one made on its own);
    // every kept reference to it is dropped. One in its own update is put
    // there when the update ends; one given back already is left alone.
    void recycleInstance(HoParticleSystemInstance* instance);
    // Gives emitters back together: the references to them are dropped in
    // one walk over the kept references, not one walk each.
    void recycleInstances(const std::vector<HoParticleSystemInstance*>& emitters);

    // The pools of emitters outside any content.
    static HoParticlePools& shared();

    // Destroyed in reverse: emitters first, while the particle pool lives.
    EProducer<HoParticle> particles;
    EProducer<HoParticleSystemInstance> instances;
    uint32_t handOuts = 0;  // instances handed out so far
};
