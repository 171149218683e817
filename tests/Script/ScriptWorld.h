// A small world for script-context tests: a name table with the built-in
// vocabulary, a content, stand-in scenes and sounds answering through the
// context seam, and the script entities installed for values.
//
// Scenes and sounds are plain records here; HoScene and HoSound pointers to
// them are cast back, never dereferenced as those types.
#pragma once

#include "Core/EProducer.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Gameplay/HoContent.h"
#include "Script/ETaskInfo.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptContextSeam.h"
#include "Script/HoScriptEntities.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct FakeScene {
    const char* name = nullptr;
    const char* globalName = nullptr;
    bool gameplay = false;
    std::unique_ptr<HoScriptContext> script;
    EProducer<EValue> values;  // the scene's value pool
    int valuesTaken = 0;
    std::deque<ETaskInfo> taskInfos;
    int referenceLinkClears = 0;
    std::vector<HoScriptClosure*> forgottenClosures;

    HoScene* scene() { return reinterpret_cast<HoScene*>(this); }
};

struct FakeSound {
    int references = 0;
    bool loadedAtRuntime = false;

    HoSound* sound() { return reinterpret_cast<HoSound*>(this); }
};

class ScriptWorld : public HoScriptContextSeam {
public:
    ScriptWorld()
        : names_(), nameScope_((names_.registerBuiltinNames(), &names_)), seamScope_(this), entitiesScope_(&entities_),
          content(nullptr, internName("data/main"), internName("main"))
    {
    }

    // A scene with a script context of its own; the first one made with
    // global set is the content's global scene.
    FakeScene& addScene(const char* name, bool global = false)
    {
        FakeScene& scene = scenes.emplace_back();
        scene.name = internName(name);
        scene.globalName = internName((std::string("main:") + name).c_str());
        if (global)
            globalScene_ = &scene;
        scene.script = std::make_unique<HoScriptContext>(&content, scene.scene());
        return scene;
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
    HoScriptEntities entities_;
    EValueEntitiesScope entitiesScope_;
    FakeScene* globalScene_ = nullptr;

public:
    HoContent content;
    std::deque<FakeScene> scenes;
    bool engineLoadsSoundsAtRuntime = false;
};

// Collects the messages that reach the engine's message hook.
class MessageCatcher {
public:
    MessageCatcher() : scope_(&MessageCatcher::receive, this) {}
    std::vector<std::string> messages;

private:
    static void receive(const char* text, void* self, Strova*)
    {
        static_cast<MessageCatcher*>(self)->messages.emplace_back(text);
    }
    HoMessageHookScope scope_;
};
