/*
 * Turns the bytes of a WAV, CAF or Ogg Vorbis file into interleaved 16-bit samples. The WAV and
 * CAF decoders walk the file's chunks, note where the samples lie and how they are stored, and
 * convert them once the walk is over and the format has passed its checks. Ogg Vorbis bytes are
 * wrapped in an in-memory file and pulled block by block through KOggVorbisReader. Each decoder
 * clears the sound first, so nothing of an earlier sound survives, and a refusal returns false
 * with the reason in error, while damage after usable samples becomes a warning.
 */
#include "Kit/Base/KAudioDecoders.h"

#include "Kit/Base/KOggVorbisReader.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters: 0x44 0xAC gives
// 0xAC44, 44100.
uint16_t readLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before its shift; a top byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int.
uint32_t readLe32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint32_t readBe32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]); }
uint64_t readBe64(const uint8_t* p) { return static_cast<uint64_t>(readBe32(p)) << 32 | readBe32(p + 4); }

// Returns false so that a check can store its message and leave in one statement.
bool fail(std::string& error, std::string text)
{
    error = std::move(text);
    return false;
}

// The limits shared by WAV and CAF. The rate is a double because CAF stores it as one.
bool checkLayout(uint32_t channels, double rate, std::string& error)
{
    if (channels < 1 || channels > 2)
        return fail(error, std::to_string(channels) + " channels (only mono and stereo are played)");
    // Written as a negated range test so that a NaN from a CAF header, for which both comparisons
    // are false, is refused too.
    if (!(rate >= 1 && rate <= KAudioDecoders::kMaxSampleRate)) {
        char text[64];
        std::snprintf(text, sizeof text, "the sample rate %g is out of range", rate);
        return fail(error, text);
    }
    return true;
}

// ---- WAV

struct WavFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
};

// Reads the body of the format chunk, without its 8-byte header. The caller has already checked
// that size bytes are present. On success the sample size is 1 or 2 bytes and there are 1 or 2
// channels, which decodeWav relies on when it divides by them.
bool readWavFormat(const uint8_t* chunk, uint32_t size, WavFormat& format, std::string& error)
{
    if (size < 16)
        return fail(error, "the WAV format chunk is too short");
    uint16_t tag = readLe16(chunk);
    if (tag == 0xFFFE) {
        // WAVE_FORMAT_EXTENSIBLE: the real format is the first two bytes of the sub-format GUID.
        if (size < 40)
            return fail(error, "the extensible WAV format chunk is too short");
        tag = readLe16(chunk + 24);
    }
    if (tag != 1)
        return fail(error, "WAV format " + std::to_string(tag) + " is not PCM (only 8- and 16-bit PCM is played)");
    format.channels = readLe16(chunk + 2);
    // A rate that does not fit an int becomes 0, which checkLayout then refuses.
    format.sampleRate = static_cast<int>(readLe32(chunk + 4) > 0x7fffffff ? 0 : readLe32(chunk + 4));
    format.bitsPerSample = readLe16(chunk + 14);
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16)
        return fail(error, std::to_string(format.bitsPerSample) + "-bit WAV samples (only 8 and 16 bits are played)");
    return checkLayout(format.channels, format.sampleRate, error);
}

// ---- CAF

