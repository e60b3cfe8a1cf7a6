// Centre pivot pattern: the arc test of the recording, the loop-start
// proximity, the pivot definition from marked points or a fitted circle,
// and the rings around the centre.
#include "GuidanceFixtures.h"

#include "libs/fpl/patterns/FPLPivotArc.h"
#include "libs/fpl/patterns/FPLPivotFit.h"
#include "libs/fpl/patterns/FPLPivotRings.h"
#include "libs/fpl/guidance/FPLSwathSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace fpltest;

namespace {

// Swath width in metres that SetUp gives the library. Many expected values are multiples of it, so
// a change here means recalculating the literal radii in the ring tests.
constexpr double kW = 10.0;

// n points on an arc of radius r around c, from heading a0 sweeping `sweep`
// radians (positive clockwise), evenly spaced.
std::vector<ENUPoint> Arc(ENUPoint c, double r, double a0, double sweep, int n)
{
    // Headings are measured clockwise from north, so east takes the sine and north the cosine.
    // Both ends are included because the step is sweep / (n - 1), which needs n of at least 2; a
    // sweep of a full turn puts the last point back on the first.
    std::vector<ENUPoint> pts;
    for (int i = 0; i < n; ++i) {
        const double a = a0 + sweep * i / (n - 1);
        pts.push_back({c.east + r * std::sin(a), c.north + r * std::cos(a), 0.0});
    }
    return pts;
}

// Writes straight into the library's buffer instead of going through FPL_RecordPathPoint, so no
// point is refused or thinned and the tests know exactly what is recorded. Points beyond
// kFPLRecordedPathSize are dropped.
void SetRecording(const std::vector<ENUPoint>& pts)
{
    FPL_ClearRecordedPath();
    const size_t n = std::min(pts.size(), static_cast<size_t>(kFPLRecordedPathSize));
    for (size_t i = 0; i < n; ++i)
        _fpl_RecordedPath[i] = pts[i];
    // Set after the copy because the clearing above empties the recording; the count tells the
    // library how many entries to read.
    _fpl_Field.RecordedPointCount = static_cast<int16_t>(n);
}

// The library keeps its state in globals, so each test starts from FPL_Init with the pivot
// pattern, a 10 m swath and an empty recording. TearDown also removes the generation callback, so
// that one set by a test can't be called during a later one.
class PivotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_Init();
        FPL_SetPattern(ePTRN_PIVOT_ACB_AUTO);
        FPL_SetImplementGeometry(kW, 0.0, 0.0, 0.0);
        FPL_ClearRecordedPath();
        FPL_ResetHeadlandFlags(0);
        // With both radii passed as -1, the proximity test below runs on an inner radius of 20 m
        // and an outer one of 50 m.
        FPL_SetProximityRadii(-1.0, -1.0);
    }
    void TearDown() override
    {
        FPL_SetGenerationCallback(nullptr);
        FPL_ClearRecordedPath();
    }
};

// ---------------------------------------------------------------------------
// Arc test of the recording

struct ArcCase
{
    const char* what;
    std::vector<ENUPoint> points;
    int16_t expected;
    bool raisesChanged;
};

// The result is 1 for a usable pivot arc, -1 for an arc of too small a radius, -2 for more than a
// full turn and 0 when nothing can be said. Only 1 and -1 raise the headland-changed flag. With W
// = 10 m the gentle arc is 200 * 0.09 = 18 m long, under the 2W limit of 20 m, while the long pass
// covers 400 * 0.6 = 240 m.
TEST_F(PivotTest, ClassifiesRecordedShapes)
{
    const ENUPoint c = {500.0, -200.0, 0.0};
    std::vector<ENUPoint> paused = Arc(c, 5 * kW, 0.3, kFPLPi, 40);
    // The vehicle stood still twice: repeated points must not upset the turn sum.
    paused.insert(paused.begin() + 10, 3, paused[10]);
    paused.insert(paused.begin(), 5, paused[0]);
    const ArcCase cases[] = {
        {"straight 16 points", Line({0, 0, 0}, 0.7, 5.0, 16), 0, false},
        {"too short to decide", Line({0, 0, 0}, 0.7, 5.0, 15), 0, false},
        {"one and a quarter turns", Arc(c, 100.0, 0.0, 1.25 * kFPLTwoPi, 200), -2, false},
        {"half circle radius 3W", Arc(c, 3 * kW, 1.0, kFPLPi, 40), -1, true},
        {"half circle radius 5W", Arc(c, 5 * kW, 1.0, kFPLPi, 40), 1, true},
        {"anticlockwise half circle radius 5W", Arc(c, 5 * kW, 1.0, -kFPLPi, 40), 1, true},
        {"gentle arc not longer than 2W", Arc(c, 200.0, 0.0, 0.09, 20), 0, false},
        {"gentle long pivot pass", Arc(c, 400.0, 2.0, 0.6, 300), 1, true},
        {"half circle with pauses", paused, 1, true},
    };
    for (const ArcCase& k : cases) {
        SCOPED_TRACE(k.what);
        // The flag is a global that stays raised, so it is lowered before each case; otherwise the
        // first case that raises it would spoil those expecting false.
        FPL_SetHeadlandChanged(false);
        SetRecording(k.points);
        EXPECT_EQ(FPL_ClassifyPivotArc(), k.expected);
        EXPECT_EQ(FPL_GetHeadlandChanged(), k.raisesChanged);
    }
}

