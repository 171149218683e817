// Kept references: each one that points somewhere is on the list the sweep
// and the lifetime check walk, and none is left pointing at what went.
#include "Core/HoKept.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Target {
    int value = 0;
};

// A holder that falls back to a thing of its own when what it borrowed goes.
struct Borrower {
    Target own;
    HoKept<Target> borrowed;
    int drops = 0;
    Borrower() { borrowed.dropCalls<&Borrower::fallBack>(this); }
    void fallBack() { ++drops; }
    Target* shown() { return borrowed != nullptr ? borrowed.get() : &own; }
};

std::vector<const void*> listed()
{
    std::vector<const void*> targets;
    keptrefs::forEach([&](HoKeptBase& ref) { targets.push_back(ref.address()); });
    return targets;
}

} // namespace

// Set, copied, moved in a container, cleared and destroyed: the list holds
// exactly the references that point somewhere.
TEST(HoKept, TheListHoldsEveryReferenceThatPointsSomewhere)
{
    const std::size_t before = keptrefs::count();
    Target a, b;
    {
        HoKept<Target> one(&a);
        HoKept<Target> none;
        EXPECT_EQ(keptrefs::count(), before + 1);
        std::vector<HoKept<Target>> many;
        for (int i = 0; i < 50; ++i)  // the vector moves them as it grows
            many.push_back(i % 2 == 0 ? &a : &b);
        EXPECT_EQ(keptrefs::count(), before + 51);
        HoKept<Target> copy = one;
        EXPECT_EQ(copy.get(), &a);
        one = nullptr;
        none = &b;
        none = &a;  // pointing elsewhere keeps it listed once
        EXPECT_EQ(keptrefs::count(), before + 52);
        many.erase(many.begin(), many.begin() + 10);
        EXPECT_EQ(keptrefs::count(), before + 42);
        int onA = 0;
        for (const void* target : listed())
            onA += target == &a ? 1 : 0;
        EXPECT_EQ(onA, 20 + 2);
    }
    EXPECT_EQ(keptrefs::count(), before);
}

// What goes without a sweep lets go of every reference into it: plain ones
// read null, a holder's own drop runs once, and references elsewhere stay.
TEST(HoKept, ReleasingARangeDropsTheReferencesIntoIt)
{
    Target gone[3], stays;
    Borrower borrower;
    borrower.borrowed = &gone[1];
    std::vector<HoKept<Target>> refs = {&gone[0], &gone[2], &stays};
    HoKept<Target> copyOfBorrowed = borrower.borrowed;

    keptrefs::released(gone, sizeof(gone));

    EXPECT_EQ(borrower.drops, 1);
    EXPECT_EQ(borrower.shown(), &borrower.own);
    EXPECT_EQ(copyOfBorrowed.get(), nullptr) << "a copy does not take the holder's drop";
    EXPECT_EQ(refs[0].get(), nullptr);
    EXPECT_EQ(refs[1].get(), nullptr);
    EXPECT_EQ(refs[2].get(), &stays);
    EXPECT_EQ(borrower.drops, 1);
}

// A drop that clears or destroys other references, the next in the walk
// among them, leaves the walk whole.
TEST(HoKept, ADropMayClearOtherReferencesUnderTheWalk)
{
    Target gone, other;
    struct Chain {
        HoKept<Target> first;
        std::vector<HoKept<Target>>* others = nullptr;
        void dropOthers() { others->clear(); }
    } chain;
    std::vector<HoKept<Target>> others;
    for (int i = 0; i < 10; ++i)
        others.push_back(i % 2 == 0 ? &gone : &other);
    chain.others = &others;
    chain.first.dropCalls<&Chain::dropOthers>(&chain);
    chain.first = &gone;
    HoKept<Target> after(&gone);

    keptrefs::released(&gone, sizeof(gone));

    EXPECT_TRUE(others.empty());
    EXPECT_EQ(chain.first.get(), nullptr);
    EXPECT_EQ(after.get(), nullptr);
}

