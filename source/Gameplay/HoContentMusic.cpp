// The content's background music: one track at a time, changed by fading the
// old one out and the new one in (or both at once, overlapped, while a scene
// fades out towards the scene it leads to). The volume follows the player's
// music options, the fade of a transition, the scene's music factor and,
// while a voice line plays, an optional ducking.
#include "Gameplay/HoContent.h"

#include "Core/HoMath.h"
#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Game/HoGame.h"
#include "Game/Strova.h"
#include "Kit/KSound.h"
#include "SceneObjects/HoScene.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptVariable.h"

#include <algorithm>

namespace {

// Null means that the scene, its script or the variable is missing, so callers need only one
// check.
const EValue* sceneVariable(const HoScene* scene, const char* name)
{
    if (scene == nullptr || scene->script == nullptr)
        return nullptr;
    HoScriptVariable* variable = scene->script->findVariable(name);
    return variable != nullptr ? variable->value.get() : nullptr;
}

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// The music factor a scene's "#e_music_factor" gives: -1 (or none) is 1.
float factorOf(const EValue* value)
{
    // The -1 test comes before the clamp, which would otherwise turn "not set" into silence.
    if (value == nullptr || !value->isNumber() || value->number == -1.0f)
        return 1.0f;
    return clamp01(value->number);
}

} // namespace

HoGameOptions* HoContent::musicOptions() const
{
    HoGame* game = engine_ != nullptr ? engine_->game() : nullptr;
    return game != nullptr ? &game->options() : nullptr;
}

// The volume a track should reach, before the scene's music factor, which updateMusic() multiplies
// in when it sets the volume. A null track is measured with the plain music option, and without
// options the option counts as 1.
float HoContent::musicTargetVolume(HoSound* track, bool follow) const
{
    HoGameOptions* options = musicOptions();
    float option = 1.0f;
    if (options != nullptr)
        option = optionNumber(track != nullptr && track->isCutsceneMusic() ? options->cutsceneMusic : options->music);
    float t = musicLevel_ * option;
    if (follow) {
        float p = transitionProgress_;
        // While the main scene fades out towards its own fade target, the progress is inverted, so
        // the music rises as the progress falls: with level 1, option 0.8 and progress 0.25 the
        // target is 0.8 * 0.75 = 0.6.
        if (transitionState_ == kTransitionFadeOut && fadeTargetOf(mainScene_) == transitionTarget_ &&
            transitionTarget_ != nullptr)
            p = 1.0f - p;
        t *= p;
    }
    const EValue* duck = sceneVariable(mainScene_, "#voice_affect_music");
    // Ducking only caps the volume: a voice option of 0.5 limits the music to 0.1, and music
    // already quieter stays as it is.
    if (voicePlaying_ && duck != nullptr && duck->isNumber() && duck->number == 1.0f && options != nullptr)
        t = std::min(t, optionNumber(options->voice) * 0.2f);
    return t;
}

// Picks the factor in order: the active scene's own value, its parent's, then 1. The last factor
// is held while content is pending or no scripted scene is active, so the volume does not jump in
// between.
float HoContent::updateMusicFactor()
{
    if ((engine_ != nullptr && engine_->pendingContent() != nullptr) || activeScene_ == nullptr ||
        activeScene_->script == nullptr)
        return lastMusicFactor_;
    const EValue* own = sceneVariable(activeScene_, "#e_music_factor");
    const float v = own != nullptr && own->isNumber() ? own->number : -1.0f;
    // An active scene that is neither gameplay nor the main scene keeps the factor already in
    // force, even if it sets its own.
    if (!activeScene_->isGameplay && activeScene_ != mainScene_)
        return lastMusicFactor_ == -1.0f ? 1.0f : clamp01(lastMusicFactor_);
    if (v != -1.0f)
        return clamp01(v);
    if (HoScene* parent = activeScene_->parentScene)
        return factorOf(sceneVariable(parent, "#e_music_factor"));
    return 1.0f;
}

