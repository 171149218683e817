// HoSceneScriptSeam: how a script context reaches its scene and the scenes
// around it: the scene's names, kind, folder, parent, script context, value
// pool, task-info records, elements and groups, reference links and list of
// closures; and, through the content, the loaded scenes of its registry.
// Scene look-ups by name and the global scene come from the content
// (HoScriptContextSeam's own answers).
//
// The engine installs one instance (HoScriptContextSeam::install) before any
// scene is made. The engine settings and the profiles' variables come from
// the content, sounds from the engine's resource cache
// (HoSceneScriptSeamSounds.cpp).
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
    void rememberClosure(HoScene* scene, HoScriptClosure* closure) override;
    bool sceneScriptInfo(HoScene* scene, HoSceneScriptInfo& info) override;
    HoScene* parentScene(HoScene* scene) override;
    // Look-ups load a lazy scene first (HoScene::findElement, findGroup).
    ESceneElement* findElement(HoScene* scene, const char* name) override;
    ESceneGroup* findGroup(HoScene* scene, const char* name) override;
    HoInventoryItem* findInventoryItem(HoScene* scene, const char* name) override;
    void markGroupReferenced(ESceneGroup* group) override;
    void markSceneChanged(HoScene* scene) override;
    // The content lists its changed scenes for the autosave.
    void requestLazySave(HoContent* content) override;
    bool* sceneChangedFlag(HoScene* scene) override;
    EArray<HoScriptReferenceLink*>* referenceLinks(HoScene* scene) override;
    void recordProfileReference(HoScene* scene, const char* name, EValue* slot) override;
    const char* profileReferenceName(HoScene* scene, const EValue* slot) override;
    void prepareInteractiveScene(HoScene* scene) override;
    // A lazy scene that is not loaded; loading it loads its whole tree.
    bool needsLoading(HoScene* scene) override;
    void loadScene(HoScene* scene) override;
    // The content's scenes that are loaded (not lazy, or lazy and loaded),
    // in registry order.
    void loadedScenes(HoContent* content, std::vector<HoScene*>& scenes) override;
    // The engine's localization table, when an engine exists.
    bool hasLocalizedText(const char* key) override;
    bool lacksLocalizedText(const char* key) override;
    // The content's engine settings ("data/game.cfg").
    const HoConfigurationValue* gameSetting(HoContent* content, const char* key) override;
    // The variable of the content's profile slot, so a "#&" word compiled
    // while a profile is selected (a lazy load, a `goto_clean`) is bound at
    // once.
    HoScriptVariable* profileVariable(HoContent* content, int slot, const char* name) override;

    // Sounds, through the engine's resource cache; without an engine the
    // base class's answers (no sounds).
    bool soundsLoadAtRuntime() override;
    bool isLoadedAtRuntime(HoSound* sound) override;
    void setLoadedAtRuntime(HoSound* sound, bool loaded) override;
    bool isReferenced(HoSound* sound) override;
    void acquireSound(HoSound* sound) override;
    void releaseSound(HoSound* sound) override;
    HoSound* getSound(const char* path) override;
    HoSound* getSoundFor(const char* path, const char* askedBy) override;
    int soundVariantCount(HoSound* sound) override;
    HoSound* soundVariant(HoSound* sound, int index) override;
    int lastSoundVariant(HoSound* sound) override;
    void setLastSoundVariant(HoSound* sound, int index) override;
};
