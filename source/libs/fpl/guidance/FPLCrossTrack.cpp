#include "libs/fpl/guidance/FPLCrossTrack.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/guidance/FPLGuidance.h"
#include "libs/fpl/swaths/FPLPivot.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

namespace {

constexpr double kEps = 0.001;
constexpr double kFiveDegrees = 0.017453292519943295 * 5.0;
constexpr double kKmhToMs = 1.0 / 3.6;

// Position of a point in the frame of segment j, with the distance rules of
// the search: beside the segment the distance is the cross-track value,
// beyond an end it is the distance to that end.
struct SegmentEval
{
    double x;
    double y;
    short where;
    double length;
    double distance;
    double signedValue;
};

// Segments the last search looked at, on this thread.
thread_local int t_segmentsExamined = 0;

SegmentEval Evaluate(const FPL_Swath* s, int j, const ENUPoint* p)
{
    ++t_segmentsExamined;
    SegmentEval e{};
    const FPL_SwathPoint& a = s->pPoint[j];
    e.length = a.length;
    if (FPL_IsNull(a.heading) || FPL_IsNull(a.length) || !(a.length > 0.0)) {
        // A segment of zero length has no direction: measure to its point.
        e.x = FPL_Distance2D(p, FPL_Pt(a));
        e.y = 0.0;
        e.where = 1;
        e.length = 0.0;
        e.distance = e.x;
        e.signedValue = e.x;
        return e;
    }
    const ENUPoint f = FPL_ToSegmentFrame(FPL_Pt(a), a.heading, a.length, p, &e.where);
    e.x = f.east;
    e.y = f.north;
    if (e.where < 0) {
        e.distance = std::fabs(e.x);
        e.signedValue = e.x;
    } else {
        double y = e.y;
        if (e.where == 2)
            y -= e.length;
        e.distance = std::sqrt(e.x * e.x + y * y);
        e.signedValue = e.x < 0.0 ? -e.distance : e.distance;
    }
    return e;
}

bool ClearlyBeside(const SegmentEval& e, double halfWidth)
{
    const double ax = std::fabs(e.x);
    if (e.where >= 0 || !(ax < halfWidth))
        return false;
    return (e.where == -1 && e.y > ax) || (e.where == -2 && (e.length - e.y) > ax);
}

// Off the line, where the fast tests cannot pass (a segment shorter than
// twice the distance is never "clearly" beside it), the hint still holds
// while the nearest point has stayed on the hinted segment or a neighbour
// of it and is a minimum there: the segments on either side of the best
// one are no nearer. A segment on either side that is as near (to within
// the millimetre the whole search counts as a tie) shares the nearest
// point with the best one, a vertex outside a bend. Before the first or
// past the last point of an open swath the whole search runs, so that the
// continuation of the end is weighed.
bool NearestStaysByTheHint(const FPL_Swath* s, int n, int hinted, int best, const SegmentEval& e, double bestD,
                           const ENUPoint* P)
{
    const bool closed = FPL_PointsEqual(FPL_Pt(s->pPoint[0]), FPL_Pt(s->pPoint[n]));
    if (!closed && ((best == 0 && e.where == 1) || (best == n - 1 && e.where == 2)))
        return false;
    int lo = best;
    int hi = best;
    for (const int side : {-1, 1}) {
        int k = best + side;
        if (k < 0 || k >= n) {
            if (!closed)
                continue;
            k = (k + n) % n;
        }
        const double d = Evaluate(s, k, P).distance;
        if (d < bestD - kEps)
            return false; // not a minimum: the nearest point lies farther on
        if (d <= bestD + kEps)
            (side < 0 ? lo : hi) = best + side;
    }
    for (int k = lo; k <= hi; ++k) {
        const int apart = std::abs(k - hinted);
        if (apart <= 1 || (closed && apart >= n - 1))
            return true;
    }
    return false;
}

int Next(int j, int n)
{
    if (_fpl_TravelDirection == 2)
        return j - 1 < 0 ? n - 1 : j - 1;
    return j + 1 >= n ? 0 : j + 1;
}

// A vertex turning more than this is a corner of the swath, not a point of
// a curve it samples.
constexpr double kCornerTurn = kFPLPi / 3.0;

// Curvature (1/m, positive turning right) of the circle through point v
// and its two neighbours; 0 at the ends of an open swath, at a corner, and
// where the geometry is not known.
double VertexCurvature(const FPL_Swath* s, int n, int v, bool closed)
{
    if (v <= 0 || v >= n) {
        if (!closed)
            return 0.0;
        v = 0;
    }
    const int prev = v == 0 ? n - 1 : v - 1;
    const int next = v + 1;
    const double in = s->pPoint[prev].heading;
    const double out = s->pPoint[v].heading;
    if (FPL_IsNull(in) || FPL_IsNull(out))
        return 0.0;
    const double turn = FPL_NormalizeAngle(out - in);
    if (FPL_IsNull(turn) || std::fabs(turn) > kCornerTurn)
        return 0.0;
    const double chord = FPL_Distance2D(FPL_Pt(s->pPoint[prev]), FPL_Pt(s->pPoint[next]));
    return chord > 0.0 ? 2.0 * std::sin(turn) / chord : 0.0;
}

// The swath's points sample a curve, and on a bend the chord between two
// points lies inside it (by l^2 / 8 r at the middle of a chord of length l
// on a radius r: 13 cm for 4 m chords on 15 m). Beside a chord the distance
// is taken from the arc through the chord's ends whose curvature is the
// mean of the circles through either end and its neighbours: the distance
// from the curve, exact on a circle sampled at even spacing. A straight
// stretch (no curvature), a fix beyond the arc's centre, and a chord with
// no known curvature keep the chord's value; beyond a chord's ends the
// nearest point is a point of the curve itself.
double FromCurve(const FPL_Swath* s, int n, int j, const SegmentEval& e, const ENUPoint* P)
{
    if (e.where >= 0 || !(e.length > 0.0))
        return e.x;
    const bool closed = FPL_PointsEqual(FPL_Pt(s->pPoint[0]), FPL_Pt(s->pPoint[n]));
    const double kappa = 0.5 * (VertexCurvature(s, n, j, closed) + VertexCurvature(s, n, j + 1, closed));
    if (!(std::fabs(kappa) > 1e-9))
        return e.x;
    const double r = 1.0 / std::fabs(kappa);
    const double half = 0.5 * e.length;
    if (!(half < r) || !(std::fabs(e.x) < r))
        return e.x;
    // The arc's centre, on the side the curve turns to (right for kappa > 0).
    const FPL_SwathPoint& a = s->pPoint[j];
    const double side = kappa > 0.0 ? 1.0 : -1.0;
    const double along = half;
    const double across = std::sqrt(r * r - half * half);
    const double se = std::sin(a.heading);
    const double ce = std::cos(a.heading);
    // Right of the heading is (cos h, -sin h) in east and north.
    const double centreEast = a.east + se * along + side * ce * across;
    const double centreNorth = a.north + ce * along - side * se * across;
    const double rho = std::hypot(P->east - centreEast, P->north - centreNorth);
    return side * (r - rho);
}

long MonotonicSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // +1 so that the clock never reads 0, which marks "no change pending".
    return static_cast<long>(ts.tv_sec) + 1;
}

