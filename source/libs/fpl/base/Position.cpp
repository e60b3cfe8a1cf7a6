/*
 * Holds a point as a local east/north/up triple and as latitude, longitude and altitude, with
 * m_local telling which form is primary. The setters convert through the shared tangent plane,
 * whose origin SetLLA may itself establish, so the same call can behave differently before and
 * after an origin exists. While m_llaHeld is on, SetENU refreshes the geodetic form too. Distance,
 * bearing and projection work in the plane when local coordinates are present and otherwise fall
 * back to GeodesicInverse and GeodesicForward on the ellipsoid.
 */
#include "libs/fpl/base/Position.h"

#include "libs/fpl/base/FPLConstants.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr double kLocalRange = 100000.0;
constexpr double kHeightRange = 50000.0;
const char* const kDegreeSign = "\xC2\xB0"; // UTF-8

// Leaves altitude out on purpose, so horizontal measurements still work when it is unset. NaN and
// kFPLNullDouble both fail the comparisons.
bool LatLonValid(double lat, double lon)
{
    return std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Text beyond 255 characters is cut, since vsnprintf never writes past the buffer and keeps room
// for the terminator.
std::string Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

struct Dms
{
    int degrees;
    unsigned minutes;
    float seconds;
};

// Splits the magnitude only; the caller shows the sign as a hemisphere letter. 12.5125 gives 12
// degrees, 0.5125 * 60 = 30.75 and so 30 minutes, then 0.0125 * 3600 = 45 seconds. The value must
// be in angular range, because casting a null double to int is undefined.
Dms SplitDms(double value)
{
    const double v = std::fabs(value);
    Dms d;
    d.degrees = static_cast<int>(v);
    d.minutes = static_cast<unsigned>((v - d.degrees) * 60.0);
    d.seconds = static_cast<float>((v - d.degrees - d.minutes / 60.0) * 3600.0);
    // Without this cap, 59.997 seconds would print as 60.00 with two decimals.
    if (d.seconds > 59.99f)
        d.seconds = 59.99f;
    return d;
}

} // namespace

bool IsValidLLA(double latitude, double longitude, double altitude)
{
    return std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0 && std::fabs(altitude) <= kHeightRange;
}

CPosition::CPosition()
{
    Clear();
}

CPosition::CPosition(const LLAPoint& lla, bool makeLocal)
{
    // Clear has to run first: when SetLLA rejects its input it does not write m_local.
    Clear();
    SetLLA(lla, makeLocal);
}

CPosition::CPosition(const ENUPoint& enu)
{
    // SetENU reads m_llaHeld, so the flag must be initialised before the call. It starts off, so
    // only the local triple is filled.
    Clear();
    SetENU(enu);
}

void CPosition::Clear()
{
    m_east = m_north = m_up = kFPLNullDouble;
    m_latitude = m_longitude = m_altitude = kFPLNullDouble;
    m_llaHeld = false;
    m_local = true;
}

ENUPoint CPosition::GetENU() const
{
    return {m_east, m_north, m_up};
}

LLAPoint CPosition::GetLLA() const
{
    return {m_latitude, m_longitude, m_altitude};
}

// The null test comes first so that the null marker is not scaled by the unit conversion into a
// number that no longer equals it.
LLAPoint CPosition::GetLLARadians() const
{
    if (IsNull())
        return kFPLNullLLA;
    return FPL_DegreesToRadians(GetLLA());
}

// Makes the local form primary. Without a plane origin, east and north have no meaning, so both
// forms and the held flag are wiped and false is returned; a caller must then switch SetLLAHeld on
// again.
bool CPosition::SetENU(const ENUPoint& enu)
{
    m_local = true;
    if (!FPL_ltp_origin_is_set()) {
        m_east = m_north = m_up = kFPLNullDouble;
        m_latitude = m_longitude = m_altitude = kFPLNullDouble;
        m_llaHeld = false;
        return false;
    }
    m_east = enu.east;
    m_north = enu.north;
    m_up = enu.up;
    if (m_llaHeld) {
        const LLAPoint g = FPL_ltp_enu_to_lla(enu);
        m_latitude = g.latitude;
        m_longitude = g.longitude;
        m_altitude = g.altitude;
    }
    return true;
}

