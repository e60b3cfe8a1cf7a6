#include "libs/fpl/swaths/FPLFillet.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/swaths/FPLPointDensity.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSharpTurn = 0.25; // rad between two consecutive segments
// The most a vertex of an already followable stretch may turn (rad): a
// curve of the fillet radius sampled at 5 m turns 0.5 rad a vertex.
constexpr double kGentleTurn = kFPLPi / 6.0;
constexpr double kCloseRing = 0.001; // m

// Signed difference of two headings in [-pi, pi); 0 when either is unset
// (coincident points have no heading).
double AngleBetween(double a, double b)
{
    if (FPL_IsNull(a) || FPL_IsNull(b))
        return 0.0;
    const double d = FPL_NormalizeAngle(a - b);
    return FPL_IsNull(d) ? 0.0 : d;
}

struct Walker
{
    const FPL_SwathPoint* in;
    int count;  // input points
    bool closed;
    const FPL_SwathPoint& At(int k) const { return in[k < count ? k : k - count]; }
    const ENUPoint* P(int k) const { return FPL_AsPoint(&At(k)); }
};

struct Output
{
    FPL_SwathPoint* buf;
    int cap;
    int used;
    bool Full() const { return used >= cap; }
    const ENUPoint* Last() const { return FPL_AsPoint(&buf[used - 1]); }
    // Appends east, north and up; false when there was no room.
    bool Add(const ENUPoint& p)
    {
        if (Full())
            return false;
        buf[used] = {p.east, p.north, p.up, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
        ++used;
        return true;
    }
};

// Cuts a walked-past-its-end ring so that it closes where its end meets its
// beginning. Returns the new point count, or 0 when the ring never came back
// to itself.
int CloseRing(FPL_SwathPoint* o, int out)
{
    auto near = [&](int a, int b) {
        return FPL_Distance2D(FPL_AsPoint(&o[a]), FPL_AsPoint(&o[b])) < kCloseRing;
    };
    int e = out - 1;
    int s = 0;
    bool found = false;
    for (int a = 1; a < out - 2; ++a) {
        if (near(0, e - a)) {
            e -= a;
            found = true;
            break;
        }
        if (near(a, e)) {
            s = a;
            found = true;
            break;
        }
    }
    for (int a = 1; !found && a < out - 1; ++a) {
        for (int b = 1; b < out - 1; ++b) {
            // A pair must keep s before e, or the ring would have no points.
            if (a >= e - b)
                break;
            if (near(a, e - b)) {
                s = a;
                e -= b;
                found = true;
                break;
            }
        }
    }
    if (!found)
        return 0;
    o[s].east = o[e].east;
    o[s].north = o[e].north;
    o[s].up = o[e].up;
    if (s > 0) {
        int bestOffset = 0;
        double best = 99999.0;
        for (int a = 1; a <= s && e - a > s; ++a) {
            const double d = FPL_Distance2D(FPL_AsPoint(&o[e - a]), FPL_AsPoint(&o[0]));
            if (d < best) {
                best = d;
                bestOffset = a;
            }
        }
        for (int r = 0; r < bestOffset && s > 0; ++r) {
            --s;
            --e;
            o[s] = o[e];
        }
        if (s > 0) {
            for (int q = s; q <= e; ++q)
                o[q - s] = o[q];
            e -= s;
            s = 0;
        }
    }
    int result = e - s + 1;
    while (result > 3 && o[result - 1].east == o[result - 2].east && o[result - 1].north == o[result - 2].north)
        --result;
    return result;
}

// The path length looked at ahead of a point, and what was seen there.
struct Window
{
    int j = 0;                // index the look-ahead ended at
    bool onBudget = false;    // it ended because the look-ahead length ran out
    double first = kFPLNullDouble; // heading of the window's first segment
    double hSeg = kFPLNullDouble;  // heading of its last segment
    double maxTurn = 0.0;     // largest turn between two consecutive segments
    int sharp = 0;            // vertices turning more than kSharpTurn
    double spanAtLastSharp = 0.0; // path length from the first to the last sharp vertex
    double minRadius = kFPLNullDouble; // smallest circle through a vertex and its neighbours
    ENUPoint Q;               // start of the last segment
    ENUPoint F;               // the last sharp vertex (else the current point)
    ENUPoint T;               // end of the window
};

// One filleting pass over a path.
struct Filleting
{
    Walker w;
    Output out;
    int n = 0;                // points to walk (a ring nine past its end)
    double R = 0.0;           // fillet radius
    double S = 0.0;           // minimum point separation
    double minGap = 0.0;      // closest two new points may lie
    double maxTangent = 0.0;  // longest tangent a fillet may have
    bool stop = false;        // the output is full

