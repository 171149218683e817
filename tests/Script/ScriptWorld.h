// A small world for script tests: a name table with the built-in
// vocabulary and the main command table, a content, stand-in scenes with
// elements, script files held in memory, settings, profiles and sounds, all
// answering through the context seam, and the script entities installed for
// values.
//
// Scenes, elements and sounds are plain records here; HoScene, ESceneElement
// and HoSound pointers to them are cast back, never dereferenced as those
// types.
#pragma once

#include "Core/EProducer.h"
#include "Core/HoConfiguration.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Script/ETaskInfo.h"
#include "Script/HoCommandTable.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"
#include "Script/HoScriptEntities.h"
#include "Script/HoScriptReferenceLink.h"
#include "Support/FixtureTickContent.h"
#include "Support/MessageCatcher.h"

#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct FakeScene;

// Listed alive while it lives, as an element is: tasks keep references to
// their elements.
struct FakeElement {
    FakeElement() { liveobjects::made(this, sizeof(FakeElement)); }
    ~FakeElement()
    {
        liveobjects::freed(this);
        keptrefs::released(this, sizeof(FakeElement));
    }
    FakeElement(const FakeElement&) = delete;
    FakeElement& operator=(const FakeElement&) = delete;

    const char* name = nullptr;
    FakeScene* scene = nullptr;
    EValue own;  // vtElement, this element

    ESceneElement* element() { return reinterpret_cast<ESceneElement*>(this); }
};

struct FakeScene {
    const char* name = nullptr;
    const char* globalName = nullptr;
    bool gameplay = false;
    HoSceneScriptInfo info;  // folder, local name and kind
    FakeScene* parent = nullptr;
    bool loaded = true;
    std::unique_ptr<HoScriptContext> script;
    EProducer<EValue> values;  // the scene's value pool
    int valuesTaken = 0;
    std::deque<ETaskInfo> taskInfos;
    int referenceLinkClears = 0;
    std::vector<HoScriptClosure*> forgottenClosures;
    std::vector<HoScriptClosure*> rememberedClosures;
    std::deque<FakeElement> elements;
    EArray<HoScriptReferenceLink*> referenceLinks;
    std::vector<std::pair<const char*, EValue*>> profileReferences;
    int changes = 0;  // changed-for-saving marks

    ~FakeScene() { referenceLinks.deleteAll(); }
    HoScene* scene() { return reinterpret_cast<HoScene*>(this); }

    // An element of this scene, with the variable "$<name>" the scene file
    // would make for it.
    ESceneElement* addElement(const char* elementName)
    {
        FakeElement& element = elements.emplace_back();
        element.name = internName(elementName);
        element.scene = this;
        element.own.setElement(element.element());
        if (script) {
            HoScriptVariable* variable = script->getVariable((std::string("$") + elementName).c_str());
            variable->value->setElement(element.element());
            variable->saved = false;
        }
        return element.element();
    }
    FakeElement* findElement(const char* elementName)
    {
        for (FakeElement& element : elements) {
            if (std::strcmp(element.name, elementName) == 0)
                return &element;
        }
        return nullptr;
    }
};

struct FakeSound {
    int references = 0;
    bool loadedAtRuntime = false;
    std::string path;
    std::vector<FakeSound*> variants;
    int lastVariant = -1;

    HoSound* sound() { return reinterpret_cast<HoSound*>(this); }
};

// The script entities, answering for the stand-in elements as well.
class TestEntities : public HoScriptEntities {
public:
    static FakeElement* fake(const EValue& value) { return static_cast<FakeElement*>(value.pointer); }

    EValueNames namesOf(const EValue& reference, bool globalSceneName) override
    {
        if (reference.type != vtElement)
            return HoScriptEntities::namesOf(reference, globalSceneName);
        FakeElement* element = fake(reference);
        if (element == nullptr)
            return {};
        return {globalSceneName ? element->scene->globalName : element->scene->name, element->name};
    }
    void* findReference(HoContent* content, EValueType type, const char* scene, const char* name) override
    {
        if (type != vtElement)
            return HoScriptEntities::findReference(content, type, scene, name);
        for (FakeScene* candidate : *scenes) {
            if (scene != nullptr && std::strcmp(candidate->globalName, scene) == 0)
                return candidate->findElement(name) ? candidate->findElement(name)->element() : nullptr;
        }
        return nullptr;
    }
    EValue* findSceneObject(HoScene* scene, const char* name, EValueType targetType) override
    {
        if (targetType != vtElement)
            return HoScriptEntities::findSceneObject(scene, name, targetType);
        FakeElement* element = reinterpret_cast<FakeScene*>(scene)->findElement(name);
        return element != nullptr ? &element->own : nullptr;
    }

    std::vector<FakeScene*>* scenes = nullptr;
};

