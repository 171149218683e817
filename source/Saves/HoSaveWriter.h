// HoSaveWriter: the background writer of a content's XML saves.
//
// The main thread prints save documents to text and queues them as jobs; one
// writer thread per content takes them and writes each to disk, so the main
// thread never waits for the disk during a save. Jobs for a path already
// queued replace that job's text (at most one pending job per file), and the
// newest job is written first. While a job is written its owner scene's
// being-saved mark (or the content's, for the content's own files) is set,
// so loaders on the main thread can wait for it.
//
// Stopping: requestStop sets the stop flag; the thread sleeps only when the
// queue is empty and tests the flag only then, so it ends after every queued
// job is written. join waits for that. The owner stops and joins the writer
// before anything a job points to (its owner scene) goes away.
//
// Writing one job is a replaceable step: by default the text is written as
// a save container (HoSaveContainer: a zip holding "data.xml", put in place
// through a temporary file); tests put steps of their own in.
//
// A job that cannot be written is logged by its write step and dropped (the
// file keeps its previous contents); the writer keeps the folder for the
// content, which tells the player on its own thread (takeFailedFolder).
//
// Loaders of a file the writer owes to the disk use pendingText: it takes
// the queued text of a path, or waits while the path is being written, so a
// load never restores an older state than the last one saved.
//
// Several contents' writers may owe one file (the profiles list is every
// content's): a write holds its path process-wide (HoSaveFileHolds), so no
// two threads write one file at once, and a job older than the save last
// written to its path is dropped, so the newest text is the one that stays.
// A profile's files being deleted first drop every writer's jobs for its
// folder and wait for one being written (dropJobsIn).
//
// The writer thread raises its priority two steps above normal where the
// system allows it (a privileged process); an unprivileged one keeps the
// normal priority, and the queue keeps the writer ahead anyway.
//
// Threads: the queue is guarded by the writer's lock; the stop flag and the
// being-saved marks are atomics read without it.
#pragma once

#include "Core/EArray.h"
#include "Saves/HoSaveFileHolds.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class HoScene;

// One file for the save writer: where, what, and whose it is (null for the
// content's own files: the global document, the tasks data).
struct HoSaveJob {
    HoSaveJob(const char* jobPath, const char* jobText, HoScene* jobOwner)
        : path(jobPath ? jobPath : ""), text(jobText ? jobText : ""), owner(jobOwner),
          sequence(HoSaveFileHolds::nextSequence())
    {
    }

    std::string path;
    std::string text;
    HoScene* owner = nullptr;
    uint64_t sequence;  // when the text was made: newer jobs have higher ones
};

class HoSaveWriter {
public:
    // How far the writer thread raises its priority above normal.
    static constexpr int kRaisedPrioritySteps = 2;
    // Writes one job's text to its path; false when it could not.
    using WriteStep = std::function<bool(const HoSaveJob& job)>;

    // The writer sleeps this long when it finds the queue empty.
    static constexpr int kIdleSleepMilliseconds = 100;

    // contentBeingSaved is the content's own mark, set while a job without
    // owner is written; it must outlive the writer.
    explicit HoSaveWriter(std::atomic<bool>& contentBeingSaved);
    // Stops and joins the thread (after the queue is drained) and frees
    // what is left.
    ~HoSaveWriter();

    HoSaveWriter(const HoSaveWriter&) = delete;
    HoSaveWriter& operator=(const HoSaveWriter&) = delete;

    // Replaces the writing step; the job being written keeps the old one.
    void setWriteStep(WriteStep step);
    // Starts the thread; false when it cannot start (jobs then wait for
    // the destructor, which writes them on the calling thread).
    bool start();
    bool isRunning() const { return thread_.joinable(); }

    // Takes ownership of job. A job whose path is queued already gives that
    // job its text and is freed; otherwise it is appended. Null: nothing.
    void queue(HoSaveJob* job);
    int queuedCount() const;

    // Asks the thread to end once the queue is empty.
    void requestStop();
    bool stopRequested() const { return stopRequested_.load(); }
    // Waits without a time limit for the thread to end.
    void join();

    // The folder of the newest job whose write step failed since the last
    // call, and forgets it; empty when every write since then went through.
    std::string takeFailedFolder();

    // For a loader of path: when a job for path is queued, copies its text
    // and returns true (the file on disk is older). Otherwise waits while
    // path is being written (logging "Tryed loading while saving: <path>")
    // and returns false: the file on disk is then the newest.
    bool pendingText(const std::string& path, std::string& text);
    // pendingText over every live writer of the process: a content being
    // built reads the profiles list that the running content may still owe
    // to the disk.
    static bool pendingTextAnywhere(const std::string& path, std::string& text);

    // Drops every live writer's queued jobs for files of folder, and waits
    // for one being written there: the folder's files can then go for good.
    static void dropJobsIn(const std::string& folder);
    // Writes text as a save container on this thread, holding the path as
    // the writers do; for a content without a running writer.
    static bool writeNow(const std::string& path, const std::string& text);

    // Writes text to path as it is (through a temporary file, so a failed
    // write leaves the old file).
    static bool writePlainFile(const HoSaveJob& job);
    // Writes the job as a save container; the default write step.
    static bool writeContainer(const HoSaveJob& job);

private:
    void run();
    // The newest job, taken out of the queue; null when empty.
    HoSaveJob* takeNewest();
    // The queued text for path and its sequence, without waiting.
    bool queuedText(const std::string& path, std::string& text, uint64_t& sequence) const;
    void dropFolder(const std::string& folder);
    void write(HoSaveJob* job);

    std::atomic<bool>& contentBeingSaved_;
    mutable std::mutex lock_;
    WriteStep writeStep_;  // guarded by lock_
    std::condition_variable wake_;  // a queued job or the stop request ends the idle sleep early
    std::condition_variable written_;  // a job was written; loaders waiting in pendingText look again
    std::string writingPath_;  // the job being written; guarded by lock_
    std::string failedFolder_;  // see takeFailedFolder; guarded by lock_
    EArray<HoSaveJob*> jobs_;  // in the order first queued; guarded by lock_
    std::atomic<bool> stopRequested_{false};
    std::thread thread_;
};
