// Linear resampling to an exact spacing along the path.
#include "libs/fpl/FPL.h"
#include "libs/fpl/swaths/FPLResample.h"
#include "GuidanceFixtures.h"
#include "MessageCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using fpltest::FillSwath;
using fpltest::OwnedSwath;

std::vector<std::string>& g_messages = fpltest::CapturedMessages();

class Resample : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_Init();
        FPL_SetMessageHook(&fpltest::CaptureMessage);
        g_messages.clear();
        _fpl_minPointSeparation = 2;
    }

    // Distance along the input polyline to the point p lying on it (-1 when
    // p lies on none of its segments).
    static double PathPosition(const std::vector<ENUPoint>& path, const FPL_SwathPoint& p)
    {
        double along = 0.0;
        for (size_t i = 1; i < path.size(); ++i) {
            const ENUPoint& a = path[i - 1];
            const ENUPoint& b = path[i];
            const double len = std::hypot(b.east - a.east, b.north - a.north);
            const double da = std::hypot(p.east - a.east, p.north - a.north);
            const double db = std::hypot(p.east - b.east, p.north - b.north);
            if (std::fabs(da + db - len) < 1e-6)
                return along + da;
            along += len;
        }
        return -1.0;
    }

    OwnedSwath owner_;
    FPL_Swath& swath = *owner_;
};

struct Case
{
    const char* name;
    std::vector<ENUPoint> path;
    double spacing;
    int16_t minSeparation;
    double usedSpacing;
    double total;
};

