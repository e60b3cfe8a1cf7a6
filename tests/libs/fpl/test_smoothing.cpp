// Corner filleting (builder set 0) and curvature limiting (builder set 1),
// checked against geometry computed here: the circle a filleted corner must
// follow, the arc through a limited vertex's neighbours, ring closure.
#include "libs/fpl/FPL.h"
#include "OwnedSwath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Pt = std::pair<double, double>;
using Pts = std::vector<Pt>;
constexpr double kPi = 3.141592653589793;

class Smoothing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_Init();
        FPL_SetPattern(0);
        FPL_Lock();
        FPL_SetSmoothCurves(true);
        _fpl_useMinPointSeparation = false;
        _fpl_minPointSeparation = 6;
    }
    void TearDown() override { FPL_Unlock(); }
    FPL_Swath* Make(const Pts& pts) { return swaths_.Make(pts); }
    fpltest::OwnedSwaths swaths_;
};

Pts PointsOf(const FPL_Swath* s)
{
    Pts p;
    for (int i = 0; i < s->PointCount; ++i)
        p.emplace_back(s->pPoint[i].east, s->pPoint[i].north);
    return p;
}

double Dist(Pt a, Pt b)
{
    return std::hypot(a.first - b.first, a.second - b.second);
}

// Points every `step` metres from a to b, a included, b excluded.
void AddLeg(Pts& p, Pt a, Pt b, double step)
{
    const double len = Dist(a, b);
    const int n = static_cast<int>(std::round(len / step));
    for (int i = 0; i < n; ++i)
        p.emplace_back(a.first + (b.first - a.first) * i / n, a.second + (b.second - a.second) * i / n);
}

// Heading (clockwise from north) to a unit vector.
Pt Dir(double heading)
{
    return {std::sin(heading), std::cos(heading)};
}

// Two legs meeting at the origin: the first arrives heading north, the
// second leaves turned by `deflection` (positive to the right).
struct Corner
{
    Pts pts;
    Pt corner{0.0, 0.0};
    Pt center;           // centre of the circle of radius R tangent to both legs
    double tangent;      // corner to tangent point
    double bisector;     // corner to the middle of the arc
};

Corner MakeCorner(double deflection, double R, double legLength, double step)
{
    Corner c;
    AddLeg(c.pts, {0.0, -legLength}, {0.0, 0.0}, step);
    const Pt out = Dir(deflection);
    AddLeg(c.pts, {0.0, 0.0}, {out.first * legLength, out.second * legLength}, step);
    c.pts.emplace_back(out.first * legLength, out.second * legLength);
    c.tangent = R * std::tan(deflection / 2.0);
    const double toCenter = R / std::cos(deflection / 2.0);
    const Pt bis = Dir(deflection / 2.0 + (deflection > 0 ? kPi / 2.0 : -kPi / 2.0));
    c.center = {bis.first * toCenter, bis.second * toCenter};
    c.bisector = toCenter - R;
    return c;
}

struct FilletCase
{
    double deflectionDeg;
    double radius;
    bool bisectorOnArc; // false where the short incoming leg bounds the bisector point
};

class FilletCorner : public Smoothing, public ::testing::WithParamInterface<FilletCase>
{};

