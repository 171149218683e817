#include "SceneObjects/HoSceneScriptSeam.h"

#include "SceneObjects/HoScene.h"
#include "Script/ETaskInfo.h"

const char* HoSceneScriptSeam::sceneName(HoScene* scene, bool global)
{
    if (scene == nullptr)
        return nullptr;
    return global ? scene->name : scene->localName;
}

HoScriptContext* HoSceneScriptSeam::sceneScript(HoScene* scene) { return scene != nullptr ? scene->script : nullptr; }

EValue* HoSceneScriptSeam::newSceneValue(HoScene* scene)
{
    return scene != nullptr && scene->pools != nullptr ? scene->newValues(1) : nullptr;
}

ETaskInfo* HoSceneScriptSeam::findTaskInfo(HoScene* scene, const char* name)
{
    return scene != nullptr ? scene->tasks.find(name) : nullptr;
}

bool HoSceneScriptSeam::isGameplayScene(HoScene* scene) { return scene != nullptr && scene->isGameplay; }

void HoSceneScriptSeam::clearReferenceLinks(HoScene* scene)
{
    if (scene != nullptr)
        scene->referenceLinks.deleteAll();
}

void HoSceneScriptSeam::forgetClosure(HoScene* scene, HoScriptClosure* closure)
{
    if (scene != nullptr)
        scene->closures.remove(closure);
}
