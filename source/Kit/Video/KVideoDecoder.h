// KVideoDecoder: one video stream demuxed and decoded with FFmpeg, its frames
// converted with libswscale. Internal to the video layer: only the decoding
// worker and the clip that owns it use it, never two threads at once.
//
// Frames come out as RGBA (4 bytes a pixel), the layout pictures take, so
// the engine hands them on without widening. Output modes: 1 gives the
// stream's colours, opaque, at the stream's size; 2 gives half the stream's
// width, the colour from the left half of each picture and the alpha from the
// right half (its green level), which is how alpha videos are made (see
// KVideoClip.h).
#pragma once

#include "Kit/Video/KVideoDataSource.h"

#include <cstdint>
#include <memory>
#include <string>

struct KVideoDecoderState;

class KVideoDecoder {
public:
    // Opens the first video stream of the source; null with a reason in
    // error when the data is not a video FFmpeg can decode.
    static std::unique_ptr<KVideoDecoder> open(KVideoDataSource& source, int outputMode, std::string& error);
    ~KVideoDecoder();

    int width() const;   // of the stream
    int height() const;
    int outputWidth() const;  // of converted frames
    int bytesPerPixel() const;
    int frameCount() const;
    double framesPerSecond() const;
    double duration() const;  // frameCount / framesPerSecond

    // Decodes the next frame; its presentation time in seconds from the
    // start. False at the end of the stream or on damaged data.
    bool decodeNext(double& time);
    // Converts the frame decodeNext gave into out (outputWidth x height x
    // bytesPerPixel bytes).
    void convert(uint8_t* out);
    // Goes back to the key frame at or before time; the frames before it
    // are then decoded and dropped by the caller.
    bool seek(double time);

private:
    KVideoDecoder();
    std::unique_ptr<KVideoDecoderState> state_;
};
