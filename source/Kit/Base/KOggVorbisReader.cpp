/*
 * Lets vorbisfile pull bytes from a KResourceFile through C callbacks and hands out interleaved
 * 16-bit samples. open() prepares a Decoder locally and stores it only after the stream's format
 * passes its checks, so a failed open leaves the reader closed. read() and seekToFrame() then
 * share that decoder and its position. An error from read() stays set through seeks and close()
 * and stops further reading; only the next successful open() clears it.
 */
#include "Kit/Base/KOggVorbisReader.h"

#include "Kit/Base/KAudioDecoders.h"

#include <vorbis/vorbisfile.h>

#include <bit>
#include <climits>
#include <cstdio>

// Kept on the heap because an OggVorbis_File holds pointers into itself and must not change
// address; moving the unique_ptr leaves it in place. The file is the callbacks' source, so it must
// live as long as vorbis is in use.
struct KOggVorbisReader::Decoder {
    std::unique_ptr<KResourceFile> file;
    OggVorbis_File vorbis {};
};

namespace {

size_t readCallback(void* buffer, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    auto* file = static_cast<KResourceFile*>(source);
    // Like fread, returns whole items rather than bytes; the test above avoids dividing by zero.
    return file->read(buffer, size * count) / size;
}

int seekCallback(void* source, ogg_int64_t offset, int whence)
{
    auto* file = static_cast<KResourceFile*>(source);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(file->tell());
    else if (whence == SEEK_END)
        base = static_cast<int64_t>(file->size());
    else if (whence != SEEK_SET)
        return -1;
    int64_t target = base + offset;
    // A negative target would turn into a huge position in the unsigned cast below.
    if (target < 0)
        return -1;
    return file->seek(static_cast<uint64_t>(target)) ? 0 : -1;
}

long tellCallback(void* source)
{
    return static_cast<long>(static_cast<KResourceFile*>(source)->tell());
}

const char* describeOpenError(int code)
{
    switch (code) {
    case OV_ENOTVORBIS: return "not an Ogg Vorbis file";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EBADHEADER: return "damaged Vorbis header";
    case OV_EREAD: return "the file could not be read";
    default: return "not a readable Ogg Vorbis file";
    }
}

} // namespace

KOggVorbisReader::KOggVorbisReader() = default;

// Defined here, where Decoder is a complete type, as the unique_ptr needs that to delete it.
KOggVorbisReader::~KOggVorbisReader() { close(); }

bool KOggVorbisReader::open(std::unique_ptr<KResourceFile> file, std::string& error)
{
    close();
    if (!file) {
        error = "no file";
        return false;
    }
    auto decoder = std::make_unique<Decoder>();
    decoder->file = std::move(file);
    // The file stays ours: no close callback, so ov_clear leaves it alone.
    ov_callbacks callbacks {readCallback, seekCallback, nullptr, tellCallback};
    int result = ov_open_callbacks(decoder->file.get(), &decoder->vorbis, nullptr, 0, callbacks);
    if (result != 0) {
        error = describeOpenError(result); // a failed open leaves nothing to clear
        return false;
    }
    const vorbis_info* info = ov_info(&decoder->vorbis, -1);
    if (!info || info->channels < 1 || info->channels > 2) {
        error = "only mono and stereo Ogg Vorbis files are played";
        // Once ov_open_callbacks has succeeded, each refusal must clear the vorbis state itself,
        // since destroying Decoder does not.
        ov_clear(&decoder->vorbis);
        return false;
    }
    if (info->rate < 1 || info->rate > KAudioDecoders::kMaxSampleRate) {
        error = "the sample rate " + std::to_string(info->rate) + " is out of range";
        ov_clear(&decoder->vorbis);
        return false;
    }
    channels_ = info->channels;
    sampleRate_ = static_cast<int>(info->rate);
    // An unseekable stream has no known total, and ov_pcm_total can return a negative error; both
    // end up as 0.
    ogg_int64_t total = ov_seekable(&decoder->vorbis) ? ov_pcm_total(&decoder->vorbis, -1) : 0;
    frameCount_ = total > 0 ? static_cast<uint64_t>(total) : 0;
    decoder_ = std::move(decoder);
    open_ = true;
    error_.clear();
    warning_.clear();
    return true;
}

void KOggVorbisReader::close()
{
    // Must come before the reset, which frees the memory ov_clear works on. open_ is true only
    // while decoder_ is set, so closing twice does no harm.
    if (open_)
        ov_clear(&decoder_->vorbis);
    decoder_.reset();
    open_ = false;
    channels_ = 0;
    sampleRate_ = 0;
    frameCount_ = 0;
}

bool KOggVorbisReader::seekToFrame(uint64_t frame)
{
    if (!open_ || !ov_seekable(&decoder_->vorbis))
        return false;
    // The start is reached by byte offset, without the search for a sample position that
    // ov_pcm_seek makes.
    if (frame == 0)
        return ov_raw_seek(&decoder_->vorbis, 0) == 0;
    return ov_pcm_seek(&decoder_->vorbis, static_cast<ogg_int64_t>(frame)) == 0;
}

size_t KOggVorbisReader::read(int16_t* samples, size_t maxFrames)
{
    if (!open_ || failed())
        return 0;
    constexpr int kBigEndian = std::endian::native == std::endian::big ? 1 : 0;
    const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels_);
    size_t frames = 0;
    while (frames < maxFrames) {
        size_t wanted = (maxFrames - frames) * frameBytes;
        // ov_read takes an int length, so large requests are capped and the loop asks again for
        // the rest.
        int length = wanted > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(wanted);
        int link = 0;
        char* out = reinterpret_cast<char*>(samples + frames * static_cast<size_t>(channels_));
        // Asks for signed 16-bit samples in the host's byte order. The result is in bytes and is
        // often less than requested, hence the loop.
        long got = ov_read(&decoder_->vorbis, out, length, kBigEndian, 2, 1, &link);
        if (got == 0) {
            // A whole stream ends on a page marked as its last; the data ran
            // out before it when the file was cut short.
            if (!decoder_->vorbis.os.e_o_s && warning_.empty())
                warning_ = "the file is cut short";
            break;
        }
        if (got == OV_HOLE) {
            // Pages lost to damage: vorbisfile resumes after them.
            if (warning_.empty())
                warning_ = "a damaged part was skipped";
            // frames does not advance, so the samples after the gap follow directly on those
            // before it.
            continue;
        }
        if (got < 0) {
            // Frames decoded earlier in this call are still returned; the next call gives 0
            // because failed() is then true.
            error_ = "damaged Vorbis data";
            break;
        }
        const vorbis_info* info = ov_info(&decoder_->vorbis, link);
        if (!info || info->channels != channels_ || info->rate != sampleRate_) {
            // The samples just read belong to the new format; drop them and end.
            error_ = "a later part of the file changes the channel count or rate";
            break;
        }
        // Bytes to frames: 4096 bytes of stereo are 1024 frames.
        frames += static_cast<size_t>(got) / frameBytes;
    }
    return frames;
}
