// KAudioDecoders: sound files turned into 16-bit PCM for the sound kit. They
// take bytes and need no sound device, so they are tested on their own.
//
// Formats:
// - WAV: PCM 8 or 16 bits (plain or WAVE_FORMAT_EXTENSIBLE), mono or stereo.
// - CAF: linear PCM only (integer 8/16/24/32 bits or float 32/64, either byte
//   order), mono or stereo. Compressed CAF (AAC, IMA4, ALAC, ...) is refused.
// - Ogg Vorbis through vorbisfile, mono or stereo.
// Anything else is refused. A refusal gives a sentence that says what was
// wrong; the caller adds the file name. A file cut short or damaged after a
// good start is not refused: what decodes is kept (its start; for Ogg Vorbis
// also what follows a damaged part) and `warning` says what was wrong, so a
// truncated download still plays what it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decoded sound: interleaved signed 16-bit samples in host byte order.
struct KPcmSound {
    int channels = 0;   // 1 or 2
    int sampleRate = 0; // frames per second
    std::vector<int16_t> samples;
    std::string warning; // set when part of a damaged file could not be decoded

    size_t frameCount() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

namespace KAudioDecoders {

// The highest sample rate accepted; a header above it is treated as damaged.
constexpr int kMaxSampleRate = 768000;
// Decoded Ogg Vorbis samples stop with an error past this many bytes of PCM
// (25 minutes of 44.1 kHz stereo): a small file of long silence would
// otherwise fill the memory.
constexpr size_t kMaxDecodedBytes = size_t(256) << 20;

bool decodeWav(const uint8_t* data, size_t size, KPcmSound& sound, std::string& error);
bool decodeCaf(const uint8_t* data, size_t size, KPcmSound& sound, std::string& error);
bool decodeOggVorbis(const uint8_t* data, size_t size, KPcmSound& sound, std::string& error);

// Picks the decoder by the file's signature ("RIFF", "caff" or "OggS"), not by
// its name, so a misnamed file still plays.
bool decodeSoundFile(const uint8_t* data, size_t size, KPcmSound& sound, std::string& error);

} // namespace KAudioDecoders
