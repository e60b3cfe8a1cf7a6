#include "plugins/VRControl/NalvePlugin.h"

#include "core/ControllerManager.h"
#include "core/Operations/ChannelRateEvent.h"
#include "core/Operations/SectionStatusEvent.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/VRControl/NalveDriver.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <atomic>

namespace {

std::atomic<CNalvePlugin::DriverMaker> g_maker{nullptr};

QString Tr(const char* text)
{
    return QCoreApplication::translate("CNalvePlugin", text);
}

} // namespace

void CNalvePlugin::SetDriverMaker(DriverMaker maker)
{
    g_maker.store(maker);
}

CNalvePlugin::CNalvePlugin() : CPlugin("Swiftarm", kType, QPixmap())
{
}

INalveDriver* CNalvePlugin::CreateController(const QString& name)
{
    if (name != QLatin1String("Swiftarm (CAN VRC)"))
        return nullptr;
    DriverMaker maker = g_maker.load();
    if (!maker) {
        CProgramLog::Log(eLogWarning, "Swiftarm: no driver maker installed");
        return nullptr;
    }
    return maker(CSystem::getCurrentImplement());
}

void CNalvePlugin::start()
{
    // The controller manager owns a driver from the plugin's previous start
    // (and deletes it when it stops); a start makes a new one.
    INalveDriver* driver = CreateController(QStringLiteral("Swiftarm (CAN VRC)"));
    if (!driver)
        return;
    m_driver = driver;
    m_driver->SetImplement(CSystem::getCurrentImplement());
    CAbstractController* controller = m_driver->AsController();
    controller->SetEventReceiver(this);
    PluginServices::AddController(controller);
}

void CNalvePlugin::stop()
{
    m_driver = nullptr;
}

void CNalvePlugin::fieldOpened()
{
    if (!m_driver)
        CProgramLog::Log(eLogCheckFailed, "NalvePlugin: assertion \"0 != m_nalve\" failed");
    m_fieldOpened = true;
    if (!m_driver)
        return;
    m_driver->SetSpeedSource(1);
    m_driver->ResetTotals();
}

void CNalvePlugin::fieldClosing()
{
    m_fieldOpened = false;
    if (!m_driver)
        return;
    m_driver->SetSpeedSource(0);
    m_driver->SetSectionOnMask(0);
    if (g_pPreferences) {
        const double tank = m_driver->GetTankVolume();
        if (g_pPreferences->m_currentTankVolume.Get() != tank)
            g_pPreferences->m_currentTankVolume.Set(tank);
    }
}

QString CNalvePlugin::statusRow()
{
    QString row = QStringLiteral("<tr><td><img src=\"nalve_icon.png\"></td><td valign=\"center\">");
    if (m_driver && m_driver->IsDriverConnected()) {
        // The version comes from the bus: shown as text, never as markup.
        row += Tr("Tillnav Swiftarm 2010") + "\n" + Tr("Version") + ": " +
               m_driver->GetFirmwareVersion().toHtmlEscaped();
    } else {
        row += Tr("Connecting to Tillnav Swiftarm 2010") + "...";
    }
    return row + QStringLiteral("</td></tr>");
}

QString CNalvePlugin::unavailableReason(int)
{
    if (!m_driver)
        return Tr("Memory Error");
    return m_driver->IsDriverConnected() ? QString() : Tr("No Swiftarm comms.");
}

bool CNalvePlugin::hasSetup(int)
{
    return m_driver && m_driver->IsDriverConnected();
}

bool CNalvePlugin::hasCalibration(int)
{
    return m_driver && m_driver->IsDriverConnected();
}

bool CNalvePlugin::hasDiagnostics(int)
{
    return m_driver && m_driver->IsDriverConnected();
}

bool CNalvePlugin::isReady()
{
    return m_driver && m_driver->IsDriverConnected();
}

bool CNalvePlugin::event(QEvent* event)
{
    const int type = static_cast<int>(event->type());
    if (type == CSectionStatusEvent::kEventType || type == CChannelRateEvent::kEventType)
        return true;
    return CPlugin::event(event);
}
