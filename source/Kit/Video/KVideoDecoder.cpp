/*
 * Decodes one video stream by letting FFmpeg pull bytes from a KVideoDataSource through two
 * callbacks. open builds the chain of I/O context, demuxer and codec, and settles the frame rate,
 * time base and frame count. decodeNext then leaves one picture in the shared frame, and convert
 * turns that same frame into RGBA, so convert belongs after a decodeNext that returned true. seek
 * moves the demuxer and empties the codec, after which decodeNext carries on from the new place.
 */
#include "Kit/Video/KVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kIoBufferSize = 32768;

int readPacket(void* opaque, uint8_t* buffer, int size)
{
    const int count = static_cast<KVideoDataSource*>(opaque)->read(buffer, size);
    // FFmpeg expects AVERROR_EOF at the end, not 0, so a count of 0 or below is turned into it.
    return count > 0 ? count : AVERROR_EOF;
}

int64_t seekSource(void* opaque, int64_t offset, int whence)
{
    auto* source = static_cast<KVideoDataSource*>(opaque);
    // FFmpeg may add AVSEEK_FORCE to whence as a flag; it is masked off so the plain cases still
    // match. AVSEEK_SIZE only asks for the length and moves nothing.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return int64_t(source->size());
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += int64_t(source->tell());
        break;
    case SEEK_END:
        offset += int64_t(source->size());
        break;
    default:
        return -1;
    }
    // The sign is tested first, since a negative offset cast to unsigned would look huge. The end
    // itself is allowed: with 1000 bytes, SEEK_END and -100 gives 900, and offset 1000 passes.
    if (offset < 0 || uint64_t(offset) > source->size())
        return -1;
    source->seek(uint64_t(offset));
    return int64_t(source->tell());
}

} // namespace

// Owns every FFmpeg object of one decoder. Each pointer starts null, so an open that gives up
// halfway can simply drop the decoder.
struct KVideoDecoderState {
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int streamIndex = -1;
    int outputMode = 1;
    int frameCount = 0;
    double fps = 25.0;
    double timeBase = 0.0;
    int64_t startTime = 0;
    // True once the codec was told that no more packets come; seek clears it.
    bool flushing = false;
    std::vector<uint8_t> rows;  // the converted picture, rows padded to 16 pixels

