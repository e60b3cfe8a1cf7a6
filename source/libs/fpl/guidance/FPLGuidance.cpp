// The guidance step runs on the guidance thread for every fix. Everything
// that reads swath records (the whole step, the test point ahead included)
// runs under the library lock, because the generation thread may free or
// rebuild those records at any time; the vehicle update itself keeps to
// its own small lock.
#include "libs/fpl/guidance/FPLGuidance.h"

#include "libs/fpl/guidance/FPLCrossTrack.h"
#include "libs/fpl/guidance/FPLCurve.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLNamedPoints.h"
#include "libs/fpl/patterns/FPLPatternReset.h"
#include "libs/fpl/swaths/FPLPivot.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/swaths/FPLReferencePoints.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/guidance/FPLTightTurn.h"
#include "libs/fpl/swaths/FPLVehicle.h"

#include <algorithm>
#include <cmath>
#include <utility>

FPL_GuidanceInfo _fpl_Guidance;
FPL_GuidanceInfo _fpl_PrevGuidance;

namespace {

bool Guidable(const FPL_Swath* s)
{
    return s && s->pPoint && s->PointCount >= 2 && _fpl_CurrentSwathId.kind != eSwathNone;
}

bool HasPoints(const FPL_Swath& s)
{
    return s.pPoint && s.PointCount > 0;
}

void NegateUnlessNull(double& v)
{
    if (!FPL_IsNull(v))
        v = -v;
}

double RelativeBearing(double bearing, double heading)
{
    if (FPL_IsNull(bearing) || FPL_IsNull(heading))
        return kFPLNullDouble;
    return FPL_NormalizeAngle(bearing - heading);
}

double TurnRelativeBearing(double heading, double bearing)
{
    return FPL_NormalizeAngle(FPL_TurnAngle(heading, bearing, true));
}

// Length of the swath before segment k, kept from step to step so that its
// cost follows the segments the vehicle passed, not the swath's length. It
// is rebuilt whenever the swath's point block, count or length changes.
struct LengthBefore
{
    const FPL_SwathPoint* block = nullptr;
    int16_t count = 0;
    double swathLength = 0.0;
    int segment = 0;
    double sum = 0.0;
};
LengthBefore _fpl_LengthBefore;

double LengthBeforeSegment(const FPL_Swath* s, int k)
{
    LengthBefore& c = _fpl_LengthBefore;
    if (c.block != s->pPoint || c.count != s->PointCount || c.swathLength != s->Length || c.segment < 0
        || c.segment > s->PointCount - 1) {
        c.block = s->pPoint;
        c.count = s->PointCount;
        c.swathLength = s->Length;
        c.segment = 0;
        c.sum = 0.0;
    }
    while (c.segment < k)
        c.sum += s->pPoint[c.segment++].length;
    while (c.segment > k)
        c.sum -= s->pPoint[--c.segment].length;
    if (c.segment == 0)
        c.sum = 0.0; // no drift left over from walking back and forth
    return c.sum;
}

// What one guidance step along the current swath works from.
struct Step
{
    FPL_Swath* S;      // the current swath
    int n;             // its segment count
    double w;          // swath width
    int32_t pattern;
    int32_t kind;      // of the current swath id
    FPL_VehicleFix* V; // the guidance point's fix (antenna offset applied)
    FPL_VehicleFix A;  // the antenna's fix
    ENUPoint P;        // V's position
    ENUPoint Pa;       // A's position
    double h;          // heading
    double v;          // speed, km/h
    short k = 0;       // segment of the guidance point
    int16_t method = 0; // single-spline guidance method
};

// Whether a vehicle on the pivot pattern lies within the pattern's wedge
// (or, on a full circle, not in the chord's shadow), away from its rays.
bool OnPivotPattern(const Step& t)
{
    const FPL_SwathPoint& F = t.S->pPoint[0];
    const FPL_SwathPoint& L = t.S->pPoint[t.n];
    const double start = _fpl_Pivot.StartHeading;
    const double end = _fpl_Pivot.EndHeading;
    const ENUPoint centre = FPL_GetPivotCentre();
    if (FPL_IsNull(start)) {
        const double chordHeading = FPL_Heading(FPL_Pt(F), FPL_Pt(L));
        if (FPL_IsNull(chordHeading))
            return true;
        short where = 0;
        const double chord = FPL_Distance2D(FPL_Pt(F), FPL_Pt(L));
        const ENUPoint f = FPL_ToSegmentFrame(FPL_Pt(F), chordHeading, chord, &t.P, &where);
        const double radius = FPL_GetPivotRingRadius();
        return !(where < 0 && !FPL_IsNull(radius) && f.east > -radius);
    }
    if (FPL_IsNull(end))
        return true;
    double a = FPL_Heading(&centre, &t.P);
    if (start < 0.0 && a > end)
        a -= kFPLTwoPi;
    if (FPL_IsNull(a) || a < start || a > end)
        return false;
    for (const double ray : {start, end}) {
        short where = 0;
        const ENUPoint f = FPL_ToSegmentFrame(&centre, ray, 500.0, &t.P, &where);
        if (f.north > 0.0 && std::fabs(f.east) < t.w)
            return false;
    }
    return true;
}

// Distances and bearings to the swath's ends, the first guess of the
// on-swath flag, and the infill and boundary flags.
void SwathEnds(const Step& t, FPL_GuidanceInfo& g)
{
    const FPL_SwathPoint& F = t.S->pPoint[0];
    const FPL_SwathPoint& L = t.S->pPoint[t.n];
    g.StartDist = FPL_Distance2D(&t.P, FPL_Pt(F));
    g.StartBearing = FPL_Heading(&t.P, FPL_Pt(F));
    g.StartRelBearing = RelativeBearing(g.StartBearing, t.h);
    const bool closed = FPL_PointsEqual(FPL_Pt(F), FPL_Pt(L));
    if (t.pattern == ePTRN_PIVOT_ACB_AUTO || closed) {
        g.EndDist = g.StartDist;
        g.EndBearing = g.StartBearing;
        g.EndRelBearing = g.StartRelBearing;
        g.OnSwath = t.pattern == ePTRN_PIVOT_ACB_AUTO ? OnPivotPattern(t) : true;
    } else {
        g.EndDist = FPL_Distance2D(&t.P, FPL_Pt(L));
        g.EndBearing = FPL_Heading(&t.P, FPL_Pt(L));
        g.EndRelBearing = RelativeBearing(g.EndBearing, t.h);
        g.OnSwath = false;
        if (t.n == 1 || t.kind == eSwathMain) {
            FPL_InvalidateSplineArc();
            const double length = t.n == 1 ? F.length : t.S->Length;
            short where = 0;
            FPL_ToSegmentFrame(FPL_Pt(F), F.heading, length, &t.P, &where);
            if (where < 0)
                g.OnSwath = true;
        }
        if ((t.pattern == 1 || t.pattern == 2 || t.pattern == 17) && HasPoints(_fpl_InfillBoundary))
            g.OutsideInfill = !FPL_PointInPolygon(&t.P, &_fpl_InfillBoundary);
    }
    if ((t.pattern == 1 || t.pattern == 7 || t.pattern == 17) && HasPoints(_fpl_BoundarySwath))
        g.InsideBoundary = FPL_PointInPolygon(&t.P, &_fpl_BoundarySwath);
}

// Cross-track of the antenna and of the guidance point, each from its own
// segment hint; the guidance point's segment becomes t.k.
void CrossTracks(Step& t, FPL_GuidanceInfo& g)
{
    short ah = _fpl_SegmentHint[1];
    g.AntennaXTE = FPL_CrossTrackDistance(&t.A, t.S, &ah);
    if (ah >= t.n || ah < 0)
        ah = 0;
    _fpl_SegmentHint[1] = ah;
    short k = _fpl_SegmentHint[0];
    g.XTE = FPL_CrossTrackDistance(t.V, t.S, &k);
    if (k >= t.n || k < 0)
        k = 0;
    _fpl_SegmentHint[0] = k;
    t.k = k;
}

// The path at the vehicle: heading, point and radius by pattern (the
// pivot circle, the single spline's arc or spline, else the segment), and
// the position along the segment.
void PathAtVehicle(Step& t, FPL_GuidanceInfo& g)
{
    const FPL_SwathPoint& Q0 = t.S->pPoint[t.k];
    const FPL_SwathPoint& Q1 = t.S->pPoint[t.k + 1];
    FPL_DefineLineFrame(FPL_Pt(Q0), FPL_Pt(Q1));
    t.method = FPL_GetSplineMethod();
    if (t.pattern == ePTRN_PIVOT_ACB_AUTO) {
        g.PathHeading = FPL_PivotHeading(t.V);
        FPL_PivotNearestPoint(&g.PathPoint, t.V);
        g.PathRadius = FPL_GetPivotRingRadius();
    } else if (t.pattern == 16) {
        FPL_ArcFit& arc = _fpl_SplinePattern.arc;
        if (t.method == 1) {
            if (arc.key != t.k) {
                FPL_FitArc(&arc, &Q0, &Q1);
                arc.key = t.k;
            }
            if (arc.valid) {
                g.PathRadius = arc.radius * arc.turn;
                g.PathHeading = FPL_NormalizeHeading(arc.turn * kFPLHalfPi + FPL_Heading(&arc.centre, &t.P));
                g.AntennaXTE = -arc.turn * (FPL_Distance2D(&t.Pa, &arc.centre) - arc.radius);
                g.XTE = -arc.turn * (FPL_Distance2D(&t.P, &arc.centre) - arc.radius);
            }
        } else if (t.method == 2) {
            FPL_GuideAlongSpline(t.k, &t.P, &g);
        } else {
            g.PathHeading = Q0.heading;
            const ENUPoint f = FPL_ToLineFrame(t.P);
            if (!FPL_PointIsNull(&f))
                g.PathPoint = FPL_FromLineFrame({0.0, f.north, f.up});
        }
    } else {
        g.PathHeading = Q0.heading;
    }
    g.SegmentLength = Q0.length;
    const ENUPoint f = FPL_ToLineFrame(t.P);
    g.SegmentAlong = FPL_PointIsNull(&f) ? 0.0 : f.north;
    g.SegmentToGo = g.SegmentAlong - g.SegmentLength;
}

// Off the swath beyond its first or last segment: the cross-track values
// measured from the straight continuation of that end, with the look-ahead
// from the heading error against it.
void EndLineCrossTrack(const Step& t, FPL_GuidanceInfo& g)
{
    const FPL_SwathPoint& Q0 = t.S->pPoint[t.k];
    const FPL_SwathPoint& Q1 = t.S->pPoint[t.k + 1];
    double lineHeading;
    short where = 0;
    if (t.k == 0) {
        lineHeading = Q0.backHeading;
        g.AntennaXTE = -FPL_ToSegmentFrame(FPL_Pt(Q0), lineHeading, -100.0, &t.Pa, &where).east;
        g.XTE = -FPL_ToSegmentFrame(FPL_Pt(Q0), lineHeading, -100.0, &t.P, &where).east;
    } else {
        lineHeading = Q1.heading;
        g.AntennaXTE = FPL_ToSegmentFrame(FPL_Pt(Q1), lineHeading, 100.0, &t.Pa, &where).east;
        g.XTE = FPL_ToSegmentFrame(FPL_Pt(Q1), lineHeading, 100.0, &t.P, &where).east;
    }
    if (t.pattern == ePTRN_PIVOT_ACB_AUTO)
        return;
    const double D = FPL_LookAheadDistance(t.v);
    const double dh = D == 0.0 ? kFPLNullDouble : FPL_NormalizeAngle(FPL_TurnAngle(lineHeading, t.h, true));
    if (FPL_IsNull(dh)) {
        g.LookAheadXTE = g.XTE;
        g.AntennaLookAheadXTE = g.AntennaXTE;
    } else {
        const double lateral = FPL_LateralPrediction(dh, D, std::fabs(g.XTE));
        g.LookAheadXTE = g.XTE + lateral;
        g.AntennaLookAheadXTE = g.AntennaXTE + lateral;
    }
}

// The on-swath flag from the cross-track values and the segment, and the
// end continuation while off the swath at its first or last segment.
void OnSwath(const Step& t, FPL_GuidanceInfo& g)
{
    const int k = t.k;
    const int n = t.n;
    const double half = t.w / 2.0;
    if (!g.OnSwath && n > 1) {
        if (!(std::fabs(g.LookAheadXTE) > half && std::fabs(g.XTE) > half)) {
            if (k > 0 && k < n - 1) {
                g.OnSwath = true;
            } else {
                const FPL_SwathPoint& Q0 = t.S->pPoint[k];
                short where = 0;
                FPL_ToSegmentFrame(FPL_Pt(Q0), Q0.heading, Q0.length, &t.P, &where);
                g.OnSwath = where < 0 || (k == 0 && where == 2) || (k == n - 1 && where == 1);
            }
        }
        if (!g.OnSwath && !(t.pattern == 16 && t.method == 2) && (k == 0 || k == n - 1))
            EndLineCrossTrack(t, g);
    } else if (g.OnSwath && std::fabs(g.XTE) > half) {
        g.OnSwath = false;
    }
}

// An antenna mounted off the vehicle's centre line moves every cross-track
// value by its offset, scaled by how far the vehicle heads along the path.
void ApplyLateralOffset(const Step& t, FPL_GuidanceInfo& g)
{
    const double offset = _fpl_Field.AntennaLateralOffset;
    if (offset == 0.0 || FPL_IsNull(g.PathHeading) || FPL_IsNull(t.h))
        return;
    double c = offset * std::fabs(std::cos(FPL_NormalizeAngle(g.PathHeading - t.h)));
    if (g.Direction == 2)
        c = -c;
    for (double* x : {&g.LookAheadXTE, &g.XTE, &g.AntennaLookAheadXTE, &g.AntennaXTE})
        if (!FPL_IsNull(*x))
            *x += c;
}

// Distances and bearings to the segment's ends; on curves the swath ends
// are counted along the swath, and the tight-turn check runs.
void SegmentEnds(const Step& t, FPL_GuidanceInfo& g)
{
    if (t.n == 1) {
        g.SegStartDist = g.StartDist;
        g.SegStartBearing = g.StartBearing;
        g.SegStartRelBearing = g.StartRelBearing;
        g.SegEndDist = g.EndDist;
        g.SegEndBearing = g.EndBearing;
        g.SegEndRelBearing = g.EndRelBearing;
        return;
    }
    const FPL_SwathPoint& Q0 = t.S->pPoint[t.k];
    const FPL_SwathPoint& Q1 = t.S->pPoint[t.k + 1];
    g.SegStartDist = FPL_Distance2D(&t.P, FPL_Pt(Q0));
    g.SegStartBearing = FPL_Heading(&t.P, FPL_Pt(Q0));
    g.SegStartRelBearing = TurnRelativeBearing(t.h, g.SegStartBearing);
    g.SegEndDist = FPL_Distance2D(&t.P, FPL_Pt(Q1));
    g.SegEndBearing = FPL_Heading(&t.P, FPL_Pt(Q1));
    g.SegEndRelBearing = TurnRelativeBearing(t.h, g.SegEndBearing);
    if (t.kind == eSwathMain) {
        g.StartDist = g.SegStartDist;
        g.StartBearing = g.SegStartBearing;
        g.StartRelBearing = g.SegStartRelBearing;
        g.EndDist = g.SegEndDist;
        g.EndBearing = g.SegEndBearing;
        g.EndRelBearing = g.SegEndRelBearing;
        if (g.OnSwath && (t.k % 2) == 1)
            g.OnSwath = false;
        return;
    }
    if (g.OnSwath) {
        const double along = g.SegmentAlong + LengthBeforeSegment(t.S, t.k);
        g.StartDist = along;
        g.EndDist = t.S->Length - along;
    }
    if (t.pattern != ePTRN_PIVOT_ACB_AUTO && t.pattern != 16)
        FPL_CheckTightTurn();
}

// Against the point order the record speaks in the direction of travel:
// start and end change places and the signed values change sign.
void ToTravelDirection(FPL_GuidanceInfo& g)
{
    std::swap(g.SegmentAlong, g.SegmentToGo);
    std::swap(g.SegStartDist, g.SegEndDist);
    std::swap(g.SegStartBearing, g.SegEndBearing);
    std::swap(g.SegStartRelBearing, g.SegEndRelBearing);
    std::swap(g.Spare1, g.Spare2);
    std::swap(g.StartDist, g.EndDist);
    std::swap(g.StartBearing, g.EndBearing);
    std::swap(g.StartRelBearing, g.EndRelBearing);
    NegateUnlessNull(g.LookAheadXTE);
    NegateUnlessNull(g.AntennaLookAheadXTE);
    NegateUnlessNull(g.XTE);
    NegateUnlessNull(g.AntennaXTE);
    NegateUnlessNull(g.PathRadius);
}

// The guidance along the current swath, with the lock held and a swath
// that can be guided along.
void GuideAlongSwath(FPL_VehicleFix* V, FPL_GuidanceInfo& g)
{
    FPL_UpdateVehicleState(V);
    Step t{};
    t.S = _fpl_Field.CurrentSwathRecord;
    t.n = t.S->PointCount - 1;
    t.w = _fpl_Field.SwathWidth;
    t.pattern = _fpl_Field.Pattern;
    t.kind = _fpl_CurrentSwathId.kind;
    t.A = *V; // the antenna fix
    FPL_ApplyAntennaOffset(V);
    t.V = V;
    t.P = V->local;
    t.Pa = t.A.local;
    t.h = V->heading;
    t.v = V->speed;

    SwathEnds(t, g);
    CrossTracks(t, g);
    PathAtVehicle(t, g);
    g.AntennaLookAheadXTE = FPL_LookAheadCrossTrack(_fpl_SegmentHint[1], &t.A, &g.AntennaXTE);
    g.LookAheadXTE = FPL_LookAheadCrossTrack(t.k, V, &g.XTE);
    OnSwath(t, g);
    g.Direction = FPL_UpdateTravelDirection(t.h, &t.S->pPoint[t.k]);
    ApplyLateralOffset(t, g);
    SegmentEnds(t, g);
    if (g.Direction == 2)
        ToTravelDirection(g);
    if ((t.pattern == 2 || t.pattern == 17) && t.kind == eSwathHeadland && _fpl_ProximityWatch)
        _fpl_ProximityWatch(V);
}

// The point ahead against the infill boundary and the named points.
void TestPointAhead(FPL_VehicleFix* V, FPL_GuidanceInfo& g)
{
    const bool infill = HasPoints(_fpl_InfillBoundary);
    if (!infill && FPL_GetNamedPointCount() <= 0)
        return;
    const double v = FPL_IsNull(V->speed) ? 0.0 : V->speed;
    // In time mode the test look-ahead is seconds at the fix speed (km/h).
    double T = _fpl_LookAheadMode == 4 ? _fpl_TestLookAhead * v / 3.6 : _fpl_TestLookAhead;
    if (v < 0.0) {
        if (!FPL_IsNull(V->heading))
            V->heading = FPL_NormalizeHeading(V->heading + kFPLPi);
        T = std::fabs(T);
    }
    const ENUPoint P = V->local;
    ENUPoint test = P;
    if (T > 0.0 && !FPL_IsNull(V->heading))
        FPL_ProjectPoint(&P, V->heading, T, &test);
    if (infill)
        g.InfillAhead = FPL_PointInPolygon(&test, &_fpl_InfillBoundary) ? 999.0 : -999.0;
    FPL_CheckNamedPoints(&test, V->heading, &g);
}

} // namespace

