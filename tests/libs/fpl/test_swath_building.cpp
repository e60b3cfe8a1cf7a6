/*
 * Checks how swaths are offset, freed of loops, thinned out and filled with points. Shapes are
 * written as east/north pairs, turned into swaths by the fixture, changed in place by the library
 * and read back through PointsOf. The results are then measured with plain geometry helpers that
 * make no library calls, so an error in the library cannot hide itself. The fixture holds the
 * library lock throughout each test body.
 */
#include "libs/fpl/FPL.h"
#include "OwnedSwath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Pts = std::vector<std::pair<double, double>>;

class SwathBuilding : public ::testing::Test
{
protected:
    // The library is initialised and the pattern chosen before the lock is taken, and TearDown
    // gives it back. swaths_ is destroyed with the fixture, after that unlock.
    void SetUp() override
    {
        FPL_Init();
        FPL_SetPattern(0);
        FPL_Lock();
    }
    void TearDown() override { FPL_Unlock(); }
    FPL_Swath* Make(const Pts& pts) { return swaths_.Make(pts); }
    fpltest::OwnedSwaths swaths_;
};

// Distance from a point to a polyline, computed independently of the library.
double DistToPolyline(const Pts& line, double e, double n)
{
    // A line of fewer than two points has no segment and returns this huge value, which fails any
    // tolerance check.
    double best = 1e300;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double ax = line[i].first, ay = line[i].second;
        const double dx = line[i + 1].first - ax, dy = line[i + 1].second - ay;
        const double l2 = dx * dx + dy * dy;
        // A repeated point gives a segment of length zero; t = 0 then measures to that point
        // instead of dividing by zero. The clamp keeps the nearest point between the segment's
        // ends.
        double t = l2 > 0 ? ((e - ax) * dx + (n - ay) * dy) / l2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(e - (ax + t * dx), n - (ay + t * dy)));
    }
    return best;
}

// Copies the positions and drops the height. An empty swath gives an empty list without touching
// pPoint, which may be null.
Pts PointsOf(const FPL_Swath* s)
{
    Pts p;
    for (int i = 0; i < s->PointCount; ++i)
        p.emplace_back(s->pPoint[i].east, s->pPoint[i].north);
    return p;
}

// True only if each segment's ends lie strictly on opposite sides of the other. Touching ends and
// overlaps do not count. For (0,0)-(10,0) and (5,-5)-(5,5) the four values are -50, 50, 50 and
// -50, so they cross.
bool ProperCross(std::pair<double, double> a, std::pair<double, double> b, std::pair<double, double> c,
                 std::pair<double, double> d)
{
    auto orient = [](std::pair<double, double> p, std::pair<double, double> q, std::pair<double, double> r) {
        return (q.first - p.first) * (r.second - p.second) - (q.second - p.second) * (r.first - p.first);
    };
    const double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    const double eps = 1e-9;
    return ((o1 > eps && o2 < -eps) || (o1 < -eps && o2 > eps)) && ((o3 > eps && o4 < -eps) || (o3 < -eps && o4 > eps));
}

// Compares each pair of segments that are not neighbours. The list must not be empty, since size()
// - 1 is unsigned.
bool SelfIntersects(const Pts& p, bool ring)
{
    const size_t segs = p.size() - 1;
    for (size_t i = 0; i < segs; ++i)
        for (size_t j = i + 2; j < segs; ++j) {
            // In a closed ring the first and last segments meet at the closing point, so they are
            // neighbours too.
            if (ring && i == 0 && j == segs - 1)
                continue;
            if (ProperCross(p[i], p[i + 1], p[j], p[j + 1]))
                return true;
        }
    return false;
}

// Expects the first point repeated at the end, as no closing edge is added. The clockwise square
// of side 20 gives -400.
double SignedArea(const Pts& p)
{
    double a = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        a += p[i].first * p[i + 1].second - p[i + 1].first * p[i].second;
    return a / 2; // positive anticlockwise
}

// Angles run clockwise from north round the origin, so a growing angle turns right and the outside
// of the arc lies on the left.
Pts Arc(double r, double from, double to, int n)
{
    Pts p;
    for (int i = 0; i <= n; ++i) {
        const double t = from + (to - from) * i / n;
        p.emplace_back(r * std::sin(t), r * std::cos(t));
    }
    return p;
}

Pts Square(double side, bool anticlockwise)
{
    // Listed clockwise with the start repeated; reversing keeps it closed.
    Pts p = {{0, 0}, {0, side}, {side, side}, {side, 0}, {0, 0}};
    if (anticlockwise)
        std::reverse(p.begin(), p.end());
    return p;
}

