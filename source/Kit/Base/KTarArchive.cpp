/*
 * Indexes a tar archive and hands out its regular files. mount runs index, which walks from header
 * to header, checks each block with isHeader, carries a long name over to the entry it belongs to
 * and records where each file's data lies. lookup and open then work from that table, and since
 * tar data is stored plain, an opened entry is a KSliceFile over the shared source. A first block
 * that is neither zero nor a header makes mount return null; damage further on ends the walk but
 * keeps the entries found so far.
 */
#include "Kit/Base/KTarArchive.h"

#include "Kit/Base/KSystem.h"

#include <algorithm>
#include <cstring>

namespace {

// Header fields (offset, length) of the ustar layout.
constexpr size_t kNameField = 0, kNameLength = 100;
constexpr size_t kSizeField = 124, kMtimeField = 136, kNumberLength = 12;
constexpr size_t kChecksumField = 148, kChecksumLength = 8;
constexpr size_t kTypeField = 156;
constexpr size_t kMagicField = 257;
constexpr size_t kPrefixField = 345, kPrefixLength = 155;

// Long names longer than this are taken for damage.
constexpr uint64_t kMaxLongName = 65536;

// An octal field (blank or zero padded), or GNU's base-256 form for big
// values; false for anything else.
bool parseNumber(const unsigned char* field, size_t length, uint64_t& value)
{
    value = 0;
    if (field[0] & 0x80) {
        if (field[0] != 0x80)
            return false; // negative, or more than 64 bits
        for (size_t i = 1; i < length; ++i) {
            // Once the top byte is in use, shifting by eight more bits would lose it, so the value
            // is refused. A field of 0x80, zeros and then 0x01 0x00 gives 256.
            if (value >> 56)
                return false;
            value = value << 8 | field[i];
        }
        return true;
    }
    size_t i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
        // The same guard for three bits per digit; "0000644" gives 420.
        if (value >> 61)
            return false;
        value = value << 3 | static_cast<uint64_t>(field[i] - '0');
    }
    // Digits must run to the end of the field or to a zero byte or blank. A blank field therefore
    // passes as 0, while "12x" fails.
    return i == length || field[i] == 0 || field[i] == ' ';
}

std::string fieldText(const unsigned char* field, size_t length)
{
    const auto* text = reinterpret_cast<const char*>(field);
    // A name that fills its whole field has no terminating zero, so strnlen has to stop at the
    // field's length.
    return std::string(text, strnlen(text, length));
}

bool isZeroBlock(const unsigned char* block)
{
    return std::all_of(block, block + KTarArchive::kBlockSize, [](unsigned char byte) { return byte == 0; });
}

// The "path" of pax extended-header records ("<length> <key>=<value>\n").
std::string paxPath(const std::string& records)
{
    std::string path;
    size_t at = 0;
    while (at < records.size()) {
        size_t space = records.find(' ', at);
        if (space == std::string::npos)
            break;
        size_t length = 0;
        for (size_t i = at; i < space; ++i) {
            // The running value is tested before it is multiplied, so a long row of digits can't
            // overflow it.
            if (records[i] < '0' || records[i] > '9' || length > records.size())
                return path;
            length = length * 10 + static_cast<size_t>(records[i] - '0');
        }
        // The length counts its own digits, the blank and the newline. For "12 path=a/b\n" space
        // is 2, the record is the 9 bytes from "path=" on, and substr(5, 3) gives "a/b". A length
        // that leaves no record text or runs past the data ends the walk with the path found so
        // far; this also keeps record.back() valid.
        if (length <= space - at + 1 || length > records.size() - at)
            break;
        std::string_view record(records.data() + space + 1, at + length - space - 1);
        if (record.substr(0, 5) == "path=" && record.back() == '\n')
            path = std::string(record.substr(5, record.size() - 6));
        at += length;
    }
    return path;
}

} // namespace

bool KTarArchive::isHeader(const unsigned char* block)
{
    uint64_t stored = 0;
    if (!parseNumber(block + kChecksumField, kChecksumLength, stored) || block[kChecksumField] == 0)
        return false;
    // The sum counts the checksum field as blanks; old writers summed signed bytes.
    uint64_t sum = 0;
    int64_t signedSum = 0;
    for (size_t i = 0; i < kBlockSize; ++i) {
        bool inChecksum = i >= kChecksumField && i < kChecksumField + kChecksumLength;
        unsigned char byte = inChecksum ? ' ' : block[i];
        sum += byte;
        signedSum += static_cast<signed char>(byte);
    }
    return stored == sum || static_cast<int64_t>(stored) == signedSum;
}

