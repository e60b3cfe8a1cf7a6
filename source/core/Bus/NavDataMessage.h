#ifndef CORE_BUS_NAVDATAMESSAGE_H
#define CORE_BUS_NAVDATAMESSAGE_H

// The navigation record: published by the guidance side for every fix (bus
// type 4) and read by the screens through the GUI subscriber. It is copied
// as a whole; the three fix records are shared, not copied.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"

#include <memory>

struct SGPSData; // one GPS fix (Guidance/GPSData.h)
struct FPL_GuidanceInfo; // the guidance library's navigation record

struct SNavDataMessage : public SThreadedMessage
{
    enum { eMessageType = kNavDataMessage };

    SNavDataMessage() : SThreadedMessage(eMessageType, 0) {}

    // The vehicle receiver's fix, the implement receiver's and the second
    // implement receiver's: the publisher sets all three in every record.
    std::shared_ptr<const SGPSData> m_pVehicleGPSData;
    std::shared_ptr<const SGPSData> m_pImplementGPSData;
    std::shared_ptr<const SGPSData> m_pSecondImplementGPSData;
    int m_nSecondImplementStatus = 0;

    bool m_bTightTurn = false;
    double m_TurnPointEast = 0.0;  // m
    double m_TurnPointNorth = 0.0; // m
    double m_CrossTrackError = 0.0;          // m
    double m_ImplementCrossTrackError = 0.0; // m
    // Lets the tight-turn warning through while the steering plugin is active.
    bool m_bShowTightTurnWhileSteering = false;

    // The guidance library's navigation record of this fix, with the two
    // published cross-track values (m_CrossTrackError and
    // m_ImplementCrossTrackError) in its first two doubles; all null (1e308)
    // while there is no guidance.
    std::shared_ptr<const FPL_GuidanceInfo> m_pNavParam;
    bool m_bVehicleGuidanceActive = false;
    bool m_bImplementGuidanceActive = false;
    // The library's current swath: a 16-bit number and a kind (0 none).
    int m_CurrentSwathNumber = 0;
    int m_CurrentSwathKind = 0;
    // Measured steering angles of the steering controllers; 500 when none.
    float m_SteeringAngle = 500.0f;
    float m_ImplementSteeringAngle = 500.0f;
};

#endif