std::atomic<long (*)()> _fpl_SecondsSource{&MonotonicSeconds};

} // namespace

double FPL_CrossTrackDistance(const FPL_VehicleFix* fix, const FPL_Swath* swath, short* hint)
{
    if (!fix || !swath || !swath->pPoint || swath->PointCount < 2 || !hint)
        return kFPLNullDouble;
    const ENUPoint P = fix->local;
    if (FPL_PointIsNull(&P))
        return kFPLNullDouble;
    t_segmentsExamined = 0;
    const int n = swath->PointCount - 1;
    if (n == 1) {
        *hint = 0;
        return Evaluate(swath, 0, &P).x; // a straight line: no bend to follow
    }
    const double w = _fpl_Field.SwathWidth;
    const double half = w / 2.0;
    const double h = fix->heading;

    int i = *hint;
    if (i < 0 || i >= n)
        i = 0;
    *hint = static_cast<short>(i);

    // The hinted segment and its neighbour in the travel direction.
    const SegmentEval ei = Evaluate(swath, i, &P);
    if (ClearlyBeside(ei, half))
        return FromCurve(swath, n, i, ei, &P);
    double best = ei.signedValue;
    double bestD = ei.distance;
    int j = Next(i, n);
    const SegmentEval ej = Evaluate(swath, j, &P);
    if (ej.distance < bestD || (ej.distance == bestD && fix->speed > 0.0 && !FPL_IsNull(fix->speed))) {
        best = ej.signedValue;
        bestD = ej.distance;
        *hint = static_cast<short>(j);
    }
    // The vehicle may have passed more than one segment since the last fix
    // (short segments, high speed): while the best is not clearly beside
    // its segment (beyond or near an end), walk on in the travel direction as long as the distance keeps
    // shrinking, so the segment it is beside is measured rather than the
    // end of the hinted one. The walk only covers the segments passed.
    int bestIndex = *hint;
    SegmentEval bestEval = bestIndex == i ? ei : ej;
    for (int walked = 0; !ClearlyBeside(bestEval, half) && walked < n; ++walked) {
        const int m = Next(bestIndex, n);
        const SegmentEval em = Evaluate(swath, m, &P);
        if (!(em.distance < bestD))
            break;
        best = em.signedValue;
        bestD = em.distance;
        bestIndex = m;
        bestEval = em;
        *hint = static_cast<short>(m);
        if (ClearlyBeside(em, half))
            return FromCurve(swath, n, m, em, &P);
    }
    j = bestIndex;
    double W = w / 4.0;
    if (_fpl_Field.Pattern == 16 && W > 3.0)
        W = 3.0;
    if (bestD < W || NearestStaysByTheHint(swath, n, i, bestIndex, bestEval, bestD, &P))
        return bestEval.where < 0 ? FromCurve(swath, n, bestIndex, bestEval, &P) : best;

    // Walk the whole swath, starting behind the hint. No point of the
    // swath lies nearer than the distance of a point already measured less
    // the path length from it, so the segments within that length of the
    // last point measured are passed over unmeasured: only the stretches
    // that come near the fix cost a measurement.
    double bestSq = bestD * bestD;
    int bestWhere = bestEval.where;
    SegmentEval bestSegment = bestEval;
    const bool ring = FPL_PointsEqual(FPL_Pt(swath->pPoint[0]), FPL_Pt(swath->pPoint[n]));
    const bool backward = _fpl_TravelDirection == 2;
    double reference = -1.0; // distance of the last point measured; none yet
    double since = 0.0;      // path length walked since that point
    for (int step = 0; step < n; ++step) {
        const int from = j;
        j = Next(j, n);
        if (!ring && (backward ? j > from : j < from))
            reference = -1.0; // wrapped past an end of an open swath: no path joins them
        if (reference >= 0.0) {
            const double l = swath->pPoint[j].length;
            since += FPL_IsNull(l) ? 0.0 : l;
            if (reference - since > bestD + kEps)
                continue;
        }
        const SegmentEval e = Evaluate(swath, j, &P);
        // The point this segment hands on to the next one in the walk.
        reference = FPL_Distance2D(&P, FPL_Pt(swath->pPoint[backward ? j : j + 1]));
        since = 0.0;
        if (std::fabs(e.x) > bestD)
            continue;
        double cand;
        double candD;
        if (e.where < 0) {
            cand = e.x;
            candD = std::fabs(e.x);
            if (ClearlyBeside(e, half)) {
                *hint = static_cast<short>(j);
                return FromCurve(swath, n, j, e, &P);
            }
        } else {
            double y = e.y;
            if (e.where == 2)
                y -= e.length;
            if (std::fabs(y) > bestD || e.x * e.x + y * y > bestSq)
                continue;
            candD = std::sqrt(e.x * e.x + y * y);
            cand = e.x < 0.0 ? -candD : candD;
        }
        bool take = bestD - candD > kEps;
        const int k = *hint;
        const int diff = std::abs(j - k);
        if (!take && std::fabs(bestD - candD) <= kEps && (diff <= 1 || diff == n - 1)) {
            // Equally near two adjoining segments: prefer the one ahead in
            // the direction the vehicle heads.
            int m = (j + 1) % n;
            int a;
            int b;
            if (k == m) {
                a = j;
                b = k;
            } else {
                a = k;
                b = j;
                m = (k + 1) % n;
            }
            const double e1 = std::fabs(FPL_NormalizeAngle(h - swath->pPoint[m].backHeading));
            const double e2 = std::fabs(FPL_NormalizeAngle(h - swath->pPoint[b].heading));
            if (!FPL_IsNull(e1) && !FPL_IsNull(e2))
                take = (j == a && e1 < e2) || (j == b && e2 < e1);
        }
        if (take) {
            best = cand;
            *hint = static_cast<short>(j);
            bestD = candD;
            bestWhere = e.where;
            bestSegment = e;
            if (bestD < W && e.where < 0)
                break;
            bestSq = (bestD + kEps) * (bestD + kEps);
        }
    }

    // Before the swath's first point or past its last one, the straight
    // continuation of that end may be nearer. Only there: beside a vertex
    // in the middle of the swath (outside a bend) the vertex is the nearest
    // point, and a closed swath has no ends.
    const bool beforeStart = *hint == 0 && bestWhere == 1;
    const bool pastEnd = *hint == n - 1 && bestWhere == 2;
    const FPL_SwathPoint& first = swath->pPoint[0];
    const FPL_SwathPoint& last = swath->pPoint[n];
    if ((beforeStart || pastEnd) && !FPL_PointsEqual(FPL_Pt(first), FPL_Pt(last))) {
        double r = best;
        const int32_t kind = _fpl_CurrentSwathId.kind;
        if (kind == eSwathMain) {
            r = Evaluate(swath, 0, &P).x; // the infinite line through the first segment
        } else if (kind != eSwathHeadland) {
            short where = 0;
            if (beforeStart) {
                if (!FPL_IsNull(first.backHeading))
                    r = FPL_ToSegmentFrame(FPL_Pt(first), first.backHeading + kFPLPi, 200.0, &P, &where).east;
            } else if (!FPL_IsNull(last.heading)) {
                r = FPL_ToSegmentFrame(FPL_Pt(last), last.heading, 200.0, &P, &where).east;
            }
        }
        if (std::fabs(r) < std::fabs(best))
            best = r;
        return best;
    }
    return bestWhere < 0 ? FromCurve(swath, n, *hint, bestSegment, &P) : best;
}

