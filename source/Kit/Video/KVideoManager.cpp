/*
 * Keeps the list of clips and one worker thread that decodes for them in turn. lock_ guards the
 * list and the stop_ and work_ flags, while each clip's decodeLock_ covers its decoding, so the
 * list stays free during slow work. Where both are held, lock_ is taken first.
 */
#include "Kit/Video/KVideoManager.h"

#include "Kit/Video/KVideoDecoder.h"

#include <algorithm>
#include <chrono>

// worker_ is the last member declared, so the lock, list and flags exist before the thread starts.
KVideoManager::KVideoManager() : worker_([this] { workerMain(); }) {}

KVideoManager::~KVideoManager()
{
    {
        std::lock_guard lock(lock_);
        stop_ = true;
    }
    wakeUp_.notify_all();
    // Clips are deleted only after the join, when the worker can no longer be inside one.
    worker_.join();
    for (KVideoClip* clip : clips_)
        delete clip;
}

KVideoClip* KVideoManager::createVideoClip(std::unique_ptr<KVideoDataSource> source, int outputMode,
                                           std::string* error)
{
    if (source == nullptr) {
        if (error != nullptr)
            *error = "no data source";
        return nullptr;
    }
    std::string reason;
    // Opening may read the whole file to count frames, so it runs before lock_ is taken and holds
    // up neither update nor the worker.
    std::unique_ptr<KVideoDecoder> decoder = KVideoDecoder::open(*source, outputMode, reason);
    if (decoder == nullptr) {
        if (error != nullptr)
            *error = reason;
        return nullptr;
    }
    auto* clip = new KVideoClip(*this, std::move(source), std::move(decoder), outputMode == 2 ? 2 : 1, precached_);
    {
        std::lock_guard lock(lock_);
        clips_.push_back(clip);
    }
    wake();
    return clip;
}

void KVideoManager::destroyVideoClip(KVideoClip* clip)
{
    if (clip == nullptr)
        return;
    {
        std::lock_guard lock(lock_);
        auto found = std::find(clips_.begin(), clips_.end(), clip);
        // A pointer not on the list is left alone without being read, so a second destroy does
        // nothing.
        if (found == clips_.end())
            return;
        clips_.erase(found);
    }
    // The worker takes a clip's decode lock before it lets go of the list,
    // so once the clip is off the list, this waits out any decode of it.
    { std::lock_guard wait(clip->decodeLock_); }
    delete clip;
}

int KVideoManager::clipCount()
{
    std::lock_guard lock(lock_);
    return int(clips_.size());
}

void KVideoManager::update(float dt)
{
    {
        std::lock_guard lock(lock_);
        for (KVideoClip* clip : clips_)
            clip->advance(dt);
    }
    wake();
}

void KVideoManager::wake()
{
    {
        std::lock_guard lock(lock_);
        // The flag outlasts the notify: a wake that comes while the worker is decoding is seen
        // before it would wait.
        work_ = true;
    }
    wakeUp_.notify_one();
}

void KVideoManager::workerMain()
{
    std::unique_lock lock(lock_);
    while (!stop_) {
        work_ = false;
        bool worked = false;
        // The list can change while lock_ is released below, so the size is read again each turn
        // and no iterator is kept.
        for (size_t i = 0; i < clips_.size() && !stop_; ++i) {
            KVideoClip* clip = clips_[i];
            if (!clip->needsFrames())
                continue;
            std::unique_lock decoding(clip->decodeLock_);
            lock.unlock();
            // decodeSome stands first so that it runs even when an earlier clip already set
            // worked.
            worked = clip->decodeSome() || worked;
            decoding.unlock();
            lock.lock();
        }
        // Sleeps only after a pass that decoded nothing and saw no wake, and looks again after 5
        // ms at the latest.
        if (!worked && !work_)
            wakeUp_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stop_ || work_; });
    }
}
