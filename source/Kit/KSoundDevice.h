// KSoundDevice: the sound kit's inside, shared by KSound and the streaming
// thread. Not for use outside source/Kit.
//
// One process-wide object owns the OpenAL device and context, the pool of
// sources lent to playing sounds (voices), the list of every KSound's state
// (so shutdown can empty them) and the streaming thread. One mutex guards all
// of it and every KSoundState, and OpenAL is called only with it held. The
// streaming thread reads and decodes its files without it: no other thread
// touches a stream's decoder.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

class KSoundStreamPlayback;

enum class KSoundKind { empty, sample, stream };

// What a KSound holds.
struct KSoundState {
    KSoundKind kind = KSoundKind::empty;
    bool loopSample = false;
    ALuint buffer = 0;          // a sample's decoded data; 0 without a device
    uint64_t frameCount = 0;    // length, for random starts (0 when unknown)
    std::string streamPath;     // a stream's file, opened again for each play
    int volume = 100;
    int pan = 0;
    float pitch = 1.0f;
};

// One source lent to a sound for one play.
struct KSoundVoice {
    ALuint source = 0;
    KSoundState* owner = nullptr;
    uint64_t serial = 0;        // play order: the oldest voice is cut first
    bool oneShotSample = false; // only these may be cut for another sound
    bool pausedByCaller = false;
    bool pausedBySuspend = false;
    std::shared_ptr<KSoundStreamPlayback> stream;
};

class KSoundDevice {
public:
    static KSoundDevice& instance();
    ~KSoundDevice();

    std::mutex& mutex() { return mutex_; }

    // ---- Everything below is called with mutex() held.

    // Opens the device on first use; false in the no-sound-device state.
    bool ensureOpen(const char* deviceName);
    bool isOpen() const { return deviceState_ == DeviceState::open; }
    bool isSuspended() const { return suspended_; }

    void addState(KSoundState* state);
    void removeState(KSoundState* state);
    void freeBuffer(KSoundState& state);

    // Starts a play of the state's sample or stream, cutting an older voice
    // when the limits of KSound's header are reached.
    void play(KSoundState& state, bool loop, bool randomStart);
    void stopVoicesOf(const KSoundState& state);
    void pauseVoicesOf(const KSoundState& state, bool pause);
    bool hasVoices(const KSoundState& state);
    // True when the state has voices and pauseStream paused every one.
    bool allPausedByCaller(const KSoundState& state);
    void applySettings(const KSoundState& state);

    void suspendAll();
    void resumeAll();

    // ---- Takes the lock itself.

    // Joins the streaming thread, frees every voice, source and buffer and
    // closes the device.
    void close();

private:
    enum class DeviceState { closed, open, noDevice };

    KSoundDevice() = default;

    KSoundVoice* takeVoice(KSoundState& state, bool oneVoiceOnly);
    void releaseVoice(KSoundVoice* voice);
    void reclaimFinished();
    void configureSource(const KSoundVoice& voice) const;
    uint64_t randomFrame(uint64_t frameCount);
    void startStreaming();
    void streamLoop();
    void serviceStream(KSoundStreamPlayback& playback);

    std::mutex mutex_;
    DeviceState deviceState_ = DeviceState::closed;
    bool suspended_ = false;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    std::vector<ALuint> freeSources_;
    int sourceCount_ = 0;
    std::vector<std::unique_ptr<KSoundVoice>> voices_;
    uint64_t nextSerial_ = 1;
    std::vector<KSoundState*> states_;
    std::minstd_rand random_ {std::random_device {}()};

    std::thread streamThread_;
    std::condition_variable streamWake_;
    bool streamWakeRequested_ = false;
    bool stopStreaming_ = false;
};
