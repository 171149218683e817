// Tests of the interned-name table, the string pool and the built-in
// vocabulary.
#include "Core/ENamedArray.h"
#include "Core/HoBuiltinNames.h"
#include "Core/HoNameTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <latch>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<HoNameTable> makeTable() { return std::make_unique<HoNameTable>(); }

bool inside(const EStringBufferInstance* block, const char* p)
{
    return p >= block->text && p < block->text + EStringBufferInstance::kSize;
}

}  // namespace

// --- hashString ----------------------------------------------------------

TEST(HoNameHash, KnownValues)
{
    EXPECT_EQ(hashString(""), 0u);
    EXPECT_EQ(hashString(nullptr), 0u);
    EXPECT_EQ(hashString("a"), 128u);
    EXPECT_EQ(hashString("ab"), 5193u);
    EXPECT_EQ(hashString("picked"), 2244580041u);  // high bit set: unsigned shifts
    EXPECT_EQ(hashString("hello world"), 4141767585u);
}

TEST(HoNameHash, BytesAreSignedChars)
{
    EXPECT_EQ(hashString("\xff"), 30u);  // 1 ^ (32 + 0 + (uint32)-1); an unsigned byte would give 286
    std::string text;
    for (int i = 1; i < 200; ++i)
        text.push_back(static_cast<char>(i));  // length 199: step 7, bytes above 127
    EXPECT_EQ(hashString(text.c_str()), 573612007u);
}

TEST(HoNameHash, LongTextsUseOnlyTheirFirstBytes)
{
    // Length 70: step 3, so 23 bytes are read.
    std::string a(70, 'k');
    std::string b = a;
    b[23] = 'Z';
    b[69] = 'Q';
    EXPECT_EQ(hashString(a.c_str()), hashString(b.c_str()));
    std::string c = a;
    c[22] = 'Z';
    EXPECT_NE(hashString(a.c_str()), hashString(c.c_str()));
}

// --- interning -----------------------------------------------------------

TEST(HoNameTable, SameTextSamePointer)
{
    auto table = makeTable();
    char buffer1[] = "door_left";
    char buffer2[] = "door_left";
    const char* p = table->intern(buffer1);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, buffer1);  // a copy in the pool
    EXPECT_STREQ(p, "door_left");
    EXPECT_EQ(table->intern(buffer2), p);
    EXPECT_EQ(table->intern(p), p);
    EXPECT_EQ(table->entryCount(), 1);
    EXPECT_EQ(table->find("door_left"), p);
    EXPECT_EQ(table->findInternedName("door_left")->text, p);
    EXPECT_NE(table->intern("door_right"), p);
    EXPECT_EQ(table->entryCount(), 2);
}

TEST(HoNameTable, NullInNullOut)
{
    auto table = makeTable();
    EXPECT_EQ(table->intern(nullptr), nullptr);
    EXPECT_EQ(table->find(nullptr), nullptr);
    EXPECT_EQ(table->findInternedName(nullptr), nullptr);
    EXPECT_EQ(table->addInternedName(nullptr), nullptr);
    EXPECT_EQ(table->storeString(nullptr), nullptr);
    EXPECT_EQ(table->entryCount(), 0);
}

TEST(HoNameTable, FindNeverInserts)
{
    auto table = makeTable();
    EXPECT_EQ(table->find("nowhere"), nullptr);
    EXPECT_EQ(table->entryCount(), 0);
    EXPECT_EQ(table->stringPool().blocks.count, 0);
}

TEST(HoNameTable, EmptyTextLandsInBucketZero)
{
    auto table = makeTable();
    EXPECT_EQ(HoNameTable::bucketOf(""), 0u);
    const char* p = table->intern("");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, '\0');
    ASSERT_NE(table->bucketHead(0), nullptr);
    EXPECT_EQ(table->bucketHead(0)->text, p);
    EXPECT_EQ(table->intern(""), p);
    EXPECT_EQ(table->entryCount(), 1);
}

