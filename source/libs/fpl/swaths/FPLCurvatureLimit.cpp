/*
 * Thins and moves the points of a path where it turns tighter than a minimum radius.
 * FPL_LimitCurvature walks the vertices pass after pass, estimates a signed radius at each and
 * gathers neighbouring tight vertices into a Run, which Limiter::Process collapses once the path
 * eases again. Removed vertices are marked null in place and FPL_NextValidPoint steps over them,
 * so indices stay stable during the walk. The walk ends when a pass changes nothing, too few
 * vertices remain or the step budget is spent; the survivors are then packed into a new block that
 * replaces the path's points.
 */
#include "libs/fpl/swaths/FPLCurvatureLimit.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/swaths/FPLPointDensity.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

// From this angle on a turn counts as tight whatever its segments. The sine falls again beyond a
// right angle, so a near reversal would otherwise pass for a gentle bend.
constexpr double kSharpestTurn = 1.5393804002589986; // 0.49 pi
constexpr double kShortSegment = 10.0;               // m

bool Valid(const FPL_SwathPoint& p)
{
    // East alone marks a removed vertex, so a removal must set at least this field.
    return p.east != kFPLNullDouble;
}

void SetNull(FPL_SwathPoint& p)
{
    p.east = kFPLNullDouble;
    p.north = kFPLNullDouble;
    p.up = kFPLNullDouble;
}

// Heading and length of a towards b, back heading of b towards a.
void Link(FPL_SwathPoint& a, FPL_SwathPoint& b)
{
    a.heading = FPL_Heading(FPL_AsPoint(&a), FPL_AsPoint(&b));
    a.length = FPL_Distance2D(FPL_AsPoint(&a), FPL_AsPoint(&b));
    b.backHeading = FPL_Heading(FPL_AsPoint(&b), FPL_AsPoint(&a));
}

double AngleBetween(double a, double b)
{
    if (FPL_IsNull(a) || FPL_IsNull(b))
        return kFPLNullDouble;
    return FPL_NormalizeAngle(a - b);
}

struct Run
{
    bool active = false;
    bool atRingStart = false; // began at vertex 0 of a ring: dropped
    int start = 0;            // valid vertex before the first small radius
    int first = 0;
    int end = 0;
    int count = 0;            // small-radius vertices
};

// Holds the path's point block by raw pointer, so it must be built after anything that may replace
// that block.
class Limiter
{
public:
    Limiter(FPL_Swath* path, bool closed, double rMin) : m_path(path), m_pt(path->pPoint), m_closed(closed), m_rMin(rMin) {}

    int Next(int i) const { return FPL_NextValidPoint(m_path, m_closed, true, i); }
    int Prev(int i) const { return FPL_NextValidPoint(m_path, m_closed, false, i); }

