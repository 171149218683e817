// KResource: the file layer under the engine. A name is looked up in the
// mounted data archives first, in mount order, then in the data folder on
// disk (the working directory).
//
// Reads may come from the main thread and the content-switch thread at once:
// every open KResourceFile has its own position and handle state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct KResourceFileInfo {
    bool exists = false;
    uint64_t size = 0;
    int64_t modificationTime = 0; // seconds since the epoch; 0 inside archives without one
};

class KResourceFile {
public:
    virtual ~KResourceFile() = default;
    // Reads up to size bytes; returns the number read (0 at the end or on error).
    virtual size_t read(void* buffer, size_t size) = 0;
    // Moves to an absolute position; false when it lies outside the file.
    virtual bool seek(uint64_t position) = 0;
    virtual uint64_t tell() const = 0;
    virtual uint64_t size() const = 0;
};

class KResource {
public:
    // Mounts a zip (tried first) or tar archive. The password, when not empty,
    // decrypts zip entries that use the standard zip encryption.
    static bool addArchive(const std::string& path, const std::string& password);
    static void removeAllArchives();
    // Unmounts every archive.
    static void shutdown();

    // Opens a file by name; null when no archive or folder has it.
    static std::unique_ptr<KResourceFile> open(const std::string& name);
    static KResourceFileInfo getFileInfo(const std::string& name);
    // Reads a whole file; false (data empty) when it is missing or a read fails.
    static bool loadWholeFile(const std::string& name, std::vector<uint8_t>& data);
};
