/*
 * Keeps up to 99 points in one fixed array whose first _fpl_NamedPointCount entries are in use
 * without gaps, so an index is a place in the list, not a lasting identity. Points arrive geodetic
 * and are stored in local coordinates; a check with a valid position rewrites the inside flags and
 * fills the guidance record for the deepest hit. When the origin moves, convert to geodetic under
 * the old origin and back under the new one, with no check in between.
 */
#include "libs/fpl/swaths/FPLNamedPoints.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/swaths/FPLVehicle.h"

#include <cstring>

namespace {

uint32_t _fpl_NamedPointCount = 0;
FPL_NamedPoint _fpl_NamedPoints[kFPLMaxNamedPoints];

} // namespace

bool FPL_AddNamedPoint(uint32_t index, LLAPoint position, double radius, const char* name)
{
    if (index != _fpl_NamedPointCount || !(radius > 0.0) || FPL_IsNull(radius))
        return false;
    FPL_VehicleFix fix;
    fix.position = position;
    fix.heading = -1.0;
    fix.speed = -1.0;
    fix.local = kFPLNullENU;
    fix._enu_Nature = eDirectPos;
    // The call turns the geodetic position into fix.local. A full list is caught here: index 99
    // equals the count and passes the first test, but must not reach the array.
    if (!FPL_SetVehicleFix(&fix) || _fpl_NamedPointCount >= kFPLMaxNamedPoints)
        return false;
    FPL_NamedPoint& p = _fpl_NamedPoints[index];
    p.position = fix.local;
    p.radius = radius;
    std::memset(p.name, 0, sizeof p.name);
    if (name)
        std::strncpy(p.name, name, sizeof p.name);
    p.inside = 0;
    ++_fpl_NamedPointCount;
    return true;
}

bool FPL_DeleteNamedPoint(uint32_t index)
{
    if (index >= _fpl_NamedPointCount)
        return false;
    // Closing the gap moves later points down one index, so a pointer from FPL_GetNamedPoint then
    // shows the following point.
    for (uint32_t i = index; i + 1 < _fpl_NamedPointCount; ++i)
        _fpl_NamedPoints[i] = _fpl_NamedPoints[i + 1];
    --_fpl_NamedPointCount;
    return true;
}

FPL_NamedPoint* FPL_GetNamedPoint(uint32_t index)
{
    return index < _fpl_NamedPointCount ? &_fpl_NamedPoints[index] : nullptr;
}

int16_t FPL_GetNamedPointCount()
{
    return static_cast<int16_t>(_fpl_NamedPointCount);
}

void FPL_ClearNamedPoints()
{
    _fpl_NamedPointCount = 0;
}

void FPL_CheckNamedPoints(const ENUPoint* position, double heading, FPL_GuidanceInfo* record)
{
    if (!record)
        return;
    // Only the index is cleared; distance and bearings keep their old values when no circle is
    // entered.
    record->NamedPointIndex = -1;
    if (!position || FPL_PointIsNull(position))
        return;
    double best = kFPLNullDouble;
    for (uint32_t i = 0; i < _fpl_NamedPointCount; ++i) {
        FPL_NamedPoint& p = _fpl_NamedPoints[i];
        // Negative inside: 4 m from the centre of a 10 m circle gives -6, which beats -3 for
        // another.
        const double d = FPL_Distance2D(position, &p.position) - p.radius;
        p.inside = d < 0.0 ? 1 : 0;
        if (p.inside && d < best) {
            best = d;
            record->NamedPointIndex = static_cast<int16_t>(i);
            record->NamedPointDist = d;
        }
    }
    if (record->NamedPointIndex >= 0) {
        const FPL_NamedPoint& p = _fpl_NamedPoints[record->NamedPointIndex];
        const double bearing = FPL_Heading(position, &p.position);
        record->NamedPointBearing = bearing;
        record->NamedPointRelBearing = FPL_NormalizeAngle(FPL_TurnAngle(heading, bearing, true));
    }
}

void FPL_NamedPointsToGeodetic()
{
    for (uint32_t i = 0; i < _fpl_NamedPointCount; ++i) {
        ENUPoint& p = _fpl_NamedPoints[i].position;
        const LLAPoint g = FPL_ltp_enu_to_lla(p);
        p = {g.longitude, g.latitude, g.altitude};
    }
}

void FPL_NamedPointsToLocal()
{
    for (uint32_t i = 0; i < _fpl_NamedPointCount; ++i) {
        ENUPoint& p = _fpl_NamedPoints[i].position;
        p = FPL_ltp_lla_to_enu({p.north, p.east, p.up});
    }
}
