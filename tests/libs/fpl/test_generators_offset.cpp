// The pattern generators with the library's own offset and clean-up: tight
// bends whose inner swaths must drop loops, headland rings of real field
// shapes, the clean-up that keeps small rings whole, and resampling.
#include "GuidanceFixtures.h"

#include "libs/fpl/patterns/FPLEquidistantCurves.h"
#include "libs/fpl/patterns/FPLHeadlands.h"
#include "libs/fpl/swaths/FPLSwathCleanUp.h"
#include "libs/fpl/swaths/FPLPointDensity.h"
#include "libs/fpl/swaths/FPLPointReduction.h"
#include "libs/fpl/swaths/FPLSpline.h"
#include "libs/fpl/swaths/FPLSwathCleanUp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

using namespace fpltest;

namespace {

std::vector<ENUPoint> PointsOf(const FPL_Swath* s)
{
    std::vector<ENUPoint> v;
    for (int i = 0; s && s->pPoint && i < s->PointCount; ++i)
        v.push_back({s->pPoint[i].east, s->pPoint[i].north, 0.0});
    return v;
}

// Proper crossing of segments ab and cd (touching ends do not count).
bool Cross(ENUPoint a, ENUPoint b, ENUPoint c, ENUPoint d)
{
    auto orient = [](ENUPoint p, ENUPoint q, ENUPoint r) {
        return (q.east - p.east) * (r.north - p.north) - (q.north - p.north) * (r.east - p.east);
    };
    const double d1 = orient(c, d, a), d2 = orient(c, d, b), d3 = orient(a, b, c), d4 = orient(a, b, d);
    return ((d1 > 1e-9 && d2 < -1e-9) || (d1 < -1e-9 && d2 > 1e-9))
           && ((d3 > 1e-9 && d4 < -1e-9) || (d3 < -1e-9 && d4 > 1e-9));
}

int SelfCrossings(const std::vector<ENUPoint>& p, bool closed)
{
    int count = 0;
    const size_t n = p.size();
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 2; j + 1 < n; ++j) {
            if (closed && i == 0 && j + 2 == n)
                continue; // the closing point joins the last segment to the first
            if (Cross(p[i], p[i + 1], p[j], p[j + 1]))
                ++count;
        }
    return count;
}

std::vector<ENUPoint> Closed(std::vector<ENUPoint> corners)
{
    corners.push_back(corners.front());
    return corners;
}

// An open path: 100 m north, a quarter turn of radius r to the right, 100 m
// east.
std::vector<ENUPoint> BendPath(double r)
{
    std::vector<ENUPoint> p;
    for (int i = 0; i <= 20; ++i)
        p.push_back({0.0, 5.0 * i, 0.0});
    for (int k = 1; k < 12; ++k) {
        const double a = 0.5 * kFPLPi * k / 12.0;
        p.push_back({r - r * std::cos(a), 100.0 + r * std::sin(a), 0.0});
    }
    for (int i = 0; i <= 20; ++i)
        p.push_back({r + 5.0 * i, 100.0 + r, 0.0});
    return p;
}

class GeneratorsWithOffset : public GuidanceTest
{
protected:
    void SetUp() override
    {
        GuidanceTest::SetUp();
        // The library's own offset, with its resample-after-offset step.
        ASSERT_EQ(_fpl_OffsetSwath, &FPL_OffsetAndResample);
    }
    const FPL_Swath* Curve(int k)
    {
        const FPL_Swath* s = nullptr;
        for (int guard = 0; guard < 100; ++guard) {
            s = FPL_GetSwath({static_cast<int16_t>(k), eSwathCurvedMain});
            if (!s || s == &_fpl_MainSwath[k + kFPLMainSwathIndexOfZero])
                return s;
        }
        return nullptr;
    }
};

