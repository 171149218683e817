#include "Saves/HoScriptObjectSaveManager.h"

#include "Gameplay/HoContent.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSafeFile.h"
#include "Saves/HoSaveFileHolds.h"
#include "Saves/HoScriptObjectStore.h"
#include "Saves/XMLDataStore.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptObject.h"

#include <chrono>
#include <set>
#include <system_error>
#include <utility>

// What the manager keeps on an object while it has saves: its identity in
// the queue (pool addresses are reused, tickets never) and the newest save
// queued, whose report alone may set "is_saved". Owned by the object; its
// destruction tells the manager the object is gone.
class HoScriptObjectSaveTicket : public HoScriptObjectSaveRequest {
public:
    HoScriptObjectSaveTicket(HoScriptObjectSaveManager* manager, uint64_t id, HoScriptObject* object)
        : manager_(manager), id_(id), object_(object)
    {
    }
    ~HoScriptObjectSaveTicket() override
    {
        if (manager_ != nullptr)
            manager_->forget(id_);
    }

    HoScriptObjectSaveManager* manager_;  // null once the manager is gone
    uint64_t id_;
    HoScriptObject* object_;
    uint64_t newestSequence_ = 0;  // on the object's thread only
};

namespace {

void setNumber(HoScriptObject* object, const char* name, float number)
{
    if (EValue* property = object->findProperty(name, true))
        property->setNumber(number);
}

} // namespace

HoScriptObjectSaveManager::HoScriptObjectSaveManager() : HoScriptObjectSaveManager(Sleep()) {}

HoScriptObjectSaveManager::HoScriptObjectSaveManager(Sleep sleep) : sleep_(std::move(sleep)) {}

HoScriptObjectSaveManager::~HoScriptObjectSaveManager()
{
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    std::lock_guard guard(lock_);
    for (auto& [id, ticket] : tickets_)
        ticket->manager_ = nullptr;
}

HoScriptObjectSaveManager& HoScriptObjectSaveManager::instance()
{
    static HoScriptObjectSaveManager manager;
    return manager;
}

bool HoScriptObjectSaveManager::queue(HoScriptObject* object, const char* name, const char* folder, bool bumpRevision)
{
    if (object == nullptr)
        return false;

    // The object is read here, on its own thread, and never by the worker.
    setNumber(object, "is_saved", 0.0f);
    EValue* revision = object->findProperty("save_revision", true);
    if (revision != nullptr) {
        const float current = revision->isNumber() ? revision->number : 0.0f;
        revision->setNumber(bumpRevision ? (revision->isNumber() ? current + 1.0f : 1.0f) : current);
    }
    Entry entry;
    entry.store = std::make_unique<XMLDataStore>(name, folder);
    entry.store->reset();
    writeScriptObject(object, *entry.store);
    entry.saveVersion = currentSaveVersion(object->context != nullptr ? object->context->content : nullptr);

    auto* ticket = dynamic_cast<HoScriptObjectSaveTicket*>(object->saveRequest.get());
    // A ticket of another saver goes only after this lock is released: its
    // destructor takes that saver's lock.
    std::unique_ptr<HoScriptObjectSaveRequest> replaced;
    std::unique_lock guard(lock_);
    if (ticket == nullptr || ticket->manager_ != this) {
        auto made = std::make_unique<HoScriptObjectSaveTicket>(this, nextTicket_++, object);
        ticket = made.get();
        tickets_[ticket->id_] = ticket;
        replaced = std::move(object->saveRequest);
        object->saveRequest = std::move(made);
    }
    entry.ticket = ticket->id_;
    entry.sequence = nextSequence_++;
    ticket->newestSequence_ = entry.sequence;
    if (ensureWorker()) {
        queue_.push_back(std::move(entry));
        return true;
    }
    // No worker: written now, on this thread, and reported at once.
    guard.unlock();
    HoSaveFileHolds::hold(entry.store->filePath());
    executeAndReport(entry);
    deliverReports(object->context != nullptr ? object->context->content : nullptr);
    return true;
}

bool HoScriptObjectSaveManager::ensureWorker()
{
    if (worker_.joinable())
        return true;
    if (failThreadStart_)
        return false;
    stop_ = false;
    try {
        worker_ = std::thread(&HoScriptObjectSaveManager::run, this);
    } catch (const std::system_error& error) {
        KSystem::log("Data store: the save thread cannot start (%s); stores are written at once", error.what());
        return false;
    }
    return true;
}

bool HoScriptObjectSaveManager::execute(Entry& entry)
{
    // A damaged store that could not be moved aside may still hold what the
    // player had: the save is refused, and its report tells the player.
    if (HoSafeFile::isKeptDamaged(entry.store->filePath())) {
        KSystem::log("Data store: %s is not saved: it is damaged and kept as it is", entry.store->filePath().c_str());
        return false;
    }
    WriteStep step;
    {
        std::lock_guard guard(lock_);
        step = writeStep_;
    }
    if (step)
        return step(*entry.store, entry.saveVersion);
    return entry.store->save(entry.saveVersion);
}

void HoScriptObjectSaveManager::executeAndReport(Entry& entry)
{
    HoSaveFileHolds::Release held(entry.store->filePath());
    writeAndReport(entry);
}

