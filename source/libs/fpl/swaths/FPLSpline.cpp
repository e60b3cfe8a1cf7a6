/*
 * Fits a cubic spline to the east and north coordinates of a swath and puts new points along it.
 * FPL_GenerateConstantPointDensity2 drives the sequence: drop repeated points, allocate a
 * workspace for the remaining count, refresh the swath geometry, fit, then resample either within
 * a chord tolerance or at a near-constant spacing. The order matters, because the fit reads the
 * lengths and headings of the geometry update and the arrays are sized by the point count.
 * FPL_GenerateConstantPointDensityFrom runs that sequence on the two sides of a chosen point and
 * joins the results.
 */
#include "libs/fpl/swaths/FPLSpline.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLPointDensity.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

template <typename T>
bool AllocArray(T*& p, int entries)
{
    p = static_cast<T*>(FPL_HeapAlloc(entries * static_cast<int>(sizeof(T))));
    return p != nullptr;
}

// Ratio of an arc to its chord when the tangent makes the angle alpha with the chord; it stretches
// the end slopes, since the spline parameter is chord length. An angle of 0.5 gives about 1.04.
// The limit of 3.0 stays clear of the zero of the sine at pi, and losing the sign there is
// harmless because the ratio is the same for -alpha. Near zero the limit value 1 replaces 0 / 0.
double TangentFactor(double alpha)
{
    if (std::fabs(alpha) > 3.0)
        alpha = 3.0;
    if (std::fabs(alpha) < 0.0001)
        return 1.0;
    return alpha / std::sin(alpha);
}

} // namespace

void FPL_EvaluatePolynomial(int n, const float* c, float x, float* value, float* derivative)
{
    if (n < 1 || !c) {
        if (value)
            *value = 0.0f;
        if (derivative)
            *derivative = 0.0f;
        return;
    }
    float v = c[n - 1];
    float d = 0.0f;
    for (int i = n - 2; i >= 0; --i) {
        // The derivative must be advanced first, as it uses v from before this step. For
        // coefficients 1, 2, 3 at x = 2 the pairs (v, d) run (3, 0), (8, 3), (17, 14).
        d = d * x + v;
        v = v * x + c[i];
    }
    if (value)
        *value = v;
    if (derivative)
        *derivative = d;
}

bool FPL_SplinePoint(const SplineWorkspace* ws, int segment, double t, ENUPoint* out)
{
    if (!ws || !ws->swath || !out || !ws->h || !ws->east || !ws->north)
        return false;
    if (segment < 0 || segment >= ws->swath->PointCount || segment >= ws->capacity)
        return false;
    float s = static_cast<float>(t);
    if (s < 0.0f)
        s = 0.0f;
    // Holding s to the knot spacing stops the cubic from being extrapolated past the segment,
    // where it can swing away quickly.
    if (s > ws->h[segment])
        s = ws->h[segment];
    const SplineSegment& E = ws->east[segment];
    const SplineSegment& N = ws->north[segment];
    const float ce[4] = {E.a, E.b, E.c, E.d};
    const float cn[4] = {N.a, N.b, N.c, N.d};
    float e = 0.0f;
    float n = 0.0f;
    FPL_EvaluatePolynomial(4, ce, s, &e, nullptr);
    FPL_EvaluatePolynomial(4, cn, s, &n, nullptr);
    // Only east and north are written; the up value of the caller's point stays.
    out->east = static_cast<double>(e);
    out->north = static_cast<double>(n);
    return true;
}