// ---------------------------------------------------------------------------
// Loop-start proximity

TEST_F(PivotTest, LoopStartProximityUsesHysteresis)
{
    const ENUPoint start = {100.0, 100.0, 0.0};
    // The steps below are distances east of this point, so east 140 means 40 m away. That lies
    // between the two radii, where the answer depends on which side the vehicle came from.
    FPL_SetProximityPoint(&start);
    struct Step
    {
        double east;
        bool away;
        bool changed;
        unsigned char returned;
    };
    // Inner radius 20 m, outer 50 m.
    const Step steps[] = {
        {100.0, false, false, 0}, // at the start
        {140.0, false, false, 0}, // between the radii while inside: still inside
        {160.0, true, true, 0},   // beyond the outer radius: away
        {170.0, true, false, 0},  // further away: nothing new
        {130.0, true, false, 0},  // between the radii while outside: still away
        {110.0, false, true, 1},  // within the inner radius: back
        {115.0, false, false, 0}, // still near: nothing new
        {160.0, true, true, 0},   // a second lap leaves again
    };
    // The steps form one drive: the inside or outside state carries over from one to the next, so
    // their order matters. Only the changed flag is lowered in between.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.east);
        FPL_SetHeadlandChanged(false);
        FPL_VehicleFix f = Fix(s.east, 100.0, 0.0, 5.0);
        EXPECT_EQ(FPL_UpdateLoopStartProximity(&f), s.away);
        EXPECT_EQ(FPL_GetHeadlandChanged(), s.changed);
        // A return reads as 1 once. The step at 110 m gives 1, and the next one at 115 m gives 0
        // again although the vehicle is still near.
        EXPECT_EQ(FPL_TakeLoopReturned(), s.returned);
    }
}

// SetUp leaves no start point. A fix over 1400 m from the origin would otherwise count as away, so
// false here shows that the missing point is noticed before a distance is used.
TEST_F(PivotTest, LoopStartProximityDoesNothingWithoutAStartPoint)
{
    FPL_VehicleFix far = Fix(1000.0, 1000.0, 0.0, 5.0);
    EXPECT_FALSE(FPL_UpdateLoopStartProximity(&far));
    EXPECT_FALSE(FPL_GetHeadlandChanged());
    EXPECT_FALSE(FPL_UpdateLoopStartProximity(nullptr));
    // The recording of the headland patterns reaches the update.
    EXPECT_EQ(_fpl_ProximityWatch, &FPL_UpdateLoopStartProximity);
}

// ---------------------------------------------------------------------------
// Generation callback

std::vector<int32_t> g_generationCounts;
// The callback is a plain function pointer without a context argument, so the counts are collected
// in a global, which the test clears first.
void CountGeneration(int32_t n)
{
    g_generationCounts.push_back(n);
}

// Only the 216 sent while the callback is installed may arrive; the 5 before and the 7 after must
// go nowhere without calling a null pointer.
TEST_F(PivotTest, GenerationCallbackIsCalledOnlyWhenSet)
{
    g_generationCounts.clear();
    FPL_NotifyGeneration(5);
    FPL_SetGenerationCallback(&CountGeneration);
    FPL_NotifyGeneration(216);
    FPL_SetGenerationCallback(nullptr);
    FPL_NotifyGeneration(7);
    EXPECT_EQ(g_generationCounts, std::vector<int32_t>{216});
}

// ---------------------------------------------------------------------------
// Circle fit

ENUPoint OnCircle(ENUPoint c, double r, double heading)
{
    return {c.east + r * std::sin(heading), c.north + r * std::cos(heading), 0.0};
}

double HeadingFrom(ENUPoint c, ENUPoint p)
{
    // East comes first in atan2, which turns the usual angle from the x axis into a heading
    // clockwise from north. Negative results are moved up by a turn: a point due west gives -pi/2
    // and is returned as 3 pi/2.
    double h = std::atan2(p.east - c.east, p.north - c.north);
    return h < 0 ? h + kFPLTwoPi : h;
}

// Difference of two headings brought into -pi..pi.
double AngleDiff(double a, double b)
{
    // fmod keeps the sign of its first argument and stays within one turn, so a single correction
    // below is enough. For 0.1 and 6.2 the raw difference of -6.1 becomes about 0.18, so headings
    // on either side of north compare as close.
    double d = std::fmod(a - b, kFPLTwoPi);
    if (d > kFPLPi)
        d -= kFPLTwoPi;
    if (d < -kFPLPi)
        d += kFPLTwoPi;
    return d;
}

struct FitCase
{
    const char* what;
    ENUPoint centre;
    double radius;
    double sweep; // radians of arc covered by the points
    int count;
    double sigma; // metres of noise on east and north
};

