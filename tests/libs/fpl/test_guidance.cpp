// Scripted drives through the guidance step: straight, curved, headland
// and pivot swaths, into and out of their ends, with the expected values
// worked out from the geometry of the drive itself.
#include "GuidanceFixtures.h"

#include <atomic>
#include <thread>

using namespace fpltest;

namespace {

constexpr double kDeg = 0.017453292519943295;

class Guidance : public GuidanceTest
{
};

TEST_F(Guidance, StraightSwathDrivenParallelReversedAndAcross)
{
    UseMainSwath(ePTRN_PARALLEL_AB, {{0, 0, 0}, {0, 200, 0}});
    struct Case
    {
        double east, north, heading;
        double xte; // relative to the direction of travel
        int direction;
        bool onSwath;
    } cases[] = {
        {2.0, 50.0, 0.0, 2.0, 1, true},              // right of the line, northbound
        {-3.0, 80.0, 0.0, -3.0, 1, true},            // left of it
        {2.0, 120.0, kFPLPi, -2.0, 2, true},         // the same side, southbound: now on the left
        {-1.5, 150.0, kFPLPi, 1.5, 2, true},         //
        {-4.0, 100.0, 80 * kDeg, -4.0, 1, true},     // crossing eastwards
        {0.0, 100.0, 80 * kDeg, 0.0, 1, true},       //
        {4.9, 100.0, 80 * kDeg, 4.9, 1, true},       //
        {5.1, 100.0, 80 * kDeg, 5.1, 1, false},      // beyond half a swath width
    };
    for (const Case& c : cases) {
        FPL_ResetGuidanceState(); // direction decided afresh on each case
        FPL_SetCurrentSwath({0, eSwathMain});
        const FPL_GuidanceInfo g = Step(c.east, c.north, c.heading);
        SCOPED_TRACE(testing::Message() << "at " << c.east << ", " << c.north);
        EXPECT_NEAR(g.XTE, c.xte, 1e-9);
        EXPECT_NEAR(g.AntennaXTE, c.xte, 1e-9);
        EXPECT_EQ(g.Direction, c.direction);
        EXPECT_EQ(g.OnSwath, c.onSwath);
        EXPECT_NEAR(g.PathHeading, 0.0, 1e-12);
        // Swath ends, straight-line distances from the vehicle.
        const double toStart = std::hypot(c.east, c.north);
        const double toEnd = std::hypot(c.east, c.north - 200.0);
        EXPECT_NEAR(g.StartDist, c.direction == 2 ? toEnd : toStart, 1e-9);
        EXPECT_NEAR(g.EndDist, c.direction == 2 ? toStart : toEnd, 1e-9);
    }
}

TEST_F(Guidance, StraightSwathEnds)
{
    UseMainSwath(ePTRN_PARALLEL_AB, {{0, 0, 0}, {0, 200, 0}});
    FPL_GuidanceInfo g = Step(1.0, 199.9, 0.0);
    EXPECT_TRUE(g.OnSwath);
    g = Step(1.0, 200.1, 0.0);
    EXPECT_FALSE(g.OnSwath);
    EXPECT_NEAR(g.EndDist, std::hypot(1.0, 0.1), 1e-9);
    EXPECT_NEAR(g.XTE, 1.0, 1e-9); // the infinite line still guides
    g = Step(-1.0, -0.1, 0.0);
    EXPECT_FALSE(g.OnSwath);
    EXPECT_NEAR(g.StartDist, std::hypot(1.0, 0.1), 1e-9);
}

TEST_F(Guidance, SCurveDrivenAlongAnOffset)
{
    const double r = 30.0;
    const std::vector<ENUPoint> pts = SCurve(r, 1.0);
    UseMainSwath(ePTRN_EQUIDISTANT_CURVES, pts);
    ASSERT_EQ(FPL_GetCurrentSwath().kind, eSwathCurvedMain);
    double pathLength = 0.0;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        pathLength += std::hypot(pts[i + 1].east - pts[i].east, pts[i + 1].north - pts[i].north);

    for (const double offset : {1.5, -2.0}) {
        FPL_ResetGuidanceState();
        FPL_SetCurrentSwath({0, eSwathCurvedMain});
        // Drive the whole S at `offset` to the right of the curve.
        const int steps = 90;
        for (int i = 1; i < steps; ++i) {
            const double t = static_cast<double>(i) / steps; // 0..1 of the whole S
            ENUPoint p;
            double heading;
            if (t < 0.5) {
                const double a = kFPLHalfPi * t * 2; // right arc, centre (r, 0)
                const double rr = r - offset;       // right of a right turn: towards the centre
                p = {r - rr * std::cos(a), rr * std::sin(a), 0};
                heading = a;
            } else {
                const double a = kFPLHalfPi * (t - 0.5) * 2; // left arc, centre (r, 2r)
                const double rr = r + offset;               // right of a left turn: away from it
                p = {r + rr * std::sin(a), 2 * r - rr * std::cos(a), 0};
                heading = kFPLHalfPi - a;
            }
            const FPL_GuidanceInfo g = Step(p.east, p.north, heading);
            SCOPED_TRACE(testing::Message() << "offset " << offset << " step " << i);
            // The distance from the S itself, not from the chords between its
            // points; to within half a chord's sagitta (2 mm here) where the
            // two arcs meet.
            ASSERT_NEAR(g.XTE, offset, 0.5 / (8.0 * r) + 1e-6);
            EXPECT_TRUE(g.OnSwath);
            EXPECT_EQ(g.Direction, 1);
            EXPECT_NEAR(g.StartDist + g.EndDist, pathLength, 1e-6);
            // Along the swath the distance travelled grows with the arc.
            EXPECT_NEAR(g.StartDist, t * pathLength, 1.0 + std::fabs(offset) * kFPLHalfPi);
        }
    }
}

TEST_F(Guidance, SCurveEndsUseTheStraightContinuation)
{
    // The S with 10 m straight lead-in and lead-out, so that its end
    // directions are plain north.
    const double r = 30.0;
    std::vector<ENUPoint> pts;
    for (int i = -10; i < 0; ++i)
        pts.push_back({0, static_cast<double>(i), 0});
    for (const ENUPoint& p : SCurve(r, 1.0))
        pts.push_back(p);
    for (int i = 1; i <= 10; ++i)
        pts.push_back({2 * r, 2 * r + i, 0});
    UseMainSwath(ePTRN_EQUIDISTANT_CURVES, pts);
    // Behind the start, heading north, 0.5 m to the right (east).
    FPL_GuidanceInfo g = Step(0.5, -16.0, 0.0);
    EXPECT_FALSE(g.OnSwath);
    EXPECT_NEAR(g.XTE, 0.5, 1e-9);
    EXPECT_NEAR(g.StartDist, std::hypot(0.5, 6.0), 1e-9);
    // Beyond the end, heading north, 1 m to the right.
    FPL_ResetGuidanceState();
    FPL_SetCurrentSwath({0, eSwathCurvedMain});
    g = Step(2 * r + 1.0, 2 * r + 18.0, 0.0);
    EXPECT_FALSE(g.OnSwath);
    EXPECT_NEAR(g.XTE, 1.0, 1e-9);
    EXPECT_NEAR(g.EndDist, std::hypot(1.0, 8.0), 1e-9);
    // Driving back in over the end: alongside again.
    g = Step(2 * r + 1.0, 2 * r + 5.0, 0.0);
    EXPECT_TRUE(g.OnSwath);
    EXPECT_NEAR(g.XTE, 1.0, 1e-9);
}

TEST_F(Guidance, HeadlandRingBothWays)
{
    const double R = 50.0;
    const std::vector<ENUPoint> ring = ClockwiseCircle({0, 0, 0}, R, 360);
    UseHeadland(ring);
    for (int i = 0; i < 60; ++i) {
        const double a = kDeg * 3 * i;
        const double d = 48.0 + 0.1 * i; // from 2 m inside to 4 m outside
        const ENUPoint p = {d * std::sin(a), d * std::cos(a), 0};
        const FPL_GuidanceInfo g = Step(p.east, p.north, FPL_NormalizeHeading(a + kFPLHalfPi));
        SCOPED_TRACE(i);
        // Right of a clockwise ring is inside; the distance is the circle's,
        // not the chords' between its points.
        EXPECT_NEAR(g.XTE, R - d, 1e-6);
        EXPECT_EQ(g.Direction, 1);
        EXPECT_EQ(g.OnSwath, std::fabs(R - d) < 5.0);
    }
    // Anticlockwise the inside is on the left.
    FPL_ResetGuidanceState();
    FPL_SetCurrentSwath({1, eSwathHeadland});
    for (int i = 0; i < 30; ++i) {
        const double a = kFPLTwoPi - kDeg * 5 * i;
        const ENUPoint p = {47.0 * std::sin(a), 47.0 * std::cos(a), 0};
        const FPL_GuidanceInfo g = Step(p.east, p.north, FPL_NormalizeHeading(a - kFPLHalfPi));
        EXPECT_EQ(g.Direction, 2);
        EXPECT_NEAR(g.XTE, -(R - 47.0), 1e-6);
    }
}

TEST_F(Guidance, PivotRingUsesTheCircle)
{
    const double R = 120.0;
    UseMainSwath(ePTRN_PIVOT_ACB_AUTO, ClockwiseCircle({10, 20, 0}, R, 90));
    _fpl_Pivot.Centre = {10, 20, 0};
    _fpl_Pivot.RingRadius = R;
    for (int i = 0; i < 40; ++i) {
        const double a = kDeg * 2 * i;
        const double d = R - 1.0 + 0.05 * i;
        const FPL_GuidanceInfo g = Step(10 + d * std::sin(a), 20 + d * std::cos(a), FPL_NormalizeHeading(a + kFPLHalfPi));
        EXPECT_TRUE(g.OnSwath);
        EXPECT_NEAR(g.PathRadius, R, 1e-9);
        EXPECT_NEAR(g.PathHeading, FPL_NormalizeHeading(a + kFPLHalfPi), 1e-9);
        EXPECT_NEAR(g.PathPoint.east, 10 + R * std::sin(a), 1e-6);
        EXPECT_NEAR(g.PathPoint.north, 20 + R * std::cos(a), 1e-6);
        if (i > 0) { // once the previous step was on the swath the circle itself is used
            EXPECT_NEAR(g.XTE, R - d, 1e-9);
        }
    }
}

TEST_F(Guidance, LookAheadInTimeModeUsesMetresPerSecond)
{
    UseMainSwath(ePTRN_PARALLEL_AB, {{0, 0, 0}, {0, 500, 0}});
    FPL_SetLookAhead(4, 2.0, 0.0, 1); // 2 s ahead
    const double dh = 10 * kDeg;
    const FPL_GuidanceInfo g = Step(0.0, 100.0, dh, 36.0); // 36 km/h = 10 m/s: 20 m ahead
    // The vehicle on the line, 10 degrees to the right: after 20 m it has
    // drifted by the prediction for that distance.
    const double f = dh / kFPLHalfPi; // no blend at 0 m from the line
    EXPECT_NEAR(g.LookAheadXTE, std::sin(dh) * 20.0 * f, 1e-9);
    EXPECT_NEAR(FPL_LookAheadDistance(36.0), 20.0, 1e-12);
    FPL_SetLookAhead(1, 7.0, 0.0, 1);
    EXPECT_NEAR(FPL_LookAheadDistance(36.0), 7.0, 1e-12);
}

TEST_F(Guidance, LookAheadFollowsTheCurveAhead)
{
    // A right-hand arc of radius 40 m; the vehicle 3 m inside it, heading
    // along the tangent: 15 m ahead the path has bent towards the vehicle.
    const double R = 40.0;
    std::vector<ENUPoint> arc;
    for (int i = 0; i <= 120; ++i) {
        const double a = kDeg * i; // bearing from the centre (0, 0), clockwise from north
        arc.push_back({R * std::sin(a), R * std::cos(a), 0});
    }
    UseMainSwath(ePTRN_EQUIDISTANT_CURVES, arc);
    FPL_SetLookAhead(1, 15.0, 0.0, 1);
    const double a = 30 * kDeg;
    const double d = R - 3.0;
    const ENUPoint P = {d * std::sin(a), d * std::cos(a), 0};
    const double h = a + kFPLHalfPi;
    Step(P.east, P.north, h); // previous step on the swath
    const FPL_GuidanceInfo g = Step(P.east, P.north, h);
    ASSERT_NEAR(g.XTE, 3.0, 0.01);
    // The point of the arc 15 m (of polyline) ahead of the foot of the vehicle.
    const double aheadAngle = a + 15.0 / R;
    const ENUPoint Q = {R * std::sin(aheadAngle), R * std::cos(aheadAngle), 0};
    const double rPrime = -RightOfLine(P, h, Q); // vehicle relative to that point
    const double e = 1.0 - std::exp(-g.XTE);
    EXPECT_NEAR(g.LookAheadXTE, g.XTE - (g.XTE - rPrime) * e, 0.05);
    EXPECT_LT(g.LookAheadXTE, g.XTE); // the bend comes towards the vehicle
}

TEST_F(Guidance, AntennaLateralOffset)
{
    UseMainSwath(ePTRN_PARALLEL_AB, {{0, 0, 0}, {0, 200, 0}});
    FPL_SetAntennaLateralOffset(0.5);
    FPL_GuidanceInfo g = Step(1.0, 50.0, 0.0);
    EXPECT_NEAR(g.XTE, 1.5, 1e-9);
    EXPECT_NEAR(g.AntennaXTE, 1.5, 1e-9);
    EXPECT_NEAR(g.LookAheadXTE, 1.5, 1e-9);
    g = Step(1.0, 50.0, kFPLHalfPi - 0.3); // not reversing: still direction 1
    EXPECT_NEAR(g.XTE, 1.0 + 0.5 * std::cos(kFPLHalfPi - 0.3), 1e-9);
}

TEST_F(Guidance, NothingToGuideAlongGivesTheClearedRecord)
{
    FPL_GuidanceInfo g;
    FPL_VehicleFix f = Fix(1, 2, 0, 5);
    FPL_GetGuidance(&f, &g);
    EXPECT_TRUE(FPL_IsNull(g.XTE));
    EXPECT_TRUE(FPL_IsNull(g.StartDist));
    EXPECT_FALSE(g.OnSwath);
    EXPECT_EQ(g.Direction, 0);
    EXPECT_EQ(g.NamedPointIndex, -1);
    EXPECT_FALSE(FPL_GetOnSwath());
}

TEST_F(Guidance, PauseGuidance)
{
    FPL_GuidanceInfo g;
    FPL_VehicleFix f = Fix(3, 4, 0, 5);
    FPL_GetPauseGuidance(&f, &g);
    EXPECT_TRUE(FPL_IsNull(g.StartDist)); // no pause position
    FPL_VehicleFix pause = Fix(0, 0, kFPLNullDouble, 0);
    ASSERT_TRUE(FPL_SetPausePosition(&pause));
    FPL_GetPauseGuidance(&f, &g);
    EXPECT_NEAR(g.StartDist, 5.0, 1e-12);
    EXPECT_NEAR(g.EndDist, 5.0, 1e-12);
    EXPECT_NEAR(g.StartBearing, FPL_NormalizeHeading(std::atan2(-3.0, -4.0)), 1e-12);
    EXPECT_EQ(g.LookAheadXTE, 0.0);
    EXPECT_FALSE(g.OnSwath);
}

TEST_F(Guidance, NamedPointAheadAndReversedHeading)
{
    FPL_ltp_set_origin({52.0, 5.0, 0.0});
    const LLAPoint deep = FPL_ltp_enu_to_lla({0, 40, 0});
    const LLAPoint shallow = FPL_ltp_enu_to_lla({0, 50, 0});
    EXPECT_FALSE(FPL_AddNamedPoint(1, deep, 10.0, "gate")); // only appending
    EXPECT_FALSE(FPL_AddNamedPoint(0, deep, 0.0, "gate"));  // needs a radius
    ASSERT_TRUE(FPL_AddNamedPoint(0, shallow, 12.0, "trough"));
    ASSERT_TRUE(FPL_AddNamedPoint(1, deep, 8.0, "gate"));
    FPL_SetLookAhead(1, 0.0, 40.0, 1); // test point 40 m ahead
    FPL_VehicleFix f = Fix(0, 0, 0, 8.0);
    FPL_GuidanceInfo g;
    FPL_GetGuidance(&f, &g);
    // The test point (0, 40) lies 8 m inside "gate" and 2 m inside "trough".
    EXPECT_EQ(g.NamedPointIndex, 1);
    EXPECT_NEAR(g.NamedPointDist, -8.0, 1e-3);
    // Reversing: the heading turns round and the test point (0, 45) lies
    // behind, 7 m inside "trough" and 3 m inside "gate".
    f = Fix(0, 85, 0, -8.0);
    FPL_GetGuidance(&f, &g);
    EXPECT_NEAR(f.heading, kFPLPi, 1e-12);
    EXPECT_EQ(g.NamedPointIndex, 0);
    EXPECT_NEAR(g.NamedPointDist, -7.0, 1e-3);
    EXPECT_NEAR(FPL_NormalizeAngle(g.NamedPointBearing), 0.0, 1e-6); // north of the test point
    EXPECT_NEAR(std::fabs(g.NamedPointRelBearing), kFPLPi, 1e-6);     // behind the reversed heading
    // Just outside the outer circle.
    f = Fix(0, 62.05, 0, 8.0);
    FPL_SetLookAhead(1, 0.0, 0.0, 1);
    FPL_GetGuidance(&f, &g);
    EXPECT_EQ(g.NamedPointIndex, -1);
}

// The generation thread frees and rebuilds the current swath and the infill
// boundary while the guidance thread steps; under the sanitizers every read
// of freed points would be reported.
TEST_F(Guidance, StepsWhileTheSwathIsRebuilt)
{
    UseMainSwath(ePTRN_HEADLAND_AB_AUTO, Line({0, 0, 0}, 0.0, 5.0, 200));
    FPL_Lock();
    const bool filled = FillSwath(&_fpl_InfillBoundary, ClockwiseCircle({0, 500, 0}, 100, 64));
    FPL_Unlock();
    ASSERT_TRUE(filled);
    std::atomic<bool> stop{false};
    std::thread builder([&] {
        for (int i = 0; i < 300; ++i) {
            FPL_Lock();
            FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], Line({0.01 * i, 0, 0}, 0.0, 5.0, 150 + i % 50));
            FillSwath(&_fpl_InfillBoundary, ClockwiseCircle({0, 500, 0}, 100 + i % 7, 64));
            FPL_Unlock();
            std::this_thread::yield();
        }
        stop = true;
    });
    FPL_SetLookAhead(4, 3.0, 7.0, 1);
    int steps = 0;
    while (!stop) {
        const FPL_GuidanceInfo g = Step(1.0, 400.0 + (steps % 100), 0.0);
        EXPECT_TRUE(g.InfillAhead == 999.0 || g.InfillAhead == -999.0);
        ++steps;
    }
    builder.join();
    EXPECT_GT(steps, 0);
}

