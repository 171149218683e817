// HoEngineSounds: what the sounds of the resource cache read of the running
// engine. The volume rule (Core/HoSound.h) takes the player's sfx and voice
// options and the current content's transition progress; the cache's release
// pass runs only under the game description's "RuntimeSoundLoading".
#pragma once

class Strova;

// Installs the engine's sound hooks in its resource cache. The hooks read the
// engine's game and content when called (main thread), so options changed
// later count at the next volume change. An engine without a game mixes with
// the default options.
void connectEngineSounds(Strova& engine);
