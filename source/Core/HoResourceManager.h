// HoResourceManager: the resource cache of the engine object.
//
// Users ask the cache for a resource by name (get-or-create: an empty record
// the first time), acquire it (the first holder loads it) and release it (the
// last holder unloads it). Records stay in the cache, empty when unheld, until
// the cache is destroyed; destruction frees every record's data without
// unloading records one by one.
//
// Look-up is by name, exact and case-sensitive, through a table of 6151
// buckets (hashString of HoNameTable.h); new records go to the front of their
// chain, so the newest record of a name is found first, and to the end of the
// list of all records (creation order). A name may have records of several
// kinds (a texture and an atlas texture); each typed get-or-create takes only
// a record of the kinds it accepts and otherwise makes one of its own.
//
// Record classes: each kind has one class deriving from HoResource with a
// default constructor and `static constexpr int kKind`. Its records come from
// a pool of that class (EProducer, blocks of 100), made when the kind is first
// asked for. A kind's typed get-or-create is a thin wrapper over getOrCreate:
//
//     HoFont* HoResourceManager::getFont(const char* name)
//     {
//         return getOrCreate<HoFont>(name);
//     }
//
// Threads: the main thread and the content-switch thread both use the cache.
// One recursive lock guards the table, the list, the pools, the string pool,
// the counts and each record's loading mark; it is only ever held for short
// steps, so the main thread keeps its frames while the switch thread reads
// and decodes a content's files. Loads run outside it, one at a time under
// the process-wide file-check lock (HoResource::fileCheckLock), with the
// record marked as loading: a second holder of a record being loaded waits
// for the load to end, and the walks over the records (forEachSettled)
// pass over records being loaded. Lock order: the file-check lock before
// the cache lock, never the other way. The wait for the foreground
// (acquire) happens outside both.
//
// Requires an installed name table (HoNameTable.h): names are interned.
#pragma once

#include "Core/EArray.h"
#include "Core/EProducer.h"
#include "Core/EStringPool.h"
#include "Core/HoResource.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <typeinfo>

class Strova;
class HoAtlasTexture;
class HoConfiguration;
class HoFont;
class HoParticleSystem;
class HoSound;
class HoSpineAtlasResource;
class HoTexture;
class HoVideo;
class KVideoManager;
struct HoSoundMix;

class HoResourceManager {
public:
    // The cache lock: recursive, and it knows whether the calling thread
    // holds it, so an acquisition nested in a load never waits for the
    // foreground while holding it.
    class Lock {
    public:
        void lock()
        {
            std::thread::id me = std::this_thread::get_id();
            if (owner_.load(std::memory_order_relaxed) == me) {
                ++depth_;
                return;
            }
            mutex_.lock();
            owner_.store(me, std::memory_order_relaxed);
            depth_ = 1;
        }
        void unlock()
        {
            if (--depth_ == 0) {
                owner_.store(std::thread::id(), std::memory_order_relaxed);
                mutex_.unlock();
            }
        }
        bool heldByThisThread() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    private:
        std::mutex mutex_;
        std::atomic<std::thread::id> owner_{};
        int depth_ = 0;  // written only by the owner
    };

    static constexpr unsigned kBucketCount = 6151;
    static constexpr const char* kVolumesPath = "data/sounds/volumes.cfg";

    // What the cache needs of the game window to wait for the foreground
    // before a first load. isForeground and isQuitRequested may be called from
    // any thread that acquires; processMessages and noticeQuitRequest only
    // from the main thread. noticeQuitRequest looks for a close of the window
    // that has not been processed yet. Hooks left empty mean there is no
    // window: nothing waits.
    //
    // Once a quit is requested, a first holder of a texture acquires it
    // without loading it: no frame will show it, and loading would hold the
    // close up (a first frame of a location loads many). Later holders are
    // counted as usual, and wait for a load another thread is running.
    struct WindowHooks {
        std::function<bool()> isForeground;
        std::function<bool()> isQuitRequested;
        std::function<void()> processMessages;
        std::function<bool()> noticeQuitRequest;
    };

    // Makes the cache and gets and acquires "data/sounds/volumes.cfg".
    explicit HoResourceManager(Strova* engine = nullptr);
    // Frees every record's data (freeData, bucket by bucket), then the sound
    // lists, the pools with their records and the string pool.
    ~HoResourceManager();

    HoResourceManager(const HoResourceManager&) = delete;
    HoResourceManager& operator=(const HoResourceManager&) = delete;

    Strova* engine() const { return engine_; }

    // Installs the window hooks. Call on the main thread: the thread that
    // installs them is the one whose waits pump the window's messages; other
    // threads only sleep while they wait.
    void setWindowHooks(WindowHooks hooks);

