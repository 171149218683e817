// Test fixtures for the file layer: a scratch data folder that becomes the
// working directory, and writers of small zip (through minizip) and tar
// (by hand) archives.
#pragma once

#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"
#include "Kit/Base/KZipCipher.h"
#include "Support/RawDeflate.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fixtures {

// A fresh data folder as the working directory; restores the old one and
// unmounts every archive when it goes.
class DataFolder {
public:
    DataFolder()
    {
        char pattern[] = "/tmp/strova-data-XXXXXX";
        path_ = mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
        KSystem::clearLog();
    }
    ~DataFolder()
    {
        KResource::removeAllArchives();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::filesystem::path previous_;
};

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

inline std::string readFile(const std::string& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

// Text that deflates well but is not one repeated byte.
inline std::string sampleText(size_t size, unsigned seed = 1)
{
    static const char* words[] = {"scene ", "element ", "portal_up ", "zoom ", "inventory ", "=", "\n", "0.75 ", "hint "};
    std::string text;
    while (text.size() < size) {
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % 9];
    }
    text.resize(size);
    return text;
}

// Bytes deflate can't shrink: zlib keeps them in stored blocks, so a changed
// byte still inflates and only the checksum catches it.
inline std::string noiseBytes(size_t size, unsigned seed = 7)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 23);
    }
    return bytes;
}

struct ZipEntry {
    ZipEntry(std::string name, std::string data, bool deflate = true, std::string password = "", std::string localExtra = "")
        : name(std::move(name)), data(std::move(data)), deflate(deflate), password(std::move(password)), localExtra(std::move(localExtra))
    {
    }
    std::string name;
    std::string data;
    bool deflate;
    std::string password; // empty: not encrypted
    std::string localExtra; // the local header's extra field, not repeated in the directory
};

// Entries are compressed and encrypted here and written raw: Debian's minizip
// has no working zip encryption.
inline void writeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr) << path;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info {};
        info.tmz_date = {0, 30, 12, 15, 5, 2024}; // 2024-06-15 12:30:00 local time
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()));
        std::string body = entry.deflate ? rawDeflate(entry.data) : entry.data;
        if (!entry.password.empty()) {
            std::string header = "twelve-bytes";
            header[11] = static_cast<char>(crc >> 24); // the password check byte
            body = header + body;
            KZipCipher(entry.password).encrypt(reinterpret_cast<unsigned char*>(body.data()), body.size());
        }
        ASSERT_EQ(zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, entry.localExtra.data(),
                      static_cast<uInt>(entry.localExtra.size()), nullptr, 0, nullptr, entry.deflate ? Z_DEFLATED : 0,
                      Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, entry.password.empty() ? 0 : 1),
            ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, body.data(), static_cast<unsigned>(body.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZipRaw(zip, entry.data.size(), crc), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

struct TarEntry {
    TarEntry(std::string name, std::string data, char type = '0', uint64_t mtime = 1700000000, std::string prefix = "")
        : name(std::move(name)), data(std::move(data)), type(type), mtime(mtime), prefix(std::move(prefix))
    {
    }
    std::string name;
    std::string data;
    char type;
    uint64_t mtime;
    std::string prefix; // the ustar prefix field
};

inline std::string tarHeader(const std::string& name, uint64_t size, char type, uint64_t mtime, const std::string& prefix = "")
{
    std::string header(512, '\0');
    std::memcpy(&header[0], name.data(), std::min<size_t>(name.size(), 100));
    std::snprintf(&header[100], 8, "%07o", 0644);
    std::snprintf(&header[108], 8, "%07o", 0);
    std::snprintf(&header[116], 8, "%07o", 0);
    std::snprintf(&header[124], 12, "%011llo", static_cast<unsigned long long>(size));
    std::snprintf(&header[136], 12, "%011llo", static_cast<unsigned long long>(mtime));
    header[156] = type;
    std::memcpy(&header[257], "ustar\0" "00", 8);
    std::memcpy(&header[345], prefix.data(), std::min<size_t>(prefix.size(), 155));
    std::memset(&header[148], ' ', 8);
    unsigned sum = 0;
    for (unsigned char byte : header)
        sum += byte;
    std::snprintf(&header[148], 8, "%06o", sum);
    return header;
}

inline std::string padToBlock(std::string data)
{
    data.resize((data.size() + 511) / 512 * 512, '\0');
    return data;
}

// A tar image; names longer than 100 characters get a GNU long-name record.
inline std::string tarImage(const std::vector<TarEntry>& entries)
{
    std::string image;
    for (const TarEntry& entry : entries) {
        if (entry.name.size() > 100) {
            image += tarHeader("././@LongLink", entry.name.size() + 1, 'L', 0);
            image += padToBlock(entry.name + '\0');
        }
        image += tarHeader(entry.name.substr(0, 100), entry.data.size(), entry.type, entry.mtime, entry.prefix);
        image += padToBlock(entry.data);
    }
    image += std::string(1024, '\0');
    return image;
}

inline void writeTar(const std::string& path, const std::vector<TarEntry>& entries) { writeFile(path, tarImage(entries)); }

inline std::string loadText(const std::string& name)
{
    std::vector<uint8_t> data;
    if (!KResource::loadWholeFile(name, data))
        return "<failed>";
    return std::string(data.begin(), data.end());
}

} // namespace fixtures
