#include "plugins/VRControl/NalvePlugin.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/NavDataMessage.h"
#include "core/ControllerManager.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/GUI/GUISubscriber.h"
#include "core/Operations/Implement.h"
#include "plugins/System/SystemPlugin.h"
#include "core/Operations/ChannelRateEvent.h"
#include "core/Operations/SectionStatusEvent.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/VRControl/NalveDriver.h"
#include "plugins/VRControl/VRNalveControlPanel.h"
#include "core/GUI/RunScreen.h"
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

CNalvePlugin::~CNalvePlugin()
{
    delete m_controlPanel;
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
    return maker(COperationsManager::CurrentImplement());
}

void CNalvePlugin::start()
{
    // The controller manager owns a driver from the plugin's previous start
    // (and deletes it when it stops); a start makes a new one.
    INalveDriver* driver = CreateController(QStringLiteral("Swiftarm (CAN VRC)"));
    if (!driver)
        return;
    // Listeners once: a later start finds them registered.
    if (m_pGUISubscriber && !m_pGUISubscriber->HasGuidanceListener(this)) {
        m_pGUISubscriber->AddGuidanceListener(this);
        m_pGUISubscriber->AddSettingChangeListener(this);
        m_pGUISubscriber->AddHardwareEventListener(this);
    }
    const bool firstStart = !m_controlPanel;
    if (firstStart)
        m_controlPanel = new CVRNalveControlPanel(nullptr, nullptr);
    m_driver = driver;
    m_driver->SetImplement(COperationsManager::CurrentImplement());
    CAbstractController* controller = m_driver->AsController();
    controller->SetEventReceiver(this);
    // The page goes on the run screen once, however often the plugin starts.
    if (firstStart && m_pRunScreen)
        m_pRunScreen->AddSideTab(&m_icon, m_controlPanel);
    PluginServices::AddController(controller);
    m_controlPanel->SetVRController(m_driver);
}

void CNalvePlugin::stop()
{
    m_driver = nullptr;
    if (m_controlPanel)
        m_controlPanel->SetVRController(nullptr);
}

void CNalvePlugin::fieldOpened()
{
    if (!m_driver)
        CProgramLog::Log(eLogCheckFailed, "NalvePlugin: assertion \"0 != m_nalve\" failed");
    m_fieldOpened = true;
    m_linkTimer.start();
    if (m_controlPanel)
        m_controlPanel->ResetDisplayState();
    if (!m_driver)
        return;
    m_driver->SetSpeedSource(1);
    if (CSystemPlugin* system = CSystemPlugin::Instance()) {
        system->SetLoggingLock(kLoggingLockBit);
        system->SetLogging(false, 1u << kLoggingLockBit);
    }
    m_driver->ResetTotals();
}

void CNalvePlugin::fieldClosing()
{
    m_fieldOpened = false;
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        system->ClearLoggingLock(kLoggingLockBit);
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

void CNalvePlugin::Publish(const std::shared_ptr<SThreadedMessage>& message)
{
    if (m_publisher)
        m_publisher(message);
    else if (m_pGUISubscriber)
        m_pGUISubscriber->Publish(message);
    else
        g_Dispatcher.Publish(message);
}

void CNalvePlugin::Notify(int icon, const QString& heading, int id)
{
    SMessageBoxRequest request(icon, heading, QString(), QString(), QString(), QString(), 0, -1);
    if (id != 0)
        request.SetID(id);
    Publish(std::make_shared<SMessageBoxDataMessage>(request));
}

bool CNalvePlugin::LinkEstablished() const
{
    return m_fieldOpened && m_linkTimer.isValid() && m_linkTimer.elapsed() >= kLinkSettleMs;
}

void CNalvePlugin::SwitchLogging(bool on)
{
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        system->SetLogging(on, 1u << kLoggingLockBit);
}

void CNalvePlugin::OnGuidanceData(const SNavDataMessage* navData)
{
    if (!isActive() || !m_fieldOpened || !m_driver || !navData || !navData->m_pVehicleGPSData || !m_pField)
        return;
    CPrescriptionStore* store = m_pField->GetPrescriptionStore();
    double rate = 0.0;
    if (store && store->GetPrescriptionRate(*navData->m_pVehicleGPSData, m_driver->GetTargetRate(), rate, 0))
        m_driver->SetTargetRate(rate);
    if (m_controlPanel)
        m_controlPanel->UpdatePanel();
}

int CNalvePlugin::OutputCount(const CImplement* implement)
{
    if (!implement)
        return 0;
    return implement->getSectionCount() + (implement->hasLeftFenceSection() ? 1 : 0) +
           (implement->hasRightFenceSection() ? 1 : 0);
}

void CNalvePlugin::OnSettingChange(int value)
{
    if (value != 7)
        return;
    CImplement* implement = COperationsManager::CurrentImplement();
    if (m_driver) {
        m_driver->SetImplement(implement);
        m_driver->ReloadSettings();
    }
    if (OutputCount(implement) <= kMaxSolenoidOutputs)
        return;
    const QString text = Tr("The maximum total current draw allowed when using solenoid valves is 16A. Exceeding "
                            "this maximum current may cause Swiftarm to overheat and malfunction.");
    CProgramLog::Log(eLogWarning, "Message Box: %s", text.left(75).toUtf8().constData());
    Notify(3, text, 0);
}

void CNalvePlugin::OnHardwareEvent(const SHardwareEvent& event)
{
    switch (event.m_nEvent) {
    case 18:
    case 19: Notify(2, Tr("Logging is controlled by an external switch on Swiftarm controller."), 0); break;
    case 20: SwitchLogging(true); break;
    case 21: SwitchLogging(false); break;
    case 22:
        if (LinkEstablished())
            Notify(1, Tr("Swiftarm comms disconnected."), kCommsLostBoxId);
        break;
    default: break;
    }
}