constexpr uint32_t fourCc(const char (&text)[5])
{
    // The first letter lands in the top byte, as readBe32 delivers it, so codes from the file
    // compare directly. The array of 5 is four letters and the closing zero.
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
        static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

// The code comes from the file and goes into an error message, so bytes outside printable ASCII
// are shown as '?'.
std::string fourCcText(uint32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((code >> shift) & 0xff);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

// The fields of the description chunk in file order. For the linear PCM accepted here a packet is
// one frame, that is one sample for each channel.
struct CafFormat {
    double sampleRate = 0;
    uint32_t formatId = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t channels = 0;
    uint32_t bitsPerChannel = 0;
};

// Bits of CafFormat::formatFlags. With neither set the samples are big-endian integers.
constexpr uint32_t kCafFloat = 1;
constexpr uint32_t kCafLittleEndian = 2;

// Passing this check makes the conversion loop of decodeCaf valid: samples are whole bytes, at
// most 8 of them, and a packet is not empty and holds a sample for each channel.
bool checkCafFormat(const CafFormat& format, std::string& error)
{
    if (format.formatId != fourCc("lpcm"))
        return fail(error, "CAF audio in format '" + fourCcText(format.formatId) + "' is not linear PCM (only linear PCM CAF files are played)");
    if (!checkLayout(format.channels, format.sampleRate, error))
        return false;
    bool isFloat = format.formatFlags & kCafFloat;
    uint32_t bits = format.bitsPerChannel;
    bool supported = isFloat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!supported)
        return fail(error, std::to_string(bits) + (isFloat ? "-bit float" : "-bit integer") + " CAF samples are not supported");
    // The channel count is already known to be 1 or 2, so the product cannot overflow. A packet
    // may be larger than its samples: stereo 24-bit needs 2 * 24 / 8 = 6 bytes, and 8 is accepted
    // too.
    if (format.framesPerPacket != 1 || format.bytesPerPacket < format.channels * bits / 8)
        return fail(error, "the CAF packet layout does not match its channels and sample size");
    return true;
}

// One sample of linear PCM as a value in -1 .. 1 (integers keep their full
// scale so 16-bit input comes out unchanged).
int16_t convertCafSample(const uint8_t* p, const CafFormat& format)
{
    const int bytes = static_cast<int>(format.bitsPerChannel / 8);
    const bool little = format.formatFlags & kCafLittleEndian;
    uint64_t raw = 0;
    // Collects the sample with its least significant byte lowest, whichever order the file uses.
    // Big-endian 0x12 0x34 takes p[1] first and then p[0], giving 0x1234.
    for (int i = 0; i < bytes; ++i)
        raw |= static_cast<uint64_t>(p[little ? i : bytes - 1 - i]) << (8 * i);
    if (format.formatFlags & kCafFloat) {
        double value = bytes == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(raw))) : std::bit_cast<double>(raw);
        // The negated comparison catches NaN together with values at or below -1; NaN becomes
        // silence. Clamping has to come before the conversion, as a larger value would not fit 16
        // bits.
        if (!(value > -1.0))
            value = std::isnan(value) ? 0.0 : -1.0;
        if (value > 1.0)
            value = 1.0;
        // Scaling by 32767 keeps +1.0 in range; -1.0 gives -32767.
        return static_cast<int16_t>(std::lround(value * 32767.0));
    }
    // Integer: take the top 16 bits of the sign-extended sample.
    int shift = 64 - 8 * bytes;
    // Moves the sample's sign bit up to bit 63 and back down, which copies it into the upper bits.
    // For 24 bits the shift is 40, and 0xFF8000 becomes -32768.
    int64_t value = static_cast<int64_t>(raw << shift) >> shift;
    // An 8-bit sample has to be scaled up; the shift below would be negative for it.
    if (bytes == 1)
        return static_cast<int16_t>(value * 256);
    // Drops what lies below the top 16 bits: a shift of 0, 8 or 16 for 16, 24 or 32 bits. The
    // 24-bit value -32768 gives -128.
    return static_cast<int16_t>(value >> (8 * bytes - 16));
}

// ---- Ogg Vorbis over bytes in memory