// A bend of radius 6 m with 10 m swaths: toward the inside every swath
// would loop round the corner and must come out with the loop cut; toward
// the outside the bend widens. Either way each swath runs W from the one
// before it and never crosses itself.
TEST_F(GeneratorsWithOffset, EquidistantSwathsDropTheLoopsOfATightBend)
{
    ASSERT_EQ(FPL_SetPattern(ePTRN_EQUIDISTANT_CURVES), ePTRN_EQUIDISTANT_CURVES);
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
    FPL_SetAccessPaths(-1.0, -1, -1, -1);
    FPL_SetSmoothCurves(false); // the offset's spacing, before any corner is rounded
    const std::vector<ENUPoint> base = BendPath(6.0);
    ASSERT_TRUE(FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], base));

    for (int dir : {1, -1}) {
        std::vector<ENUPoint> inner = base;
        for (int step = 1; step <= 3; ++step) {
            const int k = dir * step;
            const FPL_Swath* s = Curve(k);
            ASSERT_NE(s, nullptr) << k;
            const std::vector<ENUPoint> pts = PointsOf(s);
            ASSERT_GE(pts.size(), 2u) << k;
            EXPECT_EQ(SelfCrossings(pts, false), 0) << "swath " << k;
            for (size_t i = 0; i < pts.size(); ++i)
                EXPECT_NEAR(PolylineDistance(inner, pts[i]), 10.0, 0.1) << "swath " << k << " point " << i;
            inner = pts;
        }
    }
}

// Radius of the circle through every three consecutive points of a swath
// (wrapping round a ring), the smallest one; collinear points do not count.
double SmallestThreePointRadius(const FPL_Swath* s)
{
    const int n = s->PointCount;
    const bool ring = n > 3 && FPL_PointsEqual(FPL_AsPoint(&s->pPoint[0]), FPL_AsPoint(&s->pPoint[n - 1]));
    const int m = ring ? n - 1 : n;
    double smallest = 1e300;
    for (int i = ring ? 0 : 1; i < (ring ? m : n - 1); ++i) {
        const FPL_SwathPoint& a = s->pPoint[(i - 1 + m) % m];
        const FPL_SwathPoint& b = s->pPoint[i];
        const FPL_SwathPoint& c = s->pPoint[(i + 1) % m];
        const double abE = b.east - a.east, abN = b.north - a.north;
        const double acE = c.east - a.east, acN = c.north - a.north;
        const double cross = std::fabs(abE * acN - abN * acE);
        if (cross < 1e-9)
            continue;
        const double r = std::hypot(abE, abN) * std::hypot(c.east - b.east, c.north - b.north) * std::hypot(acE, acN)
                         / (2.0 * cross);
        smallest = std::min(smallest, r);
    }
    return smallest;
}

// The swaths the generators hand out can be driven with the turn radius:
// the clean-up of every generated swath runs the smoothing step of the
// builder set in use. An L-shaped field (W 10 m, turn radius 20 m), its
// first three headland rings and three equidistant swaths either side of
// an L-shaped base curve. The rings hold in the library's own defaults and
// in the settings the display gives the library (5 m minimum point
// separation switched on, offsets resampled: the guidance manager and the
// field set-up apply them, test_pattern_swath_accuracy drives them through
// the guidance thread); the curve swaths are built in the display's
// settings, since without the resampling an inside corner keeps no points
// to smooth with. A filleted corner is three points on its turn circle, or
// within 3 % of it where a ring closes on its start; curvature limiting is
// followed by the spline resampling of set 1, whose cubic through the
// limited corner bends up to a tenth tighter.
TEST_F(GeneratorsWithOffset, GeneratedSwathsCanBeFollowedWithTheTurnRadius)
{
    const double R = 20.0;
    const std::vector<ENUPoint> field =
        Closed({{0, 0, 0}, {0, 400, 0}, {200, 400, 0}, {200, 200, 0}, {400, 200, 0}, {400, 0, 0}});
    std::vector<ENUPoint> base;
    for (int i = 0; i <= 40; ++i)
        base.push_back({0.0, 5.0 * i, 0.0});
    for (int i = 1; i <= 40; ++i)
        base.push_back({5.0 * i, 200.0, 0.0});
    auto useSettings = [](bool display) {
        FPL_SetDataReduction(display ? 0.1 : -1.0, display ? 50 : -1, display ? 5 : 6);
        FPL_UseMinPointSeparation(display);
        FPL_SetResampleAfterOffset(display ? 1 : 0);
    };
    for (const int set : {0, 1}) {
        const double margin = set == 0 ? 0.97 : 0.85;
        for (const bool display : {true, false}) {
            SCOPED_TRACE(testing::Message() << "builder set " << set << (display ? ", display settings" : ", defaults"));
            useSettings(display);
            ASSERT_EQ(FPL_SetPattern(ePTRN_HEADLAND_AB_AUTO), ePTRN_HEADLAND_AB_AUTO);
            FPL_SelectSwathBuilders(set);
            FPL_SetImplementGeometry(10.0, 0.0, 0.0, R);
            FPL_SetNumberOfHeadlands(4);
            ASSERT_TRUE(FillSwath(&_fpl_HeadlandSwath[0], field));
            for (int16_t n = 1; n <= 3; ++n) {
                const FPL_Swath* ring = FPL_GetHeadlandSwath(n);
                ASSERT_TRUE(ring && ring->pPoint && ring->PointCount > 20) << "ring " << n;
                EXPECT_GE(SmallestThreePointRadius(ring), margin * R) << "ring " << n;
            }
        }

        SCOPED_TRACE(testing::Message() << "builder set " << set << ", display settings");
        useSettings(true);
        ASSERT_EQ(FPL_SetPattern(ePTRN_EQUIDISTANT_CURVES), ePTRN_EQUIDISTANT_CURVES);
        FPL_SelectSwathBuilders(set);
        FPL_SetImplementGeometry(10.0, 0.0, 0.0, R);
        FPL_SetAccessPaths(-1.0, -1, -1, -1);
        ASSERT_TRUE(FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], base));
        for (const int k : {1, 2, 3, -1, -2, -3}) {
            const FPL_Swath* s = Curve(k);
            ASSERT_TRUE(s && s->pPoint && s->PointCount > 3) << "swath " << k;
            EXPECT_GE(SmallestThreePointRadius(s), margin * R) << "swath " << k;
        }
    }
}