TEST(HoNameTable, CollidingLongTextsAreToldApart)
{
    auto table = makeTable();
    std::string a(70, 'm');
    std::string b = a;
    b[40] = 'n';  // differs only after byte 23
    unsigned bucket = HoNameTable::bucketOf(a.c_str());
    ASSERT_EQ(bucket, HoNameTable::bucketOf(b.c_str()));
    const char* pa = table->intern(a.c_str());
    const char* pb = table->intern(b.c_str());
    EXPECT_NE(pa, pb);
    EXPECT_EQ(a, pa);
    EXPECT_EQ(b, pb);
    EXPECT_EQ(table->intern(a.c_str()), pa);
    EXPECT_EQ(table->intern(b.c_str()), pb);
    // Both share one chain: the newest at the head.
    const HoStringTableEntry* head = table->bucketHead(bucket);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->text, pb);
    ASSERT_NE(head->next, nullptr);
    EXPECT_EQ(head->next->text, pa);
}

TEST(HoNameTable, ThousandsOfLongNamesInOneBucket)
{
    // Frame paths of one folder, of one length: only their common beginning
    // is hashed, so they share a bucket and must be told apart in it.
    auto table = makeTable();
    const std::string folder = "data/scenes/lighthouse/animations/lantern_flicker_over_the_stairs/";
    auto frame = [&](int i) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", i);
        return folder + "frame_" + number + ".png";
    };
    std::vector<const char*> interned;
    for (int i = 0; i < 5000; ++i)
        interned.push_back(table->intern(frame(i).c_str()));
    EXPECT_EQ(HoNameTable::bucketOf(interned[0]), HoNameTable::bucketOf(interned[4999]));
    EXPECT_EQ(table->entryCount(), 5000);
    for (int i = 0; i < 5000; i += 7)
        EXPECT_EQ(table->find(frame(i).c_str()), interned[size_t(i)]) << frame(i);
    EXPECT_EQ(table->find(frame(5000).c_str()), nullptr);
}

TEST(HoNameTable, AddInternedNameInsertsThePointerItself)
{
    auto table = makeTable();
    static const char constant[] = "my_constant";
    EXPECT_EQ(table->addInternedName(constant), constant);
    std::string copy = "my_constant";
    EXPECT_EQ(table->intern(copy.c_str()), constant);
    EXPECT_EQ(table->stringPool().blocks.count, 0);  // nothing copied
}

TEST(HoNameTable, StoreStringCopiesWithoutInterning)
{
    auto table = makeTable();
    const char* p = table->storeString("loose");
    EXPECT_STREQ(p, "loose");
    EXPECT_EQ(table->find("loose"), nullptr);
}

// --- string pool ---------------------------------------------------------

TEST(HoNameTable, TextOf65000BytesGoesIntoFreshBlockWhenCurrentIsPartlyUsed)
{
    auto table = makeTable();
    // 535 bytes used: 535 + 65,000 + 1 is not below 65,536.
    std::string filler(534, 'f');
    const char* small = table->intern(filler.c_str());
    const EStringPool& pool = table->stringPool();
    ASSERT_EQ(pool.blocks.count, 1);
    EXPECT_EQ(pool.blocks.items[0]->used, 535);

    std::string big(65000, 'q');
    const char* p = table->intern(big.c_str());
    ASSERT_EQ(pool.blocks.count, 2);
    EXPECT_TRUE(inside(pool.blocks.items[1], p));
    EXPECT_EQ(p, pool.blocks.items[1]->text);
    EXPECT_EQ(pool.blocks.items[1]->used, 65001);
    EXPECT_EQ(big, p);
    EXPECT_EQ(small, pool.blocks.items[0]->text);

    // A later small text goes to the first block with room: the first one.
    const char* later = table->intern("def");
    EXPECT_TRUE(inside(pool.blocks.items[0], later));
    EXPECT_EQ(later, pool.blocks.items[0]->text + 535);
}

TEST(HoNameTable, TextOf65000BytesStillFitsABlockWith534BytesUsed)
{
    auto table = makeTable();
    std::string filler(533, 'f');
    table->intern(filler.c_str());
    std::string big(65000, 'q');
    const char* p = table->intern(big.c_str());
    const EStringPool& pool = table->stringPool();
    ASSERT_EQ(pool.blocks.count, 1);
    EXPECT_EQ(p, pool.blocks.items[0]->text + 534);
    EXPECT_EQ(pool.blocks.items[0]->used, 65535);
}

