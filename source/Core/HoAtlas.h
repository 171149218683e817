// HoAtlas: image atlases, the pages many small pictures are packed into, and
// the atlas index that says which picture name lives in which region.
//
// Files (all found through the resource layer, archives first):
//   "data/atlas/atlas_map.cfg"  one atlas name per line;
//   "data/atlas/<name>.map"     the atlas: lines of key=value, keys exact
//                               (case-sensitive, no blanks trimmed):
//       pages=3                 the page count;
//       scale=0.5               the scale the pages were packed at (1 when
//                               missing);
//       format=png,dds          the page formats, one per page in order; the
//                               last repeats for the remaining pages;
//       <picture>=x,y,w,h,page[:left,top,right,bottom]
//                               a region: the packed image's top-left corner
//                               on its page, its packed size, its page
//                               (1-based), and the transparent borders cut
//                               away from each side when it was packed.
//                               A region's w and h are the full picture's
//                               size: the packed size plus the trims.
//   "data/atlas/<name>_<NN>.<ext>"  page NN (two digits or more) of the atlas,
//                               in its format's extension.
// Numbers are read with parseInt and parseFloat (HoTextNumbers.h): no blanks
// may stand inside the lists, and a missing number reads 0.
//
// An atlas that ends up without pages (no pages line, an unreadable map) is
// left out of the index; bad lines are reported through HoMessages with the
// file and line.
//
// Threads: the index is built on the main thread while the engine loads and
// only read afterwards (also by the content-switch thread).
#pragma once

#include "Core/EArray.h"

#include <atomic>
#include <unordered_map>

class HoAtlas;
class HoResourceManager;
class HoTexture;

// One region of an atlas: the picture a name stands for.
struct HoAtlasTextureInfo {
    const char* name = nullptr;  // interned picture name
    int x = 0, y = 0;            // top-left corner of the packed image on its page
    int w = 0, h = 0;            // the full picture's size, trims included
    int page = 0;                // 1-based
    int trimTop = 0, trimBottom = 0, trimLeft = 0, trimRight = 0;
    HoAtlas* atlas = nullptr;    // the owner
};

// The page formats by code (the engine's texture format codes):
//   0 dds, 1 pvr, 2 png, 3 pkm, 4 tga, 5 jpg, 6 bid (the raw format).
// A format name outside the table has no code (kNoPageFormat): such a page
// cannot be loaded.
inline constexpr int kNoPageFormat = -1;
int atlasPageFormatCode(const char* formatName);
// The file extension of a format code; null for a code outside the table.
const char* atlasPageExtension(int code);

class HoAtlas {
public:
    // More pages than this is taken as a damaged map.
    static constexpr int kMaxPages = 999;

    explicit HoAtlas(const char* atlasName);
    ~HoAtlas();
    HoAtlas(const HoAtlas&) = delete;
    HoAtlas& operator=(const HoAtlas&) = delete;

    // Reads the map file at path into the atlas and gets (without acquiring)
    // its page textures "data/atlas/<name>_<NN>.<ext>" from the cache.
    // False when the file cannot be read.
    bool read(const char* path, HoResourceManager& cache);
    // Reads map text (as read does, with path used in messages).
    void readText(const char* text, const char* path, HoResourceManager& cache);

    // The page texture of a 1-based page number; null outside 1..pageCount
    // and for a page whose format has no code.
    HoTexture* pageTexture(int page) const;

    EArray<HoAtlasTextureInfo*> regions;  // owned, file order
    EArray<HoTexture*> pages;             // records of the cache, page 1 first
    const char* name;                     // interned
    int pageCount = 0;
    EArray<int> pageFormats;              // pageCount codes
    float scale = 1.0f;

private:
    void readLine(const char* line, const char* path, int lineNumber);
    void readFormats(const char* value);
    void readRegion(const char* key, const char* value);
};

// The atlases of the engine, in the order of the atlas list, and the look-up
// from a picture name to its region.
//
// The newest index made is the process's index (active()), which atlas
// textures consult when they load; the engine object owns it while it lives.
class HoAtlasIndex {
public:
    HoAtlasIndex();
    // Deletes the atlases; the index stops being the active one.
    ~HoAtlasIndex();
    HoAtlasIndex(const HoAtlasIndex&) = delete;
    HoAtlasIndex& operator=(const HoAtlasIndex&) = delete;

    static HoAtlasIndex* active();

    // Deletes the atlases, then reads "data/atlas/atlas_map.cfg" and every
    // atlas it names; atlases with pages join the index in list order.
    // Call while no atlas texture is loaded: at engine load, or after the
    // cache dropped the graphics (HoResourceManager::unloadGraphics).
    void load(HoResourceManager& cache);
    // As load, with the atlas list's text already read.
    void loadList(const char* listText, HoResourceManager& cache);
    // Adds an atlas (taking it) when it has pages; otherwise deletes it.
    // Returns whether it was kept.
    bool add(HoAtlas* atlas);
    void clear();

    // The first region named name, over the atlases in list order and their
    // regions in file order; null when none (or for null).
    const HoAtlasTextureInfo* find(const char* name) const;

    const EArray<HoAtlas*>& atlases() const { return atlases_; }

private:
    EArray<HoAtlas*> atlases_;  // owned
    // Region by interned name, the first one of each name.
    std::unordered_map<const char*, const HoAtlasTextureInfo*> byName_;
};
