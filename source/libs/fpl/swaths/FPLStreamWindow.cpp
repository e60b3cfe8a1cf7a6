#include "libs/fpl/swaths/FPLStreamWindow.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"

#include <cmath>
#include <cstdlib>

namespace {

// A slot holds a point while |east| is below this; the null point fails it.
constexpr double kValidEastLimit = 100000.0;

constexpr FPL_SwathPoint kNullSlot = {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble,
                                      kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};

FPL_Swath _fpl_CurveWindow = kFPLEmptySwath;
int16_t _fpl_CurveWindowStart = 0;
int16_t _fpl_CurveWindowLength = 0; // points of the whole path
int32_t _fpl_CurveWindowMode = eCurveWindowShort;
int32_t _fpl_CurveWindowOption = 0;
unsigned _fpl_SplineRefinement = 0;
bool _fpl_CurveWindowFitted = false;

// The window's spline arrays; swath always points at the window record.
SplineWorkspace _fpl_CurveWindowSpline = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          0,       nullptr, nullptr, nullptr, nullptr};

template <typename T>
bool AllocSlots(T*& p)
{
    p = static_cast<T*>(FPL_HeapAlloc(kFPLCurveWindowSlots * static_cast<int>(sizeof(T))));
    return p != nullptr;
}

bool SlotValid(const FPL_SwathPoint& p)
{
    return std::fabs(p.east) < kValidEastLimit;
}

// Points held at the window's front, a lone point included. The slide
// works from this rather than from the published count, which stays 0 for
// a single point (no curve yet): otherwise the second point of a path fed
// one at a time would look like a jump and restart the window for ever.
int HeldPoints()
{
    const FPL_SwathPoint* slot = _fpl_CurveWindow.pPoint;
    if (!slot)
        return 0;
    int n = 0;
    while (n < kFPLCurveWindowPoints && SlotValid(slot[n]))
        ++n;
    return n;
}

void FreeSolverArrays()
{
    SplineWorkspace& ws = _fpl_CurveWindowSpline;
    FPL_HeapFreeArray(ws.sub);
    FPL_HeapFreeArray(ws.diag);
    FPL_HeapFreeArray(ws.super);
    FPL_HeapFreeArray(ws.rhs);
    FPL_HeapFreeArray(ws.solution);
    FPL_HeapFreeArray(ws.scratch);
}

// Ring paths: pick, among k, k - T and k + T, the form of the feed's index
// that lies next to the window going round the ring, so that a feed just
// past the path's end continues the window instead of restarting it.
int RingAdjustedIndex(int k, int m)
{
    const int T = _fpl_CurveWindowLength;
    const int S = _fpl_CurveWindowStart;
    const int N = HeldPoints();
    if (k <= S) {
        const int before = S - (k + m);     // gap from the feed's end up to the window
        const int after = T - (N + S) + k;  // gap from the window's end round to the feed
        if (before > after)
            return k + T;
    } else {
        const int before = S + T - (k + m); // gap from the feed's end round to the window
        const int after = k - (N + S);      // gap from the window's end up to the feed
        if (before < after)
            return k - T;
    }
    return k;
}

// Slides the window so that path indices k .. k+m-1 (m <= 36) fall into
// slots 0..35, writes them and refits. points may be ENUPoint triples.
void PlacePoints(int k, const ENUPoint* points, int m, bool ring)
{
    FPL_SwathPoint* slot = _fpl_CurveWindow.pPoint;
    const int S = _fpl_CurveWindowStart;
    const int N = HeldPoints();
    int start = S;
    if (k < S) {
        const int shift = S - k;
        for (int j = kFPLCurveWindowSlots - 1; j >= 0; --j)
            slot[j] = (j - shift >= 0) ? slot[j - shift] : kNullSlot;
        start = k;
    } else if (k > S + N) {
        const int shift = k - S;
        for (int j = 0; j < kFPLCurveWindowSlots; ++j)
            slot[j] = (j + shift <= kFPLCurveWindowPoints - 1) ? slot[j + shift] : kNullSlot;
        start = k;
    } else if (k + m > S + kFPLCurveWindowPoints) {
        const int d = k + m - S - kFPLCurveWindowPoints;
        for (int j = 0; j < kFPLCurveWindowSlots; ++j)
            if (j + d <= kFPLCurveWindowPoints - 1)
                slot[j] = slot[j + d];
        start = S + d;
    }
    for (int i = 0; i < m; ++i) {
        const int j = k + i - start;
        // Cannot fail for m <= 36 after the slide; kept so that no input
        // can ever reach past the slots.
        if (j < 0 || j >= kFPLCurveWindowPoints)
            continue;
        slot[j] = kNullSlot;
        slot[j].east = points[i].east;
        slot[j].north = points[i].north;
        slot[j].up = points[i].up;
    }
    if (ring) {
        const int T = _fpl_CurveWindowLength;
        if (start < 0)
            start += T;
        else if (start >= T)
            start -= T;
    }
    _fpl_CurveWindowStart = static_cast<int16_t>(start);

    _fpl_CurveWindow.PointCount = 0;
    _fpl_CurveWindow.Length = 0.0;
    _fpl_CurveWindowFitted = false;
    int n = 0;
    while (n < kFPLCurveWindowPoints && SlotValid(slot[n]))
        ++n;
    if (n > 1) {
        _fpl_CurveWindow.PointCount = static_cast<int16_t>(n);
        FPL_UpdateSwathGeometry(&_fpl_CurveWindow);
        FPL_FitCurveWindowSpline();
    } else {
        FPL_SwathEndMidpoint(&_fpl_CurveWindow);
    }
}

