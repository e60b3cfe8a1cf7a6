// The streaming curve window: set-up and reset, feeds that slide the window
// along a long path (open and ring), a long analytic curve streamed point by
// point against the true curve with flat memory, and feeds larger than the
// window.
#include "GuidanceFixtures.h"

#include "libs/fpl/swaths/FPLStreamWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fpltest;

namespace {

class StreamWindowTest : public GuidanceTest
{
protected:
    void SetUp() override
    {
        GuidanceTest::SetUp();
        FPL_Lock();
    }
    void TearDown() override
    {
        FPL_ClearCurveWindow();
        FPL_Unlock();
        GuidanceTest::TearDown();
    }
};

// A gently winding path: 2 m steps east with a 20 m sideways swing.
ENUPoint Wavy(double s)
{
    return {1000.0 + s, -500.0 + 20.0 * std::sin(s / 30.0), 3.0};
}

std::vector<ENUPoint> WavyPoints(int count, double step)
{
    std::vector<ENUPoint> pts;
    for (int i = 0; i < count; ++i)
        pts.push_back(Wavy(i * step));
    return pts;
}

const FPL_SwathPoint& Slot(int j)
{
    return FPL_GetCurveWindowSwath()->pPoint[j];
}

void ExpectSlotIs(int j, const ENUPoint& p)
{
    EXPECT_DOUBLE_EQ(Slot(j).east, p.east) << "slot " << j;
    EXPECT_DOUBLE_EQ(Slot(j).north, p.north) << "slot " << j;
}

bool SlotIsNull(int j)
{
    return FPL_IsNull(Slot(j).east);
}

// Distance from q to the true curve between parameters s0 and s1.
double DistanceToWavy(const ENUPoint& q, double s0, double s1)
{
    double best = 1e300;
    for (int i = 0; i <= 400; ++i) {
        const ENUPoint c = Wavy(s0 + (s1 - s0) * i / 400.0);
        best = std::min(best, std::hypot(c.east - q.east, c.north - q.north));
    }
    return best;
}

TEST_F(StreamWindowTest, ResetAndSetUpFollowThePathLength)
{
    ASSERT_TRUE(FPL_SetSplineRefinement(1));
    EXPECT_FALSE(FPL_SetSplineRefinement(2)); // refused, the switch stays
    EXPECT_EQ(FPL_GetSplineRefinement(), 1u);
    const int freeBefore = FPL_HeapFreeTotal();

    // The system's reset: nothing held, open short mode, refinement off.
    EXPECT_FALSE(FPL_InitCurveWindow(kFPLCurveWindowResetMarker, 0, 0, 1));
    EXPECT_EQ(FPL_GetCurveWindowSwath(), nullptr);
    EXPECT_EQ(FPL_GetCurveWindowMode(), eCurveWindowShort);
    EXPECT_EQ(FPL_GetCurveWindowOption(), 0);
    EXPECT_EQ(FPL_GetSplineRefinement(), 0u);
    EXPECT_EQ(FPL_HeapFreeTotal(), freeBefore);

    struct Case
    {
        int start, total, option, mode;
        bool ok;
        int32_t wantMode, wantOption;
    } cases[] = {
        {0, 2, 7, 1, true, eCurveWindowShort, 0}, // two points: never a ring, no option
        {0, 100, 7, 1, true, eCurveWindowRing, 7},
        {5, 100, 3, 9, true, eCurveWindowOpen, 3},
        {0, 9999, 1, 2, true, eCurveWindowShort, 1},
        {0, 10000, 7, 0, false, eCurveWindowOpen, 7}, // too long: nothing allocated
        {0, 65536 + 100, 7, 0, false, eCurveWindowOpen, 7}, // does not wrap into range
        {-32001, 100, 7, 0, false, eCurveWindowOpen, 7},
        {0, 1, 7, 0, false, eCurveWindowShort, 0},
    };
    for (const Case& c : cases) {
        FPL_SetSplineRefinement(1);
        EXPECT_EQ(FPL_InitCurveWindow(c.start, c.total, c.option, c.mode), c.ok) << c.total;
        EXPECT_EQ(FPL_GetCurveWindowMode(), c.wantMode) << c.total;
        EXPECT_EQ(FPL_GetCurveWindowOption(), c.wantOption) << c.total;
        EXPECT_EQ(FPL_GetCurveWindowStart(), 0) << c.total;
        EXPECT_EQ(FPL_GetSplineRefinement(), 1u) << "only the reset marker clears it";
        if (c.ok) {
            ASSERT_NE(FPL_GetCurveWindowSwath(), nullptr);
            EXPECT_EQ(FPL_GetCurveWindowSwath()->PointCount, 0);
            EXPECT_LT(FPL_HeapFreeTotal(), freeBefore);
        } else {
            EXPECT_EQ(FPL_GetCurveWindowSwath(), nullptr);
            EXPECT_EQ(FPL_HeapFreeTotal(), freeBefore);
        }
    }
    FPL_ClearCurveWindow();
    EXPECT_EQ(FPL_HeapFreeTotal(), freeBefore);
    EXPECT_EQ(FPL_HeapFatalCode(), 0);
}

TEST_F(StreamWindowTest, SelectingAPatternResetsTheWindow)
{
    ASSERT_TRUE(FPL_InitCurveWindow(0, 100, 4, 0));
    ASSERT_TRUE(FPL_SetSplineRefinement(1));
    const std::vector<ENUPoint> pts = WavyPoints(5, 2.0);
    ASSERT_TRUE(FPL_FeedCurveWindow(0, pts.data(), 5));
    FPL_SetPattern(4);
    EXPECT_EQ(FPL_GetCurveWindowSwath(), nullptr);
    EXPECT_EQ(FPL_GetCurveWindowOption(), 0);
    EXPECT_EQ(FPL_GetSplineRefinement(), 0u);
    EXPECT_FALSE(FPL_FeedCurveWindow(0, pts.data(), 5));
}

TEST_F(StreamWindowTest, BadFeedsAreRefusedAndChangeNothing)
{
    const std::vector<ENUPoint> pts = WavyPoints(10, 2.0);
    EXPECT_FALSE(FPL_FeedCurveWindow(0, pts.data(), 3)); // not set up
    ASSERT_TRUE(FPL_InitCurveWindow(0, 50, 0, 0));
    ASSERT_TRUE(FPL_FeedCurveWindow(0, pts.data(), 10));
    const ENUPoint nullFirst[2] = {kFPLNullENU, pts[1]};
    struct Case
    {
        int k;
        const ENUPoint* p;
        int m;
    } cases[] = {{50, pts.data(), 1}, {-1, pts.data(), 1}, {3, pts.data(), 0},
                 {3, pts.data(), -4}, {3, nullFirst, 2},   {3, nullptr, 2}};
    for (const Case& c : cases) {
        EXPECT_FALSE(FPL_FeedCurveWindow(c.k, c.p, c.m)) << c.k << " " << c.m;
        EXPECT_EQ(FPL_GetCurveWindowStart(), 0);
        ASSERT_EQ(FPL_GetCurveWindowSwath()->PointCount, 10);
        for (int j = 0; j < 10; ++j)
            ExpectSlotIs(j, pts[j]);
    }
}

TEST_F(StreamWindowTest, FeedsFillAndSlideTheWindow)
{
    const std::vector<ENUPoint> path = WavyPoints(200, 2.0);
    ASSERT_TRUE(FPL_InitCurveWindow(0, 200, 0, 0));
    ASSERT_TRUE(FPL_FeedCurveWindow(0, path.data(), 10));
    EXPECT_EQ(FPL_GetCurveWindowStart(), 0);
    ASSERT_EQ(FPL_GetCurveWindowSwath()->PointCount, 10);
    // The fit passes through every fed point.
    for (int i = 0; i < 9; ++i) {
        ENUPoint q;
        ASSERT_TRUE(FPL_EvaluateCurveWindow(i, 0.0, &q));
        EXPECT_NEAR(q.east, path[i].east, 1e-3);
        EXPECT_NEAR(q.north, path[i].north, 1e-3);
        ASSERT_TRUE(FPL_EvaluateCurveWindow(i, Slot(i).length, &q));
        EXPECT_NEAR(q.east, path[i + 1].east, 2e-3);
        EXPECT_NEAR(q.north, path[i + 1].north, 2e-3);
    }
    EXPECT_TRUE(FPL_CurveWindowAtLimit(2));
    EXPECT_FALSE(FPL_CurveWindowAtLimit(1));

    // A jump past the window's end restarts it there.
    ASSERT_TRUE(FPL_FeedCurveWindow(100, &path[100], 1));
    EXPECT_EQ(FPL_GetCurveWindowStart(), 100);
    ExpectSlotIs(0, path[100]);
    for (int j = 1; j < kFPLCurveWindowSlots; ++j)
        EXPECT_TRUE(SlotIsNull(j)) << j;
    EXPECT_EQ(FPL_GetCurveWindowSwath()->PointCount, 0); // one point is no curve
    ASSERT_TRUE(FPL_FeedCurveWindow(101, &path[101], 2));
    EXPECT_EQ(FPL_GetCurveWindowSwath()->PointCount, 3);

    // Filling past 36 slides the window forward.
    ASSERT_TRUE(FPL_FeedCurveWindow(103, &path[103], 36));
    EXPECT_EQ(FPL_GetCurveWindowStart(), 103);
    EXPECT_EQ(FPL_GetCurveWindowSwath()->PointCount, 36);
    ExpectSlotIs(0, path[103]);
    ExpectSlotIs(35, path[138]);

    // Going back before the window's start keeps the old points behind a gap.
    ASSERT_TRUE(FPL_FeedCurveWindow(95, &path[95], 4));
    EXPECT_EQ(FPL_GetCurveWindowStart(), 95);
    EXPECT_EQ(FPL_GetCurveWindowSwath()->PointCount, 4);
    for (int j = 4; j < 8; ++j)
        EXPECT_TRUE(SlotIsNull(j)) << j;
    ExpectSlotIs(8, path[103]);
    ExpectSlotIs(35, path[130]);

    // The window reaching the path's end.
    ASSERT_TRUE(FPL_FeedCurveWindow(190, &path[190], 10));
    EXPECT_TRUE(FPL_CurveWindowAtLimit(1));
    EXPECT_FALSE(FPL_CurveWindowAtLimit(2));
    EXPECT_FALSE(FPL_CurveWindowAtLimit(3));
}

TEST_F(StreamWindowTest, AtLimitAtThePathEnd)
{
    const std::vector<ENUPoint> path = WavyPoints(100, 2.0);
    ASSERT_TRUE(FPL_InitCurveWindow(0, 100, 0, 0));
    ASSERT_TRUE(FPL_FeedCurveWindow(89, &path[89], 10)); // S = 89, count 10: one short
    EXPECT_FALSE(FPL_CurveWindowAtLimit(1));
    ASSERT_TRUE(FPL_FeedCurveWindow(90, &path[90], 10)); // joins the window: 89 .. 99
    EXPECT_EQ(FPL_GetCurveWindowStart(), 89);
    EXPECT_TRUE(FPL_CurveWindowAtLimit(1));
    FPL_Unlock(); // takes the lock itself
    EXPECT_TRUE(FPL_CurveWindowAtLimit(1));
    FPL_Lock();
}

// More points in one feed than the window holds: the window ends up
// holding the feed's last 36 points, and nothing beyond the window's slots
// is written (the neighbouring heap blocks stay intact).
TEST_F(StreamWindowTest, AFeedLargerThanTheWindowKeepsItsLast36Points)
{
    const std::vector<ENUPoint> path = WavyPoints(300, 2.0);
    const int freeBefore = FPL_HeapFreeTotal();
    ASSERT_TRUE(FPL_InitCurveWindow(0, 300, 0, 0));
    ASSERT_TRUE(FPL_FeedCurveWindow(0, path.data(), 100));
    EXPECT_EQ(FPL_GetCurveWindowStart(), 64);
    ASSERT_EQ(FPL_GetCurveWindowSwath()->PointCount, 36);
    for (int j = 0; j < 36; ++j)
        ExpectSlotIs(j, path[64 + j]);
    EXPECT_TRUE(SlotIsNull(36));

    ASSERT_TRUE(FPL_FeedCurveWindow(80, &path[80], 220));
    EXPECT_EQ(FPL_GetCurveWindowStart(), 264);
    ExpectSlotIs(35, path[299]);
    EXPECT_TRUE(FPL_CurveWindowAtLimit(1));

    EXPECT_TRUE(FPL_HeapVerify());
    FPL_ClearCurveWindow(); // every block released cleanly: no mark was overwritten
    EXPECT_EQ(FPL_HeapFatalCode(), 0);
    EXPECT_EQ(FPL_HeapFreeTotal(), freeBefore);
}

// The whole 9999-point path streamed one point at a time: the window never
// holds more than 36 points, the heap use stays what the set-up took, and
// the window's spline stays on the true curve.
TEST_F(StreamWindowTest, ALongCurveStreamedPointByPointStaysOnTheTrueCurve)
{
    constexpr int kPath = kFPLCurveWindowMaxPath;
    constexpr double kStep = 2.0;
    ASSERT_TRUE(FPL_InitCurveWindow(0, kPath, 0, 0));
    const int freeAfterSetUp = FPL_HeapFreeTotal();
    double worstInner = 0.0;
    double worstEnd = 0.0;
    for (int k = 0; k < kPath; ++k) {
        const ENUPoint p = Wavy(k * kStep);
        ASSERT_TRUE(FPL_FeedCurveWindow(k, &p, 1)) << k;
        const FPL_Swath* w = FPL_GetCurveWindowSwath();
        const int expectCount = k + 1 < 36 ? (k + 1 < 2 ? 0 : k + 1) : 36;
        ASSERT_EQ(w->PointCount, expectCount) << k;
        ASSERT_EQ(FPL_GetCurveWindowStart(), k < 36 ? 0 : k - 35) << k;
        if (k % 97 != 0 || w->PointCount < 3)
            continue;
        const int S = FPL_GetCurveWindowStart();
        for (int i = 0; i + 1 < w->PointCount; ++i) {
            ENUPoint q;
            ASSERT_TRUE(FPL_EvaluateCurveWindow(i, 0.5 * w->pPoint[i].length, &q));
            const double d = DistanceToWavy(q, (S + i) * kStep, (S + i + 1) * kStep);
            // The three segments at each end of the window hang on the estimated
            // end directions; the inner ones must beat a straight chord
            // (whose middle lies 1.1 cm off the tightest bend).
            const bool end = i < 3 || i + 4 > w->PointCount;
            (end ? worstEnd : worstInner) = std::max(end ? worstEnd : worstInner, d);
        }
        ASSERT_EQ(FPL_HeapFreeTotal(), freeAfterSetUp) << k;
    }
    EXPECT_LT(worstInner, 0.005) << "inner segments: largest distance from the true curve";
    EXPECT_LT(worstEnd, 0.03) << "end segments: largest distance from the true curve";
    EXPECT_TRUE(FPL_CurveWindowAtLimit(1));
    EXPECT_EQ(FPL_HeapFreeTotal(), freeAfterSetUp);
}

TEST_F(StreamWindowTest, ARingPathContinuesAcrossItsEnd)
{
    // A closed path of 100 points round a circle.
    std::vector<ENUPoint> ring;
    for (int i = 0; i < 100; ++i) {
        const double a = kFPLTwoPi * i / 100.0;
        ring.push_back({200.0 * std::sin(a), 200.0 * std::cos(a), 0.0});
    }
    ASSERT_TRUE(FPL_InitCurveWindow(0, 100, 0, 1));
    ASSERT_TRUE(FPL_FeedCurveWindow(90, &ring[90], 10));
    // Indices 0.. follow 99: the window carries on instead of restarting.
    ASSERT_TRUE(FPL_FeedCurveWindow(0, &ring[0], 5));
    EXPECT_EQ(FPL_GetCurveWindowStart(), 90);
    EXPECT_EQ(FPL_GetCurveWindowSwath()->PointCount, 15);
    ExpectSlotIs(10, ring[0]);
    for (int k = 5; k <= 40; ++k)
        ASSERT_TRUE(FPL_FeedCurveWindow(k, &ring[k], 1)) << k;
    // Window 5 .. 40: its start wrapped into the path's range.
    EXPECT_EQ(FPL_GetCurveWindowStart(), 5);
    EXPECT_EQ(FPL_GetCurveWindowSwath()->PointCount, 36);
    ExpectSlotIs(0, ring[5]);
    ExpectSlotIs(35, ring[40]);
    // A point just before the window joins at its front.
    ASSERT_TRUE(FPL_FeedCurveWindow(4, &ring[4], 1));
    EXPECT_EQ(FPL_GetCurveWindowStart(), 4);
    ExpectSlotIs(0, ring[4]);
    ExpectSlotIs(1, ring[5]);
}

TEST_F(StreamWindowTest, GeodeticFeedsGoThroughTheLocalPlane)
{
    const LLAPoint origin = {52.0, 5.0, 10.0};
    FPL_ltp_set_origin(origin);
    std::vector<LLAPoint> lla;
    for (int i = 0; i < 6; ++i)
        lla.push_back({52.0 + i * 1e-5, 5.0 + i * 2e-5, 10.0});
    ASSERT_TRUE(FPL_InitCurveWindow(0, 50, 0, 0));
    ASSERT_TRUE(FPL_FeedCurveWindowLLA(0, lla.data(), 6));
    ASSERT_EQ(FPL_GetCurveWindowSwath()->PointCount, 6);
    for (int i = 0; i < 6; ++i)
        ExpectSlotIs(i, FPL_ltp_lla_to_enu(lla[i]));
    // About 1.1 m north and 1.4 m east per step.
    EXPECT_NEAR(Slot(1).north - Slot(0).north, 1.11, 0.02);
    EXPECT_NEAR(Slot(1).east - Slot(0).east, 1.37, 0.02);
    FPL_ltp_clear_origin();
}

} // namespace
