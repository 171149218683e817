// KZipEntryFile: reads one deflated or encrypted zip entry from its archive:
// decrypts with the entry's own cipher keys, inflates with its own zlib
// stream and checks the CRC at the end. Internal to the zip reader.
#pragma once

#include "Kit/Base/KResourceArchive.h"
#include "Kit/Base/KZipArchive.h"

struct KZipInflater;

class KZipEntryFile final : public KResourceFile {
public:
    // keys: the cipher keyed with the archive's password (unused when the
    // entry is not encrypted); the file never sees the password itself.
    KZipEntryFile(std::shared_ptr<const KArchiveSource> source, const KZipEntryInfo& info, std::string name, const KZipCipher& keys);
    ~KZipEntryFile() override;

    // The buffer inflate reads from (null when out of memory), for the
    // archive to fill with the entry's first bytes in the read that finds
    // where they start.
    unsigned char* inputBuffer(size_t& capacity);
    // Starts at the first byte of the entry's data at dataOffset; the first
    // preloaded bytes of a deflated, unencrypted entry's data may already sit
    // in the input buffer at preloadedAt. False (logged) for a wrong password
    // or damaged sizes.
    bool start(uint64_t dataOffset, size_t preloadedAt = 0, size_t preloaded = 0);

    size_t read(void* buffer, size_t size) override;
    bool seek(uint64_t position) override;
    uint64_t tell() const override { return position_; }
    uint64_t size() const override { return info_.size; }
    void close() override;

private:
    bool refill();
    size_t readStored(unsigned char* out, size_t size);
    size_t inflateInto(unsigned char* out, size_t size);
    size_t fail(const char* what, size_t result);

    std::shared_ptr<const KArchiveSource> source_;
    KZipEntryInfo info_;
    uint64_t dataOffset_ = 0;
    std::string name_;
    KZipCipher initialKeys_;
    KZipCipher keys_;

    uint64_t payloadOffset_ = 0; // past the encryption header
    uint64_t payloadSize_ = 0;
    uint64_t payloadRead_ = 0;
    // Inflate state and input buffer, reused across files of the same thread.
    std::unique_ptr<KZipInflater> inflater_;
    bool open_ = false;
    uint32_t crc_ = 0;
    uint64_t position_ = 0;
};
