#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include "libs/fpl/base/FPLConstants.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLLock.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// The conversion factor the stored fields were made with; keep it so that
// positions computed before and after stay comparable.
constexpr double kDegToRad = 0.01745329251994;
constexpr double kRadToDeg = 57.29577951308232;

// Newton on the half-angle tangent converges in a handful of steps for any
// point near the earth; this bound only stops a runaway on garbage input.
constexpr int kMaxNewtonSteps = 50;

std::atomic<bool> _fpl_ltpOriginSet{false};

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
struct SPlane
{
    double rotation[3][3];
    double originRotated[3];
};
constexpr int kPlaneValues = 12;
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
    g_planeSequence.fetch_add(1, std::memory_order_release);
}

SPlane CurrentPlane()
{
    SPlane plane;
    double* rotation = &plane.rotation[0][0];
    for (;;) {
        const unsigned before = g_planeSequence.load(std::memory_order_acquire);
        if (before & 1u)
            continue;
        for (int i = 0; i < 9; ++i)
            rotation[i] = g_planeValues[i].load(std::memory_order_relaxed);
        for (int i = 0; i < 3; ++i)
            plane.originRotated[i] = g_planeValues[9 + i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (g_planeSequence.load(std::memory_order_relaxed) == before)
            return plane;
    }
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
    const FPL_Ecef p = FPL_ltp_lla_to_ecef(point);
    const double v[3] = {p.x, p.y, p.z};
    const SPlane plane = CurrentPlane();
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
    const SPlane plane = CurrentPlane();
    const double w[3] = {local.east + plane.originRotated[0], local.north + plane.originRotated[1],
                         local.up + plane.originRotated[2]};
    double p[3];
    FPL_ltp_rotate_back(w, p, plane.rotation);
    const LLAPoint out = FPL_ltp_ecef_to_lla({p[0], p[1], p[2]});
    if (!Finite(out.latitude, out.longitude, out.altitude))
        return kFPLNullLLA;
    return out;
}
