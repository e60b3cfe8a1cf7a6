// The guidance thread updates the vehicle state while the generation thread
// and the windows read it, without the library lock (a fix must never wait
// behind a pattern rebuild). The state therefore has its own small mutex,
// held only for the few arithmetic steps of an update or a copy, so no
// reader ever sees half of one fix and half of the next.
#include "libs/fpl/swaths/FPLVehicle.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLNamedPoints.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <cmath>
#include <mutex>

// Distance the vehicle must cover before its track alone is trusted for heading and speed.
// FPL_SetMotionParameters changes it under the vehicle mutex and accepts values from 1 up to, but
// not including, 9.
double _fpl_InterpolationDist = 3.0;

namespace {

constexpr double kKmhToMs = 0.2777777777777778;
// Receiver speeds above 99 km/h are not believed.
constexpr double kMaxPlausibleSpeed = 99.0 * kKmhToMs;

std::mutex _fpl_VehicleMutex;

// The values are positional, so their order must follow the fields of FPL_VehicleState. Both
// positions are unknown after a reset and the heading check is off.
FPL_VehicleState ResetState()
{
    return {kFPLNullENU, 0.0, 0.0, kFPLNullENU, kFPLNullFloat, 0.0f, false};
}

FPL_VehicleState _fpl_Vehicle = ResetState();
float _fpl_MinimumSpeed = 0.5f; // m/s
float _fpl_MinimumInterval = 1.0f;
int _fpl_VersionMajor = 0;
int _fpl_VersionMinor = 0;

// Guards the proximity point, both radii and the inside flag as one set, apart from the vehicle
// state.
std::mutex _fpl_ProximityMutex;
ENUPoint _fpl_ProximityPoint = kFPLNullENU;
double _fpl_ProximityInner = 20.0;
double _fpl_ProximityOuter = 50.0;
bool _fpl_ProximityInside = true;

bool FixPositionUsable(const LLAPoint& p)
{
    return std::isfinite(p.latitude) && std::isfinite(p.longitude) && std::isfinite(p.altitude)
        && !FPL_IsNull(p.longitude) && std::fabs(p.latitude) <= 90.0 && std::fabs(p.longitude) <= 180.0
        && std::fabs(p.altitude) <= 50000.0;
}

// A missing speed counts as standing still.
double FixSpeedMs(double kmh)
{
    return FPL_IsNull(kmh) ? 0.0 : kmh * kKmhToMs;
}

// The caller holds _fpl_ProximityMutex. Two radii give hysteresis: with 20 and 50, a vehicle at 30
// is still near if it was near before, but one that has left must come within 20 to count as near
// again.
double ProximityRadiusLocked()
{
    return _fpl_ProximityInside ? _fpl_ProximityOuter : _fpl_ProximityInner;
}

} // namespace

// Returns a copy taken under the mutex. The single-value getters below each take their own copy,
// so a heading and a position that must come from the same fix should be read from one call of
// this.
FPL_VehicleState FPL_GetVehicleState()
{
    std::lock_guard<std::mutex> guard(_fpl_VehicleMutex);
    return _fpl_Vehicle;
}

ENUPoint FPL_GetVehiclePosition()
{
    return FPL_GetVehicleState().position;
}

double FPL_GetVehicleHeading()
{
    return FPL_GetVehicleState().heading;
}

double FPL_GetVehicleSpeed()
{
    return FPL_GetVehicleState().speed;
}

// Forgets the vehicle state except the time of day, which also switches the heading check off, so
// FPL_EnableHeadingCheck has to come after this call. A value out of range, or NaN, leaves the
// earlier setting in force.
void FPL_SetMotionParameters(float minimumSpeed, double interpolationDistance, float minimumInterval)
{
    std::lock_guard<std::mutex> guard(_fpl_VehicleMutex);
    const float timeOfDay = _fpl_Vehicle.timeOfDay;
    _fpl_Vehicle = ResetState();
    _fpl_Vehicle.timeOfDay = timeOfDay;
    if (static_cast<double>(minimumSpeed) >= 0.1 && minimumSpeed < 9.0f)
        _fpl_MinimumSpeed = minimumSpeed;
    if (interpolationDistance >= 1.0 && interpolationDistance < 9.0)
        _fpl_InterpolationDist = interpolationDistance;
    if (minimumInterval >= 0.5f && minimumInterval < 9.0f)
        _fpl_MinimumInterval = minimumInterval;
}

