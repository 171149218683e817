// KZipArchive: a zip file mounted as a data archive. minizip reads the
// central directory (indexed at mount) and finds each entry's data; the data
// itself is read by our own entry reader with zlib: stored or deflated,
// optionally encrypted with the standard zip encryption (KZipCipher) under
// the archive's password. Sizes and local header offsets that do not fit 32
// bits (zip64) are read from the directory records' zip64 extra fields here:
// Debian's minizip leaves those fields unread.
//
// Stored, unencrypted entries are read in place like tar entries, so they
// seek freely (videos and streamed sounds seek). Other entries stream
// through a reader of their own (its own inflate state and cipher keys);
// their CRC is checked when the read reaches the end, and seeking backwards
// restarts the entry.
//
// A wrong password is caught when the entry opens by the check byte of the
// encryption header; the rare wrong password that passes it fails the CRC.
#pragma once

#include "Kit/Base/KResourceArchive.h"
#include "Kit/Base/KZipCipher.h"

#include <minizip/unzip.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class KZipEntryFile;

struct KZipEntryInfo {
    unz64_file_pos position; // where the entry sits in the central directory
    uint64_t size;
    uint64_t compressedSize; // with the encryption header, when encrypted
    int64_t modificationTime;
    uint32_t crc;
    uint32_t dosDate;
    uint32_t flags;
    uint32_t method;
    bool encrypted() const { return flags & 1; }
};

class KZipArchive final : public KResourceArchive {
public:
    // Indexes the archive; null when the file is not a zip.
    static std::shared_ptr<KZipArchive> mount(std::shared_ptr<KArchiveSource> source, const std::string& password);
    ~KZipArchive() override;

    bool lookup(std::string_view name, KResourceFileInfo& info) const override;
    std::unique_ptr<KResourceFile> open(std::string_view name) override;
    size_t entryCount() const override { return entries_.size(); }
    std::vector<std::string> entryNames() const override { return keysOf(entries_); }

private:
    struct Entry {
        // A constructor of its own: clang 14 has no aggregate initialization
        // from parentheses, which try_emplace needs.
        explicit Entry(const KZipEntryInfo& entryInfo) : info(entryInfo) {}
        KZipEntryInfo info;
        // Where the data starts, found through the local header on the first
        // open; 0 until then (no data can start at 0).
        mutable std::atomic<uint64_t> dataOffset {0};
        // The local header's offset and the name length its directory record
        // gives, read with the directory at mount; kUnknown when that failed.
        uint64_t localHeader = kUnknown;
        uint32_t nameLength = 0;
    };
    static constexpr uint64_t kUnknown = ~uint64_t(0);

    KZipArchive(std::shared_ptr<KArchiveSource> source, const std::string& password);
    unzFile openHandle();
    unzFile takeHandle();
    void giveBackHandle(unzFile handle);
    void index(unzFile handle);
    uint64_t locateData(const Entry& entry, const std::string& name);
    void readLocalHeaderOffsets();
    bool localHeaderOf(const Entry& entry, uint64_t& local, uint32_t& nameLength) const;
    static uint64_t dataOffsetFrom(const unsigned char* header, const KZipEntryInfo& info, uint64_t local, uint32_t nameLength);
    uint64_t readDataOffset(const Entry& entry) const;
    bool dataFits(const Entry& entry, uint64_t offset) const;
    std::unique_ptr<KZipEntryFile> openFirstTime(const Entry& entry, const std::string& name);

    std::shared_ptr<KArchiveSource> source_;
    std::string password_;
    KArchiveIndex<Entry> entries_;
    // minizip handles for finding entry data, one per concurrent opener.
    std::mutex handlesLock_;
    std::vector<unzFile> idleHandles_;
};
