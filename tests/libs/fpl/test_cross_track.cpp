// Cross-track search from the segment hint, and the travel direction with
// its confirmation delay.
#include "GuidanceFixtures.h"

#include <algorithm>
#include <cstdio>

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
                // The S's own distance, to within half a chord's sagitta
                // (1 cm) where its arcs meet.
                ASSERT_NEAR(x, SignedCurveDistance(SCurveArcs(25.0), p), 0.5 * 4.0 / (8.0 * 25.0) + 1e-6)
                    << i << " " << off << " " << startHint;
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

// An arc of radius r from (0, 0) heading north through `turn` radians,
// to the right (clockwise) or to the left, a point every `step` metres.
std::vector<ENUPoint> Arc(double r, double turn, bool right, double step)
{
    std::vector<ENUPoint> pts;
    const int n = static_cast<int>(std::lround(turn * r / step));
    const double sign = right ? 1.0 : -1.0;
    for (int i = 0; i <= n; ++i) {
        const double a = turn * i / n;
        pts.push_back({sign * (r - r * std::cos(a)), r * std::sin(a), 0.0});
    }
    return pts;
}

// The smallest case: beside the vertex (0, 100) outside the bend, the
// nearest point of the swath is the vertex, 3.52 m away; the straight line
// through the last point, 0.40 m away, lies beyond no end of the swath.
TEST_F(CrossTrack, TheEndLinesCountOnlyBeyondTheSwathsEnds)
{
    const std::vector<ENUPoint> pts = {{0, 0, 0}, {0, 50, 0}, {0, 100, 0}, {50, 100, 0}, {100, 100, 0}};
    UseMainSwath(ePTRN_EQUIDISTANT_CURVES, pts);
    FPL_SetImplementGeometry(9.0, 0, 0, 0);
    const ENUPoint p = {-3.5, 100.4, 0};
    const double expected = -std::hypot(3.5, 0.4);
    ASSERT_NEAR(SignedPolylineDistance(pts, p), expected, 1e-12);
    for (const short start : {short(0), short(1), short(2), short(3)}) {
        FPL_VehicleFix f = Fix(p.east, p.north, 0.0, 4.0);
        short hint = start;
        EXPECT_NEAR(FPL_CrossTrackDistance(&f, _fpl_Field.CurrentSwathRecord, &hint), expected, 1e-9) << start;
    }
    // The guidance step, driving north up the first leg into the corner.
    FPL_SetSegmentHint(0);
    Step(-3.5, 90.0, 0.0, 4.0);
    EXPECT_NEAR(Step(p.east, p.north, 0.0, 4.0).XTE, expected, 1e-9);
    // Beyond the last point the continuation east still counts.
    FPL_VehicleFix beyond = Fix(130, 103, kFPLHalfPi, 4.0);
    short hint = 3;
    EXPECT_NEAR(FPL_CrossTrackDistance(&beyond, _fpl_Field.CurrentSwathRecord, &hint), -3.0, 1e-9);
}

