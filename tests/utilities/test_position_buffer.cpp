/*
 * Checks the position buffer from outside: points go in through Add, and the count, mean, spread
 * and extent are compared with values worked out by hand. Clear lets one buffer serve two sets of
 * points in the same test.
 */
#include "utilities/PositionBuffer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PositionBuffer, KeepsTheLastHundredPoints)
{
    CPositionBuffer buffer;
    for (int i = 0; i < 150; ++i)
        buffer.Add(CPoint3D(i, 2.0 * i, -i));
    EXPECT_EQ(buffer.GetCount(), 100);
    // The last 100 are 50..149: mean 99.5.
    const CPoint3D mean = buffer.GetAverage();
    EXPECT_DOUBLE_EQ(mean.x, 99.5);
    EXPECT_DOUBLE_EQ(mean.y, 199.0);
    EXPECT_DOUBLE_EQ(mean.z, -99.5);
    // The points span 99 in x, 198 in y and 99 in z; the extent is the longest side, 198.
    EXPECT_DOUBLE_EQ(buffer.GetExtent(), 2.0 * 99);
}

TEST(PositionBuffer, SpreadAndExtent)
{
    CPositionBuffer buffer;
    EXPECT_DOUBLE_EQ(buffer.GetSpread(), 0.0);
    EXPECT_DOUBLE_EQ(buffer.GetAverage().x, 0.0);
    EXPECT_DOUBLE_EQ(buffer.GetExtent(), -2e10); // empty box
    buffer.Add(CPoint3D(1, 1, 1));
    EXPECT_DOUBLE_EQ(buffer.GetSpread(), 0.0);
    // Four corners of a 2 × 6 rectangle around (1, 3), one raised by 4 in z.
    buffer.Clear();
    buffer.Add(CPoint3D(0, 0, 0));
    buffer.Add(CPoint3D(2, 0, 0));
    buffer.Add(CPoint3D(0, 6, 0));
    buffer.Add(CPoint3D(2, 6, 4));
    const CPoint3D mean = buffer.GetAverage();
    EXPECT_DOUBLE_EQ(mean.z, 1.0);
    // The spread is the mean distance to the average point (1, 3, 1), here (3 * sqrt(11) +
    // sqrt(19)) / 4, about 3.577.
    double expected = 0;
    const double pts[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 6, 0}, {2, 6, 4}};
    for (const auto& p : pts)
        expected += std::sqrt((p[0] - 1) * (p[0] - 1) + (p[1] - 3) * (p[1] - 3) + (p[2] - 1) * (p[2] - 1));
    EXPECT_NEAR(buffer.GetSpread(), expected / 4, 1e-12);
    EXPECT_DOUBLE_EQ(buffer.GetExtent(), 6.0);
}

} // namespace
