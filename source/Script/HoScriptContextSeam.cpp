#include "Script/HoScriptContextSeam.h"

#include "Gameplay/HoContent.h"

#include <atomic>

namespace {

HoScriptContextSeam gKnowsNothing;
std::atomic<HoScriptContextSeam*> gInstalled{nullptr};

} // namespace

const char* HoScriptContextSeam::sceneName(HoScene*, bool) { return nullptr; }
HoScriptContext* HoScriptContextSeam::sceneScript(HoScene*) { return nullptr; }
EValue* HoScriptContextSeam::newSceneValue(HoScene*) { return nullptr; }
ETaskInfo* HoScriptContextSeam::findTaskInfo(HoScene*, const char*) { return nullptr; }
bool HoScriptContextSeam::isGameplayScene(HoScene*) { return false; }
void HoScriptContextSeam::clearReferenceLinks(HoScene*) {}
void HoScriptContextSeam::forgetClosure(HoScene*, HoScriptClosure*) {}

HoScene* HoScriptContextSeam::findScene(HoContent* content, const char* name)
{
    return content != nullptr ? content->findScene(name) : nullptr;
}

HoScene* HoScriptContextSeam::globalScene(HoContent* content)
{
    return content != nullptr ? content->globalScene() : nullptr;
}

bool HoScriptContextSeam::soundsLoadAtRuntime() { return false; }
bool HoScriptContextSeam::isLoadedAtRuntime(HoSound*) { return false; }
void HoScriptContextSeam::setLoadedAtRuntime(HoSound*, bool) {}
bool HoScriptContextSeam::isReferenced(HoSound*) { return false; }
void HoScriptContextSeam::acquireSound(HoSound*) {}
void HoScriptContextSeam::releaseSound(HoSound*) {}

HoScriptContextSeam& HoScriptContextSeam::current()
{
    HoScriptContextSeam* installed = gInstalled.load(std::memory_order_acquire);
    return installed ? *installed : gKnowsNothing;
}

HoScriptContextSeam* HoScriptContextSeam::install(HoScriptContextSeam* seam)
{
    return gInstalled.exchange(seam, std::memory_order_acq_rel);
}
