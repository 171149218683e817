// Tests of EArray and ENamedArray.
#include "Core/EArray.h"
#include "Core/ENamedArray.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int* P(long v) { return reinterpret_cast<int*>(v); }  // distinct fake pointers for slot tests

// The range is half open and is read straight from items, so it may reach past count but must stay
// within capacity.
void expectNullFrom(const EArray<int*>& a, int from, int to)
{
    for (int i = from; i < to; ++i)
        EXPECT_EQ(a.items[i], nullptr) << "slot " << i;
}

}  // namespace

TEST(EArray, StartsEmptyWithGrowStep10)
{
    EArray<int*> a;
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.growStep, 10);
    EXPECT_EQ(a.items, nullptr);
}

// insertAt growth: (grow step, index) -> (capacity, count).
struct InsertAtCase {
    int step;
    int index;
    int capacity;
    int count;
};

class EArrayInsertAtGrowth : public ::testing::TestWithParam<InsertAtCase> {};

TEST_P(EArrayInsertAtGrowth, OnEmptyArray)
{
    const InsertAtCase c = GetParam();
    EArray<int*> a;
    a.setGrowStep(c.step);
    a.insertAt(c.index);
    EXPECT_EQ(a.capacity, c.capacity);
    EXPECT_EQ(a.count, c.count);
    // Checks up to capacity rather than count: the spare slots must be null too, not just the ones
    // the insert exposed.
    expectNullFrom(a, 0, a.capacity);
}

// Capacity is the smallest multiple of the grow step that holds index + 1 slots. With step 10,
// index 9 needs 10 slots and stays at 10, index 10 needs 11 and gives 20, and index 25 needs 26
// and gives 30.
INSTANTIATE_TEST_SUITE_P(Table, EArrayInsertAtGrowth,
                         ::testing::Values(InsertAtCase{10, 0, 10, 1}, InsertAtCase{10, 5, 10, 6},
                                           InsertAtCase{10, 9, 10, 10}, InsertAtCase{10, 10, 20, 11},
                                           InsertAtCase{10, 25, 30, 26}, InsertAtCase{1, 0, 1, 1},
                                           InsertAtCase{1, 7, 8, 8}, InsertAtCase{50, 3, 50, 4}));

TEST(EArray, InsertAtNegativeDoesNothing)
{
    EArray<int*> a;
    a.insertAt(-1);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.items, nullptr);
}

