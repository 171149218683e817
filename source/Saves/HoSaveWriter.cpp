#include "Saves/HoSaveWriter.h"

#include "Kit/Base/KSystem.h"
#include "Saves/HoSafeFile.h"
#include "Saves/HoSaveContainer.h"
#include "SceneObjects/HoScene.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Every live writer, for loaders that do not know which one owes a file.
std::mutex g_registryLock;
std::vector<HoSaveWriter*> g_writers;

} // namespace

HoSaveWriter::HoSaveWriter(std::atomic<bool>& contentBeingSaved)
    : contentBeingSaved_(contentBeingSaved), writeStep_(&HoSaveWriter::writeContainer), jobs_(10)
{
    std::lock_guard guard(g_registryLock);
    g_writers.push_back(this);
}

HoSaveWriter::~HoSaveWriter()
{
    requestStop();
    join();
    // A writer that never ran still owes its jobs to the disk.
    while (HoSaveJob* job = takeNewest())
        write(job);
    // Last: until every job is on disk, loaders still find them here.
    std::lock_guard guard(g_registryLock);
    g_writers.erase(std::remove(g_writers.begin(), g_writers.end(), this), g_writers.end());
}

bool HoSaveWriter::pendingTextAnywhere(const std::string& path, std::string& text)
{
    std::lock_guard guard(g_registryLock);
    // Two writers may owe the file: the newest text wins, and only when it
    // is newer than the one on disk.
    uint64_t newest = HoSaveFileHolds::newestWritten(path);
    bool found = false;
    for (const HoSaveWriter* writer : g_writers) {
        std::string queued;
        uint64_t sequence = 0;
        if (writer->queuedText(path, queued, sequence) && sequence > newest) {
            newest = sequence;
            text = std::move(queued);
            found = true;
        }
    }
    if (found)
        return true;
    for (HoSaveWriter* writer : g_writers) {
        if (writer->pendingText(path, text))
            return true;
    }
    return false;
}

void HoSaveWriter::dropJobsIn(const std::string& folder)
{
    std::lock_guard guard(g_registryLock);
    for (HoSaveWriter* writer : g_writers)
        writer->dropFolder(folder);
}

void HoSaveWriter::dropFolder(const std::string& folder)
{
    std::unique_lock guard(lock_);
    for (int index = jobs_.count - 1; index >= 0; --index) {
        if (jobs_[index] != nullptr && HoSafeFile::folderOf(jobs_[index]->path) == folder)
            delete jobs_.takeAt(index);
    }
    bool logged = false;
    while (!writingPath_.empty() && HoSafeFile::folderOf(writingPath_) == folder) {
        if (!logged) {
            KSystem::log("Saves: %s is being written; its folder's files go once it is done", writingPath_.c_str());
            logged = true;
        }
        written_.wait(guard);
    }
}

bool HoSaveWriter::writeNow(const std::string& path, const std::string& text)
{
    HoSaveFileHolds::Held held(path);
    const uint64_t sequence = HoSaveFileHolds::nextSequence();
    if (!HoSaveContainer::write(path, text))
        return false;
    HoSaveFileHolds::noteWritten(path, sequence);
    return true;
}

bool HoSaveWriter::start()
{
    if (thread_.joinable())
        return true;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
        KSystem::log("Saves: cannot start the save writer: %s", error.what());
        return false;
    }
    return true;
}

void HoSaveWriter::join()
{
    if (thread_.joinable())
        thread_.join();
}

void HoSaveWriter::queue(HoSaveJob* job)
{
    if (job == nullptr)
        return;
    std::lock_guard guard(lock_);
    for (HoSaveJob* queued : jobs_) {
        if (queued != nullptr && queued->path == job->path) {
            queued->text = std::move(job->text);
            queued->sequence = std::max(queued->sequence, job->sequence);
            delete job;
            return;
        }
    }
    jobs_.add(job);
    wake_.notify_one();
}

void HoSaveWriter::requestStop()
{
    {
        std::lock_guard guard(lock_);
        stopRequested_.store(true);
    }
    wake_.notify_one();
}

