// Pattern skip (base line, pivot circle, first headland) and the ring
// offset, checked against distances computed here.
#include "libs/fpl/FPL.h"
#include "libs/fpl/patterns/FPLSkip.h"
#include "OwnedSwath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Pt = std::pair<double, double>;
using Pts = std::vector<Pt>;

double DistToPolyline(const Pts& line, Pt p)
{
    double best = 1e300;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double ax = line[i].first, ay = line[i].second;
        const double dx = line[i + 1].first - ax, dy = line[i + 1].second - ay;
        const double l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((p.first - ax) * dx + (p.second - ay) * dy) / l2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p.first - (ax + t * dx), p.second - (ay + t * dy)));
    }
    return best;
}

Pts PointsOf(const FPL_Swath& s)
{
    Pts p;
    for (int i = 0; i < s.PointCount; ++i)
        p.emplace_back(s.pPoint[i].east, s.pPoint[i].north);
    return p;
}

void Fill(FPL_Swath& s, const Pts& pts)
{
    fpltest::FillSwath(&s, fpltest::FromPairs(pts));
}

Pts Square(double side) // clockwise seen from above, closed
{
    Pts p;
    for (int k = 0; k < 10; ++k)
        p.emplace_back(0, side * k / 10);
    for (int k = 0; k < 10; ++k)
        p.emplace_back(side * k / 10, side);
    for (int k = 0; k < 10; ++k)
        p.emplace_back(side, side - side * k / 10);
    for (int k = 0; k < 10; ++k)
        p.emplace_back(side - side * k / 10, 0);
    p.emplace_back(0, 0);
    return p;
}

class Skip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_Init();
        FPL_SetPattern(0);
        FPL_SetImplementGeometry(10.0, 0.0, 0.0, 10.0);
    }
    void TearDown() override
    {
        FPL_ClearMainSwaths();
        FPL_ClearHeadlandSwaths();
        FPL_ClearBoundaries();
    }
    // A defined A-B pattern with a current main swath.
    void DefineLine(int32_t pattern, ENUPoint a, ENUPoint b)
    {
        _fpl_Field.Pattern = pattern;
        _fpl_Field.PatternDefined = true;
        _fpl_Field.PointA = a;
        _fpl_Field.PointB = b;
        _fpl_Field.ABHeading = FPL_Heading(&a, &b);
        _fpl_Field.ABLength = FPL_Distance2D(&a, &b);
        _fpl_Field.ReferencePoint = a;
        Fill(held, {{a.east, a.north}, {b.east, b.north}});
        _fpl_CurrentSwathId = {1, eSwathMain};
        _fpl_Field.CurrentSwathRecord = &held;
    }
    fpltest::OwnedSwath heldOwner_;
    FPL_Swath& held = *heldOwner_;
};

TEST_F(Skip, HeadlandPatternBuildsAndMovesBaseLineLeft)
{
    DefineLine(ePTRN_HEADLAND_AB_AUTO, {0, 0, 0}, {0, 100, 0});
    ASSERT_TRUE(FPL_SkipPattern(3.0));
    // Heading north, left is west.
    EXPECT_NEAR(_fpl_Field.PointA.east, -3.0, 1e-6);
    EXPECT_NEAR(_fpl_Field.PointA.north, 0.0, 1e-6);
    EXPECT_NEAR(_fpl_Field.PointB.east, -3.0, 1e-6);
    EXPECT_NEAR(_fpl_Field.PointB.north, 100.0, 1e-6);
    EXPECT_EQ(_fpl_Field.ReferencePoint.east, _fpl_Field.PointA.east);
    EXPECT_EQ(_fpl_CurrentSwathId.kind, eSwathNone);
    EXPECT_EQ(_fpl_Field.CurrentSwathRecord, nullptr);
}

struct LineCase
{
    const char* name;
    Pts baseLine;     // main swath 0 as built
    double abHeading; // radians
    double d;
    Pt expectA, expectB;
};

class SkipLine : public Skip, public ::testing::WithParamInterface<LineCase>
{};