// Checks common to both feeds; trims an over-long feed to its last 36
// points (the earlier ones would slide straight out of the window again).
bool AcceptFeed(int* k, int* m, int* skip)
{
    *skip = 0;
    const int T = _fpl_CurveWindowLength;
    if (*k < 0 || *k >= T || *m <= 0 || !_fpl_CurveWindow.pPoint
        || _fpl_CurveWindow.PointCount > kFPLCurveWindowPoints)
        return false;
    if (*m > kFPLCurveWindowPoints) {
        *skip = *m - kFPLCurveWindowPoints;
        *k += *skip;
        *m = kFPLCurveWindowPoints;
    }
    return true;
}

} // namespace

void FPL_FreeCurveWindowSpline()
{
    SplineWorkspace& ws = _fpl_CurveWindowSpline;
    FPL_HeapFreeArray(ws.h);
    FPL_HeapFreeArray(ws.east);
    FPL_HeapFreeArray(ws.north);
    _fpl_CurveWindowFitted = false;
}

void FPL_ClearCurveWindow()
{
    if (_fpl_CurveWindow.pPoint)
        FPL_HeapFreeBlock(_fpl_CurveWindow.pPoint);
    _fpl_CurveWindow = kFPLEmptySwath;
    FPL_FreeCurveWindowSpline();
    FreeSolverArrays();
    _fpl_CurveWindowSpline.capacity = 0;
    _fpl_CurveWindowSpline.swath = nullptr;
}

bool FPL_InitCurveWindow(int start, int total, int32_t option, int mode)
{
    // Range checks on the values as given, so that a large value cannot
    // wrap into the accepted range.
    const int T = total;
    _fpl_CurveWindowLength = static_cast<int16_t>(T >= 0 && T <= kFPLCurveWindowMaxPath ? T : 0);
    if (T < 3) {
        _fpl_CurveWindowOption = 0;
        _fpl_CurveWindowMode = eCurveWindowShort;
    } else {
        _fpl_CurveWindowOption = option;
        _fpl_CurveWindowMode = (mode == 1) ? eCurveWindowRing : (mode == 2 ? eCurveWindowShort : eCurveWindowOpen);
    }
    FPL_ClearCurveWindow();

    bool ok = false;
    if (start >= -32000 && start <= 32000 && T >= 2 && T <= kFPLCurveWindowMaxPath) {
        FPL_SwathPoint* slots = nullptr;
        if (AllocSlots(slots)) {
            _fpl_CurveWindow.pPoint = slots;
            _fpl_CurveWindow.PointCount = 0;
            _fpl_CurveWindow.Length = 0.0;
            for (int j = 0; j < kFPLCurveWindowSlots; ++j)
                slots[j] = kNullSlot;
            SplineWorkspace& ws = _fpl_CurveWindowSpline;
            ok = AllocSlots(ws.h);
            ok = AllocSlots(ws.east) && ok;
            ok = AllocSlots(ws.north) && ok;
            ok = AllocSlots(ws.sub) && ok;
            ok = AllocSlots(ws.diag) && ok;
            ok = AllocSlots(ws.super) && ok;
            ok = AllocSlots(ws.rhs) && ok;
            ok = AllocSlots(ws.solution) && ok;
            ok = AllocSlots(ws.scratch) && ok;
            ws.capacity = kFPLCurveWindowPoints;
            ws.swath = &_fpl_CurveWindow;
        }
    }
    _fpl_CurveWindowStart = 0;
    if (ok)
        return true;
    if (static_cast<uint16_t>(start) == kFPLCurveWindowResetMarker)
        _fpl_SplineRefinement = 0;
    FPL_ClearCurveWindow();
    return false;
}

bool FPL_SetSplineRefinement(unsigned v)
{
    if (v > 1u)
        return false;
    _fpl_SplineRefinement = v;
    return true;
}

unsigned FPL_GetSplineRefinement()
{
    return _fpl_SplineRefinement;
}

int32_t FPL_GetCurveWindowMode()
{
    return _fpl_CurveWindowMode;
}

int16_t FPL_GetCurveWindowStart()
{
    return _fpl_CurveWindowStart;
}

