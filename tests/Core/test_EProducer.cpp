// Tests of EProducer.
#include "Core/EProducer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct Point {
    float x, y;
};

struct Record {
    int key;
    const char* text;
};

template <typename T>
bool inBlock(const EProducerBuffer<T>* block, const T* first, int n)
{
    return first >= block->items && first + n <= block->items + EProducerBuffer<T>::kCapacity;
}

}  // namespace

TEST(EProducer, StartsEmptyWithGrowStep1)
{
    EProducer<Point> pool;
    EXPECT_EQ(pool.blocks.count, 0);
    EXPECT_EQ(pool.bigArrays.count, 0);
    EXPECT_EQ(pool.blocks.growStep, 1);
    EXPECT_EQ(pool.bigArrays.growStep, 1);
    pool.setGrowStep(50);
    EXPECT_EQ(pool.blocks.growStep, 50);
}

TEST(EProducer, HundredSingleAllocationsFillOneBlockThenASecond)
{
    EProducer<Record> pool;
    Record* first = pool.alloc(1);
    for (int i = 1; i < 100; ++i) {
        Record* r = pool.alloc(1);
        EXPECT_EQ(r, first + i);  // consecutive within the block
    }
    ASSERT_EQ(pool.blocks.count, 1);
    EXPECT_EQ(pool.blocks.items[0]->used, 100);
    Record* next = pool.alloc(1);
    ASSERT_EQ(pool.blocks.count, 2);
    EXPECT_EQ(next, pool.blocks.items[1]->items);
    EXPECT_EQ(pool.blocks.items[1]->used, 1);
}

TEST(EProducer, NewBlockObjectsAreZeroed)
{
    EProducer<Record> pool;
    Record* r = pool.alloc(100);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(r[i].key, 0);
        EXPECT_EQ(r[i].text, nullptr);
    }
}

TEST(EProducer, OlderBlockWithRoomIsFound)
{
    EProducer<Point> pool;
    Point* a = pool.alloc(50);  // block 0: 50 used
    Point* b = pool.alloc(60);  // 50 + 60 > 100: block 1
    ASSERT_EQ(pool.blocks.count, 2);
    EXPECT_TRUE(inBlock(pool.blocks.items[0], a, 50));
    EXPECT_TRUE(inBlock(pool.blocks.items[1], b, 60));
    Point* c = pool.alloc(45);  // block 1 (newest) has 40 left; block 0 has 50
    EXPECT_EQ(pool.blocks.count, 2);
    EXPECT_EQ(c, a + 50);
    EXPECT_EQ(pool.blocks.items[0]->used, 95);
    Point* d = pool.alloc(40);  // newest first: block 1 fits exactly
    EXPECT_EQ(d, b + 60);
    EXPECT_EQ(pool.blocks.items[1]->used, 100);
    Point* e = pool.alloc(5);  // block 0 again
    EXPECT_EQ(e, a + 95);
    pool.alloc(1);  // both full: third block
    EXPECT_EQ(pool.blocks.count, 3);
}

TEST(EProducer, AllocSixtyAfterFiftyMakesSecondBlock)
{
    EProducer<Point> pool;
    pool.alloc(50);
    pool.alloc(60);
    EXPECT_EQ(pool.blocks.count, 2);
    EXPECT_EQ(pool.blocks.items[0]->used, 50);
    EXPECT_EQ(pool.blocks.items[1]->used, 60);
}

TEST(EProducer, ExactlyHundredFitsABlock)
{
    EProducer<Point> pool;
    Point* p = pool.alloc(100);
    EXPECT_EQ(pool.blocks.count, 1);
    EXPECT_EQ(pool.bigArrays.count, 0);
    EXPECT_EQ(p, pool.blocks.items[0]->items);
}

TEST(EProducer, AllocAboveHundredIsSeparateArray)
{
    EProducer<Point> pool;
    Point* p = pool.alloc(150);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pool.blocks.count, 0);  // blocks untouched
    ASSERT_EQ(pool.bigArrays.count, 1);
    EXPECT_EQ(pool.bigArrays.items[0], p);
    for (int i = 0; i < 150; ++i) {
        EXPECT_EQ(p[i].x, 0.0f);
        EXPECT_EQ(p[i].y, 0.0f);
        p[i].x = static_cast<float>(i);  // the whole run is writable
    }
    Point* q = pool.allocArray(101);
    EXPECT_EQ(pool.bigArrays.count, 2);
    EXPECT_EQ(pool.bigArrays.items[1], q);
}

