// Interned names.
//
// Every identifier of the engine is stored once and compared by pointer.
// HoNameTable is the name table: 6151 bucket heads with the entry
// count, the entry pool (EProducer<HoStringTableEntry>) and the string pool
// (EStringPool: 64 KB blocks in an EArray). The game object HoGame owns one
// table and installs it as the process table (HoNameTable::install); Core code
// interns through the free functions internName and lookupName, which use the
// installed table.
//
// Concurrency: the main thread and the content-switch thread intern at the
// same time. Insertions, the second look-up before them and every append to
// the string pool and the entry pool happen under the table's name-insertion
// mutex. Look-ups take no lock: an entry is fully written before it is
// published as its bucket's head with a release store, and readers load the
// heads with acquire.
//
// Names are never removed; the table frees its blocks when destroyed.
#pragma once

#include "Core/EProducer.h"
#include "Core/EStringPool.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// One entry of a bucket chain (HoGame::HoStringTableEntry).
struct HoStringTableEntry {
    HoStringTableEntry* next;  // next entry of the same bucket
    const char* text;          // the canonical pointer
    std::uint32_t textCheck;   // textCheck(text), compared before the text
};

// The name hash (also used by the resource cache):
// h = length; step = (length >> 5) | 1; while length >= step: length -= step,
// h ^= (h << 5) + (h >> 2) + c, with c the next byte as a signed char.
// Null hashes like the empty text (0).
std::uint32_t hashString(const char* text);

// A hash of every byte of a text (FNV-1a), kept beside names in bucket chains
// and compared before the texts. hashString reads only the first part of a
// long text, so long names that share a beginning (frame paths of one folder)
// share a bucket; without this check each look-up would compare the text
// with every name of that chain in full.
std::uint32_t textCheck(const char* text);

class HoNameTable {
public:
    static constexpr unsigned kBucketCount = 6151;

    HoNameTable();
    // Frees every entry block and string block. Uninstalls the table when it
    // is the installed one.
    ~HoNameTable();

    HoNameTable(const HoNameTable&) = delete;
    HoNameTable& operator=(const HoNameTable&) = delete;

    // hashString(text) modulo 6151.
    static unsigned bucketOf(const char* text) { return hashString(text) % kBucketCount; }

    // The entry whose text equals text (byte-wise), or null. No lock.
    const HoStringTableEntry* findInternedName(const char* text) const;

    // The canonical pointer of text when it is interned, else null; never
    // inserts. No lock.
    const char* find(const char* text) const;

    // Inserts an entry for a text that is already stable (pooled or constant)
    // and returns that same pointer; null is not inserted. No look-up: callers
    // look the name up first. Takes the name-insertion lock.
    const char* addInternedName(const char* name);

    // A copy of text in the string pool (null for null). Takes the
    // name-insertion lock. Interning uses it internally; a copy made here is
    // not interned.
    const char* storeString(const char* text);

    // Find-or-insert: the canonical pointer for text (null for null). Looks up
    // without a lock; when absent, looks up again under the name-insertion
    // lock, then copies the text into the string pool and inserts the copy.
    const char* intern(const char* text);

    // Inserts the built-in vocabulary (HoBuiltinNames.h) with addInternedName,
    // without look-up or copy, so the constants become the canonical pointers.
    // Does its work only once per table (see the note in HoNameTable.cpp);
    // returns true when it inserted the names this time.
    bool registerBuiltinNames();
    bool builtinNamesRegistered() const { return builtinsRegistered_.load(std::memory_order_acquire); }

    // Number of entries inserted.
    int entryCount() const { return entryCount_.load(std::memory_order_relaxed); }

    // Head of a bucket's chain (acquire load); for inspection and tests.
    const HoStringTableEntry* bucketHead(unsigned bucket) const;

    // The string pool and the entry pool, for inspection. Only read them while
    // no other thread interns.
    const EStringPool& stringPool() const { return strings_; }
    const EProducer<HoStringTableEntry>& entryPool() const { return entries_; }

    // The process table: installed by HoGame (and by tests); null when none.
    static HoNameTable* current();
    // Installs table (null uninstalls) and returns the table installed before.
    static HoNameTable* install(HoNameTable* table);

private:
    const HoStringTableEntry* walkChain(const char* text, unsigned bucket, std::uint32_t check) const;
    // Insert under the held lock.
    void insertLocked(const char* name, unsigned bucket, std::uint32_t check);

    std::atomic<HoStringTableEntry*> buckets_[kBucketCount];
    std::atomic<int> entryCount_{0};
    EProducer<HoStringTableEntry> entries_;
    EStringPool strings_;
    std::mutex insertMutex_;  // the name-insertion lock
    std::atomic<bool> builtinsRegistered_{false};
};

// Find-or-insert in the installed table: the canonical pointer for text; null
// for null. Aborts with a message when no table is installed.
const char* internName(const char* text);

// Look-up only in the installed table: the canonical pointer when text is
// interned, else null (also null for null or when no table is installed).
const char* lookupName(const char* text);

// RAII helper: installs a table for a scope and restores the previous one.
class HoNameTableScope {
public:
    explicit HoNameTableScope(HoNameTable* table) : previous_(HoNameTable::install(table)) {}
    ~HoNameTableScope() { HoNameTable::install(previous_); }
    HoNameTableScope(const HoNameTableScope&) = delete;
    HoNameTableScope& operator=(const HoNameTableScope&) = delete;

private:
    HoNameTable* previous_;
};
