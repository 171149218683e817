// HoSaveFileNames: the one place where names typed by the player or given
// by data (profile names, content names) become parts of file and folder
// names under the state folder.
//
// A name that is a legal Windows file name keeps its exact bytes, so saves
// written by earlier versions of the game are still found. Anything else is
// mapped, byte by byte, so it can never leave the state folder or fail on
// the file system:
//   - path separators ("/", "\"), the other characters Windows refuses in
//     file names (< > : " | ? *) and control characters become ":" and two
//     upper-case hex digits. ":" is itself refused by Windows, so no legal
//     name contains it, and ":" in a name is escaped too: the mapping never
//     makes two different names into one.
//   - a name part longer than kMaxNamePartBytes is cut at a UTF-8 character
//     boundary and ends in ":" and eight hex digits of a hash of the whole
//     name, so long names stay apart and the file name fits the file system.
// Dots need no mapping: every name part sits inside "profile_<name>_<content>",
// which can never be "." or "..".
#pragma once

#include <cstddef>
#include <string>

namespace HoSaveFileNames {

// The longest name part kept; two parts, "profile_", "_" and the longest
// suffix (".temp") stay within the 255 bytes of a file name.
constexpr size_t kMaxNamePartBytes = 120;

// The file-name form of one name (profile or content); empty for null.
std::string namePart(const char* name);

// The name whose file-name form is part (namePart's way back): false when
// part is no such form, or was cut (its name cannot be told from it).
bool nameOfPart(const std::string& part, std::string& name);

// The save set of one profile and content: "<state>/profile_<profile>_<content>"
// (or "<state>/CE/..." in the collector's edition) followed by suffix: ".sav",
// ".temp" and ".bak" for the binary save files, "" for the XML save folder.
// Empty (no save) when the state folder is empty or the profile has no name.
std::string profileSavePath(const std::string& stateFolder, bool collectorsEdition, const char* profileName,
                            const char* contentName, const char* suffix);

// A file inside a profile's XML save folder ("global.sav", "<scene>.sav",
// "tasks_data.sav"); the file name is mapped as a name part. Empty when the
// folder is empty.
std::string fileInSaveFolder(const std::string& saveFolder, const char* fileName);

} // namespace HoSaveFileNames
