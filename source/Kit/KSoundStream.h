// KSoundStreamPlayback: one play of an Ogg Vorbis stream. The streaming
// thread opens the file, decodes it in pieces and keeps kBufferCount OpenAL
// buffers queued on the voice's source; at the end it loops back to the start
// or lets the source run dry. Not for use outside source/Kit.
//
// Two sides, kept apart so decoding needs no lock:
// - the decoder (reader, endOfData) belongs to the streaming thread alone;
// - the OpenAL side (buffers, queue counts, stopped, voice) is touched only
//   with the device mutex held.
#pragma once

#include "Kit/Base/KOggVorbisReader.h"

#include <AL/al.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct KSoundVoice;

class KSoundStreamPlayback {
public:
    static constexpr int kBufferCount = 4;
    // 8192 frames is 0.19 s at 44.1 kHz: four of them ride out a late wake-up
    // of the streaming thread.
    static constexpr size_t kFramesPerBuffer = 8192;

    KSoundStreamPlayback(std::string path, bool loop, uint64_t startFrame);

    const std::string& path() const { return path_; }

    // ---- Streaming thread only.

    // Opens the file and moves to the start frame.
    bool openDecoder(std::string& error);
    bool isDecoderOpen() const { return reader_.isOpen(); }
    // Decodes up to count pieces of kFramesPerBuffer frames; fewer at the end
    // of a sound that doesn't loop.
    std::vector<std::vector<int16_t>> decode(size_t count);
    bool endOfData() const { return endOfData_; }
    const KOggVorbisReader& reader() const { return reader_; }

    // ---- Device mutex held.

    bool createBuffers();
    // Takes finished buffers off the source; returns how many are free.
    size_t unqueueProcessed();
    void queue(const std::vector<std::vector<int16_t>>& pieces, int channels, int sampleRate);
    int queuedCount() const { return queued_; }
    // Stops the source, empties its queue and frees the buffers; the thread
    // then leaves this playback alone.
    void detach();
    bool isDetached() const { return voice == nullptr; }

    KSoundVoice* voice = nullptr; // the voice playing it; null once detached

private:
    const std::string path_;
    const bool loop_;
    const uint64_t startFrame_;

    KOggVorbisReader reader_;
    bool endOfData_ = false;
    bool errorLogged_ = false;
    bool warningLogged_ = false;

    std::array<ALuint, kBufferCount> buffers_ {};
    std::vector<ALuint> freeBuffers_;
    int queued_ = 0;
};
