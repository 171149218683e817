// What goes in one sweep: address ranges that may nest (an object inside a
// pool's block) or overlap. A target inside any of them is going, however
// many smaller ranges start between the range's start and the target.
#include "Core/HoKept.h"
#include "Gameplay/HoContent.h"
#include "Gameplay/HoReferenceHolders.h"

#include <gtest/gtest.h>

#include <vector>

TEST(HoGoing, ATargetInsideAnyRangeIsGoingHoweverManyRangesNestBeforeIt)
{
    std::vector<char> memory(4000);
    char* block = memory.data() + 1000;
    HoGoing going;
    going.addRange(block, 1000);
    for (int i = 0; i < 20; ++i)
        going.addRange(block + 10 * i, 4);
    going.addRange(block + 900, 200);  // overlaps the block's end
    going.addRange(block + 2000, 10);

    EXPECT_TRUE(going.going(block));
    EXPECT_TRUE(going.going(block + 500)) << "behind twenty ranges inside the block";
    EXPECT_TRUE(going.going(block + 1099));
    EXPECT_FALSE(going.going(block + 1100));
    EXPECT_FALSE(going.going(block - 1));
    EXPECT_TRUE(going.going(block + 2009));
    EXPECT_FALSE(going.going(block + 2010));
    // A range added after a look-up counts in the next.
    going.addRange(block + 1500, 1);
    EXPECT_TRUE(going.going(block + 1500));
    EXPECT_TRUE(going.going(block + 500));
}

// The content's sweep walks the kept references again while a walk dropped
// any: a drop that falls back to another object that goes in the same sweep
// (a picture of the same scene) leaves nothing pointing into what went.
TEST(HoGoing, TheSweepDropsWhatADropSetsIntoWhatGoes)
{
    struct Slot {
        int value = 0;
    };
    Slot going[2], stays;
    struct Borrower {
        HoKept<Slot> shown;
        HoKept<Slot> fallback;
        void fallBack() { fallback = shown.get() + 1; }
    } borrower;
    borrower.shown.dropCalls<&Borrower::fallBack>(&borrower);
    borrower.shown = &going[0];
    borrower.fallback = &stays;  // ahead of shown in the walk

    HoContent content(nullptr, nullptr, nullptr);
    HoGoing sweep;
    sweep.addRange(going, sizeof(going));
    content.sweepReferencesInto(sweep);

    EXPECT_EQ(borrower.shown.get(), nullptr);
    EXPECT_EQ(borrower.fallback.get(), nullptr);
}