    // What the sounds read of the running game (HoSound.h), called on the
    // main thread. currentMix fills the mix of the current content and
    // returns false when no content runs (then sounds neither play nor
    // change volume); runtimeSoundLoading is the game description's
    // "RuntimeSoundLoading" switch. Empty hooks mean no content and no
    // run-time loading.
    struct SoundHooks {
        std::function<bool(HoSoundMix&)> currentMix;
        std::function<bool()> runtimeSoundLoading;
    };
    void setSoundHooks(SoundHooks hooks);
    // The current content's mix; false when no content runs.
    bool currentSoundMix(HoSoundMix& mix) const;
    bool runtimeSoundLoading() const;

    // --- look-up and get-or-create -------------------------------------------

    // The newest record of the name, whatever its kind; null when none.
    HoResource* findResource(const char* name) const;

    // The newest record of the name whose kind is in kindMask (bit k for kind
    // k); null when none.
    HoResource* findResourceOfKinds(const char* name, unsigned kindMask) const;

    static constexpr unsigned kindBit(int kind) { return 1u << kind; }

    // Get-or-create for a record class T: the newest record of the name whose
    // kind is in acceptKinds (T's own kind by default), whatever its count;
    // otherwise a new T from T's pool, reset by init (name, T::kKind), handed
    // to prepare (kind-specific set-up, run before the record is hashed, under
    // the cache lock), then put at the front of its chain and the end of the
    // list. A record of another kind is returned as T only when acceptKinds
    // names it, so that kind's class must derive from T.
    template <typename T>
    T* getOrCreate(const char* name, unsigned acceptKinds = 0, const std::function<void(T*)>& prepare = {})
    {
        static_assert(std::is_base_of_v<HoResource, T>, "resource records derive from HoResource");
        if (acceptKinds == 0)
            acceptKinds = kindBit(T::kKind);
        std::lock_guard guard(lock_);
        if (HoResource* found = findResourceOfKindsLocked(name, acceptKinds))
            return static_cast<T*>(found);
        T* record = poolFor<T>().alloc(1);
        record->init(name, T::kKind);
        if (prepare)
            prepare(record);
        linkLocked(record);
        return record;
    }

    // The configuration of path (kind 5), acquired at once when acquire is set.
    HoConfiguration* getConfiguration(const char* path, bool acquire);
    // The sound of name (kind 3), flag characters included; a new record
    // reads its name (HoSound::parseName) before it is hashed. Acquired at
    // once when acquire is set. askedBy names who asked (a script and line)
    // in the message of a new record whose file is missing.
    HoSound* getSound(const char* name, bool acquire, const char* askedBy = nullptr);
    // The texture of name (kind 1), path copied into the string pool; not
    // acquired. Without requireTexture the newest record of the name of kind
    // 1 or 6 is taken (an atlas texture serves as a texture); with it only a
    // kind-1 record, made when the name has records of other kinds only.
    HoTexture* getTexture(const char* name, bool requireTexture);
    // The atlas texture of name (kind 6), path copied into the string pool;
    // not acquired. Only a kind-6 record is taken.
    HoAtlasTexture* getAtlasTexture(const char* name);
    // The font of a glyph-table path (kind 7), not acquired (HoFont.cpp).
    HoFont* getFont(const char* name);
    // The particle definition at path (kind 2). A new record is reset to the
    // defaults and acquired at once, which reads it; an existing one is
    // returned as it is.
    HoParticleSystem* getParticleSystem(const char* path);
    // The skeleton atlas and data of name (kind 8: the skeleton's path
    // without extension), not acquired (HoSpineAtlasResource.cpp).
    HoSpineAtlasResource* getSpineAtlas(const char* name);
    // The video of name (kind 4); not acquired (HoVideo.cpp).
    HoVideo* getVideo(const char* name);

    // The video layer's manager that video records make their clips with;
    // the engine sets it and outlives the cache. None: videos get no clip.
    void setVideoManager(KVideoManager* manager) { videoManager_ = manager; }
    KVideoManager* videoManager() const { return videoManager_; }
    // The window left the foreground: every started video whose clock runs
    // and that is not done pauses, marked as paused by the cache.
    void pauseVideos();
    // Runs again exactly the videos pauseVideos paused (from time 0 when a
    // rewind is pending).
    void resumeVideos();

    // A copy of text in the cache's string pool (64 KB blocks), alive as long
    // as the cache: paths of textures, atlas textures and sounds.
    const char* storeString(const char* text);

    // --- holding ---------------------------------------------------------------

    // Nothing for null. Counts one more holder; the first holder loads
    // (loadIfChanged). Before that first load, every kind but sounds waits
    // while the window is not in the foreground: on the main thread pumping
    // its messages every 10 ms, on another thread sleeping; a quit request
    // ends the wait and returns without loading, the count raised. An
    // acquisition made inside a load or a prepare step does not wait. A
    // record another thread is loading is returned once that load has
    // ended.
    void acquire(HoResource* resource);
    // Nothing for null. Counts one holder less; the last holder unloads and
    // clears fileTime and the loaded mark. A count already at 0 stays 0 and unloads again.
    void release(HoResource* resource);