// The walks of what objects hold see every object ever handed out and none
// of a block's untouched rest.
TEST(EProducer, ForEachHandedOutSkipsWhatNoOneWasGiven)
{
    EProducer<Record> pool;
    EXPECT_TRUE([&] {
        bool called = false;
        pool.forEachHandedOut([&](const Record*, int) { called = true; });
        return !called;
    }());
    Record* first = pool.alloc(30);
    pool.alloc(80);  // does not fit beside the 30: a second block
    Record* big = pool.alloc(120);
    std::vector<std::pair<const Record*, int>> ranges;
    pool.forEachHandedOut([&](const Record* begin, int count) { ranges.emplace_back(begin, count); });
    EXPECT_EQ(ranges, (std::vector<std::pair<const Record*, int>>{
                          {first, 30}, {pool.blocks.items[1]->items, 80}, {big, 120}}));
}

// Mended fault: every pool, not only the "run" pools, takes the separate-array
// path above 100 instead of overrunning a block.
TEST(EProducer, EveryPoolTakesBigArrayPath)
{
    EProducer<Record> pool;
    pool.alloc(30);
    Record* r = pool.alloc(250);
    EXPECT_EQ(pool.blocks.count, 1);
    EXPECT_EQ(pool.blocks.items[0]->used, 30);
    EXPECT_EQ(pool.bigArrays.count, 1);
    EXPECT_EQ(pool.bigArrays.items[0], r);
}

TEST(EProducer, NonPositiveRequestGivesNull)
{
    EProducer<Point> pool;
    EXPECT_EQ(pool.alloc(0), nullptr);
    EXPECT_EQ(pool.alloc(-3), nullptr);
    EXPECT_EQ(pool.blocks.count, 0);
}

namespace {

struct Tracked {
    static int constructed;
    static int destroyed;
    int value = 7;
    Tracked() { ++constructed; }
    ~Tracked() { ++destroyed; }
};
int Tracked::constructed = 0;
int Tracked::destroyed = 0;

}  // namespace

TEST(EProducer, ObjectsConstructedOnceAndAllDestroyedWithPool)
{
    Tracked::constructed = 0;
    Tracked::destroyed = 0;
    {
        EProducer<Tracked> pool;
        Tracked* t = pool.alloc(1);
        EXPECT_EQ(Tracked::constructed, 100);  // the whole block, once
        EXPECT_EQ(t->value, 7);
        for (int i = 0; i < 99; ++i)
            pool.alloc(1);
        EXPECT_EQ(Tracked::constructed, 100);  // handing out constructs nothing
        pool.alloc(120);
        EXPECT_EQ(Tracked::constructed, 220);
        EXPECT_EQ(Tracked::destroyed, 0);
    }
    EXPECT_EQ(Tracked::destroyed, 220);  // all 100 of the block and the array
}

namespace {

struct Instance {
    Instance* nextRecycled;
    int id;
};

struct OtherLink {
    int id;
    OtherLink* link;
};

}  // namespace

template <>
struct EProducerLink<OtherLink> {
    static OtherLink*& next(OtherLink& o) { return o.link; }
};

TEST(EProducer, ObtainRecyclesBeforeAllocating)
{
    EProducer<Instance> pool;
    Instance* a = pool.obtain();  // empty list: alloc(1)
    Instance* b = pool.obtain();
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(pool.blocks.items[0]->used, 2);
    pool.recycle(a);
    pool.recycle(b);
    pool.recycle(nullptr);
    EXPECT_EQ(pool.obtain(), b);  // last pushed first
    EXPECT_EQ(b->nextRecycled, nullptr);
    EXPECT_EQ(pool.obtain(), a);
    EXPECT_EQ(pool.recycled, nullptr);
    Instance* c = pool.obtain();
    EXPECT_EQ(c, a + 2);
    EXPECT_EQ(pool.blocks.items[0]->used, 3);
}

TEST(EProducer, ObtainThroughSpecializedLink)
{
    EProducer<OtherLink> pool;
    OtherLink* a = pool.obtain();
    a->id = 5;
    pool.recycle(a);
    OtherLink* again = pool.obtain();
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->id, 5);  // not constructed again
    EXPECT_EQ(again->link, nullptr);
}

