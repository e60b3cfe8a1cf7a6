/*
 * Connects the levelling plugin to the runtime: after Install, the controllers the plugin reports
 * are added to and removed from one shared set of links, and they find their CAN ports through
 * SystemPort.
 */
#include "core/LevellingControlLink.h"

#include "core/PortThread.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/PluginManager/PluginServices.h"

CGDControllerLink::CGDControllerLink(CGDController* controller) : CPluginControllerLink<CGDController>(controller) {}

namespace {

CPluginControllerLinks<CGDController, CGDControllerLink> g_links;

// Null while there is no port manager, so the finder can be called then too.
CanPort* SystemPort(int bus)
{
    CPortManager* ports = CSystem::getPortManager();
    return ports ? ports->GetCANStack(bus) : nullptr;
}

} // namespace

namespace LevellingControlServices {

void Install()
{
    PluginServices::SetLevellingControllerHooks([](CGDController* c) { g_links.Add(c); },
                                                [](CGDController* c) { g_links.Remove(c); });
    CGDController::SetPortFinder(&SystemPort);
}

void Uninstall()
{
    PluginServices::SetLevellingControllerHooks(nullptr, nullptr);
    CGDController::SetPortFinder(nullptr);
}

} // namespace LevellingControlServices
