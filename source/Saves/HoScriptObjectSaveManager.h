// HoScriptObjectSaveManager: the process-wide writer of script-object stores.
//
// `obj_to_store` queues a save here and returns at once; one worker thread
// writes the queued saves one at a time, oldest first, and sleeps 100 ms
// after every pass, so scripts never wait for the disk.
//
// The worker never touches a script object. Queuing (on the thread that runs
// the object's scripts) sets the object's "is_saved" to 0, raises its
// "save_revision" when asked, and copies the object into a store document:
// the worker only writes that document. When a write is done the worker
// leaves a report; deliverReports, called by the engine every frame on the
// main thread, sets "is_saved" to 1 on the object when its newest save is
// written; a save that could not be written is told to the player through
// the object's content (HoContent::reportSaveFailure) with the store's
// folder. An object that is destroyed (with its script context) lets go of
// its ticket (HoScriptObject::saveRequest): its queued saves, copies taken at
// queuing, are still written, and one that fails is told through the content
// that delivers the reports (the object's content may be gone by then).
//
// Shutdown: finish stops the worker and writes everything still queued on
// the calling thread; the engine calls it before the contents go, so saves
// queued just before quitting are on disk. A later queue starts a new worker.
// When no worker can be started, a save is written at once on the calling
// thread.
//
// One store file is written by one thread at a time, process-wide: every
// write of a store (the worker's, finish's, one made at once, and a load's
// empty store) holds that file, so no two writes share its temporary file.
// A load (withStoreFile) holds the file while it reads it and first writes,
// on its own thread, the saves of it still queued here: a content starting
// right after another saved a store reads that save, not the older file.
//
// One instance serves the process (instance(), made on first use, safely
// from any thread); tests make their own with a sleep of their own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class HoContent;
class HoScriptObject;
class XMLDataStore;
class HoScriptObjectSaveTicket;

class HoScriptObjectSaveManager {
public:
    // The worker's pause after every pass.
    static constexpr int kPassMilliseconds = 100;

    // Sleeps the worker between passes; the default waits kPassMilliseconds
    // (cut short only by finish).
    using Sleep = std::function<void(int milliseconds)>;
    // Writes one store; the default is XMLDataStore::save.
    using WriteStep = std::function<bool(XMLDataStore& store, int saveVersion)>;

    HoScriptObjectSaveManager();
    explicit HoScriptObjectSaveManager(Sleep sleep);
    // Stops the worker after its pass and drops what is still queued.
    virtual ~HoScriptObjectSaveManager();
    HoScriptObjectSaveManager(const HoScriptObjectSaveManager&) = delete;
    HoScriptObjectSaveManager& operator=(const HoScriptObjectSaveManager&) = delete;

    static HoScriptObjectSaveManager& instance();

    // Queues a save of object into the store name of folder (see above).
    // False when nothing was queued (no object).
    bool queue(HoScriptObject* object, const char* name, const char* folder, bool bumpRevision);

    // Hands the finished saves to their objects: those of content, or of
    // every content when content is null. Others wait for a later call.
    // Saves that failed are told to the objects' contents; those of objects
    // since destroyed are told to content (they wait while it is null).
    void deliverReports(HoContent* content);

    // Stops the worker and writes every queued save on this thread.
    void finish();

    // Runs access with the store file at path held by this thread: a write
    // of it under way ends first, the saves of it queued here are written
    // (on this thread, oldest first), and no other write of it starts until
    // access returns. access must not queue a save while no worker runs.
    void withStoreFile(const std::string& path, const std::function<void()>& access);

    void setWriteStep(WriteStep step);
    // Tests: the worker "cannot start" while set.
    void failThreadStart(bool fail);

    int queuedCount() const;
    bool isRunning() const;

private:
    friend class HoScriptObjectSaveTicket;

    struct Entry {
        uint64_t ticket = 0;
        uint64_t sequence = 0;
        int saveVersion = 0;
        std::unique_ptr<XMLDataStore> store;
    };
    struct Report {
        uint64_t ticket = 0;
        uint64_t sequence = 0;
        bool written = false;
        std::string folder;  // the store's folder, for a save not written
    };

    void run();
    // Takes the oldest queued save whose file no other thread holds, and
    // holds that file (released by executeAndReport). False when none could
    // be taken; busy then tells whether saves wait for a held file.
    bool takeNext(Entry& entry, bool& busy);
    // Starts the worker when none runs; false when it cannot. Under lock_.
    bool ensureWorker();
    bool execute(Entry& entry);
    // Executes entry and leaves its report; entry is no longer queued, and
    // its file is held by this thread: released here, or kept by
    // writeAndReport for a caller that holds it longer.
    void executeAndReport(Entry& entry);
    void writeAndReport(Entry& entry);
    void sleepAfterPass();
    // An object's ticket is going: its saves no longer mark it.
    void forget(uint64_t ticket);

    Sleep sleep_;
    WriteStep writeStep_;  // guarded by lock_
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Entry> queue_;  // not yet taken by the worker; guarded by lock_
    std::vector<Report> reports_;                                // guarded by lock_
    std::unordered_map<uint64_t, HoScriptObjectSaveTicket*> tickets_;  // guarded by lock_
    uint64_t nextTicket_ = 1;                                    // guarded by lock_
    uint64_t nextSequence_ = 1;                                  // guarded by lock_
    bool stop_ = false;                                          // guarded by lock_
    bool failThreadStart_ = false;                               // guarded by lock_
    std::thread worker_;
};
