/*
 * Judges the shape of the recorded path by adding up the heading changes between sampled chords,
 * follows whether the vehicle is near the start of a loop, and passes point counts to a host
 * callback. The first two work on the shared field and headland state and report through its flags
 * as well as their return values. The callback pointer is the only state kept here.
 */
#include "libs/fpl/patterns/FPLPivotArc.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/patterns/FPLHeadlands.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLVehicle.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<FPL_GenerationCallbackFn> _fpl_GenerationCallback{nullptr};

// Heading change h -> h2 brought into -pi..pi with one whole-turn step.
double TurnBetween(double h, double h2)
{
    // With h = 0.1 and h2 = 6.2 the difference of -6.1 becomes about 0.18, the short way across
    // heading zero.
    double d = h - h2;
    if (d > kFPLPi)
        d -= kFPLTwoPi;
    else if (d < -kFPLPi)
        d += kFPLTwoPi;
    return d;
}

// Adds the turn from the running heading to the heading of from -> to.
// Coincident points (a vehicle standing still) have no heading: they add no
// turn and leave the running heading as it was, so a pause never produces
// a meaningless angle.
void AddTurn(const ENUPoint& from, const ENUPoint& to, double* h, double* net, double* total)
{
    const double h2 = FPL_Heading(&from, &to);
    if (FPL_IsNull(h2))
        return;
    if (!FPL_IsNull(*h)) {
        const double d = TurnBetween(*h, h2);
        *net += d;
        *total += std::fabs(d);
    }
    *h = h2;
}

} // namespace

int16_t FPL_ClassifyPivotArc()
{
    const int n = _fpl_Field.RecordedPointCount;
    if (n <= 15 || n > kFPLRecordedPathSize)
        return 0;
    const ENUPoint* p = _fpl_RecordedPath;
    // About ten chords cover the path: 47 points give a step of 4, while 16 points give 3 instead
    // of 1.
    int step = n / 10;
    if (step < 3)
        step = 3;

    double h = FPL_Heading(&p[0], &p[step]);
    double length = 0.0;
    double net = 0.0;
    double total = 0.0;
    int i = 0;
    for (int j = step; j < n; j += step) {
        length += FPL_Distance2D(&p[i], &p[j]);
        AddTurn(p[i], p[j], &h, &net, &total);
        i = j;
    }
    // A single leftover point adds no turn, only length further down; two or more form a last
    // chord.
    if (i < n - 2)
        AddTurn(p[i], p[n - 1], &h, &net, &total);

    // The net turn decides here, so an S-shaped path whose bends cancel counts as straight however
    // large its total is.
    if (std::fabs(net) < 0.02)
        return 0;
    if (total > 1.1 * kFPLTwoPi)
        return -2;
    if (i < n - 1)
        length += FPL_Distance2D(&p[i], &p[n - 1]);

    const double W = _fpl_Field.SwathWidth;
    int16_t result = 0;
    if (length > 2.0 * W) {
        result = 1;
        FPL_SetHeadlandChanged(true);
    }
    // length / total is the mean radius: 100 over 2 radians gives 50, which passes for W = 12
    // (limit 48). A -1 can replace the 1 set above, and the changed flag then stays raised.
    if (total > kFPLHalfPi && length / total < 4.0 * W)
        result = -1;
    return result;
}

bool FPL_UpdateLoopStartProximity(FPL_VehicleFix* fix)
{
    const ENUPoint start = FPL_GetProximityPoint();
    if (FPL_PointIsNull(&start) || !fix || FPL_PointIsNull(&fix->local))
        return _fpl_HeadlandState.VehicleAway != 0;
    const bool inside = FPL_IsNearProximityPoint(&fix->local);
    if (!inside && !_fpl_HeadlandState.VehicleAway) {
        _fpl_HeadlandState.VehicleAway = 1;
        _fpl_HeadlandState.Changed = 1;
    } else if (inside && _fpl_HeadlandState.VehicleAway) {
        _fpl_HeadlandState.VehicleAway = 0;
        _fpl_HeadlandState.Changed = 1;
        _fpl_HeadlandState.LoopReturned = 1;
    }
    return _fpl_HeadlandState.VehicleAway != 0;
}

void FPL_SetGenerationCallback(FPL_GenerationCallbackFn fn)
{
    _fpl_GenerationCallback.store(fn);
}

FPL_GenerationCallbackFn FPL_GetGenerationCallback()
{
    return _fpl_GenerationCallback.load();
}

void FPL_NotifyGeneration(int32_t count)
{
    // One load serves both the test and the call, so a callback cleared by another thread in
    // between cannot turn into a null call.
    const FPL_GenerationCallbackFn fn = _fpl_GenerationCallback.load();
    if (fn)
        fn(count);
}

