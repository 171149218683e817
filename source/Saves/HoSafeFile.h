// HoSafeFile: the one way every save file reaches the disk, and the one way a
// save that cannot be read is put out of the game's way.
//
// Writing: the bytes go to a temporary file in the target's own folder, which
// is flushed and fsync'ed, then renamed over the target, and the folder is
// fsync'ed too. A crash or a failed step at any moment leaves either the old
// file or the new one, never a missing or half-written file; a failure is
// logged and the temporary file removed.
//
// Damaged saves are never deleted or overwritten: moveAside puts them into a
// time-stamped "damaged" folder beside them, where a player (or support) can
// still find them.
//
// Any thread may call these functions.
#pragma once

#include <cstddef>
#include <string>

namespace HoSafeFile {

// Writes of at most this many bytes at a time.
constexpr size_t kWritePiece = 4 * 1024 * 1024;

// Writes size bytes to path through temporaryPath (path + ".temp" when
// empty). False, with a log line and the old file untouched, on any failure.
bool writeFile(const std::string& path, const void* data, size_t size, const std::string& temporaryPath = {});

// Puts a temporary file that has been written completely and closed in
// place of path: fsync, rename, folder fsync. The temporary file is removed
// when this fails.
bool commit(const std::string& temporaryPath, const std::string& path);

// Moves the file or folder at path into "<its folder>/damaged/<local time>/"
// and logs why (the words after the path: a file that could not be read by
// default) and where; returns the new path, or empty when it could not be
// moved (it then stays where it is: still never deleted).
std::string moveAside(const std::string& path, const char* why = "could not be read");

// A damaged file that moveAside could not move stays where it is; keepDamaged
// notes it for the run, so no writer of the process saves over it.
// isKeptDamaged tells whether path is such a file; one since removed (by the
// player, or with its profile) no longer is.
void keepDamaged(const std::string& path);
bool isKeptDamaged(const std::string& path);

// A save set with a backup: data goes to temporaryPath (written, flushed,
// fsync'ed); when path exists it becomes the backup (a hard link to it,
// renamed over backupPath), and only then the temporary file is renamed over
// path. At every moment a complete save lies at path or, before the first
// save, nowhere; a crash between the two renames leaves path and backupPath
// the same save. False, logged, with path and backupPath as they were and
// the temporary file removed, when a step fails.
bool writeRotating(const std::string& path, const std::string& backupPath, const std::string& temporaryPath,
                   const void* data, size_t size);

// Puts a copy of the file at from in place of to (through a temporary file).
bool copyFile(const std::string& from, const std::string& to);
// True when both files exist and hold the same bytes.
bool sameContents(const std::string& first, const std::string& second);

bool fileExists(const std::string& path);
// The folder part of path ("." when it has none).
std::string folderOf(const std::string& path);

// Tests make one step fail, for every write until reset to None: Write
// fails the first write, ShortWrite writes half the bytes and then fails
// (a full disk), Rename fails every rename into place.
enum class Fault { None, Write, ShortWrite, Rename };
void injectFault(Fault fault);

} // namespace HoSafeFile
