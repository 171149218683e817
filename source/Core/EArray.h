// EArray: the engine's growable array.
//
// EArray<T, N> keeps `count` elements of T (almost always a pointer type) in
// storage of `capacity` slots that grows by whole grow steps (10 by default).
// N says how deleteAll frees the elements: N = 0 with `delete`, N = 1 with
// `delete[]` (elements that are themselves arrays, such as the pools' separate
// arrays). The array never owns its elements by itself: the destructor and
// clear() free the storage only; owners that own the elements call deleteAll.
//
// The four fields of the data model are public, because the engine reads them
// directly in its loops (`for (int i = 0; i < a.count; ++i) ... a.items[i]`).
// Code that writes them directly must keep the invariants:
//   0 <= count <= capacity; capacity only grows, by whole grow steps;
//   items is null while capacity is 0.
//
// Safety rules:
//   * every slot exposed by growing the count (insertAt, add, growTo, setAt
//     past the end) reads as zero (null), never as a stale element. Slots
//     freed by remove, removeSwapLast and takeAt are cleared, and the gap
//     opened by a growth past the end is zeroed explicitly as well;
//   * addUnique returns the element's index, also when it appends (the new
//     index).
//   * setAt with a negative index does nothing.
//
// Storage of trivially copyable element types (pointers, ints, plain
// records) is handled with realloc/memmove/memset.
// Other element types (for example a value type with a constructor) are kept
// as constructed objects in every slot; "zero-filled" then means
// value-initialized (T{}).
//
// No locking: whoever shares an array between threads locks around it.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <typename T, int N = 0>
class EArray {
    static_assert(N == 0 || N == 1, "EArray deletion flag N must be 0 (delete) or 1 (delete[])");

public:
    using value_type = T;
    static constexpr int kDefaultGrowStep = 10;

    EArray() = default;
    explicit EArray(int step) : growStep(step > 0 ? step : 1) {}

    // Frees the storage only; elements are never deleted here.
    virtual ~EArray() { freeStorage(); }

    EArray(const EArray&) = delete;
    EArray& operator=(const EArray&) = delete;

    EArray(EArray&& other) noexcept
        : count(other.count), growStep(other.growStep), capacity(other.capacity), items(other.items)
    {
        other.count = 0;
        other.capacity = 0;
        other.items = nullptr;
    }

    EArray& operator=(EArray&& other) noexcept
    {
        if (this != &other) {
            freeStorage();
            count = other.count;
            growStep = other.growStep;
            capacity = other.capacity;
            items = other.items;
            other.count = 0;
            other.capacity = 0;
            other.items = nullptr;
        }
        return *this;
    }

    // Stores the grow step; the step must be positive (a step below 1 is taken as 1).
    virtual void setGrowStep(int step) { growStep = step > 0 ? step : 1; }

    // Makes room for one element at index and increases count; the slot at
    // index reads as zero afterwards and the caller then stores the element.
    // Elements at index .. count - 1 move up one slot. An index past the end
    // extends the array to index + 1 elements, the slots in between zero.
    // A negative index does nothing.
    void insertAt(int index)
    {
        if (index < 0)
            return;
        growFor(index);
        if (index < count) {
            if constexpr (kTrivial) {
                std::memmove(static_cast<void*>(items + index + 1), static_cast<const void*>(items + index),
                             sizeof(T) * static_cast<size_t>(count - index));
            } else {
                for (int i = count; i > index; --i)
                    items[i] = std::move(items[i - 1]);
            }
            items[index] = T{};
            ++count;
        } else {
            zeroSlots(count, index + 1);
            count = index + 1;
        }
    }

    // Appends p and returns the stored element. (p is taken by value, so an
    // element of this same array may be appended safely across a growth.)
    T& add(T p)
    {
        int index = count;
        insertAt(index);
        items[index] = std::move(p);
        return items[index];
    }

    // Stores p at index; when index >= count, insertAt(index) first (count
    // becomes index + 1, the slots in between zero). A negative index does nothing.
    void setAt(int index, T p)
    {
        if (index < 0)
            return;
        if (index >= count)
            insertAt(index);
        items[index] = std::move(p);
    }

    // Like insertAt but never moves elements: grows the capacity as insertAt
    // does, then count = max(count + 1, index + 1). The exposed slots are zero.
    void growTo(int index)
    {
        if (index < 0)
            return;
        growFor(index);
        int newCount = count + 1 > index + 1 ? count + 1 : index + 1;
        zeroSlots(count, newCount);
        count = newCount;
    }

    // Appends p unless a slot already holds it; returns the index of p
    // (the existing slot, or the new last index when appended).
    int addUnique(const T& p)
    {
        int found = indexOf(p);
        if (found >= 0)
            return found;
        add(p);
        return count - 1;
    }

    // The index of the first slot equal to p, or -1.
    int indexOf(const T& p) const
    {
        for (int i = 0; i < count; ++i) {
            if (items[i] == p)
                return i;
        }
        return -1;
    }

