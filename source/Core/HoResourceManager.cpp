#include "Core/HoResourceManager.h"

#include "Core/HoConfiguration.h"
#include "Core/HoNameTable.h"
#include "Core/HoSound.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr auto kForegroundPollInterval = std::chrono::milliseconds(10);

// How many loads this thread is inside (a load may acquire more).
thread_local int t_loadDepth = 0;

// The kinds the graphics switch drops and reloads, in the order it does so.
constexpr int kGraphicsKinds[] = {kResourceAtlasTexture, kResourceTexture, kResourceFont};

// The order the pools are destroyed in: the order the kinds' classes were
// declared in the cache.
constexpr int kPoolOrder[] = {kResourceTexture, kResourceAtlasTexture, kResourceParticleSystem, kResourceSound,
                              kResourceVideo,   kResourceConfiguration, kResourceFont,        kResourceSpineAtlas};

// The cache whose destructor runs on this thread: the records it destroys
// may release others, which it no longer counts.
thread_local const HoResourceManager* t_destroyedCache = nullptr;

} // namespace

HoResourceManager::HoResourceManager(Strova* engine) : engine_(engine)
{
    commandSounds_.setGrowStep(10);
    playingSounds_.setGrowStep(10);
    volumes_ = getConfiguration(kVolumesPath, true);
    volumes_->valuePool().setGrowStep(50);
}

HoResourceManager::~HoResourceManager()
{
    std::lock_guard guard(lock_);
    // Records still held at the quit may give back what they hold as their
    // pools go (a particle definition its picture's texture); the records
    // are freed whole here, so those releases are not taken.
    t_destroyedCache = this;
    for (HoResource*& head : buckets_) {
        for (HoResource* record = head; record != nullptr; record = record->bucketNext_)
            record->freeData();
        head = nullptr;
    }
    count_ = 0;
    first_ = last_ = nullptr;
    volumes_ = nullptr;
    commandSounds_.clear();
    playingSounds_.clear();
    for (int kind : kPoolOrder)
        pools_[kind].reset();
    t_destroyedCache = nullptr;
}

void HoResourceManager::setWindowHooks(WindowHooks hooks)
{
    std::lock_guard guard(lock_);
    hooks_ = std::move(hooks);
    mainThread_ = std::this_thread::get_id();
}

void HoResourceManager::setSoundHooks(SoundHooks hooks)
{
    std::lock_guard guard(lock_);
    soundHooks_ = std::move(hooks);
}

bool HoResourceManager::currentSoundMix(HoSoundMix& mix) const
{
    std::lock_guard guard(lock_);
    return soundHooks_.currentMix && soundHooks_.currentMix(mix);
}

bool HoResourceManager::runtimeSoundLoading() const
{
    std::lock_guard guard(lock_);
    return soundHooks_.runtimeSoundLoading && soundHooks_.runtimeSoundLoading();
}

void HoResourceManager::kindClassMismatch(int kind, const std::type_info& pooled, const std::type_info& asked)
{
    std::fprintf(stderr, "Resource cache: kind %d is pooled as %s, asked for as %s\n", kind, pooled.name(), asked.name());
    std::abort();
}

HoResource* HoResourceManager::findResource(const char* name) const
{
    std::lock_guard guard(lock_);
    return findResourceOfKindsLocked(name, ~0u);
}

HoResource* HoResourceManager::findResourceOfKinds(const char* name, unsigned kindMask) const
{
    std::lock_guard guard(lock_);
    return findResourceOfKindsLocked(name, kindMask);
}

HoResource* HoResourceManager::findResourceOfKindsLocked(const char* name, unsigned kindMask) const
{
    if (name == nullptr)
        name = "";
    const uint32_t check = textCheck(name);
    for (HoResource* record = buckets_[hashString(name) % kBucketCount]; record != nullptr;
         record = record->bucketNext_) {
        if (record->nameCheck_ == check && (kindMask & kindBit(record->kind_)) != 0 &&
            std::strcmp(record->name_, name) == 0)
            return record;
    }
    return nullptr;
}