TEST_P(SkipLine, OffsetsMainSwathZeroAndKeepsAbOrder)
{
    const LineCase c = GetParam();
    DefineLine(ePTRN_PARALLEL_AB, {0, 0, 0}, {0, 100, 0});
    _fpl_Field.ABHeading = c.abHeading;
    Fill(_fpl_MainSwath[kFPLMainSwathIndexOfZero], c.baseLine);
    ASSERT_TRUE(FPL_SkipPattern(c.d));
    const FPL_Swath& zero = _fpl_MainSwath[kFPLMainSwathIndexOfZero];
    ASSERT_GE(zero.PointCount, 2);
    for (const Pt& p : PointsOf(zero))
        EXPECT_NEAR(DistToPolyline(c.baseLine, p), std::fabs(c.d), 0.01);
    EXPECT_NEAR(_fpl_Field.PointA.east, c.expectA.first, 1e-3);
    EXPECT_NEAR(_fpl_Field.PointA.north, c.expectA.second, 1e-3);
    EXPECT_NEAR(_fpl_Field.PointB.east, c.expectB.first, 1e-3);
    EXPECT_NEAR(_fpl_Field.PointB.north, c.expectB.second, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SkipLine,
    ::testing::Values(
        // Line heading north, A-B heading north: same order, 5 m right is east.
        LineCase{"sameWay", {{0, 0}, {0, 100}}, 0.0, -5.0, {5, 0}, {5, 100}},
        // Line points run south while A-B heads north: A and B swap.
        LineCase{"reversed", {{0, 100}, {0, 0}}, 0.0, 2.0, {2, 0}, {2, 100}},
        // A-B heading just west of north (6.2 rad), line just east of
        // north: the same direction across the wrap.
        LineCase{"acrossNorth", {{0, 0}, {5, 100}}, 6.2, 0.0001, {0, 0}, {5, 100}}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

TEST_F(Skip, PivotRadiusChanges)
{
    DefineLine(ePTRN_PIVOT_ACB_AUTO, {0, 0, 0}, {0, 100, 0});
    _fpl_Pivot.Centre = {0.0, 0.0, 0.0};
    ASSERT_TRUE(FPL_SetPivotRadius(200.0));
    ASSERT_TRUE(FPL_SkipPattern(-3.0));
    EXPECT_DOUBLE_EQ(FPL_GetPivotRadius(), 197.0);
    // The rings move with the radius: each lies a whole number of swath
    // widths from it.
    const double W = _fpl_Field.SwathWidth;
    ASSERT_GT(W, 0.0);
    for (int16_t n : {int16_t{1}, int16_t{2}, int16_t{5}}) {
        const double k = (FPL_PivotRingRadius(n) - 197.0) / W;
        EXPECT_NEAR(k, std::round(k), 1e-9) << "ring " << n;
    }
}

TEST_F(Skip, HeadlandRebuiltInsideBoundary)
{
    const Pts boundary = Square(100.0);
    DefineLine(ePTRN_HEADLAND_AB_AUTO, {10, 10, 0}, {10, 90, 0});
    Fill(_fpl_BoundarySwath, boundary);
    Fill(_fpl_HeadlandSwath[1], {{20, 20}, {20, 80}, {80, 80}, {20, 20}});
    _fpl_CurrentSwathId = {1, eSwathHeadland};
    ASSERT_TRUE(FPL_SkipPattern(2.0));
    // Half a swath width (5 m) minus 2 m inside the boundary.
    const FPL_Swath& first = _fpl_HeadlandSwath[0];
    ASSERT_GE(first.PointCount, 4);
    for (const Pt& p : PointsOf(first)) {
        EXPECT_NEAR(DistToPolyline(boundary, p), 3.0, 0.05) << p.first << "," << p.second;
        EXPECT_TRUE(p.first > 0 && p.first < 100 && p.second > 0 && p.second < 100);
    }
    EXPECT_EQ(_fpl_HeadlandSwath[1].PointCount, 0); // the others are regenerated
    EXPECT_EQ(_fpl_CurrentSwathId.kind, eSwathNone);
}

TEST_F(Skip, NothingMovesWithoutDefinedPatternOrCurrentSwath)
{
    DefineLine(ePTRN_PARALLEL_AB, {0, 0, 0}, {0, 100, 0});
    Fill(_fpl_MainSwath[kFPLMainSwathIndexOfZero], {{0, 0}, {0, 100}});
    _fpl_Field.PatternDefined = false;
    EXPECT_FALSE(FPL_SkipPattern(3.0));
    _fpl_Field.PatternDefined = true;
    _fpl_Field.CurrentSwathRecord = nullptr;
    EXPECT_FALSE(FPL_SkipPattern(3.0));
    EXPECT_EQ(_fpl_MainSwath[kFPLMainSwathIndexOfZero].pPoint[0].east, 0.0);
    EXPECT_EQ(_fpl_Field.PointA.east, 0.0);
    // No boundary to build the first headland from.
    _fpl_Field.CurrentSwathRecord = &held;
    _fpl_CurrentSwathId = {1, eSwathHeadland};
    EXPECT_FALSE(FPL_SkipPattern(3.0));
}

TEST_F(Skip, OffsetClosedSwath)
{
    FPL_Lock();
    const Pts square = Square(50.0);
    fpltest::OwnedSwath ringOwner(square);
    FPL_Swath& ring = *ringOwner;
    EXPECT_EQ(FPL_OffsetClosedSwath(&ring, 0.0), -99);
    EXPECT_EQ(FPL_OffsetClosedSwath(nullptr, 2.0), -99);
    ASSERT_EQ(FPL_OffsetClosedSwath(&ring, 2.0), 0);
    for (const Pt& p : PointsOf(ring)) {
        EXPECT_NEAR(DistToPolyline(square, p), 2.0, 0.05);
        EXPECT_FALSE(p.first > 0 && p.first < 50 && p.second > 0 && p.second < 50); // outwards
    }
    fpltest::OwnedSwath openOwner(Pts{{0, 0}, {0, 10}, {0, 20}, {10, 20}});
    FPL_Swath& open = *openOwner;
    open.pPoint[0].heading = 99.0; // stale value: the geometry is recomputed
    EXPECT_EQ(FPL_OffsetClosedSwath(&open, 2.0), -99);
    EXPECT_EQ(open.PointCount, 3); // thinned: the middle of the straight leg went
    EXPECT_NEAR(open.pPoint[0].heading, 0.0, 1e-9);
    FPL_Unlock();
}

TEST_F(Skip, CurrentSwathRecordAccessors)
{
    FPL_SetCurrentSwathRecord(&held);
    EXPECT_EQ(FPL_GetCurrentSwathRecord(), &held);
    FPL_SetCurrentSwathRecord(nullptr);
    EXPECT_EQ(FPL_GetCurrentSwathRecord(), nullptr);
}

} // namespace
