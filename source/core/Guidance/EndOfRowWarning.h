#ifndef CORE_GUIDANCE_ENDOFROWWARNING_H
#define CORE_GUIDANCE_ENDOFROWWARNING_H

// Warns the driver, once automatic steering is engaged, that the vehicle is
// about to reach the end of the guidance line it follows, or is coming back
// past the spot where steering was engaged on the neighbouring swath. It
// remembers where steering was engaged and disengaged and checks every
// guidance update against the end of the current line or those spots; when
// the vehicle comes within the warning distance heading towards one of them
// it publishes one operation event (type 11, id 45).
//
// Each steering plugin owns one: it calls Reset when it is made, when it
// starts and when a field opens, Update with every navigation message (the
// vehicle's plugin), OnEngage / OnDisengage when steering is engaged and
// disengaged, and switches it on or off for each new guidance pattern. All
// calls from one thread (the GUI thread).

#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/GPSFix.h"

#include <functional>

class CImplement;

// Operation event (bus type 11) of the warning.
const int kEndOfRowWarningEvent = 45;

struct SEndOfRowPoint
{
    bool m_bValid = false;
    double m_East = 0.0;
    double m_North = 0.0;
    double m_Up = 0.0;
    double m_Heading = 0.0; // radians, clockwise from north
    int m_SwathNumber = 0;
};

class CEndOfRowWarning
{
public:
    typedef std::function<void(const SThreadedMessagePtr&)> Publisher;

    // The warning goes to the dispatcher unless a publisher is given.
    explicit CEndOfRowWarning(Publisher publisher = Publisher());

    // Raised (nothing is checked until steering is engaged), enabled, the
    // distances from "SteerlineController.End of Row Dist" and the
    // implement's width (none: width 0), the position unset and every
    // point cleared.
    void Reset(const CImplement* implement);
    void OnEngage();
    void OnDisengage();
    // Off: nothing is checked or remembered until it is switched on again
    // (or reset).
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    // One check per navigation message: the vehicle's fix and the current
    // guidance swath number the message carries.
    void Update(const SGPSData& vehicleFix, int swathNumber);

    bool IsRaised() const { return m_bRaised; }
    bool IsEnabled() const { return m_bEnabled; }
    double GetWarningDistance() const { return m_WarningDistance; }
    double GetEngagePointDistance() const { return m_EngagePointDistance; }
    const SEndOfRowPoint& GetEngagePoint() const { return m_EngagePoint; }
    const SEndOfRowPoint& GetDisengagePoint() const { return m_DisengagePoint; }
    const SEndOfRowPoint& GetPreviousEngagePoint() const { return m_PreviousEngagePoint; }
    const SEndOfRowPoint& GetPreviousDisengagePoint() const { return m_PreviousDisengagePoint; }

private:
    bool PositionSet() const;
    SEndOfRowPoint Here(double heading) const;
    bool Approaching(const SEndOfRowPoint& point, double distance) const;
    bool NearEndOfLine() const;
    void Warn();

    Publisher m_Publisher;
    bool m_bRaised = true;
    double m_WarningDistance = 50.0;
    double m_EngagePointDistance = 50.0;
    bool m_bEnabled = true;
    double m_East;
    double m_North;
    double m_Up;
    double m_Heading = 0.0;
    short m_SwathNumber = 9999;
    SEndOfRowPoint m_EngagePoint;
    SEndOfRowPoint m_DisengagePoint;
    SEndOfRowPoint m_PreviousEngagePoint;
    SEndOfRowPoint m_PreviousDisengagePoint;
};

#endif
