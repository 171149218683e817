#include "Kit/KDriverPinning.h"

#if defined(__SANITIZE_ADDRESS__)
#define STROVA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define STROVA_LEAK_CHECKED 1
#endif
#endif

#ifdef STROVA_LEAK_CHECKED

#include <dlfcn.h>
#include <link.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The libraries the GL stack opens by itself: DRI drivers live in a "dri"
// folder, and the GL dispatch library opens its vendor libraries by name.
bool isGraphicsDriver(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    return std::strstr(path, "/dri/") != nullptr || std::strncmp(name, "libGLX_", 7) == 0
           || std::strncmp(name, "libEGL_", 7) == 0 || std::strncmp(name, "libgallium", 10) == 0;
}

int collectDriver(dl_phdr_info* info, size_t, void* found)
{
    if (info->dlpi_name && *info->dlpi_name && isGraphicsDriver(info->dlpi_name))
        static_cast<std::vector<std::string>*>(found)->push_back(info->dlpi_name);
    return 0;
}

} // namespace

void keepGraphicsDriversLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(collectDriver, &drivers);
    // RTLD_NOLOAD only takes another reference to what is mapped already;
    // RTLD_NODELETE makes every later dlclose leave it (and what it links)
    // in place. The handle is never closed on purpose.
    for (const std::string& path : drivers)
        dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

#else

void keepGraphicsDriversLoaded() {}

#endif
