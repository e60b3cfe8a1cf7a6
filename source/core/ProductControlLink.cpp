#include "core/ProductControlLink.h"

#include "core/System.h"
#include "plugins/PDControl/PDController.h"
#include "plugins/PluginManager/PluginServices.h"
#include "utilities/ProgramLog.h"

#include <QMutex>
#include <QMutexLocker>

#include <map>

CPDControllerLink::CPDControllerLink(CPDController* controller) : CPluginControllerLink<CPDController>(controller) {}

void CPDControllerLink::PostEvent(QEvent* event) { m_pController->PostEvent(event); }
void CPDControllerLink::SetEventReceiver(QObject* receiver) { m_pController->SetEventReceiver(receiver); }

namespace {

CPluginControllerLinks<CPDController, CPDControllerLink> g_links;

void AddLink(CPDController* controller)
{
    g_links.Add(controller);
}

void RemoveLink(CPDController* controller)
{
    g_links.Remove(controller);
}

CPDController* FindByType(int type)
{
    return CPluginControllerLinks<CPDController, CPDControllerLink>::FindByType(type);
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
