/*
 * Keeps one process-wide record of held paths and save numbers under a single mutex. A writer
 * holds its path, compares its number with newestWritten, writes, calls noteWritten and releases.
 * The comparison is the caller's part, as nothing here refuses an old number.
 */
#include "Saves/HoSaveFileHolds.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace HoSaveFileHolds {

namespace {

struct Record {
    std::mutex lock;
    std::condition_variable released;
    std::set<std::string> held;
    std::map<std::string, int> waiting;
    std::map<std::string, uint64_t> newestWritten;
    uint64_t releases = 0;
    uint64_t sequence = 0;
};

// Never destroyed (see the header).
Record& record()
{
    static Record* made = new Record;
    return *made;
}

} // namespace

bool tryHold(const std::string& path)
{
    std::lock_guard guard(record().lock);
    return record().held.insert(path).second;
}

// Not reentrant: a thread that already holds path would wait here for itself.
void hold(const std::string& path)
{
    Record& r = record();
    std::unique_lock guard(r.lock);
    if (r.held.count(path) != 0) {
        ++r.waiting[path];
        r.released.wait(guard, [&] { return r.held.count(path) == 0; });
        if (--r.waiting[path] == 0)
            r.waiting.erase(path);
    }
    r.held.insert(path);
}

void release(const std::string& path)
{
    Record& r = record();
    {
        std::lock_guard guard(r.lock);
        r.held.erase(path);
        ++r.releases;
    }
    // Waiters want different paths or just any release, so waking only one could pick a thread
    // that must go on waiting.
    r.released.notify_all();
}

uint64_t releases()
{
    std::lock_guard guard(record().lock);
    return record().releases;
}

// Take seen from releases() before trying to hold: if it gave 5 and a release comes before this
// call, the count is 6 and the wait ends at once.
void waitForRelease(uint64_t seen)
{
    Record& r = record();
    std::unique_lock guard(r.lock);
    r.released.wait(guard, [&] { return r.releases != seen; });
}

uint64_t nextSequence()
{
    std::lock_guard guard(record().lock);
    // The first number is 1, which leaves 0 free to mean that nothing was written.
    return ++record().sequence;
}

uint64_t newestWritten(const std::string& path)
{
    std::lock_guard guard(record().lock);
    auto found = record().newestWritten.find(path);
    return found != record().newestWritten.end() ? found->second : 0;
}

void noteWritten(const std::string& path, uint64_t sequence)
{
    std::lock_guard guard(record().lock);
    uint64_t& newest = record().newestWritten[path];
    if (sequence > newest)
        newest = sequence;
}

int waitingFor(const std::string& path)
{
    std::lock_guard guard(record().lock);
    auto found = record().waiting.find(path);
    return found != record().waiting.end() ? found->second : 0;
}

Held::Held(std::string path) : path_(std::move(path)) { hold(path_); }

Held::~Held() { release(path_); }

} // namespace HoSaveFileHolds
