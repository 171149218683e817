/*
 * Replaces files by writing under a temporary name and renaming, so a target goes from one whole
 * file to another in one step. writeFile and writeRotating both run writeTemporary and then
 * replaceWithTemporary, with writeRotating renewing the backup in between; commit does the sync
 * and the rename for a temporary that is already written. The injected fault and the set of kept
 * damaged files are shared by the whole process. The write functions do not consult that set, so a
 * caller has to ask isKeptDamaged first.
 */
#include "Saves/HoSafeFile.h"

#include "Kit/Base/KSystem.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<HoSafeFile::Fault> injected {HoSafeFile::Fault::None};

// A rename changes the folder's entries, not the file's data, so the folder needs its own fsync
// for the new name to survive a crash.
bool syncFolder(const std::string& folder)
{
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

bool writeAll(int descriptor, const void* data, size_t size)
{
    if (injected.load() == HoSafeFile::Fault::Write) {
        errno = EIO;
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    if (injected.load() == HoSafeFile::Fault::ShortWrite) {
        ssize_t written = ::write(descriptor, bytes, size / 2);
        (void)written;
        errno = ENOSPC;
        return false;
    }
    // write may take fewer bytes than asked, so pointer and count move by what it took. Ten MiB
    // normally go out as 4, 4 and 2 MiB; a size of 0 skips the loop and succeeds.
    while (size > 0) {
        size_t piece = size < HoSafeFile::kWritePiece ? size : HoSafeFile::kWritePiece;
        ssize_t written = ::write(descriptor, bytes, piece);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Writes data to temporary, flushed and fsync'ed; removes it on failure.
bool writeTemporary(const std::string& temporary, const std::string& path, const void* data, size_t size)
{
    // O_TRUNC empties a temporary left by an earlier run, so no old bytes can trail the new ones.
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        KSystem::log("Saves: cannot write %s: %s", temporary.c_str(), std::strerror(errno));
        return false;
    }
    bool written = writeAll(descriptor, data, size) && ::fsync(descriptor) == 0;
    int error = errno;
    // close stands first so that it runs even when the write failed; its own failure also counts
    // as a failed write.
    written = ::close(descriptor) == 0 && written;
    if (!written) {
        KSystem::log("Saves: cannot write %s: %s; %s is left as it was", temporary.c_str(), std::strerror(error),
                     path.c_str());
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool renameFile(const std::string& from, const std::string& to)
{
    if (injected.load() == HoSafeFile::Fault::Rename) {
        errno = EIO;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool readAll(const std::string& path, std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bytes.clear();
    char piece[65536];
    size_t count = 0;
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart, so a
    // partly read file is not taken for a whole one.
    while ((count = std::fread(piece, 1, sizeof piece, file)) > 0)
        bytes.append(piece, count);
    bool read = std::ferror(file) == 0;
    std::fclose(file);
    return read;
}

} // namespace

namespace HoSafeFile {

void injectFault(Fault fault) { injected.store(fault); }

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone;
// folders count too.
bool fileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

// "saves/a.sav" gives "saves" and "a.sav" gives "."; "/a.sav" gives "/", where cutting at the
// slash would leave an empty name.
std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

// The temporary file, synced as it was written, takes the path's place;
// only the rename and the folder are left to sync.
bool replaceWithTemporary(const std::string& temporary, const std::string& path)
{
    if (!renameFile(temporary, path)) {
        KSystem::log("Saves: cannot replace %s: %s; it is left as it was", path.c_str(),
                     injected.load() != Fault::None ? "injected fault" : std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folderOf(path));
    return true;
}

} // namespace

bool writeFile(const std::string& path, const void* data, size_t size, const std::string& temporaryPath)
{
    if (path.empty())
        return false;
    std::string temporary = temporaryPath.empty() ? path + ".temp" : temporaryPath;
    return writeTemporary(temporary, path, data, size) && replaceWithTemporary(temporary, path);
}

bool writeRotating(const std::string& path, const std::string& backupPath, const std::string& temporaryPath,
                   const void* data, size_t size)
{
    if (path.empty() || backupPath.empty() || temporaryPath.empty())
        return false;
    // The new save is complete on the disk before the backup is touched, so a full disk stops here
    // with path and backupPath unchanged.
    if (!writeTemporary(temporaryPath, path, data, size))
        return false;
    if (fileExists(path)) {
        // The backup is put in place whole by a rename too: a crash leaves
        // the old backup or the old save under its name, never half a copy.
        std::string link = backupPath + ".link";
        ::unlink(link.c_str());
        // link fails when its name is taken, which is why a leftover is unlinked first. Both names
        // then lead to the same file, so no data is copied and path never goes missing.
        bool linked = ::link(path.c_str(), link.c_str()) == 0;
        if (!linked) {
            // A file system without hard links gets a synced copy.
            std::string bytes;
            // From here linked means that the ".link" name holds the whole old save, by link or by
            // copy.
            linked = readAll(path, bytes) && writeTemporary(link, backupPath, bytes.data(), bytes.size());
        }
        if (!linked || !renameFile(link, backupPath)) {
            KSystem::log("Saves: cannot make %s the backup: %s; the save and its backup are left as they were",
                         path.c_str(), injected.load() != Fault::None ? "injected fault" : std::strerror(errno));
            ::unlink(link.c_str());
            ::unlink(temporaryPath.c_str());
            return false;
        }
    }
    // Renaming over path takes that name from the old save but not its data, which the backup name
    // still holds.
    return replaceWithTemporary(temporaryPath, path);
}

bool copyFile(const std::string& from, const std::string& to)
{
    std::string bytes;
    if (!readAll(from, bytes)) {
        KSystem::log("Saves: cannot read %s: %s", from.c_str(), std::strerror(errno));
        return false;
    }
    return writeFile(to, bytes.data(), bytes.size());
}

bool sameContents(const std::string& first, const std::string& second)
{
    std::string a;
    std::string b;
    return readAll(first, a) && readAll(second, b) && a == b;
}

bool commit(const std::string& temporaryPath, const std::string& path)
{
    // The temporary file may have been written by a library that does not
    // sync: its bytes must be on the disk before the name points at them.
    int descriptor = ::open(temporaryPath.c_str(), O_RDONLY | O_CLOEXEC);
    const Fault fault = injected.load();
    // fsync acts on the file, not on one descriptor's writes, so a read-only descriptor opened
    // afterwards is enough. Both write faults count as a failed sync, as this function writes no
    // bytes itself.
    bool synced = descriptor >= 0 && fault != Fault::Write && fault != Fault::ShortWrite && ::fsync(descriptor) == 0;
    if (descriptor >= 0)
        ::close(descriptor);
    bool renamed = synced && injected.load() != Fault::Rename && std::rename(temporaryPath.c_str(), path.c_str()) == 0;
    if (!renamed) {
        KSystem::log("Saves: cannot replace %s: %s; it is left as it was", path.c_str(),
                     injected.load() != Fault::None ? "injected fault" : std::strerror(errno));
        ::unlink(temporaryPath.c_str());
        return false;
    }
    syncFolder(folderOf(path));
    return true;
}

std::string moveAside(const std::string& path, const char* why)
{
    if (!fileExists(path))
        return {};
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string folder = folderOf(path) + "/damaged/" + stamp;
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!KSystem::makeFolders(folder)) {
        KSystem::log("Saves: %s %s and cannot be moved aside; it is left where it is", path.c_str(), why);
        return {};
    }
    std::string target = folder + "/" + name;
    // rename would replace a file already there, and two moves within one second share a stamp.
    // With "a.sav" taken, "a.sav.2" is tried, then "a.sav.3".
    for (int copy = 2; fileExists(target); ++copy)
        target = folder + "/" + name + "." + std::to_string(copy);
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        KSystem::log("Saves: %s %s and cannot be moved aside (%s); it is left where it is", path.c_str(), why,
                     std::strerror(errno));
        return {};
    }
    syncFolder(folderOf(path));
    KSystem::log("Saves: %s %s; it was moved to %s", path.c_str(), why, target.c_str());
    return target;
}

namespace {

// Any reader of the run may find one and any writer later save there, so
// the note is the process's.
std::mutex& keptDamagedLock()
{
    static std::mutex lock;
    return lock;
}
std::set<std::string>& keptDamagedFiles()
{
    static std::set<std::string> files;
    return files;
}

} // namespace

// Paths are compared as text, so isKeptDamaged finds a file only under the same spelling.
void keepDamaged(const std::string& path)
{
    std::lock_guard guard(keptDamagedLock());
    keptDamagedFiles().insert(path);
}

bool isKeptDamaged(const std::string& path)
{
    std::lock_guard guard(keptDamagedLock());
    auto found = keptDamagedFiles().find(path);
    if (found == keptDamagedFiles().end())
        return false;
    // The entry is dropped once nothing lies at the path, so a save written there later is not
    // mistaken for the damaged one.
    if (fileExists(path))
        return true;
    keptDamagedFiles().erase(found);
    return false;
}

} // namespace HoSafeFile