void HoResourceManager::linkLocked(HoResource* record)
{
    HoResource*& head = buckets_[hashString(record->name_) % kBucketCount];
    record->nameCheck_ = textCheck(record->name_);
    record->bucketNext_ = head;
    head = record;
    ++count_;
    record->listNext_ = nullptr;
    if (last_ != nullptr)
        last_->listNext_ = record;
    else
        first_ = record;
    last_ = record;
}

HoConfiguration* HoResourceManager::getConfiguration(const char* path, bool acquireIt)
{
    // Not under the lock: the acquisition may have to wait for the foreground.
    HoConfiguration* configuration = getOrCreate<HoConfiguration>(path);
    if (acquireIt)
        acquire(configuration);
    return configuration;
}

HoSound* HoResourceManager::getSound(const char* name, bool acquireIt, const char* askedBy)
{
    // The name is read before the record is hashed, so a thread that finds
    // the record always finds it complete.
    HoSound* sound = getOrCreate<HoSound>(name, 0, [this, askedBy](HoSound* made) { made->parseName(*this, askedBy); });
    if (acquireIt)
        acquire(sound);
    return sound;
}

const char* HoResourceManager::storeString(const char* text)
{
    std::lock_guard guard(lock_);
    return strings_.storeString(text);
}

bool HoResourceManager::mustWaitForForegroundLocked(const HoResource* record) const
{
    if (record->refCount_ > 0 || record->kind_ == kResourceSound || !hooks_.isForeground)
        return false;
    return !hooks_.isForeground();
}

bool HoResourceManager::quitRequested()
{
    std::function<bool()> check;
    {
        std::lock_guard guard(lock_);
        check = std::this_thread::get_id() == mainThread_ && hooks_.noticeQuitRequest ? hooks_.noticeQuitRequest
                                                                                      : hooks_.isQuitRequested;
    }
    return check && check();
}

void HoResourceManager::acquire(HoResource* resource)
{
    if (resource == nullptr)
        return;
    // A nested acquisition belongs to a load that already waited; waiting
    // here would hold up the load while the window needs the other thread.
    const bool mayWait = !lock_.heldByThisThread() && t_loadDepth == 0;
    for (;;) {
        std::unique_lock guard(lock_);
        if (!mayWait || !mustWaitForForegroundLocked(resource)) {
            // Held and complete already: one more holder, nothing to wait for.
            if (resource->refCount_ > 0 && !loadingElsewhere(resource)) {
                ++resource->refCount_;
                return;
            }
            break;
        }
        if (hooks_.isQuitRequested && hooks_.isQuitRequested()) {
            ++resource->refCount_;
            return;
        }
        std::function<void()> pump;
        if (std::this_thread::get_id() == mainThread_)
            pump = hooks_.processMessages;
        guard.unlock();
        if (pump)
            pump();
        std::this_thread::sleep_for(kForegroundPollInterval);
    }
    // Only a load that this acquisition would start is skipped: a holder of a
    // texture another thread is loading waits for it below, like any holder.
    if (resource->kind_ == kResourceTexture && quitRequested()) {
        std::lock_guard guard(lock_);
        // Another thread may have begun the load since the look above, or
        // ended the one it was running (then this is one more holder).
        if (!loadingElsewhere(resource)) {
            // Taken, as the wait above does, so the holder's release balances it.
            ++resource->refCount_;
            return;
        }
    }
    // A first load, or a load still running elsewhere: loads take turns
    // under the file-check lock, so having it means no other thread is
    // loading this record any more.
    std::lock_guard files(HoResource::fileCheckLock());
    acquireAndLoad(resource);
}

void HoResourceManager::acquireAndLoad(HoResource* resource)
{
    std::unique_lock guard(lock_);
    if (++resource->refCount_ != 1 || resource->loadingThread_ != std::thread::id())
        return;
    resource->loadingThread_ = std::this_thread::get_id();
    guard.unlock();
    ++t_loadDepth;
    resource->loadIfChanged(this);
    --t_loadDepth;
    guard.lock();
    resource->loadingThread_ = std::thread::id();
}

