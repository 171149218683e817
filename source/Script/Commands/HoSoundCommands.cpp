// Sounds, music and videos.
//
// Sound commands do nothing when their sound does not resolve (and those
// that talk to the kit sound directly, when it has none). Loop sounds a
// script starts are listed once in the cache's command sounds, so a repeated
// `sound` on a playing loop only changes its volume, pan and pitch. Video
// commands steer the element's video; the element's tick plays it.
#include "Script/HoScriptCommandHandlers.h"

#include "Core/HoMath.h"
#include "Core/HoResourceManager.h"
#include "Core/HoSound.h"
#include "Core/HoVideo.h"
#include "Game/Strova.h"
#include "Gameplay/HoContent.h"
#include "Kit/KSound.h"
#include "Kit/Video/KVideoClip.h"
#include "SceneObjects/HoScene.h"
#include "Script/Commands/HoElementRoutines.h"
#include "Script/Commands/HoFlowRoutines.h"
#include "Script/HoScriptBlock.h"
#include "Script/HoScriptContext.h"

#include <algorithm>
#include <string>

namespace {

// Null before the engine exists; callers then skip the cache's lists and walks.
HoResourceManager* cache()
{
    Strova* engine = Strova::instance();
    return engine != nullptr ? &engine->resources() : nullptr;
}

// The slot's value when it is a number.
const EValue* numberSlot(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    const EValue* value = context->read(command->parameter(slot));
    return value != nullptr && value->isNumber() ? value : nullptr;
}

// The rounded number is not 0.
bool flagParameter(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    // A value of 0.4 is off, while 0.6, 2 and -1 are all on.
    return roundHalfAway(numberParameter(context, command, slot, 0.0f)) != 0;
}

// The rounded number is 1.
bool roundsToOne(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    // Narrower than flagParameter, which also accepts 2, and looser than isOne, which refuses 0.7.
    return roundHalfAway(numberParameter(context, command, slot, 0.0f)) == 1;
}

// The number is exactly 1.
bool isOne(HoScriptContext* context, HoScriptCommand* command, int slot)
{
    const EValue* value = numberSlot(context, command, slot);
    return value != nullptr && value->number == 1.0f;
}

KSound* kitSoundOf(HoScriptContext* context, HoScriptCommand* command)
{
    HoSound* sound = command->getSoundParameter(context, 0);
    return sound != nullptr ? sound->kitSound() : nullptr;
}

// Every loaded sound of the cache that passes the test.
template <typename Test, typename Action>
void forEachLoadedSound(Test test, Action action)
{
    HoResourceManager* resources = cache();
    if (resources == nullptr)
        return;
    // Under the cache's walk: a content switch may be adding and loading
    // sounds on its own thread meanwhile.
    resources->forEachSettled(kResourceSound, [&](HoResource* record) {
        // The cast relies on the walk being limited to kResourceSound records.
        auto* sound = static_cast<HoSound*>(record);
        // Testing the kit sound first lets every action call kitSound() without a check of its
        // own.
        if (sound->kitSound() != nullptr && test(*sound))
            action(*sound);
    });
}

// pause_all_voice and pause_sounds: pausing leaves silent sounds alone, so a
// later resume starts nothing that was not playing.
void pauseSoundsOf(HoScriptContext* context, HoScriptCommand* command, bool voices)
{
    // Only an exact 1 pauses; any other value, or an empty slot, resumes.
    const bool pause = isOne(context, command, 0);
    forEachLoadedSound([voices](HoSound& sound) { return sound.isVoice() == voices; },
                       [pause](HoSound& sound) {
                           // The playing test guards pausing alone. On a resume,
                           // pauseStream(false) reaches every loaded sound of the chosen kind.
                           if (pause && !sound.isPlaying())
                               return;
                           sound.kitSound()->pauseStream(pause);
                       });
}

// The video of slot 0's element (marked referenced), or null.
HoVideo* videoParameter(HoScriptContext* context, HoScriptCommand* command, ESceneElement*& element)
{
    // The element goes out through the reference. A non-null video implies a non-null element, so
    // callers test only the video.
    element = targetElement(context, command);
    return element != nullptr ? element->video : nullptr;
}

} // namespace

