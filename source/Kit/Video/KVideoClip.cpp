/*
 * Runs a video's clock and hands decoded frames from a worker thread to the main thread. advance
 * moves the clock and copies it under stateLock_ for decodeSome, which fills queue_; getNextFrame
 * drops late frames and lends out the front one until popFrame. Frames circulate between queue_
 * and spare_, so their pixel buffers are reused. A seek empties the queue and raises generation_,
 * which tells a decode already under way that its picture is out of date.
 */
#include "Kit/Video/KVideoClip.h"

#include "Kit/Video/KVideoDecoder.h"
#include "Kit/Video/KVideoManager.h"

#include <algorithm>
#include <cmath>

namespace {
// Frame times are sums of tick lengths; this absorbs their rounding.
constexpr double kTimeSlack = 1e-6;
} // namespace

// The timer has no clock of its own; it reads and writes the clip's paused_ and time_.
void KVideoTimer::play() { clip_.paused_ = false; }
void KVideoTimer::pause() { clip_.paused_ = true; }
bool KVideoTimer::isPaused() const { return clip_.paused_; }
void KVideoTimer::seek(float time) { clip_.seekToTime(time); }
float KVideoTimer::getTime() const { return float(clip_.time_); }

KVideoClip::KVideoClip(KVideoManager& manager, std::unique_ptr<KVideoDataSource> source,
                       std::unique_ptr<KVideoDecoder> decoder, int outputMode, int precached)
    : manager_(manager), source_(std::move(source)), decoder_(std::move(decoder)), timer_(*this)
{
    name_ = source_->name();
    width_ = decoder_->width();
    height_ = decoder_->height();
    outputMode_ = outputMode;
    // At least 1: with 0 the queue would always count as full and decodeSome would never decode.
    precached_ = std::max(1, precached);
    frameCount_ = decoder_->frameCount();
    fps_ = decoder_->framesPerSecond();
    duration_ = decoder_->duration();
}

KVideoClip::~KVideoClip() = default;

void KVideoClip::advance(double dt)
{
    if (paused_ || dt <= 0.0)
        return;
    time_ += dt * speed_;
    int passes = 0;
    if (time_ + kTimeSlack >= duration_) {
        if (autoRestart_ && duration_ > 0.0) {
            // One step can span several passes: with a duration of 2, time 5 becomes 1 and passes
            // 2.
            while (time_ + kTimeSlack >= duration_) {
                time_ -= duration_;
                ++passes;
            }
            // The slack can wrap a time just short of the end, leaving a tiny negative value; this
            // lifts it to 0.
            time_ = std::max(0.0, time_);
        } else {
            time_ = duration_;
            ended_ = true;
        }
    }
    // Time and pass change under one lock, so the worker never sees a wrapped time with the old
    // pass.
    std::lock_guard lock(stateLock_);
    sharedTime_ = time_;
    displayLoop_ += passes;
}

void KVideoClip::seekToTime(double time)
{
    time_ = std::clamp(time, 0.0, duration_);
    {
        std::lock_guard lock(stateLock_);
        // Queued frames belong to the old position; only their buffers are kept.
        for (KVideoFrame& frame : queue_)
            spare_.push_back(std::move(frame));
        queue_.clear();
        ++generation_;
        seekPending_ = true;
        seekTime_ = time_;
        sharedTime_ = time_;
        // Both pass counters go back together, since a frame is shown only when its pass equals
        // the clock's.
        displayLoop_ = 0;
        decodeLoop_ = 0;
        endOfStream_ = false;
    }
    // Called after the lock is released, so the woken worker need not wait for it.
    manager_.wake();
}

void KVideoClip::restart()
{
    // seekToTime leaves the ended mark alone, so it is cleared here.
    ended_ = false;
    seekToTime(0.0);
}

void KVideoClip::seekToFrame(int frame)
{
    // The frame count itself is allowed and means the end: frame 50 of 50 at 25 frames per second
    // is 2 seconds.
    frame = std::clamp(frame, 0, frameCount_);
    seekToTime(frame / fps_);
}

void KVideoClip::setAutoRestart(bool on)
{
    autoRestart_ = on;
    std::lock_guard lock(stateLock_);
    sharedAutoRestart_ = on;
}

void KVideoClip::setPlaybackSpeed(float speed)
{
    // Zero, negative and non-finite speeds fall back to 1, so the clock never stops or runs
    // backwards through the speed.
    speed_ = std::isfinite(speed) && speed > 0.0f ? speed : 1.0f;
}