    // Replaces a run by a point on the arc through its ends, or by the
    // straight chord when it turns more than half a circle. Returns the
    // number of vertices removed; cur moves to the run end when the run is
    // extended.
    int Process(Run& run, int& cur)
    {
        int a = run.start;
        int f = run.first;
        int e = run.end;
        int k = run.count;
        double arc = 0.0;
        // A run of k vertices spans k + 1 segments from start to end; unset lengths are left out
        // of the sum.
        for (int x = a, s = 0; s < k + 1; ++s) {
            if (!FPL_IsNull(m_pt[x].length))
                arc += m_pt[x].length;
            const int nx = Next(x);
            if (nx == x)
                break;
            x = nx;
        }
        const double chord2 = FPL_Distance2DSquared(FPL_AsPoint(&m_pt[a]), FPL_AsPoint(&m_pt[e]));
        // A half circle of arc length L has a chord of 2L / pi. With an arc of 31.4 the chord must
        // be at least 20; a shorter one means the run turns further than that.
        const double halfCircle = 2.0 * arc / kFPLPi;
        const bool circular = chord2 >= halfCircle * halfCircle;
        if (circular && k == 1) {
            // A single tight vertex is widened by one valid neighbour on each side where there is
            // one. The old start becomes the vertex that is moved, and k grows to 3 to count the
            // vertices now between the ends.
            const int before = Prev(a);
            if (before != a && before != e && Valid(m_pt[before])) {
                f = a;
                a = before;
                ++k;
            }
            const int after = Next(e);
            if (after != e && after != a && Valid(m_pt[after])) {
                e = after;
                ++k;
                // The caller goes on from cur, and the old end is about to be removed.
                cur = e;
            }
            FPL_SwathPoint& A = m_pt[a];
            FPL_SwathPoint& E = m_pt[e];
            FPL_SwathPoint& M = m_pt[f];
            M.east = (A.east + E.east) / 2.0;
            M.north = (A.north + E.north) / 2.0;
            M.up = (A.up + E.up) / 2.0;
            const double h = FPL_Distance2D(FPL_AsPoint(&A), FPL_AsPoint(&E)) / 2.0;
            // Total turn from the direction arriving at A to the direction leaving E. It is null
            // where A is the start of an open path, and the chord's midpoint then stands.
            double t = AngleBetween(E.heading, A.backHeading + kFPLPi);
            // A run whose end heading equals its start heading keeps the
            // midpoint of its chord (the sagitta's limit there is 0).
            if (!FPL_IsNull(t) && h > 0.0) {
                t = std::clamp(t / 2.0, -kFPLHalfPi, kFPLHalfPi);
                if (std::fabs(t) > 1e-9) {
                    // Radius minus the distance from centre to chord, with t as half the turn: h =
                    // 10 and 30 degrees give 20 - 17.32 = 2.68. The sign follows t, so a right
                    // turn bulges to the left of the chord and a left turn to the right.
                    const double sagitta = h / std::sin(t) - h / std::tan(t);
                    ENUPoint moved;
                    FPL_ProjectPoint(FPL_AsPoint(&M), FPL_Heading(FPL_AsPoint(&A), FPL_AsPoint(&E)) - kFPLHalfPi,
                                     sagitta, &moved);
                    M.east = moved.east;
                    M.north = moved.north;
                }
            }
        }
        int removed = 0;
        // In the circular case f stays as the one vertex between the ends and removal starts after
        // it; otherwise f goes too.
        int x = circular ? Next(f) : f;
        const int toRemove = circular ? k - 1 : k;
        for (int c = 0; c < toRemove && x != e && x != a && Valid(m_pt[x]); ++c) {
            const int nx = Next(x);
            SetNull(m_pt[x]);
            ++removed;
            x = nx;
        }
        if (circular && Valid(m_pt[f]) && f != a && f != e) {
            Link(m_pt[a], m_pt[f]);
            Link(m_pt[f], m_pt[e]);
        } else {
            Link(m_pt[a], m_pt[e]);
        }
        run = Run();
        return removed;
    }

    FPL_Swath* m_path;
    FPL_SwathPoint* m_pt;
    bool m_closed;
    double m_rMin;
};

} // namespace

// Neighbour search that skips removed vertices. A ring wraps round, so from index 4 of 5 the next
// is 0. An open path stops at its first or last slot, and callers recognise the end by getting
// their own index back.
int FPL_NextValidPoint(const FPL_Swath* path, bool closed, bool forward, int index)
{
    if (!path || !path->pPoint || path->PointCount <= 0)
        return index;
    const int count = path->PointCount;
    int idx = index;
    for (int step = 0; step < count; ++step) {
        idx += forward ? 1 : -1;
        if (closed) {
            if (idx < 0)
                idx += count;
            idx %= count;
            if (idx < 0)
                idx += count;
        } else {
            if (idx < 0)
                return 0;
            if (idx >= count)
                return count - 1;
        }
        if (Valid(path->pPoint[idx]))
            return idx;
    }
    return idx;
}

void FPL_LimitCurvature(FPL_Swath* path, int32_t /*unused*/, bool densifyFirst)
{
    FPL_LimitCurvature(path, densifyFirst);
}

