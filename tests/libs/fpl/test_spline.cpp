// The chord-length spline, the curve geometry built on it (nearest point,
// fitted arcs, pivot circle) and the constant point density resampling.
#include "GuidanceFixtures.h"

#include <cstdarg>
#include <cstdio>
#include <string>

using namespace fpltest;

namespace {

std::string g_messages;
void CollectMessage(const char* format, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    g_messages += buf;
    g_messages += '\n';
}

class Spline : public GuidanceTest
{
protected:
    void SetUp() override
    {
        GuidanceTest::SetUp();
        g_messages.clear();
        FPL_SetMessageHook(&CollectMessage);
        _fpl_minPointSeparation = 0;
        FPL_Lock(); // the heap belongs to whoever holds the library lock
    }
    void TearDown() override
    {
        FPL_Unlock();
        FPL_SetMessageHook(&FPL_NullMessageHook);
        GuidanceTest::TearDown();
    }
    void Evaluate(const SplineWorkspace& ws, int seg, double s, double* e, double* n)
    {
        float v, d;
        const float ce[4] = {ws.east[seg].a, ws.east[seg].b, ws.east[seg].c, ws.east[seg].d};
        const float cn[4] = {ws.north[seg].a, ws.north[seg].b, ws.north[seg].c, ws.north[seg].d};
        FPL_EvaluatePolynomial(4, ce, static_cast<float>(s), &v, &d);
        *e = v;
        FPL_EvaluatePolynomial(4, cn, static_cast<float>(s), &v, &d);
        *n = v;
    }
    OwnedSwath m_owner;
    FPL_Swath& m_swath = *m_owner;
};

TEST_F(Spline, PassesThroughItsKnotsWithFiniteCoefficients)
{
    const std::vector<ENUPoint> pts = SCurve(40.0, 4.0);
    ASSERT_TRUE(FillSwath(&m_swath, pts));
    SplineWorkspace ws{};
    ws.swath = &m_swath;
    ASSERT_TRUE(FPL_SplineAlloc(&ws));
    ASSERT_TRUE(FPL_SplineFit(&ws));
    for (int i = 0; i + 1 < m_swath.PointCount; ++i) {
        double e, n;
        Evaluate(ws, i, 0.0, &e, &n);
        EXPECT_NEAR(e, pts[i].east, 1e-3);
        EXPECT_NEAR(n, pts[i].north, 1e-3);
        Evaluate(ws, i, ws.h[i], &e, &n);
        EXPECT_NEAR(e, pts[i + 1].east, 2e-3);
        EXPECT_NEAR(n, pts[i + 1].north, 2e-3);
        // Between the knots the spline stays on the arcs (radius 40 m about
        // (40, 0) and (40, 80)), not on the chords; the end segments follow
        // the end directions measured over half a swath width.
        if (i == 0 || i + 2 == m_swath.PointCount)
            continue;
        Evaluate(ws, i, ws.h[i] / 2, &e, &n);
        const double d1 = std::fabs(std::hypot(e - 40, n) - 40);
        const double d2 = std::fabs(std::hypot(e - 40, n - 80) - 40);
        EXPECT_LT(std::min(d1, d2), 0.02) << i;
    }
    FPL_SplineFree(&ws);
    EXPECT_EQ(ws.swath, nullptr);
    EXPECT_EQ(ws.h, nullptr);
}

TEST_F(Spline, StraightSwathHasNoCurvature)
{
    ASSERT_TRUE(FillSwath(&m_swath, Line({5, 5, 0}, 0.5, 3.0, 6)));
    SplineWorkspace ws{};
    ws.swath = &m_swath;
    ASSERT_TRUE(FPL_SplineAlloc(&ws));
    ASSERT_TRUE(FPL_SplineFit(&ws));
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(ws.east[i].c, 0.0, 1e-5);
        EXPECT_NEAR(ws.east[i].d, 0.0, 1e-5);
        EXPECT_NEAR(ws.east[i].b, std::sin(0.5), 1e-5);
        EXPECT_NEAR(ws.north[i].b, std::cos(0.5), 1e-5);
    }
    FPL_SplineFree(&ws);
}

