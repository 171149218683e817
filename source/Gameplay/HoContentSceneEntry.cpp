// The start-up scene: the location a goto without a scene enters.
#include "Gameplay/HoContent.h"

#include "Core/HoConfiguration.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Game/Strova.h"
#include "SceneObjects/HoScene.h"

#include <cstdio>

// Looks the configured name up among the registered scenes, so the registry must be loaded first.
// Callers must handle null, which follows either reported failure.
HoScene* HoContent::startupScene() const
{
    HoConfiguration* settings = engine_ != nullptr ? engine_->gameConfig() : nullptr;
    const HoConfigurationValue* startup = settings != nullptr ? settings->find(lookupName("startup")) : nullptr;
    // A null engine, absent settings, a missing key and an empty "startup=" all end here with the
    // same report.
    if (startup == nullptr || startup->text()[0] == 0) {
        HoMessages::report("Content: data/game.cfg names no start-up scene (startup=<scene>); no scene is entered.");
        return nullptr;
    }
    HoScene* scene = findScene(startup->text());
    if (scene == nullptr) {
        // The fixed text takes 84 characters and the name at most 200, so 284 plus the terminator
        // fit in 320.
        char message[320];
        std::snprintf(message, sizeof message,
                      "Content: the start-up scene \"%.200s\" of data/game.cfg does not exist; no scene is entered.",
                      startup->text());
        HoMessages::report(message);
    }
    return scene;
}