TEST(EArray, AppendingEleventhGrowsTo20WithNullNewSlots)
{
    EArray<int*> a;
    for (long i = 1; i <= 10; ++i)
        a.add(P(i));
    // Ten elements fill the first step exactly; growth waits until an eleventh needs room.
    EXPECT_EQ(a.capacity, 10);
    EXPECT_EQ(a.add(P(11)), P(11));
    EXPECT_EQ(a.capacity, 20);
    EXPECT_EQ(a.count, 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(a.items[i], P(i + 1));
    expectNullFrom(a, 11, 20);
}

TEST(EArray, InsertAtMiddleMovesTailUpAndLeavesNullSlot)
{
    EArray<int*> a;
    a.add(P(1));
    a.add(P(2));
    a.add(P(3));
    // Opens slot 1 without filling it: the pointers 2 and 3 move from slots 1 and 2 to slots 2 and
    // 3, and the caller is left to store into the null slot.
    a.insertAt(1);
    ASSERT_EQ(a.count, 4);
    EXPECT_EQ(a.items[0], P(1));
    EXPECT_EQ(a.items[1], nullptr);
    EXPECT_EQ(a.items[2], P(2));
    EXPECT_EQ(a.items[3], P(3));
}

TEST(EArray, InsertAtMiddleOfFullArrayGrows)
{
    EArray<int*> a;
    for (long i = 1; i <= 10; ++i)
        a.add(P(i));
    // Count equals capacity here, so this one call has to both grow the storage and shift ten
    // elements. The last of them, pointer 10, goes from slot 9 to slot 10.
    a.insertAt(0);
    a.items[0] = P(100);
    EXPECT_EQ(a.capacity, 20);
    ASSERT_EQ(a.count, 11);
    EXPECT_EQ(a.items[0], P(100));
    EXPECT_EQ(a.items[10], P(10));
}

TEST(EArray, SetAtPastEndExtendsWithNullGap)
{
    EArray<int*> a;
    a.add(P(1));
    // Count goes from 1 to 5, because the stored index becomes the last one; slots 1 to 3 are the
    // gap.
    a.setAt(4, P(5));
    ASSERT_EQ(a.count, 5);
    EXPECT_EQ(a.items[0], P(1));
    expectNullFrom(a, 1, 4);
    EXPECT_EQ(a.items[4], P(5));
    a.setAt(2, P(3));  // inside: plain store
    EXPECT_EQ(a.count, 5);
    EXPECT_EQ(a.items[2], P(3));
    a.setAt(-1, P(9));  // negative: nothing
    EXPECT_EQ(a.count, 5);
}

TEST(EArray, GrowToNeverMovesElements)
{
    EArray<int*> a;
    a.add(P(1));
    a.add(P(2));
    // Differs from insertAt(0), which would shift both elements up to open slot 0. Here the extra
    // slot appears at the end, whatever index inside the array is given.
    a.growTo(0);  // index inside: count + 1, nothing moves
    ASSERT_EQ(a.count, 3);
    EXPECT_EQ(a.items[0], P(1));
    EXPECT_EQ(a.items[1], P(2));
    EXPECT_EQ(a.items[2], nullptr);
    a.growTo(14);  // past the end: count = index + 1
    EXPECT_EQ(a.count, 15);
    EXPECT_EQ(a.capacity, 20);
    EXPECT_EQ(a.items[0], P(1));
    expectNullFrom(a, 2, 20);
}

TEST(EArray, RemoveTakesFirstOccurrenceOnly)
{
    EArray<int*> a;
    a.add(P(1));
    a.add(P(2));
    a.add(P(1));
    EXPECT_EQ(a.remove(P(1)), P(1));
    // The elements behind the removed one close up in order, {1, 2, 1} becoming {2, 1}, while the
    // storage keeps its size.
    ASSERT_EQ(a.count, 2);
    EXPECT_EQ(a.items[0], P(2));
    EXPECT_EQ(a.items[1], P(1));
    EXPECT_EQ(a.capacity, 10);
}

TEST(EArray, RemoveAbsentReturnsNullAndKeepsCount)
{
    EArray<int*> a;
    a.add(P(1));
    EXPECT_EQ(a.remove(P(7)), nullptr);
    EXPECT_EQ(a.count, 1);
    EArray<int*> empty;
    EXPECT_EQ(empty.remove(P(7)), nullptr);
}

TEST(EArray, RemoveSwapLastMovesLastIntoSlot)
{
    EArray<int*> a;
    for (long i = 1; i <= 4; ++i)
        a.add(P(i));
    // Order is given up to avoid shifting the tail: {1, 2, 3, 4} becomes {1, 4, 3}. Code that
    // relies on the order of the elements needs remove instead.
    EXPECT_EQ(a.removeSwapLast(P(2)), P(2));
    ASSERT_EQ(a.count, 3);
    EXPECT_EQ(a.items[0], P(1));
    EXPECT_EQ(a.items[1], P(4));
    EXPECT_EQ(a.items[2], P(3));
    EXPECT_EQ(a.removeSwapLast(P(3)), P(3));  // the last itself
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.removeSwapLast(P(9)), nullptr);
    EXPECT_EQ(a.count, 2);
}

TEST(EArray, TakeAt)
{
    EArray<int*> a;
    for (long i = 1; i <= 3; ++i)
        a.add(P(i));
    // An index equal to count is the first one out of range. It gives null and leaves the array as
    // it was, although storage exists behind that slot.
    EXPECT_EQ(a.takeAt(a.count), nullptr);
    EXPECT_EQ(a.takeAt(-1), nullptr);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.takeAt(0), P(1));
    ASSERT_EQ(a.count, 2);
    EXPECT_EQ(a.items[0], P(2));
    EXPECT_EQ(a.items[1], P(3));
}

TEST(EArray, AddUniqueReturnsIndex)
{
    EArray<int*> a;
    EXPECT_EQ(a.addUnique(P(1)), 0);
    EXPECT_EQ(a.addUnique(P(2)), 1);
    EXPECT_EQ(a.addUnique(P(1)), 0);  // present: unchanged
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.addUnique(P(2)), 1);
    EXPECT_EQ(a.addUnique(P(3)), 2);  // appended: the new index
    EXPECT_EQ(a.count, 3);
}