int HoSaveWriter::queuedCount() const
{
    std::lock_guard guard(lock_);
    return jobs_.count;
}

HoSaveJob* HoSaveWriter::takeNewest()
{
    std::lock_guard guard(lock_);
    while (jobs_.count > 0) {
        HoSaveJob* job = jobs_.takeAt(jobs_.count - 1);
        if (job != nullptr) {
            // Marked in the same step that takes it from the queue: a loader
            // always finds the path either queued or being written.
            writingPath_ = job->path;
            return job;
        }
    }
    return nullptr;
}

bool HoSaveWriter::queuedText(const std::string& path, std::string& text, uint64_t& sequence) const
{
    std::lock_guard guard(lock_);
    for (const HoSaveJob* queued : jobs_) {
        if (queued != nullptr && queued->path == path) {
            text = queued->text;
            sequence = queued->sequence;
            return true;
        }
    }
    return false;
}

bool HoSaveWriter::pendingText(const std::string& path, std::string& text)
{
    std::unique_lock guard(lock_);
    bool logged = false;
    for (;;) {
        for (HoSaveJob* queued : jobs_) {
            // A job older than what another writer put on disk is no longer
            // the newest state.
            if (queued != nullptr && queued->path == path &&
                queued->sequence > HoSaveFileHolds::newestWritten(path)) {
                text = queued->text;
                return true;
            }
        }
        if (writingPath_.empty() || writingPath_ != path)
            return false;
        if (!logged) {
            KSystem::log("Tryed loading while saving: %s", path.c_str());
            logged = true;
        }
        written_.wait(guard);
    }
}

void HoSaveWriter::run()
{
    // Saves reach the disk ahead of the game's own work where the system
    // lets the thread rise; elsewhere it keeps the normal priority.
    KSystem::raiseThreadPriority(kRaisedPrioritySteps);
    if (stopRequested_.load())
        return;
    for (;;) {
        if (HoSaveJob* job = takeNewest()) {
            write(job);
            continue;
        }
        if (stopRequested_.load()) {
            // A job queued between the empty look and the flag is still written.
            if (HoSaveJob* late = takeNewest()) {
                write(late);
                continue;
            }
            return;
        }
        std::unique_lock guard(lock_);
        wake_.wait_for(guard, std::chrono::milliseconds(kIdleSleepMilliseconds),
                       [this] { return jobs_.count > 0 || stopRequested_.load(); });
    }
}

void HoSaveWriter::setWriteStep(WriteStep step)
{
    std::lock_guard guard(lock_);
    writeStep_ = std::move(step);
}

void HoSaveWriter::write(HoSaveJob* job)
{
    WriteStep step;
    {
        std::lock_guard guard(lock_);
        step = writeStep_;
    }
    bool written = true;
    {
        // Another content's writer may owe the same file (the profiles list).
        HoSaveFileHolds::Held held(job->path);
        if (job->sequence < HoSaveFileHolds::newestWritten(job->path)) {
            KSystem::log("Saves: an older save of %s is not written over a newer one", job->path.c_str());
        } else {
            std::atomic<bool>& mark = job->owner != nullptr ? job->owner->beingSaved : contentBeingSaved_;
            mark.store(true);
            written = !step || step(*job);
            mark.store(false);
            if (written)
                HoSaveFileHolds::noteWritten(job->path, job->sequence);
        }
    }
    {
        // Recorded with the end of the write, so whoever sees the path no
        // longer being written also finds the failure.
        std::lock_guard guard(lock_);
        if (!written)
            failedFolder_ = HoSafeFile::folderOf(job->path);
        writingPath_.clear();
    }
    written_.notify_all();
    delete job;
}

std::string HoSaveWriter::takeFailedFolder()
{
    std::lock_guard guard(lock_);
    return std::exchange(failedFolder_, std::string());
}

bool HoSaveWriter::writePlainFile(const HoSaveJob& job)
{
    return HoSafeFile::writeFile(job.path, job.text.data(), job.text.size());
}

bool HoSaveWriter::writeContainer(const HoSaveJob& job) { return HoSaveContainer::write(job.path, job.text); }
