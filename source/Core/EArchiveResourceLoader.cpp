/*
 * Turns an archive name into a data folder path, reads the password from the key file and hands
 * both to KResource, keeping the paths that were accepted. The loader itself holds no archive
 * data, only this list, which unmountAll empties together with KResource's archives.
 */
#include "Core/EArchiveResourceLoader.h"

#include "Kit/Base/KResource.h"
#include "Kit/Base/KSystem.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {
std::unique_ptr<EArchiveResourceLoader> g_loader;

// Clears a password before its memory is given back.
struct WipedText {
    std::string text;
    // explicit_bzero rather than memset, because a plain clear of a string about to die may be
    // optimized away.
    ~WipedText() { explicit_bzero(text.data(), text.size()); }
};
} // namespace

EArchiveResourceLoader* EArchiveResourceLoader::instance()
{
    if (!g_loader)
        g_loader.reset(new EArchiveResourceLoader);
    return g_loader.get();
}

// Makes no unmount call; a later instance() starts with an empty path list, whatever KResource
// still holds.
void EArchiveResourceLoader::deleteInstance() { g_loader.reset(); }

EArchiveResourceLoader::~EArchiveResourceLoader() = default;

std::string EArchiveResourceLoader::readArchivePassword()
{
    std::string path = KSystem::makeDataPath(kKeyFileName);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    std::string password;
    password.reserve(256); // no regrowth: no stray copies of the password left in freed memory
    for (int c = std::fgetc(file); c != EOF && c != '\n' && c != '\r'; c = std::fgetc(file))
        password.push_back(static_cast<char>(c));
    std::fclose(file);
    return password;
}

bool EArchiveResourceLoader::mountArchive(const char* name)
{
    WipedText password {readArchivePassword()};
    std::string path = KSystem::makeDataPath(name ? name : "");
    if (!KResource::addArchive(path, password.text))
        return false;
    paths_.push_back(path);
    return true;
}

void EArchiveResourceLoader::unmountAll()
{
    KResource::removeAllArchives();
    paths_.clear();
}
