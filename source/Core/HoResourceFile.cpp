#include "Core/HoResourceFile.h"

#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"

#include <limits>
#include <new>
#include <string>

namespace {
std::mutex g_fileReadLock;
} // namespace

std::mutex& HoResourceFile::fileReadLock() { return g_fileReadLock; }

bool HoResourceFile::readWholeFile(const char* path)
{
    release();
    if (!path || !*path)
        return false;
    std::lock_guard lock(g_fileReadLock);
    // A plain relative name means the same file to the layer as its full path
    // in the data folder (the working folder), which the layer would only
    // take apart again; names that start with '.', '/' or '\\' go the long way.
    const bool plain = path[0] != '.' && path[0] != '/' && path[0] != '\\';
    std::unique_ptr<KResourceFile> file = KResource::open(plain ? std::string(path) : KSystem::makeDataPath(path));
    if (!file)
        return false;

    // The size of the opened file itself: asking the layer again could see
    // another copy of the name.
    uint64_t size = file->size();
    if (size >= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        KSystem::log("Resource: '%s' is too large to read whole (%llu bytes)", path, static_cast<unsigned long long>(size));
        return false;
    }
    std::unique_ptr<char[]> data(new (std::nothrow) char[size + 1]);
    if (!data) {
        KSystem::log("Resource: no memory to read '%s' (%llu bytes)", path, static_cast<unsigned long long>(size));
        return false;
    }
    size_t got = file->read(data.get(), size);
    if (got != size) {
        KSystem::log("Resource: short read of '%s' (%zu of %llu bytes)", path, got, static_cast<unsigned long long>(size));
        return false;
    }
    data[size] = 0;
    data_ = std::move(data);
    size_ = static_cast<int32_t>(size);
    position_ = 0;
    return true;
}

void HoResourceFile::release()
{
    size_ = 0;
    position_ = 0;
    data_.reset();
}