void FPL_ClearGuidanceInfo(FPL_GuidanceInfo* info)
{
    if (!info)
        return;
    const double N = kFPLNullDouble;
    *info = FPL_GuidanceInfo{};
    info->LookAheadXTE = N;
    info->Spare0 = N;
    info->XTE = N;
    info->AntennaLookAheadXTE = N;
    info->AntennaXTE = N;
    info->Direction = 0;
    info->OnSwath = false;
    info->OutsideInfill = false;
    info->InsideBoundary = false;
    info->PathRadius = N;
    info->SegmentLength = N;
    info->PathHeading = N;
    info->PathPoint = kFPLNullENU;
    info->SegmentAlong = N;
    info->SegmentToGo = N;
    info->SegStartDist = info->SegStartBearing = info->SegStartRelBearing = info->Spare1 = N;
    info->SegEndDist = info->SegEndBearing = info->SegEndRelBearing = info->Spare2 = N;
    info->StartDist = info->StartBearing = info->StartRelBearing = N;
    info->EndDist = info->EndBearing = info->EndRelBearing = N;
    info->InfillAhead = N;
    info->Spare3 = info->Spare4 = N;
    info->NamedPointIndex = -1;
    info->NamedPointDist = info->NamedPointBearing = info->NamedPointRelBearing = N;
    info->TightTurn = false;
    info->TightTurnDist = info->TightTurnAngle = N;
    info->TightTurnPoint = kFPLNullENU;
}

