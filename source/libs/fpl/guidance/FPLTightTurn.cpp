/*
 * Warns of a sharp bend by walking the current swath from the vehicle's segment in the travel
 * direction and adding up the heading changes over five successive steps. The first stretch at
 * least 10 m along whose sum passes the set angle fills the tight-turn fields of the guidance
 * record; running out of points or of look-ahead clears them. Both limits are shared globals that
 * FPL_SetTightTurnWarning changes under the library lock.
 */
#include "libs/fpl/guidance/FPLTightTurn.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/guidance/FPLGuidance.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/swaths/FPLVehicle.h"

#include <cmath>

double _fpl_TightTurnAngle = 1.0471975511965976;
double _fpl_TightTurnTime = 60.0;

void FPL_SetTightTurnWarning(double angle, double seconds)
{
    const bool takeLock = !FPL_IsLocked();
    if (takeLock)
        FPL_Lock();
    // A value outside its range, NaN included, leaves the old one in force and does not affect the
    // other.
    if (angle > 0.017453292519943295 * 5.0 && angle < 0.017453292519943295 * 180.0)
        _fpl_TightTurnAngle = angle;
    if (seconds >= 0.0 && seconds <= 60.0)
        _fpl_TightTurnTime = seconds;
    if (takeLock)
        FPL_Unlock();
}

namespace {

void Clear(FPL_GuidanceInfo& g)
{
    g.TightTurn = false;
    g.TightTurnDist = kFPLNullDouble;
    g.TightTurnAngle = kFPLNullDouble;
    g.TightTurnPoint = kFPLNullENU;
}

double TurnOf(double a, double b)
{
    // Turns count by size, so 20 degrees left and 20 right add up to 40. A null difference counts
    // as no turn.
    const double d = FPL_NormalizeAngle(a - b);
    return FPL_IsNull(d) ? 0.0 : std::fabs(d);
}

} // namespace

void FPL_CheckTightTurn()
{
    FPL_GuidanceInfo& g = _fpl_Guidance;
    const FPL_Swath* s = _fpl_Field.CurrentSwathRecord;
    const double vs = FPL_GetVehicleSpeed();
    double horizon = _fpl_TightTurnTime * vs;
    // Below this speed the fields keep their last values; they are not cleared.
    if (!(vs >= 0.01))
        return;
    if (!s || !s->pPoint || s->PointCount < 3) {
        Clear(g);
        return;
    }
    // A speed of 0.2 over 60 s reaches only 12, so 25 is used. A time of 0 keeps the horizon at 0,
    // which ends the walk after the first tested stretch.
    if (_fpl_TightTurnTime > 0.0 && horizon < 25.0)
        horizon = 25.0;
    const FPL_SwathPoint* p = s->pPoint;
    const int N = s->PointCount;
    int i = _fpl_SegmentHint[0];
    double distance = 0.0;
    if (_fpl_TravelDirection == 1) {
        for (;;) {
            // The sum reads as far as p[i + 5], so the walk ends before the last points of the
            // swath.
            if (i < 0 || i >= N - 7) {
                Clear(g);
                return;
            }
            distance += p[i].length;
            if (distance < 10.0) {
                ++i;
                continue;
            }
            double sum = 0.0;
            for (int j = i; j < i + 5; ++j)
                sum += TurnOf(p[j].heading, p[j + 1].heading);
            if (sum > _fpl_TightTurnAngle) {
                g.TightTurn = true;
                g.TightTurnDist = distance;
                g.TightTurnAngle = sum;
                g.TightTurnPoint = {p[i + 2].east, p[i + 2].north, p[i + 2].up};
                return;
            }
            if (distance + p[i + 1].length + p[i + 2].length > horizon) {
                Clear(g);
                return;
            }
            ++i;
        }
    } else if (_fpl_TravelDirection == 2) {
        for (;;) {
            // Going backwards the sum reads down to p[i - 5], so the walk ends near the first
            // points instead.
            if (i <= 5 || i >= N) {
                Clear(g);
                return;
            }
            distance += p[i].length;
            if (distance < 10.0) {
                --i;
                continue;
            }
            double sum = 0.0;
            for (int j = i; j > i - 5; --j)
                sum += TurnOf(p[j].backHeading, p[j - 1].backHeading);
            if (sum > _fpl_TightTurnAngle) {
                g.TightTurn = true;
                g.TightTurnDist = distance;
                g.TightTurnAngle = sum;
                g.TightTurnPoint = {p[i - 2].east, p[i - 2].north, p[i - 2].up};
                return;
            }
            if (distance + p[i - 1].length + p[i - 2].length > horizon) {
                Clear(g);
                return;
            }
            --i;
        }
    } else {
        Clear(g);
    }
}
