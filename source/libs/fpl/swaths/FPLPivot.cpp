/*
 * Holds the one global pivot state and hands out its values. Start-up and FPL_ResetPivot both take
 * their defaults from ResetValue, so a new field needs its default only there; the reset also
 * clears the headland-changed flag.
 */
#include "libs/fpl/swaths/FPLPivot.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLState.h"

namespace {

FPL_PivotState ResetValue()
{
    FPL_PivotState _fpl_Pivot;
    _fpl_Pivot.Centre = kFPLNullENU;
    _fpl_Pivot.Radius = kFPLNullDouble;
    _fpl_Pivot.MinRingRadius = 2.0;
    _fpl_Pivot.InnerRadius = -1.0;
    _fpl_Pivot.OuterRadius = 3218.688;
    _fpl_Pivot.RingRadius = kFPLNullDouble;
    _fpl_Pivot.StartHeading = kFPLNullDouble;
    _fpl_Pivot.EndHeading = kFPLNullDouble;
    _fpl_Pivot.Clockwise = 1;
    for (auto& p : _fpl_Pivot.MarkedPoints)
        p = kFPLNullENU;
    _fpl_Pivot.MarkedCount = 0;
    return _fpl_Pivot;
}

} // namespace

FPL_PivotState _fpl_Pivot = ResetValue();

void FPL_ResetPivot()
{
    _fpl_Pivot = ResetValue();
    FPL_SetHeadlandChanged(false);
}

bool FPL_GetPivotClockwise()
{
    // Exactly 1 counts as clockwise; any other value, non-zero ones included, reads as
    // anticlockwise.
    return _fpl_Pivot.Clockwise == 1;
}

ENUPoint FPL_GetPivotCentre()
{
    return _fpl_Pivot.Centre;
}

double FPL_GetPivotRadius()
{
    return _fpl_Pivot.Radius;
}

double FPL_GetPivotRingRadius()
{
    if (!FPL_IsNull(_fpl_Pivot.RingRadius))
        return _fpl_Pivot.RingRadius;
    if (!FPL_IsNull(_fpl_Pivot.Radius))
        return _fpl_Pivot.Radius;
    return kFPLNullDouble;
}
