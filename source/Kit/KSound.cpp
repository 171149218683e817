/*
 * Gives each sound a KSoundState with its settings and loaded data, registers that state with the
 * one KSoundDevice, and passes play, stop and setting calls on under the device's mutex. Loading
 * goes in three steps: stop and empty the sound under the lock, read and decode without it, then
 * lock again to store the result. A failed load therefore leaves the sound empty, not with its
 * former content.
 */
#include "Kit/KSound.h"

#include "Kit/Base/KAudioDecoders.h"
#include "Kit/Base/KOggVorbisReader.h"
#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KSoundDevice.h"

#include <algorithm>
#include <cmath>

namespace {

KSoundDevice& device() { return KSoundDevice::instance(); }

bool refuse(const std::string& path, const std::string& reason)
{
    KSystem::log("Sound: cannot load \"%s\": %s", path.c_str(), reason.c_str());
    return false;
}

std::string tooBig(uint64_t size)
{
    return "the file has " + std::to_string(size) + " bytes; samples may have at most " +
        std::to_string(KSound::kMaxSampleFileSize);
}

} // namespace

KSound::KSound() : state_(std::make_unique<KSoundState>())
{
    std::lock_guard lock(device().mutex());
    device().addState(state_.get());
}

KSound::~KSound()
{
    // Voices point at the state, so they are stopped before it goes. The buffer comes after them,
    // because OpenAL won't delete one that a source still uses.
    std::lock_guard lock(device().mutex());
    device().stopVoicesOf(*state_);
    device().freeBuffer(*state_);
    device().removeState(state_.get());
}

bool KSound::initialize(const char* deviceName)
{
    std::lock_guard lock(device().mutex());
    return device().ensureOpen(deviceName);
}

bool KSound::hasSoundDevice()
{
    std::lock_guard lock(device().mutex());
    return device().ensureOpen(nullptr);
}

// Takes no lock here: close() locks the mutex itself and must release it while it joins the
// streaming thread.
void KSound::shutdown() { device().close(); }

void KSound::stopAll()
{
    std::lock_guard lock(device().mutex());
    device().stopVoicesOf(*state_);
}

bool KSound::loadSample(const std::string& path, bool loop)
{
    {
        std::lock_guard lock(device().mutex());
        device().stopVoicesOf(*state_);
        device().freeBuffer(*state_);
        state_->kind = KSoundKind::empty;
    }
    // Decoding needs no lock: another thread may play sounds meanwhile.
    KResourceFileInfo info = KResource::getFileInfo(path);
    if (!info.exists)
        return refuse(path, "the file does not exist");
    // Refused by the listed size, so a huge file is never read into memory. The test is repeated
    // below on the bytes actually read.
    if (info.size > kMaxSampleFileSize)
        return refuse(path, tooBig(info.size));
    std::vector<uint8_t> bytes;
    if (!KResource::loadWholeFile(path, bytes))
        return refuse(path, "the file could not be read");
    if (bytes.size() > kMaxSampleFileSize)
        return refuse(path, tooBig(bytes.size()));
    KPcmSound pcm;
    std::string error;
    if (!KAudioDecoders::decodeSoundFile(bytes.data(), bytes.size(), pcm, error))
        return refuse(path, error);
    if (!pcm.warning.empty())
        KSystem::log("Sound: \"%s\" is damaged (%s); what could be read plays", path.c_str(), pcm.warning.c_str());
    bytes = {};

    std::lock_guard lock(device().mutex());
    state_->loopSample = loop;
    state_->frameCount = pcm.frameCount();
    if (!device().ensureOpen(nullptr)) {
        // The sample counts as loaded although its buffer stays 0; play() returns early on that,
        // so the decoded data may be dropped.
        state_->kind = KSoundKind::sample; // silent: there is nothing to play it on
        return true;
    }
    ALuint buffer = 0;
    // Clears an error left by an earlier call, which the checks below would otherwise take for
    // their own.
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() == AL_NO_ERROR) {
        // OpenAL copies the data, so pcm may go when the function returns. The size is in bytes
        // over all channels: 1000 stereo frames are 2000 samples, or 4000 bytes.
        alBufferData(buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
            static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.sampleRate);
        if (alGetError() == AL_NO_ERROR) {
            state_->buffer = buffer;
            state_->kind = KSoundKind::sample;
            return true;
        }
        alDeleteBuffers(1, &buffer);
    }
    return refuse(path, "the sound device refused its data");
}

