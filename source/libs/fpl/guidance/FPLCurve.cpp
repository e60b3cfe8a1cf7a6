/*
 * Places a position against a curved path and reports its signed offset, the path heading and the
 * turn radius. For cubic splines, a search walks from a starting segment to the nearest point, and
 * one shared routine turns the parameter it finds into the result; beyond the ends a fitted arc or
 * a straight line takes over. Input that fails the checks leaves the result record as it was, so
 * callers clear it beforehand. The pattern's cached arc is known by segment number alone and has
 * to be dropped when the swath changes.
 */
#include "libs/fpl/guidance/FPLCurve.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/guidance/FPLGuidance.h"
#include "libs/fpl/swaths/FPLPivot.h"
#include "libs/fpl/base/FPLState.h"

#include <cmath>

// The fallback method starts at 1, the fitted arc, and FPL_SetSplineSource does not change it. The
// arc key of -1 matches no segment.
FPL_SplinePatternState _fpl_SplinePattern = {nullptr, 0, 0, 1, {}, {-1, false, {0, 0, 0}, 0.0, 0.0}};

namespace {

// Distance polynomial of the segment the last search step worked on.
struct DistancePolynomial
{
    int segment;
    float q[6];
};

// Builds half the derivative of the squared distance from the position to the cubic, a degree 5
// polynomial whose root is the nearest point. With east = s, north = 0 and the position at (4, 0),
// C is {-4, 1, 0, 0}, so q[0] = -4, q[1] = 1 and the root is s = 4.
void BuildDistancePolynomial(DistancePolynomial* dp, int segment, const SplineSegment& e, const SplineSegment& n,
                             const ENUPoint* position)
{
    const float C[4] = {e.a - static_cast<float>(position->east), e.b, e.c, e.d};
    const float D[4] = {n.a - static_cast<float>(position->north), n.b, n.c, n.d};
    for (float& q : dp->q)
        q = 0.0f;
    for (int k = 1; k <= 3; ++k)
        for (int j = 0; j <= 3; ++j)
            dp->q[k - 1 + j] += static_cast<float>(k) * C[k] * C[j] + static_cast<float>(k) * D[k] * D[j];
    dp->segment = segment;
}

void ResultAt(const FPL_SplineData* sp, int i, float s, const ENUPoint* position, FPL_GuidanceInfo* r)
{
    const SplineSegment& E = sp->east[i];
    const SplineSegment& N = sp->north[i];
    const float ce[4] = {E.a, E.b, E.c, E.d};
    const float cn[4] = {N.a, N.b, N.c, N.d};
    float e, de, n, dn;
    FPL_EvaluatePolynomial(4, ce, s, &e, &de);
    FPL_EvaluatePolynomial(4, cn, s, &n, &dn);
    const float dde = static_cast<float>(2.0 * E.c + 6.0 * E.d * s);
    const float ddn = static_cast<float>(2.0 * N.c + 6.0 * N.d * s);
    double heading = std::atan2(static_cast<double>(de), static_cast<double>(dn));
    if (heading < 0.0)
        heading += kFPLTwoPi;
    const double speed2 = static_cast<double>(de) * de + static_cast<double>(dn) * dn;
    const double denom = static_cast<double>(dn) * dde - static_cast<double>(de) * ddn;
    // Curvature formula for a parametric curve: heading north and bending east makes the
    // denominator positive, hence a right turn. A straight piece divides by zero, which the finite
    // test turns into null.
    double radius = std::pow(speed2, 1.5) / denom;
    if (!std::isfinite(radius) || std::fabs(radius) > 999.0)
        radius = kFPLNullDouble;
    const ENUPoint nearest = {static_cast<double>(e), static_cast<double>(n), position->up};
    double distance = FPL_Distance2D(position, &nearest);
    // Within a millimetre the bearing from the path point says nothing about the side, so the
    // distance stays positive. Otherwise, on a path heading of 90 degrees with the vehicle due
    // north, rel is -90, becomes 270, exceeds 180 and the distance turns negative for left.
    if (distance > 0.001) {
        float rel = static_cast<float>(FPL_Heading(&nearest, position) - heading);
        if (rel < 0.0f)
            rel += static_cast<float>(kFPLTwoPi);
        if (rel > static_cast<float>(kFPLPi))
            distance = -distance;
    }
    r->XTE = distance;
    r->PathRadius = radius;
    r->PathHeading = heading;
    r->PathPoint = nearest;
}

// The search shared by the library's spline and a given one. points gives
// the arc-fit points and the straight-fallback origin, headings the
// forward headings of the fallback.
void Search(short segment, const ENUPoint* position, const FPL_SplineData* sp, const FPL_Swath* points,
            const FPL_Swath* headings, int16_t fallback, DistancePolynomial* dp, FPL_GuidanceInfo* r)
{
    if (!sp || !sp->swath || !position || !r || !sp->h || !sp->east || !sp->north)
        return;
    const int N = sp->swath->PointCount;
    if (N < 2 || N > sp->capacity)
        return;
    // A start must lie on a segment the arrays hold.
    if (segment < 0 || segment > N - 2)
        return;
    int seg = segment;
    float s = sp->h[seg] * 0.5f;
    bool out = false;
    // The polynomial depends on the position as well as the segment, so one left from an earlier
    // call must not be reused.
    dp->segment = -1;
    for (int it = 0; it < 5; ++it) {
        // A step past a segment's end carries the remainder into the neighbour, one segment per
        // pass: with a length of 10, s = 12.5 becomes 2.5 in the next segment, and s = -1.5
        // becomes 8.5 in a previous segment of length 10.
        if (s < 0.0f) {
            --seg;
            if (seg < 0) {
                out = true;
                seg = 0;
                s = 0.0f;
                break;
            }
            s = sp->h[seg] + s;
        } else if (sp->h[seg] < s) {
            const float left = sp->h[seg];
            ++seg;
            if (seg > N - 2) {
                out = true;
                seg = N - 2;
                s = sp->h[seg];
                break;
            }
            s = s - left;
        }
        if (seg != dp->segment)
            BuildDistancePolynomial(dp, seg, sp->east[seg], sp->north[seg], position);
        float q, dq;
        FPL_EvaluatePolynomial(6, dp->q, s, &q, &dq);
        if (dq != 0.0f && std::isfinite(dq))
            s = s - q / dq;
    }
    if (!out) {
        ResultAt(sp, seg, s, position, r);
        return;
    }
    // Off the first or last segment: an arc through the end segment, or
    // the straight continuation.
    if (!points || !points->pPoint || seg + 1 >= points->PointCount)
        return;
    // On a right-hand arc of radius 50, a vehicle 52 from the centre is outside, thus left of the
    // path, and gets XTE = -2. An arc that cannot be fitted falls through to the straight line.
    if (fallback == 1) {
        FPL_ArcFit arc;
        FPL_FitArc(&arc, &points->pPoint[seg], &points->pPoint[seg + 1]);
        if (arc.valid) {
            r->PathRadius = arc.radius * arc.turn;
            const double hc = FPL_Heading(&arc.centre, position);
            r->PathHeading = FPL_NormalizeHeading(arc.turn * kFPLHalfPi + hc);
            r->XTE = -arc.turn * (FPL_Distance2D(position, &arc.centre) - arc.radius);
            return;
        }
    }
    // Point a is the end being left and b an inner point; the line continues a's heading turned on
    // by half the change from b. Headings of 10 degrees at a and 20 at b give 5.
    int a = 0;
    int b = 1;
    if (seg != 0) {
        a = seg + 1;
        b = seg - 1;
    }
    const FPL_Swath* hs = headings && headings->pPoint && headings->PointCount > a ? headings : points;
    const double ha = FPL_NormalizeAngle(hs->pPoint[a].heading);
    const double hb = FPL_NormalizeAngle(hs->pPoint[b].heading);
    if (FPL_IsNull(ha) || FPL_IsNull(hb))
        return;
    const double heading = FPL_NormalizeHeading(ha + FPL_NormalizeAngle(ha - hb) * 0.5);
    const FPL_SwathPoint& pa = points->pPoint[a];
    short where = 0;
    const ENUPoint f = FPL_ToSegmentFrame(FPL_AsPoint(&pa), heading, pa.length, position, &where);
    r->PathHeading = heading;
    r->XTE = f.east;
    r->PathPoint = {pa.east, pa.north, pa.up};
}

// Working storage, one per entry point, refilled by each search. Two searches through the same
// entry must not overlap in time.
DistancePolynomial _fpl_SplineScratch = {-1, {0, 0, 0, 0, 0, 0}};
DistancePolynomial _fpl_SwathSplineScratch = {-1, {0, 0, 0, 0, 0, 0}};

} // namespace

