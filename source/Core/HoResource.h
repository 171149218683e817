// HoResource: the base of everything loaded from a data file and shared
// (textures, atlas textures, particle definitions, sounds, videos,
// configurations, fonts, skeleton atlases).
//
// Every resource is a record of the resource cache (HoResourceManager.h),
// which makes it empty the first time its name is asked for, loads it at its
// first acquisition and unloads it at its last release. The record itself
// stays in the cache until the cache is destroyed.
//
// A kind says how the data is (re)loaded (getLoadMode):
//   0 nothing to load;
//   1 one file, loaded again only when its modification time changed;
//   2 composite, loaded again on every request.
// A mode-1 record keeps a loaded mark apart from the file's time: a file
// whose time is 0 (as tar archives and reproducible packages often give)
// loads like any other. A mode-1 kind whose load fails clears both
// (forgetLoad), so that the next acquisition tries again.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>

class HoResourceManager;

// The resource kinds. Each kind has one record class, which declares its kind
// as `static constexpr int kKind`.
enum HoResourceKind : int {
    kResourceTexture = 1,
    kResourceParticleSystem = 2,
    kResourceSound = 3,
    kResourceVideo = 4,
    kResourceConfiguration = 5,
    kResourceAtlasTexture = 6,
    kResourceFont = 7,
    kResourceSpineAtlas = 8,
};

inline constexpr int kResourceKindCount = 8;

class HoResource {
public:
    HoResource() = default;
    virtual ~HoResource() = default;

    HoResource(const HoResource&) = delete;
    HoResource& operator=(const HoResource&) = delete;

    // Frees the kit object of the resource without touching the count. The
    // cache calls it on every record when it is destroyed.
    virtual void freeData() {}
    // 0 nothing to load, 1 one file reloaded when its time changed, 2 loaded
    // on every request.
    virtual int getLoadMode() const = 0;
    // Loads or drops the data. cache is the owning cache (null for a record
    // used on its own).
    virtual void load(HoResourceManager* cache) = 0;
    virtual void unload(HoResourceManager* cache) = 0;

    // Resets the record: name interned (an installed name table is needed),
    // path = name, refCount 0, the kind, fileTime 0.
    void init(const char* name, int kind);

    // Loads when needed and returns the load mode. Mode 1 reads the file's
    // time through the file layer and loads when the record is not loaded
    // and the file exists, or when the record is loaded and the file has
    // another time or is gone, storing the time and the mark first; mode 2
    // always loads.
    // The time test and the load are one step under the file-check lock.
    // Callers go through the cache (acquire, reloadChangedFiles), which marks
    // the record as loading meanwhile.
    int loadIfChanged(HoResourceManager* cache);

    // The process-wide file-check lock. Recursive: a load may acquire another
    // resource (an atlas texture its page texture).
    static std::recursive_mutex& fileCheckLock();

    // The name the resource was asked for, exactly (interned).
    const char* name() const { return name_; }
    // The file path: the name, or a copy in the cache's string pool for kinds
    // that change it.
    const char* path() const { return path_ ? path_ : ""; }
    // Number of holders; never below 0.
    int refCount() const { return refCount_; }
    int kind() const { return kind_; }
    // The file's modification time at the last load (the file layer's
    // seconds); 0 when not loaded or when the file was missing.
    int64_t fileTime() const { return fileTime_; }
    // Whether a mode-1 record holds the load of its file (made at fileTime).
    bool isLoaded() const { return loaded_; }

    // The cache's chains: the next record of the same hash bucket, and the
    // next record in creation order.
    HoResource* bucketNext() const { return bucketNext_; }
    HoResource* listNext() const { return listNext_; }

protected:
    // A path that lives at least as long as the record.
    void setPath(const char* stablePath) { path_ = stablePath; }
    // A load that failed: the next acquisition tries the file again.
    void forgetLoad()
    {
        fileTime_ = 0;
        loaded_ = false;
    }

private:
    friend class HoResourceManager;

    HoResource* bucketNext_ = nullptr;
    HoResource* listNext_ = nullptr;
    const char* name_ = nullptr;
    uint32_t nameCheck_ = 0;  // textCheck(name_), compared before the name in bucket chains
    const char* path_ = nullptr;
    // 32 bits: a 16-bit count would wrap to a negative count after 32,767
    // holders and unload data still in use.
    int32_t refCount_ = 0;
    int kind_ = 0;
    int64_t fileTime_ = 0;
    bool loaded_ = false;
    // The thread running the record's load, none between loads. Guarded by
    // the cache lock; the load itself runs outside it.
    std::thread::id loadingThread_{};
};