bool CPosition::SetENU(double east, double north, double up)
{
    return SetENU(ENUPoint{east, north, up});
}

// With an origin, or when makeLocal is off, the triple is stored as given and true means stored,
// not range-checked. Without an origin and with makeLocal on, a valid triple becomes the origin
// and an invalid one clears the position.
bool CPosition::SetLLA(const LLAPoint& lla, bool makeLocal)
{
    const bool originSet = FPL_ltp_origin_is_set();
    if (originSet || !makeLocal) {
        m_latitude = lla.latitude;
        m_longitude = lla.longitude;
        m_altitude = lla.altitude;
        m_local = makeLocal;
        if (originSet) {
            const ENUPoint l = FPL_ltp_lla_to_enu(lla);
            m_east = l.east;
            m_north = l.north;
            m_up = l.up;
            // Also true for a null (unconvertible) result.
            if (!(std::fabs(l.east) <= kLocalRange && std::fabs(l.north) <= kLocalRange
                  && std::fabs(l.up) <= kHeightRange)) {
                // Too far out for the plane: the local triple is dropped and the geodetic form
                // becomes primary even though makeLocal was asked for. For example, a point 120 km
                // east of the origin ends here, and the call still returns true.
                m_east = m_north = m_up = kFPLNullDouble;
                m_local = false;
            }
        } else {
            m_east = m_north = m_up = kFPLNullDouble;
        }
        // The flag concerns local-primary positions only. A geodetic-primary one has it off
        // although its latitude and longitude are filled.
        m_llaHeld = m_local;
        return true;
    }
    // Validated before the origin is set, because the origin is shared by every later conversion.
    if (IsValidLLA(lla.latitude, lla.longitude, lla.altitude)) {
        FPL_ltp_set_origin(lla);
        m_latitude = lla.latitude;
        m_longitude = lla.longitude;
        m_altitude = lla.altitude;
        // The point is the origin itself, so its local coordinates are zero without any
        // conversion.
        m_east = m_north = m_up = 0.0;
        m_local = true;
        m_llaHeld = true;
        return true;
    }
    // Both forms are nulled because m_local keeps its earlier value here; IsNull then answers true
    // whichever form it looks at.
    m_east = m_north = m_up = kFPLNullDouble;
    m_latitude = m_longitude = m_altitude = kFPLNullDouble;
    m_llaHeld = false;
    return false;
}

bool CPosition::SetLLA(double latitude, double longitude, double altitude, bool makeLocal)
{
    return SetLLA(LLAPoint{latitude, longitude, altitude}, makeLocal);
}

bool CPosition::SetLLARadians(double latitude, double longitude, double altitude, bool makeLocal)
{
    // Out-of-range input returns before anything is stored, so the position keeps its old value.
    // An unset altitude is rejected as well.
    if (!(std::fabs(latitude) <= kFPLHalfPi && std::fabs(longitude) <= kFPLPi && std::fabs(altitude) <= kHeightRange))
        return false;
    return SetLLA(FPL_RadiansToDegrees({latitude, longitude, altitude}), makeLocal);
}

// Switching on computes the geodetic form from the local one. The flag stays on even if that
// fails, so a later successful SetENU can fill it in. When it is already on, the stored values are
// only checked, not recomputed.
bool CPosition::SetLLAHeld(bool on)
{
    if (on && !m_llaHeld) {
        m_llaHeld = true;
        return UpdateLLA();
    }
    if (on)
        return (!m_local || FPL_ltp_origin_is_set()) && IsValidLLA(m_latitude, m_longitude, m_altitude);
    // Switching off always returns false and makes the local form primary. A geodetic-primary
    // position is left with just its local triple, which may be null.
    m_llaHeld = false;
    m_latitude = m_longitude = m_altitude = kFPLNullDouble;
    m_local = true;
    return false;
}

