#include "Saves/HoScriptObjectSaveManager.h"

#include "Gameplay/HoContent.h"
#include "Kit/Base/KSystem.h"
#include "Saves/HoSafeFile.h"
#include "Saves/HoScriptObjectStore.h"
#include "Saves/XMLDataStore.h"
#include "Script/HoScriptContext.h"
#include "Script/HoScriptObject.h"

#include <chrono>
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
    const bool written = execute(entry);
    const std::string& path = entry.store->filePath();
    std::string folder = written || path.empty() ? std::string() : HoSafeFile::folderOf(path);
    std::lock_guard guard(lock_);
    reports_.push_back({entry.ticket, entry.sequence, written, std::move(folder)});
}

void HoScriptObjectSaveManager::run()
{
    for (;;) {
        Entry entry;
        bool taken = false;
        {
            std::lock_guard guard(lock_);
            if (!queue_.empty()) {
                entry = std::move(queue_.front());
                queue_.pop_front();
                taken = true;
            }
        }
        if (taken)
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
        {
            std::lock_guard guard(lock_);
            if (queue_.empty()) {
                stop_ = false;
                return;
            }
            entry = std::move(queue_.front());
            queue_.pop_front();
        }
        executeAndReport(entry);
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
