/*
 * Runs particle emitters: takes them from pools, ticks them, spawns and ages their particles and
 * gives both back. start picks the particle pools, sets the timers and builds the sub-emitters;
 * update then advances the timer, spawns through spawnBurst and spawnParticle, ages the live
 * particles and passes the tick down to the sub-emitters. A script call inside update may give the
 * emitter back, so a Busy guard on the stack delays the reset until the outermost update or
 * preEmit has ended. References to an emitter are dropped before it goes on a free list.
 */
#include "SceneObjects/HoParticleSystemInstance.h"

#include "Core/HoAngleTables.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoMath.h"
#include "Core/HoNameTable.h"
#include "Core/HoParticleSystem.h"
#include "Gameplay/HoContent.h"
#include "Kit/Base/KRandom.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptFunction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// One spawn never makes more particles than this, so a damaged count line
// cannot exhaust memory in one tick.
constexpr int kMaxParticlesPerSpawn = 10000;

float lerp(float from, float to, float t) { return from + (to - from) * t; }

// A value of a range for a particle: its random number r picks between the
// minimum and maximum, t moves from the start pair to the end pair.
float rangeValue(const HoParticleSystem::Range& range, float r, float t)
{
    // With a to d as 1, 3, 5 and 9, r = 0.5 and t = 0.25, the start pair gives 2, the end pair 7,
    // and the result is 3.25.
    return lerp(lerp(range.a, range.b, r), lerp(range.c, range.d, r), t);
}

float numberOf(const EValue& value, float fallback) { return value.numberOr(fallback); }

// Every kept reference to instance lets go of it. Not keptrefs::released,
// which a pool's teardown turns off: an element destroyed with its pool
// still gives its emitter back to the content's pool, where it is handed on.
// A batch given back together (recycleInstances) was swept already.
void dropReferencesTo(const HoParticleSystemInstance* instance)
{
    if (keptrefs::sweptFree != nullptr && keptrefs::sweptFree->covers(instance, sizeof(HoParticleSystemInstance)))
        return;
    const auto from = reinterpret_cast<std::uintptr_t>(instance);
    keptrefs::forEach([from](HoKeptBase& ref) {
        // The subtraction is unsigned, so an address below the emitter wraps to a huge number and
        // one comparison tests both ends. References to its members are dropped too.
        if (reinterpret_cast<std::uintptr_t>(ref.address()) - from < sizeof(HoParticleSystemInstance))
            ref.drop();
    });
}

}  // namespace

