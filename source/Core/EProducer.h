// EProducer: the block pool of the engine.
//
// An EProducer<T> hands out objects of T from blocks of 100 (EProducerBuffer)
// and never takes single objects back: every object lives until the pool is
// destroyed with its owner. A block's 100 objects are value-initialized once
// when the block is made (class types are default-constructed, plain records
// and numbers are zeroed); handing an object out does not construct it again,
// so the receiver initializes it.
//
//   alloc(n)      n consecutive objects. Requests above 100 objects get a
//                 separate array of their own (kept in bigArrays), for every
//                 pool, so no request can overrun a block. Otherwise the blocks are
//                 searched newest to oldest for one with room for n; else a
//                 new block is made. n <= 0 gives null. The older blocks are
//                 only searched while a bound on their room says one may fit.
//   clear()       destroys every block and separate array; the pool starts
//                 over empty.
//   allocArray(n) the same, the name used by callers that ask for runs.
//   obtain()      pops the head of the recycled list, else alloc(1).
//   recycle(p)    pushes a finished object onto the recycled list.
//
// The recycled list is intrusive: it is linked through a member of T named
// `nextRecycled` of type T* (the instance's "first word"); only
// pools that call obtain/recycle need it. A type that links through another
// member specializes EProducerLink<T>:
//
//     template <> struct EProducerLink<Foo> {
//         static Foo*& next(Foo& f) { return f.link; }
//     };
//
// No locking: whoever shares a pool between threads locks around it.
#pragma once

#include "Core/EArray.h"
#include "Core/HoKept.h"
#include "Core/HoLiveObjects.h"

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename T>
struct EProducerBuffer {
    static constexpr int kCapacity = 100;

    T items[kCapacity];  // value-initialized when the block is made
    int used = 0;        // number of objects handed out, from the front
};

template <typename T>
struct EProducerLink {
    static T*& next(T& object) { return object.nextRecycled; }
};

template <typename T>
class EProducer {
public:
    static constexpr int kBlockCapacity = EProducerBuffer<T>::kCapacity;

    EProducer()
    {
        blocks.setGrowStep(1);
        bigArrays.setGrowStep(1);
    }

    // Destroys every object of every block (all 100, used or not) and of
    // every separate array, then frees the blocks, the arrays and both lists.
    virtual ~EProducer()
    {
        keptrefs::InPoolTeardown wholeBlocks;
        forgetLiveRanges();
        blocks.deleteAll();
        bigArrays.deleteAll();
    }

    EProducer(const EProducer&) = delete;
    EProducer& operator=(const EProducer&) = delete;
    EProducer(EProducer&&) = delete;
    EProducer& operator=(EProducer&&) = delete;

    // Destroys every object and empties the pool (the grow step stays).
    void clear()
    {
        keptrefs::InPoolTeardown wholeBlocks;
        forgetLiveRanges();
        blocks.deleteAll();
        bigArrays.deleteAll();
        bigSizes_.clear();
        recycled = nullptr;
        olderRoom_ = 0;
    }

    // Sets the grow step of the block list.
    virtual void setGrowStep(int step) { blocks.setGrowStep(step); }

    // Returns n consecutive objects (null for n <= 0).
    T* alloc(int n = 1)
    {
        if (n <= 0)
            return nullptr;
        if (n > kBlockCapacity) {
            T* array = new T[static_cast<size_t>(n)]();
            bigArrays.add(array);
            bigSizes_.push_back(n);
            liveobjects::blockMade(array, sizeof(T) * static_cast<size_t>(n), typeid(T).name());
            return array;
        }
        if (blocks.count > 0) {
            EProducerBuffer<T>* newest = blocks.items[blocks.count - 1];
            if (newest->used + n <= kBlockCapacity)
                return take(newest, n);
        }
        // Older blocks only fill, so once a search found none with room for
        // n, the most room it saw bounds later searches: a pool that keeps
        // growing (values never handed back) does not search all its blocks
        // again for every new block.
        if (n <= olderRoom_) {
            int mostRoom = 0;
            for (int i = blocks.count - 2; i >= 0; --i) {
                EProducerBuffer<T>* block = blocks.items[i];
                if (block->used + n <= kBlockCapacity)
                    return take(block, n);
                mostRoom = std::max(mostRoom, kBlockCapacity - block->used);
            }
            olderRoom_ = mostRoom;
        }
        if (blocks.count > 0)
            olderRoom_ = std::max(olderRoom_, kBlockCapacity - blocks.items[blocks.count - 1]->used);
        EProducerBuffer<T>* block = new EProducerBuffer<T>();
        addBlock(block);
        return take(block, n);
    }

