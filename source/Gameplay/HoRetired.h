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
#pragma once

#include "Core/HoLiveObjects.h"

#include <functional>
#include <memory>
#include <vector>

class HoContent;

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

    // Deletes everything waiting, oldest first; what a deletion retires in
    // turn goes too.
    void freeAll();
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<std::unique_ptr<HoRetiredObject>> entries_;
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
