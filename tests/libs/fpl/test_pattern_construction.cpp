// Making a pattern when the driver completes it: the A-B line, headlands,
// field boundary, infill boundary and first curve, for each pattern kind,
// with the geometry checked against the driven input.
#include "GuidanceFixtures.h"

#include "libs/fpl/patterns/FPLPatternConstruction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace fpltest;

namespace {

constexpr double kW = 10.0;

// A 200 x 100 m field edge driven with a point every 5 m, not closed; the
// ring runs clockwise (north first along the west side) unless reversed.
std::vector<ENUPoint> FieldEdge(bool clockwise)
{
    const ENUPoint corners[] = {{0, 0, 0}, {0, 100, 0}, {200, 100, 0}, {200, 0, 0}, {0, 0, 0}};
    std::vector<ENUPoint> pts;
    for (int c = 0; c < 4; ++c) {
        const ENUPoint a = corners[c];
        const ENUPoint b = corners[c + 1];
        const double len = std::hypot(b.east - a.east, b.north - a.north);
        const int steps = static_cast<int>(len / 5.0);
        for (int i = 0; i < steps; ++i)
            pts.push_back({a.east + (b.east - a.east) * i / steps, a.north + (b.north - a.north) * i / steps, 0.0});
    }
    pts.push_back({2.0, 0.0, 0.0}); // stops short of the start: the ring is open
    if (!clockwise) {
        std::vector<ENUPoint> r(pts.rbegin(), pts.rend());
        return r;
    }
    return pts;
}

// The field's outline itself, to measure distances from.
std::vector<ENUPoint> Outline()
{
    return {{0, 0, 0}, {0, 100, 0}, {200, 100, 0}, {200, 0, 0}, {0, 0, 0}};
}

std::vector<ENUPoint> Closed(std::vector<ENUPoint> pts)
{
    pts.push_back(pts.front());
    return pts;
}

bool InsideRectangle(const FPL_SwathPoint& p)
{
    return p.east > 0.0 && p.east < 200.0 && p.north > 0.0 && p.north < 100.0;
}

void Record(const std::vector<ENUPoint>& pts)
{
    for (size_t i = 0; i < pts.size(); ++i)
        _fpl_RecordedPath[i] = pts[i];
    _fpl_Field.RecordedPointCount = static_cast<int16_t>(pts.size());
    double len = 0.0;
    for (size_t i = 1; i < pts.size(); ++i)
        len += std::hypot(pts[i].east - pts[i - 1].east, pts[i].north - pts[i - 1].north);
    _fpl_Field.RecordedLength = len;
}

// Every point of s lies at `distance` (within tol) from the polyline.
void ExpectAtDistance(const FPL_Swath& s, const std::vector<ENUPoint>& from, double distance, double tol,
                      const char* what)
{
    ASSERT_TRUE(s.pPoint) << what;
    ASSERT_GE(s.PointCount, 4) << what;
    for (int i = 0; i < s.PointCount; ++i) {
        const ENUPoint p = {s.pPoint[i].east, s.pPoint[i].north, 0.0};
        EXPECT_NEAR(PolylineDistance(from, p), distance, tol) << what << " point " << i << " (" << p.east << ", "
                                                             << p.north << ")";
    }
}

// Hooks of generators built elsewhere, recorded so that a test can see what
// construction handed them.
int g_contourCalls = 0;
int g_spiralCalls = 0;
int g_freeformCalls = 0;
short g_freeformSlot = -1;
int g_pivotCalls = 0;
bool g_pivotResult = true;

void ContourHook() { ++g_contourCalls; }
void SpiralHook() { ++g_spiralCalls; }
void FreeformHook(short slot)
{
    ++g_freeformCalls;
    g_freeformSlot = slot;
}
bool PivotHook()
{
    ++g_pivotCalls;
    return g_pivotResult;
}

class PatternConstructionTest : public GuidanceTest
{
public:
    void Use(unsigned pattern, int16_t headlands = 0)
    {
        FPL_SetPattern(pattern); // the trial patterns answer with a negative code
        ASSERT_EQ(_fpl_Field.Pattern, static_cast<int32_t>(pattern));
        FPL_SetImplementGeometry(kW, 0.0, 0.0, 0.0);
        FPL_SetNumberOfHeadlands(headlands);
    }

protected:
    void SetUp() override
    {
        GuidanceTest::SetUp();
        g_contourCalls = g_spiralCalls = g_freeformCalls = g_pivotCalls = 0;
        g_freeformSlot = -1;
        g_pivotResult = true;
        _fpl_RecordReductionCounter = 0;
    }
    void TearDown() override
    {
        FPL_SetPattern(ePTRN_PARALLEL_AB); // frees every swath for the leak check
        GuidanceTest::TearDown();
    }