class KMemoryFile final : public KResourceFile {
public:
    // Keeps a view of the caller's bytes without copying or owning them, so they must outlive this
    // object.
    KMemoryFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t read(void* buffer, size_t size) override
    {
        // position_ does not pass size_, since seek refuses more, so the subtraction cannot wrap.
        // At the end the count is 0.
        size_t count = std::min(size, size_ - position_);
        std::memcpy(buffer, data_ + position_, count);
        position_ += count;
        return count;
    }
    bool seek(uint64_t position) override
    {
        // The end itself is a valid position; a read from there returns 0.
        if (position > size_)
            return false;
        position_ = static_cast<size_t>(position);
        return true;
    }
    uint64_t tell() const override { return position_; }
    uint64_t size() const override { return size_; }
    // There is nothing to release; moving to the end makes later reads return 0.
    void close() override { position_ = size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

} // namespace

namespace KAudioDecoders {

// The format and data chunks may come in either order, because the samples are converted after the
// walk.
bool decodeWav(const uint8_t* data, size_t size, KPcmSound& sound, std::string& error)
{
    sound = {};
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return fail(error, "not a WAV file (no RIFF/WAVE header)");
    WavFormat format;
    bool haveFormat = false;
    const uint8_t* samples = nullptr;
    size_t sampleBytes = 0;
    size_t offset = 12;
    // Goes on while a whole 8-byte chunk header is left, which also keeps the subtraction for
    // available from wrapping.
    while (offset + 8 <= size) {
        const uint8_t* chunk = data + offset;
        uint32_t chunkSize = readLe32(chunk + 4);
        size_t available = size - offset - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize > available)
                return fail(error, "the WAV format chunk runs past the end of the file");
            if (!readWavFormat(chunk + 8, chunkSize, format, error))
                return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !samples) {
            // The first data chunk is kept and later ones are skipped. Its length is cut to the
            // bytes present, so the conversion stays inside the file.
            samples = chunk + 8;
            sampleBytes = std::min<size_t>(chunkSize, available);
            if (chunkSize > available)
                sound.warning = "the data chunk is cut short (" + std::to_string(available) + " of " + std::to_string(chunkSize) + " bytes)";
        }
        // Nothing can follow a chunk that reaches past the end. What was found so far is still
        // used, and the checks below decide whether it is enough.
        if (chunkSize > available)
            break;
        offset += 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1); // chunks are padded to even sizes
    }
    if (!haveFormat)
        return fail(error, "the WAV file has no format chunk");
    if (!samples)
        return fail(error, "the WAV file has no data chunk");

    const size_t bytesPerSample = static_cast<size_t>(format.bitsPerSample / 8);
    // The division drops an incomplete last frame: 10 bytes of 16-bit stereo give 10 / (2 * 2) = 2
    // frames, and the last 2 bytes are left out.
    const size_t frames = sampleBytes / (bytesPerSample * static_cast<size_t>(format.channels));
    sound.channels = format.channels;
    sound.sampleRate = format.sampleRate;
    sound.samples.resize(frames * static_cast<size_t>(format.channels));
    for (size_t i = 0; i < sound.samples.size(); ++i) {
        // Samples follow each other without gaps, channels interleaved, so the index alone gives
        // the address. For 8 bits, 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        const uint8_t* p = samples + i * bytesPerSample;
        // 8-bit WAV samples are unsigned around 128.
        sound.samples[i] = bytesPerSample == 1 ? static_cast<int16_t>((p[0] - 128) * 256) : static_cast<int16_t>(readLe16(p));
    }
    return true;
}

// Numbers in the chunk headers are big-endian. The walk ends at the data chunk, so the description
// has to come before it.
bool decodeCaf(const uint8_t* data, size_t size, KPcmSound& sound, std::string& error)
{
    sound = {};
    if (size < 8 || std::memcmp(data, "caff", 4) != 0)
        return fail(error, "not a CAF file (no 'caff' header)");
    CafFormat format;
    bool haveFormat = false;
    const uint8_t* samples = nullptr;
    size_t sampleBytes = 0;
    size_t offset = 8;
    // A chunk header is a 4-byte type and an 8-byte size.
    while (offset + 12 <= size) {
        const uint8_t* chunk = data + offset;
        uint32_t type = readBe32(chunk);
        uint64_t chunkSize = readBe64(chunk + 4);
        size_t available = size - offset - 12;
        if (type == fourCc("data")) {
            // The data chunk may give -1: it then runs to the end of the file.
            // It starts with a 4-byte edit count.
            uint64_t length = chunkSize == ~uint64_t(0) ? available : std::min<uint64_t>(chunkSize, available);
            if (length < 4)
                return fail(error, "the CAF data chunk is too short");
            if (chunkSize != ~uint64_t(0) && chunkSize > available)
                sound.warning = "the data chunk is cut short (" + std::to_string(available) + " of " + std::to_string(chunkSize) + " bytes)";
            // Skips the 12-byte header and the 4-byte edit count, which is also taken off the
            // length.
            samples = chunk + 16;
            sampleBytes = static_cast<size_t>(length - 4);
            break;
        }
        // Unlike a data chunk, another chunk cut short is refused. The test comes before the
        // description's fields are read and before the 64-bit size is added to offset, so neither
        // can leave the buffer.
        if (chunkSize > available)
            return fail(error, "the CAF chunk '" + fourCcText(type) + "' runs past the end of the file");
        if (type == fourCc("desc")) {
            if (chunkSize < 32)
                return fail(error, "the CAF description chunk is too short");
            const uint8_t* p = chunk + 12;
            // The rate is a big-endian 64-bit double: its bytes are first ordered as an integer,
            // and the bits are then taken as the double.
            format.sampleRate = std::bit_cast<double>(readBe64(p));
            format.formatId = readBe32(p + 8);
            format.formatFlags = readBe32(p + 12);
            format.bytesPerPacket = readBe32(p + 16);
            format.framesPerPacket = readBe32(p + 20);
            format.channels = readBe32(p + 24);
            format.bitsPerChannel = readBe32(p + 28);
            if (!checkCafFormat(format, error))
                return false;
            haveFormat = true;
        }
        offset += 12 + static_cast<size_t>(chunkSize);
    }
    if (!haveFormat)
        return fail(error, "the CAF file has no description chunk before its data");
    if (!samples)
        return fail(error, "the CAF file has no data chunk");

    // checkCafFormat has ruled out a packet size of 0. A partial last packet is dropped.
    const size_t frames = sampleBytes / format.bytesPerPacket;
    const size_t sampleSize = format.bitsPerChannel / 8;
    sound.channels = static_cast<int>(format.channels);
    // Rounds a fractional rate, 22254.5 to 22255; the range check has made sure that it fits an
    // int.
    sound.sampleRate = static_cast<int>(std::lround(format.sampleRate));
    sound.samples.resize(frames * format.channels);
    for (size_t frame = 0; frame < frames; ++frame) {
        // Steps by the packet size, not by the samples' size, so padding at the end of a packet is
        // skipped.
        const uint8_t* p = samples + frame * format.bytesPerPacket;
        for (uint32_t channel = 0; channel < format.channels; ++channel)
            sound.samples[frame * format.channels + channel] = convertCafSample(p + channel * sampleSize, format);
    }
    return true;
}

