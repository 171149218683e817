// Sound files made in the tests: WAV and CAF written byte by byte, Ogg
// Vorbis encoded with libvorbisenc, and the reader of OpenAL Soft's wave
// writer output (32-bit float, WAVE_FORMAT_EXTENSIBLE).
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace soundtest {

using Bytes = std::vector<uint8_t>;

inline void putLe(Bytes& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void putBe(Bytes& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void putText(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

// A RIFF chunk with its even-size padding.
inline void putChunk(Bytes& out, const char* id, const Bytes& body)
{
    putText(out, id);
    putLe(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
}

inline Bytes wavFormatChunk(int tag, int channels, int rate, int bits)
{
    Bytes fmt;
    putLe(fmt, static_cast<uint64_t>(tag), 2);
    putLe(fmt, static_cast<uint64_t>(channels), 2);
    putLe(fmt, static_cast<uint64_t>(rate), 4);
    putLe(fmt, static_cast<uint64_t>(rate * channels * bits / 8), 4);
    putLe(fmt, static_cast<uint64_t>(channels * bits / 8), 2);
    putLe(fmt, static_cast<uint64_t>(bits), 2);
    return fmt;
}

inline Bytes riffWave(const std::vector<std::pair<const char*, Bytes>>& chunks)
{
    Bytes body;
    putText(body, "WAVE");
    for (const auto& [id, chunk] : chunks)
        putChunk(body, id, chunk);
    Bytes out;
    putText(out, "RIFF");
    putLe(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Raw sample bytes: each value is written with `bits` bits, little-endian.
inline Bytes pcmBytes(const std::vector<int>& values, int bits)
{
    Bytes out;
    for (int value : values)
        putLe(out, static_cast<uint64_t>(static_cast<int64_t>(value)), bits / 8);
    return out;
}

inline Bytes makeWav(int channels, int rate, int bits, const std::vector<int>& values)
{
    return riffWave({{"fmt ", wavFormatChunk(1, channels, rate, bits)}, {"data", pcmBytes(values, bits)}});
}

// A sine tone of 16-bit samples, the same on every channel.
inline std::vector<int> sineValues(int channels, int rate, double seconds, double frequency, double amplitude)
{
    std::vector<int> values;
    const int frames = static_cast<int>(rate * seconds);
    for (int i = 0; i < frames; ++i) {
        int value = static_cast<int>(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * frequency * i / rate)));
        for (int c = 0; c < channels; ++c)
            values.push_back(value);
    }
    return values;
}

// CAF: 'caff' header, then 'desc' and 'data' chunks (big-endian sizes).
struct CafDescription {
    double rate = 44100;
    const char* format = "lpcm";
    uint32_t flags = 0; // 1 float, 2 little-endian
    uint32_t bytesPerPacket = 2;
    uint32_t framesPerPacket = 1;
    uint32_t channels = 1;
    uint32_t bits = 16;
};

inline Bytes makeCaf(const CafDescription& desc, const Bytes& data, bool unknownDataSize = false)
{
    Bytes out;
    putText(out, "caff");
    putBe(out, 1, 2);
    putBe(out, 0, 2);
    putText(out, "desc");
    putBe(out, 32, 8);
    uint64_t rateBits = 0;
    std::memcpy(&rateBits, &desc.rate, 8);
    putBe(out, rateBits, 8);
    putText(out, desc.format);
    putBe(out, desc.flags, 4);
    putBe(out, desc.bytesPerPacket, 4);
    putBe(out, desc.framesPerPacket, 4);
    putBe(out, desc.channels, 4);
    putBe(out, desc.bits, 4);
    putText(out, "data");
    putBe(out, unknownDataSize ? ~uint64_t(0) : data.size() + 4, 8);
    putBe(out, 0, 4); // edit count
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// An Ogg Vorbis file of a sine tone, encoded at a middle VBR quality. With
// smallPages every packet gets a page of its own, as a file cut anywhere then
// keeps most of its pages.
inline Bytes encodeOggTone(int channels, int rate, double seconds, double frequency, double amplitude, bool smallPages = false)
{
    Bytes out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_page page;
    ogg_packet packet;
    auto appendPage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page))
        appendPage();

    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (smallPages ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page))
                    appendPage();
            }
        }
    };
    const long frames = static_cast<long>(rate * seconds);
    for (long done = 0; done < frames;) {
        int count = static_cast<int>(std::min<long>(1024, frames - done));
        float** buffer = vorbis_analysis_buffer(&dsp, count);
        for (int i = 0; i < count; ++i) {
            float value = static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(done + i) / rate));
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = value;
        }
        vorbis_analysis_wrote(&dsp, count);
        drain();
        done += count;
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page))
        appendPage();

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// The middle of an Ogg Vorbis file's audio, which starts on the third page
// (after the identification page and the comment and codebook page).
inline size_t oggAudioMiddle(const Bytes& ogg)
{
    const char capture[] = "OggS";
    size_t audio = 0;
    for (int page = 0; page < 2; ++page)
        audio = static_cast<size_t>(std::search(ogg.begin() + static_cast<ptrdiff_t>(audio) + 1, ogg.end(), capture, capture + 4) - ogg.begin());
    return audio + (ogg.size() - audio) / 2;
}