// Up x = 0, over a half circle of radius 4 centred on (4, 50), down x = 8.
Pts TightU()
{
    Pts p = {{0, 0}};
    for (int i = 0; i <= 12; ++i) {
        const double t = kFPLPi * i / 12;
        p.emplace_back(4 - 4 * std::cos(t), 50 + 4 * std::sin(t));
    }
    p.emplace_back(8, 0);
    return p;
}

// For open shapes a positive distance means left of travel. For rings a negative one shrinks the
// ring whichever way it was drawn.
struct OffsetCase
{
    const char* name;
    Pts shape;
    double distance;
};

TEST_F(SwathBuilding, OffsetPointsLieAtTheDistanceWithoutCrossings)
{
    // The tight U is the hard case: 3 m inwards leaves a radius of 1 m and legs only 2 m apart, so
    // crossings would show easily.
    const std::vector<OffsetCase> cases = {
        {"straight left", {{0, 0}, {0, 100}}, 3.0},
        {"straight right", {{0, 0}, {0, 100}}, -3.0},
        {"quarter arc outside", Arc(50, 0, kFPLHalfPi, 40), 6.0},
        {"quarter arc inside", Arc(50, 0, kFPLHalfPi, 40), -6.0},
        {"tight U inside", TightU(), -3.0},
        {"square ring outwards", Square(20, true), 2.0},
        {"square ring inwards", Square(20, true), -2.0},
        {"square ring clockwise inwards", Square(20, false), -5.0},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        FPL_Swath* s = Make(c.shape);
        ASSERT_EQ(FPL_OffsetSwath(s, c.distance, false), 0);
        const Pts out = PointsOf(s);
        ASSERT_GE(out.size(), 2u);
        for (const auto& p : out)
            EXPECT_NEAR(DistToPolyline(c.shape, p.first, p.second), std::fabs(c.distance), 0.05);
        const bool ring = c.shape.front() == c.shape.back();
        EXPECT_FALSE(SelfIntersects(out, ring));
        if (ring) {
            // The result must run clockwise even when the input ring ran the other way.
            EXPECT_LT(SignedArea(out), 0.0); // clockwise
            const double side = std::sqrt(std::fabs(SignedArea(c.shape)));
            const double inner = side + 2 * c.distance;
            // The area is compared only when shrinking: side 20 at -2 leaves 16 * 16 = 256.
            // Outwards, a sharp corner would lie 2.83 m from the old one and fail the distance
            // check above, so the result is no full square.
            if (c.distance < 0) {
                EXPECT_NEAR(std::fabs(SignedArea(out)), inner * inner, 0.5);
            }
        }
    }
}

TEST_F(SwathBuilding, StraightOffsetMovesLeftForPositiveDistance)
{
    FPL_Swath* s = Make({{0, 0}, {0, 10}});
    ASSERT_EQ(FPL_OffsetSwath(s, 3.0, false), 0);
    ASSERT_EQ(s->PointCount, 2);
    EXPECT_NEAR(s->pPoint[0].east, -3.0, 1e-9);
    EXPECT_NEAR(s->pPoint[1].east, -3.0, 1e-9);
    EXPECT_NEAR(s->pPoint[1].north, 10.0, 1e-9);
}

TEST_F(SwathBuilding, CollapsingRingAndDegenerateInputFailWithAnEmptySwath)
{
    // 6 m from each side of a 10 m square leaves 10 - 12 = -2 m, so nothing remains. The swath is
    // then emptied and its point pointer null, and the caller must not read points after -2.
    FPL_Swath* ring = Make(Square(10, false));
    EXPECT_EQ(FPL_OffsetSwath(ring, -6.0, false), -2);
    EXPECT_EQ(ring->PointCount, 0);
    EXPECT_EQ(ring->pPoint, nullptr);
    FPL_Swath* one = Make({{1, 1}});
    EXPECT_EQ(FPL_OffsetSwath(one, 2.0, false), -2);
    EXPECT_EQ(FPL_OffsetSwath(nullptr, 2.0, false), -1);
    // The failing paths must also release their memory without raising a heap error.
    EXPECT_EQ(FPL_HeapFatalCode(), 0);
}

