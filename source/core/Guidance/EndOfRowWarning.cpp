/*
 * Warns once per run that the end of the followed line, or a spot remembered from the neighbouring
 * swath, is close ahead. Update stores each fix and swath number, and the engage and disengage
 * calls turn that stored state into points, so they depend on an earlier Update. OnEngage on a new
 * swath clears the raised flag, which lets Update check. Warn publishes and sets the flag again,
 * which ends the checks until the next such engagement.
 */
#include "core/Guidance/EndOfRowWarning.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/FPL.h"

#include <cmath>

namespace {

// "Field.Pattern" of the FreeForm pattern: no line end to warn of.
const int kFreeFormPattern = 4;

double WarningDistancePreference()
{
    return g_pPreferences ? g_pPreferences->m_endOfRowDist.Get() : 50.0;
}

// Read at each check, so a changed pattern preference takes effect at once. Without preferences
// the warnings stay on.
bool WarningsOffForPattern()
{
    return g_pPreferences && g_pPreferences->m_pattern.Get() == kFreeFormPattern;
}

// Anything less than a quarter turn to either side counts: 80 degrees off passes, exactly 90 does
// not.
bool HeadingTowards(double heading, double reference)
{
    const double difference = FPL_NormalizeAngle(heading - reference);
    return std::fabs(difference) < kFPLHalfPi; // a null difference is never
}

} // namespace

CEndOfRowWarning::CEndOfRowWarning(Publisher publisher)
    : m_Publisher(std::move(publisher)), m_East(kFPLNullDouble), m_North(kFPLNullDouble), m_Up(kFPLNullDouble)
{
}

void CEndOfRowWarning::Reset(const CImplement* implement)
{
    m_bRaised = true;
    m_bEnabled = true;
    m_WarningDistance = WarningDistancePreference();
    const double width = implement ? implement->getWidth() : 0.0;
    // A remembered point lies one swath to the side, so the straight distance to it is longer than
    // the distance along the row. With a width of 12 and a warning distance of 50 this gives about
    // 51.4, which is reached 50 before the spot.
    m_EngagePointDistance = std::sqrt(width * width + m_WarningDistance * m_WarningDistance);
    // Null coordinates make PositionSet false, so engaging or disengaging stores no point until an
    // Update has come.
    m_East = m_North = m_Up = kFPLNullDouble;
    m_Heading = 0.0;
    m_SwathNumber = 9999;
    m_EngagePoint = SEndOfRowPoint();
    m_DisengagePoint = SEndOfRowPoint();
    m_PreviousEngagePoint = SEndOfRowPoint();
    m_PreviousDisengagePoint = SEndOfRowPoint();
}

bool CEndOfRowWarning::PositionSet() const
{
    return !FPL_IsNull(m_East) && !FPL_IsNull(m_North);
}

SEndOfRowPoint CEndOfRowWarning::Here(double heading) const
{
    SEndOfRowPoint point;
    point.m_bValid = true;
    point.m_East = m_East;
    point.m_North = m_North;
    point.m_Up = m_Up;
    point.m_Heading = heading;
    point.m_SwathNumber = m_SwathNumber;
    return point;
}

void CEndOfRowWarning::OnEngage()
{
    if (!m_bEnabled)
        return;
    if (m_EngagePoint.m_bValid && m_EngagePoint.m_SwathNumber == m_SwathNumber) {
        // Engaged again on the same swath: the run goes on.
        m_DisengagePoint.m_bValid = false;
        return;
    }
    if (!PositionSet())
        return;
    // The finished run's pair must move to the previous points before its members are overwritten
    // below; Update compares against these when the next swath is a neighbour.
    m_PreviousEngagePoint = m_EngagePoint;
    m_PreviousDisengagePoint = m_DisengagePoint;
    m_DisengagePoint = SEndOfRowPoint();
    // The way back along the neighbouring swath runs the other way.
    m_EngagePoint = Here(FPL_NormalizeHeading(m_Heading + kFPLPi));
    m_bRaised = false;
}