// Exact offsets of a reference line made of circular arcs: the distance of
// a point from the offset at d of the arc whose sector holds it (the nearer
// when two do); negative when no sector does (beyond the line's ends).
struct SArc
{
    double ce, cn, r, a0, a1; // centre, radius, angles from east, anticlockwise
};

double ExactOffsetError(const std::vector<SArc>& line, double east, double north, double d)
{
    double best = -1.0;
    for (const SArc& arc : line) {
        const double a = std::atan2(north - arc.cn, east - arc.ce);
        bool inSector = false;
        for (double w = a - 4.0 * kFPLPi; w <= a + 4.0 * kFPLPi; w += 2.0 * kFPLPi)
            inSector = inSector || (w >= std::min(arc.a0, arc.a1) && w <= std::max(arc.a0, arc.a1));
        if (!inSector)
            continue;
        const double e = std::fabs(std::fabs(std::hypot(east - arc.ce, north - arc.cn) - arc.r) - d);
        if (best < 0.0 || e < best)
            best = e;
    }
    return best;
}

// The largest distance from the exact offset at the swath's points and
// along its chords (every 5 cm).
std::pair<double, double> ExactOffsetErrors(const std::vector<SArc>& line, const FPL_Swath* s, double d)
{
    double atPoints = 0.0;
    double alongChords = 0.0;
    for (int i = 0; i < s->PointCount; ++i)
        atPoints = std::max(atPoints, ExactOffsetError(line, s->pPoint[i].east, s->pPoint[i].north, d));
    for (int i = 0; i + 1 < s->PointCount; ++i) {
        const FPL_SwathPoint& a = s->pPoint[i];
        const FPL_SwathPoint& b = s->pPoint[i + 1];
        const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.east - a.east, b.north - a.north) / 0.05)));
        for (int q = 0; q <= steps; ++q) {
            const double t = static_cast<double>(q) / steps;
            alongChords = std::max(alongChords, ExactOffsetError(line, a.east + t * (b.east - a.east),
                                                                 a.north + t * (b.north - a.north), d));
        }
    }
    return {atPoints, alongChords};
}

std::vector<ENUPoint> SampleArcs(const std::vector<SArc>& line, double spacing)
{
    std::vector<ENUPoint> out;
    for (const SArc& arc : line) {
        const int n = std::max(2, static_cast<int>(std::ceil(arc.r * std::fabs(arc.a1 - arc.a0) / spacing)));
        for (int i = out.empty() ? 0 : 1; i <= n; ++i) {
            const double a = arc.a0 + (arc.a1 - arc.a0) * i / n;
            out.push_back({arc.ce + arc.r * std::cos(a), arc.cn + arc.r * std::sin(a), 0.0});
        }
    }
    return out;
}