    // --- bulk operations ---------------------------------------------------------

    // Unloads every held atlas texture, then texture, then font, in list
    // order, clearing their fileTime and loaded mark; the counts stay.
    void unloadGraphics();
    // Loads again what unloadGraphics dropped: held textures (mode 1 when the
    // file time differs, mode 2 always), then held atlas textures and fonts.
    void reloadChangedFiles();

    // Main thread, each call once per tick at most. Only while the
    // "RuntimeSoundLoading" switch is on: every sound of playingSounds, then
    // of commandSounds, that carries its release mark and is not playing
    // (nor, on playingSounds, a looping sound that is not music) loses the
    // mark, is released and leaves its list.
    void releaseFinishedSounds();
    // Applies every command sound's requested volume again by the volume
    // rule (after the player changed an option).
    void updateSoundVolumes();
    // Stops every command sound and empties the list; counts stay.
    void stopAllSounds();

    // Runs action(record) on every record of the kind, in creation order,
    // under the cache lock, passing over records another thread is loading:
    // their data is not theirs to touch yet. No record is added, loaded or
    // unloaded during the walk. Any thread.
    template <typename Action>
    void forEachSettled(int kind, Action action)
    {
        std::lock_guard guard(lock_);
        for (HoResource* record = first_; record != nullptr; record = record->listNext_) {
            if (record->kind_ == kind && !loadingElsewhere(record))
                action(record);
        }
    }

    // --- inspection ------------------------------------------------------------

    int count() const;
    // The first record in creation order (follow HoResource::listNext).
    HoResource* firstResource() const;
    // "data/sounds/volumes.cfg", held for the cache's life.
    HoConfiguration* volumes() const { return volumes_; }

    // Sounds started by the script command sound, and one-shot sounds that
    // HoSound::play started. A sound stays listed after it stops, until the
    // release pass or stopAllSounds takes it out. Main thread only.
    EArray<HoSound*, 0>& commandSounds() { return commandSounds_; }
    EArray<HoSound*, 0>& playingSounds() { return playingSounds_; }

    // The cache lock, for callers that need several cache steps as one.
    Lock& lock() const { return lock_; }

private:
    // A pool of one record class behind a common base, so the cache can hold
    // the pools of classes it does not know.
    struct PoolHolder {
        virtual ~PoolHolder() = default;
        virtual const std::type_info& recordType() const = 0;
    };
    template <typename T>
    struct PoolOf : PoolHolder {
        const std::type_info& recordType() const override { return typeid(T); }
        EProducer<T> pool;
    };

    template <typename T>
    EProducer<T>& poolFor()
    {
        static_assert(T::kKind >= 1 && T::kKind <= kResourceKindCount, "T::kKind is a resource kind");
        std::unique_ptr<PoolHolder>& slot = pools_[T::kKind];
        if (!slot)
            slot = std::make_unique<PoolOf<T>>();
        else if (slot->recordType() != typeid(T))
            kindClassMismatch(T::kKind, slot->recordType(), typeid(T));
        return static_cast<PoolOf<T>*>(slot.get())->pool;
    }
    // One kind has one class; two classes claiming a kind is a bug of ours.
    [[noreturn]] static void kindClassMismatch(int kind, const std::type_info& pooled, const std::type_info& asked);

    HoResource* findResourceOfKindsLocked(const char* name, unsigned kindMask) const;
    void linkLocked(HoResource* record);
    // Unloads the record and clears its file time.
    void unloadLocked(HoResource* record);
    void releaseLocked(HoResource* record);
    // Whether an acquisition of a record of this kind must wait now.
    bool mustWaitForForegroundLocked(const HoResource* record) const;
    bool quitRequested();
    // Whether another thread is running the record's load (cache lock held).
    static bool loadingElsewhere(const HoResource* record)
    {
        return record->loadingThread_ != std::thread::id() && record->loadingThread_ != std::this_thread::get_id();
    }
    // Counts a holder and, for the first, runs the load outside the cache
    // lock; the caller holds the file-check lock.
    void acquireAndLoad(HoResource* resource);

    Strova* engine_;
    mutable Lock lock_;
    EStringPool strings_;
    HoResource* buckets_[kBucketCount] = {};
    int count_ = 0;
    HoResource* first_ = nullptr;
    HoResource* last_ = nullptr;
    // Indexed by kind (slot 0 unused).
    std::unique_ptr<PoolHolder> pools_[kResourceKindCount + 1];
    HoConfiguration* volumes_ = nullptr;
    KVideoManager* videoManager_ = nullptr;
    EArray<HoSound*, 0> commandSounds_;
    EArray<HoSound*, 0> playingSounds_;
    WindowHooks hooks_;
    SoundHooks soundHooks_;
    std::thread::id mainThread_;
};