// The tolerance is worked out for each case from its noise, point count and sweep, so a new row
// needs no hand-tuned limit. Four points are the fewest that give a fit; the degenerate cases
// below show three being refused.
TEST_F(PivotTest, FitRecoversTheGeneratingCircle)
{
    const FitCase cases[] = {
        {"full circle, 2600 noisy points", {3000.0, -1500.0, 0.0}, 400.0, kFPLTwoPi, 2600, 0.3},
        {"half circle", {-200.0, 800.0, 0.0}, 250.0, kFPLPi, 500, 0.2},
        {"quarter arc", {50.0, 50.0, 0.0}, 600.0, kFPLHalfPi, 300, 0.1},
        {"large pivot, short arc", {0.0, 0.0, 0.0}, 1500.0, 0.6, 800, 0.05},
        {"four exact points", {10.0, 20.0, 0.0}, 100.0, 1.5 * kFPLPi, 4, 0.0},
    };
    // A fixed seed repeats the same noise on every run with a given standard library. The language
    // standard fixes the output of mt19937 but not the method of normal_distribution, so the drawn
    // values can differ between libraries.
    std::mt19937 rng(20261219);
    for (const FitCase& k : cases) {
        SCOPED_TRACE(k.what);
        // normal_distribution requires a standard deviation above zero. The 1.0 only satisfies
        // that for the exact case, which never draws from it.
        std::normal_distribution<double> noise(0.0, k.sigma > 0 ? k.sigma : 1.0);
        std::vector<ENUPoint> pts = Arc(k.centre, k.radius, 0.4, k.sweep, k.count);
        if (k.sigma > 0)
            for (ENUPoint& p : pts) {
                p.east += noise(rng);
                p.north += noise(rng);
            }
        SetRecording(pts);
        // The centre and radius are globals, so the result of the previous case is wiped before
        // the next fit.
        FPL_ResetPivot();
        ASSERT_TRUE(FPL_FitPivotCircle());
        // Full-circle least squares: centre and radius scatter about
        // sigma / sqrt(n) each. A partial arc pins the circle down less,
        // roughly by (full turn / sweep)^2; five standard deviations of that,
        // plus a floor for rounding of the exact cases.
        const double arcFactor = std::pow(kFPLTwoPi / k.sweep, 2.0);
        // For the quarter arc this is 5 * 0.1 / sqrt(300) * 16, about 0.46 m; for the full circle
        // with 2600 points it is about 0.03 m.
        const double tol = 5.0 * k.sigma / std::sqrt(static_cast<double>(k.count)) * arcFactor + 1e-6;
        const ENUPoint c = FPL_GetPivotCentre();
        EXPECT_NEAR(c.east, k.centre.east, tol);
        EXPECT_NEAR(c.north, k.centre.north, tol);
        EXPECT_NEAR(FPL_GetPivotRadius(), k.radius, tol);
    }
}

// A refused fit must return false and leave the centre null, because a centre that is set counts
// as a known pivot for the later steps. The rows cover too few points, points that fix no single
// circle, radii outside the permitted range and a missing swath width.
TEST_F(PivotTest, FitFailsCleanlyOnDegenerateRecordings)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<ENUPoint> noisyLine = Line({100, 100, 0}, 1.1, 2.0, 300);
    for (ENUPoint& p : noisyLine) {
        p.east += noise(rng);
        p.north += noise(rng);
    }
    struct Degenerate
    {
        const char* what;
        std::vector<ENUPoint> points;
        double width;
    };
    const Degenerate cases[] = {
        {"three points", Arc({0, 0, 0}, 100.0, 0.0, 2.0, 3), kW},
        {"no points", {}, kW},
        {"collinear points", Line({0, 0, 0}, 0.3, 3.0, 100), kW},
        {"collinear points with noise", noisyLine, kW},
        {"one spot repeated", std::vector<ENUPoint>(50, ENUPoint{12.0, 34.0, 0.0}), kW},
        {"two spots repeated",
         [] {
             // However often they are repeated, two distinct spots lie on infinitely many circles,
             // so a check on the number of points alone would let this recording through.
             std::vector<ENUPoint> v(30, ENUPoint{0.0, 0.0, 0.0});
             v.insert(v.end(), 30, ENUPoint{50.0, 0.0, 0.0});
             return v;
         }(),
         kW},
        {"circle smaller than a swath", Arc({0, 0, 0}, 4.0, 0.0, kFPLTwoPi, 60), kW},
        {"circle above a mile", Arc({0, 0, 0}, 3000.0, 0.0, 1.0, 60), kW},
        {"no swath width", Arc({0, 0, 0}, 100.0, 0.0, kFPLPi, 60), 0.0},
    };
    for (const Degenerate& k : cases) {
        SCOPED_TRACE(k.what);
        // Written directly to the field so that each row has its own width, including the zero of
        // the last one.
        _fpl_Field.SwathWidth = k.width;
        SetRecording(k.points);
        FPL_ResetPivot();
        EXPECT_FALSE(FPL_FitPivotCircle());
        EXPECT_TRUE(FPL_PointIsNull(&_fpl_Pivot.Centre));
        const double r = FPL_GetPivotRadius();
        EXPECT_FALSE(std::isnan(r));
        // The radius of a refused fit may stay behind, but only as null or as a value outside the
        // accepted range. The 1e-9 keeps the lower bound above zero for the row without a swath
        // width, where a leftover 100 m would fail.
        EXPECT_TRUE(FPL_IsNull(r) || r > kFPLPivotMaxRadius || r < std::max(k.width, 1e-9));
    }
}

