/*
 * Keeps two independent registries behind one lock: callbacks grouped by number, and weak observer
 * references grouped by name. A post copies its targets under the lock and runs them after
 * releasing it, so registrations changed by a callback take effect from the next post. Observers
 * guard their own handlers with a separate lock. The shared instance is created under a global
 * lock and published through an atomic pointer.
 */
#include "Core/ENotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace {

// The release store pairs with the acquire load in instance(), so a thread that sees the pointer
// also sees the finished object without taking the lock.
std::atomic<ENotificationCenter*> g_instance {nullptr};
std::mutex g_instanceLock;

} // namespace

void ENotificationObserver::setHandler(const std::string& name, std::shared_ptr<ENotificationHandler> handler)
{
    std::lock_guard lock(lock_);
    handlers_[name] = std::move(handler);
}

void ENotificationObserver::removeHandler(const std::string& name)
{
    std::shared_ptr<ENotificationHandler> removed;
    {
        std::lock_guard lock(lock_);
        auto found = handlers_.find(name);
        if (found == handlers_.end())
            return;
        removed = std::move(found->second);
        handlers_.erase(found);
    }
    // Released outside the lock: the handler's destructor may reach this observer.
}

std::shared_ptr<ENotificationHandler> ENotificationObserver::handler(const std::string& name) const
{
    std::lock_guard lock(lock_);
    auto found = handlers_.find(name);
    // The shared pointer keeps the handler alive for the caller even if removeHandler drops it
    // meanwhile.
    return found == handlers_.end() ? nullptr : found->second;
}

ENotificationCenter::~ENotificationCenter()
{
    // lock_ is not taken, so no other thread may still be using the centre. An observer registered
    // twice under a name is visited twice, the second removeHandler finding nothing.
    for (auto& [name, observers] : observers_) {
        for (auto& weak : observers) {
            if (auto observer = weak.lock())
                observer->removeHandler(name);
        }
    }
}

ENotificationCenter& ENotificationCenter::staticCenter()
{
    static ENotificationCenter center;
    return center;
}

ENotificationCenter& ENotificationCenter::instance()
{
    // Both the main thread and a content-building thread may be first.
    if (ENotificationCenter* center = g_instance.load(std::memory_order_acquire))
        return *center;
    std::lock_guard lock(g_instanceLock);
    // Checked again because another thread may have made the centre while this one waited; relaxed
    // is enough, as the mutex already orders the two.
    ENotificationCenter* center = g_instance.load(std::memory_order_relaxed);
    if (!center) {
        center = new ENotificationCenter();
        g_instance.store(center, std::memory_order_release);
    }
    return *center;
}

void ENotificationCenter::destroyInstance()
{
    std::lock_guard lock(g_instanceLock);
    delete g_instance.exchange(nullptr, std::memory_order_acq_rel);
}

int ENotificationCenter::addKeyCallback(int key, KeyCallback callback)
{
    std::lock_guard lock(lock_);
    // Counts across all keys, starting at 1, so an id alone identifies a callback to
    // removeKeyCallback.
    int id = ++lastCallbackId_;
    auto list = std::find_if(keyLists_.begin(), keyLists_.end(), [key](const ENotificationList& l) { return l.key == key; });
    if (list == keyLists_.end())
        list = keyLists_.insert(keyLists_.end(), ENotificationList {key, {}});
    list->callbacks.push_back({id, std::move(callback)});
    return id;
}

bool ENotificationCenter::removeKeyCallback(int id)
{
    std::lock_guard lock(lock_);
    for (ENotificationList& list : keyLists_) {
        auto found = std::find_if(list.callbacks.begin(), list.callbacks.end(), [id](const KeyCallbackEntry& e) { return e.id == id; });
        if (found != list.callbacks.end()) {
            list.callbacks.erase(found);
            return true;
        }
    }
    return false;
}

void ENotificationCenter::addObserver(const std::string& name, const std::shared_ptr<ENotificationObserver>& observer)
{
    if (!observer)
        return;
    std::lock_guard lock(lock_);
    // Not checked for duplicates: an observer added twice is notified twice per post, and a single
    // removeObserver takes out both entries.
    observers_[name].push_back(observer);
}

void ENotificationCenter::removeObserver(const std::string& name, const ENotificationObserver* observer)
{
    std::lock_guard lock(lock_);
    auto found = observers_.find(name);
    if (found == observers_.end())
        return;
    auto& list = found->second;
    // Observers that are gone are dropped on the way.
    std::erase_if(list, [observer](const std::weak_ptr<ENotificationObserver>& weak) {
        auto held = weak.lock();
        return !held || held.get() == observer;
    });
    if (list.empty())
        observers_.erase(found);
}

void ENotificationCenter::postKey(int key, void* game, void* object)
{
    // Called outside the lock, from a copy, so a callback may change the registrations.
    std::vector<KeyCallback> toCall;
    {
        std::lock_guard lock(lock_);
        for (const ENotificationList& list : keyLists_) {
            if (list.key != key)
                continue;
            // Callbacks registered with ids 4, 7 and 9 are copied, and so called, as 9, 7, 4.
            for (auto it = list.callbacks.rbegin(); it != list.callbacks.rend(); ++it)
                toCall.push_back(it->callback);
            break;
        }
    }
    for (KeyCallback& callback : toCall)
        callback(game, object);
}

void ENotificationCenter::post(const ENotification& notification)
{
    std::vector<std::shared_ptr<ENotificationObserver>> toNotify;
    {
        std::lock_guard lock(lock_);
        auto found = observers_.find(notification.name());
        if (found == observers_.end())
            return;
        // Observers that are gone are dropped on the way.
        std::erase_if(found->second, [&toNotify](const std::weak_ptr<ENotificationObserver>& weak) {
            auto observer = weak.lock();
            if (!observer)
                return true;
            // The strong reference keeps the observer alive until it has been notified, even if
            // its owner lets go meanwhile.
            toNotify.push_back(std::move(observer));
            return false;
        });
    }
    for (auto& observer : toNotify) {
        // Looked up at delivery, not when copied: a handler removed by an earlier one in this post
        // is no longer called, and an observer without one is skipped.
        if (auto handler = observer->handler(notification.name()))
            handler->onNotification();
    }
}

void ENotificationCenter::postByName(const std::string& name)
{
    post(ENotification(name));
}