// Counts the update and preEmit calls now on the stack for one emitter. Only the outermost guard
// carries out a return that recycleInstance put off, as inner ones leave the count above 0.
class HoParticleSystemInstance::Busy {
public:
    explicit Busy(HoParticleSystemInstance& emitter) : emitter_(emitter) { ++emitter_.busy_; }
    ~Busy()
    {
        if (--emitter_.busy_ > 0 || !emitter_.returnPending_)
            return;
        emitter_.returnPending_ = false;
        emitter_.reset(nullptr);
        emitter_.free_ = true;
        emitter_.home_->instances.recycle(&emitter_);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    HoParticleSystemInstance& emitter_;
};

// Can return 1 itself: the quotient is below 1 in double, but the values closest to 1 round up to
// 1.0f when narrowed.
float particleRandomUnit() { return float(double(KRandom::mersenneNext()) * (1.0 / 4294967296.0)); }

int32_t particleRandomInt(int32_t min, int32_t max)
{
    // For 2 to 4 the span is 2.95, so values run from 2 to 4.95 and truncate to 2, 3 or 4. Adding
    // 1.0 instead would yield 5 for a random number of 1.
    double value = double(min) + double(particleRandomUnit()) * (double(max) - double(min) + 0.95);
    value = std::clamp(value, double(INT32_MIN), double(INT32_MAX));
    return static_cast<int32_t>(value);
}

// --- pools --------------------------------------------------------------------

HoParticlePools::HoParticlePools() = default;
HoParticlePools::~HoParticlePools() = default;

HoParticleSystemInstance* HoParticlePools::obtainInstance(HoParticleSystem* definition)
{
    HoParticleSystemInstance* instance = instances.obtain();
    instance->reset(definition);
    instance->home_ = this;
    instance->free_ = false;
    instance->handOut = ++handOuts;
    return instance;
}

void HoParticlePools::recycleInstance(HoParticleSystemInstance* instance)
{
    // Given back twice, it would stand on the free list twice and be handed
    // to two effects.
    if (instance == nullptr || instance->free_ || instance->returnPending_)
        return;
    if (instance->home_ == nullptr)
        instance->home_ = this;
    // It is no one's now: whoever kept it would touch the next effect's.
    dropReferencesTo(instance);
    if (instance->busy_ > 0) {
        // Its update is on the stack: it ends now and is reset after.
        instance->stop();
        instance->returnPending_ = true;
        return;
    }
    instance->reset(nullptr);
    instance->free_ = true;
    instance->home_->instances.recycle(instance);
}

void HoParticlePools::recycleInstances(const std::vector<HoParticleSystemInstance*>& emitters)
{
    // One walk drops every reference to any of them (and to their
    // sub-emitters, deleted by the resets): one walk each would cost the
    // number of emitters times the number of kept references.
    keptrefs::InSweptFree swept;
    for (HoParticleSystemInstance* instance : emitters) {
        if (instance != nullptr && !instance->free_ && !instance->returnPending_)
            instance->addRangesTo(swept);
    }
    // swept has to outlive the loop below, where dropReferencesTo finds it and skips its own walk.
    // An emitter listed twice is recycled once, since the second call sees free_ or
    // returnPending_.
    swept.sweepAndStart();
    for (HoParticleSystemInstance* instance : emitters)
        recycleInstance(instance);
}

HoParticlePools& HoParticlePools::shared()
{
    static HoParticlePools pools;
    return pools;
}

// --- life -----------------------------------------------------------------------

HoParticleSystemInstance::HoParticleSystemInstance(HoParticleSystem* system) : definition(system)
{
    liveobjects::made(this, sizeof(HoParticleSystemInstance), typeid(HoParticleSystemInstance).name());
    // The loss of either element ends the emitter through sourceWent. If both go, the second call
    // finds a pooled emitter already free or pending.
    owner.dropCalls<&HoParticleSystemInstance::sourceWent>(this);
    placement.dropCalls<&HoParticleSystemInstance::sourceWent>(this);
}

HoParticleSystemInstance::~HoParticleSystemInstance()
{
    keptrefs::released(this, sizeof(*this));
    liveobjects::freed(this);
    deleteSubEmitters();
    particles.clear();
}

void HoParticleSystemInstance::deleteSubEmitters()
{
    // Particles go back to their pool before the delete, because the destructor makes no
    // recycleParticle call for its own list.
    for (HoParticleSystemInstance* sub : subEmitters)
        if (sub != nullptr)
            sub->clear();
    // They go together, with one walk over the kept references (none when a
    // batch that holds them was swept already, or in a pool's teardown), not
    // one walk each.
    if (subEmitters.count == 0 || keptrefs::poolTeardowns > 0) {
        subEmitters.deleteAll();
        return;
    }
    keptrefs::InSweptFree swept;
    for (HoParticleSystemInstance* sub : subEmitters) {
        if (sub != nullptr && (keptrefs::sweptFree == nullptr || !keptrefs::sweptFree->covers(sub, sizeof(*sub))))
            sub->addRangesTo(swept);
    }
    swept.sweepAndStart();
    subEmitters.deleteAll();
}

void HoParticleSystemInstance::addRangesTo(keptrefs::InSweptFree& batch) const
{
    batch.add(this, sizeof(*this));
    for (const HoParticleSystemInstance* sub : subEmitters)
        if (sub != nullptr)
            sub->addRangesTo(batch);
}

void HoParticleSystemInstance::reset(HoParticleSystem* system)
{
    // Must run before pools_ becomes null below, or the particles would go to the shared pools
    // instead of the ones they came from. home_ and the busy and free flags are left to the
    // callers.
    clear();
    deleteSubEmitters();
    particles.clear();
    nextRecycled = nullptr;
    owner = placement = nullptr;
    started = running = looping = finished = false;
    scene = nullptr;
    timer = spawnCountdown = budgetLeft = 0;
    progress = 0.0f;
    alphaFactor = 1.0f;
    offsetX = offsetY = positionX = positionY = boundsX = boundsY = 0.0f;
    scale = 1.0f;
    definition = system;
    hasExplicitColour = false;
    depth = 0.0f;
    loopFunction = nullptr;
    pools_ = nullptr;
}

HoParticlePools& HoParticleSystemInstance::pools() const
{
    return pools_ != nullptr ? *pools_ : HoParticlePools::shared();
}

HoParticleSystem* HoParticleSystemInstance::activeDefinition() const
{
    if (definition != nullptr)
        return definition;
    return owner != nullptr ? owner->particleSystem : nullptr;
}

void HoParticleSystemInstance::sourceWent()
{
    // A pooled emitter goes back (every reference to it is dropped); a
    // sub-emitter ends with its parent, which goes back itself.
    if (home_ != nullptr)
        home_->recycleInstance(this);
    else
        stop();
}

void HoParticleSystemInstance::stop()
{
    clear();
    running = looping = false;
    finished = true;
    for (HoParticleSystemInstance* sub : subEmitters)
        sub->stop();
}

void HoParticleSystemInstance::setOwner(ESceneElement* element)
{
    owner = element;
    for (HoParticleSystemInstance* sub : subEmitters)
        sub->setOwner(element);
}

// Removes the live particles, those of sub-emitters included, without touching timers or flags, so
// a running emitter goes on spawning afterwards.
void HoParticleSystemInstance::clear()
{
    for (HoParticle* particle : particles)
        pools().recycleParticle(particle);
    particles.count = 0;
    for (HoParticleSystemInstance* sub : subEmitters)
        sub->clear();
}

void HoParticleSystemInstance::start(ESceneElement* ownerElement, bool loop, HoScene* inScene,
                                     ESceneElement* placementElement, float x, float y, float drawDepth)
{
    // Comes before pools_ changes, so that particles of an earlier run return to the pool they
    // were taken from.
    clear();
    // Particles come from the scene's content, else from the pools that
    // handed this emitter out.
    HoContent* content = inScene != nullptr ? inScene->content : nullptr;
    pools_ = content != nullptr ? &content->particlePools() : home_ != nullptr ? home_ : &HoParticlePools::shared();

    owner = ownerElement;
    looping = loop;
    scene = inScene;
    placement = placementElement;
    offsetX = x;
    offsetY = y;
    started = running = true;
    positionX = positionY = 0.0f;
    boundsX = boundsY = 1000000.0f;
    scale = 1.0f;
    hasExplicitColour = false;
    depth = drawDepth;

    HoParticleSystem* system = activeDefinition();
    if (system != nullptr && !system->failed) {
        // The delay is a negative timer that update raises by one per tick, returning while it is
        // below 0: a delay of 3 starts at -3, skips two updates and can emit in the third.
        timer = -particleRandomInt(system->startDelayMin, system->startDelayMax);
        spawnCountdown = 0;
        budgetLeft = system->budget;
        finished = false;
        alphaFactor = 1.0f;
        // An emitter with no emission time only carries its sub-emitters, which still start below
        // and are still updated.
        if (system->emissionDuration <= 0)
            running = false;
    }

    deleteSubEmitters();
    if (system != nullptr) {
        for (HoParticleSystem* subSystem : system->subSystems) {
            auto* sub = new HoParticleSystemInstance(subSystem);
            subEmitters.add(sub);
            sub->start(ownerElement, loop, inScene, placementElement, x, y, -1.0f);
        }
    }

    loopFunction = nullptr;
    if (owner != nullptr && owner->scene != nullptr && owner->scene->script != nullptr)
        loopFunction = owner->scene->script->getFunction(internName("e_emit_started"));
}

// --- ticks ----------------------------------------------------------------------

void HoParticleSystemInstance::update(int mode)
{
    // Taken first, because the loop function below may give this emitter back; the guard keeps its
    // fields and sub-emitters in place until this method leaves, by the early return too.
    Busy busy(*this);
    HoParticleSystem* system = activeDefinition();
    if (running && system != nullptr && !system->failed) {
        ++timer;
        if (timer < 0)
            return;  // still waiting: the sub-emitters wait too

        // A mode below kModeSpawn lets particles age without making new ones; kModeReset or lower
        // also holds the timer at 0, so the emission time does not run out.
        bool spawning = mode >= kModeSpawn;
        if (mode <= kModeReset) {
            timer = 0;
            spawnCountdown = 0;
            spawning = false;
        } else if (timer >= system->emissionDuration) {
            if (looping) {
                // With an emission time of 100 and a loop length of 150, the emitter spawns up to
                // timer 99, pauses from 100 to 149 and goes back to 0 at 150.
                if (timer >= system->loopLength) {
                    timer = 0;
                    if (loopFunction != nullptr && !isDeadFunction(loopFunction))
                        loopFunction->call(true, nullptr);
                } else {
                    spawning = false;
                }
            } else {
                finished = true;
            }
        }
        // Running implies a positive duration (start clears it otherwise).
        progress = float(timer) / float(system->emissionDuration);

        if (!finished) {
            // An interval of 5 gives a burst every fifth tick, 0 or 1 a burst every tick. Once run
            // down while spawning is off, the count stays at 0, so spawning resumes at once.
            if (--spawnCountdown <= 0) {
                if (spawning) {
                    spawnCountdown = particleRandomInt(system->spawnIntervalMin, system->spawnIntervalMax);
                    spawnBurst(*system);
                } else {
                    spawnCountdown = 0;
                }
            }
        }

        // Backwards, so a removal cannot make the loop skip a particle. Those spawned above age in
        // this same pass: a lifetime of 5 ends in the fifth update, the spawning one included.
        for (int i = particles.count - 1; i >= 0; --i) {
            HoParticle* particle = particles.items[i];
            if (++particle->age >= particle->lifetime) {
                particles.takeAt(i);
                pools().recycleParticle(particle);
            } else {
                particle->lifeFraction = float(particle->age) / float(particle->lifetime);
            }
        }
        if (particles.count == 0 && finished)
            running = false;
    }

    for (HoParticleSystemInstance* sub : subEmitters) {
        sub->positionX = positionX;
        sub->positionY = positionY;
        sub->update(mode);
    }
}

void HoParticleSystemInstance::spawnBurst(const HoParticleSystem& system)
{
    float multiplier = 1.0f;
    if (scene != nullptr && scene->content != nullptr)
        multiplier = scene->content->particleMultiplier();
    float wanted = lerp(system.countMin, system.countMax, particleRandomUnit()) * scale * multiplier;
    int count = std::min(roundToInt(wanted), kMaxParticlesPerSpawn);
    for (int i = 0; i < count && !finished; ++i) {
        HoParticle* particle = pools().obtainParticle();
        if (!spawnParticle(particle)) {
            pools().recycleParticle(particle);
            continue;
        }
        particles.add(particle);
        // Only particles that were really born use up the budget. With a budget of 10 and bursts
        // of 4, the third burst stops after 2; 0 or less sets no limit.
        if (system.budget > 0 && --budgetLeft <= 0)
            finished = true;
    }
}

// Runs the emitter ahead by its longest particle lifetime, 60 updates for lifetimes of 40 to 60,
// so that it is already filled when first seen. A return made during one of these updates ends the
// loop and is carried out when this guard goes.
void HoParticleSystemInstance::preEmit()
{
    Busy busy(*this);
    HoParticleSystem* system = activeDefinition();
    if (system != nullptr && !system->failed) {
        // Bounded, so a damaged lifetime cannot hold the game for hours.
        int ticks = std::clamp(std::max(system->lifetimeMin, system->lifetimeMax), 0, 100000);
        for (int i = 0; i < ticks && !returnPending_; ++i)
            update(kModeSpawn);
    }
    for (HoParticleSystemInstance* sub : subEmitters)
        sub->update(kModeSpawn);
}

// Fills a pooled particle, which still holds its last values, and returns false when none is to be
// born; the caller then recycles it. progress moves each range from its start pair to its end
// pair.
bool HoParticleSystemInstance::spawnParticle(HoParticle* particle)
{
    HoParticleSystem* system = activeDefinition();
    if (system == nullptr)
        return false;
    const float t = progress;

    particle->lifetime = particleRandomInt(system->lifetimeMin, system->lifetimeMax);
    if (particle->lifetime <= 0)
        return false;

    const bool scaled = system->scaleWithElement && placement != nullptr;
    const float scaleX = scaled ? numberOf(placement->transform.scaleX, 1.0f) : 1.0f;
    const float scaleY = scaled ? numberOf(placement->transform.scaleY, 1.0f) : 1.0f;
    float x = 0.0f, y = 0.0f;
    if (system->shape == HoParticleSystem::kShapeEllipse) {
        float radiusX = rangeValue(system->shapeX, particleRandomUnit(), t);
        float radiusY = rangeValue(system->shapeY, particleRandomUnit(), t);
        float angle = particleRandomUnit() * 360.0f;
        x = radiusX * tableCos(angle) * scaleX;
        y = radiusY * tableSin(angle) * scaleY;
    } else {
        // A band between an inner and an outer rectangle, in four strips
        // chosen by their areas.
        float outerX = lerp(system->shapeX.b, system->shapeX.d, t) * scaleX;
        float innerX = lerp(system->shapeX.a, system->shapeX.c, t) * scaleX;
        float outerY = lerp(system->shapeY.b, system->shapeY.d, t) * scaleY;
        float innerY = lerp(system->shapeY.a, system->shapeY.c, t) * scaleY;
        // Inner stays at 0.1 or more and outer no smaller than inner, so no strip area is
        // negative. A shape of 0 by 0 births its particles within 0.1 of the centre on each axis.
        innerX = std::max(innerX, 0.1f);
        outerX = std::max(outerX, innerX);
        innerY = std::max(innerY, 0.1f);
        outerY = std::max(outerY, innerY);
        // Sizes are half-extents, and the strips turn round the band like a pinwheel, so each
        // corner belongs to one strip. Outer 10 by 10 and inner 5 by 5 give four strips of 75,
        // together 300; a pick of 100 falls in the bottom one.
        const float horizontalStrip = (outerX + innerX) * (outerY - innerY);
        const float verticalStrip = (outerX - innerX) * (outerY + innerY);
        const float pick = particleRandomUnit() * 2.0f * (horizontalStrip + verticalStrip);
        const float u = particleRandomUnit();
        const float v = particleRandomUnit();
        if (pick < horizontalStrip) {  // top
            x = -outerX + u * (outerX + innerX);
            y = -outerY + v * (outerY - innerY);
        } else if (pick < 2.0f * horizontalStrip) {  // bottom
            x = outerX - u * (outerX + innerX);
            y = outerY - v * (outerY - innerY);
        } else if (pick < 2.0f * horizontalStrip + verticalStrip) {  // right
            x = outerX - u * (outerX - innerX);
            y = -outerY + v * (outerY + innerY);
        } else {  // left
            x = -outerX + u * (outerX - innerX);
            y = outerY - v * (outerY + innerY);
        }
    }
    // Tested before any position is added, so the bounds are distances from the emitter's centre,
    // not scene coordinates.
    if (std::fabs(x) >= boundsX || std::fabs(y) >= boundsY)
        return false;

    // With this option the birth point is fixed where the emitter stands now; otherwise birthX and
    // birthY stay relative to the emitter.
    if (system->option('B') == 1) {
        x += positionX;
        y += positionY;
        if (placement != nullptr) {
            x += numberOf(placement->transform.absX, 0.0f);
            y += numberOf(placement->transform.absY, 0.0f);
        }
    }
    particle->birthX = x;
    particle->birthY = y;

    float heading;
    if (system->directionFromElement)
        heading = owner != nullptr ? -numberOf(owner->transform.absAngle, 0.0f) : 0.0f;
    else
        heading = rangeValue(system->direction, particleRandomUnit(), t);
    float speed = rangeValue(system->speed, particleRandomUnit(), t);
    particle->velocityX = speed * tableCos(heading);
    particle->velocityY = speed * tableSin(heading);

    particle->widthRandom = particleRandomUnit();
    particle->heightRandom = particleRandomUnit();
    // Without sway these fields keep what the recycled particle last held, so read them only when
    // the definition sways on that axis.
    if (system->swayX) {
        particle->swayAmplitudeXRandom = particleRandomUnit();
        particle->swayPeriodXRandom = particleRandomUnit();
    }
    if (system->swayY) {
        particle->swayAmplitudeYRandom = particleRandomUnit();
        particle->swayPeriodYRandom = particleRandomUnit();
    }
    particle->age = 0;
    particle->lifeFraction = 0.0f;
    particle->rotationRandom = particleRandomUnit();
    particle->frameOffset = system->randomFrameMode >= 1 ? KRandom::crtRand() % 1000 : 0;
    // Marks the birth scale as not yet taken; a recycled particle would otherwise keep that of its
    // earlier life.
    particle->birthScaleX = particle->birthScaleY = -1.0f;
    return true;
}
