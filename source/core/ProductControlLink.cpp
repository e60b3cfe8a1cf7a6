#include "core/ProductControlLink.h"

#include "core/System.h"
#include "plugins/PDControl/PDController.h"
#include "plugins/PluginManager/PluginServices.h"
#include "utilities/ProgramLog.h"

#include <QMutex>
#include <QMutexLocker>

#include <map>

CPDControllerLink::CPDControllerLink(CPDController* controller)
    : CAbstractController(controller->GetKind()), m_pController(controller)
{
}

int CPDControllerLink::GetType() { return m_pController->GetType(); }
void CPDControllerLink::NewPosition(const SGPSData& fix) { m_pController->NewPosition(fix); }
bool CPDControllerLink::Init() { return m_pController->Init(); }
bool CPDControllerLink::Start() { return m_pController->Start(); }
bool CPDControllerLink::Stop() { return m_pController->Stop(); }
void CPDControllerLink::Update() { m_pController->Update(); }
QString CPDControllerLink::GetName() { return m_pController->GetName(); }
QString CPDControllerLink::GetStatusText() { return m_pController->GetStatusText(); }
bool CPDControllerLink::IsReady() { return m_pController->IsReady(); }
void CPDControllerLink::PostEvent(QEvent* event) { m_pController->PostEvent(event); }
void CPDControllerLink::SetEventReceiver(QObject* receiver) { m_pController->SetEventReceiver(receiver); }
int CPDControllerLink::GetKind() { return m_pController->GetKind(); }

namespace {

QMutex g_linksLock;
std::map<CPDController*, CPDControllerLink*> g_links;

void AddLink(CPDController* controller)
{
    CControllerManager* manager = CSystem::getControllerManager();
    if (!manager) {
        CProgramLog::Log(eLogWarning, "No controller manager: %s is not run",
                         controller->GetName().toLatin1().constData());
        return;
    }
    auto* link = new CPDControllerLink(controller);
    {
        QMutexLocker guard(&g_linksLock);
        g_links[controller] = link;
    }
    manager->AddController(link); // owned by the controller manager from here
}

void RemoveLink(CPDController* controller)
{
    CPDControllerLink* link = nullptr;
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
    // Otherwise the controller manager already let go of it (and deleted it
    // when it stopped).
}

CPDController* FindByType(int type)
{
    CControllerManager* manager = CSystem::getControllerManager();
    auto* link = manager ? dynamic_cast<CPDControllerLink*>(manager->FindControllerByType(type)) : nullptr;
    return link ? link->Controller() : nullptr;
}

} // namespace

namespace ProductControlServices {

void Install()
{
    PluginServices::SetProductControllerHooks(&AddLink, &RemoveLink);
    PluginServices::SetProductControllerFinder(&FindByType);
}

void Uninstall()
{
    PluginServices::SetProductControllerHooks(nullptr, nullptr);
    PluginServices::SetProductControllerFinder(nullptr);
}

} // namespace ProductControlServices
