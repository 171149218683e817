// KSystem: process-wide services of the platform layer that need no display:
// the progress log, paths of the data and state folders, the single-instance
// guard and opening web links.
//
// The log keeps its lines in an 8192-byte memory buffer (what does not fit is
// cut off) and writes no file; a development switch echoes each line to
// standard error as it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class KSystem {
public:
    static constexpr size_t kLogCapacity = 8192;

    // Call once at start; marks the layer initialised.
    static void initialize();
    static bool isInitialized();
    static void markUninitialized();

    // Appends "hh:mm:ss: <text>\n" (local time) to the memory log.
    static void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static std::string logText();
    static void clearLog();
    // Also writes every line, whole, to standard error (off at start).
    static void setLogEcho(bool on);

    // An absolute path for a name relative to the data folder (the working
    // directory); absolute names are returned unchanged.
    static std::string makeDataPath(const std::string& name);

    // $XDG_DATA_HOME, or ~/.local/share when unset.
    static std::string userDataFolder();
    // The XDG documents folder: $XDG_DOCUMENTS_DIR when set (tests), else
    // the XDG_DOCUMENTS_DIR line of "$XDG_CONFIG_HOME/user-dirs.dirs"
    // (default ~/.config), else ~/Documents.
    static std::string documentsFolder();

    // Creates every missing level of a folder path; false when one can't be made.
    static bool makeFolders(const std::string& path);

    // Milliseconds since the process started (a steady clock).
    static uint32_t getMilliseconds();
    // fopen with close-on-exec; null when the file cannot be opened.
    static FILE* openFile(const char* path, const char* mode);

    // One entry of a folder listing ("." and ".." are never listed).
    struct FolderEntry {
        std::string name;
        bool isFolder = false;
    };
    // The entries of a folder in name order; false when it cannot be read.
    static bool enumerateFolder(const std::string& path, std::vector<FolderEntry>& entries);
    // Copies a file. The copy is written to a temporary file beside the
    // target and renamed over it at the end, so an interrupted copy never
    // leaves half a file under the target's name. Without overwrite an
    // existing target is kept and false returned.
    static bool copyFile(const std::string& source, const std::string& target, bool overwrite);

    // The single-instance guard. Takes a lock on "<lockFolder>/<safeName>.lock".
    // When another process holds it, that process is asked to raise its window
    // and true is returned (this process should end). Otherwise the lock is
    // kept for the life of the process and false is returned.
    static bool activateExistingInstance(const std::string& lockFolder, const std::string& safeName);
    // Releases the lock taken above (tests; the process exit releases it too).
    static void releaseInstanceLock();
    // True once after another start asked this instance to come forward.
    static bool takeRaiseRequest();

    // Opens a web link with the desktop's handler ("xdg-open"), started
    // directly with the link as its one argument: no shell ever sees the
    // link. Only http and https links without control characters are
    // opened; anything else is refused with a log line. False when refused
    // or when the handler cannot be started. Does not wait for the handler;
    // ended handlers are reaped by later calls. Any thread may call it.
    static bool launchUrl(const char* url);
    // Whether launchUrl would open the link.
    static bool isWebLink(const char* url);
    // The program launchUrl starts (tests put a recorder in its place);
    // empty restores "xdg-open".
    static void setUrlOpener(const std::string& program);
    // Waits for every handler launchUrl started (tests, shutdown).
    static void waitForLaunchedPrograms();

    // Raises the calling thread's scheduling priority by the given number of
    // steps (its nice value lowered by as much). False, the priority left as
    // it was, where the system does not allow it: an unprivileged process
    // may only lower its threads' priorities.
    static bool raiseThreadPriority(int steps);
    // The calling thread's nice value (lower runs first).
    static int threadNiceValue();
};
