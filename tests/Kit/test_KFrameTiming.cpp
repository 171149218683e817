/*
 * Feeds frame lengths in milliseconds to the timing and checks how many ticks of 10 ms come out.
 * Time too short for a tick is kept as a negative lag and counts towards the next frame.
 */
#include "Kit/Base/KFrameTiming.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct FrameCase {
    const char* what;
    std::vector<double> frames;
    std::vector<int> ticks;
    double finalLag;
};

TEST(KFrameTiming, TurnsFramesIntoTicks)
{
    // In the 60 Hz row 16.5 gives one tick and leaves 6.5, then 23 gives two and leaves 3, then
    // 19.5 gives one and leaves 9.5, hence the lag of -9.5.
    const FrameCase cases[] = {
        {"a slow frame is capped at 20 ticks", {1000}, {20}, 0},
        {"remainders carry over", {15, 5}, {1, 1}, 0},
        {"short frames wait for a whole tick", {4, 4, 4}, {0, 0, 1}, -2},
        {"an exact tick", {10}, {1}, 0},
        {"a zero frame gives nothing", {0}, {0}, 0},
        {"frames of a 60 Hz display", {16.5, 16.5, 16.5}, {1, 2, 1}, -9.5},
    };
    for (const auto& c : cases) {
        KFrameTiming timing;
        for (size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(timing.advance(c.frames[i]), c.ticks[i]) << c.what << ", frame " << i;
        EXPECT_DOUBLE_EQ(timing.lag(), c.finalLag) << c.what;
    }
}

TEST(KFrameTiming, LagAfterFirstShortFrame)
{
    KFrameTiming timing;
    EXPECT_EQ(timing.advance(15), 1);
    EXPECT_DOUBLE_EQ(timing.lag(), -5);
    EXPECT_DOUBLE_EQ(timing.lastFrameMs(), 15);
}

TEST(KFrameClock, InjectedSourceDrivesTheFrames)
{
    KFrameClock clock;
    double next = 25;
    // Captured by reference, so assigning next below changes what the clock returns.
    clock.setSource([&] { return next; });
    KFrameTiming timing;
    EXPECT_EQ(timing.advance(clock.nextFrameMs()), 2);
    next = 3;
    EXPECT_EQ(timing.advance(clock.nextFrameMs()), 0);
    EXPECT_DOUBLE_EQ(timing.lag(), -8);
}

} // namespace
