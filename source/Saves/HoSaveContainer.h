// HoSaveContainer: the file form of an XML save document: a zip archive with
// exactly one entry "data.xml" (deflate, default level) holding the document
// text byte for byte.
//
// write() builds the archive in a temporary file beside the target and puts
// it in place through HoSafeFile, so a crash or a failed write leaves the
// previous container. read() tells a missing file from a damaged one; the
// caller moves a damaged one aside before anything can overwrite it.
#pragma once

#include <cstddef>
#include <string>

namespace HoSaveContainer {

constexpr const char* kEntryName = "data.xml";
// Larger entries are taken as damage.
constexpr unsigned long long kMaxTextBytes = 256ull * 1024 * 1024;

// False (logged, the old file untouched) when it could not be written.
bool write(const std::string& path, const std::string& text);

enum class ReadResult {
    read,     // text holds the entry
    missing,  // no file at path
    damaged,  // a file that is no zip, lacks the entry or fails its checksum
};
ReadResult read(const std::string& path, std::string& text);

} // namespace HoSaveContainer
