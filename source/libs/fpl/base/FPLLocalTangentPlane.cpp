#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include "libs/fpl/base/FPLConstants.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLLock.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace {

constexpr double kOneMinusE2 = kFPLWgs84B2 / kFPLWgs84A2;

// The conversion factor the stored fields were made with; keep it so that
// positions computed before and after stay comparable.
constexpr double kDegToRad = 0.01745329251994;
constexpr double kRadToDeg = 57.29577951308232;

// Newton on the half-angle tangent converges in a handful of steps for any
// point near the earth; this bound only stops a runaway on garbage input.
constexpr int kMaxNewtonSteps = 50;

std::atomic<bool> _fpl_ltpOriginSet{false};

// The plane's values for the conversions near the origin (SPlane::near).
enum {
    eLat0, eLon0, ePhi0, eLambda0, eP0, eZ0, eInvMeridianRadius, eEastDrop, eN0, eW0, eInvW0, eE2OverW02,
    kNearValues
};

bool Finite(double a, double b, double c)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

} // namespace

namespace {

// The plane (its rotation and its rotated origin) is replaced when a field
// with another origin opens, while other threads convert positions: it is
// published under a sequence count, and a reader copies it whole, again if a
// change came meanwhile, so no conversion mixes two planes.
//
// Beside the rotation the plane keeps what the conversions near the origin
// need: the origin in degrees and radians, and its distance from the axis
// (P0) and its height over the equator plane (Z0) in the meridian plane.
struct SPlane
{
    double rotation[3][3];
    double originRotated[3];
    double near[kNearValues];
};
constexpr int kPlaneValues = 9 + 3 + kNearValues;
std::atomic<double> g_planeValues[kPlaneValues];
std::atomic<unsigned> g_planeSequence{0};
std::mutex g_planeWriters;

void PublishPlane(const SPlane& plane)
{
    const double* values = &plane.rotation[0][0];
    const std::lock_guard<std::mutex> guard(g_planeWriters);
    g_planeSequence.fetch_add(1, std::memory_order_acq_rel); // odd: being written
    std::atomic_thread_fence(std::memory_order_release);
    for (int i = 0; i < 9; ++i)
        g_planeValues[i].store(values[i], std::memory_order_relaxed);
    for (int i = 0; i < 3; ++i)
        g_planeValues[9 + i].store(plane.originRotated[i], std::memory_order_relaxed);
    for (int i = 0; i < kNearValues; ++i)
        g_planeValues[12 + i].store(plane.near[i], std::memory_order_relaxed);
    g_planeSequence.fetch_add(1, std::memory_order_release);
}

// Each thread keeps the plane it last read with the count it was read at:
// while the count stays, no publish has begun since, and the copy is the
// plane, and a conversion need not copy every value again.
const SPlane& CurrentPlane()
{
    thread_local SPlane t_plane;
    thread_local unsigned t_sequence = 1; // odd: nothing read yet
    if (g_planeSequence.load(std::memory_order_acquire) == t_sequence)
        return t_plane;
    double* rotation = &t_plane.rotation[0][0];
    for (;;) {
        const unsigned before = g_planeSequence.load(std::memory_order_acquire);
        if (before & 1u)
            continue;
        for (int i = 0; i < 9; ++i)
            rotation[i] = g_planeValues[i].load(std::memory_order_relaxed);
        for (int i = 0; i < 3; ++i)
            t_plane.originRotated[i] = g_planeValues[9 + i].load(std::memory_order_relaxed);
        for (int i = 0; i < kNearValues; ++i)
            t_plane.near[i] = g_planeValues[12 + i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (g_planeSequence.load(std::memory_order_relaxed) == before) {
            t_sequence = before;
            return t_plane;
        }
    }
}

// Conversions near the origin. Both directions work in the origin's meridian
// plane with latitude and longitude as small differences from the origin's,
// whose sines and cosines, like the ellipsoid's radius of curvature, come
// from short series about the origin instead of the library's trigonometry
// and square roots (the bulk of a conversion's time otherwise). Within
// kNearAngle of the origin (about 300 km) the series are exact to the last
// bits of a double; anything farther, or odd, takes the general way through
// earth-centred coordinates.
constexpr double kNearAngle = 0.05;     // radians
constexpr double kNearDistance = 2.0e5; // metres east or north of the origin
constexpr double kNearHeight = 5.0e4;   // metres above or below it

// sin x and cos x - 1 for |x| <= kNearAngle (truncation below 1e-19).
inline void SmallSinCos(double x, double& sine, double& cosineMinusOne)
{
    const double x2 = x * x;
    sine = x * (1.0 + x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0 + x2 * (1.0 / 362880.0)))));
    cosineMinusOne =
        x2 * (-0.5 + x2 * (1.0 / 24.0 + x2 * (-1.0 / 720.0 + x2 * (1.0 / 40320.0 + x2 * (-1.0 / 3628800.0)))));
}

