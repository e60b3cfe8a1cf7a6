#ifndef CORE_BUS_NAVDATAMESSAGE_H
#define CORE_BUS_NAVDATAMESSAGE_H

// The navigation record: published by the guidance side for every fix (bus
// type 4) and read by the screens through the GUI subscriber. It is copied
// as a whole; the three fix records are shared, not copied.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"

#include <memory>

struct SGPSData; // one GPS fix (Guidance/GPSData.h)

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
};

#endif
