// Tests of atlas textures without drawing: how a source rectangle and its
// quad are cut by the trims and mapped onto the page, how a region holds its
// page, and which records the cache's texture getters hand out.
#include "Core/HoAtlas.h"
#include "Core/HoAtlasTexture.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Kit/Base/KSystem.h"
#include "Support/PictureFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sets up an index with one atlas of a single page, read from text. The page's picture file does
// not exist, so the tests cover mapping, holds and records without decoding an image.
class AtlasTextureTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The log is shared by the whole process, and a test below searches all of it. Lines left
        // by an earlier test could otherwise satisfy that search.
        KSystem::clearLog();
        // One page; "picture.png" is the worked example of a trimmed region:
        // packed 30 x 40 at (10, 20), borders left 1, top 2, right 3, bottom 4.
        auto* atlas = new HoAtlas("test");
        // The full size of picture.png is 30 + 1 + 3 = 34 by 40 + 2 + 4 = 46. The last two regions
        // name pages 2 and 0, both outside the single page.
        atlas->readText("pages=1\nformat=png\n"
                        "picture.png=10,20,30,40,1:1,2,3,4\n"
                        "plain.png=5,6,8,8,1\n"
                        "beyond.png=0,0,4,4,2\n"
                        "below.png=0,0,4,4,0\n",
                        "test.map", cache);
        index.add(atlas);
    }

    // Getting a texture only finds or makes its record; acquiring it is what loads it and ties it
    // to its region and page. Each call adds a hold, which the tests that follow the page's count
    // give back with release.
    HoAtlasTexture* loaded(const char* name)
    {
        HoAtlasTexture* texture = cache.getAtlasTexture(name);
        cache.acquire(texture);
        return texture;
    }

    pictures::ScratchDataFolder folder;
    HoNameTable names;
    HoNameTableScope nameScope{&names};
    HoResourceManager cache;
    HoAtlasIndex index;
};

using HoAtlasTextureMapping = AtlasTextureTest;
using HoAtlasTexturePages = AtlasTextureTest;
using HoResourceManagerTextures = AtlasTextureTest;

std::vector<float> values(const float* first, int count) { return std::vector<float>(first, first + count); }

// The sizes are compared first because the loop indexes both lists by the length of one. ASSERT_EQ
// leaves only this helper, not the test that called it.
void expectNear(const std::vector<float>& got, const std::vector<float>& expected, const char* label)
{
    ASSERT_EQ(got.size(), expected.size()) << label;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-4) << label << ", value " << i;
}

TEST_F(HoAtlasTextureMapping, TrimsCutTheSourceAndShrinkTheQuad)
{
    // A rectangle is left, top, right, bottom in full picture coordinates, and a quad is four x, y
    // corners from the top left clockwise. For the left half, the trim of 1 cuts 0..17 to 1..17,
    // which is 16 wide and lies at 10..26 on the page. At twice the size the trims double as well:
    // the right edge is 68 - 2 * 3 = 62 and the bottom edge 92 - 2 * 4 = 84. The strip 43..46 lies
    // below the last packed row, which ends at 46 - 4 = 42, so nothing is drawn.
    struct Case {
        const char* label;
        const char* texture;
        std::vector<float> rect, quad;
        bool drawn;
        std::vector<float> pageRect, cutQuad;
    } cases[] = {
        {"the whole picture", "picture.png", {0, 0, 34, 46}, {0, 0, 34, 0, 34, 46, 0, 46}, true,
         {10, 20, 40, 60}, {1, 2, 31, 2, 31, 42, 1, 42}},
        {"the whole picture at twice the size", "picture.png", {0, 0, 34, 46}, {0, 0, 68, 0, 68, 92, 0, 92}, true,
         {10, 20, 40, 60}, {2, 4, 62, 4, 62, 84, 2, 84}},
        // Turned a quarter: the picture's top edge runs down the right side.
        {"the whole picture turned", "picture.png", {0, 0, 34, 46}, {46, 0, 46, 34, 0, 34, 0, 0}, true,
         {10, 20, 40, 60}, {44, 1, 44, 31, 4, 31, 4, 1}},
        {"the left half", "picture.png", {0, 0, 17, 46}, {0, 0, 17, 0, 17, 46, 0, 46}, true,
         {10, 20, 26, 60}, {1, 2, 17, 2, 17, 42, 1, 42}},
        {"inside the left trim", "picture.png", {0, 0, 0.5f, 46}, {0, 0, 1, 0, 1, 46, 0, 46}, false, {}, {}},
        {"inside the bottom trim", "picture.png", {0, 43, 34, 46}, {0, 0, 34, 0, 34, 3, 0, 3}, false, {}, {}},
        {"an untrimmed region", "plain.png", {0, 0, 8, 8}, {0, 0, 8, 0, 8, 8, 0, 8}, true,
         {5, 6, 13, 14}, {0, 0, 8, 0, 8, 8, 0, 8}},
        {"a name in no atlas", "nowhere.png", {0, 0, 8, 8}, {0, 0, 8, 0, 8, 8, 0, 8}, false, {}, {}},
    };
    for (const Case& c : cases) {
        HoAtlasTexture* texture = loaded(c.texture);
        float rect[4], quad[8];
        // mapSourceRect rewrites both arrays in place, so each case works on copies.
        std::copy(c.rect.begin(), c.rect.end(), rect);
        std::copy(c.quad.begin(), c.quad.end(), quad);
        ASSERT_EQ(texture->mapSourceRect(rect, quad), c.drawn) << c.label;
        // When nothing is drawn the arrays are not compared; callers should go by the return value
        // alone.
        if (!c.drawn)
            continue;
        expectNear(values(rect, 4), c.pageRect, c.label);
        expectNear(values(quad, 8), c.cutQuad, c.label);
    }
}