bool CPosition::UpdateLLA()
{
    // Here latitude and longitude are the source, so they must not be overwritten from the local
    // triple.
    if (!m_local)
        return false;
    if (!FPL_ltp_origin_is_set()) {
        m_latitude = m_longitude = m_altitude = kFPLNullDouble;
        return false;
    }
    const LLAPoint g = FPL_ltp_enu_to_lla(GetENU());
    if (IsValidLLA(g.latitude, g.longitude, g.altitude)) {
        m_latitude = g.latitude;
        m_longitude = g.longitude;
        m_altitude = g.altitude;
        return true;
    }
    m_latitude = m_longitude = m_altitude = kFPLNullDouble;
    return false;
}

// Judges the primary form alone, so a position that is not null can still have the other form
// unset.
bool CPosition::IsNull() const
{
    if (m_local)
        return m_east == kFPLNullDouble || m_north == kFPLNullDouble || m_up == kFPLNullDouble
            || std::fabs(m_up) > kHeightRange;
    return m_latitude == kFPLNullDouble || m_longitude == kFPLNullDouble || m_altitude == kFPLNullDouble
        || std::fabs(m_altitude) > kHeightRange || std::fabs(m_latitude) > 90.0;
}

bool CPosition::IsNear(const CPosition& other, double tolerance) const
{
    if (m_local)
        return std::fabs(m_east - other.m_east) < tolerance && std::fabs(m_north - other.m_north) < tolerance
            && std::fabs(m_up - other.m_up) < tolerance;
    // Only the geodetic form is compared from here on, so both positions need one; height is
    // ignored.
    if (!LatLonValid(m_latitude, m_longitude) || !LatLonValid(other.m_latitude, other.m_longitude))
        return false;
    // Degrees to metres on the ellipsoid at this latitude, so the tolerance
    // means the same in both forms.
    const double phi = m_latitude / kFPLDegreesPerRadian;
    const double w = 1.0 - kFPLWgs84E2 * std::sin(phi) * std::sin(phi);
    const double meridian = kFPLWgs84A * (1.0 - kFPLWgs84E2) / (w * std::sqrt(w));
    const double normal = kFPLWgs84A / std::sqrt(w);
    // The differences are wrapped to the short way round: from 179.9999 to -179.9999 degrees is
    // -359.9998, which becomes +0.0002.
    const double dLat = (other.m_latitude - m_latitude) / kFPLDegreesPerRadian;
    double dLon = (other.m_longitude - m_longitude) / kFPLDegreesPerRadian;
    if (dLon > kFPLPi)
        dLon -= kFPLTwoPi;
    else if (dLon < -kFPLPi)
        dLon += kFPLTwoPi;
    return std::fabs(dLat * meridian) < tolerance && std::fabs(dLon * normal * std::cos(phi)) < tolerance;
}

double CPosition::DistanceTo(const CPosition& other) const
{
    // The other position need not be local-primary, only have a local triple. If it has none, both
    // need latitude and longitude, otherwise the result is null.
    if (m_local && m_east != kFPLNullDouble && other.m_east != kFPLNullDouble) {
        const ENUPoint a = GetENU();
        const ENUPoint b = other.GetENU();
        return FPL_Distance2D(&a, &b);
    }
    if (LatLonValid(m_latitude, m_longitude) && LatLonValid(other.m_latitude, other.m_longitude)) {
        double distance = 0.0;
        double azimuth = 0.0;
        GeodesicInverse(*this, other, distance, azimuth);
        return distance;
    }
    return kFPLNullDouble;
}

double CPosition::BearingTo(const CPosition& other) const
{
    if (m_local && m_east != kFPLNullDouble && other.m_east != kFPLNullDouble) {
        const ENUPoint a = GetENU();
        const ENUPoint b = other.GetENU();
        return FPL_Heading(&a, &b);
    }
    if (LatLonValid(m_latitude, m_longitude) && LatLonValid(other.m_latitude, other.m_longitude)) {
        double distance = 0.0;
        // Stays null when the points coincide, since GeodesicInverse then gives no direction.
        double azimuth = kFPLNullDouble;
        GeodesicInverse(*this, other, distance, azimuth);
        return azimuth;
    }
    return kFPLNullDouble;
}