TEST_P(FilletCorner, FollowsTheTurnCircle)
{
    const FilletCase fc = GetParam();
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, fc.radius); // tangents up to 48 m
    const double deflection = fc.deflectionDeg * kPi / 180.0;
    const Corner c = MakeCorner(deflection, fc.radius, 80.0, 2.0);
    FPL_Swath* s = Make(c.pts);
    FPL_FilletCorners(s, true);
    const Pts out = PointsOf(s);
    ASSERT_GE(out.size(), 3u);

    // The ends never move.
    EXPECT_NEAR(Dist(out.front(), c.pts.front()), 0.0, 1e-9);
    EXPECT_NEAR(Dist(out.back(), c.pts.back()), 0.0, 1e-9);

    // No vertex lies inside the turn circle, and the corner itself is gone:
    // the nearest vertex is the middle of the arc.
    double nearestToCorner = 1e9;
    Pt nearest{};
    for (const Pt& p : out) {
        EXPECT_GE(Dist(p, c.center), fc.radius - 0.01) << p.first << "," << p.second;
        if (Dist(p, c.corner) < nearestToCorner) {
            nearestToCorner = Dist(p, c.corner);
            nearest = p;
        }
    }
    // The point nearest the corner lies on the bisector, towards the centre,
    // and no farther out than the middle of the arc.
    const Pt toCenter{c.center.first - c.corner.first, c.center.second - c.corner.second};
    const double cosine = (nearest.first * toCenter.first + nearest.second * toCenter.second) /
                          (nearestToCorner * std::hypot(toCenter.first, toCenter.second));
    EXPECT_NEAR(cosine, 1.0, 1e-6);
    EXPECT_LE(nearestToCorner, c.bisector + 0.01);
    EXPECT_GT(nearestToCorner, 0.3 * c.bisector);
    if (fc.bisectorOnArc) {
        EXPECT_NEAR(nearestToCorner, c.bisector, 0.01);
        EXPECT_NEAR(Dist(nearest, c.center), fc.radius, 0.01);
    }
    // Between the tangent points only the bisector point is left off the legs.
    int offLegs = 0;
    for (const Pt& p : out) {
        const double along = p.first * Dir(deflection).first + p.second * Dir(deflection).second;
        const bool onIn = std::fabs(p.first) < 1e-6 && p.second <= 1e-6;
        const double crossOut = p.first * Dir(deflection).second - p.second * Dir(deflection).first;
        const bool onOut = std::fabs(crossOut) < 1e-6 && along >= -1e-6;
        if (!onIn && !onOut)
            ++offLegs;
    }
    EXPECT_EQ(offLegs, 1);
}

INSTANTIATE_TEST_SUITE_P(Corners, FilletCorner,
                         ::testing::Values(FilletCase{90.0, 10.0, true}, FilletCase{-90.0, 10.0, true},
                                           FilletCase{60.0, 10.0, true}, FilletCase{120.0, 10.0, false},
                                           FilletCase{90.0, 15.0, true}, FilletCase{-60.0, 25.0, true}));

TEST_F(Smoothing, FilletRadiusNeverBelowTenMetres)
{
    FPL_SetImplementGeometry(3.0, 0.0, 0.0, 0.0); // 0.8 x width = 2.4 m
    const Corner c = MakeCorner(kPi / 2.0, 10.0, 80.0, 2.0);
    FPL_Swath* s = Make(c.pts);
    FPL_FilletCorners(s, false);
    double nearest = 1e9;
    for (const Pt& p : PointsOf(s))
        nearest = std::min(nearest, Dist(p, c.corner));
    // Tangents are cut to 4 widths (12 m) but the bisector uses 10 m.
    EXPECT_NEAR(nearest, 10.0 / std::sin(kPi / 4.0) - 10.0, 0.01);
}

TEST_F(Smoothing, FilletTangentCutToFourSwathWidths)
{
    // A 150 degree turn with R = 20 has 74.6 m tangents; 4 widths of 5 m is 20.
    FPL_SetImplementGeometry(5.0, 0.0, 0.0, 20.0);
    const double deflection = 150.0 * kPi / 180.0;
    const Corner c = MakeCorner(deflection, 20.0, 120.0, 5.0);
    FPL_Swath* s = Make(c.pts);
    FPL_FilletCorners(s, false);
    const Pt d = Dir(deflection);
    bool tangentAt20 = false;
    for (const Pt& p : PointsOf(s))
        if (Dist(p, {d.first * 20.0, d.second * 20.0}) < 0.01)
            tangentAt20 = true;
    EXPECT_TRUE(tangentAt20);
}

struct UnchangedCase
{
    const char* name;
    Pts pts;
    bool smoothOn;
};

class FilletUnchanged : public Smoothing, public ::testing::WithParamInterface<UnchangedCase>
{};