TEST_F(Spline, DegenerateInputs)
{
    SplineWorkspace ws{};
    // One point: nothing allocated.
    ASSERT_TRUE(FillSwath(&m_swath, {{0, 0, 0}}));
    ws.swath = &m_swath;
    EXPECT_FALSE(FPL_SplineAlloc(&ws));
    FPL_SplineFree(&ws);
    // Two points: true without computing.
    ASSERT_TRUE(FillSwath(&m_swath, {{0, 0, 0}, {0, 10, 0}}));
    ws.swath = &m_swath;
    ASSERT_TRUE(FPL_SplineAlloc(&ws));
    EXPECT_TRUE(FPL_SplineFit(&ws));
    FPL_SplineFree(&ws);
    // More points than allocated for.
    ASSERT_TRUE(FillSwath(&m_swath, Line({0, 0, 0}, 0, 1, 4)));
    ws.swath = &m_swath;
    ASSERT_TRUE(FPL_SplineAlloc(&ws));
    OwnedSwath bigger(Line({0, 0, 0}, 0, 1, 6));
    ASSERT_EQ(bigger->PointCount, 6);
    ws.swath = bigger;
    EXPECT_FALSE(FPL_SplineFit(&ws));
    FPL_SplineFree(&ws);
    // A repeated point leaves no knot spacing: refused, not NaN.
    ASSERT_TRUE(FillSwath(&m_swath, {{0, 0, 0}, {0, 5, 0}, {0, 5, 0}, {3, 9, 0}}));
    ws.swath = &m_swath;
    ASSERT_TRUE(FPL_SplineAlloc(&ws));
    EXPECT_FALSE(FPL_SplineFit(&ws));
    FPL_SplineFree(&ws);
}

TEST_F(Spline, ClosedCircleJoinsSmoothly)
{
    const std::vector<ENUPoint> ring = ClockwiseCircle({0, 0, 0}, 30.0, 24);
    ASSERT_TRUE(FillSwath(&m_swath, ring));
    SplineWorkspace ws{};
    ws.swath = &m_swath;
    ASSERT_TRUE(FPL_SplineAlloc(&ws));
    ASSERT_TRUE(FPL_SplineFit(&ws));
    // At the join the tangent is east (the circle's tangent at north), at
    // both ends, with the arc-over-chord length factor.
    const double alpha = kFPLPi / 24; // half the turn per segment
    const double f = alpha / std::sin(alpha);
    EXPECT_NEAR(ws.east[0].b, f, 1e-4);
    EXPECT_NEAR(ws.north[0].b, 0.0, 1e-4);
    // The last segment ends on the first point, heading east too.
    const int last = m_swath.PointCount - 2;
    double e, n;
    Evaluate(ws, last, ws.h[last], &e, &n);
    EXPECT_NEAR(e, ring[0].east, 2e-3);
    EXPECT_NEAR(n, ring[0].north, 2e-3);
    FPL_SplineFree(&ws);
}

TEST_F(Spline, NearestPointOnTheSplineOfACircle)
{
    const double R = 30.0;
    ASSERT_TRUE(FillSwath(&m_swath, ClockwiseCircle({0, 0, 0}, R, 36)));
    SplineWorkspace ws{};
    ws.swath = &m_swath;
    ASSERT_TRUE(FPL_SplineAlloc(&ws));
    ASSERT_TRUE(FPL_SplineFit(&ws));
    for (int seg = 1; seg < 34; seg += 4) {
        const double a = kFPLTwoPi * (seg + 0.4) / 36;
        for (const double d : {R - 2.0, R, R + 3.0}) {
            const ENUPoint p = {d * std::sin(a), d * std::cos(a), 0};
            FPL_GuidanceInfo g;
            FPL_ClearGuidanceInfo(&g);
            FPL_GuideAlongSwathSpline(static_cast<short>(seg), &p, &ws, &g);
            // Right of a clockwise circle is inside; a right turn has a positive radius.
            EXPECT_NEAR(g.XTE, R - d, 0.01) << seg << " " << d;
            EXPECT_NEAR(g.PathRadius, R, 0.5);
            EXPECT_NEAR(FPL_NormalizeAngle(g.PathHeading - (a + kFPLHalfPi)), 0.0, 0.01);
            EXPECT_NEAR(std::hypot(g.PathPoint.east, g.PathPoint.north), R, 0.01);
        }
    }
    // A start beyond the arrays does nothing.
    FPL_GuidanceInfo g;
    FPL_ClearGuidanceInfo(&g);
    const ENUPoint p = {0, R, 0};
    FPL_GuideAlongSwathSpline(static_cast<short>(m_swath.PointCount + 1), &p, &ws, &g);
    EXPECT_TRUE(FPL_IsNull(g.XTE));
    FPL_SplineFree(&ws);
}

