/*
 * Owns the OpenAL device and context and lends sources to sounds as voices. play() takes a voice
 * and either starts a sample's source or leaves a stream to the streaming thread, which opens,
 * decodes and queues it round by round. Sources move between the free list and the voices and are
 * deleted only in close(). The mutex guards voices, states and flags: close(), streamLoop and
 * serviceStream lock it themselves, while the other functions that touch these expect the caller
 * to hold it.
 */
#include "Kit/KSoundDevice.h"

#include "Kit/Base/KSystem.h"
#include "Kit/KSound.h"
#include "Kit/KSoundStream.h"

#include <chrono>
#include <cmath>

namespace {

// How often the streaming thread looks at its streams while any plays; a
// stream holds KSoundStreamPlayback::kBufferCount buffers, far more than this.
constexpr auto kStreamPeriod = std::chrono::milliseconds(10);

ALint sourceState(ALuint source)
{
    // Stays AL_STOPPED if the query fails, so an invalid source counts as ended.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Plays a voice that was paused, or a sample that waited for a resume to
// start. A stream that hasn't started is left to the streaming thread, which
// starts it once buffers are queued.
void resumeSource(const KSoundVoice& voice)
{
    ALint state = sourceState(voice.source);
    if (state == AL_PAUSED || (state == AL_INITIAL && !voice.stream))
        alSourcePlay(voice.source);
}

} // namespace

KSoundDevice& KSoundDevice::instance()
{
    static KSoundDevice device;
    return device;
}

// The streaming thread has to be joined before the members go, since destroying a joinable
// std::thread ends the program.
KSoundDevice::~KSoundDevice() { close(); }

bool KSoundDevice::ensureOpen(const char* deviceName)
{
    if (deviceState_ == DeviceState::open)
        return true;
    if (deviceState_ == DeviceState::noDevice)
        return false;
    const char* shownName = deviceName ? deviceName : "the default device";
    device_ = alcOpenDevice(deviceName);
    if (!device_) {
        KSystem::log("Sound: cannot open %s; sounds are silent", shownName);
        deviceState_ = DeviceState::noDevice;
        return false;
    }
    context_ = alcCreateContext(device_, nullptr);
    // A context that can't be made current is destroyed before its device closes, and both
    // pointers are nulled so that close() skips them.
    if (!context_ || !alcMakeContextCurrent(context_)) {
        KSystem::log("Sound: cannot start OpenAL on %s; sounds are silent", shownName);
        if (context_)
            alcDestroyContext(context_);
        alcCloseDevice(device_);
        context_ = nullptr;
        device_ = nullptr;
        deviceState_ = DeviceState::noDevice;
        return false;
    }
    // Sources only get a direction (the pan); nothing fades with distance.
    alDistanceModel(AL_NONE);
    deviceState_ = DeviceState::open;
    KSystem::log("Sound: opened %s", alcGetString(device_, ALC_DEVICE_SPECIFIER));
    return true;
}

// The list doesn't own the states; each must be removed before it is destroyed, because close()
// writes to all that are listed.
void KSoundDevice::addState(KSoundState* state) { states_.push_back(state); }

void KSoundDevice::removeState(KSoundState* state) { std::erase(states_, state); }

void KSoundDevice::freeBuffer(KSoundState& state)
{
    if (state.buffer && isOpen())
        alDeleteBuffers(1, &state.buffer);
    state.buffer = 0;
}

// Looks for a source in three places: the free list, a newly generated one while fewer than
// kMaxVoices exist, and the oldest one-shot sample, whichever sound owns it. The returned pointer
// stays good while voices_ grows or is reordered, as each voice is its own heap object, but ends
// with releaseVoice.
KSoundVoice* KSoundDevice::takeVoice(KSoundState& state, bool oneVoiceOnly)
{
    reclaimFinished();
    const size_t limit = oneVoiceOnly ? 1 : static_cast<size_t>(KSound::kMaxVoicesPerSample);
    KSoundVoice* oldestOwn = nullptr;
    size_t ownCount = 0;
    for (auto& voice : voices_) {
        if (voice->owner != &state)
            continue;
        ++ownCount;
        if (!oldestOwn || voice->serial < oldestOwn->serial)
            oldestOwn = voice.get();
    }
    // At the limit the sound's own oldest voice makes way, which also puts a source in the free
    // list. With a limit of 4, a fifth overlapping play cuts the first.
    if (ownCount >= limit)
        releaseVoice(oldestOwn);

    // A device may offer fewer sources than kMaxVoices; generating then fails and the search goes
    // on to cutting an old voice.
    if (freeSources_.empty() && sourceCount_ < KSound::kMaxVoices) {
        ALuint source = 0;
        alGetError();
        alGenSources(1, &source);
        if (alGetError() == AL_NO_ERROR) {
            ++sourceCount_;
            // Set once per source, since reused sources keep it: positions are relative to the
            // listener, so a pan holds wherever the listener is.
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            freeSources_.push_back(source);
        }
    }
    if (freeSources_.empty()) {
        KSoundVoice* oldest = nullptr;
        for (auto& voice : voices_) {
            if (voice->oneShotSample && (!oldest || voice->serial < oldest->serial))
                oldest = voice.get();
        }
        if (!oldest)
            return nullptr; // every voice holds a loop or a stream: this play is dropped
        releaseVoice(oldest);
    }

    auto voice = std::make_unique<KSoundVoice>();
    voice->source = freeSources_.back();
    freeSources_.pop_back();
    voice->owner = &state;
    // Age is told by serial, not by place in voices_, because releaseVoice moves the last voice
    // into the gap.
    voice->serial = nextSerial_++;
    voices_.push_back(std::move(voice));
    return voices_.back().get();
}

// Ends a voice and destroys it, so the caller's pointer is dead afterwards. The source keeps its
// old settings in the free list; play() sets gain, pitch, position and looping afresh.
void KSoundDevice::releaseVoice(KSoundVoice* voice)
{
    if (voice->stream) {
        // The streaming thread may still hold this playback through its own shared_ptr, so it
        // outlives the voice until that round is over.
        voice->stream->detach();
    } else {
        alSourceStop(voice->source);
        // Detaches the sample's buffer, which freeBuffer couldn't delete while a source uses it.
        alSourcei(voice->source, AL_BUFFER, 0);
    }
    freeSources_.push_back(voice->source);
    for (size_t i = 0; i < voices_.size(); ++i) {
        if (voices_[i].get() == voice) {
            // If the voice is the last one, this moves a unique_ptr onto itself, which leaves it
            // intact for pop_back to destroy.
            voices_[i] = std::move(voices_.back());
            voices_.pop_back();
            break;
        }
    }
}

void KSoundDevice::reclaimFinished()
{
    // Streams end through the streaming thread; samples end when their source stops.
    for (size_t i = 0; i < voices_.size();) {
        KSoundVoice& voice = *voices_[i];
        bool finished = false;
        if (!voice.stream) {
            ALint state = sourceState(voice.source);
            // A sample in AL_INITIAL was never started. It is kept while a suspension or a pause
            // accounts for that; otherwise its voice is given back.
            finished = state == AL_STOPPED || (state == AL_INITIAL && !voice.pausedBySuspend && !voice.pausedByCaller);
        }
        if (finished)
            releaseVoice(&voice); // the last voice moves to i
        else
            ++i;
    }
}

void KSoundDevice::configureSource(const KSoundVoice& voice) const
{
    const KSoundState& state = *voice.owner;
    float x = static_cast<float>(state.pan) / 100.0f;
    alSourcef(voice.source, AL_GAIN, static_cast<float>(state.volume) / 100.0f);
    alSourcef(voice.source, AL_PITCH, state.pitch);
    // Pan 60 gives x = 0.6 and z = -0.8, a point at distance 1.
    alSource3f(voice.source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
}

uint64_t KSoundDevice::randomFrame(uint64_t frameCount)
{
    // The bounds below are inclusive, and for 0 frames frameCount - 1 would wrap to the largest
    // uint64_t.
    if (frameCount == 0)
        return 0;
    return std::uniform_int_distribution<uint64_t>(0, frameCount - 1)(random_);
}

void KSoundDevice::play(KSoundState& state, bool loop, bool randomStart)
{
    const bool isStream = state.kind == KSoundKind::stream;
    if (!isOpen() || state.kind == KSoundKind::empty || (!isStream && !state.buffer))
        return;
    KSoundVoice* voice = takeVoice(state, loop || isStream);
    if (!voice)
        return;
    const uint64_t startFrame = randomStart ? randomFrame(state.frameCount) : 0;
    configureSource(*voice);
    if (isStream) {
        alSourcei(voice->source, AL_LOOPING, AL_FALSE); // the stream loops by rewinding its file
        // OpenAL refuses to queue buffers on a source that has a single buffer attached.
        alSourcei(voice->source, AL_BUFFER, 0);
        auto playback = std::make_shared<KSoundStreamPlayback>(state.streamPath, loop, startFrame);
        if (!playback->createBuffers()) {
            KSystem::log("Sound: no buffers left to stream \"%s\"", state.streamPath.c_str());
            // voice->stream isn't set yet, so releaseVoice handles this as a plain source and
            // doesn't call detach().
            releaseVoice(voice);
            return;
        }
        voice->stream = playback;
        // This raw pointer is good only until the voice is released; the streaming thread checks
        // isDetached() before using it.
        playback->voice = voice;
        // serviceStream won't start a source while this flag is set, so a stream begun during a
        // suspension waits for resumeAll.
        voice->pausedBySuspend = suspended_;
        startStreaming();
        return;
    }
    voice->oneShotSample = !loop;
    // A source an ended sound gave back is still stopped, which would count
    // this voice as ended before a suspension lets it start.
    alSourceRewind(voice->source);
    alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(state.buffer));
    alSourcei(voice->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    if (startFrame > 0)
        alSourcei(voice->source, AL_SAMPLE_OFFSET, static_cast<ALint>(startFrame));
    if (suspended_)
        voice->pausedBySuspend = true; // it starts with resumeAll
    else
        alSourcePlay(voice->source);
}

void KSoundDevice::stopVoicesOf(const KSoundState& state)
{
    for (size_t i = 0; i < voices_.size();) {
        if (voices_[i]->owner == &state)
            releaseVoice(voices_[i].get());
        else
            ++i;
    }
}

void KSoundDevice::pauseVoicesOf(const KSoundState& state, bool pause)
{
    for (auto& voice : voices_) {
        if (voice->owner != &state)
            continue;
        if (pause) {
            // Only a playing source needs pausing in OpenAL. A stream not yet started, or a voice
            // suspendAll has paused, just gets the flag, which keeps resumeAll and serviceStream
            // from playing it.
            if (!voice->pausedByCaller && sourceState(voice->source) == AL_PLAYING)
                alSourcePause(voice->source);
            voice->pausedByCaller = true;
        } else if (voice->pausedByCaller) {
            voice->pausedByCaller = false;
            // suspendAll doesn't mark a voice the caller had already paused, so without this flag
            // resumeAll would skip it and it would stay silent.
            if (suspended_)
                voice->pausedBySuspend = true; // resumeAll plays it
            else if (!voice->pausedBySuspend)
                resumeSource(*voice);
        }
    }
    // resumeSource leaves an unstarted stream alone, so the streaming thread is woken to start it.
    if (!pause)
        startStreaming();
}

bool KSoundDevice::hasVoices(const KSoundState& state)
{
    reclaimFinished();
    for (auto& voice : voices_) {
        if (voice->owner == &state)
            return true;
    }
    return false;
}

bool KSoundDevice::allPausedByCaller(const KSoundState& state)
{
    reclaimFinished();
    // Tells "all are paused" from "there are no voices", which gives false.
    bool any = false;
    for (auto& voice : voices_) {
        if (voice->owner != &state)
            continue;
        if (!voice->pausedByCaller)
            return false;
        any = true;
    }
    return any;
}

void KSoundDevice::applySettings(const KSoundState& state)
{
    if (!isOpen())
        return;
    for (auto& voice : voices_) {
        if (voice->owner == &state)
            configureSource(*voice);
    }
}

void KSoundDevice::suspendAll()
{
    if (suspended_)
        return;
    suspended_ = true;
    for (auto& voice : voices_) {
        if (sourceState(voice->source) == AL_PLAYING) {
            alSourcePause(voice->source);
            voice->pausedBySuspend = true;
        } else if (voice->stream && !voice->pausedByCaller) {
            voice->pausedBySuspend = true; // not started yet, or waiting for data
        }
    }
}

void KSoundDevice::resumeAll()
{
    if (!suspended_)
        return;
    suspended_ = false;
    for (auto& voice : voices_) {
        if (!voice->pausedBySuspend)
            continue;
        voice->pausedBySuspend = false;
        // A voice the caller paused as well stays silent; pauseVoicesOf resumes it later.
        if (!voice->pausedByCaller)
            resumeSource(*voice);
    }
    // With no thread no stream was played, so there is nothing to wake.
    if (streamThread_.joinable())
        startStreaming();
}

void KSoundDevice::startStreaming()
{
    if (!streamThread_.joinable())
        streamThread_ = std::thread([this] { streamLoop(); });
    // The flag is part of the wait's condition, so a request made while the thread is busy
    // decoding isn't lost.
    streamWakeRequested_ = true;
    streamWake_.notify_one();
}

// Each round copies the shared pointers under the lock, serves the streams without it, then sleeps
// for kStreamPeriod, or until woken when there are none. The copies keep a playback alive if its
// voice is released meanwhile.
void KSoundDevice::streamLoop()
{
    std::unique_lock lock(mutex_);
    while (!stopStreaming_) {
        std::vector<std::shared_ptr<KSoundStreamPlayback>> work;
        for (auto& voice : voices_) {
            if (voice->stream)
                work.push_back(voice->stream);
        }
        lock.unlock();
        for (auto& playback : work)
            serviceStream(*playback);
        const bool anyStream = !work.empty();
        work.clear(); // a stopped playback closes its file here, outside the lock
        lock.lock();
        auto woken = [this] { return stopStreaming_ || streamWakeRequested_; };
        if (anyStream)
            streamWake_.wait_for(lock, kStreamPeriod, woken);
        else
            streamWake_.wait(lock, woken);
        streamWakeRequested_ = false;
    }
}

// One round for one stream: open the decoder if needed, take back played buffers, decode for that
// many, queue the result and start the source if it isn't running. The lock is off during the slow
// steps, so whenever it is retaken the voice may be gone, and isDetached() must be checked before
// playback.voice is used.
void KSoundDevice::serviceStream(KSoundStreamPlayback& playback)
{
    // File reads and decoding happen without the lock; only this thread
    // touches the decoder.
    if (!playback.isDecoderOpen()) {
        std::string error;
        if (!playback.openDecoder(error)) {
            KSystem::log("Sound: cannot stream \"%s\": %s", playback.path().c_str(), error.c_str());
            std::lock_guard lock(mutex_);
            if (!playback.isDetached())
                releaseVoice(playback.voice);
            return;
        }
    }
    size_t freeBuffers = 0;
    {
        std::lock_guard lock(mutex_);
        if (playback.isDetached())
            return;
        freeBuffers = playback.unqueueProcessed();
    }
    auto pieces = playback.decode(freeBuffers);

    std::lock_guard lock(mutex_);
    if (playback.isDetached())
        return;
    playback.queue(pieces, playback.reader().channels(), playback.reader().sampleRate());
    KSoundVoice& voice = *playback.voice;
    ALint state = sourceState(voice.source);
    // A paused source has had its queue topped up and is left for resumeSource to play.
    if (state == AL_PLAYING || state == AL_PAUSED)
        return;
    // Not started yet, or it ran dry (a late wake-up): play what is queued.
    if (playback.queuedCount() > 0) {
        if (!suspended_ && !voice.pausedByCaller && !voice.pausedBySuspend)
            alSourcePlay(voice.source);
    } else if (playback.endOfData()) {
        // Reached only when the file is finished and nothing is queued; a stream that merely ran
        // dry keeps its voice.
        releaseVoice(&voice);
    }
}

void KSoundDevice::close()
{
    std::unique_lock lock(mutex_);
    // The lock is released for the join because the thread needs it to leave its loop. Another
    // caller may start a new thread in that gap, so this repeats until none is left.
    while (streamThread_.joinable()) {
        stopStreaming_ = true;
        streamWake_.notify_all();
        std::thread thread = std::move(streamThread_);
        lock.unlock();
        thread.join();
        lock.lock();
    }
    // Cleared so that a streaming thread started after the device opens again doesn't quit at
    // once.
    stopStreaming_ = false;
    streamWakeRequested_ = false;
    // Releasing the voices first returns their sources to freeSources_, so the single delete below
    // covers them, and frees the buffers from use before they are deleted.
    while (!voices_.empty())
        releaseVoice(voices_.back().get());
    for (KSoundState* state : states_) {
        freeBuffer(*state);
        // Volume, pan and pitch are left alone, so a sound loaded again keeps its settings.
        state->kind = KSoundKind::empty;
        state->streamPath.clear();
        state->frameCount = 0;
    }
    if (isOpen() && !freeSources_.empty())
        alDeleteSources(static_cast<ALsizei>(freeSources_.size()), freeSources_.data());
    freeSources_.clear();
    sourceCount_ = 0;
    if (context_) {
        // The context is made not current before it is destroyed, and destroyed before its device
        // closes.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        context_ = nullptr;
    }
    if (device_) {
        alcCloseDevice(device_);
        device_ = nullptr;
    }
    deviceState_ = DeviceState::closed;
    suspended_ = false;
}
