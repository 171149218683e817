// HoResourceFile: the engine's file buffer. readWholeFile reads a data file
// whole through the file layer (mounted archives first, then the data
// folder) into memory with one terminating zero byte beyond its size, so
// text parsers can treat it as a C string. The scene loader builds on it.
//
// Whole-file reads take the process-wide file-read lock, which sound loading
// takes too: loads of the main thread and the content-switch thread run one
// at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

class HoResourceFile {
public:
    HoResourceFile() = default;
    virtual ~HoResourceFile() = default;
    HoResourceFile(const HoResourceFile&) = delete;
    HoResourceFile& operator=(const HoResourceFile&) = delete;

    // Reads the file named by path (relative to the data folder, or absolute).
    // Data the buffer still holds is released first. False, with the buffer
    // empty, when the file can't be opened or read in full (a short read is
    // logged); a file of 2 GB or more is refused, since sizes are 32-bit.
    bool readWholeFile(const char* path);
    void release();

    int32_t size() const { return size_; }
    int32_t position() const { return position_; }
    void setPosition(int32_t position) { position_ = position; }
    // size() bytes followed by a zero byte; null when empty.
    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }

    static std::mutex& fileReadLock();

protected:
    int32_t size_ = 0;
    int32_t position_ = 0;
    std::unique_ptr<char[]> data_;
};
