// KResourceArchive: what the file layer needs of one mounted archive, and the
// pieces the zip and tar readers share. Internal to Kit/Base: the engine only
// sees KResource and KResourceFile.
//
// An archive file is opened once and read with pread, which keeps no shared
// position, so any number of open entries (on any thread) read it at once.
// Open entries hold the archive alive: unmounting never pulls a file from
// under a reader.
#pragma once

#include "Kit/Base/KResource.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One archive file on disk, read by absolute offset.
class KArchiveSource {
public:
    enum class OpenResult { opened, missing, failed };

    // Null with result missing when no regular file is there, failed when it
    // exists but can't be read (errno is left set).
    static std::shared_ptr<KArchiveSource> open(const std::string& path, OpenResult& result);
    ~KArchiveSource();
    KArchiveSource(const KArchiveSource&) = delete;
    KArchiveSource& operator=(const KArchiveSource&) = delete;

    // Reads up to size bytes at offset; fewer at the end of the file or on an
    // I/O error.
    size_t readAt(void* buffer, size_t size, uint64_t offset) const;
    uint64_t size() const { return size_; }
    const std::string& path() const { return path_; }

private:
    KArchiveSource(int descriptor, uint64_t size, std::string path);

    int descriptor_;
    uint64_t size_;
    std::string path_;
};

// An entry whose bytes lie uncompressed in the archive (tar entries, stored
// zip entries): seekable in place.
class KSliceFile final : public KResourceFile {
public:
    KSliceFile(std::shared_ptr<const KArchiveSource> source, uint64_t offset, uint64_t size);

    size_t read(void* buffer, size_t size) override;
    bool seek(uint64_t position) override;
    uint64_t tell() const override { return position_; }
    uint64_t size() const override { return size_; }
    void close() override { source_.reset(); }

private:
    std::shared_ptr<const KArchiveSource> source_;
    uint64_t offset_;
    uint64_t size_;
    uint64_t position_ = 0;
};

class KResourceArchive {
public:
    virtual ~KResourceArchive() = default;

    // Fills info and returns true when the archive holds the name.
    virtual bool lookup(std::string_view name, KResourceFileInfo& info) const = 0;
    // Opens an entry the archive holds; null (with a log line) when it can't
    // be read, e.g. encrypted with no or a wrong password.
    virtual std::unique_ptr<KResourceFile> open(std::string_view name) = 0;
    virtual size_t entryCount() const = 0;
    // Every entry's name, in no particular order.
    virtual std::vector<std::string> entryNames() const = 0;
};

// Entry names are looked up without building a std::string per query.
struct KArchiveNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

template <typename Entry>
using KArchiveIndex = std::unordered_map<std::string, Entry, KArchiveNameHash, std::equal_to<>>;

// The names an index holds (entryNames of the archives).
template <typename Entry>
std::vector<std::string> keysOf(const KArchiveIndex<Entry>& index)
{
    std::vector<std::string> names;
    names.reserve(index.size());
    for (const auto& entry : index)
        names.push_back(entry.first);
    return names;
}

// The form names take inside archives: backslashes become "/" and leading
// "./" are dropped. Case is kept: matching is exact.
std::string normalizeArchiveName(std::string_view name);
