// The content's particle pools and its free-standing emitters.
#include "Gameplay/HoContent.h"

#include "SceneObjects/HoParticle.h"
#include "SceneObjects/HoParticleBatch.h"
#include "SceneObjects/HoParticleSystemInstance.h"

HoParticlePools& HoContent::particlePools()
{
    if (!particlePools_) {
        // The deleter lives here, where the pools are a complete type.
        particlePools_ = {new HoParticlePools(), [](HoParticlePools* pools) { delete pools; }};
    }
    return *particlePools_;
}

HoParticleSystemInstance* HoContent::startFreeParticles(HoParticleSystem* definition, ESceneElement* owner,
                                                        HoScene* scene, ESceneElement* placement, float x, float y,
                                                        bool looping)
{
    HoParticleSystemInstance* instance = particlePools().obtainInstance(definition);
    instance->start(owner, looping, scene, placement, x, y, -1.0f);
    freeParticles_.add(instance);
    return instance;
}

void HoContent::updateFreeParticles(int mode)
{
    for (int i = 0; i < freeParticles_.count; ++i)
        freeParticles_.items[i]->update(mode);
}

void HoContent::renderSceneParticles(HoScene* scene)
{
    for (int i = freeParticles_.count - 1; i >= 0; --i) {
        HoParticleSystemInstance* instance = freeParticles_.items[i];
        if (instance->scene == scene && instance->depth == -1.0f)
            instance->render(1.0f, false);
    }
    HoParticleBatch::flush();
}

void HoContent::stopElementParticles(ESceneElement* element)
{
    for (int i = freeParticles_.count - 1; i >= 0; --i) {
        HoParticleSystemInstance* instance = freeParticles_.items[i];
        if (instance->owner == element) {
            freeParticles_.takeAt(i);
            particlePools().recycleInstance(instance);
        }
    }
}

void HoContent::recycleFinishedParticles()
{
    for (int i = freeParticles_.count - 1; i >= 0; --i) {
        HoParticleSystemInstance* instance = freeParticles_.items[i];
        if (!instance->running) {
            freeParticles_.takeAt(i);
            particlePools().recycleInstance(instance);
        }
    }
}