void FPL_LimitCurvature(FPL_Swath* path, bool densifyFirst)
{
    double rMin = 0.8 * _fpl_Field.SwathWidth;
    // A set radius of at least 1 replaces the default of 0.8 swath widths.
    if (_fpl_Field.SmoothedTurnRadius >= 1.0 && !FPL_IsNull(_fpl_Field.SmoothedTurnRadius))
        rMin = _fpl_Field.SmoothedTurnRadius;
    if (!path || path->PointCount <= 2 || !path->pPoint)
        return;
    if (_fpl_useMinPointSeparation && densifyFirst)
        FPL_GeneratePointDensity(path, _fpl_minPointSeparation, true);
    if (!_fpl_smoothCurves)
        return;
    FPL_UpdateSwathGeometry(path);
    // Read again because densifying may have changed the number of points.
    int n = path->PointCount;
    if (n <= 2 || !path->pPoint)
        return;
    const int count = n;
    FPL_SwathPoint* pt = path->pPoint;
    const bool closed = FPL_PointsEqual(FPL_AsPoint(&pt[0]), FPL_AsPoint(&pt[count - 1]));
    // Allocated before any vertex is nulled, so a failure here leaves no holes in the path.
    auto* out = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(count * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!out)
        return;

    Limiter lim(path, closed, rMin);
    int cur = 1;
    int prev = 0;
    bool firstMark = false;
    if (closed) {
        --n;
        // The closing vertex repeats the first and would form a segment of zero length; it is
        // added back when the points are packed.
        SetNull(pt[count - 1]);
        cur = 0;
        prev = lim.Prev(0);
        firstMark = true;
    }
    double prevRadius = 0.0;
    bool changed = false;
    Run run;
    // Bounds the walk at roughly 50 passes in case the changes never settle.
    long budget = 50L * count;

    while (budget-- > 0 && n > 2) {
        const FPL_SwathPoint& C = pt[cur];
        const FPL_SwathPoint& Pv = pt[prev];
        // Radius from the turn at the vertex and the weighted chord of its two
        // segments (the shorter one weighs 0.75). An unset heading or length
        // (path end, coincident points) counts as no limit.
        double r = kFPLNullDouble;
        // Outgoing heading minus arriving heading, positive for a right turn; the radius takes the
        // same sign.
        const double turn = AngleBetween(C.heading, C.backHeading + kFPLPi);
        if (!FPL_IsNull(turn) && !FPL_IsNull(Pv.length) && !FPL_IsNull(C.length)) {
            const double s = std::fabs(turn) >= kSharpestTurn ? 9999.0 : std::sin(turn);
            const double w = Pv.length > C.length ? 0.25 : 0.75;
            // Segments of 4 and 8 give 4 * 0.75 + 8 * 0.25 = 5; with a 30 degree turn the radius
            // is 10, which is tight for a 15 m swath (limit 12).
            const double chord = Pv.length * w + C.length * (1.0 - w);
            if (s != 0.0)
                r = chord / s;
        }
        const bool small = std::fabs(r) < rMin;
        bool processed = false;
        if (small) {
            if (run.active) {
                ++run.count;
            } else {
                run.active = true;
                run.start = prev;
                run.first = cur;
                run.count = 1;
                run.atRingStart = firstMark;
            }
        } else if (run.active) {
            run.end = cur;
            if (run.atRingStart) {
                // A run met at vertex 0 may have begun before the seam, so its true start is
                // unknown. Setting changed below brings another pass over these vertices.
                run = Run();
            } else {
                n -= lim.Process(run, cur);
                prev = cur;
                cur = lim.Next(cur);
                processed = true;
            }
            changed = true;
        } else if (!changed && !FPL_IsNull(r) && Pv.length < kShortSegment && std::fabs(r) > 0.001 &&
                   std::fabs(prevRadius) > 0.001 && !FPL_IsNull(prevRadius) &&
                   std::fabs(1.0 / r - 1.0 / prevRadius) > 1.0 / rMin) {
            // The curvature jumps next to a short segment: merge the vertex
            // with its predecessor.
            const int prev2 = lim.Prev(prev);
            const int next2 = lim.Next(cur);
            // An unchanged prev2 means prev is the start of an open path, which must stay; prev2
            // equal to cur means the ring has no third vertex to link to.
            if (prev2 != prev && prev2 != cur) {
                pt[cur].east = (pt[cur].east + pt[prev].east) / 2.0;
                pt[cur].north = (pt[cur].north + pt[prev].north) / 2.0;
                SetNull(pt[prev]);
                Link(pt[prev2], pt[cur]);
                if (next2 != cur && next2 != prev)
                    Link(pt[cur], pt[next2]);
                prev = prev2;
                --n;
                // A zero radius keeps the next vertex from being compared with one that has just
                // moved.
                r = 0.0;
                changed = true;
            }
        }
        firstMark = false;
        prevRadius = r;
        if (!processed) {
            prev = cur;
            cur = lim.Next(cur);
        }
        if (closed) {
            // The index falls when the walk passes the seam, which ends a pass over a ring.
            if (cur < prev) {
                if (!changed)
                    break;
                changed = false;
            }
        } else if (cur == prev) {
            if (run.active) {
                run.end = cur;
                n -= lim.Process(run, cur);
                changed = true;
            }
            prev = Valid(pt[1]) ? 1 : lim.Next(0);
            cur = lim.Next(prev);
            prevRadius = 0.0;
            if (!changed || cur == prev)
                break;
            changed = false;
        }
    }

    // Packs the surviving vertices in order. On a ring the nulled closing slot leaves room for the
    // copy of the first point.
    int used = 0;
    for (int i = 0; i < count && used < count; ++i)
        if (Valid(pt[i]))
            out[used++] = pt[i];
    if (closed && used > 0 && used < count)
        out[used++] = out[0];
    FPL_HeapFreeBlock(path->pPoint);
    // The path now owns the new block. Its length is cleared because the vertices have changed,
    // and it is not worked out again here.
    path->pPoint = out;
    path->PointCount = static_cast<int16_t>(used);
    path->Length = 0.0;
}