    Window LookAhead(int i, const ENUPoint& last) const;
    ENUPoint CornerVertex(const Window& v, int i, const ENUPoint& cur, const ENUPoint& last) const;
    bool Fillet(int& i, Window& v, const ENUPoint& last);
    void Walk();
};

// The radius a vehicle with the field's turn radius can follow, never below
// 10 m (0.8 W without a turn radius).
double FilletRadius()
{
    double R = 0.8 * _fpl_Field.SwathWidth;
    if (_fpl_Field.SmoothedTurnRadius >= 5.0 && !FPL_IsNull(_fpl_Field.SmoothedTurnRadius))
        R = _fpl_Field.SmoothedTurnRadius;
    if (!(R >= 10.0))
        R = 10.0;
    return R;
}

// Radius of the circle through three points; null when they lie on a line.
double CircleRadius(const ENUPoint& a, const ENUPoint& b, const ENUPoint& c)
{
    const double abE = b.east - a.east, abN = b.north - a.north;
    const double acE = c.east - a.east, acN = c.north - a.north;
    const double cross = std::fabs(abE * acN - abN * acE);
    if (!(cross > 1e-12))
        return kFPLNullDouble;
    return std::hypot(abE, abN) * std::hypot(c.east - b.east, c.north - b.north) * std::hypot(acE, acN) / (2.0 * cross);
}

// Looks ahead a fixed length of path (1.67 R of turning segments) from
// point i, the last output point being `last`.
Window Filleting::LookAhead(int i, const ENUPoint& last) const
{
    Window v;
    const ENUPoint cur = *w.P(i);
    double budget = 1.67 * R;
    double span = -1.0;
    double turn = 0.0;
    double hPrev = kFPLNullDouble;
    ENUPoint before = last; // start of the segment before the current one
    v.Q = last;
    v.F = cur;
    v.T = cur;
    int j = i;
    for (; j < n; ++j) {
        v.T = *w.P(j);
        const double len = FPL_Distance2D(&v.Q, &v.T);
        if (len == 0.0)
            continue;
        v.hSeg = FPL_Heading(&v.Q, &v.T);
        if (FPL_IsNull(v.first)) {
            v.first = v.hSeg;
        } else {
            turn = std::fabs(AngleBetween(v.hSeg, hPrev));
            v.maxTurn = std::max(v.maxTurn, turn);
            budget -= len;
            v.minRadius = std::min(v.minRadius, CircleRadius(before, v.Q, v.T));
        }
        if (turn > kSharpTurn) {
            ++v.sharp;
            v.F = v.Q;
            span = std::max(span, 0.0);
            v.spanAtLastSharp = span;
        }
        hPrev = v.hSeg;
        if (budget < 0.0) {
            v.onBudget = true;
            break;
        }
        if (span >= 0.0)
            span += len;
        before = v.Q;
        v.Q = v.T;
    }
    v.j = j;
    return v;
}

// The corner of the window: where the incoming and outgoing lines would
// meet when several vertices turn sharply, the one sharp vertex, or else
// the point after the current one.
ENUPoint Filleting::CornerVertex(const Window& v, int i, const ENUPoint& cur, const ENUPoint& last) const
{
    if (v.j > i + 2 && v.sharp >= 2) {
        const double back = v.hSeg + kFPLPi;
        const double a1 = AngleBetween(back, FPL_Heading(&v.Q, &cur));
        const double a2 = AngleBetween(back, FPL_Heading(&v.Q, &last));
        ENUPoint G;
        if (((a1 < 0.0 && a2 > 0.0) || (a1 > 0.0 && a2 < 0.0)) && FPL_Distance2D(&cur, &v.Q) < R)
            FPL_ProjectPoint(&cur, v.first + kFPLPi,
                             FPL_Distance2D(&cur, &last) * std::fabs(a1) / (std::fabs(a1) + std::fabs(a2)), &G);
        else
            FPL_ProjectPoint(&cur, v.first, FPL_Distance2D(&cur, &v.Q), &G);
        double g = FPL_Distance2D(&v.Q, &G);
        if (std::fabs(AngleBetween(back, FPL_Heading(&v.Q, &G))) > kFPLHalfPi)
            g = -g;
        ENUPoint F;
        FPL_ProjectPoint(&v.Q, back, g, &F);
        return F;
    }
    if (v.j > i + 2 && v.sharp == 1)
        return v.F;
    return *w.P(i + 1);
}

// Replaces the corner at vertex v.F by its fillet: the points of the
// incoming leg before the tangent point, the tangent point, a point on the
// bisector near the middle of the arc, and the tangent point out. i and
// v.j move past the points used. False (nothing written) when the corner
// gets no fillet: an outgoing leg shorter than R, a tangent of at most
// half the minimum point separation, or a corner already rounded: sharp
// vertices spread over more than the arc, none of them on a circle tighter
// than R with its neighbours. (Spread sharp vertices alone do not make a
// corner followable: the offset of a filleted ring turns each fillet point
// into a kink of the offset's radius.) A window that is a curve already
// followable, every vertex on a circle of at least R with its neighbours
// and none turning more than kGentleTurn, gets no fillet either: a fillet
// there would lay a circle of R inside the legs of the window's chord
// polygon and pull a smooth curve of a larger radius off itself by up to
// half a metre (an offset curve swath is such a window along its length).
bool Filleting::Fillet(int& i, Window& v, const ENUPoint& last)
{
    const ENUPoint F = v.F;
    const ENUPoint T = v.T;
    const double hOut = FPL_Heading(&F, &T);
    double legOut = FPL_Distance2D(&F, &T);
    const double hIn = FPL_Heading(&last, &F);
    double legIn = FPL_Distance2D(&last, &F);
    if (!(legOut > R && legIn > 0.0 && !FPL_IsNull(hOut) && !FPL_IsNull(hIn)))
        return false;
    const double zone = v.sharp >= 2 ? (1.0 / v.sharp + 1.0) * v.spanAtLastSharp : 0.0;
    const double dev = AngleBetween(hIn, hOut);
    double interior = kFPLPi - std::fabs(dev);
    if (dev < 0.0)
        interior = -interior;
    const double arc = std::fabs(dev) * R;
    const double tanHalf = std::tan(interior / 2.0);
    double tanLen = std::fabs(tanHalf) > 1e-12 ? std::fabs(R / tanHalf) : maxTangent;
    tanLen = std::min(tanLen, maxTangent);
    const bool followable = v.minRadius >= R && v.maxTurn <= kGentleTurn;
    if (tanLen <= S / 2.0 || (zone >= arc && v.minRadius >= R) || followable)
        return false;
    const double t1 = std::min(legIn, tanLen);
    const double t2 = std::min(legOut, tanLen);
    if (t1 + t2 >= S / 2.0) {
        // Incoming leg: keep the points before the fillet.
        ENUPoint Z = last;
        double h = v.first;
        while (i < v.j && !stop) {
            const ENUPoint P = *w.P(i);
            if (FPL_Distance2D(&P, &F) > t1 && std::fabs(AngleBetween(FPL_Heading(&P, &F), hIn)) < kSharpTurn) {
                if (!out.Add(P)) {
                    stop = true;
                    break;
                }
                Z = P;
                h = FPL_Heading(&P, &F);
                legIn = FPL_Distance2D(&P, &F);
                ++i;
            } else {
                break;
            }
        }
        if (!stop && legIn - t1 >= minGap) {
            ENUPoint A;
            FPL_ProjectPoint(&Z, h, legIn - t1, &A);
            stop = !out.Add(A);
        }
        // Outgoing leg: the points after the fillet stay.
        int end = v.j;
        ENUPoint endPoint = T;
        double hBack = v.hSeg + kFPLPi;
        for (int k = v.j; k > i; --k) {
            const ENUPoint* P = w.P(k);
            if (FPL_Distance2D(P, &F) > t2 && std::fabs(AngleBetween(FPL_Heading(P, &F), hOut + kFPLPi)) < kSharpTurn) {
                end = k;
                endPoint = *P;
                legOut = FPL_Distance2D(P, &F);
                hBack = FPL_Heading(P, &F);
            } else {
                break;
            }
        }
        v.j = end;
        // A point on the bisector near the middle of the arc.
        const double sinHalf = std::fabs(std::sin(interior / 2.0));
        double mid = sinHalf > 1e-12 ? R / sinHalf - R : kFPLNullDouble;
        if (!stop && mid > 0.0) {
            const double dir = interior / 2.0 + hIn + kFPLPi;
            const double lim = std::min({legIn, legOut, t1, t2}) * (1.0 - std::fabs(std::sin(interior)) * 0.41);
            if (lim > 0.0 && lim < mid)
                mid = lim;
            // A full reversal with nothing to bound it has no finite
            // bisector point: none is added.
            if (!FPL_IsNull(mid)) {
                ENUPoint M;
                FPL_ProjectPoint(&F, dir, mid, &M);
                if (FPL_Distance2D(&M, out.Last()) > minGap)
                    stop = !out.Add(M);
            }
        }
        if (!stop && legOut - t2 >= minGap) {
            ENUPoint B;
            FPL_ProjectPoint(&endPoint, hBack, legOut - t2, &B);
            if (FPL_Distance2D(&B, out.Last()) > minGap)
                stop = !out.Add(B);
        }
    }
    i = v.j - 1; // go on at the window end
    return true;
}

// Walks the path once: each point is kept, dropped as the middle of a
// narrow zig-zag, or replaced with its neighbours by a fillet.
void Filleting::Walk()
{
    for (int i = 1; i < n && !stop; ++i) {
        const ENUPoint cur = *w.P(i);
        const ENUPoint last = *out.Last();
        Window v = LookAhead(i, last);

        bool corner = false;
        bool zigzagCheck = false;
        double totalTurn = 0.0;
        if (v.onBudget && v.j > i + 1) {
            totalTurn = std::fabs(AngleBetween(v.hSeg, v.first));
            if (totalTurn > kFPLPi / 6.0)
                corner = true;
            else
                zigzagCheck = true;
        }
        if (corner) {
            v.F = CornerVertex(v, i, cur, last);
            if (Fillet(i, v, last))
                continue;
        }
        if ((corner || zigzagCheck) && totalTurn < kFPLPi / 6.0 && v.maxTurn > kFPLPi / 5.0) {
            // A narrow zig-zag: its middle points are dropped.
            stop = !out.Add(cur);
            i = v.j - 1;
            continue;
        }
        // A plain point; the ring's start is not repeated on the walk past
        // its end.
        if (!(w.closed && i == w.count)) {
            out.Add(cur);
            if (out.Full())
                stop = true;
        }
    }
}

} // namespace

