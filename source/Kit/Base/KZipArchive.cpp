#include "Kit/Base/KZipArchive.h"

#include "Kit/Base/KZipEntryFile.h"

#include "Kit/Base/KSystem.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <zlib.h>

namespace {

// Deflate never expands more than this: its longest match, 258 bytes, costs
// at least two bits. An entry claiming more is damaged, and believing it
// would make whole-file readers allocate what the archive says.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Handles kept for reuse per archive; two opening threads need two.
constexpr size_t kMaxIdleHandles = 4;

// minizip reads headers a few bytes at a time; each handle's stream serves
// them from a window of the file instead of one system call per field.
constexpr size_t kWindowSize = 16384;

struct KZipStream {
    const KArchiveSource* source;
    uint64_t position = 0;
    uint64_t windowStart = 0;
    size_t windowLength = 0;
    unsigned char window[kWindowSize];
};

voidpf ZCALLBACK openStream(voidpf opaque, const void*, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    auto* stream = new KZipStream;
    stream->source = static_cast<const KArchiveSource*>(opaque);
    return stream;
}

uLong ZCALLBACK readStream(voidpf, voidpf opaque, void* buffer, uLong size)
{
    auto* stream = static_cast<KZipStream*>(opaque);
    auto* out = static_cast<unsigned char*>(buffer);
    uLong done = 0;
    while (done < size) {
        uint64_t at = stream->position;
        if (at >= stream->windowStart && at < stream->windowStart + stream->windowLength) {
            size_t count = static_cast<size_t>(std::min<uint64_t>(size - done, stream->windowStart + stream->windowLength - at));
            std::memcpy(out + done, stream->window + (at - stream->windowStart), count);
            done += count;
            stream->position += count;
            continue;
        }
        if (size - done >= kWindowSize) { // big reads go straight to the caller
            size_t got = stream->source->readAt(out + done, size - done, at);
            done += got;
            stream->position += got;
            break;
        }
        stream->windowStart = at;
        stream->windowLength = stream->source->readAt(stream->window, kWindowSize, at);
        if (stream->windowLength == 0)
            break;
    }
    return done;
}

uLong ZCALLBACK writeStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellStream(voidpf, voidpf opaque) { return static_cast<KZipStream*>(opaque)->position; }

long ZCALLBACK seekStream(voidpf, voidpf opaque, ZPOS64_T offset, int origin)
{
    auto* stream = static_cast<KZipStream*>(opaque);
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        stream->position = offset;
        return 0;
    case ZLIB_FILEFUNC_SEEK_CUR:
        stream->position += offset;
        return 0;
    case ZLIB_FILEFUNC_SEEK_END:
        stream->position = stream->source->size() + offset;
        return 0;
    default:
        return -1;
    }
}

int ZCALLBACK closeStream(voidpf, voidpf opaque)
{
    delete static_cast<KZipStream*>(opaque);
    return 0;
}

int ZCALLBACK streamError(voidpf, voidpf) { return 0; }

uint32_t le16(const unsigned char* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8; }
uint32_t le32(const unsigned char* at) { return le16(at) | le16(at + 2) << 16; }

constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kCentralRecordSize = 46;
constexpr size_t kLocalHeaderSize = 30;
// The local header's extra field is not in the directory; first opens read
// this much of it along with the header (a longer one costs a second read).
constexpr size_t kLocalExtraGuess = 64;

// The zip64 extended information field (id 1) of a directory record holds,
// in this order, the 64-bit values of the size, the compressed size and the
// local header's offset whose 32-bit fields hold 0xFFFFFFFF. Debian's
// minizip leaves the field unread and gives those markers as sizes.
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr uint32_t kZip64FieldId = 1;

// Replaces each value that holds the marker by the field's, in order; a
// value the field lacks keeps the marker (and its entry is refused).
void readZip64Values(const unsigned char* extra, size_t length, std::initializer_list<uint64_t*> values)
{
    for (size_t at = 0; at + 4 <= length;) {
        const unsigned char* field = extra + at + 4;
        const size_t fieldLength = le16(extra + at + 2);
        const bool zip64 = le16(extra + at) == kZip64FieldId;
        at += 4 + fieldLength;
        if (at > length)
            return;
        if (!zip64)
            continue;
        const unsigned char* end = field + fieldLength;
        for (uint64_t* value : values) {
            if (*value != kZip64Marker)
                continue;
            if (end - field < 8)
                return;
            *value = uint64_t(le32(field)) | uint64_t(le32(field + 4)) << 32;
            field += 8;
        }
        return;
    }
}