// atan t for |t| <= kNearAngle (truncation below 1e-18).
inline double SmallAtan(double t)
{
    const double t2 = t * t;
    return t * (1.0 + t2 * (-1.0 / 3.0 + t2 * (1.0 / 5.0 + t2 * (-1.0 / 7.0 + t2 * (1.0 / 9.0 + t2 * (-1.0 / 11.0))))));
}

// (1 + d)^(-1/2) and (1 + d)^(1/2) for |d| <= 1e-3 (truncation below 1e-17).
inline double InverseRootOfOnePlus(double d)
{
    return 1.0 + d * (-0.5 + d * (0.375 + d * (-0.3125 + d * (0.2734375 + d * -0.24609375))));
}
inline double RootOfOnePlus(double d)
{
    return 1.0 + d * (0.5 + d * (-0.125 + d * (0.0625 + d * (-0.0390625 + d * 0.02734375))));
}

// Degrees of longitude difference brought into [-180, 180].
inline double WrapDegrees(double d)
{
    if (d > 180.0)
        d -= 360.0;
    else if (d < -180.0)
        d += 360.0;
    return d;
}

// With w = sqrt(1 - e2 sin^2 phi), the relative change of w^2 from the
// origin's to the latitude whose sine is sp0 + dSine.
inline double RadiusChange(const SPlane& plane, double sp0, double dSine)
{
    return -plane.near[eE2OverW02] * dSine * (2.0 * sp0 + dSine);
}

// Geodetic to local near the origin; false when the point is not near.
bool NearToLocal(const SPlane& plane, const LLAPoint& point, ENUPoint& out)
{
    const double dPhi = (point.latitude - plane.near[eLat0]) * kDegToRad;
    const double dLambda = WrapDegrees(point.longitude - plane.near[eLon0]) * kDegToRad;
    if (!(std::fabs(dPhi) <= kNearAngle && std::fabs(dLambda) <= kNearAngle))
        return false;
    const double sp0 = plane.rotation[2][2];
    const double cp0 = plane.rotation[1][2];
    double sdp, cdpm1, sdl, cdlm1;
    SmallSinCos(dPhi, sdp, cdpm1);
    SmallSinCos(dLambda, sdl, cdlm1);
    // sin and cos of the point's latitude by the angle sum.
    const double dSine = sp0 * cdpm1 + cp0 * sdp;
    const double sp = sp0 + dSine;
    const double cp = cp0 + (cp0 * cdpm1 - sp0 * sdp);
    // The prime vertical radius N = a / w.
    const double n = plane.near[eN0] * InverseRootOfOnePlus(RadiusChange(plane, sp0, dSine));
    const double h = point.altitude;
    const double p = (n + h) * cp; // distance from the axis
    const double dz = (kOneMinusE2 * n + h) * sp - plane.near[eZ0];
    // The point's offset in the origin's meridian plane, then turned up by
    // the origin's latitude.
    const double du = (p - plane.near[eP0]) + p * cdlm1;
    out.east = p * sdl;
    out.north = cp0 * dz - sp0 * du;
    out.up = cp0 * du + sp0 * dz;
    return true;
}