void FPL_GetMotionParameters(float* minimumSpeed, double* interpolationDistance, float* minimumInterval)
{
    std::lock_guard<std::mutex> guard(_fpl_VehicleMutex);
    if (minimumSpeed)
        *minimumSpeed = _fpl_MinimumSpeed;
    if (interpolationDistance)
        *interpolationDistance = _fpl_InterpolationDist;
    if (minimumInterval)
        *minimumInterval = _fpl_MinimumInterval;
}

// With the check off, speed and heading of an antenna fix are stored as reported, without the
// plausibility tests.
void FPL_DisableHeadingCheck()
{
    std::lock_guard<std::mutex> guard(_fpl_VehicleMutex);
    _fpl_Vehicle.headingCheck = false;
}

void FPL_EnableHeadingCheck()
{
    std::lock_guard<std::mutex> guard(_fpl_VehicleMutex);
    _fpl_Vehicle.headingCheck = true;
}

// Call this before the fix it belongs to, because FPL_UpdateVehicleState measures its interval
// from this time.
void FPL_SetTimeOfDay(float t)
{
    if (!std::isfinite(t))
        return;
    std::lock_guard<std::mutex> guard(_fpl_VehicleMutex);
    _fpl_Vehicle.timeOfDay = t;
    float& last = _fpl_Vehicle.lastAcceptedTime;
    if (last != kFPLNullFloat && last > t) { // midnight has passed
        // Moves the last time into the new day: 86390 becomes -10, so at t = 5 the interval is 15
        // s. A later t is no midnight wrap but a step back, and the last time is forgotten.
        if (t < 300.0f)
            last -= 86400.0f;
        else
            last = kFPLNullFloat;
    }
}

// Fills in fix->local and may replace the fix's speed (km/h) and heading (radians) by estimates.
// True means the position was usable, not that the fix was accepted as the new vehicle position.
bool FPL_UpdateVehicleState(FPL_VehicleFix* fix)
{
    if (!fix || !FixPositionUsable(fix->position))
        return false;
    if (!std::isfinite(fix->heading))
        fix->heading = kFPLNullDouble;
    if (!std::isfinite(fix->speed))
        fix->speed = kFPLNullDouble;
    const double speedMs = FixSpeedMs(fix->speed);

    // A fix that brings its own local coordinates updates speed and heading only; the stored
    // position and the last accepted time stay.
    if (!FPL_IsNull(fix->local.up) && std::isfinite(fix->local.up)) {
        std::lock_guard<std::mutex> guard(_fpl_VehicleMutex);
        _fpl_Vehicle.speed = speedMs;
        _fpl_Vehicle.heading = fix->heading;
        return true;
    }
    fix->local = kFPLNullENU;
    // The unsigned cast catches negative values too: -1 becomes a huge number and falls back to
    // the antenna position.
    if (static_cast<uint32_t>(fix->_enu_Nature) > 2u)
        fix->_enu_Nature = eAntennaPos;

    bool founding = false;
    ENUPoint local;
    if (!FPL_ltp_origin_is_set()) {
        FPL_MoveOrigin(fix->position); // outside the state mutex: takes the library lock
        founding = true;
        local = {0.0, 0.0, 0.0};
    } else {
        local = FPL_ltp_lla_to_enu(fix->position);
        if (FPL_IsNull(local.east))
            return false;
    }

    std::lock_guard<std::mutex> guard(_fpl_VehicleMutex);
    FPL_VehicleState& v = _fpl_Vehicle;
    const double minSpeed = static_cast<double>(_fpl_MinimumSpeed);
    const double D = _fpl_InterpolationDist;
    bool ok = true;

    if (founding) {
        fix->local = local;
        if (std::fabs(fix->heading) > kFPLTwoPi)
            v.heading = 0.0;
        if (std::fabs(speedMs) > kMaxPlausibleSpeed || std::fabs(speedMs) < minSpeed)
            v.speed = 0.0;
    } else if (fix->_enu_Nature == eDirectPos) {
        fix->local = local;
        v.speed = speedMs;
        v.heading = fix->heading;
    } else {
        // The shift is added before the distance is measured, so that the new and the previous
        // position are in the same shifted frame.
        if (!FPL_IsNull(local.east) && !FPL_IsNull(local.north)) {
            local.east += _fpl_PatternShift.east;
            local.north += _fpl_PatternShift.north;
        }
        fix->local = local;
        const bool havePrevious = !FPL_PointIsNull(&v.previous);
        const double d = havePrevious ? FPL_Distance2D(&local, &v.previous) : 0.0;
        // A null last time (1e38) makes dt negative.
        const float dt = v.timeOfDay - v.lastAcceptedTime;
        const double dtd = static_cast<double>(dt);

        if (!v.headingCheck) {
            v.speed = speedMs;
            v.heading = fix->heading;
        } else if (std::fabs(speedMs) <= kMaxPlausibleSpeed && std::fabs(fix->heading) <= 7.0
                   && std::fabs(speedMs) >= minSpeed && std::fabs(dtd * speedMs * 1.5) >= d) {
            v.speed = speedMs;
            v.heading = fix->heading;
        } else {
            ok = false;
            if (dt > 0.0f && d > 0.0) {
                const double speedFromTrack = d / dtd;
                // With D = 3 and a minimum speed of 0.5, a step of 2.4 m in 1 s counts (3.6 >= 3
                // and 2.4 >= 0.5), while 1.9 m does not (2.85 < 3).
                if (1.5 * d >= D && (d >= D || speedFromTrack >= minSpeed)) {
                    const double h = FPL_Heading(&v.previous, &local);
                    if (!FPL_IsNull(h)) {
                        ok = true;
                        // At ten times the minimum speed or more, 5 m/s by default, the track does
                        // not change the stored heading.
                        if (speedFromTrack < static_cast<double>(10.0f * _fpl_MinimumSpeed))
                            v.heading = h;
                    }
                }
                // The track speed weighs double: stored 1 and track 4 give 3. A stored speed that
                // is itself implausible is replaced outright.
                if (ok || dt > _fpl_MinimumInterval)
                    v.speed = std::fabs(v.speed) < kMaxPlausibleSpeed ? (v.speed + 2.0 * speedFromTrack) / 3.0
                                                                    : speedFromTrack;
            }
            // With D = 3 the limit is about 129 s without an accepted fix; after that the vehicle
            // counts as standing.
            if (!ok && v.speed > 0.0 && dt > static_cast<float>(D * 1.05 / 0.024444444444444442))
                v.speed = 0.0;
            if (d != 0.0)
                fix->speed = v.speed / kKmhToMs;
            fix->heading = v.heading;
        }
    }
    // A rejected fix leaves the previous position and time alone, so distance and interval add up
    // over several fixes. Moving 0.6 m each second gives 2.4 m after 4 s, enough for the track
    // test above. Moving the reference every time would keep a slow vehicle below the threshold
    // for good.
    if (ok || v.lastAcceptedTime == kFPLNullFloat) {
        v.position = fix->local;
        v.lastAcceptedTime = v.timeOfDay;
        v.previous = v.position;
    }
    return true;
}

