/*
 * Gives the resource cache two callbacks that read the volume options, the transition progress and
 * the sound loading switch at the moment of each call.
 */
#include "Game/HoEngineSounds.h"

#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"

void connectEngineSounds(Strova& engine)
{
    // Both callbacks hold the engine by reference, so they may be called only while it lives.
    HoResourceManager::SoundHooks hooks;
    hooks.currentMix = [&engine](HoSoundMix& mix) {
        const HoContent* content = engine.currentContent();
        // Without a current content the mix is left untouched and false tells the caller so.
        if (content == nullptr)
            return false;
        static const HoGameOptions kDefaultOptions;
        const HoGameOptions& options = engine.game() ? engine.game()->options() : kDefaultOptions;
        mix.sfx = optionNumber(options.sfx);
        mix.voice = optionNumber(options.voice);
        mix.transitionProgress = content->transitionProgress();
        return true;
    };
    hooks.runtimeSoundLoading = [&engine] { return engine.game() != nullptr && engine.game()->info().runtimeSoundLoading; };
    engine.resources().setSoundHooks(std::move(hooks));
}
