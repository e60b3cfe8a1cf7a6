#include "core/Operations/Coverage/FixMotion.h"

#include "core/Bus/GPSFix.h"
#include "utilities/ProgramLog.h"

#include <algorithm>
#include <cmath>

namespace {

// A strip never spans two fixes farther apart than the implement can
// travel between them: 60 km/h (above any field work) over their
// interval, plus 1 m for the receivers' own scatter. Fixes whose times do
// not give an interval (missing, repeated) count as 1 s apart. A time that
// runs back (a replayed drive starting again) is a jump whatever the
// distance, except across midnight, where the time of day starts again at
// 0 and the interval is the one across it.
const double kTopSpeed = 60.0 / 3.6;       // m/s
const double kJumpAllowance = 1.0;         // m
const double kUnknownFixInterval = 1.0;    // s
const double kSecondsPerDay = 86400.0;
const double kLongestMidnightGap = 3600.0; // s: a wrap of the time of day

bool Known(double value)
{
    return std::isfinite(value) && value < 1e300;
}

// The radius within which the fix's position scatters standing: its own
// accuracy estimate where it gives one, within bounds.
double Noise(const SGPSData& fix)
{
    const double estimate = fix.m_HorizontalError;
    if (!Known(estimate) || !(estimate > 0.0))
        return CFixMotion::kDefaultNoise;
    return std::min(std::max(estimate, CFixMotion::kLeastNoise), CFixMotion::kMostNoise);
}

} // namespace

void CFixMotion::Reset()
{
    m_bLast = false;
}

CFixMotion::SMotion CFixMotion::Take(const SGPSData& fix, bool log)
{
    const ENUPoint here = fix.m_Position.GetENU();
    SMotion motion;
    motion.jumped = JumpedFromLast(fix, here.east, here.north, log);
    // A receiver's speed says it (a Doppler speed is good to a few cm/s).
    // Without one the position does: the first fix, and the first after a
    // jump, is where the implement is and nothing says yet that it moves;
    // later ones stand while they lie within the noise of where it last
    // moved to.
    const bool fresh = !m_bLast || motion.jumped;
    if (Known(fix.m_Speed)) {
        motion.standing = std::fabs(fix.m_Speed) < kStandingSpeedKmh;
    } else {
        motion.withinNoise = !fresh && std::hypot(here.east - m_AnchorEast, here.north - m_AnchorNorth) < Noise(fix);
        motion.standing = fresh || motion.withinNoise;
    }
    if (fresh || !motion.standing) {
        m_AnchorEast = here.east;
        m_AnchorNorth = here.north;
    }
    m_bLast = true;
    m_LastEast = here.east;
    m_LastNorth = here.north;
    m_LastTime = fix.m_Time;
    return motion;
}

bool CFixMotion::JumpedFromLast(const SGPSData& fix, double east, double north, bool log) const
{
    if (!m_bLast)
        return false;
    const double distance = std::hypot(east - m_LastEast, north - m_LastNorth);
    double interval = fix.m_Time - m_LastTime;
    // A time of 0 is no time, but for the first fix of a day.
    const bool timed = m_LastTime > 0.0 && std::isfinite(interval) &&
                       (fix.m_Time > 0.0 || (fix.m_Time == 0.0 && std::fmod(m_LastTime, kSecondsPerDay) >=
                                                                      kSecondsPerDay - kLongestMidnightGap));
    if (timed && interval < 0.0) {
        if (interval + kSecondsPerDay > 0.0 && interval + kSecondsPerDay <= kLongestMidnightGap) {
            interval += kSecondsPerDay;
        } else {
            if (log)
                CProgramLog::Log(eLogWarning, "Coverage strips end at a fix %.2f s before the last one (%.1f m away)",
                                 -interval, distance);
            return true;
        }
    }
    if (!timed || !(interval > 0.0))
        interval = kUnknownFixInterval;
    const double reach = kTopSpeed * interval + kJumpAllowance;
    if (!(distance > reach))
        return false;
    if (log)
        CProgramLog::Log(eLogWarning, "Coverage strips end at a position jump of %.1f m in %.2f s (more than %.1f m)",
                         distance, interval, reach);
    return true;
}
