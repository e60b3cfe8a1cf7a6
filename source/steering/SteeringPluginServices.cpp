/*
 * Plugs a maker function into PluginServices that builds a steering manager on the requested
 * port's thread and starts it. Install sets the function and Uninstall clears it; neither touches
 * managers already made.
 */
#include "steering/SteeringPluginServices.h"

#include "core/PortThread.h"
#include "core/Receiver/GPSConfig.h"
#include "core/System.h"
#include "plugins/PluginManager/PluginServices.h"
#include "steering/SteerlineManager.h"
#include "utilities/ProgramLog.h"

#include <QMutex>

#include <list>
#include <memory>

namespace {

// The settings accessors the managers keep pointers to, for the program's
// life (one per manager made).
QMutex g_configLock;
std::list<std::unique_ptr<CGPSConfig>> g_configs;

CGPSConfig* KeepConfig(ConfigItem* node)
{
    if (node == nullptr)
        return nullptr;
    QMutexLocker guard(&g_configLock);
    // Each accessor has its own allocation, so pointers handed out earlier stay valid while the
    // list grows. Nothing here removes an entry.
    g_configs.push_back(std::make_unique<CGPSConfig>(node));
    return g_configs.back().get();
}

CAbstractController* MakeManager(const SSteeringRequest& request)
{
    CPortManager* ports = CSystem::getPortManager();
    // Both a missing port manager and a missing port thread end in a null return, before any
    // accessor is stored.
    CPortThread* port = ports ? ports->GetPortThread(request.m_Port, false) : nullptr;
    if (port == nullptr) {
        CProgramLog::Log(eLogWarning, "%d Steering controller: port %d has no free port thread", request.m_Purpose,
                         request.m_Port);
        return nullptr;
    }
    // A null settings node is no failure: the manager is then made with a null accessor.
    auto* manager = new CSteerlineManager(request.m_Purpose, port, KeepConfig(request.m_pGPSNode));
    manager->CSubscriberThread::Start(QThread::NormalPriority);
    return manager;
}

} // namespace

namespace SteeringPluginServices {

void Install()
{
    PluginServices::SetSteeringManagerMaker(&MakeManager);
}

void Uninstall()
{
    PluginServices::SetSteeringManagerMaker(nullptr);
}

} // namespace SteeringPluginServices