int64_t toEpochTime(const tm_unz& date)
{
    std::tm local {};
    local.tm_year = static_cast<int>(date.tm_year) - 1900;
    local.tm_mon = static_cast<int>(date.tm_mon);
    local.tm_mday = static_cast<int>(date.tm_mday);
    local.tm_hour = static_cast<int>(date.tm_hour);
    local.tm_min = static_cast<int>(date.tm_min);
    local.tm_sec = static_cast<int>(date.tm_sec);
    local.tm_isdst = -1;
    std::time_t time = std::mktime(&local);
    return time == -1 ? 0 : time;
}

} // namespace

KZipArchive::KZipArchive(std::shared_ptr<KArchiveSource> source, const std::string& password)
    : source_(std::move(source)), password_(password)
{
}

KZipArchive::~KZipArchive()
{
    for (unzFile handle : idleHandles_)
        unzClose(handle);
    explicit_bzero(password_.data(), password_.size());
}

std::shared_ptr<KZipArchive> KZipArchive::mount(std::shared_ptr<KArchiveSource> source, const std::string& password)
{
    std::shared_ptr<KZipArchive> archive(new KZipArchive(std::move(source), password));
    unzFile handle = archive->openHandle();
    if (!handle)
        return nullptr;
    archive->index(handle);
    archive->giveBackHandle(handle);
    return archive;
}

unzFile KZipArchive::openHandle()
{
    zlib_filefunc64_def functions {};
    functions.zopen64_file = openStream;
    functions.zread_file = readStream;
    functions.zwrite_file = writeStream;
    functions.ztell64_file = tellStream;
    functions.zseek64_file = seekStream;
    functions.zclose_file = closeStream;
    functions.zerror_file = streamError;
    functions.opaque = const_cast<KArchiveSource*>(source_.get());
    return unzOpen2_64(source_->path().c_str(), &functions);
}

unzFile KZipArchive::takeHandle()
{
    {
        std::lock_guard lock(handlesLock_);
        if (!idleHandles_.empty()) {
            unzFile handle = idleHandles_.back();
            idleHandles_.pop_back();
            return handle;
        }
    }
    return openHandle();
}

void KZipArchive::giveBackHandle(unzFile handle)
{
    {
        std::lock_guard lock(handlesLock_);
        if (idleHandles_.size() < kMaxIdleHandles) {
            idleHandles_.push_back(handle);
            return;
        }
    }
    unzClose(handle);
}

void KZipArchive::index(unzFile handle)
{
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(handle, &global) != UNZ_OK || global.number_entry == 0)
        return;
    std::vector<char> name(65536 + 1);
    std::vector<unsigned char> extra(65535);
    int result = unzGoToFirstFile(handle);
    for (; result == UNZ_OK; result = unzGoToNextFile(handle)) {
        unz_file_info64 info {};
        unz64_file_pos position {};
        result = unzGetCurrentFileInfo64(handle, &info, name.data(), static_cast<uLong>(name.size()), extra.data(),
            static_cast<uLong>(extra.size()), nullptr, 0);
        if (result == UNZ_OK)
            result = unzGetFilePos64(handle, &position);
        if (result != UNZ_OK)
            break;
        std::string entryName = normalizeArchiveName(std::string_view(name.data(), std::min<size_t>(info.size_filename, name.size() - 1)));
        if (entryName.empty() || entryName.back() == '/')
            continue; // a folder
        uint64_t size = info.uncompressed_size;
        uint64_t compressedSize = info.compressed_size;
        readZip64Values(extra.data(), std::min<size_t>(info.size_file_extra, extra.size()), {&size, &compressedSize});
        KZipEntryInfo entry {position, size, compressedSize, toEpochTime(info.tmu_date),
            static_cast<uint32_t>(info.crc), static_cast<uint32_t>(info.dosDate), static_cast<uint32_t>(info.flag),
            static_cast<uint32_t>(info.compression_method)};
        entries_.try_emplace(std::move(entryName), entry);
    }
    if (result != UNZ_END_OF_LIST_OF_FILE)
        KSystem::log("Resource: '%s' has a damaged directory; %zu files kept", source_->path().c_str(), entries_.size());
    readLocalHeaderOffsets();
}

bool KZipArchive::lookup(std::string_view name, KResourceFileInfo& info) const
{
    auto found = entries_.find(name);
    if (found == entries_.end())
        return false;
    info.exists = true;
    info.size = found->second.info.size;
    info.modificationTime = found->second.info.modificationTime;
    return true;
}