// Angles count clockwise from north, hence sine for east and cosine for north: heading 0, bearing
// pi and distance 2 move the point 2 m south. Changing the nature to eBoomPos keeps a second call
// from adding the offset again.
bool FPL_ApplyAntennaOffset(FPL_VehicleFix* fix)
{
    if (!fix || fix->_enu_Nature != eAntennaPos || FPL_IsNull(fix->local.east) || FPL_IsNull(fix->local.north)
        || FPL_IsNull(fix->heading) || !std::isfinite(fix->heading))
        return false;
    const double distance = _fpl_Field.AntennaOffsetDistance;
    if (!(distance > 0.0 && distance < 999.0) || FPL_IsNull(_fpl_Field.AntennaOffsetBearing))
        return false;
    const double angle = _fpl_Field.AntennaOffsetBearing + fix->heading;
    fix->local.east += std::sin(angle) * distance;
    fix->local.north += std::cos(angle) * distance;
    fix->_enu_Nature = eBoomPos;
    return true;
}

// The update comes first because it fills in the local position and settles the heading that the
// offset needs. The stored vehicle position therefore stays without the offset, and the result
// does not tell whether one was applied.
bool FPL_SetVehicleFix(FPL_VehicleFix* fix)
{
    const bool updated = FPL_UpdateVehicleState(fix);
    FPL_ApplyAntennaOffset(fix);
    return updated;
}