void CEndOfRowWarning::OnDisengage()
{
    // The heading is kept as driven, unlike the engage point's, so this point counts for a vehicle
    // passing again in the same direction.
    if (m_bEnabled && PositionSet())
        m_DisengagePoint = Here(m_Heading);
}

// The point's heading is the direction of travel for which it counts, not the bearing from the
// vehicle to it.
bool CEndOfRowWarning::Approaching(const SEndOfRowPoint& point, double distance) const
{
    return HeadingTowards(m_Heading, point.m_Heading)
           && std::hypot(point.m_East - m_East, point.m_North - m_North) < distance && !WarningsOffForPattern();
}

bool CEndOfRowWarning::NearEndOfLine() const
{
    // Swath numbers run to both sides of zero, so they are shifted to the table's index before the
    // range check.
    const int index = m_SwathNumber + kFPLMainSwathIndexOfZero;
    if (index < 0 || index >= kFPLMainSwathTableSize)
        return false;
    // Never wait for the library: a busy lock skips this check, the next
    // message makes it again.
    if (FPL_IsLocked() || !FPL_TryLock())
        return false;
    const FPL_Swath& swath = _fpl_MainSwath[index];
    bool found = swath.pPoint && swath.PointCount >= 2;
    SEndOfRowPoint end;
    if (found) {
        const int n = swath.PointCount;
        const FPL_SwathPoint* points = swath.pPoint;
        if (FPL_TravelsWithPoints()) {
            end.m_East = points[n - 1].east;
            end.m_North = points[n - 1].north;
            end.m_Heading = points[n - 2].heading;
        } else {
            end.m_East = points[0].east;
            end.m_North = points[0].north;
            // Driven against the point order the line ends at point 0. Without a back heading at
            // point 1, the forward heading at point 0 is turned by half a circle: north becomes
            // south.
            end.m_Heading = !FPL_IsNull(points[1].backHeading) ? points[1].backHeading
                                                               : FPL_NormalizeHeading(points[0].heading + kFPLPi);
        }
    }
    // The end is a local copy, so the distance check after the unlock no longer reads the swath
    // table.
    FPL_Unlock();
    return found && Approaching(end, m_WarningDistance);
}

void CEndOfRowWarning::Update(const SGPSData& vehicleFix, int swathNumber)
{
    if (!m_bEnabled)
        return;
    // The position is kept while raised too: engaging takes its spot from
    // it, and until the first engagement the warning is raised.
    const ENUPoint local = vehicleFix.m_Position.GetENU();
    m_East = local.east;
    m_North = local.north;
    m_Up = local.up;
    m_Heading = vehicleFix.m_Heading;
    m_SwathNumber = static_cast<short>(swathNumber);
    if (m_bRaised)
        return;

    // After engaging on swath 3, swaths 2 and 4 are compared with the remembered points, and the
    // end of the line is not looked at there.
    if (m_PreviousEngagePoint.m_bValid && std::abs(m_PreviousEngagePoint.m_SwathNumber - m_SwathNumber) == 1) {
        // Both earlier points are looked at, even when the first warns.
        if (Approaching(m_PreviousEngagePoint, m_EngagePointDistance))
            Warn();
        if (m_PreviousDisengagePoint.m_bValid && Approaching(m_PreviousDisengagePoint, m_EngagePointDistance))
            Warn();
        return;
    }
    if (NearEndOfLine())
        Warn();
}

void CEndOfRowWarning::Warn()
{
    SThreadedMessagePtr message = MakeThreadedMessage<SThreadedMessage>(kOperationEventMessage, kEndOfRowWarningEvent);
    if (m_Publisher)
        m_Publisher(message);
    else
        g_Dispatcher.Publish(message);
    m_bRaised = true;
}