TEST_F(Spline, FittedArcAndPivotCircle)
{
    // Three points of a right-hand circle of radius 50 about (50, 0).
    std::vector<ENUPoint> pts;
    for (int i = 0; i < 4; ++i) {
        const double a = kFPLTwoPi * 0.75 + 0.1 * i; // from west of the centre, clockwise
        pts.push_back({50 + 50 * std::sin(a), 50 * std::cos(a), 0});
    }
    ASSERT_TRUE(FillSwath(&m_swath, pts));
    FPL_ArcFit arc;
    FPL_FitArc(&arc, &m_swath.pPoint[1], &m_swath.pPoint[2]);
    ASSERT_TRUE(arc.valid);
    EXPECT_NEAR(arc.centre.east, 50.0, 1e-6);
    EXPECT_NEAR(arc.centre.north, 0.0, 1e-6);
    EXPECT_NEAR(arc.radius, 50.0, 1e-6);
    EXPECT_EQ(arc.turn, 1.0);
    // Collinear points give no arc.
    ASSERT_TRUE(FillSwath(&m_swath, Line({0, 0, 0}, 1.0, 5.0, 4)));
    FPL_FitArc(&arc, &m_swath.pPoint[1], &m_swath.pPoint[2]);
    EXPECT_FALSE(arc.valid);

    _fpl_Pivot.Centre = {100, 100, 0};
    _fpl_Pivot.RingRadius = 40.0;
    FPL_VehicleFix f = Fix(100, 150, 0, 5); // due north of the centre
    EXPECT_NEAR(FPL_PivotHeading(&f), kFPLHalfPi, 1e-12);
    ENUPoint nearest;
    FPL_PivotNearestPoint(&nearest, &f);
    EXPECT_NEAR(nearest.east, 100.0, 1e-9);
    EXPECT_NEAR(nearest.north, 140.0, 1e-9);
}

TEST_F(Spline, ResamplingCounts)
{
    struct Case
    {
        int points;
        double spacing;
        int expectPoints;
        double expectSpacing;
    } cases[] = {
        {11, 5.0, 21, 99.99 / 20}, // more intervals than points: 20 at 4.9995 m
        {50, 5.0, 51, 99.99 / 50}, // the old count is larger: 50 intervals
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(FillSwath(&m_swath, Line({0, 0, 0}, 0.3, 100.0 / (c.points - 1), c.points)));
        FPL_GenerateConstantPointDensity2(&m_swath, c.spacing, false);
        ASSERT_EQ(m_swath.PointCount, c.expectPoints);
        for (int i = 1; i + 1 < m_swath.PointCount; ++i)
            EXPECT_NEAR(FPL_Distance2D(FPL_AsPoint(&m_swath.pPoint[i - 1]), FPL_AsPoint(&m_swath.pPoint[i])),
                        c.expectSpacing, 1e-4);
        EXPECT_NEAR(m_swath.pPoint[m_swath.PointCount - 1].east, 100.0 * std::sin(0.3), 1e-9);
        EXPECT_NEAR(m_swath.pPoint[m_swath.PointCount - 1].north, 100.0 * std::cos(0.3), 1e-9);
        EXPECT_EQ(m_swath.pPoint[0].east, 0.0);
    }
    EXPECT_TRUE(g_messages.empty()) << g_messages;
}

