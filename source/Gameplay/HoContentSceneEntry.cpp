// Entering a scene at once.
//
// This is the content's least way into its scenes until transitions run: a
// goto switches in the same call, with the same lifecycle steps a
// transition runs (leaving, leave, enter, entered).
#include "Gameplay/HoContent.h"

#include "Core/HoConfiguration.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneDraw.h"

#include <cstdio>

namespace {

// The hud leaves and enters with a main scene that has a bound "#no_hud"
// holding anything but a non-zero number.
bool hudFollows(const HoScene* scene)
{
    const EValue* noHud = scene != nullptr ? scene->noHud : nullptr;
    return noHud != nullptr && !(noHud->isNumber() && noHud->number != 0.0f);
}

} // namespace

HoScene* HoContent::startupScene() const
{
    HoConfiguration* settings = engine_ != nullptr ? engine_->gameConfig() : nullptr;
    const HoConfigurationValue* startup = settings != nullptr ? settings->find(lookupName("startup")) : nullptr;
    if (startup == nullptr || startup->text()[0] == 0) {
        HoMessages::report("Content: data/game.cfg names no start-up scene (startup=<scene>); no scene is entered.");
        return nullptr;
    }
    HoScene* scene = findScene(startup->text());
    if (scene == nullptr) {
        char message[320];
        std::snprintf(message, sizeof message,
                      "Content: the start-up scene \"%.200s\" of data/game.cfg does not exist; no scene is entered.",
                      startup->text());
        HoMessages::report(message);
    }
    return scene;
}

void HoContent::gotoScene(HoScene* target, ESceneElement*)
{
    // Leaving and entering run scripts' pending work at once; a goto they
    // make must not switch again halfway through this one.
    if (gotoRunning_)
        return;
    gotoRunning_ = true;
    if (target == nullptr)
        target = startupScene();

    if (HoScene* old = mainScene_) {
        old->onLeaving();
        if (hudScene_ != nullptr && hudFollows(old))
            hudScene_->onLeave();
        old->onLeave();
        // System scenes keep their resources for the whole content.
        if (old->isSystem)
            pauseSceneVideos(old);
        else
            old->unloadResources();
    }

    setMainScene(target);
    transitionTarget_ = nullptr;
    if (target != nullptr) {
        if (target->lazy && !target->loaded)
            target->load();
        if (!target->isSystem && !target->resourcesHeld)
            target->loadResources();
        resumeSceneVideos(target);
        if (hudScene_ != nullptr && hudFollows(target))
            hudScene_->onEnter();
        target->onEnter();
        target->onEntered();
    }
    transitionState_ = kTransitionIdle;
    transitionProgress_ = 1.0f;
    // The switch may have taken long: the next frame runs one tick, not the
    // time spent here.
    forcedTickCount_ = 1;
    addBlockingCount();
    gotoRunning_ = false;
}
