// HoParticleSystem: a particle definition, a small text file under the
// particle folder (default "data/particles/"), shared by name through the
// resource cache (kind 2) and loaded at its first acquisition.
//
// It holds an emitter's timing, shape, motion, colour and size ranges, its
// picture and its sub-systems (further definitions run beside it). Running
// emitters are HoParticleSystemInstance records (SceneObjects).
//
// A file is lines of a key and its values; the key is chosen by the first
// character of the first token (A to i, case-sensitive). Times are written in
// seconds and kept in ticks of 10 ms. A range "a b : c d" chooses a value
// between a and b at the start of the emission and between c and d at its
// end. A file that cannot be read or has no line the reader knows leaves the
// definition failed, and a failed definition never emits.
//
// Sub-systems never form a cycle: a `P` line that would lead back to the
// definition being read (itself, or through other definitions) is reported
// and skipped, since emitters start one sub-emitter per sub-system.
//
// The texture holds are counted under a lock: the main thread and the
// content-switch thread both take them (the picture counts its own,
// HoParticleSystemImage.h).
#pragma once

#include "Core/EArray.h"
#include "Core/HoParticleSystemImage.h"
#include "Core/HoResource.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class HoParticleSystem : public HoResource {
public:
    static constexpr int kKind = kResourceParticleSystem;

    // start min, start max : end min, end max
    struct Range {
        float a = 0.0f;
        float b = 0.0f;
        float c = 0.0f;
        float d = 0.0f;
        void set(float value) { a = b = c = d = value; }
        // The maximum at the start or the end is not zero.
        bool hasNonZeroMaximum() const { return b != 0.0f || d != 0.0f; }
    };
    // At birth and at death.
    struct Pair {
        float birth = 1.0f;
        float death = 1.0f;
    };

    enum Shape : int32_t { kShapeEllipse = 1 };

    HoParticleSystem();
    ~HoParticleSystem() override;

    int getLoadMode() const override { return 1; }
    // Reads the file at path(); an unreadable or unknown file marks the
    // definition failed (with a message) and keeps the defaults.
    void load(HoResourceManager* cache) override;
    // Drops the picture the definition made.
    void unload(HoResourceManager* cache) override;

    // The picture's textures, then every sub-system's.
    void acquireTextures();
    void releaseTextures();

    // Every field back to its default; the picture and sub-systems stay.
    void reset();
    // Parses a definition text; sub-systems are fetched through cache (null:
    // `P` lines are skipped). source names the file in messages.
    void parse(const char* text, HoResourceManager* cache, const char* source);

    // The particle folder, ending in "/": image and sub-system names are
    // joined to it. The engine sets it from `paths.particles`.
    static void setFolder(const std::string& folder);
    static std::string folder();

    // Option letters used by the emitters.
    int32_t option(char letter) const { return letter >= 'A' && letter <= 'Z' ? options[letter - 'A'] : 0; }
    // Whether other lies among the sub-systems, at any depth (or is this).
    bool reaches(const HoParticleSystem* other) const;

    // --- timing (ticks) ----------------------------------------------------
    int32_t startDelayMin = 0;
    int32_t startDelayMax = 0;
    int32_t emissionDuration = 100;
    int32_t loopLength = 0;
    int32_t spawnIntervalMin = 10;
    int32_t spawnIntervalMax = 10;
    float countMin = 1.0f;
    float countMax = 1.0f;
    int32_t budget = 0;  // 0 = unlimited
    // --- shape and motion --------------------------------------------------
    int32_t shape = 0;  // 1 ellipse, other a rectangle band
    Range shapeX;
    Range shapeY;
    Range direction;  // degrees
    Range speed;      // units per tick
    float accelerationX = 0.0f;
    float accelerationY = 0.0f;
    int32_t lifetimeMin = 100;
    int32_t lifetimeMax = 100;
    // --- appearance --------------------------------------------------------
    Pair red, green, blue, alpha;
    float fadeInShare = 0.25f;
    float fadeOutShare = 0.25f;
    Range width;
    Range height;
    Range rotation;  // degrees
    bool scaleWithElement = false;
    bool keepBirthScale = false;
    bool directionFromElement = false;
    bool swayX = false;
    bool swayY = false;
    Range swayAmplitudeX, swayAmplitudeY;
    Range swayPeriodX, swayPeriodY;  // ticks
    int32_t options[26] = {};
    std::unique_ptr<HoParticleSystemImage> image;
    bool imageOwned = false;
    int32_t randomFrameMode = 0;
    bool drawOldestFirst = false;
    EArray<HoParticleSystem*> subSystems;  // held by the cache
    bool failed = false;

private:
    std::mutex holdLock_;
    int texturesHeld_ = 0;  // under holdLock_
};