// Mended fault: slots exposed by growing the count are never stale, also
// below the old capacity after remove/removeSwapLast/takeAt freed them.
TEST(EArray, SlotsFreedByRemoveReadNullWhenExposedAgain)
{
    // The steps give {1, 2, 3, 4}, then {4, 2, 3}, then {2, 3}. Each way of removing thus frees
    // one slot that held a pointer before, and growTo exposes those slots again further down.
    EArray<int*> a;
    for (long i = 1; i <= 5; ++i)
        a.add(P(i));
    a.remove(P(5));
    a.removeSwapLast(P(1));  // 4 moves to slot 0, slot 3 freed
    a.takeAt(0);             // slot 2 freed
    ASSERT_EQ(a.count, 2);
    EXPECT_EQ(a.items[0], P(2));
    EXPECT_EQ(a.items[1], P(3));

    EArray<int*> viaInsertAt;
    for (long i = 1; i <= 5; ++i)
        viaInsertAt.add(P(i));
    viaInsertAt.remove(P(4));
    viaInsertAt.remove(P(5));
    // Count is 3 and capacity still 10, so no new storage is made that could hide an old pointer.
    // Slots 3 and 4 both held elements earlier and must read null now.
    viaInsertAt.insertAt(4);
    ASSERT_EQ(viaInsertAt.count, 5);
    expectNullFrom(viaInsertAt, 3, 5);

    a.growTo(4);
    ASSERT_EQ(a.count, 5);
    expectNullFrom(a, 2, 5);

    EArray<int*> viaSetAt;
    for (long i = 1; i <= 6; ++i)
        viaSetAt.add(P(i));
    // Taking from the back frees slots 5 down to 1 one by one, leaving only pointer 1. The setAt
    // below then exposes five used slots at once and fills just the last.
    while (viaSetAt.count > 1)
        viaSetAt.takeAt(viaSetAt.count - 1);
    viaSetAt.setAt(5, P(60));
    ASSERT_EQ(viaSetAt.count, 6);
    expectNullFrom(viaSetAt, 1, 5);
    EXPECT_EQ(viaSetAt.items[5], P(60));
}

TEST(EArray, GapIsZeroedEvenIfStorageWasWrittenPastCount)
{
    EArray<int*> a;
    a.add(P(1));
    a.items[3] = P(33);  // a careless direct write past count
    // Exposes slots 1 to 5, among them slot 3 with the stray pointer. Clearing slots only when an
    // element is removed would not pass: the gap has to be zeroed at the moment count grows over
    // it.
    a.insertAt(5);
    expectNullFrom(a, 1, 6);
}

TEST(EArray, ClearFreesStorageAndKeepsGrowStep)
{
    EArray<int*> a;
    a.setGrowStep(3);
    a.add(P(1));
    a.clear();
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.growStep, 3);
    // The first add after clear allocates one whole step again, so the capacity of 3 shows that
    // the step set before the clear is still in use.
    a.add(P(2));
    EXPECT_EQ(a.capacity, 3);
    EXPECT_EQ(a.items[0], P(2));
}

TEST(EArray, GrowStepBelowOneIsTakenAsOne)
{
    EArray<int*> a;
    a.setGrowStep(0);
    a.add(P(1));
    EXPECT_EQ(a.capacity, 1);
}

namespace {

// The count goes up in the default constructor only, so objects under test must not be copied. It
// is static and shared between tests; a test sets it to 0 before it creates objects.
struct Counted {
    static int alive;
    Counted() { ++alive; }
    virtual ~Counted() { --alive; }
};
int Counted::alive = 0;

// Tells whether a delete through a Counted pointer reached the derived destructor; alive alone
// would not show it.
struct DerivedCounted : Counted {
    static int derivedDestroyed;
    ~DerivedCounted() override { ++derivedDestroyed; }
};
int DerivedCounted::derivedDestroyed = 0;

}  // namespace

TEST(EArray, DeleteAllWithDelete)
{
    Counted::alive = 0;
    DerivedCounted::derivedDestroyed = 0;
    {
        EArray<Counted*> a;
        a.add(new Counted);
        // A null entry is allowed among owned elements and must not disturb deleteAll; only the
        // two real objects count as alive.
        a.add(nullptr);
        a.add(new DerivedCounted);
        EXPECT_EQ(Counted::alive, 2);
        a.deleteAll();
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_EQ(DerivedCounted::derivedDestroyed, 1);  // through the virtual destructor
        EXPECT_EQ(a.count, 0);
        EXPECT_EQ(a.capacity, 0);
        EXPECT_EQ(a.items, nullptr);
        a.add(new Counted);  // still usable
        a.deleteAllVirtual();
        EXPECT_EQ(Counted::alive, 0);
    }
}

TEST(EArray, DeleteAllWithDeleteArrayForN1)
{
    Counted::alive = 0;
    // With 1 as the second template argument the elements are arrays from new[], so deleteAll has
    // to release them with delete[]. Plain delete on them would be undefined behaviour.
    EArray<Counted*, 1> a;
    a.add(new Counted[3]);
    a.add(new Counted[2]);
    EXPECT_EQ(Counted::alive, 5);
    a.deleteAll();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(a.count, 0);
}