// ---------------------------------------------------------------------------
// Pivot definition

class PivotDefinitionTest : public PivotTest
{
protected:
    const ENUPoint C = {400.0, 300.0, 0.0};
    static constexpr double R = 200.0;

    bool MarkA(ENUPoint p)
    {
        FPL_VehicleFix f = Fix(p.east, p.north, 0.0, 5.0);
        return FPL_SetPointA(&f);
    }
    // Marking B is what sets off the pivot definition, so the recording, the marked centre and A
    // must be in place before this call. It returns false when no pivot can be made of them.
    bool MarkB(ENUPoint p)
    {
        FPL_VehicleFix f = Fix(p.east, p.north, 0.0, 5.0);
        return FPL_SetPointB(&f);
    }
    bool MarkPivotPoint(ENUPoint p)
    {
        FPL_VehicleFix f = Fix(p.east, p.north, 0.0, 5.0);
        return FPL_AddPivotPoint(&f);
    }
};

// With no marked centre, the circle is fitted to the recording. The sweep from 0.5 to 2.6 is
// widened by atan(10 / 200), about 0.05, at each end, giving a wedge from about 0.45 to 2.65.
TEST_F(PivotDefinitionTest, ClockwiseRecordingBetweenAAndBMakesAWedge)
{
    const double hA = 0.5;
    const double hB = 2.6;
    SetRecording(Arc(C, R, hA, hB - hA, 120));
    ASSERT_TRUE(MarkA(OnCircle(C, R, hA)));
    ASSERT_TRUE(MarkB(OnCircle(C, R, hB))); // defines the pivot through the installed hook
    EXPECT_TRUE(FPL_IsPatternDefined());
    const ENUPoint c = FPL_GetPivotCentre();
    EXPECT_NEAR(c.east, C.east, 1e-6);
    EXPECT_NEAR(c.north, C.north, 1e-6);
    EXPECT_NEAR(FPL_GetPivotRadius(), R, 1e-6);
    EXPECT_TRUE(FPL_GetPivotClockwise());
    // The wedge reaches one swath width beyond A and B along the arc.
    const double widen = std::atan(kW / R);
    EXPECT_NEAR(AngleDiff(_fpl_Pivot.StartHeading, hA - widen), 0.0, 1e-9);
    EXPECT_NEAR(AngleDiff(_fpl_Pivot.EndHeading, hB + widen), 0.0, 1e-9);
    EXPECT_GT(_fpl_Pivot.EndHeading, _fpl_Pivot.StartHeading);
    EXPECT_NEAR(AngleDiff(FPL_GetABHeading(), (hA + hB) / 2.0), 0.0, 1e-9);
    // Rings down to the smallest radius the sweep allows.
    const double minRing = 2.0 * kW / std::min(2.0, hB - hA + 2 * widen);
    // Here the widened sweep is about 2.2 and is capped at 2, so the smallest ring radius is 2 *
    // 10 / 2 = 10 m. InnerRadius is the inner edge of the first ring's swath, so half a width is
    // added to reach the ring itself; one more ring inwards would fall below the minimum.
    EXPECT_NEAR(_fpl_Pivot.MinRingRadius, minRing, 1e-9);
    EXPECT_GE(_fpl_Pivot.InnerRadius + kW / 2.0, minRing);
    EXPECT_LT(_fpl_Pivot.InnerRadius + kW / 2.0 - kW, minRing);
    // remainder rounds to the nearest multiple, so a tiny error on either side of it gives a value
    // near 0. fmod could give almost a whole width instead.
    EXPECT_NEAR(std::remainder(R - (_fpl_Pivot.InnerRadius + kW / 2.0), kW), 0.0, 1e-9);
    // Simple outline: start radius, centre, end radius.
    FPL_Swath* outline = FPL_GetBoundarySwath();
    ASSERT_EQ(outline->PointCount, 3);
    EXPECT_NEAR(FPL_Distance2D(FPL_AsPoint(&outline->pPoint[1]), &C), 0.0, 1e-9);
    EXPECT_NEAR(FPL_Distance2D(FPL_AsPoint(&outline->pPoint[2]), &C), R + 30.48, 1e-6);
    EXPECT_NEAR(AngleDiff(HeadingFrom(C, *FPL_AsPoint(&outline->pPoint[2])), _fpl_Pivot.EndHeading), 0.0, 1e-9);
    EXPECT_TRUE(_fpl_BoundaryOutlineSet);
}