class ScriptWorld : public HoScriptContextSeam {
public:
    ScriptWorld()
        : names_(), nameScope_((names_.registerBuiltinNames(), &names_)), seamScope_(this), entitiesScope_(&entities_),
          content(nullptr, internName("data/main"), internName("main"))
    {
        registerMainCommandTable();
        entities_.scenes = &sceneOrder_;
        content.liveScripts = [this](std::vector<HoScriptContext*>& live) {
            if (globalScene_ != nullptr)
                live.push_back(globalScene_->script.get());
            for (FakeScene* scene : sceneOrder_) {
                if (scene != globalScene_ && scene->loaded)
                    live.push_back(scene->script.get());
            }
        };
        content.gameScript = [this] { return globalScene_ != nullptr ? globalScene_->script.get() : nullptr; };
    }
    ~ScriptWorld() override
    {
        // The content, which outlives the contexts here, lets go of the task
        // and block it was running.
        content.setCurrentTask(nullptr);
        content.setCurrentSpecialBlock(nullptr);
        // Contexts go before the scenes they tell about their closures.
        for (FakeScene& scene : scenes)
            scene.script.reset();
    }

    // A scene with a script context of its own; the first one made with
    // global set is the content's global scene.
    FakeScene& addScene(const char* name, bool global = false)
    {
        FakeScene& scene = scenes.emplace_back();
        scene.name = internName(name);
        scene.globalName = scene.name;  // a root scene's global name is its own name
        scene.info.folder = internName("data/scenes");
        scene.info.localName = scene.name;
        if (global)
            globalScene_ = &scene;
        sceneOrder_.push_back(&scene);
        scene.script = std::make_unique<HoScriptContext>(&content, scene.scene());
        return scene;
    }

    // Gives the scene a fresh, empty script context (as clearing a scene does).
    void renewScript(FakeScene& scene) { scene.script = std::make_unique<HoScriptContext>(&content, scene.scene()); }

    // Parses text as the scene's script, then compiles and initialises it.
    HoScriptContext& load(FakeScene& scene, const char* text)
    {
        HoScriptContext& script = *scene.script;
        if (script.topBlock == nullptr)
            script.topBlock = script.newBlock(false);
        script.parseScriptText(text, script.topBlock, scene.name, false);
        script.compile();
        script.runInitialization();
        return script;
    }

