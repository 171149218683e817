// HoScriptNameIndex: a hash index from interned names to the records of a
// script's named list.
//
// Scripts find variables, functions, tasks and signals by name at run time
// (text keys, scene::object paths, native callers). The context's named lists
// keep their order for saving and iteration and stay the truth: callers may
// add to them or take records out. The index beside a list remembers where a
// name was found; a hit is checked against the list at that position, and
// anything else (a name never indexed, a record moved or removed) falls back
// to the list's scan and remembers the answer. So a repeated look-up costs one
// probe, and the index can never give a record the list no longer holds.
// Each entry keeps the record beside its position: the record, and so what
// the caller wants of it, is then one load from the entry, and the list's
// slot is only compared with it.
//
// Keys are interned pointers, compared by address: a text that is equal but
// not interned finds nothing, exactly as the lists behave. Open addressing
// with linear probing over a power-of-two table kept at most half full.
#pragma once

#include "Core/ENamedArray.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

template <typename Record>
class HoScriptNameIndex {
public:
    using List = ENamedArray<Record*>;

    // The record of list named name when the index knows where it is; null
    // otherwise (the list is not scanned).
    Record* findKnown(const List& list, const char* name) const
    {
        if (name == nullptr || capacity_ == 0)
            return nullptr;
        for (size_t i = slotOf(name, capacity_);; i = (i + 1) & (capacity_ - 1)) {
            const Entry& entry = entries_[i];
            if (entry.name == name) {
                Record* record = entry.record;
                int position = entry.position;
                if (position >= 0 && position < list.count && list.items[position] == record &&
                    List::nameOf(record) == name)
                    return record;
                return nullptr;
            }
            if (entry.name == nullptr)
                return nullptr;
        }
    }

    // The record of list named name (the first one, as the list's own find
    // gives), or null.
    Record* find(const List& list, const char* name)
    {
        if (name == nullptr)
            return nullptr;
        if (Record* known = findKnown(list, name))
            return known;
        int position = list.findIndex(name);
        if (position < 0)
            return nullptr;
        remember(name, list, position);
        return list.items[position];
    }

    // Notes that list position holds the record named name.
    void remember(const char* name, const List& list, int position)
    {
        if (name == nullptr || position < 0 || position >= list.count || list.items[position] == nullptr)
            return;
        if ((count_ + 1) * 2 > capacity_)
            grow();
        if (place(entries_.get(), capacity_, Entry{name, position, list.items[position]}))
            ++count_;
    }

private:
    struct Entry {
        const char* name = nullptr;
        int position = -1;
        Record* record = nullptr;
    };

    static size_t slotOf(const char* name, size_t capacity)
    {
        // The multiply spreads the address bits into the top half, which the
        // shift keeps.
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(name) * 0x9E3779B97F4A7C15ull) >> 32) &
               (capacity - 1);
    }

    // Enters or updates the entry's name; true when it was new.
    static bool place(Entry* entries, size_t capacity, const Entry& entry)
    {
        for (size_t i = slotOf(entry.name, capacity);; i = (i + 1) & (capacity - 1)) {
            if (entries[i].name == entry.name) {
                entries[i] = entry;
                return false;
            }
            if (entries[i].name == nullptr) {
                entries[i] = entry;
                return true;
            }
        }
    }

    void grow()
    {
        size_t capacity = capacity_ == 0 ? 64 : capacity_ * 2;
        std::unique_ptr<Entry[]> entries(new Entry[capacity]);
        for (size_t i = 0; i < capacity_; ++i) {
            if (entries_[i].name != nullptr)
                place(entries.get(), capacity, entries_[i]);
        }
        entries_ = std::move(entries);
        capacity_ = capacity;
    }

    std::unique_ptr<Entry[]> entries_;
    size_t capacity_ = 0;
    size_t count_ = 0;
};
