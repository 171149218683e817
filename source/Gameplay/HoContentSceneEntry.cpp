// The start-up scene, and the frame drawn plainly: the main scene, then the
// hud over it (no fade layer, overlays, pointer or tooltip yet).
#include "Gameplay/HoContent.h"

#include "Core/HoConfiguration.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoTextureBatch.h"
#include "Game/Strova.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneDraw.h"

#include <cstdio>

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

void HoContent::render()
{
    setSceneWorldView(0.0f, 0.0f, 0.0f, 1.0f);
    if (mainScene_ != nullptr)
        mainScene_->render(1.0f);
    if (hudScene_ != nullptr && isHudLive())
        hudScene_->render(1.0f);
    HoTextureBatch::flush();
}