// The generation thread regenerates the swath the guidance follows (an
// equidistant curve dropped and built again from its neighbour, made
// current again) while the guidance thread steps on it: the step reads the
// current record, its points and its count only under the library lock,
// which ThreadSanitizer checks in its build.
TEST_F(Guidance, StepsWhileTheGeneratorRebuildsTheCurrentSwath)
{
    UseMainSwath(ePTRN_EQUIDISTANT_CURVES, SCurve(60.0, 3.0));
    FPL_SetImplementGeometry(10.0, 0, 0, 0);
    ASSERT_NE(FPL_GetSwath({1, eSwathCurvedMain}), nullptr);
    ASSERT_EQ(FPL_SetCurrentSwath({1, eSwathCurvedMain}).number, 1);
    // The generator builds the same swath every time: what the step gives
    // at each place while nothing changes is what it must give meanwhile.
    double expected[20];
    for (int k = 0; k < 20; ++k) {
        expected[k] = Step(-8.0, 40.0 + k, 0.0).XTE;
        ASSERT_FALSE(FPL_IsNull(expected[k])) << k;
    }
    std::atomic<bool> stop{false};
    std::atomic<int> rebuilt{0};
    std::thread generator([&] {
        for (int i = 0; i < 200; ++i) {
            FPL_Lock();
            FPL_DeleteMainSwath(1);
            _fpl_Field.CurrentSwathRecord = nullptr;
            FPL_Unlock();
            if (FPL_GetSwath({1, eSwathCurvedMain}) && FPL_SetCurrentSwath({1, eSwathCurvedMain}).number == 1)
                ++rebuilt;
            std::this_thread::yield();
        }
        stop = true;
    });
    int steps = 0;
    while (!stop) {
        const FPL_GuidanceInfo g = Step(-8.0, 40.0 + (steps % 20), 0.0);
        // A rebuilt swath loses the segment hint, and the whole-swath search
        // may settle on the neighbour of the chord the hinted one found (they
        // are as near to within a millimetre): the curve through that chord,
        // 39 m away, lies a few millimetres elsewhere. A step reading a
        // half-built swath would be metres off.
        if (!FPL_IsNull(g.XTE)) {
            EXPECT_NEAR(g.XTE, expected[steps % 20], 0.02) << steps;
        }
        ++steps;
    }
    generator.join();
    EXPECT_EQ(rebuilt, 200);
    EXPECT_GT(steps, 0);
}

} // namespace
