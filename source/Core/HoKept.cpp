// The list of kept references that point somewhere.
#include "Core/HoKept.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(STROVA_LIFETIME_CHECK) && defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define STROVA_HAS_SANITIZER_STACKS 1
#endif
#endif
#if !defined(STROVA_HAS_SANITIZER_STACKS) && defined(STROVA_LIFETIME_CHECK) && defined(__SANITIZE_ADDRESS__)
#define STROVA_HAS_SANITIZER_STACKS 1
#endif
#ifdef STROVA_HAS_SANITIZER_STACKS
extern "C" void __sanitizer_print_stack_trace();
#endif

namespace {

// The list's lock. A reference links and unlinks whenever it is set from or
// to null (a task made current and cleared each tick, a hook's block for one
// call), so an uncontended take is one compare-exchange and a release store,
// with no call into the thread library. Recursive: a drop run by a walk may
// set or clear other kept references. Only a walk holds it for long (a
// sweep, the lifetime check); a thread that meets one yields until it ends.
class ListLock {
public:
    void lock()
    {
        const void* me = &threadTag;
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        const void* none = nullptr;
        while (!owner_.compare_exchange_weak(none, me, std::memory_order_acquire, std::memory_order_relaxed)) {
            none = nullptr;
            std::this_thread::yield();
        }
        depth_ = 1;
    }
    void unlock()
    {
        if (--depth_ == 0)
            owner_.store(nullptr, std::memory_order_release);
    }

private:
    // Its address tells the threads apart; one that ended holds nothing.
    static inline thread_local char threadTag = 0;
    std::atomic<const void*> owner_{nullptr};
    int depth_ = 0;  // read and written by the holder only
};

ListLock& listLock()
{
    static ListLock lock;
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

// Whether [p, p + bytes) lies within one retired range.
bool wholeRangeRetired(const void* p, std::size_t bytes);

} // namespace

// The list's links, both under its lock.
void HoKeptBase::link()
{
    KeptList& list = keptList();
    previous_ = nullptr;
    next_ = list.first;
    if (list.first != nullptr)
        list.first->previous_ = this;
    list.first = this;
    ++list.count;
}

void HoKeptBase::unlink()
{
    KeptList& list = keptList();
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

void HoKeptBase::relink(const void* target)
{
    std::lock_guard<ListLock> hold(listLock());
    const bool linked = target_.load(std::memory_order_relaxed) != nullptr || stayLinked_;
    target_.store(target, std::memory_order_relaxed);
    if (!linked && target != nullptr)
        link();
    else if (linked && target == nullptr && !stayLinked_)
        unlink();
}

void HoKeptBase::stayLinked()
{
    std::lock_guard<ListLock> hold(listLock());
    if (stayLinked_)
        return;
    if (target_.load(std::memory_order_relaxed) == nullptr)
        link();
    stayLinked_ = true;
}

void HoKeptBase::unlinkStaying()
{
    std::lock_guard<ListLock> hold(listLock());
    unlink();
    stayLinked_ = false;
    target_.store(nullptr, std::memory_order_relaxed);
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

namespace {
thread_local std::size_t walksOnThisThread = 0;
} // namespace

std::size_t keptrefs::walks() { return walksOnThisThread; }

void keptrefs::walk(void* context, Visit visit)
{
    ++walksOnThisThread;
    std::lock_guard<ListLock> hold(listLock());
    KeptList& list = keptList();
    // References linked during the walk come first in the list: they are
    // not visited.
    HoKeptBase* next = list.first;
    list.cursors.push_back(&next);
    while (next != nullptr) {
        HoKeptBase* ref = next;
        next = ref->next_;
        // One that stays linked is passed over while null.
        if (ref->address() != nullptr)
            visit(context, *ref);
    }
    list.cursors.pop_back();
}

void keptrefs::released(const void* begin, std::size_t bytes)
{
    if (keptrefs::poolTeardowns > 0)
        return;
    if (sweptFree != nullptr && sweptFree->covers(begin, bytes))
        return;
    std::lock_guard<ListLock> hold(listLock());
    if (keptList().count == 0)
        return;
    auto from = reinterpret_cast<std::uintptr_t>(begin);
    dropInto([from, bytes](const void* target) { return reinterpret_cast<std::uintptr_t>(target) - from < bytes; });
}

keptrefs::InSweptFree::~InSweptFree()
{
    if (started_)
        sweptFree = outer_;
}

void keptrefs::InSweptFree::add(const void* begin, std::size_t bytes)
{
    if (begin == nullptr || bytes == 0 || started_)
        return;
    auto at = reinterpret_cast<std::uintptr_t>(begin);
    ranges_.push_back({at, at + bytes});
}

void keptrefs::InSweptFree::start()
{
    if (started_)
        return;
    mergeAddressRanges(ranges_);
    started_ = true;
    outer_ = sweptFree;
    sweptFree = this;
}

void keptrefs::InSweptFree::sweepAndStart()
{
    if (started_)
        return;
    mergeAddressRanges(ranges_);
    if (!ranges_.empty())
        dropInto([this](const void* target) { return inMergedAddressRanges(ranges_, target); });
    start();
}

bool keptrefs::InSweptFree::covers(const void* begin, std::size_t bytes) const
{
    // A batch opened while another is freed (an object's own parts going
    // together) leaves the outer batch swept all the same.
    return inMergedAddressRanges(ranges_, begin, bytes) || (outer_ != nullptr && outer_->covers(begin, bytes));
}

std::size_t keptrefs::count()
{
    std::size_t pointing = 0;
    forEach([&pointing](HoKeptBase&) { ++pointing; });
    return pointing;
}

// --- Retired ranges ----------------------------------------------------------

namespace {

// Sorted, disjoint: what a look-up searches.
using MergedRanges = std::vector<HoAddressRange>;

struct RetiredRegistry {
    std::mutex lock;
    struct Owned {
        const void* owner;
        HoAddressRange range;
    };
    std::vector<Owned> ranges;
    // Made again after a change, shared with the threads' look-ups.
    std::shared_ptr<const MergedRanges> merged;
    std::atomic<std::uint64_t> version{1};
    std::atomic<std::size_t> refused{0};
};

RetiredRegistry& retiredRegistry()
{
    static RetiredRegistry registry;
    return registry;
}

std::shared_ptr<const MergedRanges> mergeRanges(const std::vector<RetiredRegistry::Owned>& owned)
{
    auto merged = std::make_shared<MergedRanges>();
    merged->reserve(owned.size());
    for (const auto& entry : owned)
        merged->push_back(entry.range);
    mergeAddressRanges(*merged);
    return merged;
}

// Each thread keeps the merged list it last searched, so a look-up takes
// the lock only after the list changed.
struct ThreadRetiredView {
    std::uint64_t version = 0;
    std::shared_ptr<const MergedRanges> merged;
};
thread_local ThreadRetiredView threadRetiredView;

} // namespace

void keptrefs::addRetired(const void* owner, const void* begin, std::size_t bytes)
{
    if (begin == nullptr || bytes == 0)
        return;
    RetiredRegistry& registry = retiredRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    auto at = reinterpret_cast<std::uintptr_t>(begin);
    registry.ranges.push_back({owner, {at, at + bytes}});
    registry.merged.reset();
    registry.version.fetch_add(1, std::memory_order_release);
    retiredRanges.store(registry.ranges.size(), std::memory_order_release);
}

void keptrefs::forgetRetired(const void* owner)
{
    RetiredRegistry& registry = retiredRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    auto gone = std::remove_if(registry.ranges.begin(), registry.ranges.end(),
                               [owner](const RetiredRegistry::Owned& entry) { return entry.owner == owner; });
    if (gone == registry.ranges.end())
        return;
    registry.ranges.erase(gone, registry.ranges.end());
    registry.merged.reset();
    registry.version.fetch_add(1, std::memory_order_release);
    retiredRanges.store(registry.ranges.size(), std::memory_order_release);
}

bool keptrefs::inRetiredRange(const void* p) { return wholeRangeRetired(p, 1); }

namespace {

bool wholeRangeRetired(const void* p, std::size_t bytes)
{
    RetiredRegistry& registry = retiredRegistry();
    ThreadRetiredView& view = threadRetiredView;
    if (view.version != registry.version.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(registry.lock);
        if (!registry.merged)
            registry.merged = mergeRanges(registry.ranges);
        view.merged = registry.merged;
        view.version = registry.version.load(std::memory_order_relaxed);
    }
    return inMergedAddressRanges(*view.merged, p, bytes);
}

} // namespace

bool keptrefs::refusedRetired(const char* what, const void* target)
{
    retiredRegistry().refused.fetch_add(1, std::memory_order_relaxed);
#ifdef STROVA_LIFETIME_CHECK
    std::fprintf(stderr, "Lifetime check: a store of a retired object at %p refused (%s); it reads null\n", target,
                 what != nullptr ? what : "?");
#ifdef STROVA_HAS_SANITIZER_STACKS
    __sanitizer_print_stack_trace();
#endif
    std::fflush(stderr);
#else
    (void)what;
    (void)target;
#endif
    return true;
}

std::size_t keptrefs::refusedCount() { return retiredRegistry().refused.load(std::memory_order_relaxed); }