bool KSound::loadStream(const std::string& path)
{
    {
        std::lock_guard lock(device().mutex());
        device().stopVoicesOf(*state_);
        device().freeBuffer(*state_);
        state_->kind = KSoundKind::empty;
    }
    auto file = KResource::open(path);
    if (!file)
        return refuse(path, "the file does not exist");
    // Only the headers are read now; each play opens the file again.
    KOggVorbisReader reader;
    std::string error;
    if (!reader.open(std::move(file), error))
        return refuse(path, error);

    std::lock_guard lock(device().mutex());
    state_->kind = KSoundKind::stream;
    state_->streamPath = path;
    state_->frameCount = reader.frameCount();
    // The result is ignored: with no device the stream still counts as loaded, and play() does
    // nothing.
    device().ensureOpen(nullptr);
    return true;
}

bool KSound::isLoaded() const
{
    std::lock_guard lock(device().mutex());
    return state_->kind != KSoundKind::empty;
}

bool KSound::isStream() const
{
    std::lock_guard lock(device().mutex());
    return state_->kind == KSoundKind::stream;
}

void KSound::playSample()
{
    std::lock_guard lock(device().mutex());
    // The kind is tested too because loadStream leaves loopSample as it was; a stream loaded after
    // a looping sample would otherwise loop here.
    device().play(*state_, state_->kind == KSoundKind::sample && state_->loopSample, false);
}

void KSound::playStream(bool loop, bool randomStart)
{
    std::lock_guard lock(device().mutex());
    // Here a sample loops by this argument, not by the flag it was loaded with.
    device().play(*state_, loop, randomStart);
}

void KSound::stopSample() { stopAll(); }

void KSound::stopStream() { stopAll(); }

void KSound::pauseStream(bool pause)
{
    std::lock_guard lock(device().mutex());
    device().pauseVoicesOf(*state_, pause);
}

bool KSound::isPlaying()
{
    std::lock_guard lock(device().mutex());
    // hasVoices first gives back the voices of ended samples, so this query can change the voice
    // list.
    return device().hasVoices(*state_);
}

bool KSound::isPaused()
{
    std::lock_guard lock(device().mutex());
    return device().allPausedByCaller(*state_);
}

void KSound::setVolume(int volume)
{
    std::lock_guard lock(device().mutex());
    // The clamped value is what getVolume returns: 150 is kept as 100.
    state_->volume = std::clamp(volume, 0, 100);
    device().applySettings(*state_);
}

int KSound::getVolume() const
{
    std::lock_guard lock(device().mutex());
    return state_->volume;
}

void KSound::setPan(int pan)
{
    std::lock_guard lock(device().mutex());
    // configureSource takes the square root of 1 - x * x with x = pan / 100, so a pan beyond this
    // range would give NaN.
    state_->pan = std::clamp(pan, -100, 100);
    device().applySettings(*state_);
}

int KSound::getPan() const
{
    std::lock_guard lock(device().mutex());
    return state_->pan;
}

void KSound::setPitch(float factor)
{
    std::lock_guard lock(device().mutex());
    // std::clamp would let NaN through, as comparisons with it are false, so it becomes the
    // neutral factor first.
    state_->pitch = std::isnan(factor) ? 1.0f : std::clamp(factor, kMinPitch, kMaxPitch);
    device().applySettings(*state_);
}

float KSound::getPitch() const
{
    std::lock_guard lock(device().mutex());
    return state_->pitch;
}

void KSound::suspendAll()
{
    std::lock_guard lock(device().mutex());
    device().suspendAll();
}

void KSound::resumeAll(bool)
{
    std::lock_guard lock(device().mutex());
    device().resumeAll();
}

bool KSound::isSuspended()
{
    std::lock_guard lock(device().mutex());
    return device().isSuspended();
}
