/*
 * Reads archive bytes by absolute offset and presents a stretch of them as a file.
 * KArchiveSource::open yields a shared source that owns one descriptor. Each KSliceFile holds a
 * reference to that source, keeps its own position and turns reads into readAt calls at its offset
 * plus that position. The source stores no position, so slices share nothing that changes.
 */
#include "Kit/Base/KResourceArchive.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::shared_ptr<KArchiveSource> KArchiveSource::open(const std::string& path, OpenResult& result)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result = OpenResult::missing;
        return nullptr;
    }
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        result = errno == ENOENT ? OpenResult::missing : OpenResult::failed;
        return nullptr;
    }
    // fstat on the open descriptor: the file may have been replaced since stat.
    if (fstat(descriptor, &info) != 0) {
        ::close(descriptor);
        result = OpenResult::failed;
        return nullptr;
    }
    result = OpenResult::opened;
    // The constructor is private, so std::make_shared can't reach it; from here on the source owns
    // the descriptor.
    return std::shared_ptr<KArchiveSource>(new KArchiveSource(descriptor, static_cast<uint64_t>(info.st_size), path));
}

KArchiveSource::KArchiveSource(int descriptor, uint64_t size, std::string path)
    : descriptor_(descriptor), size_(size), path_(std::move(path))
{
}

KArchiveSource::~KArchiveSource() { ::close(descriptor_); }

size_t KArchiveSource::readAt(void* buffer, size_t size, uint64_t offset) const
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t got = pread(descriptor_, bytes + done, size - done, static_cast<off_t>(offset + done));
        // A signal can interrupt pread before any bytes arrive; that is no failure, so the same
        // range is asked for again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

KSliceFile::KSliceFile(std::shared_ptr<const KArchiveSource> source, uint64_t offset, uint64_t size)
    : source_(std::move(source)), offset_(offset), size_(size)
{
}

size_t KSliceFile::read(void* buffer, size_t size)
{
    if (!source_)
        return 0;
    // position_ never passes size_, so the subtraction can't wrap. With size_ 100 and position_ 90
    // a request for 64 bytes becomes 10; at the end it becomes 0, which does not count as a
    // failure.
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, size_ - position_));
    size_t got = source_->readAt(buffer, wanted, offset_ + position_);
    position_ += got;
    // The index promised these bytes; the archive shrank or the disk failed.
    if (got < wanted)
        failed_ = true;
    return got;
}

bool KSliceFile::seek(uint64_t position)
{
    // The end itself is a valid position; a closed file refuses every seek.
    if (!source_ || position > size_)
        return false;
    position_ = position;
    return true;
}

std::string normalizeArchiveName(std::string_view name)
{
    std::string result(name);
    std::replace(result.begin(), result.end(), '\\', '/');
    size_t start = 0;
    // Backslashes are already replaced, so ".\a" loses its prefix as "./a" does, and repeated
    // prefixes all go.
    while (result.compare(start, 2, "./") == 0)
        start += 2;
    result.erase(0, start);
    return result;
}
