// Swath selection by position: scripted drives over each pattern kind, the
// swath chosen checked against the geometry of the drive, and the contour
// continuation copies that must own their points.
#include "GuidanceFixtures.h"

#include "libs/fpl/patterns/FPLPatternConstruction.h"
#include "libs/fpl/guidance/FPLSwathSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace fpltest;

namespace {

constexpr double kW = 10.0;

struct Stop
{
    double east;
    double north;
    double heading;
};

std::vector<ENUPoint> Points(const FPL_Swath* s)
{
    std::vector<ENUPoint> out;
    for (int i = 0; s && s->pPoint && i < s->PointCount; ++i)
        out.push_back({s->pPoint[i].east, s->pPoint[i].north, 0.0});
    return out;
}

// A 200 x 100 m field edge, a point every 5 m, clockwise and not closed.
std::vector<ENUPoint> FieldEdge()
{
    const ENUPoint c[] = {{0, 0, 0}, {0, 100, 0}, {200, 100, 0}, {200, 0, 0}, {0, 0, 0}};
    std::vector<ENUPoint> pts;
    for (int k = 0; k < 4; ++k) {
        const double len = std::hypot(c[k + 1].east - c[k].east, c[k + 1].north - c[k].north);
        const int steps = static_cast<int>(len / 5.0);
        for (int i = 0; i < steps; ++i)
            pts.push_back({c[k].east + (c[k + 1].east - c[k].east) * i / steps,
                           c[k].north + (c[k + 1].north - c[k].north) * i / steps, 0.0});
    }
    pts.push_back({2.0, 0.0, 0.0});
    return pts;
}

// An arc of radius r around (300, 0) from bearing 270 degrees clockwise
// over `sweep` radians: it starts at (300 - r, 0) heading north and bends
// right, so its right side faces the centre.
std::vector<ENUPoint> Arc(double r, double sweep, double step)
{
    const int n = static_cast<int>(r * sweep / step);
    std::vector<ENUPoint> pts;
    for (int i = 0; i <= n; ++i) {
        const double b = 1.5 * kFPLPi + sweep * i / n;
        pts.push_back({300.0 + r * std::sin(b), r * std::cos(b), 0.0});
    }
    return pts;
}

Stop OnArc(double r, double bearingDegrees)
{
    const double b = bearingDegrees * kFPLPi / 180.0;
    return {300.0 + r * std::sin(b), r * std::cos(b), FPL_NormalizeHeading(b + kFPLHalfPi)};
}

void Record(const std::vector<ENUPoint>& pts)
{
    for (size_t i = 0; i < pts.size(); ++i)
        _fpl_RecordedPath[i] = pts[i];
    _fpl_Field.RecordedPointCount = static_cast<int16_t>(pts.size());
}

// Test stand-ins for the pivot, FreeForm and contour generators.
constexpr double kPivotInner = 20.0;
const ENUPoint kPivotCentre = {500.0, 500.0, 0.0};

void PivotSelect(FPL_SwathId* result, const ENUPoint* p)
{
    const double d = std::hypot(p->east - kPivotCentre.east, p->north - kPivotCentre.north);
    int ring = static_cast<int>((d - (kW / 2.0 + kPivotInner)) / kW + 0.5);
    ring = std::max(0, std::min(ring, 1023));
    *result = {static_cast<int16_t>(ring + 1), eSwathCurvedMain};
    FPL_Swath& s = _fpl_MainSwath[ring + 1 + kFPLMainSwathIndexOfZero];
    if (!s.pPoint)
        FillSwath(&s, ClockwiseCircle(kPivotCentre, kW / 2.0 + kPivotInner + ring * kW, 72));
}

void FreeformSelect(FPL_SwathId* result, const ENUPoint* p, double)
{
    // Passes run north at east = 10 n for n = 0..3.
    int n = static_cast<int>(std::lround(p->east / kW));
    n = std::max(0, std::min(n, 3));
    *result = {static_cast<int16_t>(n), eSwathCurvedMain};
}

int16_t g_contourNumber = 3;
bool g_contourPrevious = false;
bool ContourNumber(int16_t* n)
{
    *n = g_contourNumber;
    return true;
}
bool ContourPrevious() { return g_contourPrevious; }

class SwathSelectionTest : public GuidanceTest
{
public:
    void Use(unsigned pattern, int16_t headlands = 0)
    {
        FPL_SetPattern(pattern); // the trial patterns answer with a negative code
        ASSERT_EQ(_fpl_Field.Pattern, static_cast<int32_t>(pattern));
        FPL_SetImplementGeometry(kW, 0.0, 0.0, 0.0);
        FPL_SetNumberOfHeadlands(headlands);
        FPL_ResetGuidanceState();
        FPL_SetLookAhead(1, 0.0, 0.0, 1);
    }
    void Fill(int slot, const std::vector<ENUPoint>& pts)
    {
        FPL_Lock();
        const bool ok = FillSwath(&_fpl_MainSwath[slot], pts);
        FPL_Unlock();
        ASSERT_TRUE(ok);
    }
    FPL_SwathId Select(const Stop& s, bool stayOnKind = false)
    {
        FPL_VehicleFix f = Fix(s.east, s.north, s.heading, 8.0);
        return FPL_SelectSwathByPosition(&f, stayOnKind);
    }
    // What the generation thread does: select, and when the swath is not
    // there yet, have it generated and select again, a few fixes at most.
    FPL_SwathId SelectAsTheDriverDrives(const Stop& s, bool stayOnKind = false)
    {
        FPL_SwathId got = kFPLNullSwathId;
        for (int round = 0; round < 4; ++round) {
            got = Select(s, stayOnKind);
            const FPL_SwathId pending = FPL_GetPendingSwath();
            if (got.kind == eSwathNone && pending.kind != eSwathNone)
                FPL_GetSwath(pending);
            else if (round > 0 && got.kind != eSwathNone)
                break;
        }
        return got;
    }

protected:
    void SetUp() override
    {
        GuidanceTest::SetUp();
        g_contourNumber = 3;
        g_contourPrevious = false;
        _fpl_RecordReductionCounter = 0;
    }
    void TearDown() override
    {
        FPL_SetPattern(ePTRN_PARALLEL_AB);
        GuidanceTest::TearDown();
    }