    ~KVideoDecoderState()
    {
        // The FFmpeg free calls used here accept null. The format goes before io because it reads
        // through io, and with custom I/O it leaves io to us. The buffer is freed through
        // io->buffer, since FFmpeg may have replaced the one allocated in open.
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

KVideoDecoder::KVideoDecoder() : state_(std::make_unique<KVideoDecoderState>()) {}
KVideoDecoder::~KVideoDecoder() = default;

std::unique_ptr<KVideoDecoder> KVideoDecoder::open(KVideoDataSource& source, int outputMode, std::string& error)
{
    std::unique_ptr<KVideoDecoder> decoder(new KVideoDecoder());
    KVideoDecoderState& s = *decoder->state_;
    s.outputMode = outputMode == 2 ? 2 : 1;

    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    s.io = avio_alloc_context(buffer, kIoBufferSize, 0, &source, readPacket, nullptr, seekSource);
    s.format = avformat_alloc_context();
    if (s.io == nullptr || s.format == nullptr) {
        // Until the I/O context exists nothing else owns the buffer; afterwards the state's
        // destructor frees it.
        if (s.io == nullptr)
            av_free(buffer);
        error = "out of memory";
        return nullptr;
    }
    s.format->pb = s.io;
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure FFmpeg frees the format context and nulls the pointer, so the destructor does not
    // free it again.
    if (avformat_open_input(&s.format, source.name().c_str(), nullptr, nullptr) < 0) {
        error = "not a video container";
        return nullptr;
    }
    if (avformat_find_stream_info(s.format, nullptr) < 0) {
        error = "no stream information";
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    s.streamIndex = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (s.streamIndex < 0 || codec == nullptr) {
        error = "no video stream that can be decoded";
        return nullptr;
    }
    AVStream* stream = s.format->streams[s.streamIndex];
    s.codec = avcodec_alloc_context3(codec);
    if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, stream->codecpar) < 0) {
        error = "bad codec parameters";
        return nullptr;
    }
    // The layer's one worker thread is the only decoding thread.
    s.codec->thread_count = 1;
    if (avcodec_open2(s.codec, codec, nullptr) < 0 || s.codec->width <= 0 || s.codec->height <= 0) {
        error = "the decoder does not open";
        return nullptr;
    }
    // The output width is half the stream's, so one pixel would give frames of width 0.
    if (s.outputMode == 2 && s.codec->width < 2) {
        error = "an alpha video narrower than two pixels";
        return nullptr;
    }
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (s.frame == nullptr || s.packet == nullptr) {
        error = "out of memory";
        return nullptr;
    }

    const AVRational rate = av_guess_frame_rate(s.format, stream, nullptr);
    // Without a usable rate fps keeps its 25.0, so duration never divides by zero.
    if (rate.num > 0 && rate.den > 0)
        s.fps = av_q2d(rate);
    s.timeBase = av_q2d(stream->time_base);
    s.startTime = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;

    // The frame count: from the container when it says, else by counting the
    // stream's packets once (Ogg does not say).
    if (stream->nb_frames > 0) {
        s.frameCount = int(stream->nb_frames);
    } else {
        int count = 0;
        // Counting takes one packet as one frame and leaves the demuxer at the end, hence the seek
        // to 0 below. That seek needs the codec, timeBase and startTime, which are set by now.
        while (av_read_frame(s.format, s.packet) >= 0) {
            if (s.packet->stream_index == s.streamIndex)
                ++count;
            av_packet_unref(s.packet);
        }
        s.frameCount = count;
        if (!decoder->seek(0.0)) {
            error = "the stream cannot go back to its start";
            return nullptr;
        }
    }
    if (s.frameCount <= 0) {
        error = "no frames";
        return nullptr;
    }
    return decoder;
}

int KVideoDecoder::width() const { return state_->codec->width; }
int KVideoDecoder::height() const { return state_->codec->height; }
int KVideoDecoder::outputWidth() const { return state_->outputMode == 2 ? width() / 2 : width(); }
int KVideoDecoder::bytesPerPixel() const { return 4; }
int KVideoDecoder::frameCount() const { return state_->frameCount; }
double KVideoDecoder::framesPerSecond() const { return state_->fps; }
double KVideoDecoder::duration() const { return state_->frameCount / state_->fps; }

bool KVideoDecoder::decodeNext(double& time)
{
    KVideoDecoderState& s = *state_;
    for (;;) {
        // Asks for a finished frame before feeding more: a codec may need several packets before
        // its first picture, or hold several pictures back. EAGAIN means it wants another packet.
        const int received = avcodec_receive_frame(s.codec, s.frame);
        if (received == 0) {
            int64_t pts = s.frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE)
                pts = s.frame->pts;
            // Stream ticks become seconds from the start: with a time base of 1/90000 and a start
            // of 90000, a stamp of 93600 gives 0.04.
            time = pts == AV_NOPTS_VALUE ? 0.0 : double(pts - s.startTime) * s.timeBase;
            return true;
        }
        if (received != AVERROR(EAGAIN))
            return false;  // the end, or damaged data
        if (s.flushing)
            return false;
        const int read = av_read_frame(s.format, s.packet);
        if (read < 0) {
            s.flushing = true;
            // A null packet makes the codec hand out the frames it still holds. The loop goes on
            // receiving them until the codec reports its end.
            avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        if (s.packet->stream_index == s.streamIndex && avcodec_send_packet(s.codec, s.packet) < 0) {
            av_packet_unref(s.packet);
            return false;
        }
        av_packet_unref(s.packet);
    }
}

void KVideoDecoder::convert(uint8_t* out)
{
    KVideoDecoderState& s = *state_;
    const int w = width();
    const int h = height();
    // Mode 1 converts into RGBA (opaque); mode 2 converts into RGB and folds
    // the picture's right half into the alpha.
    const AVPixelFormat target = s.outputMode == 1 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
    // The scaler is kept between frames and rebuilt only when a size or format differs from the
    // last call.
    s.scaler = sws_getCachedContext(s.scaler, s.frame->width, s.frame->height, AVPixelFormat(s.frame->format), w, h,
                                    target, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (s.scaler == nullptr)
        return;
    // The converter's fast paths write rows in blocks of 16 pixels: into
    // tight rows they leave a last part block unwritten, or run past the
    // picture's end. So rows are converted padded to 16 pixels, then copied.
    const int bpp = s.outputMode == 1 ? 4 : 3;
    // For a width of 100 in mode 1, (100 + 15) / 16 * 16 is 112 pixels, so a padded row takes 448
    // bytes where the picture needs 400.
    const size_t stride = size_t((w + 15) / 16 * 16) * bpp;
    s.rows.resize(stride * h);
    uint8_t* planes[4] = {s.rows.data(), nullptr, nullptr, nullptr};
    int strides[4] = {int(stride), 0, 0, 0};
    sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, s.frame->height, planes, strides);
    if (s.outputMode == 1) {
        for (int y = 0; y < h; ++y)
            std::memcpy(out + size_t(y) * w * 4, s.rows.data() + y * stride, size_t(w) * 4);
        return;
    }
    // At width 640 the colour is columns 0 to 319 and the alpha starts 960 bytes into the row. An
    // odd last column is dropped: 641 also gives 320.
    const int half = w / 2;
    for (int y = 0; y < h; ++y) {
        const uint8_t* colour = s.rows.data() + y * stride;
        const uint8_t* alpha = colour + size_t(half) * 3;
        uint8_t* row = out + size_t(y) * half * 4;
        for (int x = 0; x < half; ++x) {
            row[x * 4 + 0] = colour[x * 3 + 0];
            row[x * 4 + 1] = colour[x * 3 + 1];
            row[x * 4 + 2] = colour[x * 3 + 2];
            row[x * 4 + 3] = alpha[x * 3 + 1];
        }
    }
}

bool KVideoDecoder::seek(double time)
{
    KVideoDecoderState& s = *state_;
    // Seconds become stream ticks, rounded down so the target is not past the wanted time: 2.5 s
    // at 1/25 is 62.5, so 62.
    const int64_t target = s.startTime + (s.timeBase > 0.0 ? int64_t(std::floor(time / s.timeBase)) : 0);
    int result = av_seek_frame(s.format, s.streamIndex, target, AVSEEK_FLAG_BACKWARD);
    // A rewind that fails by timestamp is tried again by byte position 0; other times have no such
    // fallback.
    if (result < 0 && time <= 0.0)
        result = avformat_seek_file(s.format, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
    // Drops pictures from the old position. A codec that was drained takes packets again only
    // after this flush.
    avcodec_flush_buffers(s.codec);
    s.flushing = false;
    return result >= 0;
}