// Local to geodetic near the origin; false when the point is not near or
// the latitude does not settle.
bool NearToGeodetic(const SPlane& plane, const ENUPoint& local, LLAPoint& out)
{
    if (!(std::fabs(local.east) <= kNearDistance && std::fabs(local.north) <= kNearDistance &&
          std::fabs(local.up) <= kNearHeight))
        return false;
    const double sp0 = plane.rotation[2][2];
    const double cp0 = plane.rotation[1][2];
    // In the origin's meridian plane: u from the axis, v east of the plane,
    // z over the equator.
    const double u = plane.near[eP0] + (cp0 * local.up - sp0 * local.north);
    const double v = local.east;
    const double z = plane.near[eZ0] + (cp0 * local.north + sp0 * local.up);
    if (!(u > 0.0 && std::fabs(v) <= kNearAngle * u))
        return false;
    const double dLambda = SmallAtan(v / u);
    const double p = std::sqrt(u * u + v * v);

    // Newton on w g(phi), g = p sin phi - z cos phi - e2 N sin phi cos phi
    // (zero where the point lies on the ellipsoid's normal at phi, N = a / w).
    // The start (northing over the meridian radius, less the drop of
    // latitude an easting brings) is within 1e-7 rad up to 10 km out, so one
    // step mostly settles it; the error a step leaves is below 0.002 times
    // its size squared.
    const double e2 = kFPLWgs84E2;
    const double a = kFPLWgs84A;
    const double invRadius = plane.near[eInvMeridianRadius];
    double dPhi = local.north * invRadius * (1.0 - local.up * invRadius) -
                  plane.near[eEastDrop] * local.east * local.east;
    for (int step = 0; step < 6; ++step) {
        if (!(std::fabs(dPhi) <= kNearAngle))
            return false;
        double sdp, cdpm1;
        SmallSinCos(dPhi, sdp, cdpm1);
        const double dSine = sp0 * cdpm1 + cp0 * sdp;
        const double sp = sp0 + dSine;
        const double cp = cp0 + (cp0 * cdpm1 - sp0 * sdp);
        const double d = RadiusChange(plane, sp0, dSine);
        const double w = plane.near[eW0] * RootOfOnePlus(d);
        const double spcp = sp * cp;
        const double gw = (p * sp - z * cp) * w - e2 * a * spcp;
        // The derivative of w g, dropping terms of the order of e2 squared
        // times g (they only slow the last digits of the convergence).
        const double dgw = (p * cp + z * sp) * w - e2 * a * ((cp - sp) * (cp + sp) + e2 * spcp * spcp);
        const double change = gw / dgw;
        dPhi -= change;
        if (std::fabs(change) < 1e-6) {
            // Sine, cosine and w at the corrected latitude, to second order
            // in the change (below 1e-13 of them).
            const double c2 = 0.5 * change * change;
            const double spf = sp - cp * change - sp * c2;
            const double cpf = cp + sp * change - cp * c2;
            const double wf = w + e2 * spcp * change * plane.near[eInvW0] * (1.0 - 0.5 * d);
            out.latitude = (plane.near[ePhi0] + dPhi) * kRadToDeg;
            out.longitude = WrapDegrees((plane.near[eLambda0] + dLambda) * kRadToDeg);
            out.altitude = p * cpf + z * spf - a * wf;
            return true;
        }
    }
    return false;
}

} // namespace

unsigned FPL_ltp_plane_version()
{
    return g_planeSequence.load(std::memory_order_acquire);
}

bool FPL_ltp_origin_is_set()
{
    return _fpl_ltpOriginSet.load(std::memory_order_acquire);
}

FPL_Ecef FPL_ltp_lla_to_ecef(LLAPoint point)
{
    const double phi = point.latitude * kDegToRad;
    const double lambda = point.longitude * kDegToRad;
    const double h = point.altitude;
    const double cp = std::cos(phi);
    const double sp = std::sin(phi);
    const double s = std::sqrt(kFPLWgs84A2 * cp * cp + kFPLWgs84B2 * sp * sp);
    return {(kFPLWgs84A2 / s + h) * cp * std::cos(lambda), (kFPLWgs84A2 / s + h) * cp * std::sin(lambda),
            (kFPLWgs84B2 / s + h) * sp};
}