TEST_F(Resample, PointsLieOnThePathAtExactSpacing)
{
    const std::vector<Case> cases = {
        {"uneven straight", {{0, 0, 0}, {0, 7, 0}, {0, 40, 0}, {0, 100, 0}}, 10.0, 2, 10.0, 100.0},
        {"remainder at the end", {{0, 0, 0}, {0, 3, 0}, {0, 95, 0}}, 10.0, 2, 10.0, 95.0},
        {"corner", {{0, 0, 0}, {0, 15, 0}, {15, 15, 0}}, 10.0, 2, 10.0, 30.0},
        {"dense input", fpltest::Line({5, 5, 0}, 0.7, 0.8, 200), 4.0, 2, 4.0, 0.8 * 199},
        {"half the separation wins", {{0, 0, 0}, {0, 100, 0}}, 10.0, 30, 15.0, 100.0},
        {"curve", fpltest::SCurve(40.0, 3.0), 5.0, 6, 5.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _fpl_minPointSeparation = c.minSeparation;
        ASSERT_TRUE(FillSwath(&swath, c.path));
        g_messages.clear();
        double total = 0.0;
        for (size_t i = 1; i < c.path.size(); ++i)
            total += std::hypot(c.path[i].east - c.path[i - 1].east, c.path[i].north - c.path[i - 1].north);
        if (c.total > 0) {
            ASSERT_NEAR(total, c.total, 1e-9);
        }

        FPL_GenerateLinearConstantDensity(&swath, c.spacing, false);
        const int n = swath.PointCount;
        const int expected = static_cast<int>(std::ceil(total / c.usedSpacing - 1e-9)) + 1;
        ASSERT_EQ(n, expected);
        // First and last input points are kept as they are.
        EXPECT_EQ(swath.pPoint[0].east, c.path.front().east);
        EXPECT_EQ(swath.pPoint[0].north, c.path.front().north);
        EXPECT_EQ(swath.pPoint[n - 1].east, c.path.back().east);
        EXPECT_EQ(swath.pPoint[n - 1].north, c.path.back().north);
        // Every point in between lies on the path, one spacing further along.
        for (int i = 1; i < n - 1; ++i) {
            EXPECT_NEAR(PathPosition(c.path, swath.pPoint[i]), i * c.usedSpacing, 1e-6) << "point " << i;
            EXPECT_EQ(swath.pPoint[i].heading, kFPLNullDouble);
        }
        const double lastGap = std::hypot(swath.pPoint[n - 1].east - swath.pPoint[n - 2].east,
                                          swath.pPoint[n - 1].north - swath.pPoint[n - 2].north);
        EXPECT_GT(lastGap, 0.0);
        EXPECT_LE(lastGap, c.usedSpacing + 1e-9);
        EXPECT_NEAR(swath.Length, (n - 2) * c.usedSpacing + lastGap, 1e-9);
        EXPECT_TRUE(g_messages.empty()) << g_messages.front();
    }
}

TEST_F(Resample, CornerPointsFollowThePathNotTheChord)
{
    ASSERT_TRUE(FillSwath(&swath, {{0, 0, 0}, {0, 15, 0}, {15, 15, 0}}));
    FPL_GenerateLinearConstantDensity(&swath, 10.0, false);
    ASSERT_EQ(swath.PointCount, 4);
    EXPECT_NEAR(swath.pPoint[1].east, 0.0, 1e-9);
    EXPECT_NEAR(swath.pPoint[1].north, 10.0, 1e-9);
    EXPECT_NEAR(swath.pPoint[2].east, 5.0, 1e-9);
    EXPECT_NEAR(swath.pPoint[2].north, 15.0, 1e-9);
    // The end point exactly at a whole number of spacings is not doubled.
    EXPECT_NEAR(swath.pPoint[3].east, 15.0, 1e-9);
}

TEST_F(Resample, HeightIsInterpolated)
{
    ASSERT_TRUE(FillSwath(&swath, {{0, 0, 10}, {0, 20, 30}}));
    FPL_GenerateLinearConstantDensity(&swath, 5.0, false);
    ASSERT_EQ(swath.PointCount, 5);
    EXPECT_NEAR(swath.pPoint[1].up, 15.0, 1e-9);
    EXPECT_NEAR(swath.pPoint[3].up, 25.0, 1e-9);
}

TEST_F(Resample, BadInputLeavesTheSwathAlone)
{
    // Every point in one place: no length to resample.
    ASSERT_TRUE(FillSwath(&swath, {{3, 4, 0}, {3, 4, 0}, {3, 4, 0}}));
    const FPL_SwathPoint* before = swath.pPoint;
    FPL_GenerateLinearConstantDensity(&swath, 5.0, false);
    EXPECT_EQ(swath.pPoint, before);
    EXPECT_EQ(swath.PointCount, 3);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Cannot create new swath - old length <= 0.0! [0.000000]");

    // No usable spacing (and no separation floor to raise it).
    _fpl_minPointSeparation = 0;
    ASSERT_TRUE(FillSwath(&swath, {{0, 0, 0}, {0, 50, 0}}));
    for (double spacing : {0.0, -1.0, std::nan("")}) {
        g_messages.clear();
        FPL_GenerateLinearConstantDensity(&swath, spacing, false);
        EXPECT_EQ(swath.PointCount, 2);
        EXPECT_EQ(g_messages.size(), 1u);
    }
    // So many points that the count would overflow.
    g_messages.clear();
    FPL_GenerateLinearConstantDensity(&swath, 1e-4, false);
    EXPECT_EQ(swath.PointCount, 2);
    EXPECT_EQ(g_messages.size(), 1u);

    // One point, no block, no swath: nothing to do.
    OwnedSwath oneOwner;
    FPL_Swath& one = *oneOwner;
    ASSERT_TRUE(oneOwner.Fill({{1, 1, 0}}));
    FPL_GenerateLinearConstantDensity(&one, 5.0, false);
    EXPECT_EQ(one.PointCount, 1);
    FPL_EmptySwath(&one);
    FPL_GenerateLinearConstantDensity(&one, 5.0, false);
    FPL_GenerateLinearConstantDensity(nullptr, 5.0, false);
}

TEST_F(Resample, FitsTheDensitySlot)
{
    const FPL_DensityFunction previous = FPL_GetDensityFunction();
    FPL_SetDensityFunction(&FPL_GenerateLinearConstantDensity);
    ASSERT_TRUE(FillSwath(&swath, {{0, 0, 0}, {0, 100, 0}}));
    FPL_ApplyDensityFunction(&swath, 20.0, true);
    EXPECT_EQ(swath.PointCount, 6);
    FPL_SetDensityFunction(previous);
}

} // namespace