    // The same as alloc, for callers that ask for runs of n objects.
    T* allocArray(int n) { return alloc(n); }

    // Pops the head of the recycled list (its link cleared), else alloc(1).
    T* obtain()
    {
        if (recycled != nullptr) {
            T* object = recycled;
            T*& link = EProducerLink<T>::next(*object);
            recycled = link;
            link = nullptr;
            return object;
        }
        return alloc(1);
    }

    // Pushes a finished object (one that came from this pool) onto the
    // recycled list; obtain hands it out again. Null is ignored.
    void recycle(T* object)
    {
        if (object == nullptr)
            return;
        EProducerLink<T>::next(*object) = recycled;
        recycled = object;
    }

    // Calls f(first, count) for every block and separate array: the objects
    // the pool holds (handed out or not), for ownership tests and the
    // lifetime check.
    template <typename F>
    void forEachRange(F&& f) const
    {
        for (EProducerBuffer<T>* block : blocks)
            f(static_cast<const T*>(block->items), kBlockCapacity);
        for (int i = 0; i < bigArrays.count; ++i)
            f(static_cast<const T*>(bigArrays.items[i]), bigSizes_[static_cast<size_t>(i)]);
    }
    // Calls f(first, count) for the objects ever handed out: the front of
    // every block up to its use mark, and every separate array. The rest of
    // a block was never handed out and keeps its first value, so walks that
    // look for what objects hold (the lifetime check, every frame) skip it.
    // Plain loops over the fields: this runs per object alive every frame.
    template <typename F>
    void forEachHandedOut(F&& f) const
    {
        for (int i = 0; i < blocks.count; ++i) {
            const EProducerBuffer<T>* block = blocks.items[i];
            if (block->used > 0)
                f(static_cast<const T*>(block->items), block->used);
        }
        for (int i = 0; i < bigArrays.count; ++i)
            f(static_cast<const T*>(bigArrays.items[i]), bigSizes_[static_cast<size_t>(i)]);
    }
    // True when p lies among the objects of this pool.
    bool owns(const void* p) const
    {
        bool found = false;
        forEachRange([&](const T* first, int count) {
            auto* at = static_cast<const std::byte*>(p);
            auto* begin = reinterpret_cast<const std::byte*>(first);
            if (at >= begin && at < begin + sizeof(T) * static_cast<size_t>(count))
                found = true;
        });
        return found;
    }
    // Marks every object of the pool dead (or alive again) for the lifetime
    // check: the pool waits in a content's limbo to be freed.
    void markLiveRangesDead(bool dead = true) const
    {
        forEachRange([dead](const T* first, int) { liveobjects::markDead(first, dead); });
    }

    // Data model fields. Blocks are only added by alloc and only emptied by
    // clear: the bound on the older blocks' room relies on it.
    EArray<EProducerBuffer<T>*, 0> blocks;  // oldest first, grow step 1
    EArray<T*, 1> bigArrays;                // requests above 100 objects, grow step 1
    T* recycled = nullptr;                  // head of the recycled list

private:
    int olderRoom_ = 0;  // at least the most room of any block but the newest
    std::vector<int> bigSizes_;  // the object count of each separate array

    void forgetLiveRanges()
    {
        if constexpr (liveobjects::kChecked)
            forEachRange([](const T* first, int) { liveobjects::blockFreed(first); });
    }

    // Appends a block to the list. A full list grows by as many whole grow
    // steps as it holds already, so a pool that keeps growing copies its
    // list a logarithmic number of times rather than once per block (the
    // grow step itself stays as set).
    void addBlock(EProducerBuffer<T>* block)
    {
        liveobjects::blockMade(block->items, sizeof(block->items), typeid(T).name());
        const int step = blocks.growStep;
        if (blocks.count == blocks.capacity && blocks.count > step)
            blocks.growStep = step * (blocks.count / step);
        blocks.add(block);
        blocks.growStep = step;
    }

    static T* take(EProducerBuffer<T>* block, int n)
    {
        T* first = block->items + block->used;
        block->used += n;
        return first;
    }
};