namespace {
// The local header offset and name length of a directory record that is the
// entry's (its flags, method and CRC agree). A zip64 offset is in the
// record's extra field, which then must lie within the `length` bytes at hand.
bool entryRecord(const unsigned char* record, size_t length, const KZipEntryInfo& info, uint64_t& localHeader, uint32_t& nameLength)
{
    if (length < kCentralRecordSize || le32(record) != kCentralSignature || le16(record + 8) != info.flags ||
        le16(record + 10) != info.method || le32(record + 16) != info.crc)
        return false;
    const uint32_t recordNameLength = le16(record + 28);
    uint64_t offset = le32(record + 42);
    if (offset == kZip64Marker) {
        const size_t extraLength = le16(record + 30);
        if (kCentralRecordSize + recordNameLength + extraLength > length)
            return false;
        uint64_t compressedSize = le32(record + 20), size = le32(record + 24);
        readZip64Values(record + kCentralRecordSize + recordNameLength, extraLength, {&size, &compressedSize, &offset});
        if (offset == kZip64Marker)
            return false;
    }
    localHeader = offset;
    nameLength = recordNameLength;
    return true;
}

// The bytes of a directory record with its name and extra field.
size_t recordLength(const unsigned char* record) { return kCentralRecordSize + le16(record + 28) + le16(record + 30); }

// A directory larger than this is left to be read record by record.
constexpr uint64_t kMaxDirectoryRead = 64u << 20;
} // namespace

// The directory in one read, so that first opens go straight to the local
// headers (zip64 offsets included). Its records sit where minizip found them
// unless bytes precede the archive; then nothing agrees and each entry keeps
// kUnknown.
void KZipArchive::readLocalHeaderOffsets()
{
    uint64_t start = kUnknown;
    for (const auto& [name, entry] : entries_)
        start = std::min<uint64_t>(start, entry.info.position.pos_in_zip_directory);
    if (start >= source_->size() || source_->size() - start > kMaxDirectoryRead)
        return;
    std::vector<unsigned char> directory(static_cast<size_t>(source_->size() - start));
    directory.resize(source_->readAt(directory.data(), directory.size(), start));
    for (auto& [name, entry] : entries_) {
        const uint64_t at = entry.info.position.pos_in_zip_directory - start;
        if (at < directory.size())
            entryRecord(directory.data() + at, directory.size() - at, entry.info, entry.localHeader, entry.nameLength);
    }
}

// Where an entry's local header is (when nothing precedes the archive): from
// the directory the mount read, else from the entry's own directory record.
// False leaves the entry to minizip.
bool KZipArchive::localHeaderOf(const Entry& entry, uint64_t& local, uint32_t& nameLength) const
{
    local = entry.localHeader;
    nameLength = entry.nameLength;
    if (local != kUnknown)
        return true;
    const uint64_t at = entry.info.position.pos_in_zip_directory;
    unsigned char central[kCentralRecordSize];
    if (source_->readAt(central, sizeof central, at) != sizeof central)
        return false;
    if (le32(central + 42) != kZip64Marker)
        return entryRecord(central, sizeof central, entry.info, local, nameLength);
    std::vector<unsigned char> record(recordLength(central)); // the offset is in the extra field
    record.resize(source_->readAt(record.data(), record.size(), at));
    return entryRecord(record.data(), record.size(), entry.info, local, nameLength);
}

// The data offset a local header gives, when the header gets the checks
// minizip gives it; 0 leaves anything else (zip64 sizes, disagreeing
// headers) to minizip, to be found or refused as before.
uint64_t KZipArchive::dataOffsetFrom(const unsigned char* header, const KZipEntryInfo& info, uint64_t local, uint32_t nameLength)
{
    if (le32(header) != kLocalSignature || le16(header + 8) != info.method)
        return 0;
    // Sizes and CRC may follow the data instead (flag 8); 0xFFFFFFFF sizes
    // are in a zip64 extra field.
    if ((le16(header + 6) & 8) == 0) {
        const uint32_t compressed = le32(header + 18), size = le32(header + 22);
        if (le32(header + 14) != info.crc || (compressed != 0xFFFFFFFF && compressed != info.compressedSize) ||
            (size != 0xFFFFFFFF && size != info.size))
            return 0;
    }
    if (le16(header + 26) != nameLength)
        return 0;
    return local + kLocalHeaderSize + nameLength + le16(header + 28);
}

// The data of an entry found by reading its local header (and its
// directory record, unless the mount read it), where minizip would read a
// window around each.
uint64_t KZipArchive::readDataOffset(const Entry& entry) const
{
    uint64_t local = 0;
    uint32_t nameLength = 0;
    unsigned char header[kLocalHeaderSize];
    if (!localHeaderOf(entry, local, nameLength) || source_->readAt(header, sizeof header, local) != sizeof header)
        return 0;
    return dataOffsetFrom(header, entry.info, local, nameLength);
}

bool KZipArchive::dataFits(const Entry& entry, uint64_t offset) const
{
    return offset != 0 && offset <= source_->size() && entry.info.compressedSize <= source_->size() - offset;
}