LLAPoint FPL_ltp_ecef_to_lla(FPL_Ecef e)
{
    const double nan = std::nan("");
    if (!Finite(e.x, e.y, e.z))
        return {nan, nan, nan};
    const double p = std::sqrt(e.x * e.x + e.y * e.y);
    double t = (e.z / kFPLWgs84B) / (p / kFPLWgs84A + 1.0);
    const double f = kFPLWgs84TwoA2 - kFPLWgs84TwoB2 + kFPLWgs84TwoA * p;
    const double j = kFPLWgs84TwoA * p - (kFPLWgs84TwoA2 - kFPLWgs84TwoB2);
    double d = 2e-6;
    int steps = 0;
    while (std::fabs(d) > 1e-6) {
        if (++steps > kMaxNewtonSteps || !std::isfinite(d))
            return {nan, nan, nan};
        const double t2 = t * t;
        const double ft = kFPLWgs84B * e.z * t2 * t2 + f * t2 * t + j * t - kFPLWgs84B * e.z;
        const double dft = 4.0 * kFPLWgs84B * e.z * t2 * t + 3.0 * f * t2 + j;
        d = ft / dft;
        t -= d;
    }
    if (!std::isfinite(t))
        return {nan, nan, nan};
    LLAPoint out;
    out.latitude = std::atan2(kFPLWgs84TwoA * t, kFPLWgs84B * (1.0 - t * t)) * kRadToDeg;
    out.longitude = std::atan2(e.y, e.x) * kRadToDeg;
    const double k = 1.0 / (1.0 + t * t);
    const double dp = p - kFPLWgs84A * (1.0 - t * t) * k;
    const double dz = e.z - kFPLWgs84TwoB * t * k;
    out.altitude = std::sqrt(dp * dp + dz * dz);
    if (dp < 0.0)
        out.altitude = -out.altitude;
    return out;
}

void FPL_ltp_rotation(double latitude, double longitude, double (*m)[3])
{
    const double phi = latitude * kDegToRad;
    const double lambda = longitude * kDegToRad;
    const double sp = std::sin(phi);
    const double cp = std::cos(phi);
    const double sl = std::sin(lambda);
    const double cl = std::cos(lambda);
    m[0][0] = -sl;
    m[0][1] = cl;
    m[0][2] = 0.0;
    m[1][0] = -sp * cl;
    m[1][1] = -sp * sl;
    m[1][2] = cp;
    m[2][0] = cp * cl;
    m[2][1] = cp * sl;
    m[2][2] = sp;
}

void FPL_ltp_rotate(const double v[3], double out[3], const double (*m)[3])
{
    SPlane plane;
    if (!m)
        plane = CurrentPlane();
    const double (*r)[3] = m ? m : plane.rotation;
    double tmp[3];
    for (int i = 0; i < 3; ++i)
        tmp[i] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2];
    for (int i = 0; i < 3; ++i)
        out[i] = tmp[i];
}

void FPL_ltp_rotate_back(const double v[3], double out[3], const double (*m)[3])
{
    SPlane plane;
    if (!m)
        plane = CurrentPlane();
    const double (*r)[3] = m ? m : plane.rotation;
    double tmp[3];
    for (int i = 0; i < 3; ++i)
        tmp[i] = r[0][i] * v[0] + r[1][i] * v[1] + r[2][i] * v[2];
    for (int i = 0; i < 3; ++i)
        out[i] = tmp[i];
}