TEST(EStringPool, BlockLimit)
{
    EStringPool pool;
    // The longest text a block takes: 65,534 bytes (used + len + 1 < 65,536).
    std::string fits(65534, 'f');
    const char* p = pool.storeString(fits.c_str());
    ASSERT_EQ(pool.blocks.count, 1);
    EXPECT_EQ(pool.bigTexts.count, 0);
    EXPECT_EQ(pool.blocks.items[0]->used, 65535);
    EXPECT_EQ(fits, p);
    // A full block takes nothing more, not even the empty text.
    const char* empty = pool.storeString("");
    EXPECT_EQ(pool.blocks.count, 2);
    EXPECT_EQ(empty, pool.blocks.items[1]->text);
}

// Mended fault: a text of 65,535 bytes or more gets its own allocation.
TEST(EStringPool, TextsTooLongForABlockGetTheirOwnAllocation)
{
    EStringPool pool;
    pool.storeString("x");
    std::string limit(65535, 'L');
    const char* p = pool.storeString(limit.c_str());
    EXPECT_EQ(pool.blocks.count, 1);
    ASSERT_EQ(pool.bigTexts.count, 1);
    EXPECT_EQ(pool.bigTexts.items[0], p);
    EXPECT_EQ(limit, p);
    EXPECT_EQ(pool.blocks.items[0]->used, 2);
}

