// SkAtlas: the texture atlas of a skeleton, read from the text atlas
// format: page pictures, each with the named regions packed into it.
//
// The runtime reads files and makes page textures only through its host:
// the file-read hook (spineSetReadFileHook) returns a block from the standard
// allocator that the runtime frees, and the texture hook gives each page the
// host's texture object, which the runtime keeps but never owns.
//
// Understood per page: size, format, filter, repeat (only size is used); per
// region: rotate (false, true or 90), xy, size, orig, offset, index, and the
// newer one-line forms bounds and offsets. Other keys are ignored. An atlas
// whose page has no size, or whose region lies outside its page, is refused.
#pragma once

#include <string>
#include <vector>

struct SkAtlasPage {
    std::string name;  // the picture's file name
    int width = 0;
    int height = 0;
    void* rendererObject = nullptr;  // the host's texture for the page
};

struct SkAtlasRegion {
    std::string name;
    SkAtlasPage* page = nullptr;
    int x = 0, y = 0, width = 0, height = 0;  // packed size (unrotated)
    int originalWidth = 0, originalHeight = 0;
    int offsetX = 0, offsetY = 0;  // from the bottom left of the original
    bool rotate = false;           // packed turned by 90 degrees
    int index = -1;
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

struct SkAtlas {
    std::vector<SkAtlasPage*> pages;
    std::vector<SkAtlasRegion*> regions;
    ~SkAtlas();
    SkAtlasRegion* findRegion(const std::string& name) const;
};

// Reads a whole file: a block from malloc holding length bytes and a zero
// byte, or null. The runtime frees it with free.
using SpineReadFileHook = char* (*)(const char* path, int* length);
// Gives a page its texture object from the page picture's path (the atlas
// file's folder followed by the page name).
using SpineCreateTextureHook = void* (*)(const char* path, void* context);

void spineSetReadFileHook(SpineReadFileHook hook);
SpineReadFileHook spineReadFileHook();

// Null when the file cannot be read or the text is refused.
SkAtlas* spineAtlasCreateFromFile(const char* path, SpineCreateTextureHook createTexture, void* context);
// The same from text in memory; folder (may be empty) prefixes page names.
SkAtlas* spineAtlasCreate(const char* text, int length, const std::string& folder,
                             SpineCreateTextureHook createTexture, void* context);
void spineAtlasDispose(SkAtlas* atlas);