    bool contains(const T& p) const { return indexOf(p) >= 0; }

    // Removes the first slot equal to p, moving the later elements down one
    // place; returns p, or zero (null) when absent. Capacity is unchanged; the
    // slot freed at the end is cleared.
    T remove(const T& p)
    {
        int index = indexOf(p);
        if (index < 0)
            return T{};
        return takeAt(index);
    }

    // Removes the first slot equal to p by moving the last element into it;
    // returns p, or zero (null) when absent. The freed last slot is cleared.
    T removeSwapLast(const T& p)
    {
        int index = indexOf(p);
        if (index < 0)
            return T{};
        T result = std::move(items[index]);
        int last = count - 1;
        if (index != last)
            items[index] = std::move(items[last]);
        items[last] = T{};
        count = last;
        return result;
    }

    // Removes and returns the element at index, moving the later ones down;
    // zero (null) when index < 0 or index >= count. The freed slot is cleared.
    T takeAt(int index)
    {
        if (index < 0 || index >= count)
            return T{};
        T result = std::move(items[index]);
        if constexpr (kTrivial) {
            std::memmove(static_cast<void*>(items + index), static_cast<const void*>(items + index + 1),
                         sizeof(T) * static_cast<size_t>(count - index - 1));
        } else {
            for (int i = index; i < count - 1; ++i)
                items[i] = std::move(items[i + 1]);
        }
        --count;
        items[count] = T{};
        return result;
    }

    // Frees the storage; count and capacity 0. The grow step stays and the
    // array stays usable. Elements are not deleted.
    void clear() { freeStorage(); }

    // Deletes every non-null element (N = 0 with delete, N = 1 with delete[];
    // element types with virtual destructors are deleted through them), nulls
    // each slot, frees the storage; count and capacity 0.
    void deleteAll()
    {
        static_assert(std::is_pointer_v<T>, "EArray::deleteAll needs a pointer element type");
        for (int i = 0; i < count; ++i) {
            T p = items[i];
            items[i] = nullptr;
            if (p != nullptr) {
                if constexpr (N == 1)
                    delete[] p;
                else
                    delete p;
            }
        }
        freeStorage();
    }

    // As deleteAll, for element types deleted through their virtual deleting
    // destructor (in C++ a plain delete through such a pointer already is).
    void deleteAllVirtual()
    {
        if constexpr (std::is_pointer_v<T> && N == 0) {
            static_assert(std::has_virtual_destructor_v<std::remove_pointer_t<T>>,
                          "EArray::deleteAllVirtual is for element types with virtual destructors");
        }
        deleteAll();
    }

    // Convenience accessors (no bounds checks, like the fields themselves).
    int size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](int index) { return items[index]; }
    const T& operator[](int index) const { return items[index]; }
    // The element at index, or zero (null) when index is out of range.
    T at(int index) const { return index >= 0 && index < count ? items[index] : T{}; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    // Data model fields.
    int count = 0;                      // number of elements in use
    int growStep = kDefaultGrowStep;    // slots added per growth
    int capacity = 0;                   // slots of the storage
    T* items = nullptr;                 // the storage; null while capacity is 0

private:
    static constexpr bool kTrivial = std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>;

    // Step 2 of insertAt: when index >= capacity or count >= capacity, the
    // capacity grows by growStep, and again while it is still <= index.
    void growFor(int index)
    {
        if (index < capacity && count < capacity)
            return;
        int step = growStep > 0 ? growStep : 1;
        int newCapacity = capacity + step;
        while (newCapacity <= index)
            newCapacity += step;
        reallocate(newCapacity);
    }

    void reallocate(int newCapacity)
    {
        if constexpr (kTrivial) {
            void* grown = std::realloc(static_cast<void*>(items), sizeof(T) * static_cast<size_t>(newCapacity));
            if (grown == nullptr)
                throw std::bad_alloc();
            items = static_cast<T*>(grown);
            std::memset(static_cast<void*>(items + capacity), 0,
                        sizeof(T) * static_cast<size_t>(newCapacity - capacity));
        } else {
            T* grown = static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(newCapacity)));
            for (int i = 0; i < capacity; ++i) {
                ::new (static_cast<void*>(grown + i)) T(std::move(items[i]));
                items[i].~T();
            }
            for (int i = capacity; i < newCapacity; ++i)
                ::new (static_cast<void*>(grown + i)) T{};
            ::operator delete(static_cast<void*>(items));
            items = grown;
        }
        capacity = newCapacity;
    }

    void zeroSlots(int from, int to)
    {
        for (int i = from; i < to; ++i)
            items[i] = T{};
    }

    void freeStorage()
    {
        if constexpr (kTrivial) {
            std::free(static_cast<void*>(items));
        } else {
            for (int i = 0; i < capacity; ++i)
                items[i].~T();
            ::operator delete(static_cast<void*>(items));
        }
        items = nullptr;
        count = 0;
        capacity = 0;
    }
};
