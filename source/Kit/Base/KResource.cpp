#include "Kit/Base/KResource.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

// A file of the data folder.
class KDiskFile final : public KResourceFile {
public:
    KDiskFile(std::FILE* file, uint64_t size) : file_(file), size_(size) {}
    ~KDiskFile() override { std::fclose(file_); }

    size_t read(void* buffer, size_t size) override { return std::fread(buffer, 1, size, file_); }
    bool seek(uint64_t position) override
    {
        return position <= size_ && std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
    }
    uint64_t tell() const override { return static_cast<uint64_t>(std::ftell(file_)); }
    uint64_t size() const override { return size_; }

private:
    std::FILE* file_;
    uint64_t size_;
};

} // namespace

bool KResource::addArchive(const std::string&, const std::string&) { return false; }
void KResource::removeAllArchives() {}
void KResource::shutdown() { removeAllArchives(); }

std::unique_ptr<KResourceFile> KResource::open(const std::string& name)
{
    struct stat info {};
    if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file)
        return nullptr;
    return std::make_unique<KDiskFile>(file, static_cast<uint64_t>(info.st_size));
}

KResourceFileInfo KResource::getFileInfo(const std::string& name)
{
    KResourceFileInfo result;
    struct stat info {};
    if (stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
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
    data.resize(file->size());
    if (file->read(data.data(), data.size()) != data.size()) {
        data.clear();
        return false;
    }
    return true;
}
