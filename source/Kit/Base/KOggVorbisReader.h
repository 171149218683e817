// KOggVorbisReader: decodes an Ogg Vorbis file piece by piece into 16-bit
// PCM, reading through a KResourceFile (an archive entry or a file of the data
// folder). The sound kit's streams use one per playing stream, and whole
// samples are decoded with one over the file's bytes in memory.
//
// A reader is used by one thread at a time. Mono and stereo only; a chained
// file whose later part changes the channel count or rate ends there.
#pragma once

#include "Kit/Base/KResource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class KOggVorbisReader {
public:
    KOggVorbisReader();
    ~KOggVorbisReader();
    KOggVorbisReader(const KOggVorbisReader&) = delete;
    KOggVorbisReader& operator=(const KOggVorbisReader&) = delete;

    // Takes the file and reads its headers; false with a reason when it is
    // not a playable Ogg Vorbis file.
    bool open(std::unique_ptr<KResourceFile> file, std::string& error);
    void close();
    bool isOpen() const { return open_; }

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // Length in frames; 0 when the file does not say.
    uint64_t frameCount() const { return frameCount_; }

    // Moves to a frame (0 is the start); false when the file can't seek there.
    bool seekToFrame(uint64_t frame);

    // Decodes up to maxFrames frames of interleaved samples. Returns the
    // number decoded; 0 at the end of the data or after a decoding error
    // (then failed() is true and error() says why).
    size_t read(int16_t* samples, size_t maxFrames);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Set when decoding went on past damage: a part that could not be decoded
    // was skipped, or the data ended before the stream's last page.
    const std::string& warning() const { return warning_; }

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
    bool open_ = false;
    int channels_ = 0;
    int sampleRate_ = 0;
    uint64_t frameCount_ = 0;
    std::string error_;
    std::string warning_;
};
