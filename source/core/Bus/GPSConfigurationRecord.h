#ifndef CORE_BUS_GPSCONFIGURATIONRECORD_H
#define CORE_BUS_GPSCONFIGURATIONRECORD_H

// The configuration of the receiver at the other end of a port (model,
// corrections, RTK network) and its bus message. The receivers publish it;
// the guidance thread reads the correction type from it.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"

#include <cstdint>
#include <memory>
#include <string>

struct SGPSConfigurationInfo
{
    int m_ReceiverModel = 0;
    std::uint8_t m_SelectedCorrectionType = 0; // codes of "selected_correction_type"
    std::uint8_t m_OmniSTARAutoSeed = 0;
    std::uint8_t m_Flag = 0;
    std::uint8_t m_RadioType = 2;
    // 1 RTK, 2 Beacon, 4 OmniSTAR HP/XP, 8 WAAS, 16 OmniSTAR VBS.
    int m_AvailableCorrectionTypes = 0;
    int m_MaxRadioChannel = 250;
    double m_AntennaHeight = 0.0;
    float m_Value1 = -1.0f;
    float m_Value2 = -1.0f;
    // -2 unknown; -4 after a change written to the receiver, not yet read back.
    int m_RTKNetworkID = -2;
    int m_Purpose = 1;
    std::string m_SerialNumber;
    std::string m_ReceiverName;
    int m_OmniSTARID = 0;
    std::string m_Text;
};

typedef std::shared_ptr<SGPSConfigurationInfo> SGPSConfigurationInfoPtr;

// Bus type 5 (kGPSEventMessage) with one of the sub-types of
// EGPSEventSubType (BusMessageTypes.h) that carry a configuration record:
// a receiver's report, the steering controllers', the settings form's
// choice, the field's and the root window's network id.
struct SGPSConfigurationInfoMessage : public SThreadedMessage
{
    enum { eMessageType = kGPSEventMessage };

    SGPSConfigurationInfoMessage(int subType, const SGPSConfigurationInfo& info)
        : SThreadedMessage(eMessageType, subType), m_pInfo(std::make_shared<SGPSConfigurationInfo>(info))
    {
    }

    SGPSConfigurationInfoPtr m_pInfo;
};

#endif