// The stored wedge runs clockwise whichever way it was driven. Going from 2.6 back to 0.5, B
// therefore supplies the start and A the end, and the wedge is the same as for the clockwise
// recording; only the direction flag differs.
TEST_F(PivotDefinitionTest, AnticlockwiseRecordingSwapsTheWedge)
{
    const double hA = 2.6;
    const double hB = 0.5;
    SetRecording(Arc(C, R, hA, hB - hA, 120));
    ASSERT_TRUE(MarkA(OnCircle(C, R, hA)));
    ASSERT_TRUE(MarkB(OnCircle(C, R, hB)));
    EXPECT_FALSE(FPL_GetPivotClockwise());
    const double widen = std::atan(kW / R);
    EXPECT_NEAR(AngleDiff(_fpl_Pivot.StartHeading, hB - widen), 0.0, 1e-9);
    EXPECT_NEAR(AngleDiff(_fpl_Pivot.EndHeading, hA + widen), 0.0, 1e-9);
}

// Null start and end headings are how the library marks a full circle. The first row gets there by
// distance, as 10 m between A and B is less than the 12 m width; the second by its sweep, 0.85 of
// a turn. The outline then has two points instead of the wedge's three.
TEST_F(PivotDefinitionTest, CloseOrAlmostClosedEndsMakeAFullCircle)
{
    struct Case
    {
        const char* what;
        double hA;
        double hB;
        double width;
    };
    const Case cases[] = {
        {"A and B 10 m apart, W 12 m", 1.0, 1.0 + 10.0 / R, 12.0},
        {"sweep above 0.8 of a turn", 0.2, 0.2 + 0.85 * kFPLTwoPi, kW},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Selecting the pattern again drops the pivot, the marked points and the definition of the
        // previous case, so each row starts undefined.
        FPL_SetPattern(ePTRN_PIVOT_ACB_AUTO);
        FPL_SetImplementGeometry(k.width, 0.0, 0.0, 0.0);
        SetRecording(Arc(C, R, k.hA, k.hB - k.hA, 200));
        ASSERT_TRUE(MarkA(OnCircle(C, R, k.hA)));
        ASSERT_TRUE(MarkB(OnCircle(C, R, k.hB)));
        EXPECT_TRUE(FPL_IsNull(_fpl_Pivot.StartHeading));
        EXPECT_TRUE(FPL_IsNull(_fpl_Pivot.EndHeading));
        EXPECT_EQ(FPL_GetBoundarySwath()->PointCount, 2);
        EXPECT_NEAR(_fpl_Pivot.MinRingRadius, k.width, 1e-9); // sweep capped at 2 rad
    }
}

// With a marked centre no recording is needed: the radius is the mean of the distances to A and B,
// provided that they differ by no more than a swath width. With W = 12 m, 100 and 109 are accepted
// and give 104.5, while 100 and 113 are refused.
TEST_F(PivotDefinitionTest, MarkedCentreWithAAndBDistances)
{
    struct Case
    {
        double dB;
        bool accepted;
    };
    const Case cases[] = {{100.0, true}, {109.0, true}, {113.0, false}, {1700.0, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dB);
        FPL_SetPattern(ePTRN_PIVOT_ACB_AUTO);
        FPL_SetImplementGeometry(12.0, 0.0, 0.0, 0.0);
        ASSERT_TRUE(MarkPivotPoint(C));
        ASSERT_TRUE(MarkA(OnCircle(C, 100.0, 0.0)));
        EXPECT_EQ(MarkB(OnCircle(C, k.dB, 2.0)), k.accepted);
        EXPECT_EQ(FPL_IsPatternDefined(), k.accepted);
        if (k.accepted) {
            EXPECT_NEAR(FPL_GetPivotRadius(), (100.0 + k.dB) / 2.0, 1e-9);
        } else {
            // Refused: the pivot is back to its reset state and B is cleared.
            EXPECT_TRUE(FPL_PointIsNull(&_fpl_Pivot.Centre));
            EXPECT_TRUE(FPL_IsNull(FPL_GetPivotRadius()));
            EXPECT_FALSE(FPL_PointBIsSet());
        }
    }
}