// Sizes the arrays by the swath's present point count, so points must be dropped before this call.
// The workspace is wiped except for its swath pointer, so it must not own arrays on entry. On
// false some arrays may exist, and the caller still has to call FPL_SplineFree.
bool FPL_SplineAlloc(SplineWorkspace* ws)
{
    if (!ws || !ws->swath)
        return false;
    FPL_Swath* swath = ws->swath;
    std::memset(ws, 0, sizeof *ws);
    ws->swath = swath;
    if (swath->PointCount <= 1)
        return false;
    const int n = swath->PointCount;
    ws->capacity = n;
    bool ok = AllocArray(ws->h, n + 1);
    // The allocation stands left of the && so that it runs even after an earlier failure, leaving
    // each pointer either valid or null.
    ok = AllocArray(ws->east, n + 1) && ok;
    ok = AllocArray(ws->north, n + 1) && ok;
    ok = AllocArray(ws->sub, n + 1) && ok;
    ok = AllocArray(ws->diag, n + 1) && ok;
    ok = AllocArray(ws->super, n + 1) && ok;
    ok = AllocArray(ws->rhs, n + 1) && ok;
    ok = AllocArray(ws->solution, n + 1) && ok;
    ok = AllocArray(ws->scratch, n + 1) && ok;
    return ok;
}

void FPL_SplineFree(SplineWorkspace* ws)
{
    if (!ws)
        return;
    FPL_HeapFreeArray(ws->h);
    FPL_HeapFreeArray(ws->east);
    FPL_HeapFreeArray(ws->north);
    FPL_HeapFreeArray(ws->sub);
    FPL_HeapFreeArray(ws->diag);
    FPL_HeapFreeArray(ws->super);
    FPL_HeapFreeArray(ws->rhs);
    FPL_HeapFreeArray(ws->solution);
    FPL_HeapFreeArray(ws->scratch);
    // The swath belongs to the caller and is only detached; FPL_SplinePoint and FPL_SplineFit
    // refuse a workspace without one.
    ws->swath = nullptr;
}

// Solves the system by one forward elimination and one back substitution, without pivoting, so
// beta must not become zero. The spline rows meet this: each inner diagonal is twice the sum of
// its two neighbours. With diag 2, 2, off-diagonals 1 and rhs 3, 3, the forward pass gives x =
// 1.5, 1 and the backward pass corrects the first to 1.5 - 0.5 * 1 = 1.
void FPL_SolveTridiagonal(const float* sub, const float* diag, const float* super, const float* rhs, float* x,
                          float* g, int n)
{
    if (n < 1)
        return;
    float beta = diag[0];
    x[0] = rhs[0] / beta;
    for (int i = 1; i < n; ++i) {
        g[i] = super[i - 1] / beta;
        beta = diag[i] - sub[i] * g[i];
        x[i] = (rhs[i] - sub[i] * x[i - 1]) / beta;
    }
    for (int i = n - 2; i >= 0; --i)
        x[i] -= g[i + 1] * x[i + 1];
}

// Solves for the slope at each knot and turns the slopes into one cubic per segment. On entry each
// s[i].a holds the coordinate and each segment spacing in h is positive. At least three knots are
// needed, because the end rows use h[1] as a real spacing.
void FPL_SplineAxisCoefficients(int n, float* sub, float* diag, float* super, float* rhs, float* solution,
                                float* scratch, const float* h, SplineSegment* s, float A, float B)
{
    // This row reduces to slope = A; h[1] stands on both sides and cancels, keeping the row on the
    // scale of the others. The last row fixes B in the same way.
    rhs[0] = h[1] * A;
    sub[0] = 0.0f;
    diag[0] = h[1];
    super[0] = 0.0f;
    float sigmaPrev = (s[1].a - s[0].a) / h[0];
    for (int i = 1; i <= n - 2; ++i) {
        const float sigma = (s[i + 1].a - s[i].a) / h[i];
        // The inner rows make the second derivative continuous across the knot. When both
        // neighbouring chords have the same slope sigma, the row is satisfied by sigma at all
        // three knots, so a straight stretch stays straight.
        rhs[i] = (h[i] * sigmaPrev + h[i - 1] * sigma) * 3.0f;
        sub[i] = h[i];
        diag[i] = (h[i] + h[i - 1]) + (h[i] + h[i - 1]);
        super[i] = h[i - 1];
        sigmaPrev = sigma;
    }
    rhs[n - 1] = h[n - 2] * B;
    sub[n - 1] = 0.0f;
    diag[n - 1] = h[n - 2];
    super[n - 1] = 0.0f;
    FPL_SolveTridiagonal(sub, diag, super, rhs, solution, scratch, n);
    const float* m = solution;
    for (int i = 0; i <= n - 2; ++i) {
        const float inv = 1.0f / h[i];
        const float sigma = (s[i + 1].a - s[i].a) * inv;
        s[i].b = m[i];
        // q combines the two end conditions, so the cubic reaches the next coordinate with the
        // next slope. With spacing 2, slopes 1 and 0 and sigma 0.5, q = 0, c = -0.25 and d = 0:
        // the cubic rises by 2 - 1 = 1 and ends with slope 1 - 1 = 0.
        const float q = static_cast<float>(
            (static_cast<double>(m[i] + m[i + 1]) - 2.0 * static_cast<double>(sigma)) * static_cast<double>(inv));
        s[i].c = (sigma - m[i]) * inv - q;
        s[i].d = q * inv;
    }
}

