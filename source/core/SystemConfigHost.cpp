#include "core/SystemConfigHost.h"

#include "core/Operations/Implement.h"
#include "core/PelvanApp.h"
#include "core/System.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/Steerline/SteerlinePlugin.h"

namespace {

constexpr int kSteeringType = 3;
constexpr int kImplementSteeringType = 5;

} // namespace

CPlugin* CSystemConfigHost::Find(int type)
{
    CPluginManager* manager = CSystem::getPluginManager();
    return manager ? manager->findPlugin(type) : nullptr;
}

std::vector<int> CSystemConfigHost::ActivePluginTypes()
{
    std::vector<int> types;
    if (CPluginManager* manager = CSystem::getPluginManager()) {
        for (CPlugin* plugin : manager->getPlugins()) {
            if (plugin->isActive())
                types.push_back(plugin->type());
        }
    }
    return types;
}

bool CSystemConfigHost::HasPlugin(int type)
{
    return Find(type) != nullptr;
}

bool CSystemConfigHost::IsPluginActive(int type)
{
    CPlugin* plugin = Find(type);
    return plugin && plugin->isActive();
}

QString CSystemConfigHost::PageName(int type, int page)
{
    CPlugin* plugin = Find(type);
    return plugin ? plugin->name(page) : QString();
}

QPixmap CSystemConfigHost::PageIcon(int type, int page)
{
    CPlugin* plugin = Find(type);
    return plugin ? plugin->icon(page) : QPixmap();
}

int CSystemConfigHost::SubPageCount(int type)
{
    CPlugin* plugin = Find(type);
    return plugin ? plugin->setupPageCount() : 0;
}

bool CSystemConfigHost::HasSetup(int type, int page)
{
    CPlugin* plugin = Find(type);
    return plugin && plugin->hasSetup(page);
}

void CSystemConfigHost::Setup(int type, bool noFieldOpen, int page)
{
    if (CPlugin* plugin = Find(type))
        plugin->runSetup(noFieldOpen, page);
}

bool CSystemConfigHost::HasCalibration(int type, int page)
{
    CPlugin* plugin = Find(type);
    return plugin && plugin->hasCalibration(page);
}

void CSystemConfigHost::Calibrate(int type, int page)
{
    if (CPlugin* plugin = Find(type))
        plugin->runCalibration(page);
}

bool CSystemConfigHost::HasDiagnostics(int type, int page)
{
    CPlugin* plugin = Find(type);
    return plugin && plugin->hasDiagnostics(page);
}

void CSystemConfigHost::Diagnostics(int type, int page)
{
    if (CPlugin* plugin = Find(type))
        plugin->runDiagnostics(page);
}

QString CSystemConfigHost::StatusText(int type, int page)
{
    CPlugin* plugin = Find(type);
    return plugin ? plugin->unavailableReason(page) : QString();
}

bool CSystemConfigHost::RestartAfterSetup(int type)
{
    CPlugin* plugin = Find(type);
    return plugin && plugin->needsRestart();
}

bool CSystemConfigHost::IsSteeringCalibrationAllowed(int type)
{
    if (type != kSteeringType && type != kImplementSteeringType)
        return false;
    auto* steering = dynamic_cast<CSteerlinePlugin*>(Find(type));
    return steering && steering->IsCalibrationAllowed();
}

bool CSystemConfigHost::IsSteeringConnected(int type)
{
    auto* steering = dynamic_cast<CSteerlinePlugin*>(Find(type));
    return steering && steering->IsConnected();
}

bool CSystemConfigHost::IsImplementEditAllowed()
{
    // The multi-application control plugin's working-set state comes with
    // that plugin; until then nothing holds the implement.
    return true;
}

void CSystemConfigHost::RestartSystem()
{
    CSystem::restart();
}

void CSystemConfigHost::SaveConfiguration()
{
    CSystem::saveConfiguration();
}

bool CSystemConfigHost::RequestAdminMode(const QString& prompt)
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    return app && app->RequestAdminMode(prompt, false);
}

QString CSystemConfigHost::ImplementDescription()
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    const CImplement* implement = app ? app->GetCurrentImplement() : nullptr;
    return implement ? implement->getHtmlDescription() : QString();
}

void CSystemConfigHost::RunDisplaySetup()
{
    if (runDisplaySetup)
        runDisplaySetup();
}

void CSystemConfigHost::RunPluginSelection()
{
    if (runPluginSelection)
        runPluginSelection();
}

void CSystemConfigHost::RunImplementEdit()
{
    if (runImplementEdit)
        runImplementEdit();
}