// One command both starts and stops, decided by the volume in slot 1. Above 0.001 the sound is
// played or adjusted, with pan in slot 4 and pitch in slot 5; at or below that, a loop stops, and
// a one-shot stops only on request.
void cmdSound(HoScriptContext* context, HoScriptCommand* command)
{
    HoSound* sound = command->getSoundParameter(context, 0);
    if (sound == nullptr)
        return;
    // Without a volume the sound plays at 1, so naming a sound is enough to start it.
    const float volume = numberParameter(context, command, 1, 1.0f);
    const bool runtime = context->loadsSoundsAtRuntime();
    HoResourceManager* resources = cache();

    if (volume > 0.001f) {
        // A scene being left starts no more sounds. The test sits inside this branch so that such
        // a scene can still stop them.
        if (context->scene != nullptr && context->scene->leaving)
            return;
        // The acquire comes before play(), and the stop path below releases only after stop(), so
        // the context holds the sound at both moments.
        if (runtime)
            context->acquireSound(sound);
        const float pan = numberParameter(context, command, 4, 0.0f);
        const float pitch = numberParameter(context, command, 5, 1.0f);
        if (sound->loops()) {
            if (sound->isPlaying()) {
                sound->setVolume(volume);
                sound->setPan(pan);
                sound->setPitch(pitch);
            } else {
                sound->play(volume, false, false, pan, pitch);
            }
            // This also runs for a loop that was already playing, whoever started it; addUnique
            // keeps repeated commands from listing it twice.
            if (resources != nullptr)
                resources->commandSounds().addUnique(sound);
        } else {
            // Slot 2 is read for one-shot sounds only; a loop passes false in its place.
            sound->play(volume, false, flagParameter(context, command, 2), pan, pitch);
        }
        return;
    }

    // A one-shot sound at volume 0 plays on unless the stop flag is given.
    if (!sound->loops() && !flagParameter(context, command, 3))
        return;
    sound->stop();
    if (runtime)
        context->releaseSound(sound);
    // One-shot sounds are never listed by this command, so only a loop has an entry to take out.
    if (sound->loops() && resources != nullptr)
        resources->commandSounds().removeSwapLast(sound);
}

void cmdHoverSound(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = targetElement(context, command);
    if (element == nullptr)
        return;
    if (element->hoverSound != nullptr) {
        element->hoverSound->stop();
        // Several elements may share one sound, so the ownership is cleared only when it is this
        // element's; another owner keeps its claim.
        if (element->hoverSound->hoverOwner == element)
            element->hoverSound->hoverOwner = nullptr;
    }
    // A sound that does not resolve leaves null here, which removes the hover sound. Nothing is
    // played by this command; the sound and its volume are only stored on the element.
    element->hoverSound = command->getSoundParameter(context, 1);
    element->hoverVolume = numberParameter(context, command, 2, 1.0f);
}

void cmdMusic(HoScriptContext* context, HoScriptCommand* command)
{
    HoSound* track = command->getSoundParameter(context, 0);
    // The context's own content comes first and the scene's is the fallback, so a context that has
    // only a scene can still change the music.
    HoContent* content = context->content != nullptr
                             ? context->content
                             : (context->scene != nullptr ? context->scene->content : nullptr);
    if (track == nullptr || content == nullptr)
        return;
    const float volume = numberParameter(context, command, 1, 1.0f);
    // Naming the current track again changes just its level: it is not started anew, and slots 2
    // to 5 are not read.
    if (track == content->currentMusic())
        content->setMusicLevel(volume);
    else
        content->playMusic(volume, track, roundsToOne(context, command, 2), numberParameter(context, command, 3, 0.0f),
                           numberParameter(context, command, 4, 0.0f), roundsToOne(context, command, 5));
    // Runs after either branch, so a mere level change counts as activity too.
    content->addActivity();
}

void cmdPauseAllVoice(HoScriptContext* context, HoScriptCommand* command) { pauseSoundsOf(context, command, true); }

// The only test is that the sound is not a voice, so loops and music that are not voices are
// paused as well.
void cmdPauseSounds(HoScriptContext* context, HoScriptCommand* command) { pauseSoundsOf(context, command, false); }

void cmdAmbientalSounds(HoScriptContext* context, HoScriptCommand* command)
{
    const EValue* state = numberSlot(context, command, 0);
    // The sense is the reverse of pause_sounds: here an exact 0 pauses, while any other value or
    // an empty slot resumes.
    const bool pause = state != nullptr && state->number == 0.0f;
    forEachLoadedSound([](HoSound& sound) { return sound.loops() && !sound.isMusic(); },
                       [pause](HoSound& sound) { sound.kitSound()->pauseStream(pause); });
}