// Driving along arcs of both hands, with and against the point order, and
// along an S-curve, at constant offsets up to 1.5 W either side: every
// fix's cross-track value is the distance to the curve the points sample
// (not to the chords between them, 6 mm inside an arc of 80 m and 12 mm
// inside one of 40 m here), with the sign of the side the vehicle is on
// relative to its direction of travel. Where the S's arcs meet, the chords
// either side take half the curvature of each: about half a sagitta off.
TEST_F(CrossTrack, EveryFixOnCurvesMeasuresTheDistanceToTheCurve)
{
    const double W = 9.0;
    struct Case
    {
        const char* name;
        std::vector<ENUPoint> pts;
        std::vector<SCurveArc> arcs;
    };
    const Case cases[] = {
        {"right-hand arc", Arc(80.0, 2.0, true, 2.0), {{{80.0, 0.0, 0.0}, 80.0, kFPLPi - 2.0, kFPLPi, true}}},
        {"left-hand arc", Arc(80.0, 2.0, false, 2.0), {{{-80.0, 0.0, 0.0}, 80.0, 0.0, 2.0, false}}},
        {"S-curve", SCurve(40.0, 2.0), SCurveArcs(40.0)},
    };
    for (const Case& c : cases) {
        for (const bool withPoints : {true, false}) {
            for (double offset = -1.5 * W; offset <= 1.5 * W + 1e-9; offset += 0.75) {
                SCOPED_TRACE(testing::Message() << c.name << (withPoints ? " with" : " against") << " the points, "
                                                << offset << " m right");
                UseMainSwath(ePTRN_EQUIDISTANT_CURVES, c.pts);
                FPL_SetImplementGeometry(W, 0, 0, 0);
                const FPL_Swath* s = _fpl_Field.CurrentSwathRecord;
                const int n = s->PointCount - 1;
                // Fixes a metre apart (4 km/h at about 1 Hz), a few metres
                // clear of the swath's ends.
                for (int k = 3; k < n - 3; ++k) {
                    const int i = withPoints ? k : n - 1 - k;
                    const FPL_SwathPoint& a = s->pPoint[i];
                    const double heading = withPoints ? a.heading : FPL_NormalizeHeading(a.heading + kFPLPi);
                    for (const double along : {0.0, 1.0}) {
                        ENUPoint onLine;
                        FPL_ProjectPoint(FPL_AsPoint(&a), a.heading, withPoints ? along : a.length - along, &onLine);
                        const ENUPoint p = {onLine.east + std::cos(heading) * offset,
                                            onLine.north - std::sin(heading) * offset, 0};
                        const FPL_GuidanceInfo g = Step(p.east, p.north, heading, 4.0);
                        const double expected = (withPoints ? 1.0 : -1.0) * SignedCurveDistance(c.arcs, p);
                        // About half a chord's sagitta where the S's arcs meet,
                        // more as far out as the fix is.
                        const double sagitta = 4.0 / (8.0 * c.arcs[0].r);
                        ASSERT_NEAR(g.XTE, expected, 0.55 * sagitta * (1.0 + std::fabs(offset) / c.arcs[0].r) + 1e-6)
                            << "fix beside point " << i;
                    }
                }
            }
        }
    }
}

// A meandering curve, a point every 2 m (the guidance benchmark's).
std::vector<ENUPoint> Meander(int n)
{
    std::vector<ENUPoint> pts;
    ENUPoint p = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        pts.push_back(p);
        const double h = 0.6 * std::sin(i * 0.01);
        p.east += 2.0 * std::sin(h);
        p.north += 2.0 * std::cos(h);
    }
    return pts;
}

// Off the line the hint stays good: fix after fix, the search looks at a
// handful of segments, however long the swath and however far off it the
// vehicle drives, and still measures the distance to the line (to the
// polyline, give or take the 1.5 mm its chords lie inside the meander).
TEST_F(CrossTrack, TheSearchStaysShortAtEveryOffset)
{
    const double W = 12.0;
    for (const int points : {100, 1000, 2600}) {
        const std::vector<ENUPoint> pts = Meander(points);
        for (const double offset : {0.8, 0.3 * W, -0.3 * W, 1.2 * W, -1.2 * W}) {
            SCOPED_TRACE(testing::Message() << points << " points, " << offset << " m right");
            UseMainSwath(ePTRN_EQUIDISTANT_CURVES, pts);
            FPL_SetImplementGeometry(W, 0, 0, 0);
            const FPL_Swath* s = _fpl_Field.CurrentSwathRecord;
            int most = 0;
            for (int i = 10; i < s->PointCount - 10; ++i) {
                const FPL_SwathPoint& a = s->pPoint[i];
                const ENUPoint p = {a.east + std::cos(a.heading) * offset, a.north - std::sin(a.heading) * offset, 0};
                const FPL_GuidanceInfo g = Step(p.east, p.north, a.heading, 12.0);
                ASSERT_NEAR(g.XTE, SignedPolylineDistance(pts, p), 2e-3) << "fix beside point " << i;
                if (i > 12) // the first fixes find the vehicle along the swath
                    most = std::max(most, FPL_GetCrossTrackSegmentsExamined());
            }
            EXPECT_LE(most, 6);
        }
    }
}