TEST_F(PivotDefinitionTest, CentreFromMarkedPoints)
{
    // Two marked points at least W apart: their midpoint.
    ASSERT_TRUE(MarkPivotPoint({C.east - 8.0, C.north, 0.0}));
    ASSERT_TRUE(MarkPivotPoint({C.east + 8.0, C.north, 0.0}));
    // Refused points aren't counted, so the centre below is still the midpoint of the two distinct
    // marks, 16 m apart.
    EXPECT_FALSE(MarkPivotPoint({C.east + 8.0, C.north, 0.0})); // the same spot again
    ASSERT_TRUE(MarkA(OnCircle(C, R, 0.0)));
    ASSERT_TRUE(MarkB(OnCircle(C, R, 0.04)));
    EXPECT_NEAR(FPL_Distance2D(&_fpl_Pivot.Centre, &C), 0.0, 1e-9);

    // Two marked points closer than W: no centre, nothing defined, nothing reset.
    FPL_SetPattern(ePTRN_PIVOT_ACB_AUTO);
    ASSERT_TRUE(MarkPivotPoint({C.east - 2.0, C.north, 0.0}));
    ASSERT_TRUE(MarkPivotPoint({C.east + 2.0, C.north, 0.0}));
    ASSERT_TRUE(MarkA(OnCircle(C, R, 0.0)));
    EXPECT_FALSE(MarkB(OnCircle(C, R, 0.04)));
    EXPECT_FALSE(FPL_IsPatternDefined());
    // The refused B doesn't discard the marked points, unlike the refusal for unequal distances
    // above, which resets the pivot.
    EXPECT_EQ(_fpl_Pivot.MarkedCount, 2);

    // At most nine marked points.
    FPL_SetPattern(ePTRN_PIVOT_ACB_AUTO);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(MarkPivotPoint({C.east + 5.0 * i, C.north, 0.0}));
    // This tenth point lies 60 m from the nearest mark, so it is refused for the count and not for
    // being too close.
    EXPECT_FALSE(MarkPivotPoint({C.east + 100.0, C.north, 0.0}));
}

// With the centre known in advance, the circle isn't fitted and the direction isn't taken from the
// recording: this one runs anticlockwise, yet the flag stays clockwise.
TEST_F(PivotDefinitionTest, PresetCentreKeepsTheDirection)
{
    _fpl_Pivot.Centre = C;
    SetRecording(Arc(C, R, 2.6, -2.1, 120)); // anticlockwise
    ASSERT_TRUE(MarkA(OnCircle(C, R, 2.6)));
    ASSERT_TRUE(MarkB(OnCircle(C, R, 0.5)));
    EXPECT_TRUE(FPL_GetPivotClockwise());
}

// Without A and B the recording alone can define the pivot, and the pattern heading comes from its
// first point at 1.0 instead of from the middle of the wedge. A straight recording fits no circle,
// so the pattern stays undefined.
TEST_F(PivotDefinitionTest, RecordingWithoutAAndB)
{
    SetRecording(Arc(C, R, 1.0, 1.2, 150));
    EXPECT_TRUE(FPL_MakePivotGuidance());
    EXPECT_NEAR(FPL_Distance2D(&_fpl_Pivot.Centre, &C), 0.0, 1e-6);
    EXPECT_NEAR(AngleDiff(FPL_GetABHeading(), 1.0), 0.0, 1e-6); // starts at the first recorded point
    EXPECT_TRUE(FPL_MakePivotGuidance()); // already defined: unchanged

    FPL_SetPattern(ePTRN_PIVOT_ACB_AUTO);
    SetRecording(Line({0, 0, 0}, 0.3, 3.0, 100));
    EXPECT_FALSE(FPL_MakePivotGuidance());
    EXPECT_FALSE(FPL_IsPatternDefined());
}

// ---------------------------------------------------------------------------
// Rings

class PivotRingTest : public PivotDefinitionTest
{
protected:
    // Full circle of radius 100 m around C, W = 10 m: rings at 10, 20, ... m.
    void DefineFullCircle()
    {
        // A and B are 0.05 rad apart, 5 m at this radius and less than W, which makes the full
        // circle. The midpoint heading of 0.325 is where the rings begin.
        ASSERT_TRUE(MarkPivotPoint(C));
        ASSERT_TRUE(MarkA(OnCircle(C, 100.0, 0.3)));
        ASSERT_TRUE(MarkB(OnCircle(C, 100.0, 0.35)));
        ASSERT_TRUE(FPL_IsPatternDefined());
    }
    // Fetches the ring through the general swath access, while FPL_GeneratePivotRing is called
    // directly where the tests check its own limits.
    FPL_Swath* Ring(int16_t n) { return FPL_GetSwath({n, eSwathCurvedMain}); }
};

TEST_F(PivotRingTest, RingsLieOnTheirCircles)
{
    DefineFullCircle();
    // Half a swath inside the first ring at 10 m.
    EXPECT_NEAR(FPL_GetPivotInnerRadius(), 5.0, 1e-9);
    struct Case
    {
        int16_t n;
        double radius;
        int points;
    };
    // Points per turn: at least 72, else whole part of 7.22 sqrt(r) + 1.
    const Case cases[] = {{1, 10.0, 73}, {5, 50.0, 73}, {10, 100.0, 74}, {100, 1000.0, 230}, {1023, 10230.0, 732}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.n);
        FPL_Swath* s = Ring(k.n);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->PointCount, k.points);
        // A closed ring repeats its first point, so the count is one more than the number of
        // steps. At 100 m, 7.22 * 10 + 1 = 73.2 gives 73 steps and 74 points; at 10 m the minimum
        // of 72 applies and gives 73.
        const double step = kFPLTwoPi / (k.points - 1);
        for (int i = 0; i < s->PointCount; ++i) {
            const ENUPoint p = *FPL_AsPoint(&s->pPoint[i]);
            EXPECT_NEAR(FPL_Distance2D(&p, &C), k.radius, 1e-6);
            // A full circle starts at the heading of the midpoint of A and B.
            EXPECT_NEAR(AngleDiff(HeadingFrom(C, p), 0.325 + i * step), 0.0, 1e-9);
        }
    }
    // Numbers below 1 give the innermost ring.
    FPL_Swath* low = FPL_GeneratePivotRing(-5);
    ASSERT_NE(low, nullptr);
    EXPECT_NEAR(FPL_Distance2D(FPL_AsPoint(&low->pPoint[0]), &C), 10.0, 1e-9);
    // Ring numbers end at 1023. Larger ones give null from both entry points, unlike numbers below
    // 1, which are raised to the innermost ring.
    EXPECT_EQ(Ring(1024), nullptr);
    EXPECT_EQ(FPL_GeneratePivotRing(1024), nullptr);
    // Outside the pivot pattern there are no rings.
    FPL_SetPattern(ePTRN_PARALLEL_AB);
    EXPECT_EQ(FPL_GeneratePivotRing(3), nullptr);
}