TEST(EArray, DestructorDoesNotDeleteElements)
{
    Counted::alive = 0;
    Counted c;
    {
        EArray<Counted*> a;
        // The array does not own what it points to. This element lives on the stack, so it could
        // not be deleted at all; owners call deleteAll themselves.
        a.add(&c);
    }
    EXPECT_EQ(Counted::alive, 1);
}

TEST(EArray, RangeForAndAccessors)
{
    EArray<int> a;
    a.add(1);
    a.add(2);
    a.add(3);
    int sum = 0;
    for (int v : a)
        sum += v;
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(a.size(), 3);
    EXPECT_EQ(a.at(1), 2);
    // Out of range, at gives the zero value of the element type instead of reading the storage;
    // index 3 is just past the last element.
    EXPECT_EQ(a.at(3), 0);
    EXPECT_EQ(a.at(-1), 0);
    EXPECT_TRUE(a.contains(3));
    EXPECT_EQ(a.indexOf(4), -1);
}

TEST(EArray, ValueElementsOfClassType)
{
    EArray<std::string> a;
    // Forty characters exceed the small-string buffers of the common standard libraries, so the
    // strings own heap memory. Growing from 10 to 20 to 30 slots must therefore move them as
    // objects, not as raw bytes.
    for (int i = 0; i < 25; ++i)
        a.add(std::string(40, static_cast<char>('a' + i)));
    EXPECT_EQ(a.capacity, 30);
    EXPECT_EQ(a.items[24], std::string(40, 'y'));
    EXPECT_EQ(a.takeAt(0), std::string(40, 'a'));
    EXPECT_EQ(a.remove(std::string(40, 'c')), std::string(40, 'c'));
    // Two of the 25 strings are gone, so count is 23 and the insert exposes slots 23 to 30. For a
    // class type the gap holds default values, here empty strings.
    a.insertAt(30);
    EXPECT_EQ(a.count, 31);
    for (int i = 23; i < 30; ++i)
        EXPECT_TRUE(a.items[i].empty()) << i;
}

TEST(EArray, MoveTransfersStorage)
{
    EArray<int*> a;
    a.add(P(1));
    EArray<int*> b(std::move(a));
    // The source has to let go of the storage, or both arrays would refer to the same slots.
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.items, nullptr);
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(b.items[0], P(1));
}

namespace {

struct FieldNamed {
    const char* name;
};

class FunctionNamed {
public:
    explicit FunctionNamed(const char* n) : name_(n) {}
    const char* name() const { return name_; }

private:
    const char* name_;
};

struct KeyNamed {
    int value;
    const char* key;
};

}  // namespace

// The trait serves types with neither a name field nor a name() function. It must be specialised
// before the first use of ENamedArray<KeyNamed*> that needs it.
template <>
struct ENameOf<KeyNamed> {
    static const char* get(const KeyNamed& k) { return k.key; }
};

TEST(ENamedArray, FindComparesPointersOnly)
{
    // Named arrays have addresses of their own. Two equal string literals may or may not share
    // one, which would leave a test of pointer comparison to chance.
    static const char alpha[] = "alpha";
    static const char beta[] = "beta";
    char alphaCopy[] = "alpha";
    FieldNamed a{alpha}, b{beta}, a2{alpha};
    ENamedArray<FieldNamed*> arr;
    // The search must pass over a null entry without reading a name from it; the entry still takes
    // a slot, so the first match is at index 1.
    arr.add(nullptr);
    arr.add(&a);
    arr.add(&b);
    arr.add(&a2);
    EXPECT_EQ(arr.find(alpha), &a);  // the first match
    EXPECT_EQ(arr.findIndex(alpha), 1);
    EXPECT_EQ(arr.find(beta), &b);
    EXPECT_EQ(arr.find(alphaCopy), nullptr);  // equal text, other pointer
    EXPECT_EQ(arr.find(nullptr), nullptr);
    EXPECT_EQ(ENamedArray<FieldNamed*>::nameOf(&b), beta);
}

TEST(ENamedArray, NameByMemberFunctionAndByTrait)
{
    static const char one[] = "one";
    static const char two[] = "two";
    FunctionNamed f1(one), f2(two);
    ENamedArray<FunctionNamed*> functions;
    functions.add(&f1);
    functions.add(&f2);
    EXPECT_EQ(functions.find(two), &f2);

    KeyNamed k{1, one};
    ENamedArray<KeyNamed*> keys;
    keys.add(&k);
    EXPECT_EQ(keys.find(one), &k);
    EXPECT_EQ(keys.find(two), nullptr);
}