    ScopedHook<decltype(_fpl_SelectPivotSwathHook)> pivot_{_fpl_SelectPivotSwathHook, &PivotSelect};
    ScopedHook<decltype(_fpl_SelectFreeformSwathHook)> freeform_{_fpl_SelectFreeformSwathHook, &FreeformSelect};
    ScopedHook<decltype(_fpl_ContourSwathNumberHook)> contour_{_fpl_ContourSwathNumberHook, &ContourNumber};
    ScopedHook<decltype(_fpl_ContourPreviousEnabledHook)> previous_{_fpl_ContourPreviousEnabledHook,
                                                                   &ContourPrevious};
};

// ---------------------------------------------------------------------------
// Scripted drives: at every stop the swath selected must be the one the
// vehicle is on, by the drive's own geometry and by its distance from the
// selected swath's points.

struct DriveCase
{
    const char* name;
    std::function<void(SwathSelectionTest&)> prepare;
    std::vector<Stop> drive;
    // The swath under the vehicle, from the layout the case built; the null
    // id where no swath must be selected.
    std::function<FPL_SwathId(const Stop&)> expected;
};

// Swath number of a straight line at cross-track x (half a width each side).
int16_t LineNumber(double x)
{
    const double n = std::floor(std::fabs(x) / kW + 0.5);
    return static_cast<int16_t>(x < 0 ? -n : n);
}

std::vector<Stop> Serpentine()
{
    std::vector<Stop> d;
    const double xs[] = {1.0, 9.0, 21.0, 28.0, -12.0, -33.0, 2.0};
    for (int pass = 0; pass < 7; ++pass) {
        const bool north = pass % 2 == 0;
        for (double y = 30.0; y <= 170.0; y += 35.0)
            d.push_back({xs[pass] + (north ? 0.5 : -0.5), north ? y : 200.0 - y, north ? 0.0 : kFPLPi});
    }
    return d;
}

std::vector<Stop> AcrossTheArcs()
{
    std::vector<Stop> d;
    for (const double r : {300.0, 291.0, 280.0, 272.0, 289.0, 300.0, 309.0, 318.0})
        for (const double b : {280.0, 288.0, 296.0})
            d.push_back(OnArc(r, b));
    return d;
}

FPL_SwathId ArcNumber(const Stop& s)
{
    const double r = std::hypot(s.east - 300.0, s.north);
    return {static_cast<int16_t>(std::lround((300.0 - r) / kW)), eSwathCurvedMain};
}

std::vector<Stop> IntoTheHeadlands()
{
    // Along the west side of the field, one pass further in each time.
    std::vector<Stop> d;
    for (const double x : {0.5, 1.0, 9.5, 11.0, 19.0, 21.0, 45.0})
        for (const double y : {40.0, 60.0})
            d.push_back({x, y, 0.0});
    return d;
}

std::vector<Stop> OutAcrossThePivot()
{
    std::vector<Stop> d;
    for (const double r : {26.0, 33.0, 47.0, 52.0, 88.0, 40.0})
        for (const double a : {0.3, 1.9, 4.0})
            d.push_back({kPivotCentre.east + r * std::sin(a), kPivotCentre.north + r * std::cos(a), a + kFPLHalfPi});
    return d;
}

const DriveCase kDrives[] = {
    {"ParallelABLines",
     [](SwathSelectionTest& t) {
         t.Use(ePTRN_PARALLEL_AB);
         _fpl_Field.PointA = {0, 0, 0};
         _fpl_Field.PointB = {0, 200, 0};
         _fpl_Field.ABFlags = 3;
         ASSERT_TRUE(FPL_MakePattern());
     },
     Serpentine(), [](const Stop& s) { return FPL_SwathId{LineNumber(s.east), eSwathMain}; }},
    {"EquidistantCurves",
     [](SwathSelectionTest& t) {
         t.Use(ePTRN_EQUIDISTANT_CURVES);
         Record(Arc(300.0, 0.7, 3.0));
         ASSERT_TRUE(FPL_MakePattern());
     },
     AcrossTheArcs(), ArcNumber},
    {"Headlands",
     [](SwathSelectionTest& t) {
         t.Use(ePTRN_HEADLAND_AB_AUTO, 3);
         Record(FieldEdge());
         ASSERT_TRUE(FPL_MakePattern());
         ASSERT_NE(FPL_GetSwath({3, eSwathHeadland}), nullptr);
         FPL_Lock();
         FPL_MakeInfillBoundary();
         FPL_Unlock();
     },
     IntoTheHeadlands(),
     [](const Stop& s) {
         // Rings every width inward from the edge; beyond the third the
         // vehicle is in the infill, where no headland applies.
         const int k = static_cast<int>(std::floor(s.east / kW + 0.5));
         return k < 3 ? FPL_SwathId{static_cast<int16_t>(k + 1), eSwathHeadland} : kFPLNullSwathId;
     }},
    {"Pivot",
     [](SwathSelectionTest& t) {
         t.Use(ePTRN_PIVOT_ACB_AUTO);
         _fpl_Field.PatternDefined = true;
     },
     OutAcrossThePivot(),
     [](const Stop& s) {
         const double d = std::hypot(s.east - kPivotCentre.east, s.north - kPivotCentre.north);
         return FPL_SwathId{static_cast<int16_t>(std::lround((d - kPivotInner - kW / 2.0) / kW) + 1), eSwathCurvedMain};
     }},
    {"FreeForm",
     [](SwathSelectionTest& t) {
         t.Use(ePTRN_FREEFORM);
         for (int n = 0; n < 4; ++n)
             t.Fill(n + kFPLMainSwathIndexOfZero, Line({n * kW, 0, 0}, 0.0, 5.0, 41));
     },
     {{0.5, 50, 0}, {9.0, 80, kFPLPi}, {21.0, 120, 0}, {31.0, 150, kFPLPi}, {12.0, 20, 0}},
     [](const Stop& s) { return FPL_SwathId{static_cast<int16_t>(std::lround(s.east / kW)), eSwathCurvedMain}; }},
    {"SingleSpline",
     [](SwathSelectionTest& t) {
         t.Use(16);
         t.Fill(kFPLMainSwathIndexOfZero, SCurve(60.0, 3.0));
     },
     {{0.5, 5, 0}, {60.0, 59.0, kFPLHalfPi}},
     [](const Stop&) { return FPL_SwathId{0, eSwathCurvedMain}; }},
};

void PrintTo(const DriveCase& c, std::ostream* os)
{
    *os << c.name;
}

class SwathDriveTable : public SwathSelectionTest, public ::testing::WithParamInterface<DriveCase>
{
};

TEST_P(SwathDriveTable, FollowsTheVehicleOntoEachPass)
{
    const DriveCase& c = GetParam();
    c.prepare(*this);
    if (HasFatalFailure())
        return;
    for (size_t i = 0; i < c.drive.size(); ++i) {
        const Stop& s = c.drive[i];
        SCOPED_TRACE(::testing::Message() << "stop " << i << " at (" << s.east << ", " << s.north << ")");
        const FPL_SwathId want = c.expected(s);
        const FPL_SwathId got = SelectAsTheDriverDrives(s);
        EXPECT_FALSE(FPL_LockHeldByAnyThread());
        if (want.kind == eSwathNone) {
            EXPECT_EQ(got.kind, eSwathNone) << "selected " << got.number;
            continue;
        }
        EXPECT_EQ(got.number, want.number);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_TRUE(FPL_SwathIdsEqual(FPL_GetCurrentSwath(), got));
        // The vehicle lies on the selected swath: within half a width of it.
        const std::vector<ENUPoint> pts = Points(_fpl_Field.CurrentSwathRecord);
        ASSERT_GE(pts.size(), 2u);
        EXPECT_LE(PolylineDistance(pts, {s.east, s.north, 0}), kW / 2.0 + 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SwathDriveTable, ::testing::ValuesIn(kDrives),
                         [](const ::testing::TestParamInfo<DriveCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Rules of the straight and headland selection.

TEST_F(SwathSelectionTest, LineNumbersRoundAtHalfAWidth)
{
    Use(ePTRN_PARALLEL_AB);
    _fpl_Field.PointA = {0, 0, 0};
    _fpl_Field.PointB = {0, 200, 0};
    _fpl_Field.ABFlags = 3;
    ASSERT_TRUE(FPL_MakePattern());
    const struct
    {
        double x;
        int16_t number;
    } cases[] = {{14.9, 1}, {15.0, 2}, {-15.0, -2}, {-4.9, 0}, {4.9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        if (c.number == 0) {
            // The A-B line itself is there from the start.
            EXPECT_EQ(Select({c.x, 50, 0}).number, 0);
            EXPECT_TRUE(FPL_SwathIdsEqual(FPL_GetCurrentSwath(), {0, eSwathMain}));
            continue;
        }
        // Not generated yet: nothing selected, the number left pending.
        FPL_DeleteMainSwath(c.number);
        EXPECT_EQ(Select({c.x, 50, 0}).kind, eSwathNone);
        const FPL_SwathId pending = FPL_GetPendingSwath();
        EXPECT_EQ(pending.number, c.number);
        EXPECT_EQ(pending.kind, eSwathMain);
        ASSERT_NE(FPL_GetSwath(pending), nullptr);
        const FPL_SwathId got = Select({c.x, 50, 0});
        EXPECT_EQ(got.number, c.number);
        EXPECT_EQ(got.kind, eSwathMain);
    }
}

class HeadlandSelectionTest : public SwathSelectionTest
{
protected:
    void SetUp() override
    {
        SwathSelectionTest::SetUp();
        Use(ePTRN_HEADLAND_AB_AUTO, 3);
        Record(FieldEdge());
        ASSERT_TRUE(FPL_MakePattern());
        ASSERT_NE(FPL_GetSwath({3, eSwathHeadland}), nullptr);
    }
};

TEST_F(HeadlandSelectionTest, BeyondTheLastRingOutsideTheInfillTakesTheInnermost)
{
    // 26 m in: 2.6 widths, rounding to a fourth ring the pattern does not
    // have. Without an infill boundary that is the innermost headland; with
    // one, the vehicle is in the infill and no headland is chosen.
    ASSERT_EQ(Select({1.0, 50, 0}).number, 1);
    ASSERT_EQ(_fpl_InfillBoundary.pPoint, nullptr);
    FPL_SwathId got = Select({26.0, 50, 0});
    EXPECT_EQ(got.number, 3);
    EXPECT_EQ(got.kind, eSwathHeadland);

    FPL_Lock();
    FPL_MakeInfillBoundary();
    FPL_Unlock();
    ASSERT_NE(_fpl_InfillBoundary.pPoint, nullptr);
    ASSERT_EQ(Select({1.0, 50, 0}).number, 1);
    got = Select({26.0, 50, 0});
    EXPECT_EQ(got.kind, eSwathNone);
    EXPECT_TRUE(FPL_SwathIdsEqual(FPL_GetCurrentSwath(), {1, eSwathHeadland})) << "the current swath stays";
}

TEST_F(HeadlandSelectionTest, LineBesideTheVehicleWinsOverHeadlandsAndStayOnKindKeepsMainSwaths)
{
    // A two-point A-B swath inside the field, as the bounded generator
    // leaves it: swath 0 runs north at east = 100.
    _fpl_Field.PointA = {100, 10, 0};
    _fpl_Field.PointB = {100, 90, 0};
    _fpl_Field.ABHeading = 0.0;
    _fpl_Field.ABLength = 80.0;
    _fpl_Field.ReferencePoint = _fpl_Field.PointA;
    _fpl_Field.PatternDefined = true;
    Fill(kFPLMainSwathIndexOfZero, {{100, 10, 0}, {100, 90, 0}});
    Fill(kFPLMainSwathIndexOfZero - 9, {{10, 10, 0}, {10, 90, 0}});

    FPL_SwathId got = Select({103.0, 50, 0});
    EXPECT_EQ(got.number, 0);
    EXPECT_EQ(got.kind, eSwathMain);
    // Headland 2 runs at east = 10 too, but the generated line beside the
    // vehicle is taken before any headland is looked at.
    got = Select({11.0, 50, 0}, true);
    EXPECT_EQ(got.number, -9);
    EXPECT_EQ(got.kind, eSwathMain);
    // On headland 1, where no line is generated: staying on the main swaths
    // selects nothing (the line is left pending) ...
    got = Select({1.0, 50, 0}, true);
    EXPECT_EQ(got.kind, eSwathNone);
    EXPECT_TRUE(FPL_SwathIdsEqual(FPL_GetCurrentSwath(), {-9, eSwathMain}));
    EXPECT_TRUE(FPL_SwathIdsEqual(FPL_GetPendingSwath(), {-10, eSwathMain}));
    // ... and without that the headland is chosen.
    got = Select({1.0, 50, 0}, false);
    EXPECT_EQ(got.kind, eSwathHeadland);
    EXPECT_EQ(got.number, 1);
}

TEST_F(SwathSelectionTest, SameSwathKeepsHintsAndTravelDirection)
{
    Use(ePTRN_EQUIDISTANT_CURVES);
    Record(Arc(300.0, 0.7, 3.0));
    ASSERT_TRUE(FPL_MakePattern());
    ASSERT_EQ(Select(OnArc(300.0, 285.0)).number, 0);
    _fpl_SegmentHint[0] = 17;
    _fpl_SegmentHint[1] = 16;
    _fpl_TravelDirection = 2;
    ASSERT_EQ(Select(OnArc(301.0, 286.0)).number, 0);
    EXPECT_EQ(_fpl_SegmentHint[0], 17);
    EXPECT_EQ(_fpl_SegmentHint[1], 16);
    EXPECT_EQ(_fpl_TravelDirection, 2);
    // A new swath starts the direction afresh.
    ASSERT_EQ(Select(OnArc(290.0, 286.0)).number, 1);
    EXPECT_EQ(_fpl_TravelDirection, 0);
}

// ---------------------------------------------------------------------------
// Contour continuation copies.

class ContourSelectionTest : public SwathSelectionTest
{
protected:
    void SetUp() override
    {
        SwathSelectionTest::SetUp();
        Use(5);
        freeBefore = FPL_HeapFreeTotal();
        plus = Line({10, 0, 0}, 0.0, 5.0, 41);
        minus = Line({-10, 0, 0}, 0.0, 5.0, 41);
        Fill(0, plus);  // number -1024
        Fill(2, minus); // number -1022
        Fill(3 + kFPLMainSwathIndexOfZero, Line({0, 0, 0}, 0.0, 5.0, 41));
    }
    static void ExpectPath(const FPL_Swath& s, const std::vector<ENUPoint>& pts)
    {
        ASSERT_TRUE(s.pPoint);
        ASSERT_EQ(s.PointCount, static_cast<int>(pts.size()));
        for (size_t i = 0; i < pts.size(); ++i) {
            EXPECT_DOUBLE_EQ(s.pPoint[i].east, pts[i].east);
            EXPECT_DOUBLE_EQ(s.pPoint[i].north, pts[i].north);
        }
    }
    int freeBefore = 0;
    std::vector<ENUPoint> plus;
    std::vector<ENUPoint> minus;
};

TEST_F(ContourSelectionTest, NearerContinuationIsCopiedIntoTheSwathSlot)
{
    const FPL_SwathId got = Select({8.0, 50, 0});
    EXPECT_EQ(got.number, 3);
    EXPECT_EQ(got.kind, eSwathCurvedMain);
    const FPL_Swath& slot = _fpl_MainSwath[3 + kFPLMainSwathIndexOfZero];
    const FPL_Swath& next = _fpl_MainSwath[4 + kFPLMainSwathIndexOfZero];
    ExpectPath(slot, plus);
    ExpectPath(next, minus);
    EXPECT_NE(slot.pPoint, _fpl_MainSwath[0].pPoint);
    EXPECT_NE(next.pPoint, _fpl_MainSwath[2].pPoint);
    EXPECT_EQ(_fpl_Field.CurrentSwathRecord, &slot);

    // The other side: the order of the copies turns round.
    Select({-7.0, 50, 0});
    ExpectPath(slot, minus);
    ExpectPath(next, plus);
}

TEST_F(ContourSelectionTest, DeletingOrClearingCopiesLeavesTheSourcesWhole)
{
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(Select({round % 2 ? -8.0 : 8.0, 50, 0}).number, 3);
        // Dropping the copies must not touch the continuation paths.
        FPL_DeleteMainSwath(3);
        FPL_DeleteMainSwath(4);
        ExpectPath(_fpl_MainSwath[0], plus);
        ExpectPath(_fpl_MainSwath[2], minus);
        Fill(3 + kFPLMainSwathIndexOfZero, Line({0, 0, 0}, 0.0, 5.0, 41));
    }
    ASSERT_EQ(Select({8.0, 50, 0}).number, 3);
    // Clearing the contour table frees the sources; the copies must stay
    // readable on their own.
    FPL_Lock();
    FPL_ClearMainSwaths();
    FPL_Unlock();
    ExpectPath(_fpl_MainSwath[3 + kFPLMainSwathIndexOfZero], plus);
    ExpectPath(_fpl_MainSwath[4 + kFPLMainSwathIndexOfZero], minus);
    // A full clear releases every block exactly once: the heap is back to
    // where it started, with a sound free list.
    FPL_SetPattern(ePTRN_PARALLEL_AB);
    EXPECT_EQ(FPL_HeapFatalCode(), 0);
    EXPECT_TRUE(FPL_HeapVerify());
    EXPECT_EQ(FPL_HeapFreeTotal(), freeBefore);
}

TEST_F(ContourSelectionTest, PreviousPassWhenNearerThanBothContinuations)
{
    Fill(2 + kFPLMainSwathIndexOfZero, Line({30, 0, 0}, 0.0, 5.0, 41));
    g_contourPrevious = true;
    FPL_SwathId got = Select({29.0, 50, 0});
    EXPECT_EQ(got.number, 2);
    g_contourPrevious = false;
    got = Select({29.0, 50, 0});
    EXPECT_EQ(got.number, 3);
}

// ---------------------------------------------------------------------------
// Next and previous swath in the patterns that store no passes.

// The curve, pivot and single-spline patterns keep no pair of candidates:
// the swap of the contour patterns would write swath 0 there (the base
// curve, the first ring, the spline's source), so next and previous refuse
// and change nothing.
TEST_F(SwathSelectionTest, NextAndPreviousRefuseWhereASwapWouldOverwriteSwathZero)
{
    struct Case
    {
        unsigned pattern;
        std::vector<ENUPoint> zero;
        std::vector<ENUPoint> one;
    };
    const Case cases[] = {
        {ePTRN_EQUIDISTANT_CURVES, SCurve(60.0, 3.0), Line({kW, 0, 0}, 0.0, 5.0, 41)},
        {ePTRN_PIVOT_ACB_AUTO, ClockwiseCircle({0, 0, 0}, 100.0, 72), ClockwiseCircle({0, 0, 0}, 110.0, 72)},
        {16, SCurve(60.0, 3.0), Line({kW, 0, 0}, 0.0, 5.0, 41)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Use(c.pattern);
        ASSERT_EQ(_fpl_RecordedSwathCount, 0);
        Fill(kFPLMainSwathIndexOfZero, c.zero);
        Fill(kFPLMainSwathIndexOfZero + 1, c.one);
        // The work slots hold what a swap would take.
        Fill(0, Line({-kW, 0, 0}, 0.0, 5.0, 41));
        Fill(2, Line({3 * kW, 0, 0}, 0.0, 5.0, 41));
        for (const int16_t number : {int16_t(0), int16_t(1)}) {
            ASSERT_EQ(FPL_SetCurrentSwath({number, eSwathCurvedMain}).number, number);
            EXPECT_FALSE(FPL_SelectNextSwath());
            EXPECT_FALSE(FPL_SelectPreviousSwath());
            EXPECT_EQ(FPL_GetCurrentSwath().number, number);
            const FPL_Swath& zero = _fpl_MainSwath[kFPLMainSwathIndexOfZero];
            ASSERT_EQ(zero.PointCount, static_cast<int>(c.zero.size()));
            EXPECT_DOUBLE_EQ(zero.pPoint[1].east, c.zero[1].east);
            EXPECT_DOUBLE_EQ(zero.pPoint[1].north, c.zero[1].north);
        }
    }
}

// ---------------------------------------------------------------------------
// Installing a swath from outside.

TEST_F(SwathSelectionTest, InstalledSwathIsAnOwnedCopy)
{
    Use(ePTRN_HEADLAND_AB_AUTO, 2);
    const std::vector<ENUPoint> ring = ClockwiseCircle({0, 0, 0}, 50.0, 36);
    FPL_SwathId h, m, none;
    {
        OwnedSwath source(ring);
        ASSERT_EQ(source->PointCount, static_cast<int>(ring.size()));
        h = FPL_InstallSwath({1, eSwathHeadland}, source);
        m = FPL_InstallSwath({-7, eSwathMain}, source);
        none = FPL_InstallSwath({60, eSwathHeadland}, source);
    } // the copies stay when the source goes
    EXPECT_EQ(h.number, 1);
    EXPECT_EQ(m.number, -7);
    EXPECT_EQ(none.kind, eSwathNone);
    EXPECT_TRUE(FPL_SwathIdsEqual(FPL_GetCurrentSwath(), {-7, eSwathMain}));
    for (const FPL_Swath* s : {&_fpl_HeadlandSwath[0], &_fpl_MainSwath[kFPLMainSwathIndexOfZero - 7]}) {
        ASSERT_EQ(s->PointCount, static_cast<int>(ring.size()));
        EXPECT_NEAR(s->Length, 2.0 * 36 * 50.0 * std::sin(kFPLPi / 36), 1e-6);
        EXPECT_DOUBLE_EQ(s->pPoint[9].east, ring[9].east);
    }
    // A one-point swath is refused.
    OwnedSwath one({{1, 1, 0}});
    ASSERT_EQ(one->PointCount, 1);
    EXPECT_EQ(FPL_InstallSwath({2, eSwathHeadland}, one).kind, eSwathNone);
}

} // namespace
