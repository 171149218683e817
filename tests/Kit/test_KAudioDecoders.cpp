/*
 * Checks the decoders that turn WAV, CAF and Ogg Vorbis bytes into 16-bit samples, on files put
 * together in memory. Tables of good and bad files go through two shared helpers, which take the
 * decoder as a function pointer and so serve the single formats as well as the decoder that picks
 * one by signature. A decoder has three outcomes here: success without a warning, success with a
 * warning for a damaged file, and refusal with a reason and no samples. The last tests cut and
 * damage good files to check the line between these.
 */
#include "Kit/Base/KAudioDecoders.h"
#include "Kit/KSoundTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

using namespace soundtest;

namespace {

// The samples are the expected output: 16-bit whatever the depth of the file, with the channels
// interleaved.
struct DecodeCase {
    const char* what;
    Bytes file;
    int channels;
    int rate;
    std::vector<int16_t> samples;
    bool damaged = false; // decodes with a warning
};

struct RefusalCase {
    const char* what;
    Bytes file;
    const char* message; // part of the reason given
};

// The ASSERT leaves only this helper when it fails, so the calling loop still goes on to the other
// rows of its table.
void expectDecodes(bool (*decode)(const uint8_t*, size_t, KPcmSound&, std::string&), const DecodeCase& c)
{
    KPcmSound sound;
    std::string error;
    ASSERT_TRUE(decode(c.file.data(), c.file.size(), sound, error)) << c.what << ": " << error;
    EXPECT_EQ(sound.channels, c.channels) << c.what;
    EXPECT_EQ(sound.sampleRate, c.rate) << c.what;
    EXPECT_EQ(sound.samples, c.samples) << c.what;
    // Works both ways: a damaged file must give a warning, and a sound one must not.
    EXPECT_EQ(!sound.warning.empty(), c.damaged) << c.what << ": " << sound.warning;
}

void expectRefuses(bool (*decode)(const uint8_t*, size_t, KPcmSound&, std::string&), const RefusalCase& c)
{
    KPcmSound sound;
    std::string error;
    EXPECT_FALSE(decode(c.file.data(), c.file.size(), sound, error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": got \"" << error << "\"";
    // A refusal must not leave half a sound behind.
    EXPECT_TRUE(sound.samples.empty()) << c.what;
}

// Builds a format chunk whose tag only says "see the extension"; the real sample format is named
// by the GUID at its end. The extension size of 22 counts what follows it: 2 bytes of valid bits,
// 4 of channel mask and 16 of GUID.
Bytes extensibleFormat(int channels, int rate, int bits)
{
    Bytes fmt = wavFormatChunk(0xFFFE, channels, rate, bits);
    putLe(fmt, 22, 2);   // extension size
    putLe(fmt, static_cast<uint64_t>(bits), 2);
    putLe(fmt, 0x4, 4); // channel mask: front centre
    const uint8_t pcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71};
    fmt.insert(fmt.end(), pcmGuid, pcmGuid + 16);
    return fmt;
}

TEST(KAudioDecoders, WavLayouts)
{
    Bytes cutShort = makeWav(1, 8000, 16, {100, 200});
    // Byte 40 is the low byte of the data chunk's size, after 12 bytes of RIFF header, 24 of
    // format chunk and 4 of chunk name. It goes from 4 to 12.
    cutShort[40] += 8; // the data chunk claims four samples more than the file holds

    // An 8-bit value v becomes (v - 128) * 256, so 0 gives -32768 and 255 gives 32512. The
    // three-byte LIST chunk is followed by a pad byte; a reader that forgot it would look for the
    // data chunk one byte early. Three samples in stereo make one whole frame, and dropping the
    // third is not counted as damage.
    const DecodeCase cases[] = {
        {"8-bit mono is unsigned around 128", makeWav(1, 8000, 8, {0, 128, 255}), 1, 8000, {-32768, 0, 32512}},
        {"8-bit stereo", makeWav(2, 11025, 8, {128, 0, 255, 128}), 2, 11025, {0, -32768, 32512, 0}},
        {"16-bit mono", makeWav(1, 22050, 16, {0, 1000, -1000}), 1, 22050, {0, 1000, -1000}},
        {"16-bit stereo", makeWav(2, 44100, 16, {1, -1, 32767, -32768}), 2, 44100, {1, -1, 32767, -32768}},
        {"WAVE_FORMAT_EXTENSIBLE with a PCM sub-format",
            riffWave({{"fmt ", extensibleFormat(1, 48000, 16)}, {"data", pcmBytes({5, -5}, 16)}}), 1, 48000, {5, -5}},
        {"an odd-sized chunk before the data is padded",
            riffWave({{"fmt ", wavFormatChunk(1, 1, 8000, 16)}, {"LIST", Bytes {1, 2, 3}}, {"data", pcmBytes({7}, 16)}}), 1, 8000, {7}},
        {"a trailing half frame is dropped", makeWav(2, 8000, 16, {1, 2, 3}), 2, 8000, {1, 2}},
        {"a data chunk cut short keeps what is there", cutShort, 1, 8000, {100, 200}, true},
    };
    for (const auto& c : cases)
        expectDecodes(KAudioDecoders::decodeWav, c);
}

TEST(KAudioDecoders, WavRefusals)
{
    Bytes riffOnly = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
    // A format chunk of 12 bytes, four fewer than the plain PCM fields take.
    Bytes shortFormat = riffWave({{"fmt ", Bytes(12, 0)}, {"data", Bytes(4, 0)}});
    Bytes formatPastEnd = riffWave({{"fmt ", wavFormatChunk(1, 1, 8000, 16)}});
    // Byte 16 is the low byte of the format chunk's size, after the 12-byte RIFF header and the
    // chunk name. The whole file is far shorter than the 200 bytes it now claims.
    formatPastEnd[16] = 200;

    const RefusalCase cases[] = {
        {"no bytes", {}, "not a WAV file"},
        {"RIFF of another kind", riffOnly, "not a WAV file"},
        {"no format chunk", riffWave({{"data", Bytes(4, 0)}}), "has no format chunk"},
        {"no data chunk", riffWave({{"fmt ", wavFormatChunk(1, 1, 8000, 16)}}), "has no data chunk"},
        {"float samples", riffWave({{"fmt ", wavFormatChunk(3, 1, 8000, 32)}, {"data", Bytes(4, 0)}}),
            "WAV format 3 is not PCM"},
        {"24-bit samples", riffWave({{"fmt ", wavFormatChunk(1, 1, 8000, 24)}, {"data", Bytes(6, 0)}}), "24-bit WAV samples"},
        {"three channels", riffWave({{"fmt ", wavFormatChunk(1, 3, 8000, 16)}, {"data", Bytes(6, 0)}}), "3 channels"},
        {"no channels", riffWave({{"fmt ", wavFormatChunk(1, 0, 8000, 16)}, {"data", Bytes(6, 0)}}), "0 channels"},
        {"sample rate 0", riffWave({{"fmt ", wavFormatChunk(1, 1, 0, 16)}, {"data", Bytes(2, 0)}}), "sample rate 0 is out of range"},
        {"a short format chunk", shortFormat, "format chunk is too short"},
        {"a format chunk past the end", formatPastEnd, "runs past the end of the file"},
    };
    for (const auto& c : cases)
        expectRefuses(KAudioDecoders::decodeWav, c);
}

// Packs the values big-endian, the byte order of CAF data without the little-endian flag:
// be({0x1234, 0xFF00}, 2) gives the bytes 12 34 FF 00.
Bytes be(std::initializer_list<uint64_t> values, int bytes)
{
    Bytes out;
    for (uint64_t value : values)
        putBe(out, value, bytes);
    return out;
}

TEST(KAudioDecoders, CafLinearPcm)
{
    constexpr uint32_t kFloat = 1, kLittle = 2;
    // Wider integers keep their top 16 bits, so 0xFFFFFF gives -1. Floats are scaled by 32767 and
    // rounded: 0.5 gives 16383.5 and so 16384, -1 gives -32767, and 2 is clipped to 32767. In the
    // padded row a packet is three bytes, 00 10 EE, of which the first two are the sample and the
    // third is passed over.
    const DecodeCase cases[] = {
        {"16-bit big-endian mono", makeCaf({}, be({0x1234, 0xFF00}, 2)), 1, 44100, {0x1234, -256}},
        {"16-bit little-endian stereo", makeCaf({.rate = 22050, .flags = kLittle, .bytesPerPacket = 4, .channels = 2}, pcmBytes({3, -3}, 16)),
            2, 22050, {3, -3}},
        {"8-bit samples are signed", makeCaf({.bytesPerPacket = 1, .bits = 8}, Bytes {0x80, 0x7F}), 1, 44100, {-32768, 32512}},
        {"24-bit keeps the top 16 bits", makeCaf({.bytesPerPacket = 3, .bits = 24}, be({0x123456, 0xFFFFFF}, 3)), 1, 44100, {0x1234, -1}},
        {"32-bit integer", makeCaf({.flags = kLittle, .bytesPerPacket = 4, .bits = 32}, pcmBytes({0x7FFFFFFF}, 32)), 1, 44100, {32767}},
        {"32-bit float, out-of-range values clipped",
            makeCaf({.flags = kFloat, .bytesPerPacket = 4, .bits = 32},
                be({std::bit_cast<uint32_t>(0.5f), std::bit_cast<uint32_t>(-1.0f), std::bit_cast<uint32_t>(2.0f)}, 4)),
            1, 44100, {16384, -32767, 32767}},
        {"64-bit little-endian float", makeCaf({.flags = kFloat | kLittle, .bytesPerPacket = 8, .bits = 64}, pcmBytes({0}, 64)),
            1, 44100, {0}},
        {"a data size of -1 runs to the end of the file", makeCaf({}, be({1, 2, 3}, 2), true), 1, 44100, {1, 2, 3}},
        {"padded packets (3 bytes of 16-bit audio)", makeCaf({.bytesPerPacket = 3}, Bytes {0x00, 0x10, 0xEE, 0x00, 0x20, 0xEE}), 1, 44100,
            {0x10, 0x20}},
    };
    for (const auto& c : cases)
        expectDecodes(KAudioDecoders::decodeCaf, c);

    // The 64-bit row above holds only 0, which comes out as 0 at any scale. Here 0.25 * 32767 =
    // 8191.75 must round to 8192.
    Bytes float64Quarter;
    putLe(float64Quarter, std::bit_cast<uint64_t>(0.25), 8);
    KPcmSound sound;
    std::string error;
    Bytes file = makeCaf({.flags = kFloat | kLittle, .bytesPerPacket = 8, .bits = 64}, float64Quarter);
    ASSERT_TRUE(KAudioDecoders::decodeCaf(file.data(), file.size(), sound, error)) << error;
    EXPECT_EQ(sound.samples, std::vector<int16_t> {8192});
}

TEST(KAudioDecoders, CafRefusals)
{
    // The data chunk comes straight after the 8-byte file header. Its size of 6 covers the 4-byte
    // edit count and one 16-bit sample, so the missing description is all that is wrong with it.
    Bytes noDescription = {'c', 'a', 'f', 'f', 0, 1, 0, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 1, 2};
    // A rate of NaN needs its own row because comparisons with NaN are false: a check for "too low
    // or too high" alone would let it through. The packet rows give 16-bit samples one byte of
    // room, or put four frames in a packet.
    const RefusalCase cases[] = {
        {"AAC", makeCaf({.format = "aac ", .bytesPerPacket = 0, .framesPerPacket = 1024, .bits = 0}, Bytes(8, 0)),
            "CAF audio in format 'aac ' is not linear PCM (only linear PCM CAF files are played)"},
        {"IMA4", makeCaf({.format = "ima4", .bytesPerPacket = 34, .framesPerPacket = 64, .bits = 0}, Bytes(34, 0)),
            "CAF audio in format 'ima4' is not linear PCM"},
        {"not a CAF file", makeWav(1, 8000, 16, {0}), "not a CAF file"},
        {"three channels", makeCaf({.bytesPerPacket = 6, .channels = 3}, Bytes(6, 0)), "3 channels"},
        {"12-bit integers", makeCaf({.bits = 12}, Bytes(4, 0)), "12-bit integer CAF samples are not supported"},
        {"a packet smaller than its samples", makeCaf({.bytesPerPacket = 1}, Bytes(4, 0)), "packet layout"},
        {"several frames per packet", makeCaf({.framesPerPacket = 4}, Bytes(4, 0)), "packet layout"},
        {"a sample rate that is not a number", makeCaf({.rate = std::nan("")}, Bytes(4, 0)), "out of range"},
        {"data before any description", noDescription, "no description chunk"},
    };
    for (const auto& c : cases)
        expectRefuses(KAudioDecoders::decodeCaf, c);
}

TEST(KAudioDecoders, OggVorbisToneDecodesWhole)
{
    struct ToneCase {
        int channels;
        int rate;
    };
    for (ToneCase c : {ToneCase {1, 22050}, ToneCase {2, 44100}}) {
        Bytes file = encodeOggTone(c.channels, c.rate, 0.25, 440, 0.5);
        ASSERT_FALSE(file.empty());
        KPcmSound sound;
        std::string error;
        ASSERT_TRUE(KAudioDecoders::decodeOggVorbis(file.data(), file.size(), sound, error)) << error;
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.sampleRate, c.rate);
        // A quarter of a second in whole frames: 22050 / 4 drops the half and gives 5512, 44100 /
        // 4 gives 11025. Frames are counted, not samples, so stereo gives no higher number.
        EXPECT_EQ(sound.frameCount(), static_cast<size_t>(c.rate / 4));
        int peak = 0;
        for (int16_t sample : sound.samples)
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        // Half of full scale is 16384. Vorbis is lossy, so the peak is only held to within 2500 of
        // it.
        EXPECT_NEAR(peak, 16384, 2500) << "the tone was encoded at half scale";
    }
}

TEST(KAudioDecoders, SignatureChoosesTheDecoder)
{
    const Bytes wav = makeWav(1, 8000, 16, {1});
    const Bytes caf = makeCaf({}, be({1}, 2));
    const Bytes ogg = encodeOggTone(1, 8000, 0.1, 440, 0.5);
    // All three formats go through the same call, with nothing but the bytes to tell them apart.
    for (const Bytes* file : {&wav, &caf, &ogg}) {
        KPcmSound sound;
        std::string error;
        EXPECT_TRUE(KAudioDecoders::decodeSoundFile(file->data(), file->size(), sound, error)) << error;
        EXPECT_GT(sound.frameCount(), 0u);
    }
    // The second file opens with Ogg's four-byte signature and goes on with filler, so a matching
    // signature alone must not pass for a sound.
    const RefusalCase refused[] = {
        {"an MP3 file", Bytes {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}, "not a WAV, CAF or Ogg Vorbis file"},
        {"Ogg without Vorbis", [] { Bytes b = {'O', 'g', 'g', 'S'}; b.resize(200, 0x55); return b; }(), "Ogg Vorbis"},
    };
    for (const auto& c : refused)
        expectRefuses(KAudioDecoders::decodeSoundFile, c);
}

// Every cut of a good file either decodes or is refused; nothing reads past
// the bytes it was given (the sanitizer build checks that).
TEST(KAudioDecoders, TruncatedFilesNeverReadPastTheirBytes)
{
    const Bytes files[] = {
        makeWav(2, 8000, 16, sineValues(2, 8000, 0.01, 440, 0.5)),
        makeCaf({.bytesPerPacket = 4, .channels = 2}, Bytes(64, 0x11)),
        encodeOggTone(2, 22050, 0.2, 440, 0.5, true),
    };
    for (const Bytes& file : files) {
        // Files up to 2000 bytes are cut at every length, starting with the empty file. Longer
        // ones are cut at every 37th, which keeps the number of decodes down.
        const size_t step = file.size() > 2000 ? 37 : 1;
        for (size_t length = 0; length < file.size(); length += step) {
            // A copy of exactly `length` bytes, so a read past its end is caught.
            Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
            KPcmSound sound;
            std::string error;
            // A cut that still decodes is accepted whatever it holds; a refused one must give a
            // reason.
            if (!KAudioDecoders::decodeSoundFile(cut.data(), cut.size(), sound, error)) {
                EXPECT_FALSE(error.empty()) << length;
            }
        }
    }
}

// A damaged Ogg Vorbis file keeps what decodes and says what was wrong: a cut
// one its start, one with a few bytes zeroed in its middle the parts around
// them.
TEST(KAudioDecoders, DamagedOggVorbisKeepsWhatDecodesWithAWarning)
{
    // Half a second at 22050 Hz is 11025 frames, the number the limits below are taken from.
    const Bytes whole = encodeOggTone(1, 22050, 0.5, 440, 0.5, true);
    // 11025 * 6 / 10 is 6615. The cut file may keep 1 to 6615 frames. The one with zeroed bytes
    // must keep at least 6615, so decoding has to go on after the gap, but at most 11024, so
    // something must be lost.
    struct Case {
        const char* what;
        Bytes file;
        const char* warning;
        size_t minFrames;
        size_t maxFrames;
    } cases[] = {
        {"a whole file", whole, "", 11025, 11025},
        {"a file cut in its audio", cutOgg(whole), "the file is cut short", 1, 11025 * 6 / 10},
        {"16 bytes zeroed in its audio", damagedOgg(whole), "a damaged part was skipped", 11025 * 6 / 10, 11025 - 1},
    };
    for (const Case& c : cases) {
        KPcmSound sound;
        std::string error;
        ASSERT_TRUE(KAudioDecoders::decodeOggVorbis(c.file.data(), c.file.size(), sound, error)) << c.what << ": " << error;
        // The warning is compared whole, not searched for a part, and must be empty for the
        // undamaged file.
        EXPECT_EQ(sound.warning, c.warning) << c.what;
        EXPECT_GE(sound.frameCount(), c.minFrames) << c.what;
        EXPECT_LE(sound.frameCount(), c.maxFrames) << c.what;
    }
}

} // namespace
