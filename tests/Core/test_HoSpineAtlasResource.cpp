// Skeleton atlas resources: which atlas is read, what is reported, sharing,
// and the runtime's file reads.
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Core/HoSpineAtlasResource.h"
#include "Core/HoTexture.h"
#include "Kit/Skeleton/SpineAtlas.h"
#include "Support/MessageCatcher.h"
#include "Support/PictureFiles.h"
#include "Support/SkeletonFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The cache is declared last and so destroyed first, while the data folder, the message catcher
// and the name table still exist.
class HoSpineAtlasResourceTest : public testing::Test {
protected:
    // Each call adds one reference to the same record, which the caller gives back or leaves to
    // the cache. Files must be written before the first call, because reading happens when the
    // count leaves 0.
    HoSpineAtlasResource* acquireDoor()
    {
        HoSpineAtlasResource* resource = cache.getSpineAtlas("data/spine/door/door");
        cache.acquire(resource);
        return resource;
    }

    HoNameTable names;
    HoNameTableScope scope{&names};
    pictures::ScratchDataFolder folder;
    MessageCatcher catcher;
    HoResourceManager cache;
};

} // namespace

// No door.atlas is written, just the one with 0.5 in its name, so a loaded atlas proves the half
// resolution file was found from the plain resource name.
TEST_F(HoSpineAtlasResourceTest, OnlyTheHalfResolutionAtlasPresentIsUsed)
{
    pictures::writeBytes("data/spine/door/door0.5.atlas", skeleton_fixture::kAtlas);
    pictures::writeBytes("data/spine/door/door.json", skeleton_fixture::kJson);
    HoSpineAtlasResource* door = acquireDoor();
    ASSERT_NE(door->atlas(), nullptr);
    ASSERT_NE(door->skeletonData(), nullptr);
    EXPECT_EQ(door->kind(), kResourceSpineAtlas);
    // The page is a texture record of the cache, made but not held.
    auto* page = static_cast<HoTexture*>(door->atlas()->pages[0]->rendererObject);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->name(), "data/spine/door/page.png");
    EXPECT_EQ(page->refCount(), 0);
    EXPECT_TRUE(catcher.messages.empty()) << catcher.allMessages();
}

// Without an atlas nothing is said, even though the JSON is there. Once an atlas exists, a missing
// or faulty JSON is reported under the atlas name with the runtime's reason in brackets. In each
// case the record ends with neither atlas nor skeleton data, so a good atlas is not kept without
// its skeleton.
TEST_F(HoSpineAtlasResourceTest, WhatCannotBeReadIsReportedOrLeftSilentAsItShould)
{
    struct Case {
        const char* atlas;  // null: no atlas file
        const char* json;   // null: no JSON file
        const char* message;  // null: nothing said
    } cases[] = {
        {nullptr, skeleton_fixture::kJson, nullptr},
        {skeleton_fixture::kAtlas, nullptr,
         "Error parsing animation: data/spine/door/door.atlas (Unable to read skeleton file: "
         "data/spine/door/door.json)"},
        {skeleton_fixture::kAtlas, "{\"bones\": [{\"name\": \"root\"}, {\"name\": \"a\", \"parent\": \"x\"}]}",
         "Error parsing animation: data/spine/door/door.atlas (Parent bone not found: x)"},
    };
    for (const Case& c : cases) {
        // Files of the case before would otherwise still be found and change what this case reads.
        std::filesystem::remove_all("data");
        catcher.messages.clear();
        if (c.atlas != nullptr)
            pictures::writeBytes("data/spine/door/door.atlas", c.atlas);
        if (c.json != nullptr)
            pictures::writeBytes("data/spine/door/door.json", c.json);
        HoSpineAtlasResource* door = acquireDoor();
        EXPECT_EQ(door->atlas(), nullptr);
        EXPECT_EQ(door->skeletonData(), nullptr);
        if (c.message == nullptr)
            EXPECT_TRUE(catcher.messages.empty()) << catcher.allMessages();
        else
            EXPECT_TRUE(catcher.hasMessage({c.message})) << catcher.allMessages();
        // The cases share one record. Its count must return to 0, or the next acquisition would
        // not read the new files.
        cache.release(door);
    }
}

TEST_F(HoSpineAtlasResourceTest, PartsTheRuntimeSkipsAreNamedInOneMessage)
{
    pictures::writeBytes("data/spine/door/door.atlas", skeleton_fixture::kAtlas);
    // The "ik" and "path" lists are empty and are still named; their presence is enough. The
    // skipped parts do not stop the skeleton from loading.
    pictures::writeBytes("data/spine/door/door.json",
                         R"({"bones": [{"name": "root"}], "ik": [], "path": [], "animations": {"a": {"deform": {}}}})");
    HoSpineAtlasResource* door = acquireDoor();
    EXPECT_NE(door->skeletonData(), nullptr);
    ASSERT_EQ(catcher.messages.size(), 1u) << catcher.allMessages();
    EXPECT_TRUE(catcher.hasMessage({"data/spine/door/door.json", "deform timelines, ik, path"}));
}

// Reading happens for the first holder and unloading after the last. The second holder gets the
// same record with the same data pointer.
TEST_F(HoSpineAtlasResourceTest, TwoHoldersShareOneResourceLoadedOnce)
{
    pictures::writeBytes("data/spine/door/door.atlas", skeleton_fixture::kAtlas);
    pictures::writeBytes("data/spine/door/door.json", skeleton_fixture::kJson);
    HoSpineAtlasResource* first = acquireDoor();
    const SkSkeletonData* data = first->skeletonData();
    ASSERT_NE(data, nullptr);
    // A broken file now would show if the second holder read it again.
    pictures::writeBytes("data/spine/door/door.json", "{");
    HoSpineAtlasResource* second = acquireDoor();
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->skeletonData(), data);
    EXPECT_EQ(first->refCount(), 2);
    cache.release(second);
    cache.release(first);
    // The pointer in data is stale from here on, so just the record is asked.
    EXPECT_EQ(first->skeletonData(), nullptr);
    EXPECT_TRUE(catcher.messages.empty()) << catcher.allMessages();
}

// The block holds one byte more than the file, set to zero, while the reported length leaves that
// byte out. The empty file and the one with a zero inside show that the length does not come from
// searching for a terminator.
TEST_F(HoSpineAtlasResourceTest, FileReadsGiveTheExactLengthAndATerminatingZero)
{
    for (const std::string& bytes : {std::string("{\"a\": 1}"), std::string(), std::string("x\0y", 3)}) {
        pictures::writeBytes("data/spine/f.json", bytes);
        // Starts at a value no file can have, so a length that was not written is noticed.
        int length = -1;
        char* block = readSpineFile("data/spine/f.json", &length);
        // An empty file gives a block of its own; null is kept for a file that cannot be read.
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(length, static_cast<int>(bytes.size()));
        EXPECT_EQ(std::string(block, bytes.size()), bytes);
        EXPECT_EQ(block[bytes.size()], '\0');
        // The block belongs to the caller and is given back with free.
        std::free(block);
    }
    int length = -1;
    EXPECT_EQ(readSpineFile("data/spine/missing.json", &length), nullptr);
}