void FPL_ltp_set_origin(LLAPoint origin)
{
    if (!Finite(origin.latitude, origin.longitude, origin.altitude))
        return;
    SPlane plane;
    FPL_ltp_rotation(origin.latitude, origin.longitude, plane.rotation);
    const FPL_Ecef p0 = FPL_ltp_lla_to_ecef(origin);
    const double v[3] = {p0.x, p0.y, p0.z};
    FPL_ltp_rotate(v, plane.originRotated, plane.rotation);
    const double phi0 = origin.latitude * kDegToRad;
    const double cp = std::cos(phi0);
    const double sp = std::sin(phi0);
    const double s = std::sqrt(kFPLWgs84A2 * cp * cp + kFPLWgs84B2 * sp * sp);
    plane.near[eLat0] = origin.latitude;
    plane.near[eLon0] = origin.longitude;
    plane.near[ePhi0] = phi0;
    plane.near[eLambda0] = origin.longitude * kDegToRad;
    plane.near[eP0] = (kFPLWgs84A2 / s + origin.altitude) * cp;
    plane.near[eZ0] = (kFPLWgs84B2 / s + origin.altitude) * sp;
    // Meridian radius a^2 b^2 / s^3 and prime vertical radius a^2 / s, each
    // at the origin's height.
    plane.near[eInvMeridianRadius] = 1.0 / (kFPLWgs84A2 * kFPLWgs84B2 / (s * s * s) + origin.altitude);
    const double primeVertical = kFPLWgs84A2 / s + origin.altitude;
    plane.near[eEastDrop] = 0.5 * (sp / cp) / (primeVertical * primeVertical);
    // w = sqrt(1 - e2 sin^2 phi) = s / a at the origin, N = a / w.
    plane.near[eN0] = kFPLWgs84A2 / s;
    plane.near[eW0] = s / kFPLWgs84A;
    plane.near[eInvW0] = kFPLWgs84A / s;
    plane.near[eE2OverW02] = kFPLWgs84E2 * kFPLWgs84A2 / (s * s);
    PublishPlane(plane);
    _fpl_ltpOriginSet.store(true, std::memory_order_release);
    FPL_GetMessageHook()("FPL Setting LTP origin [%lf %lf %lf]", origin.latitude, origin.longitude,
                         origin.altitude);
}

void FPL_ltp_clear_origin()
{
    _fpl_ltpOriginSet.store(false, std::memory_order_release);
    FPL_SetLineFrameMode(0);
}

void FPL_ltp_reset()
{
    FPL_SetLineFrameMode(0);
    _fpl_ltpOriginSet.store(false, std::memory_order_release);
    _fpl_LineFrame.origin = {0.0, 0.0, 0.0};
}

ENUPoint FPL_ltp_lla_to_enu(LLAPoint point)
{
    if (!FPL_ltp_origin_is_set())
        return kFPLNullENU;
    // An unset coordinate would come out as a finite but meaningless point.
    if (FPL_IsNull(point.latitude) || FPL_IsNull(point.longitude) || FPL_IsNull(point.altitude))
        return kFPLNullENU;
    const SPlane& plane = CurrentPlane();
    ENUPoint quick;
    if (NearToLocal(plane, point, quick)) {
        if (!Finite(quick.east, quick.north, quick.up))
            return kFPLNullENU;
        return quick;
    }
    const FPL_Ecef p = FPL_ltp_lla_to_ecef(point);
    const double v[3] = {p.x, p.y, p.z};
    double r[3];
    FPL_ltp_rotate(v, r, plane.rotation);
    const ENUPoint out = {r[0] - plane.originRotated[0], r[1] - plane.originRotated[1],
                          r[2] - plane.originRotated[2]};
    if (!Finite(out.east, out.north, out.up))
        return kFPLNullENU;
    return out;
}

LLAPoint FPL_ltp_enu_to_lla(ENUPoint local)
{
    if (!FPL_ltp_origin_is_set())
        return kFPLNullLLA;
    if (FPL_IsNull(local.east) || FPL_IsNull(local.north) || FPL_IsNull(local.up))
        return kFPLNullLLA;
    const SPlane& plane = CurrentPlane();
    LLAPoint quick;
    if (NearToGeodetic(plane, local, quick) && Finite(quick.latitude, quick.longitude, quick.altitude))
        return quick;
    const double w[3] = {local.east + plane.originRotated[0], local.north + plane.originRotated[1],
                         local.up + plane.originRotated[2]};
    double p[3];
    FPL_ltp_rotate_back(w, p, plane.rotation);
    const LLAPoint out = FPL_ltp_ecef_to_lla({p[0], p[1], p[2]});
    if (!Finite(out.latitude, out.longitude, out.altitude))
        return kFPLNullLLA;
    return out;
}