TEST_P(FilletUnchanged, KeepsEveryPoint)
{
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 10.0);
    FPL_SetSmoothCurves(GetParam().smoothOn);
    FPL_Swath* s = Make(GetParam().pts);
    FPL_FilletCorners(s, true);
    const Pts out = PointsOf(s);
    ASSERT_EQ(out.size(), GetParam().pts.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(Dist(out[i], GetParam().pts[i]), 0.0, 1e-9) << i;
}

Pts Bend20()
{
    Pts p;
    AddLeg(p, {0, -60}, {0, 0}, 2.0);
    const Pt d = Dir(20.0 * kPi / 180.0);
    AddLeg(p, {0, 0}, {d.first * 60, d.second * 60}, 2.0);
    p.emplace_back(d.first * 60, d.second * 60);
    return p;
}

Pts RightAngleDense()
{
    Pts p;
    AddLeg(p, {0, -60}, {0, 0}, 2.0);
    AddLeg(p, {0, 0}, {60, 0}, 2.0);
    p.emplace_back(60, 0);
    return p;
}

// An arc of radius r turning right from (0, 0) heading north, through
// `degrees`, with points `step` metres apart along it.
Pts Arc(double r, double degrees, double step)
{
    Pts p;
    const double sweep = degrees * kPi / 180.0;
    const int n = static_cast<int>(std::ceil(r * sweep / step));
    for (int i = 0; i <= n; ++i) {
        const double a = sweep * i / n;
        p.emplace_back(r - r * std::cos(a), r * std::sin(a));
    }
    return p;
}

INSTANTIATE_TEST_SUITE_P(Paths, FilletUnchanged,
                         ::testing::Values(UnchangedCase{"twoPoints", {{0, 0}, {0, 50}}, true},
                                           UnchangedCase{"threePointRightAngle", {{0, -60}, {0, 0}, {60, 0}}, true},
                                           UnchangedCase{"bend20", Bend20(), true},
                                           UnchangedCase{"smoothingOff", RightAngleDense(), false},
                                           // curves that can already be followed with the 10 m
                                           // turn radius: a fillet would pull them inward
                                           UnchangedCase{"arcOf26m", Arc(26.0, 150.0, 5.0), true},
                                           UnchangedCase{"arcOf11m", Arc(11.0, 150.0, 5.0), true}),
                         [](const ::testing::TestParamInfo<UnchangedCase>& i) { return std::string(i.param.name); });

TEST_F(Smoothing, FilletDropsNarrowZigZag)
{
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 10.0);
    // North, a 40 degree jog out and straight back within the look-ahead.
    Pts p;
    AddLeg(p, {0, -60}, {0, 0}, 2.0);
    const Pt d = Dir(40.0 * kPi / 180.0);
    p.emplace_back(0, 0);
    p.emplace_back(d.first * 2, d.second * 2);
    p.emplace_back(0, d.second * 4);
    AddLeg(p, {0, d.second * 4 + 2}, {0, 60}, 2.0);
    p.emplace_back(0, 60);
    FPL_Swath* s = Make(p);
    FPL_FilletCorners(s, false);
    double maxOff = 0.0;
    for (const Pt& q : PointsOf(s))
        maxOff = std::max(maxOff, std::fabs(q.first));
    EXPECT_LT(maxOff, 1e-9); // the jog's outer point is gone
    EXPECT_LT(s->PointCount, static_cast<int>(p.size()));
}

TEST_F(Smoothing, FilletClosesASquareRing)
{
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 10.0);
    Pts p;
    AddLeg(p, {0, 0}, {0, 100}, 2.0);
    AddLeg(p, {0, 100}, {100, 100}, 2.0);
    AddLeg(p, {100, 100}, {100, 0}, 2.0);
    AddLeg(p, {100, 0}, {0, 0}, 2.0);
    // Start mid-side so the walk past the end covers the first corner.
    std::rotate(p.begin(), p.begin() + 25, p.end());
    p.push_back(p.front());
    FPL_Swath* s = Make(p);
    FPL_FilletCorners(s, false);
    const Pts out = PointsOf(s);
    ASSERT_GE(out.size(), 8u);
    EXPECT_NEAR(Dist(out.front(), out.back()), 0.0, 1e-9);
    const Pts corners = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    const double mid = 10.0 / std::sin(kPi / 4.0) - 10.0;
    for (const Pt& c : corners) {
        double nearest = 1e9;
        for (const Pt& q : out)
            nearest = std::min(nearest, Dist(q, c));
        EXPECT_NEAR(nearest, mid, 0.01) << c.first << "," << c.second;
    }
}