    // One tick of the content with every scene's scripts live (the global
    // scene first, then in order of making); the click a test set is
    // taken by that tick only.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            content.tick();
            content.setClickedElement(nullptr);
            // The end of a frame: the lifetime check, then the limbo goes.
            content.endFrame();
        }
    }

    // The value of a variable of a scene's script (made when missing).
    EValue& value(FakeScene& scene, const char* name) { return *scene.script->getVariable(name)->value; }

    // Sets the scene's variable to a new array of the values of the scene's
    // variables named, in order (such as "$gem_a" for an element).
    void setArrayOf(FakeScene& scene, const char* name, std::initializer_list<const char*> variables)
    {
        EValueArray* array = scene.script->arrayPool.alloc(1);
        for (const char* variable : variables) {
            EValue* slot = scene.script->newSceneValue();
            *slot = value(scene, variable);
            array->add(slot);
        }
        value(scene, name).setArray(array);
    }

    FakeSound* addSound(const char* path)
    {
        FakeSound& sound = soundRecords.emplace_back();
        sound.path = path;
        return &sound;
    }
    static FakeScene* fake(HoScene* scene) { return reinterpret_cast<FakeScene*>(scene); }
    static FakeSound* fake(HoSound* sound) { return reinterpret_cast<FakeSound*>(sound); }

    // The seam.
    const char* sceneName(HoScene* scene, bool global) override
    {
        return scene ? (global ? fake(scene)->globalName : fake(scene)->name) : nullptr;
    }
    HoScriptContext* sceneScript(HoScene* scene) override { return scene ? fake(scene)->script.get() : nullptr; }
    EValue* newSceneValue(HoScene* scene) override
    {
        if (scene == nullptr)
            return nullptr;
        ++fake(scene)->valuesTaken;
        return fake(scene)->values.alloc(1);
    }
    ETaskInfo* findTaskInfo(HoScene* scene, const char* name) override
    {
        for (ETaskInfo& info : fake(scene)->taskInfos) {
            if (info.name == name)
                return &info;
        }
        return nullptr;
    }
    bool isGameplayScene(HoScene* scene) override { return scene && fake(scene)->gameplay; }
    void clearReferenceLinks(HoScene* scene) override
    {
        if (scene)
            ++fake(scene)->referenceLinkClears;
    }
    void forgetClosure(HoScene* scene, HoScriptClosure* closure) override
    {
        if (scene)
            fake(scene)->forgottenClosures.push_back(closure);
    }
    HoScene* findScene(HoContent*, const char* name) override
    {
        for (FakeScene& scene : scenes) {
            if (std::strcmp(scene.globalName, name) == 0)
                return scene.scene();
        }
        return nullptr;
    }
    HoScene* globalScene(HoContent*) override { return globalScene_ ? globalScene_->scene() : nullptr; }
    void loadedScenes(HoContent*, std::vector<HoScene*>& list) override
    {
        for (FakeScene* scene : sceneOrder_) {
            if (scene->loaded)
                list.push_back(scene->scene());
        }
    }
    void rememberClosure(HoScene* scene, HoScriptClosure* closure) override
    {
        fake(scene)->rememberedClosures.push_back(closure);
    }
    bool sceneScriptInfo(HoScene* scene, HoSceneScriptInfo& info) override
    {
        if (scene == nullptr)
            return false;
        info = fake(scene)->info;
        return true;
    }
    HoScene* parentScene(HoScene* scene) override
    {
        return scene && fake(scene)->parent ? fake(scene)->parent->scene() : nullptr;
    }
    ESceneElement* findElement(HoScene* scene, const char* name) override
    {
        FakeElement* element = fake(scene)->findElement(name);
        return element ? element->element() : nullptr;
    }
    void markSceneChanged(HoScene* scene) override
    {
        if (scene)
            ++fake(scene)->changes;
    }
    EArray<HoScriptReferenceLink*>* referenceLinks(HoScene* scene) override
    {
        return scene ? &fake(scene)->referenceLinks : nullptr;
    }
    void recordProfileReference(HoScene* scene, const char* name, EValue* slot) override
    {
        fake(scene)->profileReferences.emplace_back(name, slot);
    }
    bool needsLoading(HoScene* scene) override { return scene && !fake(scene)->loaded; }
    void loadScene(HoScene* scene) override
    {
        if (onLoadScene)
            onLoadScene(*fake(scene));
    }
    const HoConfigurationValue* gameSetting(HoContent*, const char* key) override { return settings.find(lookupName(key)); }
    HoScriptVariable* profileVariable(HoContent*, int slot, const char* name) override
    {
        if (slot < 1 || slot > 10)
            return nullptr;
        auto& variables = profiles[slot];
        for (auto& [variableName, variable] : variables) {
            if (variableName == name)
                return variable;
        }
        HoScriptVariable* variable = profileVariables.alloc(1);
        variable->name = name;
        variable->value = profileValues.alloc(1);
        variables.emplace_back(name, variable);
        return variable;
    }
    void requestLazySave(HoContent*) override { ++lazySaveRequests; }
    bool readScriptFile(const char* path, std::string& text) override
    {
        filesRead.emplace_back(path);
        auto file = files.find(path);
        if (file == files.end())
            return false;
        text = file->second;
        return true;
    }
    HoSound* getSound(const char* path) override
    {
        for (FakeSound& sound : soundRecords) {
            if (sound.path == path)
                return sound.sound();
        }
        return addSound(path)->sound();
    }
    int soundVariantCount(HoSound* sound) override { return static_cast<int>(fake(sound)->variants.size()); }
    HoSound* soundVariant(HoSound* sound, int index) override { return fake(sound)->variants.at(index)->sound(); }
    int lastSoundVariant(HoSound* sound) override { return fake(sound)->lastVariant; }
    void setLastSoundVariant(HoSound* sound, int index) override { fake(sound)->lastVariant = index; }

    bool soundsLoadAtRuntime() override { return engineLoadsSoundsAtRuntime; }
    bool isLoadedAtRuntime(HoSound* sound) override { return fake(sound)->loadedAtRuntime; }
    void setLoadedAtRuntime(HoSound* sound, bool loaded) override { fake(sound)->loadedAtRuntime = loaded; }
    bool isReferenced(HoSound* sound) override { return fake(sound)->references > 0; }
    void acquireSound(HoSound* sound) override { ++fake(sound)->references; }
    void releaseSound(HoSound* sound) override
    {
        if (fake(sound)->references > 0)
            --fake(sound)->references;
    }

private:
    HoNameTable names_;
    HoNameTableScope nameScope_;
    HoScriptContextSeamScope seamScope_;
    TestEntities entities_;
    EValueEntitiesScope entitiesScope_;
    FakeScene* globalScene_ = nullptr;
    std::vector<FakeScene*> sceneOrder_;

public:
    FixtureTickContent<> content;
    std::deque<FakeScene> scenes;
    bool engineLoadsSoundsAtRuntime = false;
    std::map<std::string, std::string> files;  // script files by path
    std::vector<std::string> filesRead;        // every path asked for, in order
    HoConfiguration settings;                  // "data/game.cfg"
    std::map<int, std::vector<std::pair<const char*, HoScriptVariable*>>> profiles;
    EProducer<HoScriptVariable> profileVariables;
    EProducer<EValue> profileValues;
    std::deque<FakeSound> soundRecords;
    std::function<void(FakeScene&)> onLoadScene;
    int lazySaveRequests = 0;
};