// One that stays linked (a long-lived holder setting it around every call)
// is found whenever it points somewhere, is passed over while null, counts
// only while it points, and leaves the list whole when destroyed, set or not.
TEST(HoKept, AReferenceThatStaysLinkedIsFoundWhileItPoints)
{
    const std::size_t before = keptrefs::count();
    Target gone, stays;
    auto staying = std::make_unique<HoKept<Target>>();
    staying->stayLinked();
    auto stayingSet = std::make_unique<HoKept<Target>>(&stays);
    stayingSet->stayLinked();
    EXPECT_EQ(keptrefs::count(), before + 1);
    for (int round = 0; round < 3; ++round) {
        *staying = &gone;
        EXPECT_EQ(keptrefs::count(), before + 2);
        keptrefs::released(&gone, sizeof(gone));
        EXPECT_EQ(staying->get(), nullptr) << "round " << round;
        EXPECT_EQ(keptrefs::count(), before + 1);
    }
    int visitedNull = 0;
    keptrefs::forEach([&visitedNull](HoKeptBase& ref) { visitedNull += ref.address() == nullptr ? 1 : 0; });
    EXPECT_EQ(visitedNull, 0);
    *staying = &stays;
    staying.reset();
    *stayingSet = nullptr;
    stayingSet.reset();
    HoKept<Target> after(&gone);
    keptrefs::released(&gone, sizeof(gone));  // walks past where both were
    EXPECT_EQ(after.get(), nullptr);
    EXPECT_EQ(keptrefs::count(), before);
}

// A pool's whole blocks go with their owner: no walk per object.
TEST(HoKept, APoolTeardownReleasesNothingOnItsOwn)
{
    Target inPool;
    HoKept<Target> ref(&inPool);
    {
        keptrefs::InPoolTeardown teardown;
        keptrefs::released(&inPool, sizeof(inPool));
    }
    EXPECT_EQ(ref.get(), &inPool);
    keptrefs::released(&inPool, sizeof(inPool));
    EXPECT_EQ(ref.get(), nullptr);
}