TEST_F(Smoothing, FilletLeavesRingThatNeverClosesUnchanged)
{
    // Three points back to the start: no output point comes back within
    // 1 mm of the start after the walk, so the ring is kept as it was.
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 10.0);
    const Pts p = {{0, 0}, {0, 50}, {50, 50}, {0, 0}};
    FPL_Swath* s = Make(p);
    FPL_FilletCorners(s, false);
    ASSERT_EQ(s->PointCount, 4);
    EXPECT_NEAR(Dist(PointsOf(s)[1], {0, 50}), 0.0, 1e-9);
}

// --- curvature limiting ---------------------------------------------------

// Circle through three points: its radius, or infinity for collinear points.
double Circumradius(Pt a, Pt b, Pt c)
{
    const double ab = Dist(a, b), bc = Dist(b, c), ca = Dist(c, a);
    const double cross = (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
    if (std::fabs(cross) < 1e-12)
        return 1e300;
    return ab * bc * ca / (2.0 * std::fabs(cross));
}

// A corner already filleted and then offset away from its centre (the
// next headland ring beyond a reflex corner) turns in three kinks of the
// offset's radius, spread over more than the arc: spread sharp vertices
// alone do not make it followable, so it gets its fillet again, on the
// turn circle.
TEST_F(Smoothing, FilletRoundsKinksSpreadOverTheCorner)
{
    const double R = 20.0;
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, R);
    FPL_Swath* s = Make(MakeCorner(kPi / 2.0, R, 80.0, 5.0).pts);
    FPL_FilletCorners(s, true);
    FPL_UpdateSwathGeometry(s);
    ASSERT_EQ(FPL_OffsetSwath(s, 10.0, false), 0); // to the left, away from the turn's centre
    auto smallest = [](const Pts& p) {
        double r = 1e300;
        for (size_t i = 1; i + 1 < p.size(); ++i)
            r = std::min(r, Circumradius(p[i - 1], p[i], p[i + 1]));
        return r;
    };
    const Pts kinked = PointsOf(s);
    ASSERT_LT(smallest(kinked), 0.6 * R) << "the offset leaves kinks of its own radius";
    FPL_FilletCorners(s, true);
    const Pts out = PointsOf(s);
    EXPECT_GE(smallest(out), 0.97 * R);
    EXPECT_NEAR(Dist(out.front(), kinked.front()), 0.0, 1e-9);
    EXPECT_NEAR(Dist(out.back(), kinked.back()), 0.0, 1e-9);
}

// A curve tighter than the turn radius is still rounded: an arc of 7 m
// sampled every 3 m comes out with every three neighbouring points on a
// circle of at least the 10 m turn radius.
TEST_F(Smoothing, FilletStillRoundsACurveTighterThanTheTurnRadius)
{
    const double R = 10.0;
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, R);
    Pts in;
    AddLeg(in, {0, -60}, {0, 0}, 5.0);
    for (const Pt& p : Arc(7.0, 90.0, 3.0))
        in.push_back(p);
    AddLeg(in, {7.0 + 5.0, 7.0}, {67.0, 7.0}, 5.0);
    in.emplace_back(67.0, 7.0);
    FPL_Swath* s = Make(in);
    FPL_FilletCorners(s, false);
    const Pts out = PointsOf(s);
    ASSERT_GE(out.size(), 3u);
    double smallest = 1e300;
    for (size_t i = 1; i + 1 < out.size(); ++i)
        smallest = std::min(smallest, Circumradius(out[i - 1], out[i], out[i + 1]));
    EXPECT_GE(smallest, 0.97 * R);
}

