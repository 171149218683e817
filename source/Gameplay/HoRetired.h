// HoRetiredObjects: the content's limbo of objects that went while a pass
// might still be walking them.
//
// What a scene unload, a `goto_clean` rebuild or a removal takes away (a
// script context, a scene's loaded state, an effect and its copies, an IHO
// item, a board) is first unlinked from its lists, marked dead and swept out
// of every holder (HoContent::sweepReferencesInto); then it is handed here
// instead of being deleted. HoContent::freeRetired deletes what waits here at
// a point where nothing of a tick, a draw, a scene load or a board walk is on
// the stack: the end of the frame (and of the tests' tick helpers) and the
// content's teardown.
//
// HoLifetimeBusy marks such a pass: while one is open, freeRetired does
// nothing.
//
// The limbo also keeps the address ranges each sweep took out (keepRanges),
// listed as retired (keptrefs::retired) until they are freed: a store of a
// retired object gives null meanwhile. Before a free, the whole batch is
// swept once more in one walk, so a reference that reached it by any other
// path (a plain copy of a script value) is dropped before the memory goes;
// the objects' own destructors then skip their walk over the kept list
// (keptrefs::InSweptFree, open on the freeing thread), so freeing N objects
// costs one walk, not N. The ranges stop being retired as the deletes start.
#pragma once

#include "Core/HoLiveObjects.h"

#include <functional>
#include <memory>
#include <vector>

class HoContent;
class HoGoing;

// One retired object, freed by its destructor.
class HoRetiredObject {
public:
    virtual ~HoRetiredObject() = default;
};

// A retired object of type T, deleted with it.
template <typename T>
class HoRetiredOwned final : public HoRetiredObject {
public:
    explicit HoRetiredOwned(std::unique_ptr<T> owned) : object(std::move(owned)) {}
    std::unique_ptr<T> object;
};

class HoRetiredObjects {
public:
    HoRetiredObjects() = default;
    ~HoRetiredObjects();
    HoRetiredObjects(const HoRetiredObjects&) = delete;
    HoRetiredObjects& operator=(const HoRetiredObjects&) = delete;

    // Takes object; it is deleted at the next freeAll. Null is ignored. An
    // object the lifetime check lists on its own is marked dead meanwhile
    // (pools mark their blocks themselves: EProducer::markLiveRangesDead).
    template <typename T>
    void retire(std::unique_ptr<T> object)
    {
        if (!object)
            return;
        liveobjects::markDead(object.get());
        add(std::make_unique<HoRetiredOwned<T>>(std::move(object)));
    }
    // Takes a raw owning pointer the same way.
    template <typename T>
    void retire(T* object)
    {
        retire(std::unique_ptr<T>(object));
    }
    // Runs freeIt at the next freeAll (for what is not one object).
    void retireAction(std::function<void()> freeIt);
    void add(std::unique_ptr<HoRetiredObject> entry);

    // Records the ranges a sweep took out: they are retired until the next
    // freeAll starts freeing what lies there.
    void keepRanges(const HoGoing& going);

    // Deletes everything waiting, oldest first; what a deletion retires in
    // turn goes too. lastSweep, when given, sweeps each batch's ranges once
    // more just before its deletion.
    using LastSweep = std::function<void(const HoGoing& batch)>;
    void freeAll(const LastSweep& lastSweep = {});
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<std::unique_ptr<HoRetiredObject>> entries_;
    // The ranges swept since the last freeAll; the registry lists them
    // under this object's address.
    std::unique_ptr<HoGoing> ranges_;
};

// Open while a tick, a draw, a scene load or build, or a board walk runs:
// nothing retired in the meantime is freed under it.
class HoLifetimeBusy {
public:
    explicit HoLifetimeBusy(HoContent* content);
    ~HoLifetimeBusy();
    HoLifetimeBusy(const HoLifetimeBusy&) = delete;
    HoLifetimeBusy& operator=(const HoLifetimeBusy&) = delete;

private:
    HoContent* content_;
};