void FPL_MoveOrigin(LLAPoint position)
{
    const bool takeLock = !FPL_IsLocked();
    if (takeLock)
        FPL_Lock();
    FPL_Swath& b = _fpl_BoundarySwath;
    // Boundary points travel through geodetic form (longitude in the east
    // field, latitude in the north field) from the old origin to the new.
    const bool carry = FPL_ltp_origin_is_set() && b.pPoint && b.PointCount > 0;
    if (carry) {
        for (int i = 0; i < b.PointCount; ++i) {
            FPL_SwathPoint& p = b.pPoint[i];
            const LLAPoint g = FPL_ltp_enu_to_lla({p.east, p.north, p.up});
            p.east = g.longitude;
            p.north = g.latitude;
            p.up = g.altitude;
        }
    }
    const bool carryNamed = FPL_ltp_origin_is_set();
    if (carryNamed)
        FPL_NamedPointsToGeodetic();
    // Must stand between the two conversions: to geodetic with the old origin, back to local with
    // the new one.
    FPL_ltp_set_origin(position);
    if (carryNamed)
        FPL_NamedPointsToLocal();
    if (carry) {
        for (int i = 0; i < b.PointCount; ++i) {
            FPL_SwathPoint& p = b.pPoint[i];
            // Latitude comes first in LLAPoint, and the north field is holding it at this moment.
            const ENUPoint l = FPL_ltp_lla_to_enu({p.north, p.east, p.up});
            p.east = l.east;
            p.north = l.north;
            p.up = l.up;
        }
        // Headings and lengths were computed from coordinates around the old origin.
        FPL_UpdateSwathGeometry(&b);
    }
    // The recorded path is dropped, not carried over to the new origin.
    FPL_ClearRecordedPath();
    if (takeLock)
        FPL_Unlock();
}

// Returns 1 for a wrong major number, 2 for a wrong minor one and 0 for 1.3, the only pair
// accepted and stored.
int FPL_CheckVersion(int major, int minor)
{
    if (major != 1)
        return 1;
    if (minor != 3)
        return 2;
    _fpl_VersionMajor = major;
    _fpl_VersionMinor = minor;
    return 0;
}


// Starts again from the defaults and forgets the point, then adjusts the pair so that outer is not
// below inner. For example, 5 and 8 become 10 and 20, 30 and 0 become 30 and 40, and 0 and 15
// become 20 and 30.
void FPL_SetProximityRadii(double inner, double outer)
{
    std::lock_guard<std::mutex> guard(_fpl_ProximityMutex);
    _fpl_ProximityInner = 20.0;
    _fpl_ProximityOuter = 50.0;
    _fpl_ProximityPoint = kFPLNullENU;
    _fpl_ProximityInside = true;
    if (inner > 0.0 && std::isfinite(inner)) {
        if (inner < 10.0)
            inner = 10.0;
        if (inner > outer)
            outer = inner + 10.0;
        _fpl_ProximityInner = inner;
    }
    if (outer > 0.0 && std::isfinite(outer)) {
        if (_fpl_ProximityInner > outer)
            outer = _fpl_ProximityInner + 10.0;
        _fpl_ProximityOuter = outer;
    }
}

// A new point starts as inside, so the outer radius applies to the first test.
void FPL_SetProximityPoint(const ENUPoint* point)
{
    if (!point)
        return;
    std::lock_guard<std::mutex> guard(_fpl_ProximityMutex);
    _fpl_ProximityPoint = *point;
    _fpl_ProximityInside = true;
}

ENUPoint FPL_GetProximityPoint()
{
    std::lock_guard<std::mutex> guard(_fpl_ProximityMutex);
    return _fpl_ProximityPoint;
}

double FPL_GetProximityRadius()
{
    std::lock_guard<std::mutex> guard(_fpl_ProximityMutex);
    return ProximityRadiusLocked();
}

// Each successful test stores its result, which picks the radius for the next one. Without a point
// or a position the answer is false and the stored state stays.
bool FPL_IsNearProximityPoint(const ENUPoint* position)
{
    std::lock_guard<std::mutex> guard(_fpl_ProximityMutex);
    const ENUPoint null = kFPLNullENU;
    if (FPL_PointsEqual(&_fpl_ProximityPoint, &null) || !position || FPL_PointIsNull(position))
        return false;
    const bool near = FPL_PointsWithin(&_fpl_ProximityPoint, position, ProximityRadiusLocked());
    _fpl_ProximityInside = near;
    return near;
}

bool FPL_SetVehicleFixAndMark(FPL_VehicleFix* fix)
{
    if (!FPL_SetVehicleFix(fix))
        return false;
    // Marks the fix after the antenna offset, so the mark can differ from the stored vehicle
    // position.
    FPL_SetProximityPoint(&fix->local);
    return true;
}