std::shared_ptr<KTarArchive> KTarArchive::mount(std::shared_ptr<KArchiveSource> source)
{
    std::shared_ptr<KTarArchive> archive(new KTarArchive(std::move(source)));
    if (!archive->index())
        return nullptr;
    return archive;
}

bool KTarArchive::index()
{
    const char* path = source_->path().c_str();
    unsigned char block[kBlockSize];
    std::string longName; // names the next entry, from a GNU or pax record
    uint64_t offset = 0;
    auto damaged = [&](const char* what) {
        KSystem::log("Resource: '%s' is damaged at byte %llu (%s); %zu files kept", path,
            static_cast<unsigned long long>(offset), what, entries_.size());
    };

    if (source_->size() < kBlockSize)
        return false;
    while (offset + kBlockSize <= source_->size()) {
        if (source_->readAt(block, kBlockSize, offset) != kBlockSize) {
            damaged("unreadable header");
            break;
        }
        // A zero block right at the start gives a mounted archive without files.
        if (isZeroBlock(block))
            break; // the end marker
        if (!isHeader(block)) {
            if (offset == 0)
                return false;
            damaged("bad header");
            break;
        }
        uint64_t size = 0;
        uint64_t mtime = 0;
        if (!parseNumber(block + kSizeField, kNumberLength, size) || !parseNumber(block + kMtimeField, kNumberLength, mtime)) {
            damaged("bad number in header");
            break;
        }
        uint64_t dataOffset = offset + kBlockSize;
        // The loop condition puts dataOffset inside the file, so this subtraction can't wrap,
        // whereas dataOffset + size could with a huge size. The check also keeps the rounding at
        // the end of the loop from overflowing.
        if (size > source_->size() - dataOffset) {
            damaged("entry runs past the end of the file");
            break;
        }

        char type = static_cast<char>(block[kTypeField]);
        if (type == 'L' || type == 'x') {
            // Checked before the string is allocated, so a damaged size can't demand a huge
            // buffer.
            if (size > kMaxLongName) {
                damaged("long name too long");
                break;
            }
            std::string data(size, '\0');
            if (source_->readAt(data.data(), data.size(), dataOffset) != data.size()) {
                damaged("unreadable long name");
                break;
            }
            // GNU data ends in a zero byte, which c_str() cuts off; pax data is a list of records,
            // and without a path among them longName ends up empty, so the header's own name is
            // used.
            longName = type == 'L' ? std::string(data.c_str()) : paxPath(data);
        } else if (type == '0' || type == '\0' || type == '7') {
            std::string name = longName;
            if (name.empty()) {
                name = fieldText(block + kNameField, kNameLength);
                std::string prefix = fieldText(block + kPrefixField, kPrefixLength);
                // Only POSIX ustar has a prefix field; GNU keeps other data there.
                if (std::memcmp(block + kMagicField, "ustar\0", 6) == 0 && !prefix.empty())
                    name = prefix + "/" + name;
            }
            name = normalizeArchiveName(name);
            // A name ending in a slash stands for a folder even under a regular-file type, as old
            // archives write it, so it gets no entry.
            if (!name.empty() && name.back() != '/')
                entries_.try_emplace(std::move(name), Entry {dataOffset, size, static_cast<int64_t>(mtime)});
            longName.clear();
        } else if (type != 'g') {
            longName.clear(); // the long name belonged to this skipped entry
        }
        // Data is padded to whole blocks. With tar's 512-byte blocks, 1000 bytes take (1000 + 511)
        // / 512 = 2 of them, so the next header lies 1024 bytes after dataOffset; after an empty
        // entry it follows at once.
        offset = dataOffset + (size + kBlockSize - 1) / kBlockSize * kBlockSize;
    }
    return true;
}

bool KTarArchive::lookup(std::string_view name, KResourceFileInfo& info) const
{
    // The keys were normalised by index, but the name is compared as given, so callers must pass
    // the normalised form. On a miss info is left untouched.
    auto found = entries_.find(name);
    if (found == entries_.end())
        return false;
    info.exists = true;
    info.size = found->second.size;
    info.modificationTime = found->second.modificationTime;
    return true;
}

std::unique_ptr<KResourceFile> KTarArchive::open(std::string_view name)
{
    auto found = entries_.find(name);
    if (found == entries_.end())
        return nullptr;
    // No data is read here; an I/O error shows only when the slice is read.
    return std::make_unique<KSliceFile>(source_, found->second.offset, found->second.size);
}