// What a broken download or a bad disk leaves of an Ogg Vorbis file: the file
// cut in the middle of its audio, or 16 bytes zeroed there.
inline Bytes cutOgg(const Bytes& ogg) { return Bytes(ogg.begin(), ogg.begin() + static_cast<ptrdiff_t>(oggAudioMiddle(ogg))); }

inline Bytes damagedOgg(Bytes ogg)
{
    std::fill_n(ogg.begin() + static_cast<ptrdiff_t>(oggAudioMiddle(ogg)), 16, 0);
    return ogg;
}

inline void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string makeTempFolder()
{
    char pattern[] = "/tmp/strova-sound-XXXXXX";
    const char* folder = mkdtemp(pattern);
    return folder ? folder : "/tmp";
}

// The mix as OpenAL Soft's wave writer stored it.
struct MixedOutput {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples; // interleaved
    std::string problem;        // why the file could not be read

    size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
    // The largest magnitude of one channel (or of all with -1) over frames [from, to).
    float peak(int channel = -1, size_t from = 0, size_t to = SIZE_MAX) const
    {
        float result = 0;
        for (size_t frame = from; frame < std::min(to, frames()); ++frame) {
            for (int c = 0; c < channels; ++c) {
                if (channel < 0 || channel == c)
                    result = std::max(result, std::fabs(samples[frame * static_cast<size_t>(channels) + static_cast<size_t>(c)]));
            }
        }
        return result;
    }
};

inline MixedOutput readMixedOutput(const std::string& path)
{
    MixedOutput output;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff end = file ? static_cast<std::streamoff>(file.tellg()) : 0;
    Bytes bytes(end > 0 ? static_cast<size_t>(end) : 0);
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    auto le = [&](size_t at, int count) {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= static_cast<uint64_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
        return value;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) {
        output.problem = "no RIFF header in " + path;
        return output;
    }
    bool isFloat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        size_t size = static_cast<size_t>(le(at + 4, 4));
        // A file still being written may end inside its header.
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 40 && at + 8 + size <= bytes.size()) {
            output.channels = static_cast<int>(le(at + 10, 2));
            output.rate = static_cast<int>(le(at + 12, 4));
            isFloat = le(at + 8, 2) == 0xFFFE && le(at + 22, 2) == 32 && le(at + 32, 2) == 3;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            size = std::min(size, bytes.size() - at - 8);
            output.samples.resize(size / 4);
            if (!output.samples.empty())
                std::memcpy(output.samples.data(), bytes.data() + at + 8, output.samples.size() * 4);
            break;
        }
        at += 8 + size + (size & 1);
    }
    if (!isFloat || output.channels == 0)
        output.problem = "not a 32-bit float WAVE_FORMAT_EXTENSIBLE file: " + path;
    return output;
}

} // namespace soundtest
