/*
 * Packs a document into a one-entry zip and unpacks it again. write drives minizip over a
 * temporary file and hands the closed result to HoSafeFile::commit, while read mounts the archive
 * and refuses it unless the entry gives as many bytes as its size says. The temporary name follows
 * from path alone, so two writes to one path must not overlap.
 */
#include "Saves/HoSaveContainer.h"

#include "Kit/Base/KResourceArchive.h"
#include "Kit/Base/KSystem.h"
#include "Kit/Base/KZipArchive.h"
#include "Saves/HoSafeFile.h"

#include <algorithm>
#include <minizip/zip.h>
#include <unistd.h>

namespace HoSaveContainer {

bool write(const std::string& path, const std::string& text)
{
    if (path.empty())
        return false;
    std::string temporary = path + ".temp";
    zipFile zip = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        KSystem::log("Saves: cannot write %s; %s is left as it was", temporary.c_str(), path.c_str());
        return false;
    }
    // The last argument turns on zip64 for a text whose size does not fit the 32-bit fields.
    bool written = zipOpenNewFileInZip64(zip, kEntryName, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, text.size() >= 0xFFFFFFFFu) == ZIP_OK;
    // minizip writes at most an unsigned int at a time.
    for (size_t done = 0; written && done < text.size();) {
        unsigned piece = static_cast<unsigned>(std::min<size_t>(text.size() - done, HoSafeFile::kWritePiece));
        written = zipWriteInFileInZip(zip, text.data() + done, piece) == ZIP_OK;
        done += piece;
    }
    // Both closes run even after a failed write, since they free what minizip holds. zipClose also
    // writes the central directory, without which the archive cannot be opened, so its result
    // counts.
    written = zipCloseFileInZip(zip) == ZIP_OK && written;
    written = zipClose(zip, nullptr) == ZIP_OK && written;
    if (!written) {
        KSystem::log("Saves: cannot write %s; %s is left as it was", temporary.c_str(), path.c_str());
        ::unlink(temporary.c_str());
        return false;
    }
    return HoSafeFile::commit(temporary, path);
}

ReadResult read(const std::string& path, std::string& text)
{
    text.clear();
    KArchiveSource::OpenResult opened = KArchiveSource::OpenResult::missing;
    std::shared_ptr<KArchiveSource> source = KArchiveSource::open(path, opened);
    if (source == nullptr)
        return opened == KArchiveSource::OpenResult::missing ? ReadResult::missing : ReadResult::damaged;
    std::shared_ptr<KZipArchive> archive = KZipArchive::mount(source, "");
    std::unique_ptr<KResourceFile> entry = archive != nullptr ? archive->open(kEntryName) : nullptr;
    // A size field beyond any save is damage, not a reason to allocate it.
    if (entry == nullptr || entry->size() > kMaxTextBytes)
        return ReadResult::damaged;
    text.resize(static_cast<size_t>(entry->size()));
    // A short read is damage too; the text is emptied so that no caller gets part of a document.
    if (entry->read(text.data(), text.size()) != text.size()) {
        text.clear();
        return ReadResult::damaged;
    }
    return ReadResult::read;
}

} // namespace HoSaveContainer
