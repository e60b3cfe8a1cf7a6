/*
 * Lets plugins make and drive receivers through a table of functions, without touching the
 * receiver classes themselves. Install() fills the table and also installs the receiver forms;
 * Uninstall() takes both away. MakeReceiver() finds the port, builds the component and applies the
 * request's settings, and AddController() passes a controller on to the system's manager.
 */
#include "core/Receiver/ReceiverPluginServices.h"

#include "core/ControllerManager.h"
#include "core/PortThread.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/KOLPController.h"
#include "core/Receiver/NMEAController.h"
#include "core/Receiver/PortSubscriberThread.h"
#include "core/Receiver/ReceiverComponents.h"
#include "core/Receiver/ReceiverForms.h"
#include "core/Receiver/Vorbel.h"
#include "core/System.h"
#include "plugins/PluginManager/PluginServices.h"

#include <QMutex>

#include <list>
#include <memory>

namespace {

// The settings accessors the components keep pointers to: they live as long
// as the program (one per receiver made, a handful per run).
QMutex g_configLock;
std::list<std::unique_ptr<CGPSConfig>> g_configs;

// The list owns each accessor through its own pointer, so the address returned stays good as later
// ones are added. The lock covers the list, not the use of the accessor.
CGPSConfig* KeepConfig(ConfigItem* node)
{
    QMutexLocker guard(&g_configLock);
    g_configs.push_back(std::make_unique<CGPSConfig>(node));
    return g_configs.back().get();
}

SReceiverResult MakeReceiver(const SReceiverRequest& request)
{
    SReceiverResult result;
    result.m_Port = request.m_DefaultPort;
    CPortManager* ports = CSystem::getPortManager();
    if (!ports || !request.m_pGPSNode)
        return result;
    // A temporary accessor finds the port, so a request that fails on an unavailable port adds
    // nothing to the permanent list.
    CGPSConfig probe(request.m_pGPSNode);
    result.m_Port = probe.GetPort(request.m_DefaultPort);
    if (!ports->GetPortThread(result.m_Port, false))
        return result;
    result.m_bPortAvailable = true;
    CGPSConfig* config = KeepConfig(request.m_pGPSNode);
    CReceiverController* component =
        CreateReceiverComponent(ports, config, request.m_Purpose, request.m_DefaultPort, false);
    // The component is null for an unsupported receiver type; the casts then give null too and
    // nothing is set.
    if (auto* kolp = dynamic_cast<KOLPController*>(component))
        kolp->SetReceiverRequestFlag(request.m_bReceiverChanged);
    // A negative height leaves the component's own offset alone; 0.0 is a real value and is set.
    if (request.m_AntennaHeight >= 0.0) {
        if (auto* nmea = dynamic_cast<NMEAController*>(component))
            nmea->SetAntennaHeightOffset(request.m_AntennaHeight);
        else if (component)
            component->SetAntennaHeightOffset(request.m_AntennaHeight);
    }
    result.m_pComponent = component;
    return result;
}

// Takes ownership either way: without a manager the controller is deleted, so the caller must not
// count on it afterwards.
void AddController(CAbstractController* controller)
{
    if (CControllerManager* manager = CSystem::getControllerManager())
        manager->AddController(controller);
    else
        delete controller;
}

bool ReceiverRequest(CAbstractController* receiver, int request, int value)
{
    if (request == eReceiverReconnectPort) {
        auto* nmea = dynamic_cast<NMEAController*>(receiver);
        if (nmea)
            nmea->ReconnectPort();
        return nmea != nullptr;
    }
    auto* radio = dynamic_cast<CVorbel*>(receiver);
    if (!radio)
        return false;
    if (request == eReceiverSetNetworkId)
        radio->SetRTKNetworkID(value);
    else if (request == eReceiverPublishConfiguration)
        radio->PublishConfigurationInfo();
    else
        return false;
    return true;
}

} // namespace

namespace ReceiverPluginServices {

void Install()
{
    SPluginServices services;
    services.makeReceiver = &MakeReceiver;
    services.addController = &AddController;
    services.receiverRequest = &ReceiverRequest;
    // This and the next lambda call straight through the pointer, so the receiver must not be
    // null. ReceiverRequest() does accept null and returns false.
    services.receiverStatusText = [](CAbstractController* receiver) { return receiver->GetStatusText(); };
    services.receiverType = [](CAbstractController* receiver) { return receiver->GetType(); };
    PluginServices::Install(services);
    ReceiverForms::Install();
}

void Uninstall()
{
    PluginServices::Uninstall();
    ReceiverForms::Uninstall();
}

} // namespace ReceiverPluginServices
