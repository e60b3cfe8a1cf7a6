#include "libs/fpl/FPL.h"
#include "OwnedSwath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class SwathGeometry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_Init();
        FPL_SetPattern(0);
        FPL_Lock();
    }
    void TearDown() override { FPL_Unlock(); }
    // A swath on the library heap from (east, north) pairs.
    FPL_Swath* Make(const std::vector<std::pair<double, double>>& pts) { return swaths_.Make(pts); }
    fpltest::OwnedSwaths swaths_;
};

const std::vector<std::pair<double, double>> kSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};

} // namespace

TEST_F(SwathGeometry, OpenAndClosedGeometry)
{
    FPL_Swath* two = Make({{0, 0}, {0, 100}});
    EXPECT_DOUBLE_EQ(two->Length, 100.0);
    EXPECT_DOUBLE_EQ(two->pPoint[0].length, 100.0);
    EXPECT_DOUBLE_EQ(two->pPoint[0].heading, 0.0);
    EXPECT_DOUBLE_EQ(two->pPoint[0].backHeading, kFPLPi);
    EXPECT_DOUBLE_EQ(two->pPoint[1].heading, 0.0);
    EXPECT_DOUBLE_EQ(two->pPoint[1].backHeading, kFPLPi);
    EXPECT_EQ(two->pPoint[1].length, kFPLNullDouble);
    EXPECT_DOUBLE_EQ(two->EndMid[0], 0.0);
    EXPECT_DOUBLE_EQ(two->EndMid[1], 50.0);

    FPL_Swath* sq = Make(kSquare);
    EXPECT_DOUBLE_EQ(sq->Length, 40.0);
    EXPECT_DOUBLE_EQ(sq->pPoint[4].heading, 0.0);
    EXPECT_DOUBLE_EQ(sq->pPoint[4].length, 10.0);
    EXPECT_DOUBLE_EQ(sq->pPoint[0].backHeading, kFPLHalfPi);

    FPL_Swath* one = Make({{5, 5}});
    EXPECT_FALSE(FPL_UpdateSwathGeometry(one));
    EXPECT_EQ(one->pPoint[0].length, 0.0);
    EXPECT_EQ(one->pPoint[0].heading, kFPLNullDouble);
    EXPECT_EQ(one->Length, 0.0);
    EXPECT_FALSE(FPL_UpdateSwathGeometry(nullptr));
    FPL_Swath empty = kFPLEmptySwath;
    EXPECT_FALSE(FPL_UpdateSwathGeometry(&empty));
}

TEST_F(SwathGeometry, EndHeadingsSpanHalfASwathWidth)
{
    FPL_SetImplementGeometry(20.0, 0, 0, 0); // half width 10 m
    // A hook at the start: the first 3 m go east, then north.
    FPL_Swath* s = Make({{0, 0}, {3, 0}, {3, 50}, {3, 100}});
    // Measured from the first point to the first point 10 m away.
    const ENUPoint p0 = {0, 0, 0};
    const ENUPoint p2 = {3, 50, 0};
    EXPECT_DOUBLE_EQ(s->pPoint[0].backHeading, FPL_Heading(&p2, &p0));
    EXPECT_DOUBLE_EQ(s->pPoint[3].heading, 0.0);
}

TEST_F(SwathGeometry, TurnDirection)
{
    EXPECT_EQ(FPL_SwathTurnDirection(Make({{0, 0}, {0, 10}, {10, 10}})), -1);
    EXPECT_EQ(FPL_SwathTurnDirection(Make({{0, 0}, {0, 10}, {-10, 10}})), 1);
    EXPECT_EQ(FPL_SwathTurnDirection(Make({{0, 0}, {0, 10}, {0, 20}, {0, 30}})), 0);
    EXPECT_EQ(FPL_SwathTurnDirection(Make({{0, 0}, {0, 10}})), 0);
    // Repeated points and null points are skipped, not turned through.
    EXPECT_EQ(FPL_SwathTurnDirection(Make({{0, 0}, {0, 10}, {0, 10}, {kFPLNullDouble, kFPLNullDouble}, {-10, 10}})), 1);
    std::vector<std::pair<double, double>> arc;
    for (int i = 0; i <= 12; ++i) // steady left turn through 120 degrees
        arc.push_back({-100 + 100 * std::cos(i * kFPLPi / 18), 100 * std::sin(i * kFPLPi / 18)});
    EXPECT_EQ(FPL_SwathTurnDirection(Make(arc)), 1);
}