// Curve swaths of an arc of 80 m (W 9 and 24 m) and of an S of two 40 m
// arcs, built in the display's settings from a line recorded every 2 m,
// stay within 4 cm of the exact offset of the line, at their points and
// along their chords, on every swath whose offset radius stays above the
// turn radius (10 m); in both builder sets. Each swath is the offset of the
// one before it, so an error of one swath is carried into the next: the
// figures printed are the largest over up to six swaths either side.
// Every such swath can also be driven with the turn radius.
TEST_F(GeneratorsWithOffset, CurveSwathsStayAtTheExactOffsetInBothBuilderSets)
{
    const double R = 10.0;
    const std::vector<SArc> arc80 = {{-80.0, 0.0, 80.0, 0.0, 0.5 * kFPLPi}};
    // A quarter turn left about (-40, 0), then a quarter turn right about
    // (-40, 80), tangent where they meet.
    const std::vector<SArc> s40 = {{-40.0, 0.0, 40.0, 0.0, 0.5 * kFPLPi}, {-40.0, 80.0, 40.0, -0.5 * kFPLPi, -kFPLPi}};
    struct SCase
    {
        const char* name;
        std::vector<SArc> line;
        double width;
    };
    const SCase cases[] = {{"arc of 80 m, W 9 m", arc80, 9.0},
                           {"arc of 80 m, W 24 m", arc80, 24.0},
                           {"S of two 40 m arcs, W 9 m", s40, 9.0},
                           {"S of two 40 m arcs, W 24 m", s40, 24.0}};
    for (const int set : {0, 1}) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", builder set " << set);
            FPL_SetDataReduction(0.1, 50, 5);
            FPL_UseMinPointSeparation(true);
            FPL_SetResampleAfterOffset(1);
            ASSERT_EQ(FPL_SetPattern(ePTRN_EQUIDISTANT_CURVES), ePTRN_EQUIDISTANT_CURVES);
            FPL_SelectSwathBuilders(set);
            FPL_SetImplementGeometry(c.width, 0.0, 0.0, R);
            FPL_SetAccessPaths(-1.0, -1, -1, -1);
            ASSERT_TRUE(FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], SampleArcs(c.line, 2.0)));
            double smallest = 1e300;
            for (const SArc& arc : c.line)
                smallest = std::min(smallest, arc.r);
            double worstPoints = 0.0;
            double worstChords = 0.0;
            double tightest = 1e300;
            int measured = 0;
            for (const int dir : {1, -1}) {
                for (int step = 1; step <= 6 && smallest - step * c.width > R; ++step) {
                    const int k = dir * step;
                    const FPL_Swath* s = Curve(k);
                    ASSERT_TRUE(s && s->pPoint && s->PointCount >= 2) << "swath " << k;
                    const auto e = ExactOffsetErrors(c.line, s, step * c.width);
                    EXPECT_LE(e.first, 0.04) << "swath " << k << " at its points";
                    EXPECT_LE(e.second, 0.04) << "swath " << k << " along its chords";
                    const double radius = SmallestThreePointRadius(s);
                    EXPECT_GE(radius, R) << "swath " << k;
                    worstPoints = std::max(worstPoints, e.first);
                    worstChords = std::max(worstChords, e.second);
                    tightest = std::min(tightest, radius);
                    ++measured;
                }
            }
            EXPECT_GE(measured, 2); // at W 24 m the S keeps one swath either side above 10 m
            std::printf("[ figure ] %s, builder set %d, %d swaths: largest distance from the exact offset %.3f m "
                        "at the points, %.3f m along the chords; smallest three-point radius %.1f m\n",
                        c.name, set, measured, worstPoints, worstChords, tightest);
        }
    }
}