void HoContent::playSceneMusic(HoScene* scene)
{
    const EValue* music = scene != nullptr ? scene->backgroundMusic : nullptr;
    HoSound* track = music != nullptr ? music->getSound() : nullptr;
    if (track != nullptr && !track->isMusic())
        track = nullptr;
    // A track that is current but about to be replaced by another one passes this test, so
    // playMusic() can turn the pending change back to it.
    if (track == currentMusic_ && (!musicPending_ || track == nextMusic_))
        return;
    followFade_ = track != nullptr;
    const EValue* seek = scene->backgroundMusicRandomSeek;
    const bool randomSeek = seek != nullptr && seek->isNumber() && roundToInt(seek->number) == 1;
    // The overlap needs an incoming track and a fade out that leads to the main scene's fade
    // target; other changes run one after the other with shorter fades.
    const bool cross = transitionState_ == kTransitionFadeOut && track != nullptr && transitionTarget_ != nullptr &&
                       fadeTargetOf(mainScene_) == transitionTarget_;
    const float seconds = cross ? 3.0f : 0.5f;
    playMusic(1.0f, track, randomSeek, seconds, seconds, cross);
}

// Only records the change and its fade steps; updateMusic() carries it out tick by tick. Asking
// again for the track already pending, or already settled, changes nothing.
void HoContent::playMusic(float level, HoSound* track, bool randomSeek, float inSeconds, float outSeconds,
                          bool overlap)
{
    if ((musicPending_ && track == nextMusic_) || (!musicPending_ && track == currentMusic_))
        return;
    if (currentMusic_ != nullptr && musicOverlap_) {
        // The overlapped change is cut short: its incoming track becomes the
        // current one, held only when it was started already.
        dropMusic(currentMusic_, currentMusicHeld_);
        currentMusic_ = nextMusic_;
        currentMusicHeld_ = nextMusicHeld_;
        // One never started has nothing to fade out.
        currentTrackLevel_ = nextMusicHeld_ ? nextTrackLevel_ : 0.0f;
        // The hold has moved to the current track, so these fields are cleared without
        // dropMusic(), which would stop and release it.
        nextMusic_ = nullptr;
        nextMusicHeld_ = false;
    } else {
        // A track that came in part of the way and is replaced is let go.
        dropMusic(nextMusic_, nextMusicHeld_);
    }
    musicPending_ = true;
    // Volume per tick at 100 ticks a second: 0.8 over half a second gives about 0.016. The floor
    // of 0.002 keeps a fade from a zero target moving, and the small addend avoids dividing by
    // zero. This must precede the new musicLevel_, because the old track fades from the old level.
    fadeOutStep_ = std::max(0.002f, musicTargetVolume(currentMusic_, false) / (outSeconds * 100.0f + 0.000001f));
    nextMusic_ = track;
    musicRandomSeek_ = randomSeek;
    musicLevel_ = level;
    fadeInStep_ = std::max(0.002f, musicTargetVolume(track, false) / (inSeconds * 100.0f + 0.000001f));
    musicOverlap_ = overlap;
}

void HoContent::setMusicLevel(float level) { musicLevel_ = level; }

// Both parameters refer to the caller's fields, so those are emptied here. A track that was never
// held is only forgotten, which keeps acquire and release paired.
void HoContent::dropMusic(HoSound*& track, bool& held)
{
    HoSound* dropped = track;
    const bool wasHeld = held;
    track = nullptr;
    held = false;
    if (dropped == nullptr || !wasHeld)
        return;
    dropped->stop();
    if (engine_ != nullptr)
        engine_->resources().release(dropped);
}

// The incoming track is held once, however often it is started.
void HoContent::startMusic(HoSound* track, float& level)
{
    if (!nextMusicHeld_ && engine_ != nullptr)
        engine_->resources().acquire(track);
    nextMusicHeld_ = true;
    level = 0.001f;
    track->play(level, musicRandomSeek_, !track->loops(), 0.0f, 1.0f);
}

