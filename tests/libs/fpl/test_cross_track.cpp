// Cross-track search from the segment hint, and the travel direction with
// its confirmation delay.
#include "GuidanceFixtures.h"

using namespace fpltest;

namespace {

constexpr double kDeg = 0.017453292519943295;

long g_now = 1000;
long FakeClock()
{
    return g_now;
}

class CrossTrack : public GuidanceTest
{
};

TEST_F(CrossTrack, TwoPointSwathIsTheInfiniteLine)
{
    UseMainSwath(ePTRN_PARALLEL_AB, {{0, 0, 0}, {100, 100, 0}});
    const double h = kFPLPi / 4;
    for (const ENUPoint p : {ENUPoint{10, 0, 0}, ENUPoint{-500, -480, 0}, ENUPoint{900, 1000, 0}}) {
        FPL_VehicleFix f = Fix(p.east, p.north, h, 5);
        short hint = 7;
        EXPECT_NEAR(FPL_CrossTrackDistance(&f, _fpl_Field.CurrentSwathRecord, &hint), RightOfLine({0, 0, 0}, h, p),
                    1e-9);
        EXPECT_EQ(hint, 0);
    }
}

TEST_F(CrossTrack, FromAnyHintTheNearestSegmentIsFound)
{
    const std::vector<ENUPoint> pts = SCurve(25.0, 2.0);
    UseMainSwath(ePTRN_EQUIDISTANT_CURVES, pts);
    const FPL_Swath* s = _fpl_Field.CurrentSwathRecord;
    const int n = s->PointCount - 1;
    // Points beside the curve, on both sides, tried from hints all along it.
    for (int i = 0; i < n; i += 3) {
        const FPL_SwathPoint& a = s->pPoint[i];
        for (const double off : {-2.0, 0.7, 3.0}) {
            ENUPoint mid;
            FPL_ProjectPoint(FPL_AsPoint(&a), a.heading, a.length / 2, &mid);
            const ENUPoint p = {mid.east + std::cos(a.heading) * off, mid.north - std::sin(a.heading) * off, 0};
            for (const short startHint : {static_cast<short>(0), static_cast<short>(n - 1), static_cast<short>(i)}) {
                FPL_VehicleFix f = Fix(p.east, p.north, a.heading, 5);
                short hint = startHint;
                const double x = FPL_CrossTrackDistance(&f, s, &hint);
                ASSERT_NEAR(std::fabs(x), PolylineDistance(pts, p), 1e-6) << i << " " << off << " " << startHint;
                EXPECT_EQ(x > 0, off > 0);
                EXPECT_LE(std::abs(hint - i), 1);
            }
        }
    }
}

TEST_F(CrossTrack, TieBetweenSegmentsMovesOnOnlyWhenMoving)
{
    // A right-angle corner at (0, 10); the point (1, 9) inside it is
    // exactly 1 m from both legs, beside both.
    UseMainSwath(ePTRN_EQUIDISTANT_CURVES, {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {20, 10, 0}});
    FPL_SetImplementGeometry(8.0, 0, 0, 0); // a quarter width (2 m) above the tie distance
    FPL_VehicleFix moving = Fix(1, 9, 0, 5);
    FPL_VehicleFix stopped = Fix(1, 9, 0, 0);
    short hint = 0;
    FPL_CrossTrackDistance(&moving, _fpl_Field.CurrentSwathRecord, &hint);
    EXPECT_EQ(hint, 1);
    hint = 0;
    FPL_CrossTrackDistance(&stopped, _fpl_Field.CurrentSwathRecord, &hint);
    EXPECT_EQ(hint, 0);
}

TEST_F(CrossTrack, BeyondTheEndOfACurveTheContinuationCounts)
{
    // A curve whose last 20 m run straight east.
    std::vector<ENUPoint> pts = {{0, 0, 0}, {0, 10, 0}, {5, 18, 0}, {12, 20, 0}};
    for (int i = 1; i <= 10; ++i)
        pts.push_back({12.0 + 2 * i, 20, 0});
    UseMainSwath(ePTRN_EQUIDISTANT_CURVES, pts);
    FPL_VehicleFix f = Fix(80, 17, kFPLHalfPi, 5); // 48 m beyond the end, 3 m right of the continuation
    short hint = static_cast<short>(pts.size() - 2);
    EXPECT_NEAR(FPL_CrossTrackDistance(&f, _fpl_Field.CurrentSwathRecord, &hint), 3.0, 1e-9);
}

TEST_F(CrossTrack, TravelDirectionHoldsAroundNinetyDegreesAndWaitsToFlip)
{
    FPL_SetSecondsSource(&FakeClock);
    UseMainSwath(ePTRN_EQUIDISTANT_CURVES, Line({0, 0, 0}, 0.0, 10.0, 20));
    FPL_SetLookAhead(4, 3.0, 0.0, 1);
    const FPL_SwathPoint* q0 = &_fpl_Field.CurrentSwathRecord->pPoint[0];
    EXPECT_EQ(FPL_UpdateTravelDirection(10 * kDeg, q0), 1); // decided at once
    EXPECT_EQ(FPL_UpdateTravelDirection(93 * kDeg, q0), 1); // inside the hold
    EXPECT_EQ(FPL_UpdateTravelDirection(170 * kDeg, q0), 1); // change seen, pending
    g_now += 2;
    EXPECT_EQ(FPL_UpdateTravelDirection(170 * kDeg, q0), 1);
    EXPECT_EQ(FPL_UpdateTravelDirection(5 * kDeg, q0), 1); // cancels it
    g_now += 2;
    EXPECT_EQ(FPL_UpdateTravelDirection(170 * kDeg, q0), 1); // pending again from now
    g_now += 3;
    EXPECT_EQ(FPL_UpdateTravelDirection(170 * kDeg, q0), 1); // 3 s is not more than 3
    g_now += 1;
    EXPECT_EQ(FPL_UpdateTravelDirection(170 * kDeg, q0), 2);
    // A null heading decides nothing.
    EXPECT_EQ(FPL_UpdateTravelDirection(kFPLNullDouble, q0), 2);
    // Short look-ahead: the direction follows at once.
    FPL_SetLookAhead(4, 0.5, 0.0, 1);
    EXPECT_EQ(FPL_UpdateTravelDirection(0.0, q0), 1);
}

TEST_F(CrossTrack, TheConfirmationClockIgnoresCalendarJumps)
{
    // The default clock is monotonic: it never goes back, whatever the
    // calendar clock does.
    FPL_SetSecondsSource(nullptr);
    const long a = FPL_Seconds();
    const long b = FPL_Seconds();
    EXPECT_GT(a, 0);
    EXPECT_GE(b, a);
    timespec mono{};
    clock_gettime(CLOCK_MONOTONIC, &mono);
    EXPECT_LE(std::labs(a - static_cast<long>(mono.tv_sec)), 2);
}

TEST_F(CrossTrack, NearestSegmentWithoutHint)
{
    const std::vector<ENUPoint> pts = SCurve(20.0, 1.5);
    UseMainSwath(ePTRN_EQUIDISTANT_CURVES, pts);
    for (const ENUPoint p : {ENUPoint{3, 5, 0}, ENUPoint{25, 21, 0}, ENUPoint{41, 38, 0}}) {
        short seg = 0;
        short near = 0;
        const double d = FPL_NearestSegment(&p, _fpl_Field.CurrentSwathRecord, &seg, &near);
        EXPECT_NEAR(std::fabs(d), PolylineDistance(pts, p), 1e-9);
        EXPECT_GE(seg, 1);
    }
}

} // namespace