TEST_F(SwathBuilding, LoopRemovalCutsShortLoopsOnly)
{
    // A figure-of-eight kink: the path crosses its own first leg at (0, 19),
    // round a loop about 17 m long.
    const Pts figure8 = {{0, 0}, {0, 20}, {3, 23}, {6, 20}, {3, 17}, {-3, 21}, {-3, 60}};
    // The same loop is cut at distance 5 and kept at 1, so the length limit depends on the
    // distance passed in.
    struct Case
    {
        double distance;
        bool expectCut;
    } cases[] = {{5.0, true}, {1.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        FPL_Swath* s = Make(figure8);
        FPL_RemoveLoops(s, c.distance);
        EXPECT_EQ(SelfIntersects(PointsOf(s), false), !c.expectCut);
    }
}

// The result is 1 for a single shared point, 2 for an overlap along the same line and 0 for none.
TEST_F(SwathBuilding, SegmentIntersectCases)
{
    const ENUPoint a1 = {0, 0, 0}, a2 = {10, 0, 0};
    ENUPoint x;
    const ENUPoint b1 = {5, -5, 0}, b2 = {5, 5, 0};
    EXPECT_EQ(FPL_SegmentIntersect(&a1, &a2, &b1, &b2, &x), 1);
    EXPECT_NEAR(x.east, 5, 1e-12);
    const ENUPoint c1 = {10, 0, 0}, c2 = {10, 5, 0};
    EXPECT_EQ(FPL_SegmentIntersect(&a1, &a2, &c1, &c2, &x), 1); // touching ends
    const ENUPoint d1 = {2, 0, 0}, d2 = {8, 0, 0};
    EXPECT_EQ(FPL_SegmentIntersect(&a1, &a2, &d1, &d2, &x), 2);
    // A segment of length zero counts as no intersection, even though its point lies on the first
    // segment.
    const ENUPoint e1 = {2, 0, 0}, e2 = {2, 0, 0};
    EXPECT_EQ(FPL_SegmentIntersect(&a1, &a2, &e1, &e2, &x), 0);
}

// Hausdorff distance between the polylines, sampled along both.
double Hausdorff(const Pts& a, const Pts& b)
{
    auto oneWay = [](const Pts& from, const Pts& to) {
        double worst = 0;
        for (size_t i = 0; i + 1 < from.size(); ++i)
            for (int k = 0; k <= 10; ++k) {
                const double t = k / 10.0;
                const double e = from[i].first + t * (from[i + 1].first - from[i].first);
                const double n = from[i].second + t * (from[i + 1].second - from[i].second);
                worst = std::max(worst, DistToPolyline(to, e, n));
            }
        return worst;
    };
    // Both directions are needed: a line covering only part of the other would score zero one way.
    return std::max(oneWay(a, b), oneWay(b, a));
}

TEST_F(SwathBuilding, ReductionKeepsShapeWithinTolerance)
{
    // On the arc of radius 40 a chord of about 5.7 m strays 0.1 m, while the points lie 0.42 m
    // apart, so many can go. The corner of the L has to stay.
    _fpl_Config.DataReductionLimit = 0.1;
    const std::vector<std::pair<const char*, Pts>> shapes = {
        {"line", [] { Pts p; for (int i = 0; i < 200; ++i) p.emplace_back(0, i); return p; }()},
        {"arc", Arc(40, 0, kFPLPi, 300)},
        {"L", [] { Pts p; for (int i = 0; i <= 50; ++i) p.emplace_back(0, i); for (int i = 1; i <= 50; ++i) p.emplace_back(i, 50); return p; }()},
    };
    for (const auto& sh : shapes) {
        SCOPED_TRACE(sh.first);
        FPL_Swath* s = Make(sh.second);
        FPL_ReduceSwathPoints(s, true);
        const Pts out = PointsOf(s);
        EXPECT_LT(out.size(), sh.second.size());
        EXPECT_LE(Hausdorff(out, sh.second), 0.1 + 1e-6);
        // The ends are compared exactly: they must be kept, not recomputed.
        EXPECT_EQ(out.front(), sh.second.front());
        EXPECT_EQ(out.back(), sh.second.back());
    }
}

TEST_F(SwathBuilding, DensityFillsLongGapsAndKeepsTheEnd)
{
    FPL_Swath* s = Make({{0, 0}, {0, 40}, {0, 100}});
    FPL_GeneratePointDensity(s, 5.0, false);
    ASSERT_GT(s->PointCount, 15);
    EXPECT_DOUBLE_EQ(s->pPoint[s->PointCount - 1].north, 100.0);
    for (int i = 0; i + 1 < s->PointCount; ++i) {
        const double gap = s->pPoint[i + 1].north - s->pPoint[i].north;
        // Gaps must lie between 3 m and 15 m for a distance of 5, so points are neither crowded
        // nor sparse. The lower bound also proves that they stay in order.
        EXPECT_GT(gap, 0.6 * 5.0 - 1e-9);
        EXPECT_LT(gap, 3 * 5.0);
    }
}

} // namespace