int16_t FPL_GetCurveWindowPathLength()
{
    return _fpl_CurveWindowLength;
}

int32_t FPL_GetCurveWindowOption()
{
    return _fpl_CurveWindowOption;
}

bool FPL_CurveWindowAtLimit(int query)
{
    const bool takeLock = !FPL_IsLocked();
    if (takeLock)
        FPL_Lock();
    bool result = false;
    if (query == 1)
        result = _fpl_CurveWindowStart + _fpl_CurveWindow.PointCount >= _fpl_CurveWindowLength;
    else if (query == 2)
        result = _fpl_CurveWindowStart <= 0;
    if (takeLock)
        FPL_Unlock();
    return result;
}

bool FPL_FeedCurveWindow(int k, const ENUPoint* points, int m)
{
    if (!points)
        return false;
    int skip = 0;
    const int firstK = k;
    const int firstM = m;
    if (!AcceptFeed(&k, &m, &skip))
        return false;
    if (FPL_PointsEqual(&points[0], &kFPLNullENU))
        return false;
    if (skip > 0)
        FPL_Log(3, "Curve window: feed of %d points at %d cut to its last %d", firstM, firstK, m);
    const bool ring = _fpl_CurveWindowMode == eCurveWindowRing;
    if (ring)
        k = RingAdjustedIndex(k, m);
    PlacePoints(k, points + skip, m, ring);
    return true;
}

bool FPL_FeedCurveWindowLLA(int k, const LLAPoint* points, int m)
{
    if (!points)
        return false;
    int skip = 0;
    if (!AcceptFeed(&k, &m, &skip))
        return false;
    ENUPoint local[kFPLCurveWindowPoints];
    for (int i = 0; i < m; ++i)
        local[i] = FPL_ltp_lla_to_enu(points[skip + i]);
    PlacePoints(k, local, m, false);
    return true;
}

bool FPL_FitCurveWindowSpline()
{
    const int n = _fpl_CurveWindow.PointCount;
    _fpl_CurveWindowFitted = false;
    if (n == 2)
        return true;
    if (n < 3 || n > kFPLCurveWindowPoints || !_fpl_CurveWindowSpline.swath)
        return false;
    _fpl_CurveWindowFitted = FPL_SplineFit(&_fpl_CurveWindowSpline);
    return _fpl_CurveWindowFitted;
}

void FPL_CurveWindowAxisSpline(int n, SplineSegment* segments, float startSlope, float endSlope)
{
    SplineWorkspace& ws = _fpl_CurveWindowSpline;
    if (n < 2 || n > kFPLCurveWindowPoints || !segments || !ws.h || !ws.sub || !ws.diag || !ws.super || !ws.rhs
        || !ws.solution || !ws.scratch)
        return;
    FPL_SplineAxisCoefficients(n, ws.sub, ws.diag, ws.super, ws.rhs, ws.solution, ws.scratch, ws.h, segments,
                               startSlope, endSlope);
}

void FPL_CurveWindowSolveTridiagonal(int n)
{
    SplineWorkspace& ws = _fpl_CurveWindowSpline;
    if (n < 1 || n > kFPLCurveWindowSlots || !ws.sub || !ws.diag || !ws.super || !ws.rhs || !ws.solution
        || !ws.scratch)
        return;
    FPL_SolveTridiagonal(ws.sub, ws.diag, ws.super, ws.rhs, ws.solution, ws.scratch, n);
}

const FPL_Swath* FPL_GetCurveWindowSwath()
{
    return _fpl_CurveWindow.pPoint ? &_fpl_CurveWindow : nullptr;
}

const SplineWorkspace* FPL_GetCurveWindowSpline()
{
    return _fpl_CurveWindow.pPoint ? &_fpl_CurveWindowSpline : nullptr;
}

bool FPL_EvaluateCurveWindow(int segment, double t, ENUPoint* out)
{
    const FPL_Swath& w = _fpl_CurveWindow;
    if (!out || !w.pPoint || segment < 0 || segment >= w.PointCount - 1)
        return false;
    const FPL_SwathPoint& p = w.pPoint[segment];
    if (w.PointCount == 2 || !_fpl_CurveWindowFitted) {
        if (w.PointCount != 2)
            return false;
        const FPL_SwathPoint& q = w.pPoint[1];
        const double len = p.length;
        const double f = (len > 0.0 && !FPL_IsNull(len)) ? t / len : 0.0;
        *out = {p.east + f * (q.east - p.east), p.north + f * (q.north - p.north), p.up + f * (q.up - p.up)};
        return true;
    }
    const SplineSegment& e = _fpl_CurveWindowSpline.east[segment];
    const SplineSegment& n = _fpl_CurveWindowSpline.north[segment];
    const double t2 = t * t;
    const double t3 = t2 * t;
    *out = {e.a + e.b * t + e.c * t2 + e.d * t3, n.a + n.b * t + n.c * t2 + n.d * t3, p.up};
    return true;
}
