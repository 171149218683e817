// KVideoClip: one playing video. The manager (KVideoManager.h) makes it, its
// worker decodes frames ahead into the clip's small queue, and the main
// thread takes the frame due at the clip's time, draws it and pops it.
//
// Time: the clip's timer is moved only by KVideoManager::update, by the time
// given there (0.01 s per engine tick) times the playback speed, never by the
// wall clock, so a clip shows the same frame at the same tick on every run.
// A frame decoded too late for its time is dropped by the worker.
//
// Alpha videos (output mode 2): each picture of the file holds the colour in
// its left half and the alpha, as a grey level, in its right half. Frames
// come out as RGBA at half the file's width; getWidth still gives the whole
// width, as the file has it.
//
// Looping: with auto-restart on, a clip that reaches its end goes on from its
// first frame; without it, it stops at its end, is done and keeps its ended
// mark until restarted.
//
// Threads: every member is for the main thread; the worker takes the clip's
// locks. A clip is destroyed through its manager, which waits for the worker
// to leave it.
#pragma once

#include "Kit/Video/KVideoDataSource.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class KVideoClip;
class KVideoDecoder;
class KVideoManager;

// A decoded, converted frame: getWidth (halved in alpha mode) x getHeight
// pixels of 4 bytes (RGBA, opaque outside alpha mode), top row first. The
// main thread may take the pixels out (swapping in a buffer of its own, which
// the worker then reuses) while the frame is at the front of the queue.
struct KVideoFrame {
    std::vector<uint8_t> pixels;
    int frameNumber = 0;
    double time = 0.0;  // when it is due, in seconds from the start
    int loop = 0;       // which pass of a looping clip it belongs to
    const uint8_t* getBuffer() const { return pixels.empty() ? nullptr : pixels.data(); }
    int getFrameNumber() const { return frameNumber; }
};

// The clip's clock.
class KVideoTimer {
public:
    void play();
    void pause();
    bool isPaused() const;
    // Moves the clock, and the decoding with it, to a time in seconds.
    void seek(float time);
    float getTime() const;

private:
    friend class KVideoClip;
    explicit KVideoTimer(KVideoClip& clip) : clip_(clip) {}
    KVideoClip& clip_;
};

class KVideoClip {
public:
    ~KVideoClip();
    KVideoClip(const KVideoClip&) = delete;
    KVideoClip& operator=(const KVideoClip&) = delete;

    // The file's picture size (the whole width, also for alpha videos).
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    // 1 colour only (opaque frames) or 2 colour with alpha.
    int getOutputMode() const { return outputMode_; }
    bool isAlphaMode() const { return outputMode_ == 2; }
    int getNumFrames() const { return frameCount_; }
    float getFPS() const { return float(fps_); }
    float getDuration() const { return float(duration_); }
    const std::string& getName() const { return name_; }

    // The frame due at the clip's time, or null when none is ready; it stays
    // the front frame until popFrame.
    KVideoFrame* getNextFrame();
    void popFrame();
    // True when no frame is queued.
    bool isQueueEmpty();

    // Not looping and at its end, or the data failed to decode.
    bool isDone();
    // Back to the first frame at time 0: decoding starts again, queued
    // frames are dropped and the ended mark cleared.
    void restart();
    void setAutoRestart(bool on);
    bool getAutoRestart() const { return autoRestart_; }
    bool hasEnded() const { return ended_; }
    void clearEnded() { ended_ = false; }
    void setPlaybackSpeed(float speed);
    float getPlaybackSpeed() const { return speed_; }
    // Moves to a frame, clamped to 0 .. the frame count.
    void seekToFrame(int frame);
    // The time within the current pass, 0 .. the duration.
    float getTimePosition() const { return float(time_); }

    KVideoTimer* getTimer() { return &timer_; }
    // Frames the engine has shown; it counts them itself.
    int getNumDisplayedFrames() const { return displayedFrames_; }
    void incrementDisplayedFrames() { ++displayedFrames_; }

private:
    friend class KVideoManager;
    friend class KVideoTimer;

    KVideoClip(KVideoManager& manager, std::unique_ptr<KVideoDataSource> source,
               std::unique_ptr<KVideoDecoder> decoder, int outputMode, int precached);
    // Main thread: advances the clock by dt seconds of playing time.
    void advance(double dt);
    // Main thread: decoding starts again at time, in pass 0.
    void seekToTime(double time);
    // Worker: decodes until the queue holds its precached frames or nothing
    // more can be decoded. True when it did some work.
    bool decodeSome();
    bool needsFrames();

    KVideoManager& manager_;
    std::unique_ptr<KVideoDataSource> source_;
    std::unique_ptr<KVideoDecoder> decoder_;
    std::string name_;
    KVideoTimer timer_;
    int width_ = 0;
    int height_ = 0;
    int outputMode_ = 1;
    int precached_ = 1;
    int frameCount_ = 0;
    double fps_ = 25.0;
    double duration_ = 0.0;
    int displayedFrames_ = 0;

    // Main thread only.
    bool paused_ = false;
    bool autoRestart_ = false;
    bool ended_ = false;
    float speed_ = 1.0f;
    double time_ = 0.0;

    // The worker decodes under decodeLock_; the rest below is shared and
    // guarded by stateLock_ (taken inside decodeLock_, never the other way).
    std::mutex decodeLock_;
    std::mutex stateLock_;
    std::deque<KVideoFrame> queue_;
    std::vector<KVideoFrame> spare_;  // frames whose buffers are reused
    double sharedTime_ = 0.0;         // time_ as the worker sees it
    int displayLoop_ = 0;             // the pass the clock is in
    bool sharedAutoRestart_ = false;
    int generation_ = 0;              // raised by every seek; older frames are dropped
    bool seekPending_ = false;
    double seekTime_ = 0.0;
    int decodeLoop_ = 0;              // the pass the decoder is in
    bool endOfStream_ = false;
    bool failed_ = false;
};
