/*
 * Loads a skeleton and its texture atlas from files sharing one base path, and owns the results.
 * The atlas comes first, because the JSON reader resolves attachments through it. On success the
 * atlas and skeleton data stay and the reader goes; on failure everything is freed.
 */
#include "Core/HoSpineAtlasResource.h"

#include "Core/HoMessages.h"
#include "Core/HoResourceFile.h"
#include "Core/HoResourceManager.h"
#include "Kit/Skeleton/SpineAtlas.h"
#include "Kit/Skeleton/SpineJson.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Page pictures are texture records of the cache that reads the atlas.
void* createPageTexture(const char* path, void* cache)
{
    // The void pointer is the cache that load hands over along with this callback, so the two must
    // be passed together.
    return static_cast<HoResourceManager*>(cache)->getTexture(path, true);
}

void installReadHook()
{
    // The hook is shared by all atlases, so it is installed once, even if loads overlap on several
    // threads.
    static std::once_flag once;
    std::call_once(once, [] { spineSetReadFileHook(readSpineFile); });
}

} // namespace

// The caller owns the result and must release it with std::free. On failure it returns null and
// leaves length untouched.
char* readSpineFile(const char* path, int* length)
{
    HoResourceFile file;
    if (path == nullptr || !file.readWholeFile(path))
        return nullptr;
    const size_t size = static_cast<size_t>(file.size());
    // One extra byte for the terminator, which length does not count: a 10-byte file takes 11
    // bytes and reports 10.
    char* copy = static_cast<char*>(std::malloc(size + 1));
    if (copy == nullptr)
        return nullptr;
    if (size > 0)
        std::memcpy(copy, file.data(), size);
    copy[size] = '\0';
    if (length != nullptr)
        *length = file.size();
    return copy;
}

HoSpineAtlasResource::~HoSpineAtlasResource() { freeData(); }

// The atlas goes last, since the reader's attachment loader was made from it. Clearing each
// pointer keeps a repeated call from disposing twice.
void HoSpineAtlasResource::freeData()
{
    spineSkeletonJsonDispose(reader_);
    reader_ = nullptr;
    spineSkeletonDataDispose(skeletonData_);
    skeletonData_ = nullptr;
    spineAtlasDispose(atlas_);
    atlas_ = nullptr;
}

void HoSpineAtlasResource::load(HoResourceManager* cache)
{
    freeData();
    installReadHook();
    const std::string base = path();
    const std::string atlasPath = base + ".atlas";
    const std::string jsonPath = base + ".json";
    atlas_ = spineAtlasCreateFromFile(atlasPath.c_str(), cache != nullptr ? createPageTexture : nullptr, cache);
    // For base "hero" this tries "hero.atlas", then "hero0.5.atlas"; the skeleton is "hero.json"
    // either way.
    if (atlas_ == nullptr)
        atlas_ = spineAtlasCreateFromFile((base + "0.5.atlas").c_str(), cache != nullptr ? createPageTexture : nullptr,
                                          cache);
    // A missing atlas ends the load without a message.
    if (atlas_ == nullptr)
        return;

    reader_ = spineSkeletonJsonCreate(spineAtlasAttachmentLoaderCreate(atlas_));
    int length = 0;
    if (char* text = readSpineFile(jsonPath.c_str(), &length)) {
        skeletonData_ = spineSkeletonJsonReadSkeletonData(reader_, text);
        std::free(text);
    } else {
        spineSkeletonJsonSetError(reader_, ("Unable to read skeleton file: " + jsonPath).c_str());
    }

    if (skeletonData_ != nullptr) {
        // Reported before the reader is disposed, because the reader owns this text.
        if (!reader_->skipped.empty()) {
            const std::string note = "Skeleton " + jsonPath + " uses what the engine does not read: " + reader_->skipped;
            HoMessages::report(note.c_str());
        }
        spineSkeletonJsonDispose(reader_);
        reader_ = nullptr;
        return;
    }
    if (!reader_->error.empty()) {
        // snprintf cuts a longer message to 499 characters plus the terminator.
        char message[500];
        std::snprintf(message, sizeof message, "Error parsing animation: %s (%s)", atlasPath.c_str(),
                      reader_->error.c_str());
        HoMessages::report(message);
    }
    // Drops the atlas as well, so a failed load never leaves one without skeleton data.
    freeData();
}

HoSpineAtlasResource* HoResourceManager::getSpineAtlas(const char* name)
{
    return getOrCreate<HoSpineAtlasResource>(name);
}