// Even-odd rule: convex, concave and self-touching rings; points exactly
// on an edge or level with a vertex count as inside on the left and bottom
// edges and outside on the right and top edges.
TEST_F(SwathGeometry, PointInPolygon)
{
    const FPL_Swath* square = Make(kSquare);
    // An L shape (concave).
    const FPL_Swath* ell = Make({{0, 0}, {0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}, {0, 0}});
    // Two squares touching at the vertex (10, 10), drawn as one ring.
    const FPL_Swath* bow = Make({{0, 0}, {0, 10}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {10, 0}, {0, 0}});
    const FPL_Swath* triangle = Make({{0, 0}, {5, 10}, {10, 0}, {0, 0}});
    const struct
    {
        const FPL_Swath* ring;
        double e, n;
        bool inside;
    } cases[] = {
        {square, 5, 5, true},     {square, 15, 5, false},   {square, 5, 10, false}, {square, 5, 0, true},
        {square, 0, 5, true},     {square, 10, 5, false},   {square, 0, 0, true},   {square, 10, 0, false},  {square, -1e-9, 5, false},
        {ell, 5, 15, true},       {ell, 15, 5, true},       {ell, 15, 15, false},   {ell, 10, 15, false},
        // level with the inner corner and the lower arm's top edge
        {ell, 5, 10, true},       {ell, 9.99, 10, true},    {ell, 15, 10, false},   {ell, 25, 10, false},
        {bow, 5, 5, true},        {bow, 15, 15, true},      {bow, 15, 5, false},    {bow, 5, 15, false},
        {triangle, 5, 5, true},   {triangle, 1, 8, false},  {triangle, 9.9, 0.1, true}, {triangle, 5, 10, false},
    };
    for (const auto& c : cases) {
        const ENUPoint p = {c.e, c.n, 0};
        EXPECT_EQ(FPL_PointInPolygon(&p, c.ring), c.inside) << c.e << "," << c.n;
    }
    const ENUPoint centre = {5, 5, 0};
    EXPECT_FALSE(FPL_PointInPolygon(&centre, Make({{0, 0}, {0, 10}, {10, 10}}))); // 3 points
    EXPECT_FALSE(FPL_PointInPolygon(&centre, Make({{0, 0}, {0, 10}, {10, 10}, {10, 0}}))); // not closed
    EXPECT_FALSE(FPL_PointInPolygon(nullptr, square));
    EXPECT_FALSE(FPL_PointInPolygon(&centre, nullptr));
    const ENUPoint nan = {std::nan(""), 5, 0};
    EXPECT_FALSE(FPL_PointInPolygon(&nan, square));
}

TEST_F(SwathGeometry, FieldAreaFromTheBoundaryOutline)
{
    FPL_Unlock();
    FPL_SetPattern(1); // bounded: has headlands
    FPL_Lock();
    FPL_Swath* ring = Make({{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}});
    _fpl_HeadlandSwath[0] = *ring;
    _fpl_BoundarySwath = *ring;
    _fpl_BoundaryOutlineSet = true;
    FPL_Unlock();
    double area = 0, perimeter = 0;
    FPL_GetFieldArea(&area, &perimeter);
    EXPECT_NEAR(area, 10000.0, 1e-6);
    EXPECT_NEAR(perimeter, 400.0, 1e-9);
    // Cached: a second call answers without the lock, even while another
    // thread would hold it.
    _fpl_HeadlandSwath[0].PointCount = 0;
    FPL_GetFieldArea(&area, &perimeter);
    EXPECT_NEAR(area, 10000.0, 1e-6);
    FPL_Lock();
    _fpl_HeadlandSwath[0] = kFPLEmptySwath;
    _fpl_BoundarySwath = kFPLEmptySwath;
}

TEST_F(SwathGeometry, FieldAreaOfConcaveOutlineAndPivot)
{
    FPL_Unlock();
    FPL_SetPattern(2);
    FPL_Lock();
    FPL_Swath* ell = Make({{0, 0}, {0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}, {0, 0}});
    _fpl_HeadlandSwath[0] = *ell;
    _fpl_BoundarySwath = *ell;
    _fpl_BoundaryOutlineSet = true;
    FPL_Unlock();
    double area = 0, perimeter = 0;
    FPL_GetFieldArea(&area, &perimeter);
    EXPECT_NEAR(area, 300.0, 1e-9);
    EXPECT_NEAR(perimeter, 80.0, 1e-9);
    FPL_Lock();
    _fpl_HeadlandSwath[0] = kFPLEmptySwath;
    _fpl_BoundarySwath = kFPLEmptySwath;
    FPL_Unlock();

    FPL_SetPattern(6);
    FPL_SetImplementGeometry(12.0, 0, 0, 0);
    _fpl_Pivot.Radius = 394.0;
    FPL_Lock();
    _fpl_BoundarySwath = *Make({{0, 0}, {1, 1}});
    FPL_Unlock();
    FPL_GetFieldArea(&area, &perimeter);
    EXPECT_NEAR(perimeter, 2513.27, 0.01);
    EXPECT_NEAR(area, 502654.8, 0.1);
    FPL_Lock();
    _fpl_BoundarySwath = kFPLEmptySwath;
}

TEST_F(SwathGeometry, NoOutlineGivesZeroAndRetries)
{
    double area = -1, perimeter = -1;
    FPL_Unlock();
    FPL_GetFieldArea(&area, &perimeter);
    FPL_Lock();
    EXPECT_EQ(area, 0.0);
    EXPECT_EQ(perimeter, 0.0);
    EXPECT_EQ(_fpl_Field.FieldArea, 0.0);
}

TEST_F(SwathGeometry, ClipToBoxKeepsWhatCrossesAndNeverOverflows)
{
    // A line crossing the box 0..10 x 0..10 from far left to far right,
    // with two far points on either side that matter for nothing.
    FPL_Swath* src = Make({{-100, 5}, {-50, 5}, {5, 5}, {50, 5}, {100, 5}});
    FPL_Swath* dst = Make({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    const int16_t n = FPL_ClipSwathToBox(0, 10, 0, 10, src, dst, 5);
    ASSERT_GE(n, 3);
    EXPECT_EQ(dst->PointCount, n);
    bool hasInside = false;
    for (int i = 0; i < n; ++i)
        hasInside = hasInside || (dst->pPoint[i].east == 5 && dst->pPoint[i].north == 5);
    EXPECT_TRUE(hasInside);
    EXPECT_EQ(dst->pPoint[n - 1].east, 100.0); // the last point is always kept
    EXPECT_EQ(FPL_ClipSwathToBox(0, 10, 0, 10, src, dst, 1), 0); // too small: nothing
    EXPECT_EQ(dst->PointCount, 0);
}
