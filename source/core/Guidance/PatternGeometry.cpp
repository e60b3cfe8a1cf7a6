/*
 * Fits a circle to a recorded path to decide whether it is a pivot arc, sums up the point spacing
 * of a swath and measures how far a point lies from one. All distances are taken in the east/north
 * plane; height plays no part. Nothing is stored between calls and no lock is taken here, so a
 * swath passed in must not change until the call returns.
 */
#include "core/Guidance/PatternGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// One mile: the largest pivot the library takes.
const double kMaxPivotRadius = 1609.3440000966946;
// How far a recorded point may lie off the fitted circle.
const double kPivotToleranceMetres = 1.5;
// The larger of the two tolerances counts: 1.5 m up to a radius of 150 m, then one percent, so 4 m
// at a radius of 400 m.
const double kPivotToleranceFraction = 0.01;

} // namespace

bool LocalPointUsable(const ENUPoint& p)
{
    // The bound also rejects finite but huge values, which is how a null coordinate shows up. The
    // height is not looked at.
    return std::isfinite(p.east) && std::isfinite(p.north) && std::fabs(p.east) < 1e37 && std::fabs(p.north) < 1e37;
}

short PivotPathTest(const ENUPoint* points, int count, double minRadius, ENUPoint* centre, double* radius)
{
    if (!points || count < 3)
        return -1;
    // Work relative to the first point: large plane coordinates lose
    // nothing then.
    const ENUPoint o = points[0];
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sxz = 0, syz = 0, sz = 0;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (!LocalPointUsable(points[i]))
            continue;
        const double x = points[i].east - o.east;
        const double y = points[i].north - o.north;
        const double z = x * x + y * y;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
        sxz += x * z;
        syz += y * z;
        sz += z;
        ++n;
    }
    if (n < 3)
        return -1;
    // x^2 + y^2 + D x + E y + F = 0 in the least-squares sense.
    const double a11 = sxx, a12 = sxy, a13 = sx, a22 = syy, a23 = sy, a33 = n;
    // The sums form a symmetric 3x3 system for D, E and F, solved below by Cramer's rule: each
    // unknown is a determinant with one column replaced by b, divided by det.
    const double b1 = -sxz, b2 = -syz, b3 = -sz;
    const double det = a11 * (a22 * a33 - a23 * a23) - a12 * (a12 * a33 - a23 * a13) + a13 * (a12 * a23 - a22 * a13);
    // Makes the singularity test relative to the size of the sums, so that short and long paths
    // are judged alike. The floor keeps the limit above zero when all points coincide and the
    // product is 0.
    const double scale = std::max({a11 * a22 * a33, 1e-12});
    if (!std::isfinite(det) || std::fabs(det) < scale * 1e-12)
        return 0; // collinear or coincident: no circle
    const double d = (b1 * (a22 * a33 - a23 * a23) - a12 * (b2 * a33 - a23 * b3) + a13 * (b2 * a23 - a22 * b3)) / det;
    const double e = (a11 * (b2 * a33 - a23 * b3) - b1 * (a12 * a33 - a23 * a13) + a13 * (a12 * b3 - b2 * a13)) / det;
    const double f = (a11 * (a22 * b3 - b2 * a23) - a12 * (a12 * b3 - b2 * a13) + b1 * (a12 * a23 - a22 * a13)) / det;
    // Completing the square gives the centre (-D/2, -E/2) and the squared radius. For the points
    // (0,0), (20,0) and (10,10), D is -20 and E and F are 0, so the centre is (10,0) and the
    // radius 10.
    const double cx = -d / 2.0, cy = -e / 2.0;
    const double r2 = cx * cx + cy * cy - f;
    if (!std::isfinite(r2) || r2 <= 0.0)
        return 0;
    const double r = std::sqrt(r2);
    // The outputs are written before the radius and tolerance tests, so a caller can receive a
    // centre and a radius together with the result 0.
    if (centre)
        *centre = {cx + o.east, cy + o.north, o.up};
    if (radius)
        *radius = r;
    if (r < minRadius || r > kMaxPivotRadius)
        return 0;
    const double tolerance = std::max(kPivotToleranceMetres, kPivotToleranceFraction * r);
    // The fit only minimises an overall error, so each usable point is checked on its own; a
    // single one outside the tolerance rejects the pivot.
    for (int i = 0; i < count; ++i) {
        if (!LocalPointUsable(points[i]))
            continue;
        const double dx = points[i].east - o.east - cx, dy = points[i].north - o.north - cy;
        if (std::fabs(std::sqrt(dx * dx + dy * dy) - r) > tolerance)
            return 0;
    }
    return 1;
}

SSwathStatistics SwathStatistics(const FPL_Swath* swath)
{
    SSwathStatistics s;
    if (!swath || !swath->pPoint || swath->PointCount < 1)
        return s;
    s.points = swath->PointCount;
    // Starts above any real gap so that the first one replaces it; a single point has no gap and
    // keeps 0. Points at east 0, 3 and 10 give length 10, maxGap 7 and minGap 3.
    s.minGap = swath->PointCount > 1 ? 1e308 : 0.0;
    for (int i = 1; i < swath->PointCount; ++i) {
        const double dx = swath->pPoint[i].east - swath->pPoint[i - 1].east;
        const double dy = swath->pPoint[i].north - swath->pPoint[i - 1].north;
        const double gap = std::sqrt(dx * dx + dy * dy);
        s.length += gap;
        s.maxGap = std::max(s.maxGap, gap);
        s.minGap = std::min(s.minGap, gap);
    }
    return s;
}

double DistanceToSwath(const FPL_Swath* swath, const ENUPoint& point)
{
    if (!swath || !swath->pPoint || swath->PointCount < 2)
        return kFPLNullDouble;
    double best = kFPLNullDouble;
    for (int i = 1; i < swath->PointCount; ++i) {
        const FPL_SwathPoint& a = swath->pPoint[i - 1];
        const FPL_SwathPoint& b = swath->pPoint[i];
        const double vx = b.east - a.east, vy = b.north - a.north;
        const double wx = point.east - a.east, wy = point.north - a.north;
        const double len2 = vx * vx + vy * vy;
        // t is where the perpendicular from the point meets the segment, 0 at a and 1 at b.
        // Clamping it measures to the nearer end beyond the segment: from (0,0) to (10,0), the
        // point (13,4) has t 1.3, cut to 1, and distance 5. A segment of zero length uses t 0,
        // which avoids dividing by zero.
        double t = len2 > 0.0 ? (wx * vx + wy * vy) / len2 : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        const double dx = wx - t * vx, dy = wy - t * vy;
        best = std::min(best, dx * dx + dy * dy);
    }
    // best holds a squared distance, so one root at the end is enough. It is still null when no
    // segment gave a comparable value, as with a NaN coordinate.
    return best < kFPLNullDouble ? std::sqrt(best) : kFPLNullDouble;
}
