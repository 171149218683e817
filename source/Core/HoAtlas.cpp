/*
 * Reads atlas maps and finds a picture's region by its name. HoAtlasIndex::loadList makes one
 * HoAtlas for each non-empty line of the list; its read passes the map text to readText, which
 * handles the lines in turn and then asks the cache for the page textures. add takes over the
 * finished atlas and enters its regions in byName_, which find searches. The regions belong to
 * their atlas and byName_ only points to them, so the two must be emptied together. The index
 * constructed last is the one active returns, until it is destroyed.
 */
#include "Core/HoAtlas.h"

#include "Core/ELineReader.h"
#include "Core/ETokenReader.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceFile.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTextNumbers.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char* kAtlasListPath = "data/atlas/atlas_map.cfg";
// A name's place here is its code, and readLine gives new pages code 0, so reordering the names
// changes the default format.
constexpr const char* kFormatNames[] = {"dds", "pvr", "png", "pkm", "tga", "jpg", "bid"};
constexpr int kFormatCount = static_cast<int>(sizeof(kFormatNames) / sizeof(kFormatNames[0]));

std::atomic<HoAtlasIndex*> g_activeIndex{nullptr};

void reportLine(const char* path, int line, const std::string& what)
{
    HoMessages::report(("Atlas map " + std::string(path) + ", line " + std::to_string(line) + ": " + what).c_str());
}

// A sum of file numbers, held within the int range so that bad data cannot
// overflow it.
int clampedSum(int a, int b, int c)
{
    // A long long holds the sum of three ints of any size, so the limits can be tested after
    // adding.
    long long sum = static_cast<long long>(a) + b + c;
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return static_cast<int>(sum);
}

} // namespace

int atlasPageFormatCode(const char* formatName)
{
    if (formatName == nullptr)
        return kNoPageFormat;
    for (int code = 0; code < kFormatCount; ++code) {
        if (std::strcmp(formatName, kFormatNames[code]) == 0)
            return code;
    }
    return kNoPageFormat;
}

const char* atlasPageExtension(int code) { return code >= 0 && code < kFormatCount ? kFormatNames[code] : nullptr; }

// --- HoAtlas -------------------------------------------------------------------

HoAtlas::HoAtlas(const char* atlasName) : name(internName(atlasName != nullptr ? atlasName : "")) {}

// The page textures are not deleted here, as they came from the cache.
HoAtlas::~HoAtlas() { regions.deleteAll(); }

bool HoAtlas::read(const char* path, HoResourceManager& cache)
{
    HoResourceFile file;
    if (!file.readWholeFile(path)) {
        HoMessages::report(("Atlas map " + std::string(path) + " cannot be read; the atlas " + name +
                            " is left out")
                               .c_str());
        return false;
    }
    readText(file.data(), path, cache);
    return true;
}

void HoAtlas::readText(const char* text, const char* path, HoResourceManager& cache)
{
    auto lines = std::make_unique<ELineReader>();
    lines->setText(text);
    while (lines->readLine())
        readLine(lines->line, path, lines->lineCount);

    // Pages are requested after the last line because the page count and the formats can still
    // change up to there.
    for (int page = 1; page <= pageCount; ++page) {
        const char* extension = atlasPageExtension(pageFormats[page - 1]);
        // The null entry keeps the later pages at index page - 1, where pageTexture looks them up.
        if (extension == nullptr) {
            // A format outside the table: the page cannot be loaded.
            pages.add(nullptr);
            continue;
        }
        char number[16];
        // Page 3 of an atlas named a in png becomes data/atlas/a_03.png.
        std::snprintf(number, sizeof number, "%.2d", page);
        std::string pagePath = std::string("data/atlas/") + name + "_" + number + "." + extension;
        // Pages are plain pictures, never another atlas's region.
        pages.add(cache.getTexture(pagePath.c_str(), true));
    }
}

void HoAtlas::readLine(const char* line, const char* path, int lineNumber)
{
    // Only the first equals sign splits the line, so a value may hold more of them; a line without
    // one is skipped.
    const char* equals = std::strchr(line, '=');
    if (equals == nullptr)
        return;
    std::string key(line, static_cast<size_t>(equals - line));
    const char* value = equals + 1;

    if (key == "pages") {
        int count = parseInt(value);
        if (count > kMaxPages) {
            reportLine(path, lineNumber,
                       "pages=" + std::to_string(count) + " is more than " + std::to_string(kMaxPages) +
                           " pages; the atlas is left out");
            count = 0;
        }
        // A count below 1, set above or read from the file, makes HoAtlasIndex::add discard the
        // atlas.
        pageCount = count;
        // A pages line read after the formats resets them.
        pageFormats.clear();
        for (int i = 0; i < pageCount; ++i)
            pageFormats.add(0);
    } else if (key == "scale") {
        scale = parseFloat(value);
        // The negated comparison also catches NaN, which a plain scale <= 0 would let through;
        // isfinite catches infinity.
        if (!(scale > 0.0f) || !std::isfinite(scale)) {
            reportLine(path, lineNumber, std::string("scale=") + value + " is not above 0; scale 1 is used");
            scale = 1.0f;
        }
    } else if (key == "format") {
        readFormats(value);
    } else {
        readRegion(key.c_str(), value);
    }
}