// Voices are scanned before the music is updated, because musicTargetVolume() reads voicePlaying_
// for the ducking. Nothing advances while the engine is loading.
void HoContent::updateSounds()
{
    if (engine_ == nullptr || engine_->isLoading())
        return;
    voicePlaying_ = false;
    engine_->resources().forEachSettled(kResourceSound, [this](HoResource* record) {
        auto* sound = static_cast<HoSound*>(record);
        if (!sound->isVoice() || sound->kitSound() == nullptr)
            return;
        sound->refreshVolume();
        if (sound->isPlaying())
            voicePlaying_ = true;
    });
    HoGameOptions* options = musicOptions();
    // A voice turned down to practically nothing does not duck the music.
    if (voicePlaying_ && options != nullptr && optionNumber(options->voice) < 0.01f)
        voicePlaying_ = false;
    updateMusic();
}

void HoContent::updateMusic()
{
    const float factor = updateMusicFactor();
    // During kTransitionCutsceneMusic a pending change waits, and the current track goes on being
    // steered to its target below.
    if (musicPending_ && transitionState_ != kTransitionCutsceneMusic) {
        if (currentMusic_ != nullptr) {
            const float v = currentTrackLevel_;
            // At 0.01 or less the old track counts as silent and is dropped, which lets the new
            // one take its place in this same tick.
            if (v > 0.01f) {
                currentTrackLevel_ = std::max(0.0f, v - fadeOutStep_);
                currentMusic_->setVolume(currentTrackLevel_ * factor);
            } else {
                dropMusic(currentMusic_, currentMusicHeld_);
            }
        }
        // Without overlap the new track starts only once the old one is gone, and during a fade
        // out only if that leads to the fade target. A null track ends the change in silence.
        if (!musicOverlap_ && currentMusic_ == nullptr &&
            (transitionState_ != kTransitionFadeOut || fadeTargetOf(mainScene_) == transitionTarget_)) {
            HoSound* track = nextMusic_;
            if (track != nullptr)
                startMusic(track, currentTrackLevel_);
            currentMusic_ = track;
            currentMusicHeld_ = nextMusicHeld_;
            nextMusic_ = nullptr;
            nextMusicHeld_ = false;
            musicPending_ = false;
        }
        if (musicOverlap_) {
            // A track that has stopped is started again here; nextMusicHeld_ keeps it from being
            // acquired twice.
            if (nextMusic_ != nullptr && (nextMusic_->kitSound() == nullptr || !nextMusic_->isPlaying()))
                startMusic(nextMusic_, nextTrackLevel_);
            if (nextMusic_ != nullptr && nextMusic_->kitSound() != nullptr) {
                const float t = musicTargetVolume(nextMusic_, followFade_);
                const float v = nextTrackLevel_;
                if (t > v) {
                    nextTrackLevel_ = std::min(t, v + fadeInStep_);
                    nextMusic_->setVolume(nextTrackLevel_ * factor);
                }
                // The old track has faded away, so the new one becomes current with its hold and
                // level, and its volume carries on without a jump.
                if (currentMusic_ == nullptr) {
                    currentMusic_ = nextMusic_;
                    currentMusicHeld_ = nextMusicHeld_;
                    currentTrackLevel_ = nextTrackLevel_;
                    nextMusic_ = nullptr;
                    nextMusicHeld_ = false;
                    musicPending_ = false;
                    musicOverlap_ = false;
                }
            } else {
                // With no incoming track, or one that has no sound after starting, the change goes
                // on without overlap from the next tick.
                musicOverlap_ = false;
            }
        }
    } else if (currentMusic_ != nullptr) {
        const float t = musicTargetVolume(currentMusic_, followFade_);
        const float v = currentTrackLevel_;
        // A changed factor has to reach setVolume() even when the level itself has settled.
        if (t > v || factor != lastMusicFactor_) {
            currentTrackLevel_ = std::min(t, v + fadeInStep_);
            currentMusic_->setVolume(currentTrackLevel_ * factor);
        } else if (t < v) {
            currentTrackLevel_ = std::max(t, v - fadeOutStep_);
            currentMusic_->setVolume(currentTrackLevel_ * factor);
        } else
            fadeInStep_ = fadeOutStep_ = 0.005f;
        // Once the transition is idle the track stops following its progress, so a later
        // transition does not fade music that stays the same.
        if (transitionState_ == kTransitionIdle)
            followFade_ = false;
    }
    // Stored last, since the comparison above needs the previous tick's factor.
    lastMusicFactor_ = factor;
}