// Decodes in blocks until the reader delivers nothing more. The reader works on the caller's bytes
// through KMemoryFile and is gone when the function returns.
bool decodeOggVorbis(const uint8_t* data, size_t size, KPcmSound& sound, std::string& error)
{
    sound = {};
    KOggVorbisReader reader;
    if (!reader.open(std::make_unique<KMemoryFile>(data, size), error))
        return false;
    sound.channels = reader.channels();
    sound.sampleRate = reader.sampleRate();
    constexpr size_t kChunkFrames = 4096;
    // 268435456 bytes are 134217728 samples over all channels. Reserving is limited to fewer than
    // half as many frames, so that stereo fits as well.
    const size_t maxSamples = kMaxDecodedBytes / sizeof(int16_t);
    // The length comes from the last page's granule position: a damaged file may claim anything.
    if (reader.frameCount() > 0 && reader.frameCount() < maxSamples / 2)
        sound.samples.reserve(static_cast<size_t>(reader.frameCount()) * static_cast<size_t>(sound.channels));
    for (;;) {
        // Tested for a full block before the vector grows, so it stays within the limit whatever
        // length the header claimed.
        if (sound.samples.size() + kChunkFrames * static_cast<size_t>(sound.channels) > maxSamples) {
            sound = {};
            return fail(error, "it decodes to more than " + std::to_string(kMaxDecodedBytes >> 20) + " MiB; play it as a stream");
        }
        // Grows by a full block, lets the reader write straight into it, then shrinks to what
        // arrived. The reader counts frames and the vector samples: 4096 stereo frames take 8192
        // entries. A short block is not the end; 0 frames is.
        size_t used = sound.samples.size();
        sound.samples.resize(used + kChunkFrames * static_cast<size_t>(sound.channels));
        size_t frames = reader.read(sound.samples.data() + used, kChunkFrames);
        sound.samples.resize(used + frames * static_cast<size_t>(sound.channels));
        if (frames == 0)
            break;
    }
    // A failure after some samples keeps them and turns the error into a warning; without a single
    // sample the file is refused.
    if (reader.failed()) {
        if (sound.samples.empty()) {
            sound = {};
            return fail(error, reader.error());
        }
        sound.warning = reader.error();
    } else {
        sound.warning = reader.warning();
    }
    return true;
}

// The size test comes first in each condition, so shorter input is not read and ends at the
// refusal below.
bool decodeSoundFile(const uint8_t* data, size_t size, KPcmSound& sound, std::string& error)
{
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0)
        return decodeWav(data, size, sound, error);
    if (size >= 4 && std::memcmp(data, "caff", 4) == 0)
        return decodeCaf(data, size, sound, error);
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
        return decodeOggVorbis(data, size, sound, error);
    sound = {};
    return fail(error, "not a WAV, CAF or Ogg Vorbis file");
}

} // namespace KAudioDecoders
