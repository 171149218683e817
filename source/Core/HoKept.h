// HoKept<T>: a pointer kept past the current call to something a scene, a
// script or a board owns (an element, a group, a picture, a particle
// emitter, a script, a function, a value slot, an item, a figure, a board...).
//
// A kept reference makes itself known while it points somewhere: every one
// that is set is linked into one process-wide list, so the content's sweep
// (when a scene's loaded state, a script or a board goes) and the lifetime
// check (the sanitizer build, every frame) walk every live one without a
// holder having to be listed anywhere. When its target goes, the sweep drops
// it: it becomes null, or runs the drop its holder set (take back its own
// picture, stop the emitter...). The objects that own others (a scene's
// pools, a parent's list of children) keep plain pointers: those go with
// their owner.
//
// Apart from that it reads like the plain pointer it holds: it converts to
// T*, and is set from one. A copy or a move copies the target only; the drop
// a holder set stays with the holder's own reference, so a reference in a
// container or a copied record is made null when its target goes.
//
// Contents are built on a switch thread beside the running one, so linking
// takes a lock; reading the target does not. One reference is set by one
// thread at a time (the thread of the content that holds it), and a sweep
// drops only references into its own content's objects. An object lets go
// of the references into it (keptrefs::released) before it leaves the
// lifetime check's registry, so a check on another thread never sees one
// pointing at it once it is unlisted.
#pragma once

#include "Core/HoAddressRanges.h"
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class HoKeptBase;

namespace keptrefs {
// The name of a kept reference's target type, for the check's messages.
struct TypeInfo {
    const char* name;
};
// Calls visit(ref) for every kept reference that points somewhere, under
// the list's lock (visit may set or clear kept references: the lock is
// recursive and the walk is safe against links and unlinks it makes).
template <typename F>
void forEach(F&& visit);
// Drops every kept reference whose target going(target) names, walking the
// list again while a walk dropped any: a drop may set another reference
// into what goes (an element falling back to a picture of the same scene),
// and one set behind the walk would be missed. Drops that keep setting
// references back into what goes would never end: after kDropWalks walks
// what still points there is made null without its drop, and dropInto
// returns false.
template <typename Going>
bool dropInto(Going&& going);
inline constexpr int kDropWalks = 8;
// Drops every kept reference whose target lies in [begin, begin + bytes):
// an object that goes without a sweep (freed at once) lets go of them.
void released(const void* begin, std::size_t bytes);
// The same for the whole object of class T that self is part of (called
// from the destructor of each class of objects made one by one).
template <typename T>
void releasedWhole(const T* self)
{
    released(dynamic_cast<const void*>(self), sizeof(T));
}
// While one is open on a thread, released does nothing there: a pool's
// blocks are destroyed whole (their objects go with their owner, after
// the sweep that the owner's retirement made).
inline thread_local int poolTeardowns = 0;
class InPoolTeardown {
public:
    InPoolTeardown() { ++poolTeardowns; }
    ~InPoolTeardown() { --poolTeardowns; }
    InPoolTeardown(const InPoolTeardown&) = delete;
    InPoolTeardown& operator=(const InPoolTeardown&) = delete;
};
// How many kept references point somewhere now (tests).
std::size_t count();
// How many walks over the list ran so far on this thread (tests: a batch
// freed or given back together walks once, not once an object).
std::size_t walks();

// Open on the thread that frees a batch of retired objects which a last
// sweep has just swept: released skips its walk for what lies in the
// batch's ranges (nothing can point there), so freeing N objects costs one
// walk, not N. Anything else freed meanwhile (by a destructor of the batch,
// or on another thread) walks as usual, and the ranges are no longer
// listed as retired, so memory handed out again takes stores.
class InSweptFree {
public:
    InSweptFree() = default;
    ~InSweptFree();
    InSweptFree(const InSweptFree&) = delete;
    InSweptFree& operator=(const InSweptFree&) = delete;
    // Adds a range of the batch, before start.
    void add(const void* begin, std::size_t bytes);
    // Opens it on this thread, until it is destroyed.
    void start();
    // Drops every kept reference into the ranges added, in one walk, then
    // opens it: for a batch freed at once, which no sweep reached.
    void sweepAndStart();
    bool covers(const void* begin, std::size_t bytes) const;

private:
    std::vector<HoAddressRange> ranges_;  // sorted and disjoint once started
    bool started_ = false;
    InSweptFree* outer_ = nullptr;
};
inline thread_local InSweptFree* sweptFree = nullptr;

// Retired objects: what a content's sweep took out of every holder and its
// limbo has not freed yet. A store of one (a kept reference, a script value,
// a group's member) would outlive the sweep that should have dropped it and
// point at freed memory after the free, so such a store gives null instead.
// The ranges are listed under an owner (a batch of the limbo), which forgets
// them as it starts freeing what lies there. The list is empty nearly always:
// then retired() costs one load and a branch.
void addRetired(const void* owner, const void* begin, std::size_t bytes);
void forgetRetired(const void* owner);
inline std::atomic<std::size_t> retiredRanges{0};
bool inRetiredRange(const void* p);
inline bool retired(const void* p)
{
    return p != nullptr && retiredRanges.load(std::memory_order_acquire) != 0 && inRetiredRange(p);
}
// Says where a store of a retired object was refused (what names the
// holder's type or the store): with the lifetime check built in, a line
// and the stack on stderr; else nothing. Returns true, so a store reads
//     if (keptrefs::retired(p) && keptrefs::refusedRetired("group member", p))
//         return;
bool refusedRetired(const char* what, const void* target);
// How many stores were refused so far (tests).
std::size_t refusedCount();

// What forEach needs, not for use elsewhere.
using Visit = void (*)(void* context, HoKeptBase& ref);
void walk(void* context, Visit visit);
} // namespace keptrefs