// A first open of a deflated entry reads its local header and its data in
// one read: the header gets its checks, and the bytes after it are inflate's
// first input. Null leaves the entry to the usual way.
std::unique_ptr<KZipEntryFile> KZipArchive::openFirstTime(const Entry& entry, const std::string& name)
{
    uint64_t local = 0;
    uint32_t nameLength = 0;
    if (!localHeaderOf(entry, local, nameLength))
        return nullptr;
    auto file = std::make_unique<KZipEntryFile>(source_, entry.info, name, KZipCipher());
    size_t capacity = 0;
    unsigned char* buffer = file->inputBuffer(capacity);
    if (!buffer)
        return nullptr;
    const uint64_t wanted = kLocalHeaderSize + nameLength + kLocalExtraGuess + entry.info.compressedSize;
    const size_t got = source_->readAt(buffer, static_cast<size_t>(std::min<uint64_t>(capacity, wanted)), local);
    const uint64_t offset = got >= kLocalHeaderSize ? dataOffsetFrom(buffer, entry.info, local, nameLength) : 0;
    if (!dataFits(entry, offset))
        return nullptr;
    entry.dataOffset.store(offset, std::memory_order_relaxed);
    const uint64_t skip = offset - local;
    const size_t preloaded = skip < got ? static_cast<size_t>(std::min<uint64_t>(got - skip, entry.info.compressedSize)) : 0;
    if (!file->start(offset, static_cast<size_t>(skip), preloaded))
        return nullptr;
    return file;
}

uint64_t KZipArchive::locateData(const Entry& entry, const std::string& name)
{
    uint64_t offset = entry.dataOffset.load(std::memory_order_relaxed);
    if (offset != 0)
        return offset;
    offset = readDataOffset(entry);
    if (dataFits(entry, offset)) {
        entry.dataOffset.store(offset, std::memory_order_relaxed);
        return offset;
    }
    offset = 0;
    unzFile handle = takeHandle();
    if (!handle) {
        KSystem::log("Resource: cannot reopen '%s'", source_->path().c_str());
        return 0;
    }
    // A raw open parses the local header without decoding anything.
    int method = 0;
    int level = 0;
    if (unzGoToFilePos64(handle, &entry.info.position) == UNZ_OK && unzOpenCurrentFile2(handle, &method, &level, 1) == UNZ_OK) {
        offset = unzGetCurrentFileZStreamPos64(handle);
        unzCloseCurrentFile(handle);
    }
    giveBackHandle(handle);
    if (!dataFits(entry, offset)) {
        KSystem::log("Resource: '%s' in '%s' is damaged (its data lies outside the archive)", name.c_str(), source_->path().c_str());
        return 0;
    }
    entry.dataOffset.store(offset, std::memory_order_relaxed);
    return offset;
}

std::unique_ptr<KResourceFile> KZipArchive::open(std::string_view name)
{
    auto found = entries_.find(name);
    if (found == entries_.end())
        return nullptr;
    const KZipEntryInfo& info = found->second.info;
    std::string entryName(name);
    const char* path = source_->path().c_str();
    if (info.method != 0 && info.method != Z_DEFLATED) {
        KSystem::log("Resource: '%s' in '%s' uses the unsupported compression method %u", entryName.c_str(), path, info.method);
        return nullptr;
    }
    if (info.encrypted() && password_.empty()) {
        KSystem::log("Resource: '%s' in '%s' is encrypted and no archive password is set", entryName.c_str(), path);
        return nullptr;
    }
    if (info.method == 0 && info.size + (info.encrypted() ? KZipCipher::kHeaderSize : 0) != info.compressedSize) {
        KSystem::log("Resource: '%s' in '%s' is damaged (stored with two different sizes)", entryName.c_str(), path);
        return nullptr;
    }
    if (info.method == Z_DEFLATED && info.size / kMaxDeflateRatio > info.compressedSize) {
        KSystem::log("Resource: '%s' in '%s' is damaged (%llu bytes cannot come from %llu compressed bytes)", entryName.c_str(), path,
            static_cast<unsigned long long>(info.size), static_cast<unsigned long long>(info.compressedSize));
        return nullptr;
    }
    if (info.method == Z_DEFLATED && !info.encrypted() && found->second.dataOffset.load(std::memory_order_relaxed) == 0) {
        if (auto file = openFirstTime(found->second, entryName))
            return file;
    }
    uint64_t dataOffset = locateData(found->second, entryName);
    if (dataOffset == 0)
        return nullptr;
    if (info.method == 0 && !info.encrypted())
        return std::make_unique<KSliceFile>(source_, dataOffset, info.size);

    auto file = std::make_unique<KZipEntryFile>(source_, info, std::move(entryName), info.encrypted() ? KZipCipher(password_) : KZipCipher());
    if (!file->start(dataOffset))
        return nullptr;
    return file;
}