void FPL_FilletCorners(FPL_Swath* path, bool densifyFirst)
{
    if (!path || path->PointCount <= 2 || !path->pPoint)
        return;
    const double R = FilletRadius();
    const double S = _fpl_minPointSeparation;
    if (_fpl_useMinPointSeparation && densifyFirst)
        FPL_GeneratePointDensity(path, S, true);
    if (!_fpl_smoothCurves)
        return;
    if (path->PointCount <= 2 || !path->pPoint)
        return;

    const int count = path->PointCount;
    Filleting f{Walker{path->pPoint, count, false}, Output{nullptr, 0, 0}};
    f.w.closed = count > 2 && FPL_PointsEqual(f.w.P(0), f.w.P(count - 1));
    f.n = count + ((f.w.closed && count > 9) ? 9 : 0);
    // Point counts are 16-bit.
    const int cap = std::min(f.n * 0.1 < 25.0 ? f.n + 25 : static_cast<int>(f.n * 1.1), 32767);
    auto* buf = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(cap * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!buf)
        return;
    f.out = Output{buf, cap, 0};
    buf[0] = f.w.At(0);
    f.out.used = 1;
    f.R = R;
    f.S = S;
    f.maxTangent = 4.0 * _fpl_Field.SwathWidth;
    f.minGap = 0.6 * S;
    f.Walk();

    int result = f.out.used;
    if (f.w.closed) {
        result = CloseRing(buf, f.out.used);
        if (result == 0) {
            FPL_HeapFreeBlock(buf);
            return;
        }
    }
    FPL_HeapFreeBlock(path->pPoint);
    path->pPoint = buf;
    path->PointCount = static_cast<int16_t>(result);
    path->Length = 0.0;
}