void CPosition::GeodesicInverse(const CPosition& a, const CPosition& b, double& distance, double& azimuth)
{
    distance = 0.0;
    azimuth = kFPLNullDouble;
    if (!LatLonValid(a.m_latitude, a.m_longitude) || !LatLonValid(b.m_latitude, b.m_longitude))
        return;
    // Straight from the stored degrees: a geodetic-primary position may have
    // an unset altitude, which must not stop the measurement.
    const double phi1 = a.m_latitude / kFPLDegreesPerRadian;
    const double lambda1 = a.m_longitude / kFPLDegreesPerRadian;
    const double phi2 = b.m_latitude / kFPLDegreesPerRadian;
    const double lambda2 = b.m_longitude / kFPLDegreesPerRadian;
    // About 6 mm on the ground. Closer points count as one: distance 0 and a null azimuth.
    if (std::fabs(phi1 - phi2) < 1e-9 && std::fabs(lambda1 - lambda2) < 1e-9)
        return;
    const double dl = lambda2 - lambda1;
    const double s1 = std::sin(phi1);
    const double n1 = kFPLWgs84A / std::sqrt(1.0 - kFPLWgs84E2 * s1 * s1);
    const double c2 = std::cos(phi2);
    const double t =
        c2 == 0.0 ? static_cast<double>(1e38f) : (kFPLWgs84E2 * (s1 - std::sin(phi2)) + std::sin(phi2)) / c2;
    const double A = std::cos(phi1) * t - s1 * std::cos(dl);
    const double S = std::sqrt(A * A + std::sin(dl) * std::sin(dl));
    // sin(sigma) = S cos(phi2): with the first point's cosine here the
    // distance would be off by cos(phi1)/cos(phi2), 3 % over 150 km north.
    const double q = S * c2;
    // Rounding can push q just past 1, where asin would return NaN.
    double sigma;
    if (std::fabs(q) <= 1.0)
        sigma = std::asin(q);
    else
        sigma = q > 0.0 ? kFPLHalfPi : -kFPLHalfPi;
    distance = n1 * sigma;
    // Clockwise from north: due east has sin(dl) positive and A near zero, giving about half pi.
    // Negative results are moved into the range up to two pi.
    azimuth = std::atan2(std::sin(dl), A);
    if (azimuth < 0.0)
        azimuth += kFPLTwoPi;
}

// Invalid input leaves the target untouched. A result is geodetic-primary with altitude 0, so the
// start's altitude is not carried over.
void CPosition::GeodesicForward(const CPosition& from, CPosition& to, double distance, double azimuth)
{
    if (!LatLonValid(from.m_latitude, from.m_longitude) || !std::isfinite(distance) || !std::isfinite(azimuth))
        return;
    double phi1 = from.m_latitude / kFPLDegreesPerRadian;
    double lambda1 = from.m_longitude / kFPLDegreesPerRadian;
    if (std::fabs(distance) < 1e-10) {
        to.SetLLARadians(phi1, lambda1, 0.0, false);
        return;
    }
    phi1 = FPL_NormalizeLineAngle(phi1);
    lambda1 = FPL_NormalizeAngle(lambda1);
    const double s1 = std::sin(phi1);
    const double c1 = std::cos(phi1);
    const double n1 = kFPLWgs84A / std::sqrt(1.0 - kFPLWgs84E2 * s1 * s1);
    // Arc angle on a sphere with the start point's normal radius. 10 km north from the equator
    // gives 10000 / 6378137 = 0.001568; the ellipsoid correction below raises the latitude to
    // about 0.001578 radians.
    const double sigma = distance / n1;
    double s = std::cos(sigma) * s1 + c1 * std::cos(azimuth) * std::sin(sigma);
    if (s > 1.0)
        s = 1.0;
    else if (s < -1.0)
        s = -1.0;
    const double cs = std::sqrt(1.0 - s * s);
    // At a pole cs is 0 and longitude has no meaning, so the start longitude is kept.
    double ratio = cs > 0.0 ? std::sin(sigma) * std::sin(azimuth) / cs : 0.0;
    if (ratio > 1.0)
        ratio = 1.0;
    else if (ratio < -1.0)
        ratio = -1.0;
    double lambda2 = lambda1 + std::asin(ratio);
    const double k = 1.0 + kFPLWgs84E2Over2OneMinusE2 * (s - s1) * (s - s1);
    // The general formula divides by both s and cs, so the equator and the poles are handled
    // separately.
    double phi2;
    if (std::fabs(s) < 1e-10)
        phi2 = 0.0;
    else if (cs == 0.0)
        phi2 = s > 0.0 ? kFPLHalfPi : -kFPLHalfPi;
    else
        phi2 = std::atan((s / cs) * kFPLWgs84OneOverOneMinusE2 * (1.0 - k * kFPLWgs84E2 * s1 / s));
    phi2 = FPL_NormalizeLineAngle(phi2);
    lambda2 = FPL_NormalizeAngle(lambda2);
    to.SetLLARadians(phi2, lambda2, 0.0, false);
}