void FPL_GuideAlongSpline(short segment, const ENUPoint* position, FPL_GuidanceInfo* result)
{
    Search(segment, position, &_fpl_SplinePattern.spline, _fpl_Field.CurrentSwathRecord, _fpl_SplinePattern.source,
           _fpl_SplinePattern.fallbackMethod, &_fpl_SplineScratch, result);
}

void FPL_GuideAlongSwathSpline(short segment, const ENUPoint* position, const FPL_SplineData* spline,
                               FPL_GuidanceInfo* result)
{
    if (!spline)
        return;
    Search(segment, position, spline, spline->swath, spline->swath, _fpl_SplinePattern.fallbackMethod,
           &_fpl_SwathSplineScratch, result);
}

void FPL_EvaluateSwathSpline(short segment, double s, const ENUPoint* position, const FPL_SplineData* spline,
                             FPL_GuidanceInfo* result)
{
    if (!spline || !spline->swath || !position || !result || !spline->h || !spline->east || !spline->north)
        return;
    if (segment < 0 || segment >= spline->swath->PointCount || segment >= spline->capacity)
        return;
    // The parameter is clamped to the segment, so this never moves on to a neighbour or uses the
    // end fallback.
    float t = static_cast<float>(s);
    if (t < 0.0f)
        t = 0.0f;
    if (t > spline->h[segment])
        t = spline->h[segment];
    ResultAt(spline, segment, t, position, result);
}

