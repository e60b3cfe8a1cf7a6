// The guidance step runs on the guidance thread for every fix. Everything
// that reads swath records (the whole step after a first unlocked look, the
// test point ahead included) runs under the library lock, because the generation thread may
// free or rebuild those records at any time; the vehicle update itself
// keeps to its own small lock so a fix never waits for a pattern build
// longer than one step.
#include "FPLGuidance.h"

#include "FPLCrossTrack.h"
#include "FPLCurve.h"
#include "FPLGeometry.h"
#include "FPLLock.h"
#include "FPLNamedPoints.h"
#include "FPLPatternReset.h"
#include "FPLPivot.h"
#include "FPLRecording.h"
#include "FPLReferencePoints.h"
#include "FPLState.h"
#include "FPLSwathGeometry.h"
#include "FPLSwaths.h"
#include "FPLTightTurn.h"
#include "FPLVehicle.h"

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

// The guidance along the current swath, with the lock held and a swath
// that can be guided along.
void GuideAlongSwath(FPL_VehicleFix* V, FPL_GuidanceInfo& g)
{
    FPL_Swath* S = _fpl_Field.CurrentSwathRecord;
    const int n = S->PointCount - 1;
    const double w = _fpl_Field.SwathWidth;
    const int32_t pattern = _fpl_Field.Pattern;
    const int32_t kind = _fpl_CurrentSwathId.kind;

    FPL_UpdateVehicleState(V);
    FPL_VehicleFix A = *V; // the antenna fix
    FPL_ApplyAntennaOffset(V);
    const ENUPoint P = V->local;
    const ENUPoint Pa = A.local;
    const double h = V->heading;
    const double v = V->speed;

    // Swath ends.
    const FPL_SwathPoint& F = S->pPoint[0];
    const FPL_SwathPoint& L = S->pPoint[n];
    g.StartDist = FPL_Distance2D(&P, FPL_Pt(F));
    g.StartBearing = FPL_Heading(&P, FPL_Pt(F));
    g.StartRelBearing = RelativeBearing(g.StartBearing, h);
    const bool closed = FPL_PointsEqual(FPL_Pt(F), FPL_Pt(L));
    if (pattern == ePTRN_PIVOT_ACB_AUTO || closed) {
        g.EndDist = g.StartDist;
        g.EndBearing = g.StartBearing;
        g.EndRelBearing = g.StartRelBearing;
        g.OnSwath = true;
        if (pattern == ePTRN_PIVOT_ACB_AUTO) {
            const double start = _fpl_Pivot.StartHeading;
            const double end = _fpl_Pivot.EndHeading;
            const ENUPoint centre = FPL_GetPivotCentre();
            if (FPL_IsNull(start)) {
                const double chordHeading = FPL_Heading(FPL_Pt(F), FPL_Pt(L));
                if (!FPL_IsNull(chordHeading)) {
                    short where = 0;
                    const ENUPoint f =
                        FPL_ToSegmentFrame(FPL_Pt(F), chordHeading, FPL_Distance2D(FPL_Pt(F), FPL_Pt(L)), &P, &where);
                    const double radius = FPL_GetPivotRingRadius();
                    if (where < 0 && !FPL_IsNull(radius) && f.east > -radius)
                        g.OnSwath = false;
                }
            } else if (!FPL_IsNull(end)) {
                double a = FPL_Heading(&centre, &P);
                if (start < 0.0 && a > end)
                    a -= kFPLTwoPi;
                if (FPL_IsNull(a) || a < start || a > end) {
                    g.OnSwath = false;
                } else {
                    for (const double ray : {start, end}) {
                        short where = 0;
                        const ENUPoint f = FPL_ToSegmentFrame(&centre, ray, 500.0, &P, &where);
                        if (f.north > 0.0 && std::fabs(f.east) < w) {
                            g.OnSwath = false;
                            break;
                        }
                    }
                }
            }
        }
    } else {
        g.EndDist = FPL_Distance2D(&P, FPL_Pt(L));
        g.EndBearing = FPL_Heading(&P, FPL_Pt(L));
        g.EndRelBearing = RelativeBearing(g.EndBearing, h);
        g.OnSwath = false;
        if (n == 1 || kind == eSwathMain) {
            FPL_InvalidateSplineArc();
            const double length = n == 1 ? F.length : S->Length;
            short where = 0;
            FPL_ToSegmentFrame(FPL_Pt(F), F.heading, length, &P, &where);
            if (where < 0)
                g.OnSwath = true;
        }
        if ((pattern == 1 || pattern == 2 || pattern == 17) && HasPoints(_fpl_InfillBoundary))
            g.OutsideInfill = !FPL_PointInPolygon(&P, &_fpl_InfillBoundary);
    }
    if ((pattern == 1 || pattern == 7 || pattern == 17) && HasPoints(_fpl_BoundarySwath))
        g.InsideBoundary = FPL_PointInPolygon(&P, &_fpl_BoundarySwath);

    // Cross-track of the antenna and of the guidance point, each from its
    // own segment hint.
    short ah = _fpl_SegmentHint[1];
    g.AntennaXTE = FPL_CrossTrackDistance(&A, S, &ah);
    if (ah >= n || ah < 0)
        ah = 0;
    _fpl_SegmentHint[1] = ah;
    short k = _fpl_SegmentHint[0];
    g.XTE = FPL_CrossTrackDistance(V, S, &k);
    if (k >= n || k < 0)
        k = 0;
    _fpl_SegmentHint[0] = k;
    const FPL_SwathPoint& Q0 = S->pPoint[k];
    const FPL_SwathPoint& Q1 = S->pPoint[k + 1];
    FPL_DefineLineFrame(FPL_Pt(Q0), FPL_Pt(Q1));

    // The path at the vehicle.
    const int16_t method = FPL_GetSplineMethod();
    if (pattern == ePTRN_PIVOT_ACB_AUTO) {
        g.PathHeading = FPL_PivotHeading(V);
        FPL_PivotNearestPoint(&g.PathPoint, V);
        g.PathRadius = FPL_GetPivotRingRadius();
    } else if (pattern == 16) {
        FPL_ArcFit& arc = _fpl_SplinePattern.arc;
        if (method == 1) {
            if (arc.key != k) {
                FPL_FitArc(&arc, &Q0, &Q1);
                arc.key = k;
            }
            if (arc.valid) {
                g.PathRadius = arc.radius * arc.turn;
                g.PathHeading = FPL_NormalizeHeading(arc.turn * kFPLHalfPi + FPL_Heading(&arc.centre, &P));
                g.AntennaXTE = -arc.turn * (FPL_Distance2D(&Pa, &arc.centre) - arc.radius);
                g.XTE = -arc.turn * (FPL_Distance2D(&P, &arc.centre) - arc.radius);
            }
        } else if (method == 2) {
            FPL_GuideAlongSpline(k, &P, &g);
        } else {
            g.PathHeading = Q0.heading;
            const ENUPoint f = FPL_ToLineFrame(P);
            if (!FPL_PointIsNull(&f))
                g.PathPoint = FPL_FromLineFrame({0.0, f.north, f.up});
        }
    } else {
        g.PathHeading = Q0.heading;
    }
    g.SegmentLength = Q0.length;
    {
        const ENUPoint f = FPL_ToLineFrame(P);
        g.SegmentAlong = FPL_PointIsNull(&f) ? 0.0 : f.north;
        g.SegmentToGo = g.SegmentAlong - g.SegmentLength;
    }

    // Look-ahead.
    short antennaHint = _fpl_SegmentHint[1];
    g.AntennaLookAheadXTE = FPL_LookAheadCrossTrack(antennaHint, &A, &g.AntennaXTE);
    g.LookAheadXTE = FPL_LookAheadCrossTrack(k, V, &g.XTE);

    // On the swath, and the straight continuation beyond its ends.
    const double half = w / 2.0;
    if (!g.OnSwath && n > 1) {
        if (!(std::fabs(g.LookAheadXTE) > half && std::fabs(g.XTE) > half)) {
            if (k > 0 && k < n - 1) {
                g.OnSwath = true;
            } else {
                short where = 0;
                FPL_ToSegmentFrame(FPL_Pt(Q0), Q0.heading, Q0.length, &P, &where);
                g.OnSwath = where < 0 || (k == 0 && where == 2) || (k == n - 1 && where == 1);
            }
        }
        if (!g.OnSwath && !(pattern == 16 && method == 2) && (k == 0 || k == n - 1)) {
            double lineHeading;
            if (k == 0) {
                lineHeading = Q0.backHeading;
                short where = 0;
                g.AntennaXTE = -FPL_ToSegmentFrame(FPL_Pt(Q0), lineHeading, -100.0, &Pa, &where).east;
                g.XTE = -FPL_ToSegmentFrame(FPL_Pt(Q0), lineHeading, -100.0, &P, &where).east;
            } else {
                lineHeading = Q1.heading;
                short where = 0;
                g.AntennaXTE = FPL_ToSegmentFrame(FPL_Pt(Q1), lineHeading, 100.0, &Pa, &where).east;
                g.XTE = FPL_ToSegmentFrame(FPL_Pt(Q1), lineHeading, 100.0, &P, &where).east;
            }
            if (pattern != ePTRN_PIVOT_ACB_AUTO) {
                const double D = FPL_LookAheadDistance(v);
                if (D == 0.0) {
                    g.LookAheadXTE = g.XTE;
                    g.AntennaLookAheadXTE = g.AntennaXTE;
                } else {
                    const double dh = FPL_NormalizeAngle(FPL_TurnAngle(lineHeading, h, true));
                    if (FPL_IsNull(dh)) {
                        g.LookAheadXTE = g.XTE;
                        g.AntennaLookAheadXTE = g.AntennaXTE;
                    } else {
                        const double lateral = FPL_LateralPrediction(dh, D, std::fabs(g.XTE));
                        g.LookAheadXTE = g.XTE + lateral;
                        g.AntennaLookAheadXTE = g.AntennaXTE + lateral;
                    }
                }
            }
        }
    } else if (g.OnSwath && std::fabs(g.XTE) > half) {
        g.OnSwath = false;
    }

    g.Direction = FPL_UpdateTravelDirection(h, &Q0);

    // Antenna mounted off the vehicle's centre line.
    const double offset = _fpl_Field.AntennaLateralOffset;
    if (offset != 0.0 && !FPL_IsNull(g.PathHeading) && !FPL_IsNull(h)) {
        double c = offset * std::fabs(std::cos(FPL_NormalizeAngle(g.PathHeading - h)));
        if (g.Direction == 2)
            c = -c;
        for (double* x : {&g.LookAheadXTE, &g.XTE, &g.AntennaLookAheadXTE, &g.AntennaXTE})
            if (!FPL_IsNull(*x))
                *x += c;
    }

    // Segment and swath ends.
    if (n == 1) {
        g.SegStartDist = g.StartDist;
        g.SegStartBearing = g.StartBearing;
        g.SegStartRelBearing = g.StartRelBearing;
        g.SegEndDist = g.EndDist;
        g.SegEndBearing = g.EndBearing;
        g.SegEndRelBearing = g.EndRelBearing;
    } else {
        g.SegStartDist = FPL_Distance2D(&P, FPL_Pt(Q0));
        g.SegStartBearing = FPL_Heading(&P, FPL_Pt(Q0));
        g.SegStartRelBearing = TurnRelativeBearing(h, g.SegStartBearing);
        g.SegEndDist = FPL_Distance2D(&P, FPL_Pt(Q1));
        g.SegEndBearing = FPL_Heading(&P, FPL_Pt(Q1));
        g.SegEndRelBearing = TurnRelativeBearing(h, g.SegEndBearing);
        if (kind == eSwathMain) {
            g.StartDist = g.SegStartDist;
            g.StartBearing = g.SegStartBearing;
            g.StartRelBearing = g.SegStartRelBearing;
            g.EndDist = g.SegEndDist;
            g.EndBearing = g.SegEndBearing;
            g.EndRelBearing = g.SegEndRelBearing;
            if (g.OnSwath && (k % 2) == 1)
                g.OnSwath = false;
        } else {
            if (g.OnSwath) {
                const double along = g.SegmentAlong + LengthBeforeSegment(S, k);
                g.StartDist = along;
                g.EndDist = S->Length - along;
            }
            if (pattern != ePTRN_PIVOT_ACB_AUTO && pattern != 16)
                FPL_CheckTightTurn();
        }
    }

    if (g.Direction == 2) {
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

    if ((pattern == 2 || pattern == 17) && kind == eSwathHeadland && _fpl_ProximityWatch)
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
    // A first look without the lock: with nothing to guide along, the step
    // never waits for a pattern build.
    const bool worth = Guidable(_fpl_Field.CurrentSwathRecord);
    FPL_ScopedLock lock;
    _fpl_PrevGuidance = _fpl_Guidance;
    FPL_ClearGuidanceInfo(&_fpl_Guidance);
    if (worth && Guidable(_fpl_Field.CurrentSwathRecord))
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
