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

#include "Core/EArray.h"
#include "Script/EValue.h"

#include <atomic>
#include <string>
#include <vector>

class HoContent;
class HoScene;
class HoSound;
class HoScriptClosure;
class HoScriptContext;
class ESceneElement;
class ESceneGroup;
class HoInventoryItem;
class HoScriptVariable;
struct ETaskInfo;
struct HoConfigurationValue;
struct HoScriptReferenceLink;

// What loading a scene's scripts needs to know of the scene: where its own
// script lies and which common scripts its kind takes.
struct HoSceneScriptInfo {
    const char* folder = nullptr;     // folder of the scene's files
    const char* localName = nullptr;  // the scene's own name
    bool gameplay = false;
    bool zoomZone = false;
    bool miniGame = false;
    bool hiddenObject = false;
    bool interactiveHiddenObject = false;
    bool keyHiddenObject = false;
    bool dialogue = false;
};

class HoScriptContextSeam {
public:
    virtual ~HoScriptContextSeam() = default;

    // Scenes.
    // The scene's name: its plain name for text forms, its global name
    // (unique in the content) for messages and saves when global is set.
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
    // Enters closure in the scene's list of closures of its tasks (lazy
    // loading: the scene runs them when it is unloaded).
    virtual void rememberClosure(HoScene* scene, HoScriptClosure* closure);
    // The scene's folder, local name and kind; false when unknown.
    virtual bool sceneScriptInfo(HoScene* scene, HoSceneScriptInfo& info);
    // The scene's parent scene, or null at the root.
    virtual HoScene* parentScene(HoScene* scene);
    // The scene's element or group of that name (a registered scene that is
    // not loaded is loaded first), or null.
    virtual ESceneElement* findElement(HoScene* scene, const char* name);
    virtual ESceneGroup* findGroup(HoScene* scene, const char* name);
    // The inventory item of that name as the scene sees it, or null.
    virtual HoInventoryItem* findInventoryItem(HoScene* scene, const char* name);
    // Marks every member of the group referenced (it stays loaded).
    virtual void markGroupReferenced(ESceneGroup* group);
    // Sets the scene's changed-for-saving flag.
    virtual void markSceneChanged(HoScene* scene);
    // The scene's changed-for-saving flag itself, which arithmetic sets
    // directly (it marks on every run); null (the default) has every mark go
    // through markSceneChanged.
    virtual bool* sceneChangedFlag(HoScene* scene);
    // The scene's list of pending links to functions of an unloaded scene
    // tree (records made with new, owned by the list), or null.
    virtual EArray<HoScriptReferenceLink*>* referenceLinks(HoScene* scene);
    // Records that slot holds the profile variable name ("#&..."), so that
    // selecting another profile rebinds it.
    virtual void recordProfileReference(HoScene* scene, const char* name, EValue* slot);
    // The profile variable name slot was recorded for in the scene, or null.
    virtual const char* profileReferenceName(HoScene* scene, const EValue* slot);
    // The per-tick preparation an interactive hidden-object scene runs once
    // after its scripts are initialised.
    virtual void prepareInteractiveScene(HoScene* scene);
    // Lazy loading: whether the scene waits to be loaded on first use, and
    // loading it (with its whole tree; relinks function references).
    virtual bool needsLoading(HoScene* scene);
    virtual void loadScene(HoScene* scene);

    // Whether the string table holds a text under key (interned).
    virtual bool hasLocalizedText(const char* key);
    // Whether there is a string table to ask and it holds no text under key:
    // a text key the HUD would show as nothing.
    virtual bool lacksLocalizedText(const char* key);

    // The content.
    // The content's scene whose global name is name, or null.
    virtual HoScene* findScene(HoContent* content, const char* name);
    // The content's global scene (the game script), or null.
    virtual HoScene* globalScene(HoContent* content);
    // Every loaded scene of the content, in registry order.
    virtual void loadedScenes(HoContent* content, std::vector<HoScene*>& scenes);
    // The value of key in the engine's settings ("data/game.cfg"), or null.
    virtual const HoConfigurationValue* gameSetting(HoContent* content, const char* key);
    // The persistent variable name of profile slot (1 to 10), found or made;
    // null for a slot that does not exist.
    virtual HoScriptVariable* profileVariable(HoContent* content, int slot, const char* name);
    // Asks for the scenes changed since the last save to be saved once the
    // content is idle (lazy loading).
    virtual void requestLazySave(HoContent* content);

    // Files.
    // Reads a script file whole (archives first, then the data folder);
    // false when it cannot be read.
    virtual bool readScriptFile(const char* path, std::string& text);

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
    // The sound of a resource path (flag characters allowed), found or made
    // in the resource cache without loading it; null without a cache.
    virtual HoSound* getSound(const char* path);
    // The same for a script's command: askedBy ("script forest, line 12")
    // is named in the message of a sound whose file is missing.
    virtual HoSound* getSoundFor(const char* path, const char* askedBy);
    // The numbered variants of a composite sound (0 for a plain sound).
    virtual int soundVariantCount(HoSound* sound);
    virtual HoSound* soundVariant(HoSound* sound, int index);
    // The variant index chosen last time for the sound (-1 before the first).
    virtual int lastSoundVariant(HoSound* sound);
    virtual void setLastSoundVariant(HoSound* sound, int index);

    // The installed implementation, or the default one that knows nothing.
    // Inline: commands ask for it on every run.
    static HoScriptContextSeam& current()
    {
        HoScriptContextSeam* installed = installed_.load(std::memory_order_acquire);
        return installed != nullptr ? *installed : knowsNothing();
    }
    // Installs seam (null restores the default) and returns the previous
    // installation (null when it was the default).
    static HoScriptContextSeam* install(HoScriptContextSeam* seam);

private:
    static HoScriptContextSeam& knowsNothing();
    static std::atomic<HoScriptContextSeam*> installed_;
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
