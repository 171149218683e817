// HoSaveFileHolds: the save files a thread of the process is writing or
// reading now, and which save of each file reached the disk last.
//
// Every writer of a file that more than one thread may write (a script-object
// store, the profiles list that every content saves, a content's save files)
// holds its path while it writes: two writes of one file would share its
// temporary file. A content's save jobs carry a number taken when they are
// queued (nextSequence); a job older than the one written last for its path
// is not written, so an older text never lands over a newer one, whichever
// writer thread gets to the file first.
//
// Any thread may call these. The record is never destroyed: a process-wide
// saver ending after it may still release a file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace HoSaveFileHolds {

// Holds path when no other thread does; false otherwise.
bool tryHold(const std::string& path);
// Waits until no other thread holds path, then holds it.
void hold(const std::string& path);
void release(const std::string& path);

// The releases so far; waitForRelease(seen) returns once there are more.
uint64_t releases();
void waitForRelease(uint64_t seen);

// A new number for a save, above every one given before.
uint64_t nextSequence();
// The number of the newest save written to path (0 for none); noteWritten
// records one, keeping the newest.
uint64_t newestWritten(const std::string& path);
void noteWritten(const std::string& path, uint64_t sequence);

// Tests: the threads waiting in hold for path.
int waitingFor(const std::string& path);

// Holds a path for its lifetime.
class Held {
public:
    explicit Held(std::string path);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    std::string path_;
};

// Releases a path already held when it goes.
class Release {
public:
    explicit Release(std::string path) : path_(std::move(path)) {}
    ~Release() { release(path_); }
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;

private:
    std::string path_;
};

} // namespace HoSaveFileHolds
