#include "core/LevellingControlLink.h"

#include "core/PortThread.h"
#include "core/System.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/PluginManager/PluginServices.h"
#include "utilities/ProgramLog.h"

#include <QMutex>
#include <QMutexLocker>

#include <map>

CGDControllerLink::CGDControllerLink(CGDController* controller)
    : CAbstractController(controller->GetKind()), m_pController(controller)
{
}

int CGDControllerLink::GetType() { return m_pController->GetType(); }
void CGDControllerLink::NewPosition(const SGPSData& fix) { m_pController->NewPosition(fix); }
bool CGDControllerLink::Init() { return m_pController->Init(); }
bool CGDControllerLink::Start() { return m_pController->Start(); }
bool CGDControllerLink::Stop() { return m_pController->Stop(); }
void CGDControllerLink::Update() { m_pController->Update(); }
QString CGDControllerLink::GetName() { return m_pController->GetName(); }
QString CGDControllerLink::GetStatusText() { return m_pController->GetStatusText(); }
bool CGDControllerLink::IsReady() { return m_pController->IsReady(); }
int CGDControllerLink::GetKind() { return m_pController->GetKind(); }

namespace {

QMutex g_linksLock;
std::map<CGDController*, CGDControllerLink*> g_links;

void AddLink(CGDController* controller)
{
    CControllerManager* manager = CSystem::getControllerManager();
    if (!manager) {
        CProgramLog::Log(eLogWarning, "No controller manager: %s is not run",
                         controller->GetName().toLatin1().constData());
        return;
    }
    auto* link = new CGDControllerLink(controller);
    {
        QMutexLocker guard(&g_linksLock);
        g_links[controller] = link;
    }
    manager->AddController(link); // owned by the controller manager from here
}

void RemoveLink(CGDController* controller)
{
    CGDControllerLink* link = nullptr;
    {
        QMutexLocker guard(&g_linksLock);
        auto found = g_links.find(controller);
        if (found == g_links.end())
            return;
        link = found->second;
        g_links.erase(found);
    }
    CControllerManager* manager = CSystem::getControllerManager();
    if (manager && manager->RemoveController(link))
        delete link;
    // Otherwise the controller manager let go of it already (and deleted it
    // when it stopped).
}

CanPort* SystemPort(int bus)
{
    CPortManager* ports = CSystem::getPortManager();
    return ports ? ports->GetCANStack(bus) : nullptr;
}

} // namespace

namespace LevellingControlServices {

void Install()
{
    PluginServices::SetLevellingControllerHooks(&AddLink, &RemoveLink);
    CGDController::SetPortFinder(&SystemPort);
}

void Uninstall()
{
    PluginServices::SetLevellingControllerHooks(nullptr, nullptr);
    CGDController::SetPortFinder(nullptr);
}

} // namespace LevellingControlServices
