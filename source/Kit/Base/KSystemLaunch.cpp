// Opening web links. Links come from the game's data files, so they are
// handed to the desktop's handler as a single argument of a directly
// started process: a link can never become a command line.
#include "Kit/Base/KSystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kDefaultOpener = "xdg-open";
// Log lines show at most this much of a refused link.
constexpr size_t kLoggedLinkLength = 200;

std::mutex g_launchLock;
std::string g_opener = kDefaultOpener;
std::vector<pid_t> g_launched;

bool startsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix)
            return false;
    }
    return true;
}

// The link as a log line may show it: control characters would forge lines.
std::string printable(const char* url)
{
    std::string shown(url ? url : "");
    if (shown.size() > kLoggedLinkLength)
        shown.resize(kLoggedLinkLength);
    for (char& c : shown) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            c = '?';
    }
    return shown;
}

// Forgets handlers that have ended. Called under g_launchLock.
void reapEndedLocked()
{
    std::erase_if(g_launched, [](pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) != 0;  // ended, or no longer ours
    });
}

} // namespace

bool KSystem::isWebLink(const char* url)
{
    if (url == nullptr)
        return false;
    size_t schemeLength = 0;
    if (startsWithNoCase(url, "https://"))
        schemeLength = 8;
    else if (startsWithNoCase(url, "http://"))
        schemeLength = 7;
    else
        return false;
    if (url[schemeLength] == 0)
        return false;
    for (const char* c = url; *c; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

bool KSystem::launchUrl(const char* url)
{
    if (!isWebLink(url)) {
        log("System: refused to open '%s': only http and https links are opened", printable(url).c_str());
        return false;
    }
    std::lock_guard lock(g_launchLock);
    reapEndedLocked();
    std::string program = g_opener;
    std::string link = url;
    char* argv[] = {program.data(), link.data(), nullptr};
    pid_t pid = 0;
    int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        log("System: cannot start %s: %s", program.c_str(), std::strerror(error));
        return false;
    }
    g_launched.push_back(pid);
    return true;
}

void KSystem::setUrlOpener(const std::string& program)
{
    std::lock_guard lock(g_launchLock);
    g_opener = program.empty() ? kDefaultOpener : program;
}

void KSystem::waitForLaunchedPrograms()
{
    std::lock_guard lock(g_launchLock);
    for (pid_t pid : g_launched) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    g_launched.clear();
}
