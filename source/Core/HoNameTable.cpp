#include "Core/HoNameTable.h"

#include "Core/HoBuiltinNames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<HoNameTable*> g_processTable{nullptr};

}  // namespace

std::uint32_t hashString(const char* text)
{
    if (text == nullptr)
        return 0;
    std::uint32_t len = static_cast<std::uint32_t>(std::strlen(text));
    std::uint32_t h = len;
    std::uint32_t step = (len >> 5) | 1u;
    const char* p = text;
    while (len >= step) {
        len -= step;
        // The byte as a signed 8-bit value, widened (sign-extended) to 32 bits.
        std::uint32_t c = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p++)));
        h ^= (h << 5) + (h >> 2) + c;
    }
    return h;
}

std::uint32_t textCheck(const char* text)
{
    std::uint32_t h = 2166136261u;
    if (text != nullptr)
        for (const char* p = text; *p != 0; ++p)
            h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    return h;
}

HoNameTable::HoNameTable()
{
    for (auto& head : buckets_)
        head.store(nullptr, std::memory_order_relaxed);
}

HoNameTable::~HoNameTable()
{
    HoNameTable* self = this;
    g_processTable.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    // entries_ and strings_ free their blocks in their own destructors.
}

const HoStringTableEntry* HoNameTable::walkChain(const char* text, unsigned bucket, std::uint32_t check) const
{
    for (const HoStringTableEntry* entry = buckets_[bucket].load(std::memory_order_acquire); entry != nullptr;
         entry = entry->next) {
        if (entry->textCheck == check && std::strcmp(entry->text, text) == 0)
            return entry;
    }
    return nullptr;
}

const HoStringTableEntry* HoNameTable::findInternedName(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    return walkChain(text, bucketOf(text), textCheck(text));
}

const char* HoNameTable::find(const char* text) const
{
    const HoStringTableEntry* entry = findInternedName(text);
    return entry ? entry->text : nullptr;
}

void HoNameTable::insertLocked(const char* name, unsigned bucket, std::uint32_t check)
{
    HoStringTableEntry* entry = entries_.alloc(1);
    entry->text = name;
    entry->textCheck = check;
    entry->next = buckets_[bucket].load(std::memory_order_relaxed);
    // Publish the fully written entry.
    buckets_[bucket].store(entry, std::memory_order_release);
    entryCount_.fetch_add(1, std::memory_order_relaxed);
}

const char* HoNameTable::addInternedName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    unsigned bucket = bucketOf(name);
    std::uint32_t check = textCheck(name);
    std::lock_guard<std::mutex> lock(insertMutex_);
    insertLocked(name, bucket, check);
    return name;
}

const char* HoNameTable::storeString(const char* text)
{
    if (text == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(insertMutex_);
    return strings_.storeString(text);
}

const char* HoNameTable::intern(const char* text)
{
    if (text == nullptr)
        return nullptr;
    unsigned bucket = bucketOf(text);
    std::uint32_t check = textCheck(text);
    if (const HoStringTableEntry* entry = walkChain(text, bucket, check))
        return entry->text;

    std::lock_guard<std::mutex> lock(insertMutex_);
    // Another thread may have inserted the text since the first look-up.
    if (const HoStringTableEntry* entry = walkChain(text, bucket, check))
        return entry->text;
    const char* copy = strings_.storeString(text);
    insertLocked(copy, bucket, check);
    return copy;
}

// The once-only flag belongs to the table rather than the process: a process
// has one game object and so one table, which behaves the same (a restart of the
// engine, which keeps the game object, inserts nothing again), and a second
// table (a test, a game object made again) still gets the vocabulary instead
// of silently interning copies of the built-in words.
bool HoNameTable::registerBuiltinNames()
{
    if (builtinsRegistered_.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(insertMutex_);
    if (builtinsRegistered_.load(std::memory_order_relaxed))
        return false;
    for (const char* name : kHoBuiltinNames)
        insertLocked(name, bucketOf(name), textCheck(name));
    builtinsRegistered_.store(true, std::memory_order_release);
    return true;
}

const HoStringTableEntry* HoNameTable::bucketHead(unsigned bucket) const
{
    if (bucket >= kBucketCount)
        return nullptr;
    return buckets_[bucket].load(std::memory_order_acquire);
}

HoNameTable* HoNameTable::current()
{
    return g_processTable.load(std::memory_order_acquire);
}

HoNameTable* HoNameTable::install(HoNameTable* table)
{
    return g_processTable.exchange(table, std::memory_order_acq_rel);
}

const char* internName(const char* text)
{
    if (text == nullptr)
        return nullptr;
    HoNameTable* table = HoNameTable::current();
    if (table == nullptr) {
        std::fprintf(stderr, "internName(\"%.64s\"): no name table is installed (HoNameTable::install)\n", text);
        std::abort();
    }
    return table->intern(text);
}

const char* lookupName(const char* text)
{
    if (text == nullptr)
        return nullptr;
    HoNameTable* table = HoNameTable::current();
    return table ? table->find(text) : nullptr;
}
