/*
 * Serves the process as a whole: a memory log, folder paths, a millisecond clock, file helpers, a
 * single-instance lock and thread priorities. The log buffer, its fill count and the echo switch
 * are touched only under g_logMutex; the initialised flag and the lock descriptor have no lock. A
 * second start that finds the lock held signals the process id stored in the lock file, and the
 * handler in that process sets a flag which takeRaiseRequest later hands out.
 */
#include "Kit/Base/KSystem.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_logMutex;
char g_logBuffer[KSystem::kLogCapacity];
size_t g_logUsed = 0;
bool g_logEcho = false;
bool g_initialized = false;

// Set while the program loads, so the millisecond clock counts from the start.
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

int g_instanceLockFd = -1;
volatile std::sig_atomic_t g_raiseRequested = 0;

void onRaiseSignal(int) { g_raiseRequested = 1; }

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; otherwise "/.local/share" would be looked for at the root of
    // the file system.
    return home && *home ? home : "/tmp";
}

} // namespace

void KSystem::initialize() { g_initialized = true; }
bool KSystem::isInitialized() { return g_initialized; }
void KSystem::markUninitialized() { g_initialized = false; }

void KSystem::log(const char* format, ...)
{
    // Longer messages are cut to 1023 characters. With the ten of "hh:mm:ss: " and the newline
    // that makes 1034, so the line buffer has room and the newline survives.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char line[1100];
    int length = std::snprintf(line, sizeof line, "%02d:%02d:%02d: %s\n", local.tm_hour, local.tm_min, local.tm_sec, text);
    if (length < 0)
        return;
    size_t size = std::min(static_cast<size_t>(length), sizeof line - 1);

    std::lock_guard lock(g_logMutex);
    if (g_logEcho)
        std::fwrite(line, 1, size, stderr);
    // One byte stays reserved for the terminating zero. With 8181 bytes used, room is 10 and a
    // 30-byte line leaves only its first 10 bytes; after that later lines are dropped until
    // clearLog.
    size_t room = kLogCapacity - 1 - g_logUsed;
    size_t taken = std::min(size, room);
    std::copy(line, line + taken, g_logBuffer + g_logUsed);
    g_logUsed += taken;
    g_logBuffer[g_logUsed] = 0;
}

std::string KSystem::logText()
{
    std::lock_guard lock(g_logMutex);
    return std::string(g_logBuffer, g_logUsed);
}

void KSystem::setLogEcho(bool on)
{
    std::lock_guard lock(g_logMutex);
    g_logEcho = on;
}

void KSystem::clearLog()
{
    std::lock_guard lock(g_logMutex);
    g_logUsed = 0;
    g_logBuffer[0] = 0;
}

std::string KSystem::makeDataPath(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return name;
    return std::string(cwd) + "/" + name;
}

std::string KSystem::userDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored, as the XDG base directory rules ask.
    if (xdg && *xdg == '/')
        return xdg;
    return homeFolder() + "/.local/share";
}

namespace {

// The documents folder named by user-dirs.dirs: a line
// XDG_DOCUMENTS_DIR="$HOME/..." or XDG_DOCUMENTS_DIR="/...". Empty when the
// file or the line is missing, or the value is neither form.
std::string documentsFolderFromUserDirs()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string file = (config && *config == '/' ? std::string(config) : homeFolder() + "/.config") + "/user-dirs.dirs";
    std::ifstream in(file);
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(in, line);) {
        size_t start = line.find_first_not_of(" \t");
        // The first line that matches decides, even when its value turns out to be unusable; a
        // line starting with "#" fails the comparison.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        size_t open = start + key.size();
        size_t close = line.find('"', open);
        if (close == std::string::npos)
            return {};
        std::string value = line.substr(open, close - open);
        // The character after "$HOME" must be a slash or absent. "$HOME/Docs" becomes the home
        // folder plus "/Docs"; "$HOMEX/Docs" is not taken for it and, not being absolute, gives an
        // empty string.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            return homeFolder() + value.substr(5);
        return !value.empty() && value[0] == '/' ? value : std::string();
    }
    return {};
}

} // namespace

std::string KSystem::documentsFolder()
{
    const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
    if (xdg && *xdg == '/')
        return xdg;
    std::string named = documentsFolderFromUserDirs();
    return !named.empty() ? named : homeFolder() + "/Documents";
}

