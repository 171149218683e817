// KSound: one sound of the game, played through OpenAL Soft.
//
// A sound is either a sample (a WAV, CAF or Ogg Vorbis file decoded whole into
// one sound buffer when it loads) or a stream (an Ogg Vorbis file decoded bit
// by bit while it plays, by the kit's streaming thread). Files are read
// through KResource, so they may lie in a data archive.
//
// The device: one OpenAL device and context serve the whole process. They
// open on the first load (or by initialize) and close in shutdown. When no
// device can be opened the kit is in the "no sound device" state: loading
// still checks the file and succeeds for a good one, and playing, stopping,
// volume, pan and pitch do nothing, so a machine without sound runs the game
// silently. The engine asks hasSoundDevice() to skip loading altogether.
//
// Playing: voices (OpenAL sources) are lent from one pool of kMaxVoices, so
// any number of sounds may be loaded while many short ones play at once. A
// sample may overlap itself up to kMaxVoicesPerSample times (a repeated click
// is heard each time); a looping sample or a stream has one voice, and
// playing it again restarts it. When the pool is empty the oldest one-shot
// sample voice is cut for the new one. The two play calls and the two stop
// calls work for either kind; their names follow the engine's call sites.
//
// Mappings (what the numbers mean to OpenAL):
// - volume 0..100 is AL_GAIN 0..1, linear; values outside are clamped.
// - pan -100..100 places the sound on a unit circle around the listener:
//   x = pan / 100, z = -sqrt(1 - x^2) (in front), so -100 is hard left, 0 is
//   centred and 100 hard right, with no distance fall-off. OpenAL pans mono
//   sounds only: a stereo sound keeps its own left and right.
// - pitch is a factor of the sound's own rate (AL_PITCH), clamped to
//   kMinPitch..kMaxPitch; 1 is unchanged.
//
// Threads: a sound may load on any thread (the content-switch thread loads a
// new content's sounds) and is played from the main thread; one lock inside
// the kit guards the voices, so the streaming thread and the callers never
// race. A single KSound object is not to be used from two threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct KSoundState;

class KSound {
public:
    // Sample files above this many bytes are refused; a file of exactly this
    // size loads.
    static constexpr uint64_t kMaxSampleFileSize = 12582912;
    static constexpr int kMaxVoices = 64;
    static constexpr int kMaxVoicesPerSample = 4;
    static constexpr float kMinPitch = 0.1f;
    static constexpr float kMaxPitch = 10.0f;

    KSound();
    // Stops whatever the sound plays and frees its buffers.
    ~KSound();
    KSound(const KSound&) = delete;
    KSound& operator=(const KSound&) = delete;

    // Opens the process's sound device: the default one, or the OpenAL
    // device of that name. False (and the no-sound-device state) when it
    // can't be opened. Once opened or failed it only reports that state,
    // until shutdown.
    static bool initialize(const char* deviceName = nullptr);
    // True when sounds are heard; opens the default device on first use.
    static bool hasSoundDevice();
    // Stops the streaming thread, stops and frees every voice and buffer and
    // closes the device. Loaded KSound objects become empty (they load
    // again if asked). The next load opens the device again.
    static void shutdown();

    // Loads a whole file (WAV, CAF or Ogg Vorbis) to play as a sample. False
    // with a logged reason when the file is missing, bigger than
    // kMaxSampleFileSize or not a playable sound. Replaces what was loaded.
    bool loadSample(const std::string& path, bool loop = false);
    // Prepares an Ogg Vorbis file to play as a stream: its headers are checked
    // now, the file is opened again for each play. False with a logged reason
    // when it is missing or not Ogg Vorbis.
    bool loadStream(const std::string& path);
    bool isLoaded() const;
    bool isStream() const;

    // Plays a sample once, or looping when it was loaded with loop.
    void playSample();
    // Plays from the start, or from a random point of the sound when
    // randomStart is set (so looping ambiences don't all begin alike).
    void playStream(bool loop, bool randomStart = false);
    // Both stop every voice of this sound at once.
    void stopSample();
    void stopStream();
    // Pauses (true) or resumes (false) every voice of this sound; a resume
    // starts nothing that was not paused.
    void pauseStream(bool pause);
    // True from a play until the sound ends or is stopped, paused time
    // included.
    bool isPlaying();
    // True while the sound plays and pauseStream has paused it.
    bool isPaused();

    // Each setting is kept and applies to the voices playing now and to
    // later plays, whether or not the sound is loaded.
    void setVolume(int volume);
    int getVolume() const;
    void setPan(int pan);
    int getPan() const;
    void setPitch(float factor);
    float getPitch() const;

    // Pauses every playing voice (the window left the foreground); nothing
    // when already suspended. Sounds started while suspended wait for the
    // resume.
    static void suspendAll();
    // Resumes exactly the voices suspendAll paused. The flag tells that the
    // game shows its pause menu: voices the game paused itself (pauseStream)
    // stay paused either way, so the menu's own sound choices hold.
    static void resumeAll(bool pauseMenuShown);
    static bool isSuspended();

private:
    void stopAll();

    std::unique_ptr<KSoundState> state_;
};
