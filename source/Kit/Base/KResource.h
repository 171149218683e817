// KResource: the file layer under the engine. A name is looked up in the
// mounted data archives first, in mount order, then in the data folder on
// disk (the working directory).
//
// Names: backslashes count as "/" (the game's data was written with both),
// leading "./" are ignored and case is exact. An absolute path inside the
// data folder is looked up in the archives by its part below the data folder;
// other absolute paths only on disk. A name the first archive that holds it
// can't deliver (damaged, or encrypted without the right password) fails:
// it never falls through to an older copy on disk.
//
// Archives: zip (deflated or stored entries, optionally with the standard zip
// encryption) or tar (ustar, GNU and pax long names; regular files only). The
// names of an archive are indexed when it is mounted, so a look-up is one hash
// probe per archive.
//
// Threads: every function may be called from any thread. Each open
// KResourceFile has its own handle state, so the main thread and the
// content-switch thread read at once, even from the same archive; an archive
// unmounted while one of its files is open stays readable until that file
// closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct KResourceFileInfo {
    bool exists = false;
    uint64_t size = 0;
    // Seconds since the epoch. Zip entries carry a local date and time, taken
    // in the local time zone.
    int64_t modificationTime = 0;
};

class KResourceFile {
public:
    virtual ~KResourceFile() = default;
    // Reads up to size bytes; returns the number read. Fewer than asked means
    // the end of the file, or an error when failed() is true. A compressed
    // entry whose checksum turns out wrong at its end returns 0 for the read
    // that reached the end, so damaged data never looks complete.
    virtual size_t read(void* buffer, size_t size) = 0;
    // Moves to an absolute position; false when it lies outside the file or
    // the data up to it can't be read.
    virtual bool seek(uint64_t position) = 0;
    virtual uint64_t tell() const = 0;
    virtual uint64_t size() const = 0;
    // Gives the handle back early; later reads return 0. Destruction closes too.
    virtual void close() = 0;
    // True once a read met an I/O error or damaged data.
    bool failed() const { return failed_; }

protected:
    bool failed_ = false;
};

class KResource {
public:
    // Mounts a zip (tried first) or tar archive behind those already mounted.
    // The password, when not empty, decrypts zip entries that use the
    // standard zip encryption; it is kept only in memory and never logged.
    // A missing file logs "Resource: missing archive '<path>'".
    static bool addArchive(const std::string& path, const std::string& password);
    static void removeAllArchives();
    static size_t archiveCount();
    // The names of every file in the mounted archives, archive by archive in
    // mount order (a name two archives hold comes twice).
    static std::vector<std::string> archiveFileNames();
    // Unmounts every archive.
    static void shutdown();

    // Opens a file by name; null when no archive or folder has it, or when
    // the archive holding it can't deliver it (logged).
    static std::unique_ptr<KResourceFile> open(const std::string& name);
    static KResourceFileInfo getFileInfo(const std::string& name);
    // Reads a whole file; false (data empty) when it is missing or a read
    // falls short (logged).
    static bool loadWholeFile(const std::string& name, std::vector<uint8_t>& data);
};