// A wavy line whose bends have a radius of 20 m (a point every 2 m), driven
// 1.2 W (14.4 m) off it: on the inside of each bend the nearest point runs
// ahead of the vehicle by several segments a fix, so the hint alone does not
// settle it and the whole swath is searched; the search passes over the
// stretches too far away to matter without measuring them, so its cost
// does not grow with the swath's length. The value stays the distance to
// the line (to the polyline give or take its chords' 2.5 cm sagitta).
TEST_F(CrossTrack, OffAWavyLineTheSearchCostDoesNotGrowWithTheSwath)
{
    const double W = 12.0;
    auto wavy = [](int n) {
        std::vector<ENUPoint> pts;
        ENUPoint p = {0, 0, 0};
        const double amplitude = 0.6, length = 20.0 * amplitude; // curvature at most amplitude / length
        for (int i = 0; i < n; ++i) {
            pts.push_back(p);
            const double h = amplitude * std::sin(2.0 * i / length);
            p.east += 2.0 * std::sin(h);
            p.north += 2.0 * std::cos(h);
        }
        return pts;
    };
    for (const double offset : {1.2 * W, -1.2 * W}) {
        for (const int points : {100, 1000, 2600}) {
            SCOPED_TRACE(testing::Message() << points << " points, " << offset << " m right");
            const std::vector<ENUPoint> pts = wavy(points);
            UseMainSwath(ePTRN_EQUIDISTANT_CURVES, pts);
            FPL_SetImplementGeometry(W, 0, 0, 0);
            const FPL_Swath* s = _fpl_Field.CurrentSwathRecord;
            int most = 0;
            long total = 0;
            int fixes = 0;
            for (int i = 10; i < s->PointCount - 10; ++i) {
                const FPL_SwathPoint& a = s->pPoint[i];
                const ENUPoint p = {a.east + std::cos(a.heading) * offset, a.north - std::sin(a.heading) * offset, 0};
                const FPL_GuidanceInfo g = Step(p.east, p.north, a.heading, 12.0);
                ASSERT_NEAR(g.XTE, SignedPolylineDistance(pts, p), 4.0 / (8.0 * 20.0)) << "fix beside point " << i;
                if (i > 12) {
                    most = std::max(most, FPL_GetCrossTrackSegmentsExamined());
                    total += FPL_GetCrossTrackSegmentsExamined();
                    ++fixes;
                }
            }
            const double mean = static_cast<double>(total) / fixes;
            EXPECT_LE(mean, 7.0);
            EXPECT_LE(most, 40);
            std::printf("[ figure ] wavy line of %4d points, %+.1f m off: %.1f segments a fix, %d at most\n", points,
                        offset, mean, most);
        }
    }
}

// Abeam the first point of a tight bend (radius 15 m, sampled every 4 m,
// after a straight run north) and 13.5 m inside it, the vehicle is 13.5 m
// from both the run and the bend; the chord into the bend, 13.38 m away,
// lies inside the bend's curve. Inside the bend its own distance counts.
// Where the run meets the bend the points do not tell where the bend
// begins: the chords either side of its first point share its curvature,
// and up to a quarter of a chord's sagitta (3 cm here) is left there.
TEST_F(CrossTrack, InsideATightBendTheDistanceIsTheBendsNotItsChords)
{
    std::vector<ENUPoint> pts;
    for (int north = -48; north < 0; north += 4)
        pts.push_back({0.0, static_cast<double>(north), 0.0});
    const double r = 15.0;
    const int n = static_cast<int>(std::ceil(kFPLHalfPi * r / 4.0));
    for (int i = 0; i <= n; ++i) {
        const double a = kFPLHalfPi * i / n;
        pts.push_back({r - r * std::cos(a), r * std::sin(a), 0.0});
    }
    for (int east = 19; east < 80; east += 4)
        pts.push_back({static_cast<double>(east), r, 0.0});
    UseMainSwath(ePTRN_EQUIDISTANT_CURVES, pts);
    for (const double W : {10.0, 30.0}) {
        SCOPED_TRACE(testing::Message() << "W " << W);
        FPL_SetImplementGeometry(W, 0, 0, 0);
        FPL_ResetGuidanceState();
        FPL_SetCurrentSwath({0, eSwathMain});
        // Up the inside of the run, a fix a metre, to abeam the bend's start.
        FPL_GuidanceInfo g{};
        for (double north = -40.0; north <= 0.0; north += 1.0)
            g = Step(13.5, north, 0.0, 8.0);
        EXPECT_NEAR(g.XTE, 13.5, 0.025);
        EXPECT_LT(SignedPolylineDistance(pts, {13.5, 0.0, 0.0}), 13.39) << "the chord is nearer than the bend";
        std::printf("[ figure ] W %.0f m: abeam the bend's first point %.3f m (the chord: %.3f m)\n", W, g.XTE,
                    SignedPolylineDistance(pts, {13.5, 0.0, 0.0}));
        // Round the bend 13.5 m inside it (1.5 m from its centre), where
        // the chords lie up to 13 cm nearer: the bend's own distance, but
        // on the chords at its ends.
        for (int k = 1; k < 8; ++k) {
            const double a = kFPLHalfPi * k / 8.0;
            g = Step(r - 1.5 * std::cos(a), 1.5 * std::sin(a), a, 8.0);
            EXPECT_NEAR(g.XTE, 13.5, k == 1 || k == 7 ? 0.035 : 0.001) << "at " << k << " eighths of the bend";
        }
    }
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
