// Decoding a 1024 x 768 Ogg Theora clip through our video layer (the worker
// thread, the clip's frame queue, and the engine's upload into a picture),
// against a bare FFmpeg decode-and-convert loop over the same file in the
// same run. Prints the ratio (aim: under 1.2) and the frames uploaded per
// second.
//
// The clip is encoded at start with libavcodec's Theora encoder, so the
// benchmark needs no file of its own. It opens no window: the picture keeps
// each frame's pixels for its texture (a copy) instead of updating a texture
// in place, which the drawing thread does in the game.
//
// Run from the build folder: bench/strova_bench_video
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoVideo.h"
#include "Kit/Video/KVideoManager.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "BestOfRepetitions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 60;
constexpr int kFps = 25;

std::string g_folder;
double g_uploadMilliseconds = 0;  // of the last run of our layer
const char* kClip = "data/movies/bench.ogv";

// Moving bands and a gradient, so every frame has work in it.
bool encodeClip(const std::string& path)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libtheora");
    if (codec == nullptr)
        return false;
    AVFormatContext* format = nullptr;
    avformat_alloc_output_context2(&format, nullptr, "ogg", path.c_str());
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = kWidth;
    context->height = kHeight;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = {1, kFps};
    context->bit_rate = 4000000;
    context->gop_size = 25;
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context, codec, nullptr) < 0)
        return false;
    avcodec_parameters_from_context(stream->codecpar, context);
    stream->time_base = context->time_base;
    avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (avformat_write_header(format, nullptr) < 0)
        return false;
    AVFrame* frame = av_frame_alloc();
    frame->format = context->pix_fmt;
    frame->width = kWidth;
    frame->height = kHeight;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    auto drain = [&]() {
        while (avcodec_receive_packet(context, packet) == 0) {
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    for (int k = 0; k < kFrames; ++k) {
        av_frame_make_writable(frame);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                frame->data[0][y * frame->linesize[0] + x] = uint8_t((x + y + k * 8) ^ ((y / 32 + k) * 16));
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < kWidth / 2; ++x) {
                frame->data[1][y * frame->linesize[1] + x] = uint8_t(128 + 60 * ((x + k * 4) % 64 < 32));
                frame->data[2][y * frame->linesize[2] + x] = uint8_t(y + k);
            }
        frame->pts = k;
        avcodec_send_frame(context, frame);
        drain();
    }
    avcodec_send_frame(context, nullptr);
    drain();
    av_write_trailer(format);
    avio_closep(&format->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    avformat_free_context(format);
    return true;
}

// The bare loop: demux, decode, convert to RGB, frame after frame.
void BM_BareFfmpegDecodeAndConvert(benchmark::State& state)
{
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    int frames = 0;
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        avformat_open_input(&format, kClip, nullptr, nullptr);
        avformat_find_stream_info(format, nullptr);
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[index]->codecpar);
        context->thread_count = 1;
        avcodec_open2(context, codec, nullptr);
        AVFrame* frame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        SwsContext* scaler = nullptr;
        auto receive = [&]() {
            while (avcodec_receive_frame(context, frame) == 0) {
                scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), kWidth,
                                              kHeight, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
                uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
                int strides[4] = {kWidth * 3, 0, 0, 0};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
                ++frames;
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index)
                avcodec_send_packet(context, packet);
            av_packet_unref(packet);
            receive();
        }
        avcodec_send_packet(context, nullptr);
        receive();
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
        avformat_close_input(&format);
    }
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

// Our layer: the resource cache's video, its clip decoding on the worker,
// the clock stepped a frame at a time, each frame uploaded into the picture.
void BM_VideoLayerDecodeAndUpload(benchmark::State& state)
{
    HoNameTable names;
    HoNameTableScope scope {&names};
    KVideoManager manager;
    HoResourceManager cache;
    cache.setVideoManager(&manager);
    int frames = 0;
    double uploadSeconds = 0;
    for (auto _ : state) {
        HoVideo* video = cache.getVideo(kClip);
        cache.acquire(video);
        if (video->clip() == nullptr) {
            state.SkipWithError("no clip");
            break;
        }
        video->play();
        for (int k = 0; k < kFrames; ++k) {
            while (video->clip()->getNextFrame() == nullptr)
                std::this_thread::yield();
            const auto start = std::chrono::steady_clock::now();
            video->uploadFrame();
            uploadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++frames;
            manager.update(1.0f / kFps);
        }
        cache.release(video);
    }
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // The main thread's upload alone (pixels into the picture), per frame.
    g_uploadMilliseconds = frames > 0 ? uploadSeconds * 1000.0 / frames : 0.0;
    state.counters["upload_ms"] = g_uploadMilliseconds;
}

BENCHMARK(BM_BareFfmpegDecodeAndConvert)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);
BENCHMARK(BM_VideoLayerDecodeAndUpload)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::fastest);

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(argc, argv);

    char pattern[] = "/tmp/strova-bench-XXXXXX";
    g_folder = mkdtemp(pattern);
    std::filesystem::current_path(g_folder);
    std::filesystem::create_directories("data/movies");
    if (!encodeClip(kClip)) {
        std::fprintf(stderr, "cannot encode the clip (libavcodec without libtheora?)\n");
        return 1;
    }
    std::map<std::string, double> t = bench::runBest();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(g_folder);

    const double bare = t["BM_BareFfmpegDecodeAndConvert"];
    if (bare > 0 && t.count("BM_VideoLayerDecodeAndUpload")) {
        std::printf("\n%d frames of %d x %d Theora, best time against the bare FFmpeg loop's best (aim < 1.2): %.3f\n",
                    kFrames, kWidth, kHeight, t["BM_VideoLayerDecodeAndUpload"] / bare);
        std::printf("frames uploaded per second: %.0f\n", kFrames * 1000.0 / t["BM_VideoLayerDecodeAndUpload"]);
        std::printf("upload alone (main thread, pixels into the picture): %.3f ms per frame, %.1f%% of the bare "
                    "loop's time per frame\n",
                    g_uploadMilliseconds, 100.0 * g_uploadMilliseconds * kFrames / bare);
    }
    return 0;
}
