// KVideoDataSource: the bytes of one video file, as the video layer reads
// them. The engine implements it over its resource layer, so videos play out
// of the data archives like any other file.
//
// Threads: a clip's source is read, sought and told only by the decoding
// worker (and by the thread creating the clip, before the worker knows it).
#pragma once

#include <cstdint>
#include <string>

class KVideoDataSource {
public:
    virtual ~KVideoDataSource() = default;
    // Reads up to count bytes; the number read, 0 at the end of the file.
    virtual int read(void* buffer, int count) = 0;
    virtual std::string name() const = 0;
    // Moves to an absolute position from the start.
    virtual void seek(uint64_t position) = 0;
    virtual uint64_t size() const = 0;
    virtual uint64_t tell() const = 0;
};
