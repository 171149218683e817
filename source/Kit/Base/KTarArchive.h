// KTarArchive: a tar file mounted as a data archive. Regular files only
// (directories, links and devices are skipped); names come from the ustar
// header with its prefix, or from a GNU long-name or pax "path" record.
// Entries are stored uncompressed, so they are read and sought in place.
//
// A tar damaged part-way (a bad header, an entry running past the end of the
// file) keeps the entries before the damage and logs where it stopped.
#pragma once

#include "Kit/Base/KResourceArchive.h"

class KTarArchive final : public KResourceArchive {
public:
    static constexpr size_t kBlockSize = 512;

    // True when a 512-byte block is a tar header with a valid checksum.
    static bool isHeader(const unsigned char* block);
    // Indexes the archive; null when the file is not a tar.
    static std::shared_ptr<KTarArchive> mount(std::shared_ptr<KArchiveSource> source);

    bool lookup(std::string_view name, KResourceFileInfo& info) const override;
    std::unique_ptr<KResourceFile> open(std::string_view name) override;
    size_t entryCount() const override { return entries_.size(); }
    std::vector<std::string> entryNames() const override { return keysOf(entries_); }

private:
    struct Entry {
        uint64_t offset;
        uint64_t size;
        int64_t modificationTime;
    };

    explicit KTarArchive(std::shared_ptr<KArchiveSource> source) : source_(std::move(source)) {}
    bool index();

    std::shared_ptr<KArchiveSource> source_;
    KArchiveIndex<Entry> entries_;
};