// The three steps that thin or resample a swath, each on a half circle of
// 20 m: by their literal rules their chords cut the curve by 5 to 16 cm
// (0.6 x 5 m thinning and 0.1 m point reduction of points every metre, 5 m
// spline spacing of points every 5 m); with the chord tolerance set they
// stay within it (the spline's own points to a few millimetres). A straight
// line comes out as without the tolerance: the same points from the
// thinning steps, and no gap above the spacing from the resampling.
TEST_F(GeneratorsWithOffset, ChordToleranceKeepsThinningAndResamplingOnTheCurve)
{
    const double r = 20.0;
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 10.0);
    FPL_SetDataReduction(0.1, 50, 5);
    FPL_UseMinPointSeparation(true);
    auto halfCircle = [r](int segments) {
        std::vector<ENUPoint> arc;
        for (int i = 0; i <= segments; ++i) {
            const double a = kFPLPi * i / segments;
            arc.push_back({r - r * std::cos(a), r * std::sin(a), 0.0});
        }
        return arc;
    };
    const std::vector<ENUPoint> straight = Line({0, 0, 0}, 0.3, 30.0, 3);
    struct SStep
    {
        const char* name;
        void (*run)(FPL_Swath*);
        int segments;   // of the half circle: 1 m or 5 m apart
        double literal; // what the literal rule leaves at least
        bool resamples; // places new points rather than dropping some
    };
    const SStep steps[] = {
        {"density thinning", [](FPL_Swath* s) { FPL_GeneratePointDensity(s, 5.0, true); }, 63, 0.04, false},
        {"point reduction", [](FPL_Swath* s) { FPL_ReduceSwathPoints(s, false); }, 63, 0.06, false},
        {"spline resampling", [](FPL_Swath* s) { FPL_GenerateConstantPointDensity2(s, 5.0, false); }, 13, 0.1, true},
    };
    auto chordError = [&](const FPL_Swath* s) {
        double worst = 0.0;
        for (int i = 0; i + 1 < s->PointCount; ++i)
            for (int q = 0; q <= 20; ++q) {
                const double t = q / 20.0;
                const double e = s->pPoint[i].east + t * (s->pPoint[i + 1].east - s->pPoint[i].east);
                const double n = s->pPoint[i].north + t * (s->pPoint[i + 1].north - s->pPoint[i].north);
                worst = std::max(worst, std::fabs(std::hypot(e - r, n) - r));
            }
        return worst;
    };
    FPL_ScopedLock lock;
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.name);
        const std::vector<ENUPoint> arc = halfCircle(step.segments);
        OwnedSwath literal(arc);
        step.run(literal.get());
        FPL_UpdateSwathGeometry(literal.get());
        EXPECT_GT(chordError(literal.get()), step.literal);
        OwnedSwath plainLine(straight);
        step.run(plainLine.get());
        {
            FPL_ScopedSwathChordTolerance tolerance(0.015);
            OwnedSwath held(arc);
            step.run(held.get());
            FPL_UpdateSwathGeometry(held.get());
            EXPECT_LE(chordError(held.get()), 0.02);
            EXPECT_NEAR(held->pPoint[0].east, arc.front().east, 1e-9);
            EXPECT_NEAR(held->pPoint[held->PointCount - 1].north, arc.back().north, 1e-6);
            OwnedSwath line(straight);
            step.run(line.get());
            if (!step.resamples) {
                EXPECT_EQ(line->PointCount, plainLine->PointCount);
            }
            for (int i = 0; i < line->PointCount; ++i) {
                EXPECT_NEAR(RightOfLine(straight.front(), 0.3, *FPL_Pt(line->pPoint[i])), 0.0, 1e-4) << i;
                if (step.resamples && i > 0) {
                    EXPECT_LE(FPL_Distance2D(FPL_Pt(line->pPoint[i - 1]), FPL_Pt(line->pPoint[i])), 5.0 + 1e-3) << i;
                }
            }
        }
        EXPECT_EQ(_fpl_swathChordTolerance, 0.0) << "the tolerance is put back";
    }
}