TEST_F(HoAtlasTexturePages, ARegionHoldsItsPageWhileLoaded)
{
    HoAtlasTexture* picture = loaded("picture.png");
    ASSERT_NE(picture->region(), nullptr);
    // Width and height are those of the full picture with its trims, while the offsets are where
    // the packed part starts on the page.
    EXPECT_EQ(picture->width(), 34.0f);
    EXPECT_EQ(picture->height(), 46.0f);
    EXPECT_EQ(picture->offsetX(), 10.0f);
    EXPECT_EQ(picture->offsetY(), 20.0f);
    HoTexture* page = picture->page();
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->path(), "data/atlas/test_01.png");
    EXPECT_EQ(page->refCount(), 1);
    EXPECT_EQ(picture->picture(), nullptr) << "the page file is missing: no picture, nothing drawn";

    // Both regions lie on page 1, so the second load adds a hold to the same page record.
    HoAtlasTexture* plain = loaded("plain.png");
    EXPECT_EQ(page->refCount(), 2) << "every loaded region of a page holds it";
    // This was the picture's only hold, so releasing it unloads the record: it gives its page hold
    // back, forgets its region and reports no size.
    cache.release(picture);
    EXPECT_EQ(page->refCount(), 1);
    EXPECT_EQ(picture->region(), nullptr);
    EXPECT_EQ(picture->width(), 0.0f);
    cache.release(plain);
    EXPECT_EQ(page->refCount(), 0);
}

TEST_F(HoAtlasTexturePages, APageNumberOutsideThePagesHoldsNothing)
{
    // Unloading checks the page as loading does: a region past the last page
    // (or before the first) never held one, so it gives none back.
    HoTexture* page = index.atlases()[0]->pageTexture(1);
    for (const char* name : {"beyond.png", "below.png"}) {
        HoAtlasTexture* texture = loaded(name);
        // The region itself is found by name; only its page is absent, so the texture has neither
        // page nor picture.
        ASSERT_NE(texture->region(), nullptr) << name;
        EXPECT_EQ(texture->page(), nullptr) << name;
        EXPECT_EQ(texture->picture(), nullptr) << name;
        cache.release(texture);
        // A release that gave back a hold never taken would bring this count below 0.
        EXPECT_EQ(page->refCount(), 0) << name;
        EXPECT_NE(KSystem::logText().find(std::string("No AtlasInfo for texture: ") + name), std::string::npos)
            << KSystem::logText();
    }
}

TEST_F(HoAtlasTexturePages, ALoadWhileLoadedKeepsOneHoldOnThePage)
{
    HoAtlasTexture* picture = loaded("picture.png");
    HoTexture* page = picture->page();
    // The archives were mounted again: held atlas textures load once more.
    cache.reloadChangedFiles();
    // Loading again must not add a second hold, because a single release could then no longer free
    // the page.
    EXPECT_EQ(page->refCount(), 1);
    // Unloading the graphics drops the region and the page hold, but the test's own hold on the
    // record remains. That is why the next reload brings the picture back without a new acquire.
    cache.unloadGraphics();
    EXPECT_EQ(page->refCount(), 0);
    EXPECT_EQ(picture->region(), nullptr);
    cache.reloadChangedFiles();
    EXPECT_EQ(page->refCount(), 1);
    EXPECT_NE(picture->region(), nullptr);
}

TEST_F(HoResourceManagerTextures, KindsOfOneName)
{
    HoAtlasTexture* atlas = cache.getAtlasTexture("picture.png");
    EXPECT_EQ(atlas->kind(), kResourceAtlasTexture);
    EXPECT_EQ(cache.getTexture("picture.png", false), atlas) << "an atlas texture serves as a texture";
    // True asks for a plain texture and passes over the atlas record of the same name, so one name
    // now has two records of different kinds.
    HoTexture* plain = cache.getTexture("picture.png", true);
    EXPECT_NE(plain, atlas);
    EXPECT_EQ(plain->kind(), kResourceTexture);
    // Counted once both records exist, so the getters that follow must find them and add none.
    const int records = cache.count();
    EXPECT_EQ(cache.getTexture("picture.png", true), plain);
    EXPECT_EQ(cache.getAtlasTexture("picture.png"), atlas);
    EXPECT_EQ(cache.getTexture("picture.png", false), plain) << "the newest record of the name";
    EXPECT_EQ(cache.count(), records);
    EXPECT_NE(plain->path(), plain->name()) << "the path is the cache's own copy";
    EXPECT_STREQ(plain->path(), "picture.png");
}

} // namespace