// The choice changes halfway between two rings, at 15 m for the first pair, so 14.9 gives ring 1
// and 15.1 ring 2. Numbers are held within 1 to 1024: the centre itself gives 1, and 20000 m gives
// 1024 instead of 2000. That top number can be selected, though no ring is generated for it.
TEST_F(PivotRingTest, SelectsTheNearestRing)
{
    DefineFullCircle();
    struct Case
    {
        double distance;
        int16_t ring;
    };
    const Case cases[] = {{0.0, 1}, {3.0, 1}, {14.9, 1}, {15.1, 2}, {54.0, 5}, {56.0, 6}, {100.0, 10}, {20000.0, 1024}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.distance);
        const ENUPoint p = OnCircle(C, k.distance, 4.0);
        const FPL_SwathId id = FPL_SelectPivotRing(&p);
        EXPECT_EQ(id.number, k.ring);
        EXPECT_EQ(id.kind, eSwathCurvedMain);
        EXPECT_NEAR(FPL_GetPivotRingRadius(), 10.0 * k.ring, 1e-9);
        // The library's swath selection asks the same question.
        FPL_SwathId viaSelection = kFPLNullSwathId;
        ASSERT_NE(_fpl_SelectPivotSwathHook, nullptr);
        _fpl_SelectPivotSwathHook(&viaSelection, &p);
        EXPECT_TRUE(FPL_SwathIdsEqual(viaSelection, id));
    }
    // Without a pivot there is no centre to measure from, so the selection returns the null id and
    // not ring 1.
    FPL_ResetPivot();
    const ENUPoint p = C;
    EXPECT_TRUE(FPL_SwathIdsEqual(FPL_SelectPivotRing(&p), kFPLNullSwathId));
}

TEST_F(PivotRingTest, WedgeRingsStopShortOfTheRadii)
{
    SetRecording(Arc(C, R, 0.5, 2.1, 120));
    ASSERT_TRUE(MarkA(OnCircle(C, R, 0.5)));
    ASSERT_TRUE(MarkB(OnCircle(C, R, 2.6)));
    const double first = _fpl_Pivot.InnerRadius + kW / 2.0;
    for (int16_t n : {int16_t(1), int16_t(4), int16_t(12)}) {
        SCOPED_TRACE(n);
        const double r = first + (n - 1) * kW;
        FPL_Swath* s = Ring(n);
        ASSERT_NE(s, nullptr);
        // Each end is pulled in by the angle whose tangent is 6.096 / r, so the shift in heading
        // shrinks as the ring grows. At r = 10 m it is about 0.55 rad, and the end lies 6.096 *
        // cos(0.55), about 5.2 m, from the wedge's radius.
        const double eps = std::atan(6.096 / r);
        const ENUPoint p0 = *FPL_AsPoint(&s->pPoint[0]);
        const ENUPoint pn = *FPL_AsPoint(&s->pPoint[s->PointCount - 1]);
        EXPECT_NEAR(AngleDiff(HeadingFrom(C, p0), _fpl_Pivot.StartHeading + eps), 0.0, 1e-9);
        EXPECT_NEAR(AngleDiff(HeadingFrom(C, pn), _fpl_Pivot.EndHeading - eps), 0.0, 1e-9);
        // Distance of the ends from the wedge's radii, measured along the ring's chord.
        EXPECT_NEAR(r * std::sin(AngleDiff(HeadingFrom(C, p0), _fpl_Pivot.StartHeading)), 6.096 * std::cos(eps), 1e-6);
        for (int i = 0; i < s->PointCount; ++i)
            EXPECT_NEAR(FPL_Distance2D(FPL_AsPoint(&s->pPoint[i]), &C), r, 1e-6);
    }
}