TEST_F(Spline, ResamplingACurveKeepsItOnTheCurve)
{
    const std::vector<ENUPoint> pts = SCurve(40.0, 7.0); // coarse and uneven at the joint
    ASSERT_TRUE(FillSwath(&m_swath, pts));
    FPL_GenerateConstantPointDensity2(&m_swath, 2.0, false);
    ASSERT_GT(m_swath.PointCount, 40);
    for (int i = 0; i < m_swath.PointCount; ++i) {
        const FPL_SwathPoint& p = m_swath.pPoint[i];
        ASSERT_TRUE(std::isfinite(p.east) && std::isfinite(p.north));
        // Distance to the true arcs: the right arc about (40, 0), the left about (40, 80).
        const double d1 = std::fabs(std::hypot(p.east - 40, p.north) - 40);
        const double d2 = std::fabs(std::hypot(p.east - 40, p.north - 80) - 40);
        EXPECT_LT(std::min(d1, d2), 0.15) << i;
    }
}

TEST_F(Spline, ResamplingDegenerateSwaths)
{
    // Two points: unchanged, silent.
    ASSERT_TRUE(FillSwath(&m_swath, {{0, 0, 0}, {0, 10, 0}}));
    FPL_GenerateConstantPointDensity2(&m_swath, 1.0, false);
    EXPECT_EQ(m_swath.PointCount, 2);
    // Repeated points are dropped before the fit: no NaN.
    ASSERT_TRUE(FillSwath(&m_swath, {{0, 0, 0}, {0, 10, 0}, {0, 10, 0}, {5, 18, 0}, {5, 18, 0}, {12, 22, 0}}));
    FPL_GenerateConstantPointDensity2(&m_swath, 1.0, false);
    ASSERT_GT(m_swath.PointCount, 20);
    for (int i = 0; i < m_swath.PointCount; ++i)
        ASSERT_TRUE(std::isfinite(m_swath.pPoint[i].east) && std::isfinite(m_swath.pPoint[i].north)) << i;
    EXPECT_EQ(m_swath.pPoint[m_swath.PointCount - 1].east, 12.0);
    // All at one place: reported, unchanged.
    ASSERT_TRUE(FillSwath(&m_swath, {{3, 3, 0}, {3, 3, 0}, {3, 3, 0}}));
    g_messages.clear();
    FPL_GenerateConstantPointDensity2(&m_swath, 1.0, false);
    EXPECT_LE(m_swath.PointCount, 3);
    EXPECT_TRUE(m_swath.PointCount < 3 || g_messages.find("old length <= 0.0") != std::string::npos);
    // A closed ring stays closed.
    ASSERT_TRUE(FillSwath(&m_swath, ClockwiseCircle({0, 0, 0}, 20, 12)));
    FPL_GenerateConstantPointDensity2(&m_swath, 2.0, false);
    EXPECT_TRUE(FPL_PointsEqual(FPL_AsPoint(&m_swath.pPoint[0]), FPL_AsPoint(&m_swath.pPoint[m_swath.PointCount - 1])));
    for (int i = 0; i < m_swath.PointCount; ++i)
        EXPECT_NEAR(std::hypot(m_swath.pPoint[i].east, m_swath.pPoint[i].north), 20.0, 0.1);
    // The minimum point separation sets a floor on the spacing.
    _fpl_minPointSeparation = 5;
    ASSERT_TRUE(FillSwath(&m_swath, Line({0, 0, 0}, 0, 10, 11)));
    FPL_GenerateConstantPointDensity2(&m_swath, 1.0, false);
    EXPECT_EQ(m_swath.PointCount, 41); // 100 m at 2.5 m
    g_messages.clear();
    FPL_GenerateConstantPointDensity2(nullptr, 1.0, false);
    EXPECT_NE(g_messages.find("NULL pSwath pointer"), std::string::npos);
}

} // namespace
