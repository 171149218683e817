// The lifetime check's registry: ranges by start address, in a sorted map,
// and a flat sorted copy of it for the checks' many look-ups.
#include "Core/HoLiveObjects.h"

#ifdef STROVA_LIFETIME_CHECK

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct LiveRange {
    std::uintptr_t end = 0;
    bool dead = false;
    const char* typeName = nullptr;  // mangled, or null
};

using Ranges = std::map<std::uintptr_t, LiveRange>;

struct FlatRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool dead = false;
};

using FlatRanges = std::vector<FlatRange>;

} // namespace

namespace liveobjects {
// Both lists of the registry, sorted by start address. Never changed once
// made: a view keeps the one it took while a newer one replaces it.
struct Snapshot {
    FlatRanges objects;
    FlatRanges blocks;
};
} // namespace liveobjects

namespace {

struct Registry {
    std::mutex lock;
    Ranges objects;
    Ranges blocks;
    // Counts every change; the snapshot is made again when it moved on.
    std::uint64_t changes = 0;
    std::uint64_t snapshotChanges = 0;
    std::shared_ptr<const liveobjects::Snapshot> snapshot;
};

// Never destroyed: objects of static storage may go after it would.
Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

void add(Ranges& ranges, const void* begin, std::size_t bytes, const char* typeName)
{
    ranges[address(begin)] = LiveRange{address(begin) + (bytes > 0 ? bytes : 1), false, typeName};
}

void addLocked(Ranges Registry::*ranges, const void* begin, std::size_t bytes, const char* typeName)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    add(r.*ranges, begin, bytes, typeName);
    ++r.changes;
}

void eraseLocked(Ranges Registry::*ranges, const void* begin)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if ((r.*ranges).erase(address(begin)) > 0)
        ++r.changes;
}

// How many ranges below a pointer a look-up tries: objects may nest (a
// member group lies inside its scene), not deeper than this.
constexpr int kNestingLooked = 8;

// The innermost range that starts at or below p and still covers it.
Ranges::const_iterator coveringRange(const Ranges& ranges, std::uintptr_t at)
{
    auto next = ranges.upper_bound(at);
    for (int looked = 0; next != ranges.begin() && looked < kNestingLooked; ++looked) {
        --next;
        if (at < next->second.end)
            return next;
    }
    return ranges.end();
}

const LiveRange* covering(const Ranges& ranges, std::uintptr_t at)
{
    auto found = coveringRange(ranges, at);
    return found != ranges.end() ? &found->second : nullptr;
}

std::string demangled(const char* typeName)
{
    if (typeName == nullptr)
        return "object of an unnamed class";
    int status = 0;
    char* readable = abi::__cxa_demangle(typeName, nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : typeName;
    std::free(readable);
    return name;
}

// "a HoSceneHo at 0x... (+0x40)" for the range [begin, ...) holding at.
std::string describeRange(const char* what, std::uintptr_t begin, std::uintptr_t at)
{
    std::string name = what;
    const bool vowel = !name.empty() && std::string("AEIOUaeiou").find(name[0]) != std::string::npos;
    char place[64];
    std::snprintf(place, sizeof(place), " at %p (+0x%zx)", reinterpret_cast<const void*>(begin),
                  static_cast<std::size_t>(at - begin));
    return std::string(vowel ? "an " : "a ") + name + place;
}

// The same over a flat copy.
const FlatRange* covering(const FlatRanges& ranges, std::uintptr_t at)
{
    auto next = std::upper_bound(ranges.begin(), ranges.end(), at,
                                 [](std::uintptr_t p, const FlatRange& range) { return p < range.begin; });
    for (int looked = 0; next != ranges.begin() && looked < kNestingLooked; ++looked) {
        --next;
        if (at < next->end)
            return &*next;
    }
    return nullptr;
}

// An object listed on its own inside a dead block (an element of a retired
// pool) is as dead as its block.
template <typename Range>
HoLiveState stateFrom(const Range* block, const Range* object)
{
    if (block != nullptr && block->dead)
        return HoLiveState::dead;
    if (object != nullptr)
        return object->dead ? HoLiveState::dead : HoLiveState::alive;
    if (block != nullptr)
        return HoLiveState::alive;
    return HoLiveState::unknown;
}

FlatRanges flatCopy(const Ranges& ranges)
{
    FlatRanges flat;
    flat.reserve(ranges.size());
    for (const auto& [begin, range] : ranges)
        flat.push_back(FlatRange{begin, range.end, range.dead});
    return flat;
}

} // namespace

namespace liveobjects {

void made(const void* begin, std::size_t bytes, const char* typeName)
{
    addLocked(&Registry::objects, begin, bytes, typeName);
}

void freed(const void* begin) { eraseLocked(&Registry::objects, begin); }

void blockMade(const void* begin, std::size_t bytes, const char* typeName)
{
    addLocked(&Registry::blocks, begin, bytes, typeName);
}

void blockFreed(const void* begin) { eraseLocked(&Registry::blocks, begin); }

void markDead(const void* begin, bool dead)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (Ranges* ranges : {&r.objects, &r.blocks}) {
        auto found = ranges->find(address(begin));
        if (found != ranges->end() && found->second.dead != dead) {
            found->second.dead = dead;
            ++r.changes;
        }
    }
}

HoLiveState stateOf(const void* p)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    std::uintptr_t at = address(p);
    return stateFrom(covering(r.blocks, at), covering(r.objects, at));
}

std::size_t listedCount()
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.objects.size() + r.blocks.size();
}

std::string holderOf(const void* p)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const std::uintptr_t at = address(p);
    auto object = coveringRange(r.objects, at);
    if (object != r.objects.end())
        return "held by " + describeRange(demangled(object->second.typeName).c_str(), object->first, at);
    auto block = coveringRange(r.blocks, at);
    if (block != r.blocks.end()) {
        std::string pooled = "pool block of " + demangled(block->second.typeName);
        return "held in " + describeRange(pooled.c_str(), block->first, at);
    }
    return "held outside any listed object (static, stack or an unlisted object)";
}

} // namespace liveobjects

HoLiveView::HoLiveView()
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (r.snapshot == nullptr || r.snapshotChanges != r.changes) {
        auto fresh = std::make_shared<liveobjects::Snapshot>();
        fresh->objects = flatCopy(r.objects);
        fresh->blocks = flatCopy(r.blocks);
        r.snapshot = std::move(fresh);
        r.snapshotChanges = r.changes;
    }
    snapshot_ = r.snapshot;
}

HoLiveState HoLiveView::stateOf(const void* p) const
{
    std::uintptr_t at = address(p);
    Remembered& slot = remembered_[((at >> 3) * 0x9E3779B97F4A7C15ull >> 40) & (kRemembered - 1)];
    if (slot.address != p || p == nullptr) {
        slot.address = p;
        slot.state = stateFrom(covering(snapshot_->blocks, at), covering(snapshot_->objects, at));
    }
    return slot.state;
}

#endif