void cmdControlSound(HoScriptContext* context, HoScriptCommand* command)
{
    // An exact 1 pauses and everything else resumes, as in pauseSoundsOf, but for one named sound.
    if (KSound* sound = kitSoundOf(context, command))
        sound->pauseStream(isOne(context, command, 1));
}

void cmdPanSound(HoScriptContext* context, HoScriptCommand* command)
{
    if (KSound* sound = kitSoundOf(context, command)) {
        // The kit sound takes whole steps from -100 to 100, so -0.25 becomes -25. Clamping first
        // keeps a pan of 3 at 100.
        const float pan = std::clamp(numberParameter(context, command, 1, 0.0f), -1.0f, 1.0f);
        sound->setPan(roundHalfAway(pan * 100.0f));
    }
}

void cmdPitchShift(HoScriptContext* context, HoScriptCommand* command)
{
    // Pitch is held between 0.5 and 2, so 0 is applied as 0.5 and 3 as 2.
    if (KSound* sound = kitSoundOf(context, command))
        sound->setPitch(std::clamp(numberParameter(context, command, 1, 1.0f), 0.5f, 2.0f));
}

void cmdVideo(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = nullptr;
    HoVideo* video = videoParameter(context, command, element);
    if (video == nullptr)
        return;
    // Set before the clip is looked at, so a video whose clip has not loaded is switched on as
    // well.
    element->active.setNumber(1.0f);
    video->pausedByRequest = false;
    KVideoClip* clip = video->clip();
    if (clip != nullptr && isOne(context, command, 1)) {
        clip->restart();
        // These marks belong to the run that was just cut short; cleared with the restart, they do
        // not carry over into the new one.
        video->rewindPending = false;
        video->finishedReported = false;
    }
    // Every call sets the loop mode anew, so leaving slot 2 out turns looping off.
    const bool loop = isOne(context, command, 2);
    if (clip != nullptr) {
        clip->setAutoRestart(loop);
        // A clip that already ran to its end still carries that state, which would contradict the
        // loop just asked for.
        if (loop)
            clip->clearEnded();
    }
    const float speed = numberParameter(context, command, 3, 1.0f);
    if (clip != nullptr) {
        clip->setPlaybackSpeed(speed);
    } else if (speed != 1.0f) {
        // The speed is not kept for later: 1.5 on a video without a clip is reported and dropped,
        // while the default of 1 passes silently.
        const std::string message = std::string(element->name != nullptr ? element->name : "") +
                                    ": Video not loaded. Video speed cannot be set until video is loaded.";
        context->reportError(message.c_str());
    }
}

void cmdVideoSeek(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = nullptr;
    HoVideo* video = videoParameter(context, command, element);
    if (video == nullptr)
        return;
    const EValue* frame = numberSlot(context, command, 1);
    // The same report covers an empty slot, a value that is not a number and a clip that is not
    // loaded.
    if (frame == nullptr || video->clip() == nullptr) {
        context->reportError("Missing or invalid frame number");
        return;
    }
    // Frames are whole, so 12.6 seeks to frame 13. The element's active state and the pause mark
    // stay as they were.
    video->clip()->seekToFrame(roundHalfAway(frame->number));
}

void cmdVideoPlay(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = nullptr;
    HoVideo* video = videoParameter(context, command, element);
    if (video == nullptr)
        return;
    video->currentFrame = -1.0f;
    // Without a numeric start, slot 2 is not read and the range requested earlier stays. A start
    // of 10 alone requests 10 and an end of -1, which replaces any earlier end.
    if (const EValue* start = numberSlot(context, command, 1)) {
        video->requestedStartFrame = start->number;
        const EValue* end = numberSlot(context, command, 2);
        video->requestedEndFrame = end != nullptr ? end->number : -1.0f;
    }
    element->active.setNumber(1.0f);
    video->pausedByRequest = false;
    // Called last, so the frame range and the cleared pause mark are in place when playback
    // begins.
    video->play();
}

void cmdVideoPause(HoScriptContext* context, HoScriptCommand* command)
{
    ESceneElement* element = nullptr;
    HoVideo* video = videoParameter(context, command, element);
    if (video == nullptr)
        return;
    // The element goes inactive along with its video; cmdVideo and cmdVideoPlay both set it back
    // to 1.
    element->active.setNumber(0.0f);
    video->pause();
}

// Accepted and ignored.
void cmdGetTasksWithNoSound(HoScriptContext*, HoScriptCommand*) {}
