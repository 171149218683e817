// The content's particles: the pools every emitter of the content draws on,
// the kept emitters it updates each tick and draws after their scene, and
// the overclick emitter that follows the pointer.
//
// The kept emitters are kept references: one whose source element went has
// gone back to the pool by itself and reads null here until the next update
// takes its entry out. A script hook run by an emitter's update may stop or
// start others; the emitter itself, if given back then, goes to the pool
// when its update is over (HoParticleSystemInstance).
//
// Pools hand objects out from blocks of 100 and take them back onto free
// lists; start-up fills the lists so that the first effects of a scene do not
// allocate. Nothing goes back to the heap before the content does.
#include "Gameplay/HoContent.h"

#include "Core/HoResourceManager.h"
#include "Game/Strova.h"
#include "Gameplay/HoReferenceHolders.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleBatch.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoScene.h"

#include <vector>

namespace {

constexpr int kPrefilledInstances = 100;
constexpr int kPrefilledParticles = 1000;
// The kept emitters advance by this update mode each tick (spawning).
constexpr int kKeptEmitterMode = HoParticleSystemInstance::kModeSpawn;

// Removes the entry at index; the last entry takes its place.
void removeSwappingLast(EArray<HoKept<HoParticleSystemInstance>>& list, int index)
{
    list.items[index] = list.items[list.count - 1];
    list.items[--list.count] = nullptr;
}

// Where instance is listed; -1 when it is not.
int indexIn(const EArray<HoKept<HoParticleSystemInstance>>& list, const HoParticleSystemInstance* instance)
{
    for (int i = 0; i < list.count; ++i) {
        if (list.items[i] == instance)
            return i;
    }
    return -1;
}

} // namespace

// --- Pools -------------------------------------------------------------------------------

HoParticlePools& HoContent::particlePools()
{
    if (!particlePools_) {
        // The deleter lives here, where the pools are a complete type.
        particlePools_ = {new HoParticlePools(), [](HoParticlePools* pools) { delete pools; }};
    }
    return *particlePools_;
}

EProducer<HoParticleSystemInstance>& HoContent::instancePool() { return particlePools().instances; }

EProducer<HoParticle>& HoContent::particlePool() { return particlePools().particles; }

// Puts emitters and particles on the pools' free lists ahead of use.
void HoContent::prefillPools()
{
    HoParticlePools& pools = particlePools();
    std::vector<HoParticleSystemInstance*> instances;
    for (int i = 0; i < kPrefilledInstances; ++i)
        instances.push_back(pools.obtainInstance(nullptr));
    pools.recycleInstances(instances);
    std::vector<HoParticle*> particles;
    for (int i = 0; i < kPrefilledParticles; ++i)
        particles.push_back(pools.obtainParticle());
    for (HoParticle* particle : particles)
        pools.recycleParticle(particle);
}

void HoContent::returnParticleInstance(HoParticleSystemInstance* instance)
{
    particlePools().recycleInstance(instance);
}

// --- Kept emitters ---------------------------------------------------------------------------

HoParticleSystemInstance* HoContent::spawnParticleByName(const char* emitter, ESceneElement* owner, int flag,
                                                         HoScene* scene, float x, float y, bool keep)
{
    if (particlesScene_ == nullptr || emitter == nullptr)
        return nullptr;
    ESceneElement* element = particlesScene_->findElement(emitter);
    if (element == nullptr)
        return nullptr;
    return spawnParticle(element, owner, flag, scene, x, y, keep, -1.0f);
}

HoParticleSystemInstance* HoContent::spawnParticle(ESceneElement* emitter, ESceneElement* owner, int flag,
                                                   HoScene* scene, float x, float y, bool keep, float depth)
{
    if (emitter == nullptr)
        return nullptr;
    // The emitter element gives the definition and picture; the owner, when
    // there is one, places the particles.
    HoParticleSystemInstance* instance = particlePools().obtainInstance(nullptr);
    instance->start(emitter, flag != 0, scene, owner, x, y, depth);
    if (keep)
        activeParticles_.add(instance);
    return instance;
}

