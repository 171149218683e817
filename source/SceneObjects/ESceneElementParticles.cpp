// Elements that own particle emitters: the definition named by a
// ".particles" resource, the primary emitter that the element's tick starts
// and drives at its speed value, and the secondary emitter a script's
// `particles` command leaves fading out.
//
// Emitters come from the content's pools (the shared pools outside a
// content) and go back to the same pools when they finish, when the element
// is copied over or when it is destroyed, so an element never keeps a
// finished emitter and a scene reloaded many times does not grow the pools.
// An emitter whose source element went has gone back on its own, and the
// element's reference to it is null then.
#include "SceneObjects/ESceneElement.h"

#include "Core/HoMath.h"
#include "Core/HoParticleSystem.h"
#include "Core/HoResourceManager.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleSystemInstance.h"
#include "SceneObjects/HoScene.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char kParticlesSuffix[] = ".particles";
constexpr size_t kParticlesSuffixLength = sizeof kParticlesSuffix - 1;

// A name with something before ".particles" (the suffix alone names no file).
bool namesParticleDefinition(const char* resource)
{
    if (resource == nullptr)
        return false;
    const size_t length = std::strlen(resource);
    return length > kParticlesSuffixLength &&
           std::strcmp(resource + length - kParticlesSuffixLength, kParticlesSuffix) == 0;
}

// The number of update steps for a speed value: twice it, rounded half away
// from zero, so 1 spawns and 0.5 only advances. Not a number gives 0.
int updateMode(const EValue& speed)
{
    if (!speed.isNumber())
        return 0;
    return roundToInt(static_cast<double>(speed.number) * 2.0);
}

} // namespace

HoParticlePools& ESceneElement::particlePools() const
{
    HoContent* content = scene != nullptr ? scene->content : nullptr;
    return content != nullptr ? content->particlePools() : HoParticlePools::shared();
}

void ESceneElement::loadParticleDefinition()
{
    if (!namesParticleDefinition(resourceName))
        return;
    Strova* engine = Strova::instance();
    if (engine == nullptr)
        return;
    if (particleSystem == nullptr) {
        // A file that cannot be read is reported by the cache and gives a
        // definition that never emits.
        const std::string path = HoParticleSystem::folder() + resourceName;
        particleSystem = engine->resources().getParticleSystem(path.c_str());
    }
    if (particleSystem == nullptr)
        return;
    hasParticles = true;
    if (particles == nullptr)
        particles = particlePools().obtainInstance(nullptr);
}

void ESceneElement::acquireParticleDefinition()
{
    if (particleSystem == nullptr || particleSystemHeld)
        return;
    if (Strova* engine = Strova::instance())
        engine->resources().acquire(particleSystem);
    particleSystem->acquireTextures();
    particleSystemHeld = true;
}

void ESceneElement::releaseParticleDefinition()
{
    if (particleSystem == nullptr || !particleSystemHeld)
        return;
    particleSystem->releaseTextures();
    if (Strova* engine = Strova::instance())
        engine->resources().release(particleSystem);
    particleSystemHeld = false;
}

void ESceneElement::recycleParticleEmitters()
{
    if (particles == nullptr && secondaryParticles == nullptr)
        return;
    HoParticlePools& pools = particlePools();
    pools.recycleInstance(particles);
    pools.recycleInstance(secondaryParticles);
    particles = nullptr;
    secondaryParticles = nullptr;
}

void ESceneElement::takeParticleEmitters(std::vector<HoParticleSystemInstance*>& into)
{
    for (HoKept<HoParticleSystemInstance>* emitter : {&particles, &secondaryParticles}) {
        if (*emitter != nullptr)
            into.push_back(*emitter);
        *emitter = nullptr;
    }
}

void ESceneElement::tickParticles()
{
    const bool settingUp = scene != nullptr && scene->settingUp;
    if (!visible || settingUp) {
        // Nothing shows while hidden: the live particles go back, and the
        // emitter carries on from where it was once the element shows again.
        // An emitter that a script gave another source keeps that source.
        if (particles != nullptr) {
            if (particles->owner == nullptr)
                particles->setOwner(this);
            particles->clear();
        }
        return;
    }

    HoParticlePools& pools = particlePools();
    if (particles != nullptr) {
        const bool activeNow = active.isNumber() && roundToInt(active.number) > 0;
        if (!particles->started) {
            particles->start(this, true, scene, this, 0.0f, 0.0f, worldDepth);
            // A spawning emitter shows a full cloud from its first frame.
            if (activeNow && speed.isNumber() && speed.number > 0.5f)
                particles->preEmit();
        }
    }
    // A loop hook may give the emitter back, or put another in its place,
    // during any of its updates.
    if (particles != nullptr) {
        if (active.isNumber() && active.number < 0.0f) {
            particles->clear();
            active.setNumber(0.0f);
        }
        const bool advancing = active.isNumber() && roundToInt(active.number) > 0;
        particles->update(advancing ? updateMode(speed) : HoParticleSystemInstance::kModeReset);
        if (particles != nullptr && !particles->running) {
            pools.recycleInstance(particles);
            particles = nullptr;
        }
    }

    if (secondaryParticles != nullptr) {
        // It spawns no more; its particles live out their lives and fade.
        secondaryParticles->update(HoParticleSystemInstance::kModeAdvance);
        if (secondaryParticles != nullptr && secondaryParticles->running) {
            secondaryParticles->alphaFactor = std::max(0.0f, secondaryParticles->alphaFactor - secondaryParticleFade);
        } else if (secondaryParticles != nullptr) {
            pools.recycleInstance(secondaryParticles);
            secondaryParticles = nullptr;
        }
    }
}