// A drop that sets another reference into what goes, one the walk passed
// already or one it links anew (ahead of the walk), is walked again: no
// reference is left pointing into what went.
TEST(HoKept, ADropThatSetsAnotherReferenceIntoWhatGoesIsDroppedToo)
{
    struct Case {
        const char* what;
        bool otherSetBefore;  // the other reference points elsewhere first
    } cases[] = {{"a reference the walk passed", true}, {"a reference linked by the drop", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Target gone[2], stays;
        struct Chain {
            HoKept<Target> first;
            HoKept<Target> other;
            Target* next = nullptr;
            void moveOther() { other = next; }
        } chain;
        chain.next = &gone[1];
        chain.first.dropCalls<&Chain::moveOther>(&chain);
        chain.first = &gone[0];
        // Linked after the first, so ahead of it in the walk.
        if (c.otherSetBefore)
            chain.other = &stays;

        keptrefs::released(gone, sizeof(gone));

        EXPECT_EQ(chain.first.get(), nullptr);
        EXPECT_EQ(chain.other.get(), nullptr);
    }
}

// Drops that keep setting references back into what goes end: what still
// points there after the walks allowed is made null without its drop.
TEST(HoKept, DropsThatKeepPointingBackIntoWhatGoesEnd)
{
    Target gone;
    struct PingPong {
        HoKept<Target> a;
        HoKept<Target> b;
        Target* target = nullptr;
        int drops = 0;
        void setB() { ++drops, b = target; }
        void setA() { ++drops, a = target; }
    } pair;
    pair.target = &gone;
    pair.a.dropCalls<&PingPong::setB>(&pair);
    pair.b.dropCalls<&PingPong::setA>(&pair);
    pair.a = &gone;

    EXPECT_FALSE(keptrefs::dropInto([&gone](const void* target) { return target == &gone; }));

    EXPECT_EQ(pair.a.get(), nullptr);
    EXPECT_EQ(pair.b.get(), nullptr);
    EXPECT_LE(pair.drops, keptrefs::kDropWalks);
}

// What waits to be freed after its sweep is never taken again: a reference
// set to it, or copied from one, reads null (in every build), while it is
// listed; then the address is anyone's again. A holder's drop is not run for
// a target it never held.
TEST(HoKept, AReferenceSetToARetiredObjectReadsNull)
{
    Target retired[4], stays;
    const int owner = 0;
    Borrower borrower;
    borrower.borrowed = &stays;
    HoKept<Target> held(&stays);
    const std::size_t refusedBefore = keptrefs::refusedCount();
    keptrefs::addRetired(&owner, retired, sizeof(retired));

    borrower.borrowed = &retired[2];
    HoKept<Target> made(&retired[0]);
    held = &retired[3];
    HoKept<Target> copy = made;
    EXPECT_EQ(borrower.borrowed.get(), nullptr) << "was set elsewhere: that is let go";
    EXPECT_EQ(borrower.drops, 0);
    EXPECT_EQ(made.get(), nullptr);
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_TRUE(keptrefs::retired(&retired[1].value));
    EXPECT_FALSE(keptrefs::retired(&stays));
    EXPECT_FALSE(keptrefs::retired(nullptr));
    EXPECT_EQ(keptrefs::refusedCount(), refusedBefore + 3);
    held = &stays;
    EXPECT_EQ(held.get(), &stays) << "anything else is set as before";

    keptrefs::forgetRetired(&owner);
    made = &retired[0];
    EXPECT_EQ(made.get(), &retired[0]);
    EXPECT_FALSE(keptrefs::retired(&retired[0]));
}

// Freeing many retired objects walks the kept list once (the sweep that
// retired them), not once per object: while the thread frees the swept
// batch, a release within its ranges leaves the list alone, and one
// reaching past them walks. Being listed as retired is not enough: an
// object of a retired range freed early by someone else walks. (The
// references here were set before the retirement, which a sweep would have
// dropped: they show whether a walk ran.)
TEST(HoKept, OnlyTheFreeOfASweptBatchSkipsTheWalk)
{
    Target block[4];
    const int owner = 0;
    Borrower early, within, across;
    early.borrowed = &block[0];
    within.borrowed = &block[1];
    across.borrowed = &block[2];
    keptrefs::addRetired(&owner, block, 3 * sizeof(Target));
    keptrefs::released(&block[0], sizeof(Target));
    EXPECT_EQ(early.drops, 1) << "retired, freed outside the batch's free: walked";
    keptrefs::forgetRetired(&owner);
    {
        keptrefs::InSweptFree swept;
        swept.add(&block[1], sizeof(Target));
        swept.add(block, sizeof(Target));
        swept.add(&block[2], sizeof(Target));
        swept.start();
        keptrefs::released(&block[1], sizeof(Target));
        EXPECT_EQ(within.drops, 0) << "no walk";
        keptrefs::released(&block[2], 2 * sizeof(Target));
        EXPECT_EQ(across.drops, 1) << "reaches past the batch: walked";
        EXPECT_EQ(within.drops, 0);
    }
    keptrefs::released(&block[1], sizeof(Target));
    EXPECT_EQ(within.drops, 1);
}

// A batch freed at once, which no sweep reached, drops every reference into
// it as it starts (running the holders' drops) in walks that do not grow
// with its objects; then freeing them walks no more, also while a batch
// opened within it (an object's own parts) frees.
TEST(HoKept, ABatchSweptAsItStartsFreesWithoutFurtherWalks)
{
    Target block[5];
    Borrower borrowers[5];
    for (int i = 0; i < 5; ++i)
        borrowers[i].borrowed = &block[i];
    Target parts[2];
    {
        keptrefs::InSweptFree swept;
        for (int i = 0; i < 4; ++i)
            swept.add(&block[i], sizeof(Target));
        const std::size_t before = keptrefs::walks();
        swept.sweepAndStart();
        EXPECT_LE(keptrefs::walks() - before, 2u) << "one walk drops, one more finds nothing left";
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(borrowers[i].drops, 1) << i;
            EXPECT_EQ(borrowers[i].borrowed.get(), nullptr) << i;
        }
        EXPECT_EQ(borrowers[4].drops, 0) << "outside the batch";
        const std::size_t sweptWalks = keptrefs::walks();
        {
            keptrefs::InSweptFree inner;
            inner.add(parts, sizeof(parts));
            inner.start();
            for (int i = 0; i < 4; ++i)
                keptrefs::released(&block[i], sizeof(Target));
            keptrefs::released(&parts[1], sizeof(Target));
        }
        EXPECT_EQ(keptrefs::walks(), sweptWalks);
    }
    EXPECT_EQ(borrowers[4].borrowed.get(), &block[4]);
}