    ScopedHook<decltype(_fpl_MakeContourSwathsHook)> contour_{_fpl_MakeContourSwathsHook, &ContourHook};
    ScopedHook<decltype(_fpl_MakeSpiralHook)> spiral_{_fpl_MakeSpiralHook, &SpiralHook};
    ScopedHook<decltype(_fpl_MakeFreeformFromRecordingHook)> freeform_{_fpl_MakeFreeformFromRecordingHook,
                                                                         &FreeformHook};
    ScopedHook<decltype(_fpl_DefinePivot)> pivot_{_fpl_DefinePivot, &PivotHook};
};

// ---------------------------------------------------------------------------
// Every pattern kind built from its input.

struct BuildCase
{
    const char* name;
    std::function<void(PatternConstructionTest&)> prepare; // selects the pattern and gives the input
    std::function<void()> check;                           // after a successful build
};

const std::vector<ENUPoint>& Curve()
{
    static const std::vector<ENUPoint> c = SCurve(60.0, 3.0);
    return c;
}

void CheckCurveIn(int slot)
{
    const FPL_Swath& s = _fpl_MainSwath[slot];
    ASSERT_TRUE(s.pPoint);
    ASSERT_EQ(s.PointCount, static_cast<int>(Curve().size()));
    for (int i = 0; i < s.PointCount; ++i) {
        EXPECT_DOUBLE_EQ(s.pPoint[i].east, Curve()[i].east);
        EXPECT_DOUBLE_EQ(s.pPoint[i].north, Curve()[i].north);
    }
    double len = 0.0;
    for (size_t i = 1; i < Curve().size(); ++i)
        len += std::hypot(Curve()[i].east - Curve()[i - 1].east, Curve()[i].north - Curve()[i - 1].north);
    EXPECT_NEAR(s.Length, len, 1e-6);
}

void CheckHeadlandsAndBoundary()
{
    const std::vector<ENUPoint> edge = Outline();
    const FPL_Swath& h1 = _fpl_HeadlandSwath[0];
    // Headland 1 follows the driven edge; the boundary lies half a swath
    // outside it.
    ExpectAtDistance(h1, edge, 0.0, 0.3, "headland 1");
    ExpectAtDistance(_fpl_BoundarySwath, edge, kW / 2.0, 0.3, "boundary");
    for (int i = 0; i < _fpl_BoundarySwath.PointCount; ++i)
        EXPECT_FALSE(InsideRectangle(_fpl_BoundarySwath.pPoint[i])) << "boundary point " << i;
    EXPECT_TRUE(FPL_PointsEqual(FPL_AsPoint(&h1.pPoint[0]), FPL_AsPoint(&h1.pPoint[h1.PointCount - 1])))
        << "headland 1 is a closed ring";

    // The infill boundary lies half a swath inside the innermost headland
    // (the third, two widths in): 2.5 widths inside the edge.
    ASSERT_NE(FPL_GetSwath({3, eSwathHeadland}), nullptr);
    FPL_Lock();
    FPL_MakeInfillBoundary();
    FPL_Unlock();
    ExpectAtDistance(_fpl_InfillBoundary, edge, 2.5 * kW, 0.5, "infill boundary");
    for (int i = 0; i < _fpl_InfillBoundary.PointCount; ++i)
        EXPECT_TRUE(InsideRectangle(_fpl_InfillBoundary.pPoint[i])) << "infill point " << i;
}

const BuildCase kBuildCases[] = {
    {"ParallelABFromAAndB",
     [](PatternConstructionTest& t) {
         t.Use(0);
         _fpl_Field.PointA = {10, 20, 0};
         _fpl_Field.PointB = {40, 60, 0};
         _fpl_Field.ABFlags = 3;
     },
     [] {
         const double h = std::atan2(30.0, 40.0);
         EXPECT_NEAR(_fpl_Field.ABHeading, h, 1e-12);
         EXPECT_NEAR(_fpl_Field.ABLength, 50.0, 1e-9);
         EXPECT_NEAR(_fpl_Field.CrossHeading, h + kFPLHalfPi, 1e-12);
         const FPL_Swath& s0 = _fpl_MainSwath[kFPLMainSwathIndexOfZero];
         ASSERT_EQ(s0.PointCount, 2);
         EXPECT_DOUBLE_EQ(s0.pPoint[0].east, 10.0);
         EXPECT_DOUBLE_EQ(s0.pPoint[1].north, 60.0);
         EXPECT_NEAR(s0.Length, 50.0, 1e-9);
         EXPECT_DOUBLE_EQ(_fpl_Field.ReferencePoint.east, 10.0);
         EXPECT_DOUBLE_EQ(_fpl_Field.ReferencePoint.north, 20.0);
         // The neighbour swath made from this line lies one width to its right.
         const FPL_Swath* s1 = FPL_GetSwath({1, eSwathMain});
         ASSERT_NE(s1, nullptr);
         for (int i = 0; i < 2; ++i)
             EXPECT_NEAR(RightOfLine({10, 20, 0}, h, {s1->pPoint[i].east, s1->pPoint[i].north, 0}), kW, 1e-6);
     }},
    {"ParallelABFromAAndHeadingAgainstVehicle",
     [](PatternConstructionTest& t) {
         t.Use(0);
         FPL_VehicleFix f = Fix(0, 0, 3.0, 8.0);
         FPL_SetVehicleFix(&f);
         _fpl_Field.PointA = {50, 50, 0};
         _fpl_Field.ABFlags = 1;
         _fpl_Field.ABHeading = 0.2;
         _fpl_Field.ABLength = 100.0;
     },
     [] {
         // The line is turned round to the way the vehicle drives: B lies
         // behind A seen along the given heading.
         EXPECT_NEAR(_fpl_Field.ABHeading, 0.2 + kFPLPi, 1e-12);
         const double along = (_fpl_Field.PointB.east - 50.0) * std::sin(0.2) + (_fpl_Field.PointB.north - 50.0) * std::cos(0.2);
         EXPECT_NEAR(along, -100.0, 1e-9);
         EXPECT_EQ(_fpl_Field.ABFlags, 3);
         EXPECT_FALSE(_fpl_Field.PatternReset);
         ASSERT_EQ(_fpl_MainSwath[kFPLMainSwathIndexOfZero].PointCount, 2);
     }},
    {"ParallelABFromAAndHeadingWithVehicle",
     [](PatternConstructionTest& t) {
         t.Use(0);
         FPL_VehicleFix f = Fix(0, 0, 0.5, 8.0);
         FPL_SetVehicleFix(&f);
         _fpl_Field.PointA = {50, 50, 0};
         _fpl_Field.ABFlags = 1;
         _fpl_Field.ABHeading = 0.2;
         _fpl_Field.ABLength = 100.0;
     },
     [] {
         EXPECT_NEAR(_fpl_Field.ABHeading, 0.2, 1e-12);
         EXPECT_NEAR(_fpl_Field.PointB.east, 50.0 + 100.0 * std::sin(0.2), 1e-9);
         EXPECT_NEAR(_fpl_Field.PointB.north, 50.0 + 100.0 * std::cos(0.2), 1e-9);
     }},
    {"AutoHeadlandClockwiseEdge",
     [](PatternConstructionTest& t) {
         t.Use(ePTRN_HEADLAND_AB_AUTO, 3);
         Record(FieldEdge(true));
     },
     [] { CheckHeadlandsAndBoundary(); }},
    {"AutoHeadlandAnticlockwiseEdge",
     [](PatternConstructionTest& t) {
         t.Use(ePTRN_HEADLAND_AB_AUTO, 3);
         Record(FieldEdge(false));
     },
     [] { CheckHeadlandsAndBoundary(); }},
    {"BoundedABTakesAFromTheEdge",
     [](PatternConstructionTest& t) {
         t.Use(1, 3);
         Record(FieldEdge(true));
     },
     [] {
         EXPECT_DOUBLE_EQ(_fpl_Field.PointA.east, 0.0);
         EXPECT_DOUBLE_EQ(_fpl_Field.PointA.north, 0.0);
         EXPECT_TRUE(FPL_PointIsNull(&_fpl_Field.PointB));
         EXPECT_EQ(_fpl_Field.ABFlags, 1);
         CheckHeadlandsAndBoundary();
     }},
    {"SpiralTakesBAsA",
     [](PatternConstructionTest& t) {
         t.Use(7, 3);
         Record(FieldEdge(true));
         _fpl_Field.PointB = {30, 30, 0};
     },
     [] {
         EXPECT_DOUBLE_EQ(_fpl_Field.PointA.east, 30.0);
         EXPECT_TRUE(FPL_PointIsNull(&_fpl_Field.PointB));
         EXPECT_EQ(_fpl_Field.ABFlags, 1);
         ExpectAtDistance(_fpl_HeadlandSwath[0], Outline(), 0.0, 0.3, "headland 1");
     }},
    {"EquidistantCurves",
     [](PatternConstructionTest& t) {
         t.Use(ePTRN_EQUIDISTANT_CURVES);
         Record(Curve());
     },
     [] {
         CheckCurveIn(kFPLMainSwathIndexOfZero);
         // The first neighbour is made with the curve, one width beside it
         // (its ends aside, where the offset runs on past the curve's end).
         const FPL_Swath& s1 = _fpl_MainSwath[kFPLMainSwathIndexOfZero + 1];
         ASSERT_TRUE(s1.pPoint);
         ASSERT_GT(s1.PointCount, 10);
         for (int i = 1; i + 1 < s1.PointCount; ++i)
             EXPECT_NEAR(PolylineDistance(Curve(), {s1.pPoint[i].east, s1.pPoint[i].north, 0}), kW, 0.3)
                 << "point " << i;
     }},
    {"SingleSpline",
     [](PatternConstructionTest& t) {
         t.Use(16);
         Record(Curve());
     },
     [] { CheckCurveIn(1); }},
    {"ContourCurves",
     [](PatternConstructionTest& t) {
         t.Use(5);
         Record(Curve());
     },
     [] {
         CheckCurveIn(1);
         EXPECT_EQ(g_contourCalls, 1);
     }},
    {"Pivot",
     [](PatternConstructionTest& t) {
         t.Use(ePTRN_PIVOT_ACB_AUTO);
         Record(Curve());
     },
     [] {
         CheckCurveIn(1);
         EXPECT_EQ(g_pivotCalls, 1);
     }},
    {"FreeForm",
     [](PatternConstructionTest& t) {
         t.Use(ePTRN_FREEFORM);
         Record(Curve());
     },
     [] {
         CheckCurveIn(1);
         EXPECT_EQ(g_freeformCalls, 1);
         EXPECT_EQ(g_freeformSlot, 1);
     }},
    {"AutoHeadlandContourFirstCurveAfterTheEdge",
     [](PatternConstructionTest& t) {
         t.Use(17, 2);
         Record(FieldEdge(true));
         ASSERT_TRUE(FPL_MakePattern()); // the field edge first
         ASSERT_EQ(g_contourCalls, 0);
         ASSERT_NE(FPL_GetSwath({2, eSwathHeadland}), nullptr);
         std::vector<ENUPoint> c = Curve();
         for (auto& p : c) {
             p.east += 40.0;
             p.north += 5.0;
         }
         Record(c);
     },
     [] {
         EXPECT_EQ(g_contourCalls, 1);
         ASSERT_TRUE(_fpl_MainSwath[1].pPoint);
         EXPECT_DOUBLE_EQ(_fpl_MainSwath[1].pPoint[0].east, 40.0);
         // The infill boundary came with the curve: 1.5 widths inside the edge.
         ExpectAtDistance(_fpl_InfillBoundary, Outline(), 1.5 * kW, 0.5, "infill boundary");
     }},
};

void PrintTo(const BuildCase& c, std::ostream* os)
{
    *os << c.name;
}

class PatternBuildTable : public PatternConstructionTest, public ::testing::WithParamInterface<BuildCase>
{
};

// The rings and the infill boundary are checked at their offset distances:
// the corner smoothing of the generated rings is off (the generators'
// turn radius is checked in test_smoothing).
TEST_P(PatternBuildTable, BuildsThePatternFromItsInput)
{
    FPL_SetSmoothCurves(false);
    GetParam().prepare(*this);
    if (HasFatalFailure())
        return;
    const bool hadRecording = _fpl_Field.RecordedPointCount >= 2;
    ASSERT_TRUE(FPL_MakePattern());
    EXPECT_TRUE(_fpl_Field.PatternBuilt);
    EXPECT_TRUE(_fpl_Field.PatternDefined);
    EXPECT_FALSE(FPL_LockHeldByAnyThread());
    if (hadRecording) {
        EXPECT_EQ(_fpl_Field.RecordedPointCount, 0);
        EXPECT_EQ(_fpl_Field.RecordedLength, 0.0);
    }
    GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(Kinds, PatternBuildTable, ::testing::ValuesIn(kBuildCases),
                         [](const ::testing::TestParamInfo<BuildCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Patterns without usable input are not built, and the recording stays.

struct FailCase
{
    const char* name;
    unsigned pattern;
    std::vector<ENUPoint> recording;
    bool pivotDefines;
};

const FailCase kFailCases[] = {
    {"StraightWithoutA", 0, {{5, 5, 0}}, true},
    {"CurveWithoutRecording", ePTRN_EQUIDISTANT_CURVES, {{5, 5, 0}}, true},
    {"CurveCollapsingToOnePoint", ePTRN_EQUIDISTANT_CURVES, std::vector<ENUPoint>(6, ENUPoint{7, 7, 0}), true},
    {"PivotThatCannotBeDefined", ePTRN_PIVOT_ACB_AUTO, SCurve(60.0, 3.0), false},
    {"HeadlandPatternWithoutEdge", ePTRN_HEADLAND_AB_AUTO, {}, true},
    {"UnknownPattern", 19, SCurve(60.0, 3.0), true},
};

void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name;
}

class PatternFailTable : public PatternConstructionTest, public ::testing::WithParamInterface<FailCase>
{
};

TEST_P(PatternFailTable, LeavesThePatternUnbuiltAndTheRecording)
{
    const FailCase& c = GetParam();
    if (c.pattern == 19) {
        // 19 is taken only as the start-up pattern; here the row exists but
        // builds nothing.
        _fpl_Field.Pattern = 19;
    } else {
        Use(c.pattern, c.pattern == ePTRN_HEADLAND_AB_AUTO ? 2 : 0);
    }
    g_pivotResult = c.pivotDefines;
    Record(c.recording);
    ASSERT_FALSE(FPL_MakePattern());
    EXPECT_FALSE(_fpl_Field.PatternBuilt);
    EXPECT_FALSE(_fpl_Field.PatternDefined);
    ASSERT_EQ(_fpl_Field.RecordedPointCount, static_cast<int>(c.recording.size()));
    for (size_t i = 0; i < c.recording.size(); ++i)
        EXPECT_DOUBLE_EQ(_fpl_RecordedPath[i].east, c.recording[i].east);
    EXPECT_FALSE(FPL_LockHeldByAnyThread());
}

INSTANTIATE_TEST_SUITE_P(Inputs, PatternFailTable, ::testing::ValuesIn(kFailCases),
                         [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Closing the recorded field edge.

TEST_F(PatternConstructionTest, RecordedEdgeIsClosedOnlyWhenThereIsRoom)
{
    for (const int count : {kFPLRecordedPathSize - 1, kFPLRecordedPathSize}) {
        SCOPED_TRACE(count);
        Use(ePTRN_HEADLAND_AB_AUTO, 1);
        // A boundary is there already, so headland 1 is the recording itself.
        FPL_Lock();
        ASSERT_TRUE(FillSwath(&_fpl_BoundarySwath, Closed(FieldEdge(true))));
        FPL_Unlock();
        // A near circle (a 20 degree gap between its ends) of radius 2000 m.
        std::vector<ENUPoint> ring;
        for (int i = 0; i < count; ++i) {
            const double a = (kFPLTwoPi - 0.35) * i / (count - 1);
            ring.push_back({2000.0 * std::sin(a), 2000.0 * std::cos(a), 0.0});
        }
        Record(ring);
        FPL_Lock();
        const bool made = FPL_MakeHeadlands();
        FPL_Unlock();
        ASSERT_TRUE(made);
        const FPL_Swath& h1 = _fpl_HeadlandSwath[0];
        ASSERT_EQ(h1.PointCount, kFPLRecordedPathSize);
        const bool closed = FPL_PointsEqual(FPL_AsPoint(&h1.pPoint[0]), FPL_AsPoint(&h1.pPoint[h1.PointCount - 1]));
        EXPECT_EQ(closed, count < kFPLRecordedPathSize);
    }
}

// An inward offset that turns the ring inside out leaves an infill
// boundary that no point-in-polygon test accepts.
TEST_F(PatternConstructionTest, InfillBoundaryOfTinyInnerHeadlandIsUnusableOrAbsent)
{
    Use(ePTRN_HEADLAND_AB_AUTO, 1);
    FPL_Lock();
    // A 6 m square: moved inward by half a 10 m swath it has no inside left.
    ASSERT_TRUE(FillSwath(&_fpl_HeadlandSwath[0], Closed({{0, 0, 0}, {0, 6, 0}, {6, 6, 0}, {6, 0, 0}})));
    FPL_MakeInfillBoundary();
    FPL_Unlock();
    const ENUPoint centre = {3, 3, 0};
    EXPECT_FALSE(FPL_PointInPolygon(&centre, &_fpl_InfillBoundary));
    EXPECT_LE(_fpl_InfillBoundary.PointCount, 3);
}

} // namespace
