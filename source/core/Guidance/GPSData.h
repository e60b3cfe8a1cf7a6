#ifndef CORE_GUIDANCE_GPSDATA_H
#define CORE_GUIDANCE_GPSDATA_H

// The bus message of one GPS fix (the fix record is in core/Bus/GPSFix.h). Every
// message carries its own copy.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/GPSFix.h"
#include "core/Bus/MessagingProtocol.h"

#include <memory>

typedef std::shared_ptr<SGPSData> SGPSDataPtr;

// Bus type 3, sub-type 0: one fix.
struct SGPSDataMessage : public SThreadedMessage
{
    enum { eMessageType = kGPSDataMessage };

    explicit SGPSDataMessage(const SGPSData& fix)
        : SThreadedMessage(eMessageType, 0), m_pGPSData(std::make_shared<SGPSData>(fix))
    {
    }

    SGPSDataPtr m_pGPSData;
};

#endif