TEST_F(Smoothing, LimitReplacesSharpVertexByArcPoint)
{
    // North then east with 5 m segments; the vertex at the corner turns
    // 90 degrees and is replaced by one point on the circle tangent to the
    // legs at the neighbours' neighbours (10 m from the corner).
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 10.0);
    Pts p;
    AddLeg(p, {0, -50}, {0, 0}, 5.0);
    AddLeg(p, {0, 0}, {50, 0}, 5.0);
    p.emplace_back(50, 0);
    FPL_Swath* s = Make(p);
    FPL_LimitCurvature(s, false);
    const Pts out = PointsOf(s);
    ASSERT_EQ(out.size(), p.size() - 2);
    const Pt center{10.0, -10.0};
    int onArc = 0;
    for (const Pt& q : out) {
        EXPECT_GE(Dist(q, center), 10.0 - 1e-6);
        if (q.first > 1e-9 && q.second < -1e-9) {
            EXPECT_NEAR(Dist(q, center), 10.0, 1e-6) << q.first << "," << q.second;
        }
        if (std::fabs(Dist(q, center) - 10.0) < 1e-6)
            ++onArc;
    }
    EXPECT_EQ(onArc, 3); // both tangent points and the arc point
    for (size_t i = 1; i + 1 < out.size(); ++i)
        EXPECT_GE(Circumradius(out[i - 1], out[i], out[i + 1]), 7.0);
}

TEST_F(Smoothing, LimitCutsTightHairpinToChord)
{
    // A U-turn on a 3 m radius at the top of two legs 6 m apart.
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 10.0);
    Pts p;
    AddLeg(p, {0, -60}, {0, 0}, 10.0);
    for (int k = 0; k <= 8; ++k) {
        const double a = kPi - kPi * k / 8.0;
        p.emplace_back(3.0 + 3.0 * std::cos(a), 3.0 * std::sin(a));
    }
    AddLeg(p, {6, -10}, {6, -60}, 10.0);
    p.emplace_back(6, -60);
    FPL_Swath* s = Make(p);
    FPL_LimitCurvature(s, false);
    const Pts out = PointsOf(s);
    ASSERT_GE(out.size(), 2u);
    for (const Pt& q : out)
        EXPECT_LE(q.second, 1e-9) << q.first << "," << q.second; // nothing of the loop is left
    EXPECT_NEAR(Dist(out.front(), p.front()), 0.0, 1e-9);
    EXPECT_NEAR(Dist(out.back(), p.back()), 0.0, 1e-9);
}

TEST_F(Smoothing, LimitKeepsGentleCurveAndRingClosure)
{
    // A 60 m radius circle of 36 points: every vertex radius is above the
    // 10 m minimum, so nothing moves, and the ring still closes.
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 10.0);
    Pts p;
    for (int k = 0; k < 36; ++k)
        p.emplace_back(60.0 * std::sin(2 * kPi * k / 36), 60.0 * std::cos(2 * kPi * k / 36));
    p.push_back(p.front());
    FPL_Swath* s = Make(p);
    FPL_LimitCurvature(s, false);
    const Pts out = PointsOf(s);
    ASSERT_EQ(out.size(), p.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(Dist(out[i], p[i]), 0.0, 1e-9) << i;
}

TEST_F(Smoothing, LimitRoundsRingCornersAndKeepsItClosed)
{
    // A square ring of 5 m segments starting mid-side: each corner gives
    // way to one arc point; the result is still closed and no vertex cuts
    // inside the corner circles.
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 10.0);
    Pts p;
    AddLeg(p, {0, 0}, {0, 100}, 5.0);
    AddLeg(p, {0, 100}, {100, 100}, 5.0);
    AddLeg(p, {100, 100}, {100, 0}, 5.0);
    AddLeg(p, {100, 0}, {0, 0}, 5.0);
    std::rotate(p.begin(), p.begin() + 10, p.end()); // start mid-side
    p.push_back(p.front());
    FPL_Swath* s = Make(p);
    FPL_LimitCurvature(s, false);
    const Pts out = PointsOf(s);
    ASSERT_GE(out.size(), 8u);
    EXPECT_NEAR(Dist(out.front(), out.back()), 0.0, 1e-9);
    const Pts centers = {{10, 10}, {10, 90}, {90, 90}, {90, 10}};
    for (const Pt& c : centers)
        for (const Pt& q : out)
            EXPECT_GE(Dist(q, c), 10.0 - 1e-6) << q.first << "," << q.second;
    for (const Pt& corner : Pts{{0, 0}, {0, 100}, {100, 100}, {100, 0}}) {
        double nearest = 1e9;
        for (const Pt& q : out)
            nearest = std::min(nearest, Dist(q, corner));
        EXPECT_GT(nearest, 2.0) << corner.first << "," << corner.second;
    }
}