void HoResourceManager::release(HoResource* resource)
{
    if (resource == nullptr || t_destroyedCache == this)
        return;
    {
        std::lock_guard guard(lock_);
        // Unloading under another thread's load would pull its data away
        // while it is being made: the last release waits for the load.
        const bool waitForLoad = resource->refCount_ <= 1 && loadingElsewhere(resource) && !lock_.heldByThisThread();
        if (!waitForLoad) {
            releaseLocked(resource);
            return;
        }
    }
    std::lock_guard files(HoResource::fileCheckLock());
    std::lock_guard guard(lock_);
    releaseLocked(resource);
}

void HoResourceManager::releaseLocked(HoResource* resource)
{
    if (--resource->refCount_ > 0)
        return;
    if (resource->refCount_ < 0)
        resource->refCount_ = 0;
    unloadLocked(resource);
}

void HoResourceManager::unloadLocked(HoResource* record)
{
    record->unload(this);
    record->fileTime_ = 0;
    record->loaded_ = false;
}

void HoResourceManager::unloadGraphics()
{
    // After any load running elsewhere, which may be one of these records.
    std::lock_guard files(HoResource::fileCheckLock());
    std::lock_guard guard(lock_);
    for (int kind : kGraphicsKinds) {
        for (HoResource* record = first_; record != nullptr; record = record->listNext_) {
            if (record->kind_ == kind && record->refCount_ > 0)
                unloadLocked(record);
        }
    }
}

void HoResourceManager::reloadChangedFiles()
{
    // The loads run under the cache lock here: the graphics switch happens
    // on the main thread with no frame to keep.
    std::lock_guard files(HoResource::fileCheckLock());
    std::lock_guard guard(lock_);
    // Textures, then the atlas textures cut from them, then fonts drawn from both.
    for (HoResource* record = first_; record != nullptr; record = record->listNext_) {
        if (record->kind_ == kResourceTexture && record->refCount_ > 0)
            record->loadIfChanged(this);
    }
    for (int kind : {kResourceAtlasTexture, kResourceFont}) {
        for (HoResource* record = first_; record != nullptr; record = record->listNext_) {
            if (record->kind_ == kind && record->refCount_ > 0)
                record->loadIfChanged(this);
        }
    }
}

int HoResourceManager::count() const
{
    std::lock_guard guard(lock_);
    return count_;
}

HoResource* HoResourceManager::firstResource() const
{
    std::lock_guard guard(lock_);
    return first_;
}

namespace {

// Whether the release pass leaves a listed sound alone.
bool keepsPlaying(HoSound* sound, bool onPlayingList)
{
    if (onPlayingList && sound->loops() && !sound->isMusic())
        return true;
    return sound->isPlaying() || !sound->releaseMark();
}

} // namespace

void HoResourceManager::releaseFinishedSounds()
{
    std::lock_guard guard(lock_);
    if (!runtimeSoundLoading())
        return;
    for (EArray<HoSound*, 0>* list : {&playingSounds_, &commandSounds_}) {
        const bool onPlayingList = list == &playingSounds_;
        for (int i = 0; i < list->size();) {
            HoSound* sound = (*list)[i];
            if (keepsPlaying(sound, onPlayingList)) {
                ++i;
                continue;
            }
            sound->setReleaseMark(false);
            release(sound);
            list->takeAt(i);
        }
    }
}

void HoResourceManager::updateSoundVolumes()
{
    std::lock_guard guard(lock_);
    for (HoSound* sound : commandSounds_)
        sound->refreshVolume();
}

void HoResourceManager::stopAllSounds()
{
    std::lock_guard guard(lock_);
    for (HoSound* sound : commandSounds_)
        sound->stop();
    commandSounds_.clear();
}
