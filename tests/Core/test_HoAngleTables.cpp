/*
 * Checks that angles in degrees wrap to an index within one full turn, and that the tables give
 * known sines and cosines once built.
 */
#include "Core/HoAngleTables.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(HoAngleTables, IndexWrapsEveryAngleIntoTheTable)
{
    const struct {
        // One degree is 65536 / 360 = 182.04 entries, so -1 lands 182 before the end.
        float degrees;
        int index;
    } cases[] = {{0, 0}, {90, 16384}, {180, 32768}, {360, 0}, {450, 16384}, {-90, 49152}, {-360, 0}, {-0.001f, 0}, {-1, 65536 - 182}};
    for (const auto& c : cases)
        EXPECT_EQ(angleIndex(c.degrees), c.index) << c.degrees;
    EXPECT_EQ(angleIndex(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(angleIndex(1.0e30f), 0);
    EXPECT_LT(angleIndex(12.0e6f), kAngleTableSize);
}

TEST(HoAngleTables, TablesHoldSinesAndCosines)
{
    buildSinCosTables();
    EXPECT_NEAR(tableSin(90), 1.0f, 1e-6f);
    EXPECT_NEAR(tableCos(180), -1.0f, 1e-6f);
    EXPECT_NEAR(tableSin(-90), -1.0f, 1e-6f);
    EXPECT_NEAR(tableSin(30), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(sineTable()[0], 0.0f);
}

} // namespace
