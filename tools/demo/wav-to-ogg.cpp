// wav-to-ogg: encodes a 16-bit PCM WAV file as Ogg Vorbis (VBR), for the
// demo's music. Usage: wav-to-ogg in.wav out.ogg [quality -0.1..1, default 0.3]
// The output depends only on the input and the quality (fixed stream serial),
// so the committed file can be made again byte for byte.
#include <vorbis/vorbisenc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Builds the value lowest byte first, so the bytes 44 AC 00 00 (hex) give 0xAC44, or 44100. The
// caller keeps at + count within bytes, and count at most 4 to fit the result.
uint32_t readLe(const std::vector<uint8_t>& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= static_cast<uint32_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
    return value;
}

struct Pcm {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;  // interleaved
};

// Walks the chunks after the 12-byte RIFF header and returns at the first data chunk. A fmt chunk
// must come before it, since bits and channels are still 0 until one is read. A file that can't be
// opened reads as empty and fails the size test. On false, pcm may be partly filled.
bool readWav(const char* path, Pcm& pcm)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVE", 4) != 0)
        return false;
    int bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        size_t size = readLe(bytes, at + 4, 4);
        // The loop condition keeps at + 8 within the file, so this subtraction can't wrap below
        // zero.
        if (size > bytes.size() - at - 8)
            return false;
        // The chunk's body starts at + 8. The last field read ends at + 24, which is why 16 bytes
        // of body are enough.
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            if (readLe(bytes, at + 8, 2) != 1)
                return false;
            pcm.channels = static_cast<int>(readLe(bytes, at + 10, 2));
            pcm.rate = static_cast<int>(readLe(bytes, at + 12, 4));
            bits = static_cast<int>(readLe(bytes, at + 22, 2));
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            if (bits != 16 || pcm.channels < 1 || pcm.channels > 2)
                return false;
            pcm.samples.resize(size / 2);
            for (size_t i = 0; i < pcm.samples.size(); ++i)
                pcm.samples[i] = static_cast<int16_t>(readLe(bytes, at + 8 + 2 * i, 2));
            return true;
        }
        // Chunks are padded to an even length that size leaves out: a size of 5 moves at by 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s in.wav out.ogg [quality]\n", argv[0]);
        return 2;
    }
    Pcm pcm;
    if (!readWav(argv[1], pcm)) {
        std::fprintf(stderr, "%s: not a 16-bit PCM WAV file with one or two channels\n", argv[1]);
        return 1;
    }
    const float quality = argc > 3 ? std::strtof(argv[3], nullptr) : 0.3f;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.rate, quality) != 0) {
        std::fprintf(stderr, "the encoder refuses %d channels at %d Hz, quality %g\n", pcm.channels, pcm.rate, quality);
        return 1;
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
    // The page points into memory the stream owns, so it is written before the next call on the
    // stream.
    auto writePage = [&] {
        std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out);
        std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out);
    };

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing forces the headers out even on a part-filled page, so that audio starts on a new
    // page, as Ogg Vorbis requires.
    while (ogg_stream_flush(&stream, &page))
        writePage();

    // Encodes each block the analysis has enough samples for. Pageout gives a page when one is
    // due, so packets can stay in the stream between calls.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    writePage();
            }
        }
    };
    const size_t frames = pcm.samples.size() / static_cast<size_t>(pcm.channels);
    for (size_t done = 0; done < frames;) {
        // 2500 frames go in as 1024, 1024 and 452.
        const int count = static_cast<int>(frames - done < 1024 ? frames - done : 1024);
        float** buffer = vorbis_analysis_buffer(&dsp, count);
        for (int i = 0; i < count; ++i) {
            // Splits the interleaved samples by channel and scales them to -1 up to just under 1:
            // in stereo, frame 3 of channel 1 is samples[7], and 16384 becomes 0.5.
            for (int c = 0; c < pcm.channels; ++c)
                buffer[c][i] = pcm.samples[(done + static_cast<size_t>(i)) * static_cast<size_t>(pcm.channels) + static_cast<size_t>(c)] / 32768.0f;
        }
        vorbis_analysis_wrote(&dsp, count);
        drain();
        done += static_cast<size_t>(count);
    }
    // A count of 0 tells the encoder the input has ended, so the next drain gets the remaining
    // blocks and the last packet is marked as the end of the stream.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page))
        writePage();

    // The block and the analysis state go before info, which they still refer to.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return std::fclose(out) == 0 ? 0 : 1;
}