// A refused value must leave the radii as they were: the inner one stays at zero or above and
// below the outer one, and the outer one stays within a mile. Equality of the two is refused as
// well.
TEST_F(PivotRingTest, RadiusSettersGuardTheirRanges)
{
    DefineFullCircle();
    EXPECT_FALSE(FPL_SetPivotOuterRadius(1609.35));
    EXPECT_FALSE(FPL_SetPivotOuterRadius(FPL_GetPivotInnerRadius()));
    EXPECT_FALSE(FPL_SetPivotOuterRadius(kW));
    EXPECT_FALSE(FPL_SetPivotInnerRadius(-1.0));
    EXPECT_FALSE(FPL_SetPivotInnerRadius(_fpl_Pivot.OuterRadius));
    EXPECT_TRUE(FPL_SetPivotInnerRadius(7.0));
    EXPECT_NEAR(FPL_GetPivotInnerRadius(), 7.0, 1e-12);

    // A new radius regenerates the rings: 105 m gives rings at 15, 25, ... 105 m.
    ASSERT_NE(Ring(1), nullptr);
    // A ring has just been fetched, so finding ring 1 at 15 m afterwards shows that the earlier
    // points aren't handed out again. Counting inwards from 105 m in steps of 10, the next ring
    // would be at 5 m, below the minimum of 10.
    EXPECT_TRUE(FPL_SetPivotRadius(105.0));
    FPL_Swath* s = Ring(1);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(FPL_Distance2D(FPL_AsPoint(&s->pPoint[0]), &C), 15.0, 1e-9);
    s = Ring(10);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(FPL_Distance2D(FPL_AsPoint(&s->pPoint[0]), &C), 105.0, 1e-9);
}

TEST_F(PivotRingTest, NoPivotNoRingsNoOutline)
{
    // Nothing defined: no ring, no ring selection, and an outer radius
    // leaves the boundary empty instead of writing points at a null radius.
    EXPECT_EQ(FPL_GeneratePivotRing(3), nullptr);
    // Succeeds even without a centre, so the return value alone doesn't tell the caller that an
    // outline exists.
    EXPECT_TRUE(FPL_SetPivotOuterRadius(100.0));
    EXPECT_EQ(FPL_GetBoundarySwath()->PointCount, 0);
    EXPECT_FALSE(_fpl_BoundaryOutlineSet);
    EXPECT_EQ(FPL_GeneratePivotRing(3), nullptr);
    // Without a swath width the radius cannot be turned into rings.
    FPL_SetImplementGeometry(-1.0, 0.0, 0.0, 0.0);
    EXPECT_FALSE(FPL_SetPivotRadius(100.0));
}

// The outermost ring runs half a swath inside the outer radius, hence 195 m for 200 m.
TEST_F(PivotRingTest, OuterRadiusWritesTheOutline)
{
    DefineFullCircle();
    ASSERT_TRUE(FPL_SetPivotOuterRadius(200.0));
    EXPECT_NEAR(FPL_GetPivotRadius(), 195.0, 1e-9);
    FPL_Swath* b = FPL_GetBoundarySwath();
    const int N = static_cast<int>(7.22 * std::sqrt(200.0) + 1.0); // 103
    // Index 1 is the centre and the arc starts at index 2. Its 103 steps need 104 points, 106 in
    // all.
    ASSERT_EQ(b->PointCount, 2 + N + 1);
    EXPECT_NEAR(FPL_Distance2D(FPL_AsPoint(&b->pPoint[1]), &C), 0.0, 1e-9);
    for (int i = 2; i < b->PointCount; ++i)
        EXPECT_NEAR(FPL_Distance2D(FPL_AsPoint(&b->pPoint[i]), &C), 200.0, 1e-6);
}

// The outline goes from the start radius to the centre, out to the end radius, and then back along
// the arc.
TEST_F(PivotRingTest, WedgeOutlineClosesOnItself)
{
    SetRecording(Arc(C, R, 0.5, 2.1, 120));
    ASSERT_TRUE(MarkA(OnCircle(C, R, 0.5)));
    ASSERT_TRUE(MarkB(OnCircle(C, R, 2.6)));
    ASSERT_TRUE(FPL_SetPivotOuterRadius(300.0));
    FPL_Swath* b = FPL_GetBoundarySwath();
    ASSERT_GT(b->PointCount, 5);
    const ENUPoint start = *FPL_AsPoint(&b->pPoint[0]);
    const ENUPoint end = *FPL_AsPoint(&b->pPoint[2]);
    EXPECT_NEAR(AngleDiff(HeadingFrom(C, start), _fpl_Pivot.StartHeading), 0.0, 1e-9);
    EXPECT_NEAR(AngleDiff(HeadingFrom(C, end), _fpl_Pivot.EndHeading), 0.0, 1e-9);
    // The arc runs back from the end radius to the start radius: every step is short.
    double longest = 0.0;
    for (int i = 2; i + 1 < b->PointCount; ++i)
        longest = std::max(longest, FPL_Distance2D(FPL_AsPoint(&b->pPoint[i]), FPL_AsPoint(&b->pPoint[i + 1])));
    // The limit is one step of a circle with 72 steps, about 26 m here. An arc running the wrong
    // way would need a jump across the wedge of about 535 m and fail.
    EXPECT_LT(longest, 300.0 * kFPLTwoPi / 72.0);
    EXPECT_LT(FPL_Distance2D(FPL_AsPoint(&b->pPoint[b->PointCount - 1]), &start), 7.0);
}

} // namespace
