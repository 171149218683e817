// The text atlas reader. A blank line ends a page; the first line after it
// names the next page picture, "key: value" lines describe the page until a
// line without a colon names a region, whose own "key: value" lines follow
// (indented in the older form, not in the newer one).
#include "Kit/Skeleton/SpineAtlas.h"

#include <cstdlib>
#include <string_view>

namespace {

SpineReadFileHook g_readFile = nullptr;

std::string_view trim(std::string_view text)
{
    // Carriage returns count as blanks, so text with CRLF line ends reads the same. The result is
    // a view into the given text, not a copy.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Up to four comma-separated integers; the count read.
int readInts(std::string_view text, int out[4])
{
    // An empty field ends the list without an error, and values after the fourth are not read. Any
    // malformed field makes the whole result -1, so callers that compare with an exact count
    // refuse it.
    int count = 0;
    while (count < 4) {
        std::string_view field = trim(text.substr(0, text.find(',')));
        if (field.empty())
            break;
        // strtol needs a terminating zero, which a view into the text does not have.
        std::string copy(field);
        char* end = nullptr;
        long value = std::strtol(copy.c_str(), &end, 10);
        // The end test refuses a number with trailing text, such as "12px". The limit keeps later
        // sums such as x plus width well inside the int range.
        if (end == copy.c_str() || *end != '\0' || value < -1000000 || value > 1000000)
            return -1;
        out[count++] = static_cast<int>(value);
        size_t comma = text.find(',');
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return count;
}

// Runs once the lines of a region are over: at a blank line, at the next name or at the end of the
// text. Only then are size, place and rotation all known, since the keys may come in any order.
bool finishRegion(SkAtlasRegion* region)
{
    SkAtlasPage* page = region->page;
    if (page == nullptr || page->width <= 0 || page->height <= 0)
        return false;
    // A region of 30x10 that is packed turned covers 10x30 on the page, so the bounds check and
    // the texture coordinates use swapped sides.
    int packedW = region->rotate ? region->height : region->width;
    int packedH = region->rotate ? region->width : region->height;
    if (region->x < 0 || region->y < 0 || region->width < 0 || region->height < 0 ||
        region->x + packedW > page->width || region->y + packedH > page->height)
        return false;
    // Without original sizes the picture counts as untrimmed.
    if (region->originalWidth == 0 && region->originalHeight == 0) {
        region->originalWidth = region->width;
        region->originalHeight = region->height;
    }
    // Coordinates are fractions of the page: x = 64 on a page 256 wide gives u = 0.25.
    region->u = float(region->x) / float(page->width);
    region->v = float(region->y) / float(page->height);
    region->u2 = float(region->x + packedW) / float(page->width);
    region->v2 = float(region->y + packedH) / float(page->height);
    return true;
}

} // namespace

SkAtlas::~SkAtlas()
{
    // The atlas owns its regions and pages; the host's texture objects are left alone.
    for (SkAtlasRegion* region : regions)
        delete region;
    for (SkAtlasPage* page : pages)
        delete page;
}

SkAtlasRegion* SkAtlas::findRegion(const std::string& name) const
{
    // The first region wins when several share a name.
    for (SkAtlasRegion* region : regions) {
        if (region->name == name)
            return region;
    }
    return nullptr;
}

// One hook serves the whole process. While it is null, spineAtlasCreateFromFile returns null.
void spineSetReadFileHook(SpineReadFileHook hook) { g_readFile = hook; }
SpineReadFileHook spineReadFileHook() { return g_readFile; }

// Reads line by line, with page and region as the state: a name opens a page when page is null and
// a region otherwise. A failure clears ok, and the half-built atlas is then deleted as a whole.
SkAtlas* spineAtlasCreate(const char* text, int length, const std::string& folder,
                             SpineCreateTextureHook createTexture, void* context)
{
    if (text == nullptr || length < 0)
        return nullptr;
    auto* atlas = new SkAtlas;
    std::string_view rest(text, static_cast<size_t>(length));
    SkAtlasPage* page = nullptr;
    SkAtlasRegion* region = nullptr;
    bool ok = true;
    while (ok && !rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view raw = rest.substr(0, end);
        // The last line may lack a newline; the rest is then used up entirely, which ends the
        // loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        std::string_view line = trim(raw);
        if (line.empty()) {
            // A blank line closes the region as well as the page, so the next name starts a new
            // page. Further blank lines change nothing.
            if (region != nullptr && !finishRegion(region))
                ok = false;
            page = nullptr;
            region = nullptr;
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            // The region before this name has all its lines now and must pass before it is let go.
            if (region != nullptr && !finishRegion(region)) {
                ok = false;
                break;
            }
            region = nullptr;
            if (page == nullptr) {
                page = new SkAtlasPage;
                page->name = line;
                // Handed to the atlas at once, so that deleting the atlas after a later error
                // frees the page too.
                atlas->pages.push_back(page);
            } else {
                region = new SkAtlasRegion;
                region->name = line;
                region->page = page;
                atlas->regions.push_back(region);
            }
            continue;
        }
        if (page == nullptr) {
            // The newer form may open with "key: value" lines of its own.
            continue;
        }
        std::string_view key = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        int numbers[4] = {};
        int count = 0;
        // Until the first region name, keys describe the page, and those other than size are
        // skipped.
        if (region == nullptr) {
            if (key == "size") {
                count = readInts(value, numbers);
                if (count != 2 || numbers[0] <= 0 || numbers[1] <= 0)
                    ok = false;
                else
                    page->width = numbers[0], page->height = numbers[1];
            }
            continue;
        }
        if (key == "rotate") {
            region->rotate = value == "true" || value == "90";
        } else if (key == "xy" || key == "size" || key == "orig" || key == "offset") {
            // Each of these keys needs exactly two numbers; any other count refuses the whole
            // atlas.
            if (readInts(value, numbers) != 2) {
                ok = false;
            } else if (key == "xy") {
                region->x = numbers[0], region->y = numbers[1];
            } else if (key == "size") {
                region->width = numbers[0], region->height = numbers[1];
            } else if (key == "orig") {
                region->originalWidth = numbers[0], region->originalHeight = numbers[1];
            } else {
                region->offsetX = numbers[0], region->offsetY = numbers[1];
            }
        } else if (key == "bounds" || key == "offsets") {
            // These forms join two older keys: bounds is xy then size, offsets is offset then
            // orig. "bounds: 2, 4, 30, 10" puts a 30x10 region at (2, 4).
            if (readInts(value, numbers) != 4) {
                ok = false;
            } else if (key == "bounds") {
                region->x = numbers[0], region->y = numbers[1];
                region->width = numbers[2], region->height = numbers[3];
            } else {
                region->offsetX = numbers[0], region->offsetY = numbers[1];
                region->originalWidth = numbers[2], region->originalHeight = numbers[3];
            }
        } else if (key == "index") {
            // A bad index is passed over and leaves the value as it was, unlike the keys above,
            // which refuse the atlas.
            if (readInts(value, numbers) == 1)
                region->index = numbers[0];
        }
    }
    // Text that ends without a blank line still has its last region open.
    if (ok && region != nullptr)
        ok = finishRegion(region);
    // finishRegion sees only pages that have regions, so a page without any is checked here.
    for (SkAtlasPage* each : atlas->pages) {
        if (each->width <= 0 || each->height <= 0)
            ok = false;
    }
    if (!ok || atlas->pages.empty()) {
        delete atlas;
        return nullptr;
    }
    // Textures are requested only after the whole text has passed, so a refused atlas never
    // reaches the hook.
    if (createTexture != nullptr) {
        for (SkAtlasPage* each : atlas->pages)
            each->rendererObject = createTexture((folder + each->name).c_str(), context);
    }
    return atlas;
}

SkAtlas* spineAtlasCreateFromFile(const char* path, SpineCreateTextureHook createTexture, void* context)
{
    if (g_readFile == nullptr || path == nullptr)
        return nullptr;
    int length = 0;
    char* text = g_readFile(path, &length);
    if (text == nullptr)
        return nullptr;
    std::string folder(path);
    size_t slash = folder.find_last_of('/');
    // "a/b/hero.atlas" gives "a/b/", with the slash kept because page names are appended directly.
    // A path without a slash gives an empty folder.
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    SkAtlas* atlas = spineAtlasCreate(text, length, folder, createTexture, context);
    // The block can go now because the atlas keeps its names as strings of its own.
    std::free(text);
    return atlas;
}

void spineAtlasDispose(SkAtlas* atlas) { delete atlas; }