// With the offset resampled, the straight runs added beyond the base's ends
// before each offset come back as many short segments; every swath must
// still end abeam the ends of the base, however far out, instead of
// keeping most of the runs (which would add nearly 3 W at each end with
// every swath number).
TEST_F(GeneratorsWithOffset, CurveSwathsEndAbeamTheBaseWhenTheOffsetIsResampled)
{
    FPL_SetDataReduction(0.1, 50, 5);
    FPL_UseMinPointSeparation(true);
    FPL_SetResampleAfterOffset(1);
    ASSERT_EQ(FPL_SetPattern(ePTRN_EQUIDISTANT_CURVES), ePTRN_EQUIDISTANT_CURVES);
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 10.0);
    FPL_SetAccessPaths(-1.0, -1, -1, -1);
    // A quarter turn to the right of radius 200 m about (200, 0), from
    // (0, 0) heading north to (200, 200) heading east.
    const double r = 200.0;
    std::vector<ENUPoint> base;
    for (int i = 0; i <= 63; ++i) {
        const double a = 0.5 * kFPLPi * i / 63.0;
        base.push_back({r - r * std::cos(a), r * std::sin(a), 0.0});
    }
    ASSERT_TRUE(FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], base));
    for (const int k : {1, 4, 8, -1, -4, -8}) {
        SCOPED_TRACE(testing::Message() << "swath " << k);
        const FPL_Swath* s = Curve(k);
        ASSERT_TRUE(s && s->pPoint && s->PointCount >= 2);
        // Higher numbers lie to the right: toward the centre of the turn.
        const double radius = r - 10.0 * k;
        const FPL_SwathPoint& first = s->pPoint[0];
        const FPL_SwathPoint& last = s->pPoint[s->PointCount - 1];
        EXPECT_NEAR(first.north, 0.0, 0.3) << "on the base's start line";
        EXPECT_NEAR(first.east, r - radius, 0.3);
        EXPECT_NEAR(last.east, r, 0.3) << "on the base's end line";
        EXPECT_NEAR(last.north, radius, 0.3);
        EXPECT_NEAR(s->Length, 0.5 * kFPLPi * radius, 0.5);
    }
}

struct FieldShape
{
    const char* name;
    std::vector<ENUPoint> outline;
    int minRings; // rings the field must hold at 10 m
};

// Clockwise outlines.
const FieldShape kFields[] = {
    {"rectangle", Closed({{0, 0, 0}, {0, 100, 0}, {200, 100, 0}, {200, 0, 0}}), 4},
    {"L-shaped", Closed({{0, 0, 0}, {0, 200, 0}, {80, 200, 0}, {80, 80, 0}, {200, 80, 0}, {200, 0, 0}}), 3},
    {"concave bay", Closed({{0, 0, 0}, {0, 150, 0}, {70, 150, 0}, {70, 100, 0}, {130, 100, 0}, {130, 150, 0},
                            {200, 150, 0}, {200, 0, 0}}), 4},
};

class HeadlandsWithOffset : public GeneratorsWithOffset, public ::testing::WithParamInterface<FieldShape>
{
};

TEST_P(HeadlandsWithOffset, RingsStepInwardWithoutCrossingThemselves)
{
    const FieldShape& f = GetParam();
    ASSERT_EQ(FPL_SetPattern(ePTRN_HEADLAND_AB_AUTO), ePTRN_HEADLAND_AB_AUTO);
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
    FPL_SetSmoothCurves(false); // the offset's spacing, before any corner is rounded
    FPL_SetNumberOfHeadlands(0);
    ASSERT_TRUE(FillSwath(&_fpl_HeadlandSwath[0], f.outline));
    int rings = 0;
    for (int n = 1; n <= 8; ++n) {
        const FPL_Swath* ring = FPL_GetHeadlandSwath(static_cast<int16_t>(n));
        if (!ring || !ring->pPoint || ring->PointCount < 4)
            break;
        ++rings;
        const std::vector<ENUPoint> outer = PointsOf(&_fpl_HeadlandSwath[n - 1]);
        const std::vector<ENUPoint> inner = PointsOf(ring);
        EXPECT_EQ(SelfCrossings(inner, true), 0) << f.name << " ring " << n;
        for (size_t i = 0; i < inner.size(); ++i) {
            const double d = PolylineDistance(outer, inner[i]);
            EXPECT_GE(d, 10.0 - 0.05) << f.name << " ring " << n << " point " << i;
            EXPECT_LE(d, std::sqrt(2.0) * 10.0 + 0.05) << f.name << " ring " << n << " point " << i;
            EXPECT_TRUE(FPL_PointInPolygon(&inner[i], &_fpl_HeadlandSwath[n - 1])) << f.name << " ring " << n << " point " << inner[i].east << "," << inner[i].north;
        }
        EXPECT_EQ(_fpl_ResampleAfterOffset, 0) << "the switch is put back after each ring";
    }
    EXPECT_GE(rings, f.minRings) << f.name;
}

INSTANTIATE_TEST_SUITE_P(Fields, HeadlandsWithOffset, ::testing::ValuesIn(kFields),
                         [](const ::testing::TestParamInfo<FieldShape>& i) {
                             std::string s = i.param.name;
                             for (char& c : s)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return s;
                         });

