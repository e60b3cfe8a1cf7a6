/*
 * Turns marked points or a recorded path into a centre pivot pattern: centre, radius, direction,
 * full circle or wedge, ring limits and a simple outline. Marks are collected from vehicle fixes
 * beforehand; building the guidance then uses a centre that is already set, else the marks, else a
 * circle fitted to the recording. The steps hand results on through the shared pivot and field
 * records, so their order matters. The pattern counts as defined only once the outline is written,
 * and a defined pattern is not built again.
 */
#include "libs/fpl/patterns/FPLPivotFit.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/swaths/FPLPivot.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/swaths/FPLReferencePoints.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/swaths/FPLVehicle.h"

#include <cmath>

namespace {

constexpr int kFitIterations = 9;
constexpr double kFitConverged = 0.0001;
// A normalised determinant below this means the points do not pin a
// circle down (they lie on a line, or on top of each other).
constexpr double kSingularLimit = 1e-13;

bool Usable(double radius, double W)
{
    // The radius must hold at least one whole swath width. Testing for finite first keeps NaN and
    // infinity away from the integer cast.
    return std::isfinite(radius) && radius <= kFPLPivotMaxRadius && static_cast<long>(radius / W) >= 1;
}

double Det3(const double m[3][3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
        + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Solves m * out = s for a symmetric positive semi-definite m. The system is
// scaled to a unit diagonal first so that the singularity test does not
// depend on the size of the field.
bool Solve3(const double m[3][3], const double s[3], double out[3])
{
    // With d[i] = 1 / sqrt(m[i][i]), the scaled matrix has ones on its diagonal and its unknowns
    // are out[i] / d[i]. A zero diagonal element cannot be scaled and means there is no solution.
    double d[3];
    for (int i = 0; i < 3; ++i) {
        if (!(m[i][i] > 0.0) || !std::isfinite(m[i][i]))
            return false;
        d[i] = 1.0 / std::sqrt(m[i][i]);
    }
    double a[3][3];
    double b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = s[i] * d[i];
        for (int j = 0; j < 3; ++j)
            a[i][j] = m[i][j] * d[i] * d[j];
    }
    // For such a matrix the determinant lies between 0 and 1, which is what makes a fixed limit
    // meaningful.
    const double det = Det3(a);
    if (!std::isfinite(det) || std::fabs(det) < kSingularLimit)
        return false;
    for (int k = 0; k < 3; ++k) {
        double c[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                c[i][j] = (j == k) ? b[i] : a[i][j];
        // Cramer's rule: column k is replaced by the right-hand side, and the factor d[k] undoes
        // the scaling. Earlier elements of out may already be written when a later one fails.
        out[k] = Det3(c) / det * d[k];
        if (!std::isfinite(out[k]))
            return false;
    }
    return true;
}

ENUPoint Midpoint(const ENUPoint& a, const ENUPoint& b)
{
    return {(a.east + b.east) / 2.0, (a.north + b.north) / 2.0, (a.up + b.up) / 2.0};
}

bool PointSet(const ENUPoint& p)
{
    return !FPL_PointIsNull(&p);
}

// Inner edge of the innermost ring: rings lie at radius, radius - W, ...
// down to the first at or above the smallest ring radius. Closed form with a
// final correction, so a tiny swath width cannot stall the caller.
double InnerRadiusFor(double radius, double minRing, double W)
{
    double r = radius;
    if (r >= minRing) {
        // For radius 100, minRing 25 and W 10 this takes off 8 widths and leaves 20, the first
        // step below the limit. The innermost ring is then 30 and the result 25. The two loops
        // only correct rounding in the division.
        r -= (std::floor((r - minRing) / W) + 1.0) * W;
        while (r >= minRing)
            r -= W;
        while (r + W < minRing)
            r += W;
    }
    return r + W / 2.0;
}

bool WriteSimpleOutline(bool wedge)
{
    _fpl_BoundaryOutlineSet = true;
    FPL_EmptySwath(&_fpl_BoundarySwath);
    // Room for three points is taken in both cases; PointCount tells whether the third one is in
    // use.
    auto* pts = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(3 * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!pts)
        return false;
    _fpl_BoundarySwath.pPoint = pts;
    const ENUPoint c = _fpl_Pivot.Centre;
    const double R = _fpl_Pivot.Radius + kFPLPivotOutlineMargin;
    ENUPoint p;
    // ABHeading must still be the wedge's start heading here, because the wedge branch below
    // replaces it with the middle heading: start 1.0 and end 2.0 leave 1.5.
    FPL_ProjectPoint(&c, _fpl_Field.ABHeading, R, &p);
    pts[0] = {p.east, p.north, p.up, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    pts[1] = {c.east, c.north, c.up, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    _fpl_BoundarySwath.PointCount = 2;
    if (wedge) {
        FPL_ProjectPoint(&c, _fpl_Pivot.EndHeading, R, &p);
        pts[2] = {p.east, p.north, p.up, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
        _fpl_BoundarySwath.PointCount = 3;
        _fpl_Field.ABHeading = (_fpl_Pivot.StartHeading + _fpl_Pivot.EndHeading) / 2.0;
    }
    FPL_UpdateSwathGeometry(&_fpl_BoundarySwath);
    return true;
}

} // namespace

bool FPL_AddPivotPoint(FPL_VehicleFix* fix)
{
    if (!fix || !FPL_UpdateVehicleState(fix) || FPL_PointIsNull(&fix->local))
        return false;
    if (_fpl_Pivot.MarkedCount < 0 || _fpl_Pivot.MarkedCount >= 9)
        return false;
    // Only the latest mark is compared, so a repeated press on the spot adds nothing, while
    // returning to an older mark does.
    if (_fpl_Pivot.MarkedCount > 0
        && FPL_PointsNear(&fix->local, &_fpl_Pivot.MarkedPoints[_fpl_Pivot.MarkedCount - 1], -1.0))
        return false;
    _fpl_Pivot.MarkedPoints[_fpl_Pivot.MarkedCount] = fix->local;
    ++_fpl_Pivot.MarkedCount;
    return true;
}

bool FPL_FitPivotCircle()
{
    _fpl_Pivot.Radius = kFPLNullDouble;
    const double W = _fpl_Field.SwathWidth;
    const int n = _fpl_Field.RecordedPointCount;
    if (!(W > 0.0) || n <= 3 || n > kFPLRecordedPathSize)
        return false;
    const ENUPoint* p = _fpl_RecordedPath;

    // The fit starts from the mean of the points and works in offsets from the current centre. The
    // equation solved below equals 1 on the circle, so it cannot describe a circle through the
    // origin of those offsets.
    double cx = 0.0;
    double cy = 0.0;
    for (int i = 0; i < n; ++i) {
        cx += p[i].east;
        cy += p[i].north;
    }
    cx /= n;
    cy /= n;
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return false;

    bool usable = false;
    for (int iteration = 1;; ++iteration) {
        const double previous = _fpl_Pivot.Radius;
        _fpl_Pivot.Radius = kFPLNullDouble;
        double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        double s[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            const double x = p[i].east - cx;
            const double y = p[i].north - cy;
            const double f[3] = {x * x + y * y, x, y};
            for (int a = 0; a < 3; ++a) {
                s[a] += f[a];
                for (int b = a; b < 3; ++b)
                    m[a][b] += f[a] * f[b];
            }
        }
        m[1][0] = m[0][1];
        m[2][0] = m[0][2];
        m[2][1] = m[1][2];

        // Least squares of a*q + b*x + c*y = 1: a circle around (-b/2a, -c/2a).
        double abc[3];
        usable = false;
        if (Solve3(m, s, abc) && abc[0] != 0.0) {
            const double a = abc[0];
            const double b = abc[1];
            const double c = abc[2];
            // Completing the square gives radius squared = (4a + b*b + c*c) / (4a*a). With the
            // origin on the centre of a circle of radius 50, a is 0.0004 and b and c are 0, giving
            // 0.04 / 0.0008 = 50.
            const double radius = std::sqrt(std::fabs(4.0 * a + b * b + c * c)) / std::fabs(2.0 * a);
            if (std::isfinite(radius)) {
                // Stored before the usability test, so a finite but unusable radius remains in the
                // record when the fit returns false.
                _fpl_Pivot.Radius = radius;
                if (Usable(radius, W)) {
                    usable = true;
                    cx += -b / (2.0 * a);
                    cy += -c / (2.0 * a);
                }
            }
        }
        // Each usable round moves the origin onto the new centre and solves again, until the
        // radius settles or nine rounds are done.
        if (!usable || iteration >= kFitIterations || std::fabs(_fpl_Pivot.Radius - previous) <= kFitConverged)
            break;
    }
    if (!usable)
        return false;
    // Written only on success; a failed fit leaves the stored centre as it was.
    _fpl_Pivot.Centre = {cx, cy, 0.0};
    return true;
}

bool FPL_MakePivotGuidance()
{
    if (_fpl_Field.PatternDefined)
        return true;
    const double W = _fpl_Field.SwathWidth;
    if (!(W > 0.0))
        return false;

    // 1. The centre.
    const bool preset = PointSet(_fpl_Pivot.Centre);
    // A centre set beforehand skips both this search and the direction step below, so Clockwise
    // then keeps its stored value.
    if (!preset) {
        const int marked = _fpl_Pivot.MarkedCount;
        if (marked == 1) {
            _fpl_Pivot.Centre = _fpl_Pivot.MarkedPoints[0];
        } else if (marked == 2) {
            const ENUPoint& m0 = _fpl_Pivot.MarkedPoints[0];
            const ENUPoint& m1 = _fpl_Pivot.MarkedPoints[1];
            // Two marks closer than W set no centre, and the check below then refuses the pattern.
            if (FPL_Distance2D(&m0, &m1) >= W)
                _fpl_Pivot.Centre = Midpoint(m0, m1);
        } else if (marked == 0) {
            FPL_FitPivotCircle();
        }
    }
    if (!PointSet(_fpl_Pivot.Centre))
        return false;
    const ENUPoint C = _fpl_Pivot.Centre;

    // 2. The radius through A and B. A point the driver did not mark takes
    // the other one's distance (or the fitted radius), so a pattern defined
    // from the recording alone is not refused for a missing B.
    const ENUPoint A = _fpl_Field.PointA;
    const ENUPoint B = _fpl_Field.PointB;
    const bool haveA = PointSet(A);
    const bool haveB = FPL_PointBIsSet() && PointSet(B);
    double dA = haveA ? FPL_Distance2D(&A, &C) : kFPLNullDouble;
    double dB = haveB ? FPL_Distance2D(&B, &C) : kFPLNullDouble;
    // dA has to be filled before dB copies it, so that with neither point marked both end up as
    // the stored radius.
    if (!haveA)
        dA = haveB ? dB : _fpl_Pivot.Radius;
    if (!haveB)
        dB = dA;
    if (FPL_IsNull(dA) || FPL_IsNull(dB)) {
        // Neither a marked point nor a fitted radius: no pivot to define.
        FPL_ResetPivot();
        _fpl_Field.PatternDefined = false;
        return false;
    }
    if (FPL_IsNull(_fpl_Pivot.Radius))
        _fpl_Pivot.Radius = (dA + dB) / 2.0;
    // With radius 200 and W 12 the two distances may differ by 20; with radius 60 the limit is W,
    // 12.
    const double tolerance = std::fmax(0.1 * _fpl_Pivot.Radius, W);
    if (std::fabs(dA - dB) > tolerance || dA > kFPLPivotMaxRadius || dB > kFPLPivotMaxRadius
        || !std::isfinite(_fpl_Pivot.Radius) || _fpl_Pivot.Radius > kFPLPivotMaxRadius) {
        FPL_ResetPivot();
        _fpl_Field.PatternDefined = false;
        return false;
    }

    // 3. Direction of travel from the recording: where the last point lies
    // against the ray from the centre through the middle of the recording.
    const int n = _fpl_Field.RecordedPointCount;
    if (!preset && n > 2 && n <= kFPLRecordedPathSize) {
        const double h = FPL_Heading(&C, &_fpl_RecordedPath[(n - 1) / 2]);
        if (!FPL_IsNull(h)) {
            const ENUPoint& last = _fpl_RecordedPath[n - 1];
            // Positive when the last point lies to the right of the ray. For h = 0 this is simply
            // its east offset from the centre, so a path ending to the east was driven clockwise.
            const double cross = (last.east - C.east) * std::cos(h) - (last.north - C.north) * std::sin(h);
            _fpl_Pivot.Clockwise = cross > 0.0 ? 1 : 0;
        }
    }
    const bool clockwise = _fpl_Pivot.Clockwise == 1;

    // 4. Full circle or a wedge between A and B.
    double sweep = kFPLTwoPi;
    bool wedge = false;
    if (haveA && haveB) {
        double s = FPL_Heading(&C, &A);
        double e = FPL_Heading(&C, &B);
        if (!FPL_IsNull(s) && !FPL_IsNull(e)) {
            // After the swap, s to e runs clockwise whichever way the vehicle drove.
            if (!clockwise)
                FPL_SwapDoubles(&s, &e);
            if (e < s)
                e += kFPLTwoPi;
            // Keeps e within one turn and lets s go negative: 6.0 and 0.5 become -0.28 and 0.5, a
            // sweep of 0.78.
            if (e > kFPLTwoPi) {
                s -= kFPLTwoPi;
                e -= kFPLTwoPi;
            }
            sweep = e - s;
            // A sweep above 80 percent of a turn, or A and B less than three widths apart, is
            // treated as a full circle.
            wedge = !(sweep > 0.8 * kFPLTwoPi) && !(FPL_Distance2D(&A, &B) < 3.0 * W);
        }
    }
    if (wedge) {
        ENUPoint a2;
        ENUPoint b2;
        const double hA = FPL_Heading(&C, &A);
        const double hB = FPL_Heading(&C, &B);
        // Moves A back against the travel direction and B onward by one swath width, widening the
        // wedge at both ends. At 100 from the centre with W 10 that is about 0.1 radians each.
        const double turn = clockwise ? -kFPLHalfPi : kFPLHalfPi;
        FPL_ProjectPoint(&A, hA + turn, W, &a2);
        FPL_ProjectPoint(&B, hB - turn, W, &b2);
        double start = FPL_Heading(&C, clockwise ? &a2 : &b2);
        double end = FPL_Heading(&C, clockwise ? &b2 : &a2);
        if (FPL_IsNull(start) || FPL_IsNull(end)) {
            wedge = false;
        } else {
            if (end < start)
                end += kFPLTwoPi;
            if (end > kFPLTwoPi) {
                start -= kFPLTwoPi;
                end -= kFPLTwoPi;
            }
            _fpl_Pivot.StartHeading = start;
            _fpl_Pivot.EndHeading = end;
            _fpl_Field.ABHeading = start;
            sweep = end - start;
        }
    }
    // Not an else, since the wedge may have been given up just above for want of a heading.
    if (!wedge) {
        ENUPoint M = haveA ? A : (haveB ? B : kFPLNullENU);
        if (haveA && haveB) {
            const ENUPoint mid = Midpoint(A, B);
            // With A and B on opposite sides the midpoint falls near the centre and gives no
            // dependable heading, so A is kept.
            if (FPL_Distance2D(&mid, &C) >= W)
                M = mid;
        }
        if (!PointSet(M) && n > 0 && n <= kFPLRecordedPathSize)
            M = _fpl_RecordedPath[0];
        const double h = PointSet(M) ? FPL_Heading(&C, &M) : kFPLNullDouble;
        _fpl_Field.ABHeading = FPL_IsNull(h) ? 0.0 : h;
        // Null start and end headings go with a full circle; a wedge stores both.
        _fpl_Pivot.StartHeading = kFPLNullDouble;
        _fpl_Pivot.EndHeading = kFPLNullDouble;
        sweep = kFPLTwoPi;
    }

    // 5. The smallest ring an arc of this sweep allows, and the rings' inner edge.
    if (sweep > 2.0)
        sweep = 2.0;
    if (!(sweep > 0.0)) {
        _fpl_Field.PatternDefined = false;
        return false;
    }
    // This equals 2 * W / sweep, the radius where the arc is two widths long. A sweep of 0.5 gives
    // 4 * W; the cap at 2.0 means the limit never falls below W.
    _fpl_Pivot.MinRingRadius = W / ((sweep / kFPLTwoPi) * kFPLPi);
    if (_fpl_Pivot.MinRingRadius > _fpl_Pivot.Radius) {
        _fpl_Field.PatternDefined = false;
        return false;
    }
    // The check above guarantees a radius no smaller than the smallest ring, so at least one ring
    // fits.
    _fpl_Pivot.InnerRadius = InnerRadiusFor(_fpl_Pivot.Radius, _fpl_Pivot.MinRingRadius, W);

    // 6. A simple outline in the boundary swath.
    if (!WriteSimpleOutline(wedge))
        return false;
    _fpl_Field.PatternDefined = true;
    return true;
}