long FPL_Seconds()
{
    return _fpl_SecondsSource.load()();
}

void FPL_SetSecondsSource(long (*source)())
{
    _fpl_SecondsSource.store(source ? source : &MonotonicSeconds);
}

int FPL_UpdateTravelDirection(double h, const FPL_SwathPoint* q0)
{
    if (!q0 || FPL_IsNull(h) || FPL_IsNull(q0->heading))
        return _fpl_TravelDirection; // no heading to judge by: keep what is known
    const double d = std::fabs(FPL_NormalizeAngle(q0->heading - h));
    if (FPL_IsNull(d))
        return _fpl_TravelDirection;
    int candidate = 1;
    if (_fpl_TravelDirection != 0 && d >= kFPLHalfPi - kFiveDegrees && d <= kFPLHalfPi + kFiveDegrees)
        return _fpl_TravelDirection;
    if (d >= kFPLHalfPi)
        candidate = 2;
    const FPL_Swath* s = _fpl_Field.CurrentSwathRecord;
    if ((s && s->PointCount == 2) || _fpl_GuidanceLookAhead < 1.0) {
        _fpl_TravelDirection = candidate;
    } else if (_fpl_TravelDirection == 0) {
        _fpl_TravelDirection = candidate;
        _fpl_DirectionTimer = 0;
    } else if (candidate == _fpl_TravelDirection) {
        _fpl_DirectionTimer = 0;
    } else if (_fpl_DirectionTimer == 0) {
        _fpl_DirectionTimer = FPL_Seconds();
    } else if (FPL_Seconds() - _fpl_DirectionTimer > 3) {
        _fpl_TravelDirection = candidate;
        _fpl_DirectionTimer = 0;
    }
    return _fpl_TravelDirection;
}

