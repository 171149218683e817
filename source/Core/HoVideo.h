// HoVideo: a video of the game (a cutscene, an animated background, an alpha
// overlay), held by the resource cache (kind 4). Its clip decodes on the
// video layer's worker (Kit/Video) from a byte source over the resource
// layer, so videos play out of the data archives like any other file. The
// frames shown are copied into a picture that the video's element draws.
//
// A path containing "_a.ogv" or "_a.mp4" is an alpha video: the file holds
// the colour in the left half of each picture and the alpha in the right
// half, so the picture is half the file's width.
//
// The clip's clock starts paused; play and pause run it, and the element's
// tick (ESceneElement) decides when, from the fields below that the video
// commands set.
//
// Threads: load, unload, play, pause and uploadFrame run on the main thread;
// the byte source is read by the worker while the clip decodes. Each video
// reads through its own file handle, which the resource layer allows beside
// any other thread's reads.
#pragma once

#include "Core/HoResource.h"
#include "Kit/Video/KVideoDataSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KGraphic;
class KResourceFile;
class KVideoClip;
class KVideoManager;

// The bytes of a video file through the resource layer (archives first, then
// the data folder).
class HoVideoDataSource : public KVideoDataSource {
public:
    explicit HoVideoDataSource(const char* path);
    ~HoVideoDataSource() override;
    // Opens the file; false when no archive or folder has it.
    bool open();
    // A read that comes up short at the end returns the bytes that were left
    // (never a negative count).
    int read(void* buffer, int count) override;
    std::string name() const override { return path_; }
    void seek(uint64_t position) override;
    uint64_t size() const override { return size_; }
    uint64_t tell() const override;

private:
    std::string path_;
    std::unique_ptr<KResourceFile> file_;
    uint64_t size_ = 0;
};

class HoVideo : public HoResource {
public:
    static constexpr int kKind = kResourceVideo;

    HoVideo();
    ~HoVideo() override;

    // Drops the picture, the frame buffer and the clip.
    void freeData() override;
    int getLoadMode() const override { return 1; }
    // Makes the clip (nothing when one exists). Without a file, or with data
    // the video layer cannot decode, the video has no clip and reports
    // "Can't open video." or "Can't create video although its open.".
    void load(HoResourceManager* cache) override;
    // Pauses a playing clip's clock, then drops everything.
    void unload(HoResourceManager* cache) override;

    // Takes the frame due at the clip's time, when one is ready, into the
    // picture; the element's drawing calls it while the video plays.
    void uploadFrame();
    // The playing flag is set, the clock runs and the clip is not done.
    bool isPlaying() const;
    // Runs the clock (from time 0 when a rewind is pending); marks the video
    // playing, with or without a clip.
    void play();
    // Pauses the clock of a playing video and clears the playing flag; in
    // every case marks the video paused by request.
    void pause();

    KVideoClip* clip() const { return clip_; }
    KGraphic* picture() const { return picture_.get(); }
    bool isAlpha() const { return alpha_; }
    // The picture's size: the clip's, halved in width for alpha videos.
    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }
    size_t pixelCount() const { return pixelCount_; }
    // The manager the clip came from; the engine's (HoResourceManager).
    KVideoManager* manager() const { return manager_; }

    // What the element's tick and the video commands steer (-1 = none).
    float requestedStartFrame = -1.0f;
    float requestedEndFrame = -1.0f;
    float endFrameInForce = -1.0f;
    float currentFrame = -1.0f;  // the frame number shown, plus one
    bool newFrame = false;       // a frame was uploaded
    bool playing = false;
    bool rewindPending = false;
    bool pausedByRequest = false;
    bool pausedByCache = false;  // by HoResourceManager::pauseVideos
    bool pausedByScene = false;  // by HoScene::pauseVideos
    bool finishedReported = false;

private:
    KVideoManager* manager_ = nullptr;
    KVideoClip* clip_ = nullptr;
    std::unique_ptr<KGraphic> picture_;
    std::vector<uint8_t> pixels_;  // RGBA, one frame
    size_t pixelCount_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    bool alpha_ = false;
};