TEST(HoNameTable, TextOf70000BytesWorks)
{
    auto table = makeTable();
    table->intern("before");
    std::string huge(70000, 'h');
    huge[69999] = 'z';
    const char* p = table->intern(huge.c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(huge, p);
    EXPECT_EQ(table->intern(huge.c_str()), p);
    EXPECT_EQ(table->stringPool().blocks.count, 1);
    EXPECT_EQ(table->stringPool().bigTexts.count, 1);
    EXPECT_EQ(table->stringPool().blocks.items[0]->used, 7);
    EXPECT_EQ(table->entryCount(), 2);
}

TEST(HoNameTable, EntriesComeFromBlocksOfHundred)
{
    auto table = makeTable();
    for (int i = 0; i < 250; ++i)
        table->intern(("entry_" + std::to_string(i)).c_str());
    EXPECT_EQ(table->entryCount(), 250);
    EXPECT_EQ(table->entryPool().blocks.count, 3);
}

// --- built-in vocabulary -------------------------------------------------

TEST(HoBuiltinNames, ListIsComplete)
{
    EXPECT_EQ(kHoBuiltinNameCount, 599);
    EXPECT_STREQ(kHoBuiltinNames[0], "picked");
    EXPECT_STREQ(kHoBuiltinNames[kHoBuiltinNameCount - 1], "bundle_get_progress");
    EXPECT_EQ(kHoBuiltinNames[0], name_picked);
    EXPECT_STREQ(name_screenshoot, "screenshoot");  // verbatim, misspellings included
    EXPECT_STREQ(name_beizer_animate, "beizer_animate");
    EXPECT_STREQ(name_sp_dettach_element, "sp_dettach_element");
    EXPECT_STREQ(name_BACKGROUND_ROOT, "BACKGROUND_ROOT");
    std::set<std::string> distinct;
    for (const char* n : kHoBuiltinNames)
        distinct.insert(n);
    EXPECT_EQ(distinct.size(), 599u);
}

TEST(HoBuiltinNames, InterningABuiltinTextGivesTheConstant)
{
    auto table = makeTable();
    EXPECT_TRUE(table->registerBuiltinNames());
    EXPECT_TRUE(table->builtinNamesRegistered());
    EXPECT_EQ(table->entryCount(), kHoBuiltinNameCount);
    EXPECT_EQ(table->stringPool().blocks.count, 0);  // constants are not copied
    for (const char* n : kHoBuiltinNames) {
        std::string copy = n;
        EXPECT_EQ(table->intern(copy.c_str()), n) << n;
        EXPECT_EQ(table->find(copy.c_str()), n) << n;
    }
    std::string picked = "picked";
    EXPECT_EQ(table->intern(picked.c_str()), name_picked);
    EXPECT_EQ(table->entryCount(), kHoBuiltinNameCount);  // no new entries
}

TEST(HoBuiltinNames, SecondRegistrationInsertsNothing)
{
    auto table = makeTable();
    EXPECT_TRUE(table->registerBuiltinNames());
    int entries = table->entryCount();
    table->intern("something_else");
    EXPECT_FALSE(table->registerBuiltinNames());
    EXPECT_EQ(table->entryCount(), entries + 1);
    EXPECT_EQ(table->find("picked"), name_picked);
}

// --- process table -------------------------------------------------------

TEST(HoNameTableProcess, InstallCurrentAndFreeHelpers)
{
    auto table = makeTable();
    table->registerBuiltinNames();
    {
        HoNameTableScope scope(table.get());
        EXPECT_EQ(HoNameTable::current(), table.get());
        EXPECT_EQ(lookupName("unseen_name"), nullptr);
        EXPECT_EQ(table->find("unseen_name"), nullptr);
        const char* p = internName("unseen_name");
        EXPECT_EQ(lookupName("unseen_name"), p);
        EXPECT_EQ(table->find("unseen_name"), p);
        EXPECT_EQ(internName("alpha"), name_alpha);
        EXPECT_EQ(internName(nullptr), nullptr);
        EXPECT_EQ(lookupName(nullptr), nullptr);
    }
    EXPECT_EQ(HoNameTable::current(), nullptr);
    EXPECT_EQ(lookupName("alpha"), nullptr);  // no table installed
}

TEST(HoNameTableProcess, DestroyedTableUninstallsItself)
{
    HoNameTable* previous = HoNameTable::current();
    {
        auto table = makeTable();
        HoNameTable::install(table.get());
    }
    EXPECT_EQ(HoNameTable::current(), nullptr);
    HoNameTable::install(previous);
}

TEST(HoNameTableProcess, NamedArrayFindsByInternedPointer)
{
    struct Named {
        const char* name;
    };
    auto table = makeTable();
    HoNameTableScope scope(table.get());
    Named door{internName("door")};
    Named key{internName("key")};
    ENamedArray<Named*> arr;
    arr.add(&door);
    arr.add(&key);
    std::string text = "key";
    EXPECT_EQ(arr.find(internName(text.c_str())), &key);
    EXPECT_EQ(arr.find(text.c_str()), nullptr);  // equal text, not interned
}

// --- threads -------------------------------------------------------------

TEST(HoNameTableThreads, TwoThreadsInterningTheSameTextsGetOnePointerEach)
{
    constexpr int kTexts = 3000;
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        auto table = makeTable();
        table->registerBuiltinNames();
        std::vector<std::string> texts;
        for (int i = 0; i < kTexts; ++i)
            texts.push_back("thread_name_" + std::to_string(round) + "_" + std::to_string(i));
        texts.push_back("picked");  // a built-in among them
        texts.push_back("");

        std::vector<const char*> got[2];
        std::latch start(3);
        std::atomic<int> lookupMismatches{0};
        auto worker = [&](int which) {
            std::vector<int> order(texts.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = static_cast<int>(i);
            if (which == 1)
                std::reverse(order.begin(), order.end());
            std::vector<const char*>& out = got[which];
            out.assign(texts.size(), nullptr);
            start.arrive_and_wait();
            for (int i : order)
                out[static_cast<size_t>(i)] = table->intern(texts[static_cast<size_t>(i)].c_str());
        };
        std::thread t0(worker, 0);
        std::thread t1(worker, 1);
        // A lock-free reader alongside: every found name must read back its text.
        std::thread reader([&] {
            start.arrive_and_wait();
            for (int pass = 0; pass < 3; ++pass) {
                for (const std::string& text : texts) {
                    if (const char* p = table->find(text.c_str()); p != nullptr && text != p)
                        lookupMismatches.fetch_add(1);
                }
            }
        });
        t0.join();
        t1.join();
        reader.join();

        EXPECT_EQ(lookupMismatches.load(), 0);
        for (size_t i = 0; i < texts.size(); ++i) {
            ASSERT_NE(got[0][i], nullptr);
            ASSERT_EQ(got[0][i], got[1][i]) << texts[i];
            ASSERT_EQ(texts[i], got[0][i]);
            ASSERT_EQ(table->find(texts[i].c_str()), got[0][i]);
        }
        EXPECT_EQ(got[0][texts.size() - 2], name_picked);
        // One entry per distinct text: the new texts plus the empty one.
        EXPECT_EQ(table->entryCount(), kHoBuiltinNameCount + kTexts + 1);
    }
}
