// HoScriptContextSeam: what a script context needs of its scene, the content
// and the sound resources.
//
// A script context belongs to a scene and reads a few things of it (its name,
// its value pool, its task-info records, its flags), asks the content for
// scenes by name, and acquires sounds from the resource cache. Those classes
// answer here, behind one interface, so the script system builds and is
// tested on its own. The engine installs one implementation before any
// script runs; until then (and in tests that install none) the default knows
// nothing: no names, no scenes, no pools, no records, and sounds are only
// listed by the context that acquires them.
//
// The installed pointer is atomic; the implementation must suit the threads
// that build and run scripts (the main thread and the content-switch thread).
#pragma once

#include "Script/EValue.h"

class HoContent;
class HoScene;
class HoSound;
class HoScriptClosure;
class HoScriptContext;
struct ETaskInfo;

class HoScriptContextSeam {
public:
    virtual ~HoScriptContextSeam() = default;

    // Scenes.
    // The scene's name: its plain name for messages and text forms, its
    // global name (unique in the content) for saves when global is set.
    virtual const char* sceneName(HoScene* scene, bool global);
    // The scene's current script context, or null.
    virtual HoScriptContext* sceneScript(HoScene* scene);
    // A new none value from the scene's value pool, or null when the scene
    // has none (the context then uses a pool of its own).
    virtual EValue* newSceneValue(HoScene* scene);
    // The scene's task-info record named name (interned), or null.
    virtual ETaskInfo* findTaskInfo(HoScene* scene, const char* name);
    // True for a gameplay scene (tasks changed there are saved).
    virtual bool isGameplayScene(HoScene* scene);
    // Empties the scene's list of reference links (a new context starts).
    virtual void clearReferenceLinks(HoScene* scene);
    // Takes closure out of the scene's list of closures of its tasks.
    virtual void forgetClosure(HoScene* scene, HoScriptClosure* closure);

    // The content.
    // The content's scene whose global name is name, or null.
    virtual HoScene* findScene(HoContent* content, const char* name);
    // The content's global scene (the game script), or null.
    virtual HoScene* globalScene(HoContent* content);

    // Sounds.
    // True when the engine loads sounds when they play rather than with
    // their scene.
    virtual bool soundsLoadAtRuntime();
    // The sound's loaded-at-run-time mark, and whether it still has references.
    virtual bool isLoadedAtRuntime(HoSound* sound);
    virtual void setLoadedAtRuntime(HoSound* sound, bool loaded);
    virtual bool isReferenced(HoSound* sound);
    // One more reference from the resource cache (loading it at the first).
    virtual void acquireSound(HoSound* sound);
    // One reference less (never below 0); at 0 the sound is unloaded and
    // stops playing.
    virtual void releaseSound(HoSound* sound);

    // The installed implementation, or the default one that knows nothing.
    static HoScriptContextSeam& current();
    // Installs seam (null restores the default) and returns the previous
    // installation (null when it was the default).
    static HoScriptContextSeam* install(HoScriptContextSeam* seam);
};

// Installs a seam for a scope (tests) and restores the previous one.
class HoScriptContextSeamScope {
public:
    explicit HoScriptContextSeamScope(HoScriptContextSeam* seam) : previous_(HoScriptContextSeam::install(seam)) {}
    ~HoScriptContextSeamScope() { HoScriptContextSeam::install(previous_); }
    HoScriptContextSeamScope(const HoScriptContextSeamScope&) = delete;
    HoScriptContextSeamScope& operator=(const HoScriptContextSeamScope&) = delete;

private:
    HoScriptContextSeam* previous_;
};