bool FPL_SplineFit(SplineWorkspace* ws)
{
    if (!ws || !ws->swath || !ws->swath->pPoint)
        return false;
    const FPL_Swath* sw = ws->swath;
    // As unsigned, a negative count becomes huge and fails the capacity test.
    const unsigned count = static_cast<unsigned>(static_cast<int>(sw->PointCount));
    if (count < 3u || count > static_cast<unsigned>(ws->capacity))
        return count == 2u;
    if (!ws->h || !ws->east || !ws->north || !ws->sub || !ws->diag || !ws->super || !ws->rhs || !ws->solution
        || !ws->scratch)
        return false;
    const int n = static_cast<int>(count);
    const FPL_SwathPoint* p = sw->pPoint;
    for (int i = 0; i < n; ++i) {
        // The length of point i is used as the distance to point i + 1, so stale geometry would
        // misplace the knots. Single precision resolves about 1 mm at coordinates near 10 km.
        ws->h[i] = static_cast<float>(p[i].length);
        ws->east[i].a = static_cast<float>(p[i].east);
        ws->north[i].a = static_cast<float>(p[i].north);
    }
    // Two consecutive points at the same place leave no knot spacing and
    // would fill the coefficients with NaN: refuse rather than build a
    // swath of garbage (the resampler drops such points before fitting).
    for (int i = 0; i <= n - 2; ++i)
        if (!(ws->h[i] > 0.0f) || !std::isfinite(ws->h[i]))
            return false;

    // A closed swath takes its end tangents through the shared point, an open one extrapolates
    // them from its end segments.
    const bool closed = FPL_PointsEqual(FPL_Pt(p[0]), FPL_Pt(p[n - 1]));
    double a0;
    double t0;
    double a1;
    double t1;
    if (closed) {
        const double thetaIn = p[0].backHeading + kFPLPi;
        // Half the turn at the joint, so the tangent bisects it: arriving at 80 degrees and
        // leaving at 100 gives a0 = 10 and t0 = 90.
        a0 = 0.5 * FPL_NormalizeAngle(p[0].heading - thetaIn);
        t0 = p[0].backHeading + a0 + kFPLPi;
        a1 = 0.5 * FPL_NormalizeAngle(p[n - 1].heading - (p[n - 1].backHeading + kFPLPi));
        t1 = p[n - 1].backHeading + a1 + kFPLPi;
    } else {
        // The first chord is turned back by half the next turn: chords at 90 and 100 degrees give
        // a0 = -5 and a start tangent of 85. At the end, the same two chords would give 105.
        a0 = 0.5 * FPL_NormalizeAngle(p[0].heading - p[1].heading);
        t0 = p[0].heading + a0;
        // The end's tangent from the last segment, as the start's from the
        // first: the last point's own heading is the chord from a point
        // half a swath width back, which turned the end tangent by most of
        // a segment's turn and bent the curve's last metres off it.
        a1 = 0.5 * FPL_NormalizeAngle(p[n - 2].heading - p[n - 3].heading);
        t1 = p[n - 2].heading + a1;
    }
    if (FPL_IsNull(a0) || FPL_IsNull(a1) || FPL_IsNull(t0) || FPL_IsNull(t1))
        return false;
    const double f0 = TangentFactor(a0);
    const double f1 = TangentFactor(a1);
    // Headings count from north, so the sine gives the east slope and the cosine the north slope.
    FPL_SplineAxisCoefficients(n, ws->sub, ws->diag, ws->super, ws->rhs, ws->solution, ws->scratch, ws->h, ws->east,
                               static_cast<float>(std::sin(t0) * f0), static_cast<float>(std::sin(t1) * f1));
    // The work arrays of the east solve are overwritten here; its result is already in ws->east.
    FPL_SplineAxisCoefficients(n, ws->sub, ws->diag, ws->super, ws->rhs, ws->solution, ws->scratch, ws->h, ws->north,
                               static_cast<float>(std::cos(t0) * f0), static_cast<float>(std::cos(t1) * f1));
    return true;
}

