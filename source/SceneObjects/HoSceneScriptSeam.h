// HoSceneScriptSeam: how a script context reaches its scene: the scene's
// names, its script context, its value pool, its task-info records, its
// gameplay flag, its reference links and its list of closures.
//
// The engine installs one instance (HoScriptContextSeam::install) before any
// scene is made; the content and sounds keep the answers of the base class
// until the content and the sound cache answer for themselves.
#pragma once

#include "Script/HoScriptContextSeam.h"

class HoSceneScriptSeam : public HoScriptContextSeam {
public:
    // The local name, or the global name when global is set.
    const char* sceneName(HoScene* scene, bool global) override;
    HoScriptContext* sceneScript(HoScene* scene) override;
    EValue* newSceneValue(HoScene* scene) override;
    ETaskInfo* findTaskInfo(HoScene* scene, const char* name) override;
    bool isGameplayScene(HoScene* scene) override;
    // Deletes the scene's reference-link records.
    void clearReferenceLinks(HoScene* scene) override;
    void forgetClosure(HoScene* scene, HoScriptClosure* closure) override;
};
