#include "core/Operations/Coverage/FixMotion.h"

#include "core/Bus/GPSFix.h"
#include "core/Guidance/GPSQuality.h"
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
// The HDOP a receiver states runs from under 1 to a few tens; beyond that
// it is no figure.
const double kLargestHDOP = 50.0;

bool Known(double value)
{
    return std::isfinite(value) && value < 1e300;
}

// How far a position strays standing per unit of HDOP, by the GGA quality
// of its fix (m): RTK fixed, RTK float, differential (DGPS, SBAS, PPS), a
// receiver on its own (and dead reckoning, manual, simulated).
double StrayPerHDOP(int quality)
{
    switch (quality) {
    case 4: return 0.02;
    case 5: return 0.25;
    case 2:
    case 3:
    case 9: return 0.7;
    default: return 1.5;
    }
}

} // namespace

double CFixMotion::Noise(const SGPSData& fix)
{
    double estimate = fix.m_HorizontalError;
    if (!Known(estimate) || !(estimate > 0.0)) {
        const double hdop = static_cast<double>(fix.m_HDOP);
        if (!(hdop > 0.0 && hdop < kLargestHDOP) || fix.m_NMEAQuality <= 0 || fix.m_NMEAQuality == kNMEAQualityInvalid)
            return kDefaultNoise;
        estimate = hdop * StrayPerHDOP(fix.m_NMEAQuality);
    }
    return std::max(estimate, kLeastNoise);
}

void CFixMotion::Reset()
{
    m_bLast = false;
    m_bGap = false;
    m_bLastMoved = false;
    m_LastPace = 0.0;
    m_RingCount = 0;
    m_RingNext = 0;
    m_Clock = 0.0;
}

CFixMotion::SMotion CFixMotion::Take(const SGPSData& fix, bool log)
{
    SMotion motion;
    if (fix.m_NMEAQuality == kNMEAQualityInvalid || fix.m_GPSQuality == eGPSQualityNoGPS) {
        // The receiver lost its fix: the record holds the last position it
        // had. Nothing moves, and the fix it comes back with starts afresh.
        m_bGap = m_bLast;
        motion.standing = true;
        return motion;
    }
    const ENUPoint here = fix.m_Position.GetENU();
    const double distance = m_bLast ? std::hypot(here.east - m_LastEast, here.north - m_LastNorth) : 0.0;
    const double interval = m_bLast ? IntervalFromLast(fix, distance, log) : 0.0;
    if (m_bGap) {
        m_bGap = false;
        const double onward = m_LastPace * interval;
        const bool bridged = m_bLastMoved && interval > 0.0 && interval <= kLongestBridgedGap &&
                             std::fabs(distance - onward) <= kBridgedPaceSlack * onward + Noise(fix) &&
                             !JumpedFromLast(distance, interval, false);
        motion.jumped = !bridged;
        if (log && bridged)
            CProgramLog::Log(eLogInfo, "Coverage strips go on across a loss of fix of %.1f s (%.1f m driven)",
                             interval, distance);
        else if (log)
            CProgramLog::Log(eLogInfo, "Coverage strips end where the receiver lost its fix (back %.1f m away)",
                             distance);
    } else {
        motion.jumped = m_bLast && JumpedFromLast(distance, interval, log);
    }
    const bool fresh = !m_bLast || motion.jumped;
    if (fresh) {
        m_RingCount = 0;
        m_RingNext = 0;
        m_Clock = 0.0;
    } else {
        m_Clock += interval;
    }
    // The receiver's own speed says it (a Doppler speed is good to a few
    // cm/s). Without one the positions do: the first fix, and
    // the first after a jump, is where the implement is and nothing says
    // yet that it moves; later ones stand until they lie beyond the noise
    // of where it last moved to and have made headway over the last
    // seconds (a wander about one place makes none).
    const double noise = Noise(fix);
    const double speed = ReceiverSpeedOf(fix);
    const bool speedKnown = Known(speed);
    if (speedKnown) {
        // Nor does it move before the guidance takes it as moving (the
        // course it gives comes with that).
        const bool guidanceStands =
            fix.m_bReceiverMotion && Known(fix.m_Speed) && std::fabs(fix.m_Speed) < kStandingSpeedKmh;
        motion.standing = std::fabs(speed) < kStandingSpeedKmh || guidanceStands;
        // A creeping speed may be a parked receiver's speed noise (an
        // autonomous fix's reaches 1.1 km/h): it moves only when its
        // positions make headway too.
        if (!motion.standing && std::fabs(speed) < kCreepSpeedKmh) {
            const double reach = std::max(noise, m_AnchorNoise);
            const bool beyond = std::hypot(here.east - m_AnchorEast, here.north - m_AnchorNorth) > reach;
            motion.withinNoise = fresh || !(beyond && MadeHeadway(here.east, here.north, reach));
            motion.standing = motion.withinNoise;
        }
    } else if (fresh) {
        motion.standing = true;
    } else {
        const double reach = std::max(noise, m_AnchorNoise);
        const bool beyond = std::hypot(here.east - m_AnchorEast, here.north - m_AnchorNorth) > reach;
        motion.withinNoise = !(beyond && MadeHeadway(here.east, here.north, reach));
        motion.standing = motion.withinNoise;
    }
    if (fresh || !motion.standing) {
        m_AnchorEast = here.east;
        m_AnchorNorth = here.north;
        m_AnchorNoise = noise;
    }
    if (!motion.standing && !fresh && interval > 0.0)
        m_LastPace = distance / interval;
    m_bLastMoved = !motion.standing && !fresh;
    Remember(here.east, here.north);
    m_bLast = true;
    m_LastEast = here.east;
    m_LastNorth = here.north;
    m_LastTime = fix.m_Time;
    return motion;
}

void CFixMotion::Remember(double east, double north)
{
    SRecent& entry = m_Ring[m_RingNext];
    entry.east = east;
    entry.north = north;
    entry.clock = m_Clock;
    m_RingNext = (m_RingNext + 1) % kRing;
    m_RingCount = std::min(m_RingCount + 1, kRing);
}

bool CFixMotion::MadeHeadway(double east, double north, double reach) const
{
    if (m_RingCount == 0)
        return false;
    // The newest position at least kHeadwaySeconds old; the oldest kept
    // when the ring does not reach that far back (a fast receiver).
    int index = (m_RingNext - m_RingCount + kRing) % kRing;
    for (int k = 1; k <= m_RingCount; ++k) {
        const int at = (m_RingNext - k + kRing) % kRing;
        if (m_Clock - m_Ring[at].clock >= kHeadwaySeconds) {
            index = at;
            break;
        }
    }
    const SRecent& then = m_Ring[index];
    return std::hypot(east - then.east, north - then.north) > reach;
}

double CFixMotion::IntervalFromLast(const SGPSData& fix, double distance, bool log) const
{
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
            return -1.0;
        }
    }
    if (!timed || !(interval > 0.0))
        interval = kUnknownFixInterval;
    return interval;
}

bool CFixMotion::JumpedFromLast(double distance, double interval, bool log) const
{
    if (interval < 0.0)
        return true;
    const double reach = kTopSpeed * interval + kJumpAllowance;
    if (!(distance > reach))
        return false;
    if (log)
        CProgramLog::Log(eLogWarning, "Coverage strips end at a position jump of %.1f m in %.2f s (more than %.1f m)",
                         distance, interval, reach);
    return true;
}
