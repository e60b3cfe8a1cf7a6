/*
 * Picks and builds the receiver component that fits the configured type, and lets the levelling
 * plugin act on receiver configuration messages. Creation checks its inputs, then the type, then
 * the port, and constructs an object only once all three hold. The message handler works on the
 * link set through SetLink() and does nothing until there is one.
 */
#include "core/Receiver/ReceiverComponents.h"

#include "utilities/Configuration.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/Receiver/KOLPController.h"
#include "core/Receiver/NMEAController.h"
#include "core/PortThread.h"
#include "utilities/ProgramLog.h"
#include "core/Receiver/Vorbel.h"

CReceiverController* CreateReceiverComponent(CPortManager* ports, CGPSConfig* config, int purpose, int defaultPort,
                                             bool acceptClaimed)
{
    if (ports == nullptr || config == nullptr)
        return nullptr;
    const int type = config->GetSelectedReceiverType();
    // An unsupported type leaves here before the port lookup, so it gives null without the port
    // warning in the log.
    if (type != eKOLP_RECEIVER && type != eDCX_RECEIVER && type != eNMEA_RECEIVER)
        return nullptr;
    const int portNumber = config->GetPort(defaultPort);
    CPortThread* port = ports->GetPortThread(portNumber, acceptClaimed);
    if (port == nullptr) {
        CProgramLog::Log(eLogWarning, "No port thread for port %d: no receiver started (purpose %d)", portNumber, purpose);
        return nullptr;
    }
    switch (type) {
    case eKOLP_RECEIVER:
        return new KOLPController(port, purpose, config);
    case eDCX_RECEIVER:
        return new CVorbel(port, purpose, config);
    // Only eNMEA_RECEIVER can get here: other types have their own case or were turned away above.
    default:
        return new NMEAController(port, purpose);
    }
}

double LevellingAntennaHeightOffset(ConfigItem* pluginNode)
{
    const double fallback = 2.5;
    return pluginNode ? pluginNode->getDouble("AntennaHeightOffset", fallback) : fallback;
}

bool CLevellingReceiverBus::HandleConfigurationMessage(const SThreadedMessagePtr& message)
{
    if (!message || message->m_Type != SGPSConfigurationInfoMessage::eMessageType || m_pLink == nullptr
        || m_pConfig == nullptr || m_pConfig->GetSelectedReceiverType() != eDCX_RECEIVER)
        return false;
    switch (message->m_SubType) {
    case eGPSSettingsFormChoice:
    case eGPSRootWindowNetworkId: {
        // The network id goes to the radio only under RTK correction; otherwise the message counts
        // as not handled.
        if (m_pConfig->GetSelectedCorrectionType() != eCorrectionRTK)
            return false;
        // Sub-types 3 and 13 always travel as configuration records.
        const auto* info = static_cast<const SGPSConfigurationInfoMessage*>(message.get());
        if (!info->m_pInfo)
            return false;
        m_pLink->SetRTKNetworkID(info->m_pInfo->m_RTKNetworkID);
        return true;
    }
    case eGPSRequestReports:
        m_pLink->PublishConfigurationInfo();
        return true;
    default:
        return false;
    }
}
