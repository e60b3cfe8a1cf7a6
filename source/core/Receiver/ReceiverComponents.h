#ifndef CORE_RECEIVER_RECEIVERCOMPONENTS_H
#define CORE_RECEIVER_RECEIVERCOMPONENTS_H

// The choice of a plugin's receiver component, and the levelling plugin's
// part in the levelling receiver link: its antenna height setting and its
// handling of the receiver configuration messages.

#include "core/Bus/MessagingProtocol.h"

class CGPSConfig;
class CPortManager;
class CReceiverController;
class CVorbel;
class ConfigItem;

// The component for the receiver type of the configuration: 0 a
// KOLPController, 1 a CVorbel, 2 an NMEAController, on the port thread of the
// configuration's "port" (defaultPort when unset). Null for any other type,
// without a port manager, or when the manager has no thread for the port (a
// port that already has a data receiver counts as none unless acceptClaimed
// is set). The caller owns the component (normally it hands it to the
// controller manager).
CReceiverController* CreateReceiverComponent(CPortManager* ports, CGPSConfig* config, int purpose,
                                             int defaultPort = 0, bool acceptClaimed = false);

// The levelling plugin's "AntennaHeightOffset" (metres, default 2.5) under its
// configuration node; the default without a node.
double LevellingAntennaHeightOffset(ConfigItem* pluginNode);

// What the levelling plugin does with a bus message of type 5 while its
// receiver is the levelling link: sub-types 3 (receiver settings form) and 13
// (the root window's network id question) set the radio's network id when
// the correction type is RTK (8); sub-type 7 asks for the configuration
// report. Returns whether the link was called.
class CLevellingReceiverBus
{
public:
    explicit CLevellingReceiverBus(CGPSConfig* config) : m_pConfig(config) {}

    void SetLink(CVorbel* link) { m_pLink = link; }
    CVorbel* GetLink() const { return m_pLink; }

    bool HandleConfigurationMessage(const SThreadedMessagePtr& message);

private:
    CGPSConfig* m_pConfig;
    CVorbel* m_pLink = nullptr;
};

#endif