void FPL_GetGuidance(FPL_VehicleFix* fix, FPL_GuidanceInfo* out)
{
    if (!fix) {
        if (out)
            FPL_ClearGuidanceInfo(out);
        return;
    }
    // The current swath's record, its points and its count are read only
    // under the lock: the generation thread rebuilds them under it.
    FPL_ScopedLock lock;
    _fpl_PrevGuidance = _fpl_Guidance;
    FPL_ClearGuidanceInfo(&_fpl_Guidance);
    if (Guidable(_fpl_Field.CurrentSwathRecord))
        GuideAlongSwath(fix, _fpl_Guidance);
    TestPointAhead(fix, _fpl_Guidance);
    if (out)
        *out = _fpl_Guidance;
}

void FPL_GetPauseGuidance(FPL_VehicleFix* fix, FPL_GuidanceInfo* out)
{
    FPL_ScopedLock lock;
    FPL_GuidanceInfo& g = _fpl_Guidance;
    FPL_ClearGuidanceInfo(&g);
    if (fix && FPL_PausePositionIsSet()) {
        FPL_SetVehicleFix(fix);
        g.OnSwath = false;
        g.LookAheadXTE = 0.0;
        g.AntennaLookAheadXTE = 0.0;
        const ENUPoint pause = FPL_GetPausePosition();
        if (!FPL_PointIsNull(&fix->local)) {
            g.StartDist = FPL_Distance2D(&fix->local, &pause);
            g.StartBearing = FPL_Heading(&fix->local, &pause);
            g.StartRelBearing = RelativeBearing(g.StartBearing, fix->heading);
        }
        g.EndDist = g.StartDist;
        g.EndBearing = g.StartBearing;
        g.EndRelBearing = g.StartRelBearing;
    }
    if (out)
        *out = g;
}