KVideoFrame* KVideoClip::getNextFrame()
{
    std::lock_guard lock(stateLock_);
    const double frameLength = 1.0 / fps_;
    // A frame whose successor is already due is late: drop it, so the
    // worker decodes on. The last frame is never late.
    while (!queue_.empty()) {
        KVideoFrame& front = queue_.front();
        // At 25 frames per second frame 3 is due at 0.12 and late from 0.16. A frame of an earlier
        // pass is late whatever its number.
        const bool late = front.loop < displayLoop_ ||
                          (front.loop == displayLoop_ && front.frameNumber < frameCount_ - 1 &&
                           front.time + frameLength <= time_ + kTimeSlack);
        if (!late)
            break;
        spare_.push_back(std::move(front));
        queue_.pop_front();
    }
    if (queue_.empty())
        return nullptr;
    // The pointer outlives the lock: the worker only appends, and appending to a deque leaves
    // references to its elements valid. A pop or a seek ends its use.
    KVideoFrame& front = queue_.front();
    if (front.loop == displayLoop_ && front.time <= time_ + kTimeSlack)
        return &front;
    return nullptr;
}

void KVideoClip::popFrame()
{
    {
        std::lock_guard lock(stateLock_);
        if (queue_.empty())
            return;
        spare_.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    manager_.wake();
}

bool KVideoClip::isQueueEmpty()
{
    std::lock_guard lock(stateLock_);
    return queue_.empty();
}

bool KVideoClip::isDone()
{
    if (!autoRestart_ && time_ + kTimeSlack >= duration_)
        return true;
    std::lock_guard lock(stateLock_);
    return failed_;
}

bool KVideoClip::needsFrames()
{
    std::lock_guard lock(stateLock_);
    if (failed_)
        return false;
    // Asked before the queue length, because a seek has to reach the decoder in any case.
    if (seekPending_)
        return true;
    if (int(queue_.size()) >= precached_)
        return false;
    return !endOfStream_ || sharedAutoRestart_;
}

bool KVideoClip::decodeSome()
{
    bool worked = false;
    const double frameLength = 1.0 / fps_;
    for (;;) {
        int generation = 0;
        bool seek = false;
        bool loopBack = false;
        double seekTime = 0.0;
        KVideoFrame frame;
        {
            std::lock_guard lock(stateLock_);
            if (failed_)
                return worked;
            // Remembered so that the later steps can tell whether a seek came in while the lock
            // was free.
            generation = generation_;
            if (seekPending_) {
                seek = true;
                seekTime = seekTime_;
                // Cleared before the decoder moves, so a seek arriving meanwhile sets it again and
                // is handled on the next round.
                seekPending_ = false;
            } else if (int(queue_.size()) >= precached_) {
                return worked;
            } else if (endOfStream_) {
                if (!sharedAutoRestart_)
                    return worked;
                loopBack = true;
            }
            if (!spare_.empty()) {
                frame = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        worked = true;
        if (seek || loopBack) {
            // The decoder works without stateLock_, so the main thread can go on taking frames.
            const bool moved = decoder_->seek(seek ? seekTime : 0.0);
            std::lock_guard lock(stateLock_);
            if (!moved)
                failed_ = true;
            else if (loopBack && generation == generation_) {
                // Skipped when a seek overtook the loop back, since that seek has already reset
                // the pass to 0.
                ++decodeLoop_;
                endOfStream_ = false;
            }
            spare_.push_back(std::move(frame));
            continue;
        }

        double time = 0.0;
        const bool decoded = decoder_->decodeNext(time);
        int loop = 0;
        {
            std::lock_guard lock(stateLock_);
            if (!decoded) {
                // An end reached before a seek says nothing about the new position.
                if (generation == generation_)
                    endOfStream_ = true;
                spare_.push_back(std::move(frame));
                continue;
            }
            loop = decodeLoop_;
            // Rounds the decoder's time to a frame: 0.119 at 25 frames per second is 2.975, so
            // frame 3, due at exactly 0.12.
            frame.frameNumber = std::clamp(int(std::lround(time * fps_)), 0, std::max(0, frameCount_ - 1));
            frame.time = frame.frameNumber * frameLength;
            frame.loop = loop;
            // The same test as in getNextFrame, against the shared time, made before converting so
            // that a late frame costs no conversion.
            const bool late = generation != generation_ || loop < displayLoop_ ||
                              (loop == displayLoop_ && frame.frameNumber < frameCount_ - 1 &&
                               frame.time + frameLength <= sharedTime_ + kTimeSlack);
            if (late) {
                spare_.push_back(std::move(frame));
                continue;
            }
        }
        // Sized each time, because a reused frame may come back with another buffer or none.
        frame.pixels.resize(size_t(decoder_->outputWidth()) * height_ * decoder_->bytesPerPixel());
        decoder_->convert(frame.pixels.data());
        std::lock_guard lock(stateLock_);
        // Checked once more, because a seek may have come during the conversion.
        if (generation == generation_)
            queue_.push_back(std::move(frame));
        else
            spare_.push_back(std::move(frame));
    }
}
