// Swaths and fixes for the guidance tests: swaths are built straight into
// the library's tables, fixes carry their local position so the vehicle
// update takes it as it is.
#pragma once

#include "libs/fpl/FPL.h"
#include "OwnedSwath.h"
#include "ScopedHook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace fpltest {

inline std::vector<ENUPoint> Line(ENUPoint from, double heading, double spacing, int count)
{
    std::vector<ENUPoint> pts;
    for (int i = 0; i < count; ++i)
        pts.push_back({from.east + std::sin(heading) * spacing * i, from.north + std::cos(heading) * spacing * i, 0.0});
    return pts;
}

// A circle of radius r around c, clockwise seen from above (heading grows
// along the points), closed: the last point repeats the first.
inline std::vector<ENUPoint> ClockwiseCircle(ENUPoint c, double r, int segments)
{
    std::vector<ENUPoint> pts;
    for (int i = 0; i < segments; ++i) {
        const double a = kFPLTwoPi * i / segments;
        pts.push_back({c.east + r * std::sin(a), c.north + r * std::cos(a), 0.0});
    }
    pts.push_back(pts.front());
    return pts;
}

// An S-curve heading north: a right-hand arc then a left-hand arc, both of
// radius r, sampled every `step` metres of arc.
inline std::vector<ENUPoint> SCurve(double r, double step)
{
    std::vector<ENUPoint> pts;
    const int n = static_cast<int>(std::lround(kFPLHalfPi * r / step));
    // Right turn around (r, 0) from (0, 0) heading north to (r, r) heading east.
    for (int i = 0; i <= n; ++i) {
        const double a = kFPLHalfPi * i / n; // bearing from the centre, from west (3pi/2) clockwise
        pts.push_back({r - r * std::cos(a), r * std::sin(a), 0.0});
    }
    // Left turn around (r, 2r) from (r, r) heading east to (2r, 2r) heading north.
    for (int i = 1; i <= n; ++i) {
        const double a = kFPLHalfPi * i / n;
        pts.push_back({r + r * std::sin(a), 2 * r - r * std::cos(a), 0.0});
    }
    return pts;
}

// One circular arc of a curve: its centre and radius, the bearings
// (atan2 of north over east, seen from the centre) it spans, and whether it
// turns right (clockwise) along its direction of travel.
struct SCurveArc
{
    ENUPoint centre;
    double r;
    double from;
    double to;
    bool right;
};

// The arcs of SCurve(r, step).
inline std::vector<SCurveArc> SCurveArcs(double r)
{
    return {{{r, 0.0, 0.0}, r, kFPLHalfPi, kFPLPi, true}, {{r, 2 * r, 0.0}, r, -kFPLHalfPi, 0.0, false}};
}

// Signed distance of p from a curve made of arcs, positive to the right of
// its direction of travel: from the arc whose sector holds p (the nearer
// when two do); 1e300 when none does.
inline double SignedCurveDistance(const std::vector<SCurveArc>& arcs, ENUPoint p)
{
    double best = 1e300;
    for (const SCurveArc& a : arcs) {
        const double b = std::atan2(p.north - a.centre.north, p.east - a.centre.east);
        if (b < a.from - 1e-12 || b > a.to + 1e-12)
            continue;
        const double rho = std::hypot(p.east - a.centre.east, p.north - a.centre.north);
        const double d = a.right ? a.r - rho : rho - a.r;
        if (std::fabs(d) < std::fabs(best))
            best = d;
    }
    return best;
}

inline FPL_VehicleFix Fix(double east, double north, double heading, double kmh)
{
    FPL_VehicleFix f;
    f.position = {52.0, 5.0, 0.0};
    f.heading = heading;
    f.speed = kmh;
    f.local = {east, north, 0.0};
    f._enu_Nature = eDirectPos;
    return f;
}

// Signed distance of p from the infinite line through a with heading h,
// positive to the right.
inline double RightOfLine(ENUPoint a, double h, ENUPoint p)
{
    return (p.east - a.east) * std::cos(h) - (p.north - a.north) * std::sin(h);
}

// Signed distance of p from the polyline, computed directly: the distance
// to its nearest segment, positive to the right of that segment's
// direction.
inline double SignedPolylineDistance(const std::vector<ENUPoint>& pts, ENUPoint p)
{
    double best = 1e300;
    double side = 1.0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const double ex = pts[i + 1].east - pts[i].east;
        const double ny = pts[i + 1].north - pts[i].north;
        const double l2 = ex * ex + ny * ny;
        double t = l2 > 0 ? ((p.east - pts[i].east) * ex + (p.north - pts[i].north) * ny) / l2 : 0.0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const double d = std::hypot(pts[i].east + t * ex - p.east, pts[i].north + t * ny - p.north);
        if (d < best) {
            best = d;
            side = (p.east - pts[i].east) * ny - (p.north - pts[i].north) * ex >= 0 ? 1.0 : -1.0;
        }
    }
    return side * best;
}

// Distance from p to the nearest point of a polyline, computed directly.
inline double PolylineDistance(const std::vector<ENUPoint>& pts, ENUPoint p)
{
    return std::fabs(SignedPolylineDistance(pts, p));
}

// A library with a pattern selected and one swath made current.
class GuidanceTest : public ::testing::Test
{
protected:
    // Started before the fixtures built on this one set up their members
    // (hooks replaced for the test among them).
    GuidanceTest() { FPL_Init(); }
    void SetUp() override
    {
        // What earlier steps of the test's process may have changed.
        FPL_SetPattern(ePTRN_PARALLEL_AB);
        FPL_ResetGuidanceState();
        FPL_ClearNamedPoints();
        FPL_ClearPausePosition();
        FPL_SetAntennaLateralOffset(0.0);
        FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
        FPL_SetLookAhead(1, 0.0, 0.0, 1); // distance mode, no look-ahead
        FPL_SetSmoothCurves(true);
    }
    void TearDown() override { FPL_SetSecondsSource(nullptr); }

    // Main swath 0 of the given pattern holds pts and becomes current.
    void UseMainSwath(unsigned pattern, const std::vector<ENUPoint>& pts)
    {
        ASSERT_GE(FPL_SetPattern(pattern), 0);
        FPL_Lock();
        const bool filled = FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], pts);
        FPL_Unlock();
        ASSERT_TRUE(filled);
        FPL_ResetGuidanceState();
        FPL_SetLookAhead(1, 0.0, 0.0, 1);
        const FPL_SwathId got = FPL_SetCurrentSwath({0, eSwathMain});
        ASSERT_NE(got.kind, eSwathNone);
    }
    // Headland 1 of the auto-headland pattern holds pts and becomes current.
    void UseHeadland(const std::vector<ENUPoint>& pts)
    {
        ASSERT_GE(FPL_SetPattern(ePTRN_HEADLAND_AB_AUTO), 0);
        FPL_Lock();
        const bool filled = FillSwath(&_fpl_HeadlandSwath[0], pts);
        FPL_Unlock();
        ASSERT_TRUE(filled);
        FPL_ResetGuidanceState();
        FPL_SetLookAhead(1, 0.0, 0.0, 1);
        const FPL_SwathId got = FPL_SetCurrentSwath({1, eSwathHeadland});
        ASSERT_EQ(got.kind, eSwathHeadland);
    }
    FPL_GuidanceInfo Step(double east, double north, double heading, double kmh = 8.0)
    {
        FPL_VehicleFix f = Fix(east, north, heading, kmh);
        FPL_GuidanceInfo g;
        FPL_GetGuidance(&f, &g);
        return g;
    }
};

} // namespace fpltest
