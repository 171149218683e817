/*
 * Gives the answers a script context works with when its surroundings offer nothing: most look-ups
 * yield null, yes-or-no questions yield false, and notifications are dropped. A few members do
 * real work instead: scene look-ups are passed to the content, and script text is read through
 * KResource. One shared instance of these defaults is available, while the seam in use is held in
 * an atomic pointer that is swapped as a whole.
 */
#include "Script/HoScriptContextSeam.h"

#include "Gameplay/HoContent.h"
#include "Kit/Base/KResource.h"
#include "Script/EValueResolver.h"

#include <atomic>
#include <cstdint>

// Constant-initialised to null, so it can be read even while other static objects are still being
// constructed.
std::atomic<HoScriptContextSeam*> HoScriptContextSeam::installed_{nullptr};

const char* HoScriptContextSeam::sceneName(HoScene*, bool) { return nullptr; }
HoScriptContext* HoScriptContextSeam::sceneScript(HoScene*) { return nullptr; }
EValue* HoScriptContextSeam::newSceneValue(HoScene*) { return nullptr; }
ETaskInfo* HoScriptContextSeam::findTaskInfo(HoScene*, const char*) { return nullptr; }
bool HoScriptContextSeam::isGameplayScene(HoScene*) { return false; }
bool HoScriptContextSeam::hasLocalizedText(const char*) { return false; }
// Not the negation of hasLocalizedText: both answer false here, so false from one must not be read
// as true from the other.
bool HoScriptContextSeam::lacksLocalizedText(const char*) { return false; }
void HoScriptContextSeam::clearReferenceLinks(HoScene*) {}
void HoScriptContextSeam::forgetClosure(HoScene*, HoScriptClosure*) {}
void HoScriptContextSeam::rememberClosure(HoScene*, HoScriptClosure*) {}
bool HoScriptContextSeam::sceneScriptInfo(HoScene*, HoSceneScriptInfo&) { return false; }
HoScene* HoScriptContextSeam::parentScene(HoScene*) { return nullptr; }
ESceneElement* HoScriptContextSeam::findElement(HoScene*, const char*) { return nullptr; }
ESceneGroup* HoScriptContextSeam::findGroup(HoScene*, const char*) { return nullptr; }
HoInventoryItem* HoScriptContextSeam::findInventoryItem(HoScene*, const char*) { return nullptr; }
void HoScriptContextSeam::markGroupReferenced(ESceneGroup*) {}
void HoScriptContextSeam::markSceneChanged(HoScene*) {}
// With null the context has no flag to keep, so each of its change marks goes through the seam
// instead of the inline shortcut.
bool* HoScriptContextSeam::sceneChangedFlag(HoScene*) { return nullptr; }
EArray<HoScriptReferenceLink*>* HoScriptContextSeam::referenceLinks(HoScene*) { return nullptr; }
void HoScriptContextSeam::recordProfileReference(HoScene*, const char*, EValue*) {}
const char* HoScriptContextSeam::profileReferenceName(HoScene*, const EValue*) { return nullptr; }
void HoScriptContextSeam::prepareInteractiveScene(HoScene*) {}
bool HoScriptContextSeam::needsLoading(HoScene*) { return false; }
void HoScriptContextSeam::loadScene(HoScene*) {}

HoScene* HoScriptContextSeam::findScene(HoContent* content, const char* name)
{
    return content != nullptr ? content->findScene(name) : nullptr;
}

HoScene* HoScriptContextSeam::globalScene(HoContent* content)
{
    return content != nullptr ? content->globalScene() : nullptr;
}

// The vector is left as passed in, so entries already there stay.
void HoScriptContextSeam::loadedScenes(HoContent*, std::vector<HoScene*>&) {}
const HoConfigurationValue* HoScriptContextSeam::gameSetting(HoContent*, const char*) { return nullptr; }
HoScriptVariable* HoScriptContextSeam::profileVariable(HoContent*, int, const char*) { return nullptr; }
void HoScriptContextSeam::requestLazySave(HoContent*) {}

bool HoScriptContextSeam::readScriptFile(const char* path, std::string& text)
{
    std::vector<uint8_t> data;
    // The null test must come first, as it short-circuits the read; on either failure text keeps
    // its former content.
    if (path == nullptr || !KResource::loadWholeFile(path, data))
        return false;
    text.assign(data.begin(), data.end());
    return true;
}

bool HoScriptContextSeam::soundsLoadAtRuntime() { return false; }
bool HoScriptContextSeam::isLoadedAtRuntime(HoSound*) { return false; }
void HoScriptContextSeam::setLoadedAtRuntime(HoSound*, bool) {}
bool HoScriptContextSeam::isReferenced(HoSound*) { return false; }
void HoScriptContextSeam::acquireSound(HoSound*) {}
void HoScriptContextSeam::releaseSound(HoSound*) {}
HoSound* HoScriptContextSeam::getSound(const char*) { return nullptr; }
HoSound* HoScriptContextSeam::getSoundFor(const char* path, const char*) { return getSound(path); }
int HoScriptContextSeam::soundVariantCount(HoSound*) { return 0; }
HoSound* HoScriptContextSeam::soundVariant(HoSound*, int) { return nullptr; }
// With no variants to name, -1 cannot be mistaken for index 0.
int HoScriptContextSeam::lastSoundVariant(HoSound*) { return -1; }
void HoScriptContextSeam::setLastSoundVariant(HoSound*, int) {}

HoScriptContextSeam& HoScriptContextSeam::knowsNothing()
{
    // Built on the first call and shared by all later ones; the language makes that first
    // construction thread-safe.
    static HoScriptContextSeam seam;
    return seam;
}

HoScriptContextSeam* HoScriptContextSeam::install(HoScriptContextSeam* seam)
{
    // Scenes answer for their scripts through the seam: what a kept
    // scene::object look-up found may no longer be theirs.
    EValueResolver::forgetCachedLookups();
    // The previous seam is returned, not deleted, so the caller can put it back later.
    return installed_.exchange(seam, std::memory_order_acq_rel);
}
