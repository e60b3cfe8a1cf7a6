// Headland rings: each ring one swath width inside the one before it, made
// in order on demand, with the ring count limit, failures that end the chain
// and the small headland state.
#include "GuidanceFixtures.h"
#include "OffsetFixture.h"

#include "libs/fpl/patterns/FPLHeadlands.h"
#include "libs/fpl/swaths/FPLSwathCleanUp.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fpltest;

namespace {

char g_resampleSeenByOffset = 0;
int g_offsetCalls = 0;

short RecordingOffset(FPL_Swath* s, double d, int mode)
{
    ++g_offsetCalls;
    g_resampleSeenByOffset = _fpl_ResampleAfterOffset;
    return MitreOffset(s, d, mode);
}

// Reports every failure as "too small to offset" (-1).
short SmallFieldOffset(FPL_Swath* s, double d, int mode)
{
    return MitreOffset(s, d, mode) == 0 ? 0 : -1;
}

// Clockwise closed outline through the corners.
std::vector<ENUPoint> Outline(std::vector<ENUPoint> corners)
{
    corners.push_back(corners.front());
    return corners;
}

std::vector<ENUPoint> Rectangle(double w, double h)
{
    return Outline({{0, 0, 0}, {0, h, 0}, {w, h, 0}, {w, 0, 0}});
}

std::vector<ENUPoint> LShape()
{
    return Outline({{0, 0, 0}, {0, 200, 0}, {80, 200, 0}, {80, 80, 0}, {200, 80, 0}, {200, 0, 0}});
}

std::vector<ENUPoint> ConcaveBay()
{
    // A 200 x 150 field with a 60 m wide, 50 m deep bay cut into its north side.
    return Outline({{0, 0, 0}, {0, 150, 0}, {70, 150, 0}, {70, 100, 0}, {130, 100, 0}, {130, 150, 0},
                    {200, 150, 0}, {200, 0, 0}});
}

class HeadlandTest : public GuidanceTest
{
protected:
    void SetUp() override
    {
        GuidanceTest::SetUp();
        g_offsetCalls = 0;
    }
    void Loop(const std::vector<ENUPoint>& pts, int16_t headlands)
    {
        ASSERT_EQ(FPL_SetPattern(ePTRN_HEADLAND_AB_AUTO), ePTRN_HEADLAND_AB_AUTO);
        FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
        FPL_SetNumberOfHeadlands(headlands);
        ASSERT_TRUE(FillSwath(&_fpl_HeadlandSwath[0], pts));
    }
    ScopedHook<decltype(_fpl_OffsetSwath)> offset_{_fpl_OffsetSwath, &RecordingOffset};
};

// Every edge of `inner` runs `w` inside the ring `outer` (checked at the
// edge midpoints); no point of it comes nearer than `w` (corners of a bay
// lie farther, on the bisector); every point lies inside `outer`.
void ExpectRingInside(const FPL_Swath* outerRing, const FPL_Swath* innerRing, double w, int n)
{
    const std::vector<ENUPoint> outer = Points(outerRing);
    const std::vector<ENUPoint> inner = Points(innerRing);
    ASSERT_GE(inner.size(), 4u) << n;
    for (size_t i = 0; i < inner.size(); ++i) {
        EXPECT_GE(PolylineDistance(outer, inner[i]), w - 1e-6) << "ring " << n << " point " << i;
        EXPECT_LE(PolylineDistance(outer, inner[i]), std::sqrt(2.0) * w + 1e-6) << "ring " << n << " point " << i;
        EXPECT_TRUE(FPL_PointInPolygon(&inner[i], outerRing)) << "ring " << n << " point " << i;
        if (i + 1 < inner.size()) {
            const ENUPoint mid = {(inner[i].east + inner[i + 1].east) / 2, (inner[i].north + inner[i + 1].north) / 2, 0};
            EXPECT_NEAR(PolylineDistance(outer, mid), w, 1e-6) << "ring " << n << " edge " << i;
        }
    }
}

TEST_F(HeadlandTest, RingsStepInwardOneWidthOnEveryFieldShape)
{
    const std::vector<ENUPoint> fields[] = {Rectangle(200, 100), LShape(), ConcaveBay()};
    for (const auto& field : fields) {
        Loop(field, 4);
        for (int16_t n = 1; n <= 3; ++n) {
            FPL_Swath* ring = FPL_GetSwath({static_cast<int16_t>(n + 1), eSwathHeadland});
            ASSERT_NE(ring, nullptr) << n;
            ASSERT_EQ(ring, &_fpl_HeadlandSwath[n]);
            ExpectRingInside(&_fpl_HeadlandSwath[n - 1], ring, 10.0, n);
        }
        EXPECT_EQ(FPL_GetHeadlandSwath(4), nullptr); // the field takes four rings, 0..3
    }
}

TEST_F(HeadlandTest, AFarRingIsBuiltThroughAllRingsBelowIt)
{
    Loop(Rectangle(300, 200), 0);
    FPL_Swath* ring = FPL_GetHeadlandSwath(5);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(g_offsetCalls, 5);
    for (int n = 1; n <= 5; ++n)
        EXPECT_GE(_fpl_HeadlandSwath[n].PointCount, 4) << n;
    // Ring 5 of a rectangle is the rectangle inset by 50 m.
    for (const ENUPoint& p : Points(ring)) {
        const bool onEdge = std::fabs(p.east - 50) < 1e-6 || std::fabs(p.east - 250) < 1e-6
                            || std::fabs(p.north - 50) < 1e-6 || std::fabs(p.north - 150) < 1e-6;
        EXPECT_TRUE(onEdge) << p.east << " " << p.north;
    }
    // Already there: nothing is offset again.
    EXPECT_EQ(FPL_GetHeadlandSwath(5), ring);
    EXPECT_EQ(g_offsetCalls, 5);
    EXPECT_EQ(FPL_GetHeadlandSwath(50), nullptr);
    EXPECT_EQ(FPL_GetHeadlandSwath(0), nullptr);
}

TEST_F(HeadlandTest, ResampleSwitchIsOnDuringTheOffsetAndRestoredAfter)
{
    Loop(Rectangle(200, 100), 0);
    FPL_SetResampleAfterOffset(0);
    ASSERT_NE(FPL_GenerateHeadlandSwath(1), nullptr);
    EXPECT_EQ(g_resampleSeenByOffset, 1);
    EXPECT_EQ(_fpl_ResampleAfterOffset, 0);
}

TEST_F(HeadlandTest, ASmallFieldEndsTheChainAndLowersTheRingCount)
{
    Loop(Rectangle(60, 50), 0);
    _fpl_OffsetSwath = &SmallFieldOffset;
    // Inset 10 and 20 m fit; 30 m does not (the field is 50 m across).
    EXPECT_EQ(FPL_GetHeadlandSwath(5), &_fpl_HeadlandSwath[5]);
    EXPECT_EQ(_fpl_HeadlandSwath[5].PointCount, 0);
    EXPECT_GE(_fpl_HeadlandSwath[2].PointCount, 4);
    EXPECT_EQ(_fpl_HeadlandSwath[3].pPoint, nullptr);
    EXPECT_EQ(FPL_GetNumberOfHeadlands(), 3);
    EXPECT_EQ(FPL_GetHeadlandSwath(3), nullptr);
    EXPECT_NE(FPL_GetHeadlandSwath(2), nullptr);
}

TEST_F(HeadlandTest, NoRingsOutsideHeadlandPatternsOrWithoutALoop)
{
    Loop(Rectangle(200, 100), 0);
    FPL_EmptySwath(&_fpl_HeadlandSwath[0]);
    EXPECT_EQ(FPL_GetHeadlandSwath(1), nullptr);
    EXPECT_EQ(FPL_GenerateHeadlandSwath(1), nullptr);
    ASSERT_EQ(FPL_SetPattern(ePTRN_PARALLEL_AB), 0);
    ASSERT_TRUE(FillSwath(&_fpl_HeadlandSwath[0], Rectangle(200, 100)));
    EXPECT_EQ(FPL_GetHeadlandSwath(1), nullptr);
    EXPECT_EQ(g_offsetCalls, 0);
    FPL_EmptySwath(&_fpl_HeadlandSwath[0]);
}

TEST_F(HeadlandTest, HeadlandCountAndFlags)
{
    struct Case
    {
        int16_t n;
        int16_t stored;
    } cases[] = {{0, 0}, {1, 1}, {50, 50}, {51, 0}, {-3, 0}};
    for (const Case& c : cases) {
        _fpl_Field.HeadlandsInUse = 4;
        _fpl_HeadlandState.VehicleAway = 1;
        _fpl_HeadlandState.Changed = 1;
        FPL_SetNumberOfHeadlands(c.n);
        EXPECT_EQ(FPL_GetNumberOfHeadlands(), c.stored) << c.n;
        EXPECT_EQ(_fpl_Field.HeadlandsInUse, 0);
        EXPECT_EQ(_fpl_HeadlandState.VehicleAway, 0);
        EXPECT_FALSE(FPL_GetHeadlandChanged());
    }
    _fpl_HeadlandState.LoopReturned = 1;
    FPL_SetHeadlandBuildRequest(true);
    EXPECT_TRUE(FPL_GetHeadlandBuildRequest());
    EXPECT_EQ(FPL_TakeLoopReturned(), 1);
    EXPECT_EQ(FPL_TakeLoopReturned(), 0);
    _fpl_HeadlandState.LoopReturned = 1;
    FPL_SetHeadlandChanged(true);
    EXPECT_EQ(FPL_ResetHeadlandFlags(7), 7);
    EXPECT_FALSE(FPL_GetHeadlandBuildRequest());
    EXPECT_FALSE(FPL_GetHeadlandChanged());
    EXPECT_EQ(FPL_TakeLoopReturned(), 0);
    int host = 0;
    EXPECT_EQ(FPL_SetHeadlandUserData(&host), &host);
    EXPECT_EQ(_fpl_HeadlandState.UserData, &host);
}

TEST_F(HeadlandTest, ResampleBaseKeepsTheLoopAndDropsTheRings)
{
    Loop(Rectangle(200, 100), 0);
    ASSERT_NE(FPL_GetHeadlandSwath(2), nullptr);
    EXPECT_EQ(FPL_ResampleHeadlandBase(), 0);
    EXPECT_GE(_fpl_HeadlandSwath[0].PointCount, 4);
    EXPECT_EQ(_fpl_HeadlandSwath[1].pPoint, nullptr);
    EXPECT_EQ(_fpl_HeadlandSwath[2].pPoint, nullptr);
    FPL_EmptySwath(&_fpl_HeadlandSwath[0]);
    EXPECT_EQ(FPL_ResampleHeadlandBase(), -1);
}

} // namespace
