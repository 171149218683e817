// The lifetime check's registry: ranges by start address, in a sorted map.
#include "Core/HoLiveObjects.h"

#ifdef STROVA_LIFETIME_CHECK

#include <cstdint>
#include <map>
#include <mutex>

namespace {

struct LiveRange {
    std::uintptr_t end = 0;
    bool dead = false;
};

using Ranges = std::map<std::uintptr_t, LiveRange>;

struct Registry {
    std::mutex lock;
    Ranges objects;
    Ranges blocks;
};

// Never destroyed: objects of static storage may go after it would.
Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

void add(Ranges& ranges, const void* begin, std::size_t bytes)
{
    ranges[address(begin)] = LiveRange{address(begin) + (bytes > 0 ? bytes : 1), false};
}

void addLocked(Ranges Registry::*ranges, const void* begin, std::size_t bytes)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    add(r.*ranges, begin, bytes);
}

void eraseLocked(Ranges Registry::*ranges, const void* begin)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    (r.*ranges).erase(address(begin));
}

// The innermost range that starts at or below p and still covers it;
// objects may nest (a member group lies inside its scene).
const LiveRange* covering(const Ranges& ranges, std::uintptr_t at)
{
    auto next = ranges.upper_bound(at);
    for (int looked = 0; next != ranges.begin() && looked < 8; ++looked) {
        --next;
        if (at < next->second.end)
            return &next->second;
    }
    return nullptr;
}

} // namespace

namespace liveobjects {

void made(const void* begin, std::size_t bytes) { addLocked(&Registry::objects, begin, bytes); }

void freed(const void* begin) { eraseLocked(&Registry::objects, begin); }

void blockMade(const void* begin, std::size_t bytes) { addLocked(&Registry::blocks, begin, bytes); }

void blockFreed(const void* begin) { eraseLocked(&Registry::blocks, begin); }

void markDead(const void* begin, bool dead)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (Ranges* ranges : {&r.objects, &r.blocks}) {
        auto found = ranges->find(address(begin));
        if (found != ranges->end())
            found->second.dead = dead;
    }
}

HoLiveState stateOf(const void* p)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    std::uintptr_t at = address(p);
    // An object listed on its own inside a dead block (an element of a
    // retired pool) is as dead as its block.
    const LiveRange* block = covering(r.blocks, at);
    if (block != nullptr && block->dead)
        return HoLiveState::dead;
    if (const LiveRange* object = covering(r.objects, at))
        return object->dead ? HoLiveState::dead : HoLiveState::alive;
    if (block != nullptr)
        return HoLiveState::alive;
    return HoLiveState::unknown;
}

std::size_t listedCount()
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.objects.size() + r.blocks.size();
}

} // namespace liveobjects

#endif