void HoAtlas::readFormats(const char* value)
{
    // Before the pages line there is nothing to give formats to.
    ETokenReader tokens;
    tokens.setText(value, ',');
    int code = 0;
    bool anyToken = false;
    // With four pages, "png,dds" gives the codes 2, 0, 0, 0. A value without names leaves the
    // formats as they were.
    for (int page = 0; page < pageCount; ++page) {
        if (tokens.nextToken()) {
            code = atlasPageFormatCode(tokens.token);
            anyToken = true;
        }
        // When the names run out, the remaining pages take the last one again.
        if (anyToken)
            pageFormats[page] = code;
    }
}

void HoAtlas::readRegion(const char* key, const char* value)
{
    auto* region = new HoAtlasTextureInfo();
    region->name = internName(key);
    region->atlas = this;

    ETokenReader parts;
    parts.setText(value, ':');
    ETokenReader numbers;
    if (parts.nextToken()) {
        // numbers points into parts.token, so its numbers must be read before parts moves on and
        // overwrites them. A missing number counts as 0.
        numbers.setText(parts.token, ',');
        region->x = numbers.nextInt(0);
        region->y = numbers.nextInt(0);
        region->w = numbers.nextInt(0);
        region->h = numbers.nextInt(0);
        region->page = numbers.nextInt(0);
    }
    if (parts.nextToken()) {
        numbers.setText(parts.token, ',');
        region->trimLeft = numbers.nextInt(0);
        region->trimTop = numbers.nextInt(0);
        region->trimRight = numbers.nextInt(0);
        region->trimBottom = numbers.nextInt(0);
        // The trims are added back to the size: w 60 with trims 3 and 1 becomes 64. x and y stay
        // as read.
        region->w = clampedSum(region->w, region->trimLeft, region->trimRight);
        region->h = clampedSum(region->h, region->trimTop, region->trimBottom);
    }
    regions.add(region);
}

HoTexture* HoAtlas::pageTexture(int page) const
{
    // Pages count from 1. pageCount is set while the lines are read but pages is filled only
    // afterwards, so both limits are tested.
    if (page < 1 || page > pageCount || page > pages.count)
        return nullptr;
    return pages[page - 1];
}

// --- HoAtlasIndex -------------------------------------------------------------

HoAtlasIndex::HoAtlasIndex() { g_activeIndex.store(this); }

HoAtlasIndex::~HoAtlasIndex()
{
    clear();
    HoAtlasIndex* self = this;
    // Resets the active pointer only while it still names this index; one constructed later stays
    // active.
    g_activeIndex.compare_exchange_strong(self, nullptr);
}

HoAtlasIndex* HoAtlasIndex::active() { return g_activeIndex.load(); }

void HoAtlasIndex::clear()
{
    // The map goes first, since its entries point to regions that the atlases own.
    byName_.clear();
    atlases_.deleteAll();
}

// Takes ownership whatever the result: an atlas without pages is deleted at once, so the caller
// must not use the pointer after false.
bool HoAtlasIndex::add(HoAtlas* atlas)
{
    if (atlas == nullptr)
        return false;
    if (atlas->pageCount < 1) {
        delete atlas;
        return false;
    }
    atlases_.add(atlas);
    for (const HoAtlasTextureInfo* region : atlas->regions)
        byName_.emplace(region->name, region);  // the first region of a name wins
    return true;
}

void HoAtlasIndex::load(HoResourceManager& cache)
{
    // Emptied before the list is read, so an unreadable list leaves no atlases of an earlier load
    // behind.
    clear();
    HoResourceFile list;
    if (!list.readWholeFile(kAtlasListPath))
        return;
    loadList(list.data(), cache);
}

void HoAtlasIndex::loadList(const char* listText, HoResourceManager& cache)
{
    clear();
    auto lines = std::make_unique<ELineReader>();
    lines->setText(listText);
    while (lines->readLine()) {
        // Each line, taken whole, names one atlas; empty lines name none.
        if (lines->lineLength == 0)
            continue;
        auto atlas = std::make_unique<HoAtlas>(lines->line);
        std::string mapPath = std::string("data/atlas/") + lines->line + ".map";
        // A failed read has already reported itself, so only a readable map without pages is
        // reported here.
        if (atlas->read(mapPath.c_str(), cache) && atlas->pageCount < 1)
            HoMessages::report(("Atlas map " + mapPath + " has no pages; the atlas " + atlas->name + " is left out")
                                   .c_str());
        add(atlas.release());
    }
}

const HoAtlasTextureInfo* HoAtlasIndex::find(const char* name) const
{
    // Region names are interned, so equal texts meet at one pointer; a name
    // never interned is in no region.
    const char* key = lookupName(name);
    if (key == nullptr)
        return nullptr;
    auto found = byName_.find(key);
    return found != byName_.end() ? found->second : nullptr;
}