namespace {

// The placement every alloc must make: the newest block with room for n,
// searched newest to oldest, else a new block. Kept as the used count of
// each block.
struct FirstFitModel {
    std::vector<int> used;

    // The block the request lands in and the offset of its first object.
    std::pair<int, int> alloc(int n)
    {
        for (int i = static_cast<int>(used.size()) - 1; i >= 0; --i) {
            if (used[static_cast<size_t>(i)] + n <= EProducerBuffer<Point>::kCapacity) {
                int offset = used[static_cast<size_t>(i)];
                used[static_cast<size_t>(i)] += n;
                return {i, offset};
            }
        }
        used.push_back(n);
        return {static_cast<int>(used.size()) - 1, 0};
    }
};

}  // namespace

// The pool skips its older blocks while a bound on their room says nothing
// fits; a stale bound would either miss room an older block still has or
// place a run elsewhere than the first fit. Sequences of mixed sizes (and
// pools emptied and grown again) must land exactly where the first fit does.
TEST(EProducer, PlacementMatchesFirstFitWhileGrowingAndAfterClear)
{
    struct Case {
        const char* what;
        std::vector<int> sizes;  // 0 clears the pool
    };
    std::vector<Case> cases = {
        {"holes of 40 filled later", {60, 60, 60, 60, 30, 30, 10, 40, 41, 40}},
        {"exact fits in older blocks", {99, 98, 97, 1, 2, 3, 100, 1}},
        {"cleared with a high bound", {10, 95, 95, 95, 0, 100, 60, 50, 40}},
        {"cleared twice", {50, 0, 0, 70, 70, 30, 30}},
    };
    // A long seeded run: the pool grows over many blocks with holes of
    // every size, emptied twice on the way.
    Case random{"seeded mixed run", {}};
    unsigned seed = 46;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        int size = static_cast<int>((seed >> 16) % 100) + 1;
        random.sizes.push_back(i == 1000 || i == 2000 ? 0 : size);
    }
    cases.push_back(random);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EProducer<Point> pool;
        FirstFitModel model;
        for (size_t step = 0; step < c.sizes.size(); ++step) {
            int n = c.sizes[step];
            if (n == 0) {
                pool.clear();
                model.used.clear();
                EXPECT_EQ(pool.blocks.count, 0);
                continue;
            }
            Point* got = pool.alloc(n);
            auto [block, offset] = model.alloc(n);
            ASSERT_EQ(pool.blocks.count, static_cast<int>(model.used.size())) << "step " << step;
            ASSERT_EQ(got, pool.blocks.items[block]->items + offset) << "step " << step << ", size " << n;
        }
        for (int i = 0; i < pool.blocks.count; ++i)
            EXPECT_EQ(pool.blocks.items[i]->used, model.used[static_cast<size_t>(i)]);
    }
}

TEST(EProducer, ClearEmptiesEverythingAndKeepsTheGrowStep)
{
    EProducer<Instance> pool;
    pool.setGrowStep(5);
    pool.recycle(pool.alloc(1));
    pool.alloc(150);
    pool.clear();
    EXPECT_EQ(pool.blocks.count, 0);
    EXPECT_EQ(pool.bigArrays.count, 0);
    EXPECT_EQ(pool.recycled, nullptr);
    EXPECT_EQ(pool.blocks.growStep, 5);
    Instance* again = pool.obtain();
    ASSERT_EQ(pool.blocks.count, 1);
    EXPECT_EQ(again, pool.blocks.items[0]->items);
}

// A pool that keeps growing (values never handed back) must not copy its
// block list once per new block: the list grows by whole grow steps, as
// many as it holds, while the grow step stays as set.
TEST(EProducer, GrowingPoolCopiesItsBlockListRarely)
{
    for (int step : {1, 7}) {
        EProducer<Point> pool;
        pool.setGrowStep(step);
        int growths = 0;
        int capacity = 0;
        for (int i = 0; i < 5000; ++i) {
            pool.alloc(100);
            if (pool.blocks.capacity != capacity) {
                ++growths;
                capacity = pool.blocks.capacity;
                EXPECT_EQ(capacity % step, 0) << "capacity " << capacity << ", step " << step;
            }
        }
        EXPECT_EQ(pool.blocks.count, 5000);
        EXPECT_EQ(pool.blocks.growStep, step);
        EXPECT_LE(growths, 20) << "step " << step;
    }
}