void FPL_FitArc(FPL_ArcFit* arc, const FPL_SwathPoint* a, const FPL_SwathPoint* b)
{
    if (!arc)
        return;
    arc->valid = false;
    if (!a || !b || FPL_IsNull(a->heading) || FPL_IsNull(a->backHeading) || FPL_IsNull(b->heading))
        return;
    // Estimates the tangent at a as the chord heading less a quarter of the turn between arriving
    // at a and leaving b. Arriving at 80 degrees, chord 90, leaving at 100 gives 90 - 20 / 4 = 85,
    // a right turn.
    const double t = FPL_NormalizeAngle(a->heading + FPL_NormalizeAngle(a->backHeading + kFPLPi - b->heading) / 4.0);
    if (FPL_IsNull(t))
        return;
    const double mE = (a->east + b->east) / 2.0;
    const double mN = (a->north + b->north) / 2.0;
    const double dE = b->east - a->east;
    const double dN = b->north - a->north;
    const double ct = std::cos(t);
    const double st = std::sin(t);
    const double denom = dE * ct - dN * st;
    // The centre is where the chord's perpendicular bisector meets the normal to the tangent at a.
    // The denominator is chord length times the sine of the angle between chord and tangent, so a
    // nearly straight pair or coinciding points give no arc: 10 m at 0.05 degrees is about 0.009.
    if (std::fabs(denom) < 0.01)
        return;
    arc->valid = true;
    arc->centre.east = ((mE * dE + (mN - a->north) * dN) * ct - dN * st * a->east) / denom;
    arc->centre.north = -((mN * dN + (mE - a->east) * dE) * st - dE * ct * a->north) / denom;
    arc->centre.up = 0.0;
    arc->radius = FPL_Distance2D(&arc->centre, FPL_AsPoint(a));
    arc->turn = FPL_NormalizeAngle(a->heading - t) > 0.0 ? 1.0 : -1.0;
}

double FPL_PivotHeading(const FPL_VehicleFix* fix)
{
    if (!fix)
        return kFPLNullDouble;
    const ENUPoint centre = FPL_GetPivotCentre();
    const double h = FPL_Heading(&centre, &fix->local);
    if (FPL_IsNull(h))
        return kFPLNullDouble;
    // A quarter turn added to the bearing from the centre means clockwise travel: due east of the
    // centre the path heads south.
    return FPL_NormalizeHeading(h + kFPLHalfPi);
}

void FPL_PivotNearestPoint(ENUPoint* out, const FPL_VehicleFix* fix)
{
    if (!out || !fix)
        return;
    const ENUPoint centre = FPL_GetPivotCentre();
    const double radius = FPL_GetPivotRingRadius();
    const double h = FPL_NormalizeHeading(FPL_Heading(&centre, &fix->local));
    // Without a bearing or a ring radius there is no nearest point, and the caller receives the
    // null point.
    if (FPL_IsNull(h) || FPL_IsNull(radius)) {
        *out = kFPLNullENU;
        return;
    }
    *out = {centre.east + std::sin(h) * radius, centre.north + std::cos(h) * radius, fix->local.up};
}

void FPL_SetSplineSource(int16_t number, int16_t count, FPL_Swath* swath, int16_t method)
{
    _fpl_SplinePattern.sourceNumber = number;
    _fpl_SplinePattern.method = method;
    // The pointer is kept, not copied, so the swath must outlive its use here. Without a source,
    // the straight fallback takes its headings from the current swath.
    _fpl_SplinePattern.source = count > 2 ? swath : nullptr;
    FPL_InvalidateSplineArc();
}

int16_t FPL_GetSplineMethod()
{
    return _fpl_SplinePattern.method;
}

void FPL_InvalidateSplineArc()
{
    // Segment numbers start at 0, so this key forces the guidance step to fit again before it uses
    // the arc.
    _fpl_SplinePattern.arc.key = -1;
    _fpl_SplinePattern.arc.valid = false;
}
