// Data archives (zip or tar): the input is a whole archive file. It is
// mounted through the file layer like data.pak, then every file in it is
// opened, read, sought and read whole. Encrypted zip entries use the
// password "fuzz" (the seed archives are encrypted with it).
#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"

#include "FuzzInput.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reading stops here per file; a few megabytes show every fault of a reader.
constexpr size_t kMaxBytesPerFile = 4 << 20;

const std::string& archivePath()
{
    static const std::string path = "/tmp/strova-fuzz-archive-" + std::to_string(getpid()) + ".pak";
    return path;
}

bool writeArchive(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(archivePath().c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Reads up to the cap; returns the number of bytes read.
uint64_t readAll(KResourceFile& file)
{
    std::vector<uint8_t> buffer(65536);
    uint64_t total = 0;
    while (total < kMaxBytesPerFile) {
        size_t got = file.read(buffer.data(), buffer.size());
        total += got;
        if (got < buffer.size())
            break;
    }
    return total;
}

void readFile(const std::string& name)
{
    KResourceFileInfo info = KResource::getFileInfo(name);
    FUZZ_CHECK(info.exists);
    std::unique_ptr<KResourceFile> file = KResource::open(name);
    if (!file)
        return; // refused at open (logged): damaged, or encrypted another way
    FUZZ_CHECK(file->size() == info.size);
    uint64_t read = readAll(*file);
    FUZZ_CHECK(read <= file->size());
    FUZZ_CHECK(file->tell() >= read && file->tell() <= file->size());
    // A short read of a file the archive promised more of is a failure.
    if (read < std::min<uint64_t>(file->size(), kMaxBytesPerFile))
        FUZZ_CHECK(file->failed());

    // Seeking inside and past the end, then reading again from the middle.
    uint64_t middle = std::min<uint64_t>(file->size() / 2, kMaxBytesPerFile);
    FUZZ_CHECK(!file->seek(file->size() + 1));
    if (file->seek(middle)) {
        uint8_t bytes[256];
        file->read(bytes, sizeof bytes);
    }
    if (file->seek(0)) {
        uint8_t bytes[256];
        file->read(bytes, sizeof bytes);
    }
    file->close();
    uint8_t after = 0;
    FUZZ_CHECK(file->read(&after, 1) == 0);

    std::vector<uint8_t> whole;
    if (KResource::loadWholeFile(name, whole))
        FUZZ_CHECK(whole.size() == info.size);
    else
        FUZZ_CHECK(whole.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KSystem::clearLog();
    if (!writeArchive(data, size))
        return 0;
    if (KResource::addArchive(archivePath(), "fuzz")) {
        for (const std::string& name : KResource::archiveFileNames()) {
            // Absolute names are looked up on disk only: the archive's own
            // copy can never be read that way.
            if (!name.empty() && name[0] != '/')
                readFile(name);
        }
    }
    KResource::removeAllArchives();
    std::remove(archivePath().c_str());
    return 0;
}
