/*
 * Feeds the bytes of a video file to a decoding clip, moves the frame that is due into a drawable
 * picture, and runs or stops the clip's clock. load opens the byte source, hands it over to the
 * video manager and leaves the clock paused; play starts the clock, uploadFrame takes the frames,
 * and freeData returns the clip to the manager. The playing flag is kept apart from the clock: the
 * cache's pauseVideos stops the clock but leaves the flag set, so that resumeVideos can carry on.
 */
#include "Core/HoVideo.h"

#include "Core/HoMessages.h"
#include "Core/HoResourceManager.h"
#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"
#include "Kit/KGraphic.h"
#include "Kit/Video/KVideoManager.h"

#include <cstring>

// --- The byte source -----------------------------------------------------------------

HoVideoDataSource::HoVideoDataSource(const char* path) : path_(path != nullptr ? path : "") {}
HoVideoDataSource::~HoVideoDataSource() = default;

bool HoVideoDataSource::open()
{
    const std::string dataPath = KSystem::makeDataPath(path_);
    file_ = KResource::open(dataPath);
    if (file_ == nullptr)
        return false;
    const KResourceFileInfo info = KResource::getFileInfo(dataPath);
    size_ = info.exists ? info.size : 0;
    return true;
}

int HoVideoDataSource::read(void* buffer, int count)
{
    if (file_ == nullptr || count <= 0)
        return 0;
    const uint64_t before = file_->tell();
    const size_t got = file_->read(buffer, size_t(count));
    if (got == size_t(count))
        return int(file_->tell() - before);
    // Short: what was left of the file, never a negative count.
    return size_ > before ? int(std::min<uint64_t>(size_ - before, got)) : 0;
}

void HoVideoDataSource::seek(uint64_t position)
{
    if (file_ != nullptr)
        file_->seek(position);
}

uint64_t HoVideoDataSource::tell() const { return file_ != nullptr ? file_->tell() : 0; }

// --- The video -------------------------------------------------------------------------

HoVideo* HoResourceManager::getVideo(const char* name) { return getOrCreate<HoVideo>(name); }

HoVideo::HoVideo() = default;

HoVideo::~HoVideo() { freeData(); }

void HoVideo::freeData()
{
    picture_.reset();
    pixels_.clear();
    pixels_.shrink_to_fit();
    newFrame = false;
    // clip_ is a plain pointer, and the clip is destroyed through the manager that made it.
    // Clearing it afterwards lets unload and the destructor both come here without destroying it
    // twice.
    if (clip_ != nullptr && manager_ != nullptr)
        manager_->destroyVideoClip(clip_);
    clip_ = nullptr;
}

void HoVideo::load(HoResourceManager* cache)
{
    if (clip_ != nullptr)
        return;
    if (!picture_)
        picture_ = std::make_unique<KGraphic>();
    alpha_ = std::strstr(path(), "_a.ogv") != nullptr || std::strstr(path(), "_a.mp4") != nullptr;

    auto source = std::make_unique<HoVideoDataSource>(path());
    if (!source->open()) {
        HoMessages::report("Can't open video.");
        forgetLoad();
        return;
    }
    manager_ = cache != nullptr ? cache->videoManager() : nullptr;
    std::string reason;
    clip_ = manager_ != nullptr ? manager_->createVideoClip(std::move(source), alpha_ ? 2 : 1, &reason) : nullptr;
    if (clip_ == nullptr) {
        HoMessages::report("Can't create video although its open.");
        if (!reason.empty())
            KSystem::log("Video: %s: %s", path(), reason.c_str());
        forgetLoad();
        return;
    }
    // A clip of 1280 by 720 in alpha mode gives a frame of 640 by 720: pixelCount_ is 460800 and
    // the buffer takes 1843200 bytes.
    frameWidth_ = clip_->isAlphaMode() ? clip_->getWidth() / 2 : clip_->getWidth();
    frameHeight_ = clip_->getHeight();
    pixelCount_ = size_t(frameWidth_) * frameHeight_;
    // Full size from the start, so the first swap in uploadFrame already hands the frame a buffer
    // of the right length.
    pixels_.assign(pixelCount_ * 4, 0);
    clip_->getTimer()->pause();
    playing = false;
}

void HoVideo::unload(HoResourceManager*)
{
    if (playing && clip_ != nullptr)
        clip_->getTimer()->pause();
    freeData();
    playing = false;
}

void HoVideo::uploadFrame()
{
    if (clip_ == nullptr)
        return;
    KVideoFrame* frame = clip_->getNextFrame();
    if (frame == nullptr)
        return;
    // Read before popFrame, which gives the frame back; frame number 0 is stored as 1.
    currentFrame = float(frame->getFrameNumber() + 1);
    // The frame's pixels are already the picture's RGBA (opaque outside alpha
    // mode): they are swapped out of the frame, not copied, and the frame goes
    // back to the worker with the previous buffer, so the next one decodes
    // meanwhile into memory that is already there.
    const bool hasPixels = frame->getBuffer() != nullptr && frame->pixels.size() == pixelCount_ * 4;
    if (hasPixels)
        pixels_.swap(frame->pixels);
    // A frame whose buffer is missing or of another size is still counted, popped and flagged as
    // new, so playback moves on while the picture keeps what it showed before.
    clip_->incrementDisplayedFrames();
    clip_->popFrame();
    newFrame = true;
    // The upload may follow popFrame because the swap made the pixels this object's own.
    if (hasPixels && picture_)
        picture_->makePictureFromPixels(pixels_.data(), frameWidth_, frameHeight_, true, alpha_);
}

bool HoVideo::isPlaying() const
{
    return playing && clip_ != nullptr && !clip_->getTimer()->isPaused() && !clip_->isDone();
}

void HoVideo::play()
{
    if (!playing) {
        if (clip_ != nullptr) {
            // The seek waits until the clock is about to run. Clearing the flag lets a later play
            // continue from where pause stopped; without a clip the flag stays set.
            if (rewindPending) {
                clip_->getTimer()->seek(0.0f);
                rewindPending = false;
            }
            clip_->getTimer()->play();
        }
        playing = true;
    }
}

void HoVideo::pause()
{
    if (playing) {
        if (clip_ != nullptr)
            clip_->getTimer()->pause();
        playing = false;
    }
    pausedByRequest = true;
}

// --- The cache's pause and resume --------------------------------------------------------

void HoResourceManager::pauseVideos()
{
    forEachSettled(kResourceVideo, [](HoResource* record) {
        auto* video = static_cast<HoVideo*>(record);
        KVideoClip* clip = video->clip();
        if (clip == nullptr || !video->playing)
            return;
        // Only a clock that was running is stopped and marked, so resumeVideos does not start a
        // video that had been paused for another reason.
        if (!clip->getTimer()->isPaused() && !clip->isDone()) {
            clip->getTimer()->pause();
            video->pausedByCache = true;
        }
    });
}

void HoResourceManager::resumeVideos()
{
    forEachSettled(kResourceVideo, [](HoResource* record) {
        auto* video = static_cast<HoVideo*>(record);
        if (!video->pausedByCache)
            return;
        video->pausedByCache = false;
        if (KVideoClip* clip = video->clip()) {
            // The pending rewind is handled here as in play, which would do nothing for this video
            // because its playing flag is still set.
            if (video->rewindPending) {
                clip->getTimer()->seek(0.0f);
                video->rewindPending = false;
            }
            clip->getTimer()->play();
        }
    });
}
