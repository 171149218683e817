#include "Kit/Base/KSystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_logMutex;
char g_logBuffer[KSystem::kLogCapacity];
size_t g_logUsed = 0;
bool g_logEcho = false;
bool g_initialized = false;

int g_instanceLockFd = -1;
volatile std::sig_atomic_t g_raiseRequested = 0;

void onRaiseSignal(int) { g_raiseRequested = 1; }

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

} // namespace

void KSystem::initialize() { g_initialized = true; }
bool KSystem::isInitialized() { return g_initialized; }
void KSystem::markUninitialized() { g_initialized = false; }

void KSystem::log(const char* format, ...)
{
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
    if (xdg && *xdg == '/')
        return xdg;
    return homeFolder() + "/.local/share";
}

std::string KSystem::documentsFolder()
{
    const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
    if (xdg && *xdg == '/')
        return xdg;
    return homeFolder() + "/Documents";
}

bool KSystem::makeFolders(const std::string& path)
{
    if (path.empty())
        return false;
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
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false; // no lock possible: let this instance run rather than refuse to start

    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char text[32] = {};
        ssize_t got = pread(fd, text, sizeof text - 1, 0);
        close(fd);
        long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
        if (pid > 0)
            kill(static_cast<pid_t>(pid), SIGUSR1);
        return true;
    }

    struct sigaction action {};
    action.sa_handler = onRaiseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);

    char text[32];
    int length = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
    if (ftruncate(fd, 0) == 0 && pwrite(fd, text, length, 0) != length)
        KSystem::log("System: cannot write the instance lock");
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
    g_raiseRequested = 0;
    return true;
}