int FPL_GetTravelDirection()
{
    return _fpl_TravelDirection;
}

double FPL_LookAheadDistance(double speedKmh)
{
    if (_fpl_LookAheadMode == 1)
        return _fpl_GuidanceLookAhead;
    if (FPL_IsNull(speedKmh))
        return 0.0;
    // The fix carries km/h; the look-ahead is a time in seconds.
    return speedKmh * kKmhToMs * _fpl_GuidanceLookAhead;
}

double FPL_LateralPrediction(double dh, double D, double e)
{
    double s = std::sin(dh);
    double a;
    if (std::fabs(s) <= 0.996) {
        a = std::fabs(dh);
        if (a > kFPLHalfPi)
            a = kFPLPi - a;
    } else {
        s = s > 0.0 ? 1.0 : -1.0;
        a = kFPLHalfPi;
    }
    double f = a / kFPLHalfPi + (1.0 - std::exp(-e));
    if (f > 1.0)
        f = 1.0;
    return s * D * f;
}

double FPL_LookAheadCrossTrack(short k, FPL_VehicleFix* fix, double* xte)
{
    if (!xte)
        return kFPLNullDouble;
    const double x0 = *xte;
    const FPL_Swath* s = _fpl_Field.CurrentSwathRecord;
    if (!fix || FPL_IsNull(x0) || !s || !s->pPoint || s->PointCount < 2)
        return x0;
    const ENUPoint P = fix->local;
    const double h = fix->heading;
    const double w = _fpl_Field.SwathWidth;
    const double D = FPL_LookAheadDistance(fix->speed);
    double r;

    if (_fpl_Field.Pattern == ePTRN_PIVOT_ACB_AUTO) {
        const ENUPoint centre = FPL_GetPivotCentre();
        const double radius = FPL_GetPivotRingRadius();
        if (FPL_IsNull(radius) || FPL_PointIsNull(&centre))
            return x0;
        r = radius - FPL_Distance2D(&P, &centre);
        if (_fpl_PrevGuidance.OnSwath)
            *xte = r;
        if (D > 0.0) {
            double e = 1.0 - std::exp(-std::fabs(*xte));
            if (e > 1.0)
                e = 1.0;
            r = *xte - (*xte - r) * e;
        }
        return r;
    }
    if (D == 0.0)
        return x0;
    if (k < 0 || k >= s->PointCount - 1)
        k = 0;
    const FPL_SwathPoint* p = s->pPoint;
    const double dh = FPL_NormalizeAngle(FPL_TurnAngle(p[k].heading, h, true));
    if (FPL_IsNull(dh))
        return x0;
    const double a = std::fabs(dh);
    const double a2 = a > kFPLHalfPi ? kFPLPi - a : a;
    const FPL_GuidanceInfo& cur = _fpl_Guidance;
    const bool prevOn = _fpl_PrevGuidance.OnSwath;
    const bool plain = s->PointCount == 2 || _fpl_CurrentSwathId.kind == eSwathMain || std::fabs(x0) > w / 2.0
        || a2 >= kFPLHalfPi - kFiveDegrees || (prevOn && a > kFPLHalfPi && std::fabs(cur.SegmentAlong) > D)
        || (prevOn && a < kFPLHalfPi && std::fabs(cur.SegmentToGo) > D);
    if (plain) {
        r = x0 + FPL_LateralPrediction(dh, D, std::fabs(x0));
    } else {
        // Follow the swath ahead to the point the look-ahead reaches.
        double rPrime;
        bool follow = true;
        const int count = s->PointCount;
        ENUPoint Q;
        if (a < kFPLHalfPi) {
            double rem = D - std::fabs(cur.SegmentToGo);
            int i = k + 1;
            while (i < count - 1 && p[i].length < rem) {
                rem -= p[i].length;
                ++i;
            }
            FPL_ProjectPoint(FPL_Pt(p[i]), p[i].heading, rem, &Q);
            short where = 0;
            rPrime = -FPL_ToSegmentFrame(&P, h, -100.0, &Q, &where).east;
        } else {
            double rem = D - std::fabs(cur.SegmentAlong);
            int i = k - 1;
            while (i >= 0 && p[i].length < rem) {
                rem -= p[i].length;
                --i;
            }
            if (i < 0) {
                follow = false;
                rPrime = x0;
            } else {
                ++i;
                FPL_ProjectPoint(FPL_Pt(p[i]), p[i].backHeading, rem, &Q);
                short where = 0;
                rPrime = FPL_ToSegmentFrame(&P, h, 100.0, &Q, &where).east;
            }
        }
        if (follow) {
            double e = 1.0 - std::exp(-std::fabs(x0));
            if (e > 1.0)
                e = 1.0;
            r = x0 - (x0 - rPrime) * e;
        } else {
            r = x0;
        }
    }
    if (r > 9999.0)
        r = 9999.0;
    if (r < -9999.0)
        r = -9999.0;
    return r;
}

int FPL_GetCrossTrackSegmentsExamined()
{
    return t_segmentsExamined;
}