void HoContent::stopElementParticles(ESceneElement* emitter)
{
    if (emitter == nullptr)
        return;
    for (int i = activeParticles_.count - 1; i >= 0; --i) {
        HoParticleSystemInstance* instance = activeParticles_.items[i];
        if (instance == nullptr || instance->owner != emitter)
            continue;
        removeSwappingLast(activeParticles_, i);
        returnParticleInstance(instance);
    }
}

void HoContent::updateParticles()
{
    for (int i = activeParticles_.count - 1; i >= 0; --i) {
        // A script hook of an emitter may have stopped others, or spawned
        // more: only what is still listed is looked at.
        if (i >= activeParticles_.count)
            continue;
        HoParticleSystemInstance* instance = activeParticles_.items[i];
        if (instance == nullptr) {
            removeSwappingLast(activeParticles_, i);  // gone back with its source
            continue;
        }
        instance->update(kKeptEmitterMode);
        if (instance->running)
            continue;
        // Its entry may have moved, or gone with it (given back by its hook).
        int at = indexIn(activeParticles_, instance);
        if (at < 0)
            continue;
        removeSwappingLast(activeParticles_, at);
        returnParticleInstance(instance);
    }
}

void HoContent::renderSceneParticles(HoScene* scene)
{
    for (int i = activeParticles_.count - 1; i >= 0; --i) {
        HoParticleSystemInstance* instance = activeParticles_.items[i];
        if (instance != nullptr && instance->scene == scene && instance->depth == -1.0f)
            instance->render(1.0f, false);
    }
    HoParticleBatch::flush();
}

void HoContent::stopTransientEffects()
{
    finishPickingAnimations();
    while (activeParticles_.count > 0) {
        HoParticleSystemInstance* instance = activeParticles_.items[0];
        removeSwappingLast(activeParticles_, 0);
        returnParticleInstance(instance);  // nothing for an entry gone already
    }
    if (engine_ != nullptr)
        engine_->resources().stopAllSounds();
}

// The picking animations end with the picking animations.

// --- The overclick emitter -----------------------------------------------------------------

// The punishment emitter of the particles scene's "ho_punishment" element,
// belonging to the hud and drawn with the pointer; it is not kept, so scene
// switches leave it alone. None without that element.
void HoContent::createOverclickParticle()
{
    ESceneElement* element = particlesScene_ != nullptr ? particlesScene_->findElement("ho_punishment") : nullptr;
    overclickMade_ = element != nullptr;
    if (element == nullptr)
        return;
    overclickParticle_ = spawnParticle(element, nullptr, 1, hudScene_, 0.0f, 0.0f, false, -1.0f);
}

// --- Older helpers ---------------------------------------------------------------------------

HoParticleSystemInstance* HoContent::startFreeParticles(HoParticleSystem* definition, ESceneElement* owner,
                                                        HoScene* scene, ESceneElement* placement, float x, float y,
                                                        bool looping)
{
    HoParticleSystemInstance* instance = particlePools().obtainInstance(definition);
    instance->start(owner, looping, scene, placement, x, y, -1.0f);
    activeParticles_.add(instance);
    return instance;
}

void HoContent::updateFreeParticles(int mode)
{
    for (int i = 0; i < activeParticles_.count; ++i) {
        if (HoParticleSystemInstance* instance = activeParticles_.items[i])
            instance->update(mode);
    }
}

void HoContent::recycleFinishedParticles()
{
    for (int i = activeParticles_.count - 1; i >= 0; --i) {
        HoParticleSystemInstance* instance = activeParticles_.items[i];
        if (instance == nullptr || !instance->running) {
            removeSwappingLast(activeParticles_, i);
            returnParticleInstance(instance);
        }
    }
}

void HoContent::returnEmittersInto(const HoGoing& going)
{
    std::vector<HoParticleSystemInstance*> sourceGoes;
    instancePool().forEachHandedOut([&going, &sourceGoes](const HoParticleSystemInstance* first, int count) {
        for (int i = 0; i < count; ++i) {
            auto* emitter = const_cast<HoParticleSystemInstance*>(first + i);
            if (emitter->inUse() && (going.going(emitter->owner) || going.going(emitter->placement)))
                sourceGoes.push_back(emitter);
        }
    });
    if (!sourceGoes.empty())
        particlePools().recycleInstances(sourceGoes);
}
