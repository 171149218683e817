// Tests of the atlas index: region lines with and without trims, pages and
// their formats, atlases left out, bad numbers, and finding a picture's region.
#include "Core/HoAtlas.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoTexture.h"
#include "Support/PictureFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// GoogleTest builds a new fixture for each test, so names, messages and cached textures do not
// carry over. The name table is declared before the scope that takes its address, and the cache
// after both.
class AtlasTest : public testing::Test {
protected:
    // The hook takes a plain function, so this is static and finds its fixture through the self
    // pointer that was registered with it.
    static void collect(const char* text, void* self, Strova*)
    {
        // The text is copied into a string, so the tests can read it after the reporting call has
        // returned.
        static_cast<AtlasTest*>(self)->messages.emplace_back(text);
    }
    bool hasMessage(const std::string& part) const
    {
        for (const std::string& message : messages)
            if (message.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string allMessages() const
    {
        std::string all;
        for (const std::string& message : messages)
            all += message + "\n";
        return all;
    }

    pictures::ScratchDataFolder folder;
    HoNameTable names;
    HoNameTableScope nameScope{&names};
    HoMessageHookScope hook{&AtlasTest::collect, this};
    HoResourceManager cache;
    std::vector<std::string> messages;
};

using HoAtlasMap = AtlasTest;
using HoAtlasIndexTest = AtlasTest;

TEST_F(HoAtlasMap, RegionLines)
{
    struct Case {
        const char* line;
        // Worked through for the trimmed line: the width is 30 + 1 + 3 = 34 and the height 40 + 2
        // + 4 = 46, while x and y stay at the packed position. Numbers missing from the end of a
        // line read 0, for the trims as well as for size and page.
        int x, y, w, h, page, left, top, right, bottom;
    } cases[] = {
        {"x=10,20,30,40,2", 10, 20, 30, 40, 2, 0, 0, 0, 0},
        // The trims grow the packed size to the full picture's.
        {"x=10,20,30,40,2:1,2,3,4", 10, 20, 34, 46, 2, 1, 2, 3, 4},
        {"x=10,20", 10, 20, 0, 0, 0, 0, 0, 0, 0},
        {"x=10,20,30,40,1:5", 10, 20, 35, 40, 1, 5, 0, 0, 0},
        // A number after a blank reads 0.
        {"x=10, 20,30,40,1", 10, 0, 30, 40, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        HoAtlas atlas("a");
        atlas.readText((std::string("pages=2\n") + c.line + "\n").c_str(), "a.map", cache);
        ASSERT_EQ(atlas.regions.count, 1) << c.line;
        const HoAtlasTextureInfo& r = *atlas.regions[0];
        // Compares pointers: the region carries the interned name, the same one a look-up returns.
        EXPECT_EQ(r.name, lookupName("x")) << c.line;
        EXPECT_EQ(r.atlas, &atlas);
        std::vector<int> got = {r.x, r.y, r.w, r.h, r.page, r.trimLeft, r.trimTop, r.trimRight, r.trimBottom};
        std::vector<int> expected = {c.x, c.y, c.w, c.h, c.page, c.left, c.top, c.right, c.bottom};
        EXPECT_EQ(got, expected) << c.line;
    }
}

TEST_F(HoAtlasMap, PagesTakeTheirFormats)
{
    // Formats are matched to pages by position, and the last one serves the remaining pages:
    // "png,tga" over three pages gives png, tga, tga. Without a format line a page is a dds file.
    // An unusable format costs only its own page, which still counts in pageCount.
    struct Case {
        const char* text;
        std::vector<std::string> pages;  // "" for a page without a usable format
    } cases[] = {
        {"pages=3\nformat=png\n", {"data/atlas/a_01.png", "data/atlas/a_02.png", "data/atlas/a_03.png"}},
        {"pages=3\nformat=png,tga\n", {"data/atlas/a_01.png", "data/atlas/a_02.tga", "data/atlas/a_03.tga"}},
        {"pages=2\n", {"data/atlas/a_01.dds", "data/atlas/a_02.dds"}},
        // Formats before the pages line give nothing; a later pages line resets them.
        {"format=png\npages=2\n", {"data/atlas/a_01.dds", "data/atlas/a_02.dds"}},
        {"pages=1\nformat=png\npages=1\n", {"data/atlas/a_01.dds"}},
        {"pages=2\nformat=gif,jpg\n", {"", "data/atlas/a_02.jpg"}},
        {"pages=1\nformat=bid\nscale=0.5\n", {"data/atlas/a_01.bid"}},
        {"format=png\nx=1,2,3,4,1\n", {}},
    };
    for (const Case& c : cases) {
        HoAtlas atlas("a");
        atlas.readText(c.text, "a.map", cache);
        ASSERT_EQ(atlas.pageCount, static_cast<int>(c.pages.size())) << c.text;
        // Page numbers start at 1, as in the file names, so the list of expected paths is read at
        // page - 1. Numbers on either side of the range give null rather than a neighbouring page.
        for (int page = 1; page <= atlas.pageCount; ++page) {
            HoTexture* texture = atlas.pageTexture(page);
            EXPECT_EQ(texture ? std::string(texture->path()) : "", c.pages[page - 1]) << c.text;
            // Reading an atlas only creates the records of its pages. A count above 0 here would
            // keep a page held although no region uses it.
            EXPECT_TRUE(texture == nullptr || texture->refCount() == 0) << "pages are got, not acquired";
        }
        EXPECT_EQ(atlas.pageTexture(0), nullptr);
        EXPECT_EQ(atlas.pageTexture(atlas.pageCount + 1), nullptr);
    }
}

TEST_F(HoAtlasMap, BadNumbersAreReported)
{
    HoAtlas many("many");
    // The refused count is not cut down to 999; the atlas is left with no pages at all.
    many.readText("x=1,1,1,1,1\npages=2000000\n", "many.map", cache);
    EXPECT_EQ(many.pageCount, 0) << "a page count beyond any atlas is taken as damage";
    EXPECT_TRUE(hasMessage("Atlas map many.map, line 2: pages=2000000 is more than 999 pages")) << allMessages();

    HoAtlas flat("flat");
    flat.readText("pages=1\nscale=0\n", "flat.map", cache);
    // A refused scale leaves the value at 1.
    EXPECT_EQ(flat.scale, 1.0f);
    EXPECT_TRUE(hasMessage("Atlas map flat.map, line 2: scale=0 is not above 0")) << allMessages();

    HoAtlas wide("wide");
    // The full width would be 2147483647 + 10 + 10, which overflows an int, so the sum stops at
    // the largest int.
    wide.readText("pages=1\nx=0,0,2147483647,5,1:10,0,10,0\n", "wide.map", cache);
    EXPECT_EQ(wide.regions[0]->w, 2147483647) << "sizes are held within the int range";
}

TEST_F(HoAtlasIndexTest, LoadsTheListAndFindsRegions)
{
    // The list holds two good atlases, one whose map has no pages line, one without a map file,
    // and a blank line. Only the good ones stay, so "second" ends up at position 1.
    pictures::writeBytes("data/atlas/atlas_map.cfg", "first\nno_pages\n\nmissing\nsecond\n");
    pictures::writeBytes("data/atlas/first.map",
                         "pages=1\nformat=png\nshared.png=0,0,8,8,1\nonly_first.png=8,0,8,8,1\n");
    pictures::writeBytes("data/atlas/no_pages.map", "format=png\nlost.png=0,0,8,8,1\n");
    pictures::writeBytes("data/atlas/second.map",
                         "pages=2\nformat=png\nshared.png=0,0,4,4,2\nonly_second.png=4,4,4,4,1\n");

    HoAtlasIndex index;
    // Creating an index is enough to make it the active one, even before it has loaded anything.
    EXPECT_EQ(HoAtlasIndex::active(), &index);
    index.load(cache);
    ASSERT_EQ(index.atlases().count, 2) << "atlases without pages are left out";
    EXPECT_STREQ(index.atlases()[0]->name, "first");
    EXPECT_STREQ(index.atlases()[1]->name, "second");
    EXPECT_TRUE(hasMessage("Atlas map data/atlas/missing.map cannot be read")) << allMessages();
    EXPECT_TRUE(hasMessage("Atlas map data/atlas/no_pages.map has no pages")) << allMessages();

    // Both atlases name shared.png, on page 1 of the first and page 2 of the second, so the order
    // of the list decides which region is found.
    const HoAtlasTextureInfo* shared = index.find("shared.png");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->atlas, index.atlases()[0]) << "the first atlas in list order wins";
    std::string secondName = "only_second.png";  // a text of its own, not the interned pointer
    ASSERT_NE(index.find(secondName.c_str()), nullptr);
    EXPECT_EQ(index.find(secondName.c_str())->page, 1);
    // The region was in the atlas dropped for having no pages, so it went with that atlas.
    EXPECT_EQ(index.find("lost.png"), nullptr);
    EXPECT_EQ(index.find("never seen anywhere.png"), nullptr);
    EXPECT_EQ(index.find(nullptr), nullptr);

    // Loading again starts from an empty index.
    pictures::writeBytes("data/atlas/atlas_map.cfg", "second\n");
    // With "first" gone from the list, its regions must be gone too, and shared.png now resolves
    // to the entry in "second" on page 2.
    index.load(cache);
    ASSERT_EQ(index.atlases().count, 1);
    EXPECT_EQ(index.find("only_first.png"), nullptr);
    EXPECT_EQ(index.find("shared.png")->page, 2);
}

} // namespace