FPL_GuidanceInfo FPL_GetCurrentGuidance()
{
    FPL_ScopedLock lock;
    return _fpl_Guidance;
}

bool FPL_GetOnSwath()
{
    return _fpl_Guidance.OnSwath;
}

bool FPL_GetOutsideInfill()
{
    return _fpl_Guidance.OutsideInfill;
}

bool FPL_GetInsideBoundary()
{
    return _fpl_Guidance.InsideBoundary;
}

short FPL_ResetGuidanceState()
{
    FPL_ScopedLock lock;
    FPL_ResetSwathTracking();
    FPL_SetLookAhead(4, 3.0, 7.0, 1);
    FPL_ResetGuidanceRecords();
    return 0;
}

void FPL_ResetGuidanceRecords()
{
    FPL_ClearGuidanceInfo(&_fpl_Guidance);
    _fpl_PrevGuidance = _fpl_Guidance;
}

char FPL_PastPointB(const FPL_VehicleFix* vehicle, const FPL_GuidanceInfo* guidance, char quick)
{
    const double w = FPL_GetSwathWidth();
    if (_fpl_PointBReleased || !FPL_PointBIsSet() || !vehicle || FPL_PointIsNull(&_fpl_Field.PointB)
        || FPL_PointIsNull(&vehicle->local))
        return 0;
    const double d = FPL_Distance2D(&_fpl_Field.PointB, &vehicle->local);
    if (quick)
        return d > 0.4 * w ? 1 : 0;
    if (!guidance || d <= 0.9 * w || !guidance->OnSwath)
        return 0;
    if (FPL_IsNull(guidance->XTE) || FPL_IsNull(guidance->LookAheadXTE))
        return 0;
    const double smaller = std::min(std::fabs(guidance->XTE), std::fabs(guidance->LookAheadXTE));
    return smaller < 0.4 * w ? 1 : 0;
}
