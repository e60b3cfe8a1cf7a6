/*
 * Keeps the two marked points in the shared _fpl_Field, with value 1 in ABFlags meaning A is set,
 * value 2 meaning B is set, and NextPointIsB choosing what FPL_SetNextABPoint stores. Both setters
 * hand the fix to FPL_SetVehicleFix first and change no point or flag here if it refuses. A new
 * point that lands near the other one replaces it, so the pair does not collapse to a line without
 * direction.
 */
#include "libs/fpl/swaths/FPLReferencePoints.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLVehicle.h"

bool (*_fpl_DefinePivot)() = nullptr;

bool FPL_SetPointA(FPL_VehicleFix* fix)
{
    if (!fix || !FPL_SetVehicleFix(fix))
        return false;
    if (FPL_PointsNear(&fix->local, &_fpl_Field.PointB, -1.0)) {
        _fpl_Field.PointB = kFPLNullENU;
        _fpl_Field.ABFlags = 1;
    } else {
        _fpl_Field.NextPointIsB = 1;
        _fpl_Field.ABFlags = static_cast<int16_t>(_fpl_Field.ABFlags | 1);
    }
    _fpl_Field.PointA = fix->local;
    return true;
}

bool FPL_SetPointB(FPL_VehicleFix* fix)
{
    if (!fix || !FPL_SetVehicleFix(fix))
        return false;
    if (_fpl_Field.Pattern == ePTRN_PIVOT_ACB_AUTO) {
        _fpl_Field.NextPointIsB = 0;
        _fpl_Field.ABFlags = static_cast<int16_t>(_fpl_Field.ABFlags | 2);
        _fpl_Field.PointB = fix->local;
        // The callback takes no arguments, so point B and its flag must already be in the field
        // state when it runs.
        const bool defined = _fpl_DefinePivot && _fpl_DefinePivot();
        if (!defined) {
            // Without a pivot the new B is withdrawn: flags 3 become 1, and the next marked point
            // is taken as B again.
            _fpl_Field.PointB = kFPLNullENU;
            _fpl_Field.ABFlags = static_cast<int16_t>(_fpl_Field.ABFlags & 1);
            _fpl_Field.NextPointIsB = 1;
        }
        return defined;
    }
    if (FPL_PointsNear(&fix->local, &_fpl_Field.PointA, -1.0)) {
        _fpl_Field.PointA = kFPLNullENU;
        _fpl_Field.ABFlags = 2;
    } else {
        _fpl_Field.NextPointIsB = 0;
        _fpl_Field.ABFlags = static_cast<int16_t>(_fpl_Field.ABFlags | 2);
    }
    _fpl_Field.PointB = fix->local;
    return true;
}

bool FPL_SetNextABPoint(FPL_VehicleFix* fix)
{
    return _fpl_Field.NextPointIsB ? FPL_SetPointB(fix) : FPL_SetPointA(fix);
}

void FPL_ClearPointA()
{
    _fpl_Field.PointA = kFPLNullENU;
    _fpl_Field.ABFlags = static_cast<int16_t>(_fpl_Field.ABFlags & ~1);
}

void FPL_ClearPointB()
{
    _fpl_Field.PointB = kFPLNullENU;
    _fpl_Field.ABFlags = static_cast<int16_t>(_fpl_Field.ABFlags & ~2);
}

bool FPL_PointAIsSet()
{
    return (_fpl_Field.ABFlags & 1) != 0;
}

bool FPL_PointBIsSet()
{
    return (_fpl_Field.ABFlags & 2) != 0;
}

ENUPoint FPL_GetPointA()
{
    return _fpl_Field.PointA;
}

ENUPoint FPL_GetPointB()
{
    return _fpl_Field.PointB;
}

bool FPL_CopyPointAToB()
{
    _fpl_Field.PointB = _fpl_Field.PointA;
    return true;
}

bool FPL_CanSetPointB(unsigned pattern, FPL_VehicleFix* fix, double d)
{
    if (!FPL_PointAIsSet() || !fix || pattern > 8)
        return false;
    const ENUPoint null = kFPLNullENU;
    if (FPL_PointsEqual(&fix->local, &null))
        return false;
    switch (pattern) {
    case 0:
    case 2:
    case 7:
    case 8:
        // Comparing squares saves the root: d = 10 needs a squared distance of at least 100.
        return FPL_Distance2DSquared(&_fpl_Field.PointA, &fix->local) >= d * d;
    case 4:
    case 5:
        // These patterns measure the recorded path, so a path that curves back close to A can
        // still qualify.
        return _fpl_Field.RecordedLength >= d;
    default:
        return false;
    }
}