struct JumpCase
{
    double middleSegment; // between the left-turning and the right-turning vertex
    bool merged;
};

class CurvatureJump : public Smoothing, public ::testing::WithParamInterface<JumpCase>
{};

// Radius estimate at a vertex between segments a and b for a turn whose sine
// is s: the shorter segment weighs 0.75. Solving for the turn gives paths
// whose radii are known in advance.
double TurnFor(double radius, double a, double b)
{
    const double chord = 0.75 * std::min(a, b) + 0.25 * std::max(a, b);
    return std::asin(chord / radius);
}

TEST_P(CurvatureJump, MergesOnlyNextToShortSegment)
{
    // Left turn of radius 25 then right turn of radius 12 (both above the
    // 10 m minimum): the curvature changes by 1/25 + 1/12 > 1/10.
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 10.0);
    const double mid = GetParam().middleSegment;
    Pts p;
    AddLeg(p, {0, -30}, {0, 0}, 5.0);
    p.emplace_back(0, 0);
    double h = -TurnFor(25.0, 5.0, mid);
    Pt v1{0, 5};
    p.push_back(v1);
    Pt v2{v1.first + mid * std::sin(h), v1.second + mid * std::cos(h)};
    p.push_back(v2);
    h += TurnFor(12.0, mid, 5.0);
    Pt q = v2;
    for (int k = 0; k < 6; ++k) {
        q = {q.first + 5.0 * std::sin(h), q.second + 5.0 * std::cos(h)};
        p.push_back(q);
    }
    FPL_Swath* s = Make(p);
    FPL_LimitCurvature(s, false);
    const Pts out = PointsOf(s);
    const Pt midpoint{(v1.first + v2.first) / 2.0, (v1.second + v2.second) / 2.0};
    bool hasMid = false, hasV1 = false, hasV2 = false;
    for (const Pt& o : out) {
        hasMid = hasMid || Dist(o, midpoint) < 1e-6;
        hasV1 = hasV1 || Dist(o, v1) < 1e-6;
        hasV2 = hasV2 || Dist(o, v2) < 1e-6;
    }
    if (GetParam().merged) {
        EXPECT_TRUE(hasMid);
        EXPECT_FALSE(hasV1);
        EXPECT_FALSE(hasV2);
        EXPECT_LT(out.size(), p.size());
    } else {
        ASSERT_EQ(out.size(), p.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(Dist(out[i], p[i]), 0.0, 1e-9) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Segments, CurvatureJump, ::testing::Values(JumpCase{5.0, true}, JumpCase{12.0, false}));

TEST_F(Smoothing, LimitWithSmoothingOffOnlyThins)
{
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 10.0);
    FPL_SetSmoothCurves(false);
    _fpl_useMinPointSeparation = true; // thin to 0.6 x 6 m
    Pts p;
    AddLeg(p, {0, -45}, {0, 0}, 1.25);
    AddLeg(p, {0, 0}, {45, 0}, 1.25);
    p.emplace_back(45, 0);
    FPL_Swath* s = Make(p);
    FPL_LimitCurvature(s, true);
    const Pts out = PointsOf(s);
    EXPECT_LT(out.size(), p.size());
    bool corner = false;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        EXPECT_GE(Dist(out[i], out[i + 1]), 3.6 - 1e-9);
        corner = corner || Dist(out[i], {0, 0}) < 1e-9;
    }
    EXPECT_TRUE(corner); // the corner is kept
}