// A 30 m square ring is shorter than the 2 pi x 2W loop limit at W = 10: the
// open-path loop cut would take its own closure for a loop and collapse it.
TEST_F(GeneratorsWithOffset, CleanUpKeepsASmallClosedRingWhole)
{
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
    FPL_Lock();
    OwnedSwath ring(Closed({{0, 0, 0}, {0, 30, 0}, {30, 30, 0}, {30, 0, 0}}));
    ASSERT_EQ(ring->PointCount, 5);
    FPL_CleanUpSwath(ring, 6.0);
    const std::vector<ENUPoint> after = PointsOf(ring);
    FPL_Unlock();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_DOUBLE_EQ(after[2].east, 30.0);
    EXPECT_DOUBLE_EQ(after[2].north, 30.0);
}

// An open path with a small kink loop loses the loop in the clean-up.
TEST_F(GeneratorsWithOffset, CleanUpCutsTheShortLoopOfAnOpenPath)
{
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
    FPL_Lock();
    const std::vector<ENUPoint> before = {{0, 0, 0},  {0, 50, 0},  {8, 58, 0},   {16, 50, 0},
                                          {8, 42, 0}, {-8, 62, 0}, {-8, 120, 0}};
    ASSERT_EQ(SelfCrossings(before, false), 1);
    OwnedSwath open(before);
    ASSERT_EQ(open->PointCount, 7);
    FPL_CleanUpSwath(open, 6.0);
    const std::vector<ENUPoint> after = PointsOf(open);
    FPL_Unlock();
    EXPECT_EQ(SelfCrossings(after, false), 0);
    ASSERT_GE(after.size(), 2u);
    EXPECT_DOUBLE_EQ(after.front().north, 0.0);
    EXPECT_DOUBLE_EQ(after.back().north, 120.0);
    for (const ENUPoint& p : after)
        EXPECT_LT(p.east, 8.0) << "the loop's far side is gone";
}

TEST_F(GeneratorsWithOffset, ResampleSpacesPointsAndReportsWhatIsLeft)
{
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
    FPL_Lock();
    OwnedSwath owner;
    FPL_Swath& s = *owner;
    ASSERT_TRUE(owner.Fill({{0, 0, 0}, {0, 100, 0}, {100, 100, 0}}));
    EXPECT_TRUE(FPL_ResampleSwath(&s, 5.0, 0));
    const std::vector<ENUPoint> pts = PointsOf(&s);
    for (size_t i = 1; i < pts.size(); ++i) {
        const double gap = std::hypot(pts[i].east - pts[i - 1].east, pts[i].north - pts[i - 1].north);
        EXPECT_GE(gap, 0.6 * 5.0 - 1e-9) << i;
        EXPECT_LT(gap, 3.0 * 6.0) << i; // the spacing is raised to half the 6 m separation at most
    }
    EXPECT_GT(pts.size(), 20u);
    EXPECT_DOUBLE_EQ(pts.back().east, 100.0);
    EXPECT_NEAR(s.Length, 200.0, 1e-6);
    FPL_EmptySwath(&s);
    EXPECT_FALSE(FPL_ResampleSwath(&s, 5.0, 0));
    EXPECT_FALSE(FPL_ResampleSwath(nullptr, 5.0, 0));
    FPL_Unlock();
}

// With the switch set, the library's offset hands back its result at the
// minimum point separation; without it the points stay as offset.
TEST_F(GeneratorsWithOffset, OffsetResamplesOnlyWhileTheSwitchIsSet)
{
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
    FPL_Lock();
    auto offsetOnce = [](char sw) {
        OwnedSwath s({{0, 0, 0}, {0, 60, 0}, {40, 120, 0}});
        _fpl_ResampleAfterOffset = sw;
        const short r = _fpl_OffsetSwath(s, 10.0, 0);
        _fpl_ResampleAfterOffset = 0;
        return std::make_pair(r, PointsOf(s));
    };
    const auto plain = offsetOnce(0);
    const auto resampled = offsetOnce(1);
    FPL_Unlock();
    ASSERT_EQ(plain.first, 0);
    ASSERT_EQ(resampled.first, 0);
    // the plain result keeps the corner's join points only
    EXPECT_LE(plain.second.size(), 8u);
    ASSERT_GT(resampled.second.size(), plain.second.size() + 10);
    for (const ENUPoint& p : resampled.second)
        EXPECT_NEAR(PolylineDistance(plain.second, p), 0.0, 1e-6);
}

} // namespace
