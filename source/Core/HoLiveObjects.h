// HoLiveObjects: the lifetime check's registry of the objects alive.
//
// Built with STROVA_LIFETIME_CHECK (the sanitizer build), every pool block
// (EProducer) and every object made on its own that a script value or an
// engine holder may point to is listed here by its address range while it
// lives; an object handed to a content's limbo (HoRetiredObjects) is marked
// dead until it is freed. The check (HoReferenceHolders) asks, for every
// reference every holder keeps, whether its target is alive.
//
// The registry is process-wide: contents are built on the switch thread, so
// every call takes a lock. A check asks about every reference of a content
// at once: it takes a HoLiveView, one lock for the lot, and looks objects up
// in a flat sorted copy of the registry, made again only when objects were
// made, freed or marked since the last one. Without the check every call is
// an empty inline.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <typeinfo>

enum class HoLiveState { alive, dead, unknown };

#ifdef STROVA_LIFETIME_CHECK

namespace liveobjects {
inline constexpr bool kChecked = true;
// Lists the object [begin, begin + bytes) as alive (classes list themselves
// in their constructors); freed takes it out. typeName (typeid's, mangled)
// is read only when a check fails, to name what holds a reference.
void made(const void* begin, std::size_t bytes, const char* typeName = nullptr);
void freed(const void* begin);
// The same for a pool's block of objects (EProducer), kept apart: the first
// object of a block starts where its block does.
void blockMade(const void* begin, std::size_t bytes, const char* typeName = nullptr);
void blockFreed(const void* begin);
// Marks the object or block starting at begin dead (in the limbo) or alive
// again.
void markDead(const void* begin, bool dead = true);
// What the registry knows of the object at p: alive, dead, or not listed.
HoLiveState stateOf(const void* p);
// How many objects and blocks are listed, alive or dead (tests of what a
// path leaves behind).
std::size_t listedCount();
// Names the listed object that p lies in, for a failed check's message:
// "held by a HoSceneHo at 0x... (+0x40)", or "held outside any listed
// object (static, stack or an unlisted object)".
std::string holderOf(const void* p);
// Lists the whole object of class T that self is part of. A listed base
// class lists only its own part, so the constructor of every class derived
// from one calls this, and its destructor freedWhole: a value slot among
// the derived class's members (a scene's property) is then alive too. In a
// constructor or destructor the dynamic type is T, so the range starts
// where T's object does.
template <typename T>
void madeWhole(const T* self)
{
    made(dynamic_cast<const void*>(self), sizeof(T), typeid(T).name());
}
template <typename T>
void freedWhole(const T* self)
{
    freed(dynamic_cast<const void*>(self));
}
struct Snapshot;
} // namespace liveobjects

// The registry as it stood when the view was taken, for many look-ups in a
// row; each answers as liveobjects::stateOf would have then. The holders
// name the same objects many times over (every compiled word naming a
// function or a variable): the last answers are remembered by address.
// For one thread at a time.
class HoLiveView {
public:
    HoLiveView();
    HoLiveState stateOf(const void* p) const;

private:
    struct Remembered {
        const void* address = nullptr;
        HoLiveState state = HoLiveState::unknown;
    };
    static constexpr std::size_t kRemembered = 2048;  // a power of two

    std::shared_ptr<const liveobjects::Snapshot> snapshot_;
    mutable std::array<Remembered, kRemembered> remembered_{};
};

#else

namespace liveobjects {
inline constexpr bool kChecked = false;
inline void made(const void*, std::size_t, const char* = nullptr) {}
inline void freed(const void*) {}
inline void blockMade(const void*, std::size_t, const char* = nullptr) {}
inline void blockFreed(const void*) {}
inline void markDead(const void*, bool = true) {}
inline HoLiveState stateOf(const void*) { return HoLiveState::alive; }
inline std::size_t listedCount() { return 0; }
inline std::string holderOf(const void*) { return {}; }
template <typename T>
void madeWhole(const T*)
{
}
template <typename T>
void freedWhole(const T*)
{
}
} // namespace liveobjects

class HoLiveView {
public:
    HoLiveState stateOf(const void*) const { return HoLiveState::alive; }
};

#endif