void HoScriptObjectSaveManager::writeAndReport(Entry& entry)
{
    const bool written = execute(entry);
    const std::string& path = entry.store->filePath();
    std::string folder = written || path.empty() ? std::string() : HoSafeFile::folderOf(path);
    std::lock_guard guard(lock_);
    reports_.push_back({entry.ticket, entry.sequence, written, std::move(folder)});
}

bool HoScriptObjectSaveManager::takeNext(Entry& entry, bool& busy)
{
    std::lock_guard guard(lock_);
    // The later saves of a file held elsewhere wait as well: one file's
    // saves are written in the order they were queued.
    std::set<std::string> skipped;
    for (auto queued = queue_.begin(); queued != queue_.end(); ++queued) {
        const std::string& path = queued->store->filePath();
        if (skipped.count(path) != 0)
            continue;
        if (!HoSaveFileHolds::tryHold(path)) {
            skipped.insert(path);
            continue;
        }
        entry = std::move(*queued);
        queue_.erase(queued);
        return true;
    }
    busy = !queue_.empty();
    return false;
}

void HoScriptObjectSaveManager::withStoreFile(const std::string& path, const std::function<void()>& access)
{
    HoSaveFileHolds::hold(path);
    HoSaveFileHolds::Release held(path);
    std::vector<Entry> queued;
    {
        std::lock_guard guard(lock_);
        for (auto entry = queue_.begin(); entry != queue_.end();) {
            if (entry->store->filePath() == path) {
                queued.push_back(std::move(*entry));
                entry = queue_.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    for (Entry& entry : queued)
        writeAndReport(entry);
    access();
}

void HoScriptObjectSaveManager::run()
{
    for (;;) {
        Entry entry;
        bool busy = false;
        if (takeNext(entry, busy))
            executeAndReport(entry);
        {
            std::lock_guard guard(lock_);
            if (stop_)
                return;
        }
        sleepAfterPass();
    }
}

void HoScriptObjectSaveManager::sleepAfterPass()
{
    if (sleep_) {
        sleep_(kPassMilliseconds);
        return;
    }
    std::unique_lock guard(lock_);
    wake_.wait_for(guard, std::chrono::milliseconds(kPassMilliseconds), [this] { return stop_; });
}

void HoScriptObjectSaveManager::deliverReports(HoContent* content)
{
    std::vector<HoScriptObject*> arrived;
    std::vector<std::pair<HoContent*, std::string>> failed;
    {
        std::lock_guard guard(lock_);
        std::vector<Report> waiting;
        for (const Report& report : reports_) {
            auto found = tickets_.find(report.ticket);
            if (found == tickets_.end()) {
                // The object is gone with its content: a failure is still
                // the player's to hear, through the content delivering now
                // (the engine has the content that stays tell it).
                if (report.written || report.folder.empty())
                    continue;
                if (content == nullptr)
                    waiting.push_back(report);
                else
                    failed.emplace_back(content, report.folder);
                continue;
            }
            HoScriptObject* object = found->second->object_;
            HoContent* owner = object->context != nullptr ? object->context->content : nullptr;
            if (content != nullptr && owner != content) {
                waiting.push_back(report);
                continue;
            }
            if (report.written && report.sequence == found->second->newestSequence_)
                arrived.push_back(object);
            else if (!report.written && owner != nullptr && !report.folder.empty())
                failed.emplace_back(owner, report.folder);
        }
        reports_ = std::move(waiting);
    }
    for (HoScriptObject* object : arrived)
        setNumber(object, "is_saved", 1.0f);
    for (auto& [owner, folder] : failed)
        owner->reportSaveFailure(folder);
}

void HoScriptObjectSaveManager::finish()
{
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    for (;;) {
        Entry entry;
        bool busy = false;
        const uint64_t seen = HoSaveFileHolds::releases();
        if (takeNext(entry, busy)) {
            executeAndReport(entry);
            continue;
        }
        if (busy) {
            // Another thread holds the file of every save left.
            HoSaveFileHolds::waitForRelease(seen);
            continue;
        }
        std::lock_guard guard(lock_);
        if (queue_.empty()) {
            stop_ = false;
            return;
        }
    }
}

void HoScriptObjectSaveManager::forget(uint64_t ticket)
{
    // Its queued saves hold their own copy of the object and are still
    // written (a content leaving right after a save must not lose it); their
    // reports no longer reach an object.
    std::lock_guard guard(lock_);
    tickets_.erase(ticket);
}

void HoScriptObjectSaveManager::setWriteStep(WriteStep step)
{
    std::lock_guard guard(lock_);
    writeStep_ = std::move(step);
}

void HoScriptObjectSaveManager::failThreadStart(bool fail)
{
    std::lock_guard guard(lock_);
    failThreadStart_ = fail;
}

int HoScriptObjectSaveManager::queuedCount() const
{
    std::lock_guard guard(lock_);
    return static_cast<int>(queue_.size());
}

bool HoScriptObjectSaveManager::isRunning() const
{
    std::lock_guard guard(lock_);
    return worker_.joinable();
}

// --- The commands' side ---------------------------------------------------------

void queueScriptObjectSave(HoScriptObject* object, const char* storeName, const char* folder, bool bumpRevision)
{
    HoScriptObjectSaveManager::instance().queue(object, storeName, folder, bumpRevision);
}

void deliverScriptObjectSaveReports(HoContent* content) { HoScriptObjectSaveManager::instance().deliverReports(content); }

void finishScriptObjectSaves() { HoScriptObjectSaveManager::instance().finish(); }
