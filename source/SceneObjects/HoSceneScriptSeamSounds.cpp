// The sound answers of the engine's script seam: sounds named by scripts are
// records of the engine's resource cache.
#include "SceneObjects/HoSceneScriptSeam.h"

#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Game/Strova.h"

namespace {

HoResourceManager* cache()
{
    Strova* engine = Strova::instance();
    return engine != nullptr ? &engine->resources() : nullptr;
}

} // namespace

bool HoSceneScriptSeam::soundsLoadAtRuntime()
{
    HoResourceManager* resources = cache();
    return resources != nullptr && resources->runtimeSoundLoading();
}

// Loaded for a script at run time is the sound's release mark: the cache
// gives such a sound back once it has stopped.
bool HoSceneScriptSeam::isLoadedAtRuntime(HoSound* sound) { return sound != nullptr && sound->releaseMark(); }

void HoSceneScriptSeam::setLoadedAtRuntime(HoSound* sound, bool loaded)
{
    if (sound != nullptr)
        sound->setReleaseMark(loaded);
}

bool HoSceneScriptSeam::isReferenced(HoSound* sound) { return sound != nullptr && sound->refCount() > 0; }

void HoSceneScriptSeam::acquireSound(HoSound* sound)
{
    if (HoResourceManager* resources = cache())
        resources->acquire(sound);
}

void HoSceneScriptSeam::releaseSound(HoSound* sound)
{
    if (HoResourceManager* resources = cache())
        resources->release(sound);
}

HoSound* HoSceneScriptSeam::getSound(const char* path) { return getSoundFor(path, nullptr); }

HoSound* HoSceneScriptSeam::getSoundFor(const char* path, const char* askedBy)
{
    HoResourceManager* resources = cache();
    return resources != nullptr && path != nullptr ? resources->getSound(path, false, askedBy) : nullptr;
}

int HoSceneScriptSeam::soundVariantCount(HoSound* sound) { return sound != nullptr ? sound->variants().count : 0; }

HoSound* HoSceneScriptSeam::soundVariant(HoSound* sound, int index)
{
    if (sound == nullptr || index < 0 || index >= sound->variants().count)
        return nullptr;
    return sound->variants().at(index);
}

int HoSceneScriptSeam::lastSoundVariant(HoSound* sound) { return sound != nullptr ? sound->lastVariant : -1; }

void HoSceneScriptSeam::setLastSoundVariant(HoSound* sound, int index)
{
    if (sound != nullptr)
        sound->lastVariant = index;
}