uint32_t KSystem::getMilliseconds()
{
    auto elapsed = std::chrono::steady_clock::now() - g_processStart;
    // The cast keeps the low 32 bits, so the count starts again at 0 after 2^32 milliseconds,
    // about 49.7 days. The unsigned difference of two readings stays right across one such wrap.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

FILE* KSystem::openFile(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr)
        return nullptr;
    std::string withCloseOnExec = std::string(mode) + "e";
    return std::fopen(path, withCloseOnExec.c_str());
}

bool KSystem::enumerateFolder(const std::string& path, std::vector<FolderEntry>& entries)
{
    entries.clear();
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr)
        return false;
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        // stat follows symbolic links, so a link to a folder counts as a folder. An entry that
        // can't be examined, such as a dangling link, is still listed, with isFolder false.
        bool isFolder = stat((path + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        entries.push_back({name, isFolder});
    }
    closedir(folder);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

bool KSystem::copyFile(const std::string& source, const std::string& target, bool overwrite)
{
    if (!overwrite && access(target.c_str(), F_OK) == 0)
        return false;
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info {};
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(in);
        return false;
    }
    // A name of this process beside the target: same file system, so the
    // rename is atomic, and no other copy writes into it.
    std::string temporary = target + ".part" + std::to_string(getpid());
    int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // write may take fewer bytes than offered, so the rest is offered again until the block is
        // out.
        for (ssize_t written = 0; written < got;) {
            ssize_t n = write(out, buffer + written, static_cast<size_t>(got - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            written += n;
        }
        if (!ok)
            break;
    }
    close(in);
    // close stands first in the expression so that it runs even after a failed write. It can
    // itself report a late write error, which must prevent the rename.
    ok = close(out) == 0 && ok;
    if (ok)
        ok = rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

bool KSystem::makeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    // The search starts at 1 so that the leading slash of an absolute path yields no empty level:
    // "/a/b" makes "/a", then "/a/b". In the last round slash is npos and substr gives the whole
    // path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string level = path.substr(0, slash);
        if (mkdir(level.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

bool KSystem::activateExistingInstance(const std::string& lockFolder, const std::string& safeName)
{
    std::string lockPath = lockFolder + "/" + safeName + ".lock";
    // Close-on-exec matters for the lock: flock belongs to the open file description, so a started
    // program that inherited the descriptor could hold the lock after this process has ended.
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false; // no lock possible: let this instance run rather than refuse to start

    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char text[32] = {};
        ssize_t got = pread(fd, text, sizeof text - 1, 0);
        close(fd);
        // An empty or unreadable file gives 0, and then no signal is sent, since kill with 0 would
        // reach the caller's whole process group. This start gives way all the same.
        long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
        if (pid > 0)
            kill(static_cast<pid_t>(pid), SIGUSR1);
        return true;
    }

    // The handler goes in before the process id is written below, because the default action of
    // SIGUSR1 would end the process that another start only wants to bring forward.
    struct sigaction action {};
    action.sa_handler = onRaiseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);

    char text[32];
    int length = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
    if (ftruncate(fd, 0) == 0 && pwrite(fd, text, length, 0) != length)
        KSystem::log("System: cannot write the instance lock");
    // The descriptor stays open because closing it drops the lock.
    g_instanceLockFd = fd;
    return false;
}

void KSystem::releaseInstanceLock()
{
    if (g_instanceLockFd >= 0) {
        close(g_instanceLockFd);
        g_instanceLockFd = -1;
    }
}

bool KSystem::takeRaiseRequest()
{
    if (!g_raiseRequested)
        return false;
    // Requests that arrived since the last call merge into this one answer.
    g_raiseRequested = 0;
    return true;
}

namespace {

id_t currentThreadId() { return static_cast<id_t>(::syscall(SYS_gettid)); }

} // namespace

int KSystem::threadNiceValue()
{
    // -1 is also a real nice value, so only errno tells a failure, and it has to be cleared before
    // the call.
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, currentThreadId());
    return errno == 0 ? nice : 0;
}

bool KSystem::raiseThreadPriority(int steps)
{
    // On Linux a thread id names that one thread for the priority calls.
    const int current = threadNiceValue();
    // Nice value 0 with 5 steps asks for -5; -18 with 5 steps would be -23 and is held at -20, the
    // lowest value Linux has.
    return ::setpriority(PRIO_PROCESS, currentThreadId(), std::max(current - steps, -20)) == 0;
}