TEST_F(Smoothing, NextValidPointSkipsRemovedPoints)
{
    FPL_Swath* s = Make({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    s->pPoint[1].east = kFPLNullDouble;
    s->pPoint[4].east = kFPLNullDouble;
    struct Step
    {
        bool closed, forward;
        int from, expected;
    };
    const Step steps[] = {
        {false, true, 0, 2},  {false, true, 3, 4}, {false, false, 2, 0}, {false, false, 0, 0},
        {true, true, 3, 0},   {true, false, 0, 3}, {true, false, 2, 0},  {true, true, 0, 2},
    };
    for (const Step& st : steps)
        EXPECT_EQ(FPL_NextValidPoint(s, st.closed, st.forward, st.from), st.expected)
            << st.closed << st.forward << st.from;
}

// Shapes with coincident points, a full reversal and a long random walk:
// both steps must leave a usable path (no unset or non-finite coordinate,
// ends kept on open paths) and run under the sanitizers without complaint.
TEST_F(Smoothing, SurviveDegenerateShapes)
{
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 10.0);
    _fpl_useMinPointSeparation = true;
    Pts walk;
    unsigned seed = 12345;
    double e = 0, n = 0, h = 0;
    for (int k = 0; k < 2600; ++k) {
        seed = seed * 1103515245u + 12345u;
        h += ((seed >> 16) % 200 - 100) / 100.0;
        e += 3.0 * std::sin(h);
        n += 3.0 * std::cos(h);
        walk.emplace_back(e, n);
    }
    const std::vector<Pts> shapes = {
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 50}, {0, 50}, {0, 50}, {50, 50}},
        {{0, 0}, {0, 20}, {0, 40}, {0, 60}, {0, 40}, {0, 20}, {0, 0}, {0, -20}},
        {{0, 0}, {0, 20}, {0, 40}, {0, 20}, {0, 0}},
        {{0, 0}, {30, 0}, {0, 0}, {30, 0}, {0, 0}},
        walk,
    };
    for (size_t k = 0; k < shapes.size(); ++k) {
        for (int step = 0; step < 2; ++step) {
            FPL_Swath* s = Make(shapes[k]);
            if (step == 0)
                FPL_FilletCorners(s, true);
            else
                FPL_LimitCurvature(s, true);
            ASSERT_GE(s->PointCount, 1) << k << " " << step;
            for (int i = 0; i < s->PointCount; ++i) {
                EXPECT_TRUE(std::isfinite(s->pPoint[i].east) && std::fabs(s->pPoint[i].east) < 1e7) << k << " " << i;
                EXPECT_TRUE(std::isfinite(s->pPoint[i].north) && std::fabs(s->pPoint[i].north) < 1e7) << k << " " << i;
            }
            const bool ring = Dist(shapes[k].front(), shapes[k].back()) == 0.0;
            if (!ring) {
                EXPECT_EQ(Dist(PointsOf(s).front(), shapes[k].front()), 0.0) << k << " " << step;
                EXPECT_EQ(Dist(PointsOf(s).back(), shapes[k].back()), 0.0) << k << " " << step;
            }
        }
    }
    EXPECT_TRUE(FPL_HeapVerify());
}

// --- the smoothing slot of the two builder sets ---------------------------

TEST_F(Smoothing, BuilderSetsSmoothThroughTheSlot)
{
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 10.0);
    for (int set : {0, 1}) {
        FPL_SelectSwathBuilders(set);
        Pts p;
        AddLeg(p, {0, -50}, {0, 0}, 5.0);
        AddLeg(p, {0, 0}, {50, 0}, 5.0);
        p.emplace_back(50, 0);
        FPL_Swath* s = Make(p);
        ASSERT_TRUE(FPL_SmoothSwath(s, 5.0));
        double nearest = 1e9;
        for (const Pt& q : PointsOf(s))
            nearest = std::min(nearest, Dist(q, {0, 0}));
        EXPECT_GT(nearest, 2.0) << "set " << set; // the corner was rounded
        // Set 0 keeps its fillet points; set 1 resamples afterwards.
        if (set == 0) {
            for (const Pt& q : PointsOf(s))
                EXPECT_GE(Dist(q, {10, -10}), 10.0 - 0.01);
        }
    }
}

} // namespace
