#include "Kit/Base/KResource.h"

#include "Kit/Base/KResourceArchive.h"
#include "Kit/Base/KSystem.h"
#include "Kit/Base/KTarArchive.h"
#include "Kit/Base/KZipArchive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <optional>
#include <sys/stat.h>

namespace {

// A file of the data folder.
class KDiskFile final : public KResourceFile {
public:
    KDiskFile(std::FILE* file, uint64_t size) : file_(file), size_(size) {}
    ~KDiskFile() override { close(); }

    size_t read(void* buffer, size_t size) override
    {
        if (!file_)
            return 0;
        size_t got = std::fread(buffer, 1, size, file_);
        if (got < size && std::ferror(file_))
            failed_ = true;
        return got;
    }
    bool seek(uint64_t position) override
    {
        return file_ && position <= size_ && fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
    }
    uint64_t tell() const override { return file_ ? static_cast<uint64_t>(ftello(file_)) : 0; }
    uint64_t size() const override { return size_; }
    void close() override
    {
        if (file_)
            std::fclose(file_);
        file_ = nullptr;
    }

private:
    std::FILE* file_;
    uint64_t size_;
};

std::mutex g_archivesLock;
std::vector<std::shared_ptr<KResourceArchive>> g_archives;

std::string diskPath(const std::string& name)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The name to look for inside archives; none for absolute paths outside the
// data folder (the state folder, temporary files), which only live on disk.
std::optional<std::string> archiveName(const std::string& name)
{
    std::string normalized = normalizeArchiveName(name);
    if (normalized.empty() || normalized[0] != '/')
        return normalized;
    std::string dataFolder = KSystem::makeDataPath("");
    if (normalized.compare(0, dataFolder.size(), dataFolder) != 0)
        return std::nullopt;
    return normalizeArchiveName(std::string_view(normalized).substr(dataFolder.size()));
}

// The first mounted archive that holds the name, with the entry's info and
// (when asked for) the name inside the archive.
std::shared_ptr<KResourceArchive> findInArchives(const std::string& name, KResourceFileInfo& info,
                                                 std::string* nameInArchive = nullptr)
{
    std::optional<std::string> inArchive = archiveName(name);
    if (!inArchive)
        return nullptr;
    std::lock_guard lock(g_archivesLock);
    for (const auto& archive : g_archives) {
        if (archive->lookup(*inArchive, info)) {
            if (nameInArchive)
                *nameInArchive = std::move(*inArchive);
            return archive;
        }
    }
    return nullptr;
}

// A file starting with a valid tar header is a tar even when a zip archive
// sits at its end: the zip reader finds a zip's directory anywhere in the last
// 64 KB, which a tar ending with a zip member would fool.
bool startsLikeTar(const KArchiveSource& source)
{
    unsigned char header[512];
    return source.readAt(header, sizeof header, 0) == sizeof header && KTarArchive::isHeader(header);
}

} // namespace

bool KResource::addArchive(const std::string& path, const std::string& password)
{
    KArchiveSource::OpenResult result;
    std::shared_ptr<KArchiveSource> source = KArchiveSource::open(path, result);
    if (result == KArchiveSource::OpenResult::missing) {
        KSystem::log("Resource: missing archive '%s'", path.c_str());
        return false;
    }
    if (!source) {
        KSystem::log("Resource: cannot open archive '%s': %s", path.c_str(), std::strerror(errno));
        return false;
    }

    std::shared_ptr<KResourceArchive> archive;
    if (!startsLikeTar(*source))
        archive = KZipArchive::mount(source, password);
    if (!archive)
        archive = KTarArchive::mount(source);
    if (!archive) {
        KSystem::log("Resource: '%s' is neither a zip nor a tar archive", path.c_str());
        return false;
    }
    KSystem::log("Resource: mounted '%s' (%zu files)", path.c_str(), archive->entryCount());
    std::lock_guard lock(g_archivesLock);
    g_archives.push_back(std::move(archive));
    return true;
}

void KResource::removeAllArchives()
{
    std::vector<std::shared_ptr<KResourceArchive>> unmounted;
    {
        std::lock_guard lock(g_archivesLock);
        unmounted.swap(g_archives);
    }
    // Archives close here, outside the lock (or later, with their last open file).
}

size_t KResource::archiveCount()
{
    std::lock_guard lock(g_archivesLock);
    return g_archives.size();
}

std::vector<std::string> KResource::archiveFileNames()
{
    std::lock_guard lock(g_archivesLock);
    std::vector<std::string> names;
    for (const auto& archive : g_archives) {
        std::vector<std::string> own = archive->entryNames();
        names.insert(names.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    return names;
}

void KResource::shutdown() { removeAllArchives(); }

std::unique_ptr<KResourceFile> KResource::open(const std::string& name)
{
    KResourceFileInfo info;
    std::string nameInArchive;
    if (std::shared_ptr<KResourceArchive> archive = findInArchives(name, info, &nameInArchive))
        return archive->open(nameInArchive);

    std::string path = diskPath(name);
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    // fstat on the open file: the size must match what is read.
    if (fstat(fileno(file), &status) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return std::make_unique<KDiskFile>(file, static_cast<uint64_t>(status.st_size));
}

KResourceFileInfo KResource::getFileInfo(const std::string& name)
{
    KResourceFileInfo result;
    if (findInArchives(name, result))
        return result;
    struct stat info {};
    if (stat(diskPath(name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        result.exists = true;
        result.size = static_cast<uint64_t>(info.st_size);
        result.modificationTime = info.st_mtime;
    }
    return result;
}

bool KResource::loadWholeFile(const std::string& name, std::vector<uint8_t>& data)
{
    data.clear();
    auto file = open(name);
    if (!file)
        return false;
    uint64_t size = file->size();
    try {
        data.resize(size);
    } catch (const std::exception&) { // bad_alloc, or length_error past max_size
        KSystem::log("Resource: '%s' is too large to load (%llu bytes)", name.c_str(), static_cast<unsigned long long>(size));
        return false;
    }
    size_t got = file->read(data.data(), data.size());
    if (got != data.size()) {
        KSystem::log("Resource: short read of '%s' (%zu of %zu bytes)", name.c_str(), got, data.size());
        data.clear();
        return false;
    }
    return true;
}