class HoKeptBase {
public:
    using DropFunction = void (*)(void* holder);

    const void* address() const { return target_.load(std::memory_order_relaxed); }
    const keptrefs::TypeInfo& type() const { return *type_; }
    // Makes the reference null, or runs the drop its holder set (which then
    // makes it null if the drop did not).
    void drop();
    // Makes the reference null without running its holder's drop.
    void clear() { assign(nullptr); }
    // Makes the sweep run drop(holder) instead of only making this null. The
    // drop is not copied with the reference.
    void setDrop(void* holder, DropFunction drop)
    {
        dropHolder_ = holder;
        dropFunction_ = drop;
    }
    // Keeps this reference on the list while it is null too, until it is
    // destroyed, so setting it from or to null takes no lock: for a holder
    // that lives long and sets one around every call (the content's current
    // task and special block, set for each call into a script and cleared
    // after). Walks pass over it while it is null. Not copied.
    void stayLinked();

protected:
    explicit HoKeptBase(const keptrefs::TypeInfo& type) : type_(&type) {}
    ~HoKeptBase()
    {
        if (stayLinked_)
            unlinkStaying();
        else
            assign(nullptr);
    }
    HoKeptBase(const HoKeptBase&) = delete;
    HoKeptBase& operator=(const HoKeptBase&) = delete;

    void assign(const void* target)
    {
        const void* old = target_.load(std::memory_order_relaxed);
        if (old == target)
            return;
        // The holder's drop is not run: it gives back what the holder took
        // from a target it held, and nothing was taken from this one yet.
        if (keptrefs::retired(target) && keptrefs::refusedRetired(type_->name, target)) {
            target = nullptr;
            if (old == nullptr)
                return;
        }
        if ((old != nullptr && target != nullptr) || stayLinked_)
            target_.store(target, std::memory_order_relaxed);
        else
            relink(target);
    }

private:
    friend void keptrefs::walk(void*, keptrefs::Visit);
    friend void keptrefs::released(const void*, std::size_t);
    void relink(const void* target);
    void link();
    void unlink();
    void unlinkStaying();

    std::atomic<const void*> target_{nullptr};
    const keptrefs::TypeInfo* type_;
    HoKeptBase* previous_ = nullptr;
    HoKeptBase* next_ = nullptr;
    void* dropHolder_ = nullptr;
    DropFunction dropFunction_ = nullptr;
    bool stayLinked_ = false;
};

namespace keptrefs {
template <typename T>
const TypeInfo& typeOf()
{
    static const TypeInfo info{__PRETTY_FUNCTION__};
    return info;
}
} // namespace keptrefs

template <typename T>
class HoKept final : public HoKeptBase {
public:
    HoKept() : HoKeptBase(keptrefs::typeOf<T>()) {}
    // Implicit, so records set from initializer lists read as with plain
    // pointers. Write `cond ? kept.get() : nullptr`: `cond ? kept : nullptr`
    // makes a temporary HoKept, linked and unlinked under the list's lock.
    HoKept(T* target) : HoKeptBase(keptrefs::typeOf<T>()) { assign(target); }  // NOLINT: reads as T*
    HoKept(const HoKept& other) : HoKeptBase(keptrefs::typeOf<T>()) { assign(other.get()); }
    HoKept& operator=(const HoKept& other)
    {
        assign(other.get());
        return *this;
    }
    HoKept& operator=(T* target)
    {
        assign(target);
        return *this;
    }

    T* get() const { return static_cast<T*>(const_cast<void*>(address())); }
    operator T*() const { return get(); }  // NOLINT: reads as T*
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    // Makes the sweep call (holder->*Method)() when the target goes.
    template <auto Method, typename H>
    void dropCalls(H* holder)
    {
        setDrop(holder, [](void* h) { (static_cast<H*>(h)->*Method)(); });
    }
};

template <typename F>
void keptrefs::forEach(F&& visit)
{
    walk(&visit, [](void* context, HoKeptBase& ref) { (*static_cast<F*>(context))(ref); });
}

template <typename Going>
bool keptrefs::dropInto(Going&& going)
{
    for (int walks = 0; walks < kDropWalks; ++walks) {
        bool dropped = false;
        forEach([&going, &dropped](HoKeptBase& ref) {
            if (going(ref.address())) {
                ref.drop();
                dropped = true;
            }
        });
        if (!dropped)
            return true;
    }
    forEach([&going](HoKeptBase& ref) {
        if (going(ref.address()))
            ref.clear();
    });
    return false;
}
