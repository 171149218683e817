/*
 * Checks both KRandom generators against known values: the classic C runtime sequence, its
 * separate state in each thread, and the standard Mersenne Twister.
 */
#include "Kit/Base/KRandom.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(KRandom, CrtGeneratorRepeatsTheClassicSequence)
{
    // The well-known first draws of this generator seeded with 1.
    KRandom::crtSeed(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected)
        EXPECT_EQ(KRandom::crtRand(), value);
}

TEST(KRandomThreads, CrtStateIsPerThread)
{
    KRandom::crtSeed(1);
    int other = 0;
    std::thread thread([&] {
        KRandom::crtSeed(1);
        KRandom::crtRand();
        other = KRandom::crtRand();
    });
    thread.join();
    // The other thread has seeded and drawn twice, yet this one still gets its own first draw.
    EXPECT_EQ(KRandom::crtRand(), 41);
    EXPECT_EQ(other, 18467);
}

TEST(KRandom, MersenneIsTheStandardEngine)
{
    KRandom::mersenneSeed(5489);
    EXPECT_EQ(KRandom::mersenneNext(), 3499211612u);
}

} // namespace