void CPosition::Project(double heading, double distance)
{
    if (m_local && m_east != kFPLNullDouble) {
        const ENUPoint from = GetENU();
        ENUPoint moved;
        FPL_ProjectPoint(&from, heading, distance, &moved);
        // Goes through SetENU so that a held geodetic form moves along with the point.
        SetENU(moved);
    } else if (LatLonValid(m_latitude, m_longitude)) {
        const CPosition from(*this);
        GeodesicForward(from, *this, distance, heading);
    }
}

CPosition CPosition::Projected(double heading, double distance) const
{
    CPosition result;
    if (m_local && m_east != kFPLNullDouble) {
        const ENUPoint from = GetENU();
        ENUPoint moved;
        FPL_ProjectPoint(&from, heading, distance, &moved);
        result.SetENU(moved);
        // The result starts with the flag off, so it is switched on after SetENU, when there are
        // local coordinates to convert.
        if (m_llaHeld)
            result.SetLLAHeld(true);
    } else if (LatLonValid(m_latitude, m_longitude)) {
        GeodesicForward(*this, result, distance, heading);
    }
    return result;
}

std::string CPosition::ToENUString() const
{
    if (!IsNull() && m_local)
        return Format("ENU: %8.5fm, %8.5fm, %6.5fm", m_east, m_north, m_up);
    if (!FPL_ltp_origin_is_set())
        return "ENU: No Field Origin";
    return "ENU: NULL";
}

std::string CPosition::ToLLAString() const
{
    // IsNull checks only the primary form; the second test catches a local position without a
    // geodetic form.
    if (IsNull() || m_latitude == kFPLNullDouble)
        return "LLA: NULL";
    return Format("LLA: %13.11f%s, %12.11f%s, %6.5fm", m_latitude, kDegreeSign, m_longitude, kDegreeSign,
                  m_altitude);
}

std::string CPosition::ToDMSString() const
{
    char text[256];
    WriteDMS(text, sizeof text);
    return text;
}

std::size_t CPosition::WriteDMS(char* out, std::size_t size) const
{
    if (!out || size == 0)
        return 0;
    int n = 0;
    if (IsNull() || m_latitude == kFPLNullDouble || !LatLonValid(m_latitude, m_longitude)) {
        n = std::snprintf(out, size, "DMS: NULL");
    } else {
        const Dms lat = SplitDms(m_latitude);
        const Dms lon = SplitDms(m_longitude);
        n = std::snprintf(out, size, "DMS: %d%s%2u'%.2f\"%c, %d%s%2u'%.2f\"%c, %6.3fm", lat.degrees, kDegreeSign,
                          lat.minutes, static_cast<double>(lat.seconds), m_latitude < 0.0 ? 'S' : 'N', lon.degrees,
                          kDegreeSign, lon.minutes, static_cast<double>(lon.seconds), m_longitude < 0.0 ? 'W' : 'E',
                          m_altitude);
    }
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    // snprintf reports the length it wanted, not what fitted. With size 8, "DMS: NULL" wants 9, 7
    // characters are written and 7 is returned.
    return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}