// Compacts the block in place, comparing each point with the last one kept, exactly and without
// regard to up. The sequence P, P, Q, Q, P becomes P, Q, P, so a closed swath keeps its closing
// point. Lengths and headings are not recomputed, and the caller must refresh the geometry.
int FPL_DropRepeatedPoints(FPL_Swath* swath)
{
    if (!swath || !swath->pPoint || swath->PointCount < 2)
        return 0;
    FPL_SwathPoint* p = swath->pPoint;
    int w = 1;
    for (int i = 1; i < swath->PointCount; ++i) {
        if (p[i].east == p[w - 1].east && p[i].north == p[w - 1].north)
            continue;
        p[w++] = p[i];
    }
    const int removed = swath->PointCount - w;
    swath->PointCount = static_cast<int16_t>(w);
    return removed;
}

namespace {

// Curvature (1 / radius) of the circle through three points; 0 when they
// lie on a line.
double Curvature(const ENUPoint* a, const ENUPoint* b, const ENUPoint* c)
{
    const double abE = b->east - a->east, abN = b->north - a->north;
    const double acE = c->east - a->east, acN = c->north - a->north;
    const double cross = std::fabs(abE * acN - abN * acE);
    const double lengths = std::hypot(abE, abN) * std::hypot(c->east - b->east, c->north - b->north)
                           * std::hypot(acE, acN);
    // The cross product is twice the triangle's area. For (0,0), (1,1), (2,0) it is 2 and the
    // sides multiply to 4, so the curvature is 1, a circle of radius 1. Coinciding points give 0
    // instead of a division by zero.
    return lengths > 0.0 ? 2.0 * cross / lengths : 0.0;
}

// The turn radius below which a stretch is a corner for the smoothing step
// rather than a curve: the field's turn radius, else 0.8 W.
double CurveRadiusLimit()
{
    const double r = _fpl_Field.SmoothedTurnRadius;
    // An unset or sub-metre radius falls back to the width: 10 m gives a limit of 8 m.
    return (r >= 1.0 && !FPL_IsNull(r)) ? r : 0.8 * _fpl_Field.SwathWidth;
}

// Pieces each old segment of the swath is cut into along the spline: as
// many as its length needs at `spacing`, and on a curve no tighter than the
// turn radius as many as keep the sagitta of each piece on the tighter of
// the circles through the segment's ends and their neighbours within
// `tol` (l^2 / 8 r <= tol). 0 for a segment of no length.
int Pieces(const FPL_Swath* s, int i, double spacing, double tol)
{
    const int n = s->PointCount;
    const ENUPoint* a = FPL_Pt(s->pPoint[i]);
    const ENUPoint* b = FPL_Pt(s->pPoint[i + 1]);
    const double len = FPL_Distance2D(a, b);
    if (!(len > 0.0))
        return 0;
    double k = 0.0;
    if (i > 0)
        k = Curvature(FPL_Pt(s->pPoint[i - 1]), a, b);
    if (i + 2 < n)
        k = std::max(k, Curvature(a, b, FPL_Pt(s->pPoint[i + 2])));
    double piece = spacing;
    const double limit = CurveRadiusLimit();
    // A bend tighter than the limit keeps the plain spacing, since k * limit above 1 means a
    // radius below it. With radius 20 and tol 0.02 a piece may be sqrt(8 * 0.02 * 20) = 1.79 m, so
    // a 5 m segment gets 3 pieces.
    if (k > 0.0 && (!(limit > 0.0) || k * limit <= 1.0))
        piece = std::min(piece, std::sqrt(8.0 * tol / k));
    constexpr double kShortestPiece = 0.5; // m
    // The shortest piece wins over both the tolerance and a smaller spacing, which bounds the
    // point count on tight curves.
    piece = std::max(piece, kShortestPiece);
    // The small subtraction keeps a ratio a hair above 3, from rounding, at 3 pieces instead of 4.
    return std::max(1, static_cast<int>(std::ceil(len / piece - 1e-9)));
}

// The resampling while a chord tolerance is set: every old point stays (it
// lies on the curve) and each old segment gets its pieces' points along its
// spline, evenly. Without heap room the swath stays as it was.
void ResampleWithinTolerance(FPL_Swath* swath, const SplineWorkspace& ws, double spacing, double tol)
{
    const int oldCount = swath->PointCount;
    // Starts at 1 for the first point; a segment of m pieces adds m - 1 inner points and its end.
    // Segments of 3 and 1 pieces give 5 points. The filling loop calls Pieces again on the
    // unchanged swath, so it stores exactly this many.
    long total = 1;
    for (int i = 0; i + 1 < oldCount; ++i)
        total += Pieces(swath, i, spacing, tol);
    if (total > 32767) {
        FPL_Message("Cannot create new swath - too many points [%ld]", total);
        return;
    }
    const int count = static_cast<int>(total);
    auto* out = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(count * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!out)
        return;
    const FPL_SwathPoint* old = swath->pPoint;
    int stored = 0;
    auto put = [&](double e, double no, double u) {
        out[stored] = {e, no, u, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
        ++stored;
    };
    put(old[0].east, old[0].north, old[0].up);
    double length = 0.0;
    for (int i = 0; i + 1 < oldCount; ++i) {
        const int m = Pieces(swath, i, spacing, tol);
        if (m == 0)
            continue;
        const FPL_SwathPoint& a = old[i];
        const FPL_SwathPoint& b = old[i + 1];
        const double len = FPL_Distance2D(FPL_Pt(a), FPL_Pt(b));
        for (int q = 1; q < m; ++q) {
            const double t = static_cast<double>(q) / m;
            ENUPoint p = {a.east + t * (b.east - a.east), a.north + t * (b.north - a.north), a.up + t * (b.up - a.up)};
            // p already holds the chord point, which remains if the spline refuses the segment.
            FPL_SplinePoint(&ws, i, t * len, &p);
            put(p.east, p.north, a.up + t * (b.up - a.up));
        }
        // The old point is copied in double precision rather than evaluated from the single
        // precision curve.
        put(b.east, b.north, b.up);
    }
    for (int i = 0; i + 1 < stored; ++i)
        length += FPL_Distance2D(FPL_Pt(out[i]), FPL_Pt(out[i + 1]));
    FPL_HeapFreeBlock(swath->pPoint);
    swath->pPoint = out;
    swath->PointCount = static_cast<int16_t>(stored);
    swath->Length = length;
}

} // namespace

void FPL_GenerateConstantPointDensity2(FPL_Swath* swath, double spacing, bool /*thinOnly*/)
{
    if (!swath) {
        FPL_Message("FPL_GenerateConstantPointDensity2() NULL pSwath pointer!!");
        return;
    }
    if (!swath->pPoint || swath->PointCount - 1 <= 1)
        return;
    if (!(spacing > 0.0) || !std::isfinite(spacing)) {
        FPL_Message("FPL_GenerateConstantPointDensity2() invalid spacing [%lf]", spacing);
        return;
    }
    // Repeated points give zero knot spacing; the curve does not need them.
    if (FPL_DropRepeatedPoints(swath) > 0 && swath->PointCount - 1 <= 1) {
        // Too few points are left for a curve, but the removal made the lengths and headings
        // stale.
        FPL_UpdateSwathGeometry(swath);
        return;
    }
    SplineWorkspace ws{};
    ws.swath = swath;
    if (!FPL_SplineAlloc(&ws)) {
        FPL_SplineFree(&ws);
        FPL_Message("FPL_GenerateConstantPointDensity2() failed to allocate the spline data...");
        return;
    }
    // Has to come between dropping points and fitting, because the fit takes its knot spacings and
    // end tangents from these fields.
    FPL_UpdateSwathGeometry(swath);
    if (!FPL_SplineFit(&ws)) {
        FPL_SplineFree(&ws);
        FPL_Message("FPL_GenerateConstantPointDensity2() failed to calculate the spline data...");
        return;
    }
    const int oldCount = swath->PointCount;
    const FPL_SwathPoint* old = swath->pPoint;
    double total = 0.0;
    for (int i = 1; i < oldCount; ++i)
        total += FPL_Distance2D(FPL_Pt(old[i - 1]), FPL_Pt(old[i]));
    if (total <= 0.0) {
        FPL_SplineFree(&ws);
        FPL_Message("Cannot create new swath - old length <= 0.0! [%lf]", total);
        return;
    }
    const double floorSpacing = static_cast<double>(_fpl_minPointSeparation) / 2.0;
    if (floorSpacing > spacing)
        spacing = floorSpacing;
    // This path chooses its own piece lengths and does its own swap, so only the workspace remains
    // to be freed.
    if (_fpl_swathChordTolerance > 0.0) {
        ResampleWithinTolerance(swath, ws, spacing, _fpl_swathChordTolerance);
        FPL_SplineFree(&ws);
        return;
    }
    // At least as many intervals as there were points, so this step does not coarsen the spacing
    // below that density.
    int n = oldCount;
    if (total / spacing > n)
        n = static_cast<int>(total / spacing);
    if (n + 1 > 32767) {
        FPL_SplineFree(&ws);
        FPL_Message("Cannot create new swath - too many points [%d]", n + 1);
        return;
    }
    // Stopping 1 cm short keeps the last regular step just before the path's end, despite
    // rounding. A 100 m path of 10 points at spacing 3 gets n = 33 and a spacing of 99.99 / 33 =
    // 3.03.
    spacing = (total - 0.01) / n;
    auto* out = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc((n + 1) * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!out) {
        FPL_SplineFree(&ws);
        return;
    }
    const FPL_SwathPoint blank = {0.0, 0.0, 0.0, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    for (int i = 0; i <= n; ++i)
        out[i] = blank;
    int stored = 0;
    auto put = [&](double e, double no, double u) {
        out[stored].east = e;
        out[stored].north = no;
        out[stored].up = u;
        ++stored;
    };
    if (stored < n + 1)
        put(old[0].east, old[0].north, old[0].up);
    else
        FPL_Message("Cannot add first point to new swath - PtKnt[%d] PointCount[%d]", n + 1, stored);

    ENUPoint prev = *FPL_Pt(old[0]);
    double carry = 0.0;
    for (int i = 1; i < oldCount; ++i) {
        const double acc = FPL_Distance2D(&prev, FPL_Pt(old[i])) + carry;
        if (!(acc > 0.0))
            continue;
        // Whole spacings that fit between the last placed point and the end of this segment,
        // counting the carried length.
        int k = static_cast<int>(acc / spacing);
        if (i == oldCount - 1) {
            // The last regular point would fall almost on the end point, so it is left out. In the
            // 100 m example on a straight path 32 points remain between the ends, 34 in all, and
            // the final gap is 100 - 32 * 3.03 = 3.04.
            --k;
            if (k < 1)
                k = 0;
        }
        const double h = FPL_Heading(&prev, FPL_Pt(old[i]));
        for (int j = 0; j < k; ++j) {
            const double d = (j + 1) * spacing - carry;
            ENUPoint Q;
            FPL_ProjectPoint(&prev, h, d, &Q);
            // Index n is reserved for the end point.
            if (stored < n) {
                ENUPoint onCurve = Q;
                // Q lies on the chord and d is its distance from the segment's start, which is
                // what the spline takes as parameter. Up comes from Q, since the spline has no
                // height.
                FPL_SplinePoint(&ws, i - 1, d, &onCurve);
                put(onCurve.east, onCurve.north, Q.up);
            } else {
                FPL_Message("Cannot add new point to swath - PtKnt[%d] PointCount[%d]", n + 1, stored);
            }
        }
        carry = acc - k * spacing;
        prev = *FPL_Pt(old[i]);
    }
    if (stored >= n + 1) {
        FPL_Message("Cannot add last point to swath - PtKnt[%d] PointCount[%d]", n + 1, stored);
        stored = n;
    }
    put(old[oldCount - 1].east, old[oldCount - 1].north, old[oldCount - 1].up);
    // Counts the regular steps at their chord spacing, and only the last gap is measured between
    // the stored points.
    double length = (stored - 2) * spacing;
    if (stored >= 2)
        length += FPL_Distance2D(FPL_Pt(out[stored - 2]), FPL_Pt(out[stored - 1]));

    FPL_HeapFreeBlock(swath->pPoint);
    swath->pPoint = out;
    swath->PointCount = static_cast<int16_t>(stored);
    swath->Length = length;
    FPL_SplineFree(&ws);
}

namespace {

// Gives the temporary swath an uninitialised block of its own; the caller must fill it and keep
// count within 16 bits. On failure the swath is left empty.
bool AllocTemp(FPL_Swath* t, int count)
{
    *t = kFPLEmptySwath;
    t->pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(count * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!t->pPoint) {
        FPL_Message("Could not allocate off of FPL heap!! [%d]", count);
        return false;
    }
    t->PointCount = static_cast<int16_t>(count);
    return true;
}

} // namespace

void FPL_GenerateConstantPointDensityFrom(FPL_Swath* swath, double spacing, short start)
{
    if (!swath || !swath->pPoint)
        return;
    if (start < 0 || start > swath->PointCount - 1) {
        FPL_Message("Starting index is out of range!! [%d]", static_cast<int>(start));
        return;
    }
    if (swath->PointCount < 3)
        return;
    const int count = swath->PointCount;
    FPL_Swath before = kFPLEmptySwath;
    FPL_Swath after = kFPLEmptySwath;
    if (start > 0) {
        if (!AllocTemp(&before, start + 1))
            return;
        // Copied in reverse so that the start point comes first and the spacing is counted away
        // from it.
        for (int i = 0; i <= start; ++i)
            before.pPoint[i] = swath->pPoint[start - i];
        // The reversed order invalidates the copied lengths and headings.
        FPL_UpdateSwathGeometry(&before);
        FPL_GenerateConstantPointDensity2(&before, spacing, false);
    }
    if (!AllocTemp(&after, count - start)) {
        FPL_EmptySwath(&before);
        return;
    }
    for (int i = start; i < count; ++i)
        after.pPoint[i - start] = swath->pPoint[i];
    FPL_UpdateSwathGeometry(&after);
    FPL_GenerateConstantPointDensity2(&after, spacing, false);

    // Both parts contain the start point, so one copy is dropped. For 11 points and start 4 the
    // parts begin with 5 and 7 points, and 4 + 7 = 11.
    const int firstPart = before.pPoint ? before.PointCount - 1 : 0;
    const int total = firstPart + after.PointCount;
    FPL_Swath result = kFPLEmptySwath;
    if (total > 32767 || !AllocTemp(&result, total)) {
        FPL_EmptySwath(&before);
        FPL_EmptySwath(&after);
        return;
    }
    int w = 0;
    // Runs backwards to restore the original direction and stops before index 0, the start point
    // that the second part supplies.
    for (int i = before.PointCount - 1; i >= 1 && before.pPoint; --i)
        result.pPoint[w++] = before.pPoint[i];
    for (int i = 0; i < after.PointCount; ++i)
        result.pPoint[w++] = after.pPoint[i];
    FPL_EmptySwath(&before);
    FPL_EmptySwath(&after);
    FPL_HeapFreeBlock(swath->pPoint);
    // The swath takes over the block of result, which therefore must not be emptied here. The old
    // block is freed only once the joined points are complete, so the failures above leave the
    // swath unchanged.
    swath->pPoint = result.pPoint;
    swath->PointCount = static_cast<int16_t>(w);
    swath->Length = (w - 1) * spacing;
}
