// The list of kept references that point somewhere.
#include "Core/HoKept.h"

#include <mutex>
#include <vector>

namespace {

// Recursive: a drop run by a walk may set or clear other kept references.
std::recursive_mutex& listLock()
{
    static std::recursive_mutex lock;
    return lock;
}

struct KeptList {
    HoKeptBase* first = nullptr;
    std::size_t count = 0;
    // The next reference of every walk under way (a walk's drop may start
    // another): an unlink of one of them moves it on.
    std::vector<HoKeptBase**> cursors;
};

KeptList& keptList()
{
    static KeptList list;
    return list;
}

} // namespace

void HoKeptBase::relink(const void* target)
{
    std::lock_guard<std::recursive_mutex> hold(listLock());
    KeptList& list = keptList();
    const bool linked = target_.load(std::memory_order_relaxed) != nullptr;
    target_.store(target, std::memory_order_relaxed);
    if (!linked && target != nullptr) {
        previous_ = nullptr;
        next_ = list.first;
        if (list.first != nullptr)
            list.first->previous_ = this;
        list.first = this;
        ++list.count;
    } else if (linked && target == nullptr) {
        for (HoKeptBase** cursor : list.cursors) {
            if (*cursor == this)
                *cursor = next_;
        }
        if (previous_ != nullptr)
            previous_->next_ = next_;
        else
            list.first = next_;
        if (next_ != nullptr)
            next_->previous_ = previous_;
        previous_ = next_ = nullptr;
        --list.count;
    }
}

void HoKeptBase::drop()
{
    const void* going = address();
    if (dropFunction_ != nullptr)
        dropFunction_(dropHolder_);
    // A drop may point the reference at its holder's fallback; what goes
    // further is met by the sweep's next walk.
    if (address() == going)
        assign(nullptr);
}

void keptrefs::walk(void* context, Visit visit)
{
    std::lock_guard<std::recursive_mutex> hold(listLock());
    KeptList& list = keptList();
    // References linked during the walk come first in the list: they are
    // not visited.
    HoKeptBase* next = list.first;
    list.cursors.push_back(&next);
    while (next != nullptr) {
        HoKeptBase* ref = next;
        next = ref->next_;
        visit(context, *ref);
    }
    list.cursors.pop_back();
}

void keptrefs::released(const void* begin, std::size_t bytes)
{
    if (keptrefs::poolTeardowns > 0)
        return;
    std::lock_guard<std::recursive_mutex> hold(listLock());
    if (keptList().count == 0)
        return;
    auto from = reinterpret_cast<std::uintptr_t>(begin);
    dropInto([from, bytes](const void* target) { return reinterpret_cast<std::uintptr_t>(target) - from < bytes; });
}

std::size_t keptrefs::count()
{
    std::lock_guard<std::recursive_mutex> hold(listLock());
    return keptList().count;
}
