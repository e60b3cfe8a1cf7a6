/*
 * Connects the program's events to the serial data logger and to the operator's prompts. start
 * claims the port, builds a link on it and announces the display and the field. From then on GPS
 * messages come in through OnGuidanceData and timer ticks through ServiceLink, and both end in
 * AfterStep. AfterStep opens no window itself but posts an event to the plugin, and event later
 * shows the warning or the keypad. One pending flag shared by both paths keeps prompts from piling
 * up. The UI and field callbacks update flags that the next step reads.
 */
#include "plugins/ProductivityMonitoring/ProductivityMonitoringPlugin.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/RunScreen.h"
#include "core/Field/DataDictionary.h"
#include "core/Field/Field.h"
#include "plugins/ProductivityMonitoring/CodeNumberKeyboard.h"
#include "plugins/ProductivityMonitoring/ProductivityMonitoringSetupDialog.h"
#include "core/Bus/GPSFix.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/Configuration.h"
#include "utilities/GPSStatusAssociation.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// One count for the whole program: the state goes out with every sixth
// GPS message whichever plugin start it began in.
int g_stateCounter = 0;

// Both classes here take their texts from the plugin's translation context, so a new string must
// be listed under that name to be translated.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CProductivityMonitoringPlugin", text);
}

QString Text(const CPreferencesEntry<std::string>& entry)
{
    return QString::fromStdString(entry.Get());
}

} // namespace

CProductivityMonitoringControlPanel::CProductivityMonitoringControlPanel(CProductivityMonitoringPlugin* plugin,
                                                                         QWidget* parent)
    : QWidget(parent), m_pPlugin(plugin)
{
    setObjectName(QStringLiteral("CProductivityMonitoringControlPanel"));
    m_pButton = new QPushButton(Tr("Record Event"), this);
    m_pButton->setObjectName(QStringLiteral("buttonRecordEvent"));
    m_pButton->setGeometry(55, 80, 130, 48);
    QObject::connect(m_pButton, &QPushButton::clicked, this, [this] { buttonRecordEvent_clicked(); });
}

void CProductivityMonitoringControlPanel::buttonRecordEvent_clicked()
{
    if (m_pPlugin)
        m_pPlugin->RecordEvent();
}

CProductivityMonitoringPlugin::CProductivityMonitoringPlugin()
    : CPlugin("Productivity Monitoring", kPluginType, Pictures::Load(QStringLiteral("productivity_monitoring_icon.png")))
{
    m_serviceTimer.setInterval(kServiceIntervalMs);
    // The timer is only set up here; start runs it, and only when CCT is on.
    QObject::connect(&m_serviceTimer, &QTimer::timeout, this, [this] { ServiceLink(); });
}

CProductivityMonitoringPlugin::~CProductivityMonitoringPlugin()
{
    // Inside a destructor this call resolves to this class's own stop, and it runs before the
    // members go, so the port is released while its receiver, the link, still exists.
    stop();
    // The run screen owns the panel once it is a side tab.
    if (m_pPanel && !m_pPanel->parent())
        delete m_pPanel;
}

void CProductivityMonitoringPlugin::SetLinkClocks(CProductivityLink::MonotonicClock monotonic,
                                                  CProductivityLink::LocalClock local)
{
    // start hands the clocks to the link it builds, so a link that already exists keeps its own.
    m_monotonic = std::move(monotonic);
    m_local = std::move(local);
}

QString CProductivityMonitoringPlugin::OperatorId() const
{
    return m_pConfiguration ? QString::fromStdString(m_pConfiguration->getString("Operator ID", "")) : QString();
}

// Also works as a restart: the panel and the port are made only when missing, while the link is
// rebuilt from the current settings. If the port can't be had, it returns after the side tab is
// added but before a new link is made or the timer started.
void CProductivityMonitoringPlugin::start()
{
    if (!m_pPanel)
        m_pPanel = new CProductivityMonitoringControlPanel(this);
    // At every start: a stop of the system takes the pages off the run
    // screen, and the screen ignores a page it already holds.
    if (m_pRunScreen)
        m_pRunScreen->AddSideTab(&m_icon, m_pPanel);
    ConfigItem* node = m_pConfiguration;
    const int port = node ? node->getInt("port", kDefaultPort) : kDefaultPort;
    if (!m_pPort) {
        std::unique_ptr<IAccessoryPort> claimed = AccessoryServices::ClaimPort(port, false);
        // A port that already has a receiver counts as in use. The local pointer lets go of it on
        // return, and m_pPort stays empty, so the next start tries again.
        if (!claimed || claimed->DataReceiver() != nullptr) {
            portInUse(port);
            return;
        }
        m_pPort = std::move(claimed);
    }
    // The plugin manager empties every listener list before it starts the
    // plugins again; the guidance list tells whether that happened.
    if (m_pGUISubscriber && !m_pGUISubscriber->HasGuidanceListener(this)) {
        m_pGUISubscriber->AddGuidanceListener(this);
        m_pGUISubscriber->AddCoreUIListener(this);
        m_pGUISubscriber->AddStateChangeListener(this);
    }
    if (node) {
        // These are positions in the setup dialog's lists, not real rates: the defaults 2, 3, 0, 0
        // stand there for 9600 baud, 8 data bits, no parity and 1 stop bit.
        m_pPort->SetSerialParameters(node->getInt("Baud rate", 2), node->getInt("Data bits", 3),
                                     node->getInt("Parity", 0), node->getInt("Stop bits", 0));
        node->getString("Operator ID", "");
        node->getDouble("Maximum Stoppage Time", 15.0);
        m_minimumSpeed = node->getDouble("Minimum Operating Speed", 1.4);
        node->getDouble("Rate Field Open", 2.0);
        node->getDouble("Rate Field Closed", 10.0);
        m_productiveWhen = node->getInt("Productive When", 1);
        m_cct = node->getBool("Enable Verdal CCT", true);
    } else {
        m_pPort->SetSerialParameters(2, 3, 0, 0);
    }
    const bool gga = node ? node->getBool("Enable GGA", true) : true;
    const bool vtg = node ? node->getBool("Enable VTG", true) : true;
    // On a restart the port may still deliver to the old link from its own thread. It is detached
    // before the assignment below destroys that link, and the new link is attached once it is
    // fully built.
    m_pPort->SetDataReceiver(nullptr);
    m_pLink = std::make_unique<CProductivityLink>(m_pPort.get(), gga, vtg, m_monotonic, m_local);
    m_pPort->SetDataReceiver(m_pLink.get());

    QString identity[4];
    const QString serial = GetBoardIdentity(identity);
    // The receiver is already in place when the first sentence goes out, so an early answer finds
    // the ring ready.
    m_pLink->SendIdentity(serial.isEmpty() ? Tr("n/a") : serial);
    SendFieldData();
    if (m_cct)
        m_serviceTimer.start();
}

void CProductivityMonitoringPlugin::stop()
{
    m_serviceTimer.stop();
    if (m_pPort) {
        // The receiver is removed only while it is still this link; one set by someone else is
        // left alone.
        if (m_pPort->DataReceiver() == m_pLink.get())
            m_pPort->SetDataReceiver(nullptr);
        m_pPort.reset();
    }
}

QString CProductivityMonitoringPlugin::statusRow()
{
    return QStringLiteral("<tr><td><img src=\"productivity_monitoring_icon.png\"></td><td valign=\"center\">") +
           Tr("Productivity Monitoring").toHtmlEscaped() + QStringLiteral("</td></tr>");
}

void CProductivityMonitoringPlugin::fieldOpened()
{
    m_fieldOpen = true;
    // With the remembered states cleared, something that ended before the field opened can't count
    // as a stop in the first step afterwards.
    m_previousLogging = m_previousEngaged = m_previousMoving = false;
}

void CProductivityMonitoringPlugin::fieldClosing()
{
    m_fieldOpen = false;
}

// Runs at start and whenever a field is defined. With no preferences the four names go out empty,
// but the operator is still sent.
void CProductivityMonitoringPlugin::SendFieldData()
{
    if (!m_pLink)
        return;
    if (!g_pPreferences) {
        m_pLink->SendFieldData(QString(), QString(), QString(), QString(), OperatorId());
        return;
    }
    m_pLink->SendFieldData(Text(g_pPreferences->m_client), Text(g_pPreferences->m_farm), Text(g_pPreferences->m_field),
                           Text(g_pPreferences->m_event), OperatorId());
}

void CProductivityMonitoringPlugin::OnStateChange(const SStateChangeEvent& event)
{
    if (event.m_nState == eFieldDefined)
        SendFieldData();
}

// Values other than 1 and 2 leave the logging state as it was.
void CProductivityMonitoringPlugin::OnCoreUIEvent(int value)
{
    if (value == 1)
        m_logging = true;
    else if (value == 2)
        m_logging = false;
}

// With CCT on and a link present, the logger's own event decides whether to prompt. Otherwise the
// step looks for the moment the chosen condition ends: true last time, false now.
void CProductivityMonitoringPlugin::OnGuidanceData(const SNavDataMessage* navData)
{
    if (!navData)
        return;
    const SGPSData* fix = navData->m_pVehicleGPSData.get();
    const bool engaged = navData->m_bVehicleGuidanceActive;
    bool trigger = false;
    if (m_cct && m_pLink) {
        // Five messages pass, then the sixth sends the state and sets the count back to 0. The
        // state goes out ahead of the GGA and VTG that Process may send for the same message.
        if (++g_stateCounter >= kStateEvery) {
            m_pLink->SendState(m_fieldOpen, m_logging, engaged);
            g_stateCounter = 0;
        }
        trigger = m_pLink->Process(fix);
    } else if (m_productiveWhen == 1) {
        trigger = !m_logging && m_previousLogging;
        m_previousLogging = m_logging;
    } else if (m_productiveWhen == 2) {
        trigger = !engaged && m_previousEngaged;
        m_previousEngaged = engaged;
    } else if (m_productiveWhen == 3) {
        const double speed = fix ? fix->m_Speed : kFPLNullDouble;
        // A speed that is not finite or is huge counts as moving, so it can't look like a stop.
        // With a minimum of 1.4, the speeds 1.6, 1.2, 1.0 trigger once, at 1.2; at 1.0 the
        // previous step was already not moving.
        const bool moving = !std::isfinite(speed) || std::fabs(speed) >= 1e300 || speed >= m_minimumSpeed;
        trigger = !moving && m_previousMoving;
        m_previousMoving = moving;
    }
    AfterStep(trigger);
}

void CProductivityMonitoringPlugin::ServiceLink()
{
    if (!m_pLink)
        return;
    m_pLink->Service();
    AfterStep(m_pLink->TakeEvent());
}

// Posting lets the GPS or timer callback return before a modal window opens; opened directly, the
// window would hold that callback until it was closed. Qt owns a posted event and deletes it after
// delivery.
void CProductivityMonitoringPlugin::AfterStep(bool trigger)
{
    if (trigger && !m_promptPending) {
        m_promptPending = true;
        QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kPromptEvent)));
    }
    if (!m_pLink)
        return;
    m_connectionLost = m_pLink->TakeConnectionLost();
    if (m_connectionLost && !m_promptPending) {
        m_promptPending = true;
        QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kPromptEvent)));
    }
}

bool CProductivityMonitoringPlugin::event(QEvent* e)
{
    if (e->type() != static_cast<QEvent::Type>(kPromptEvent))
        return CPlugin::event(e);
    // A lost connection comes before a reported event: one delivery shows one window.
    if (m_cct && m_connectionLost) {
        m_connectionLost = false;
        ShowConnectionLost();
    } else if (m_cct) {
        RecordEvent();
    }
    // Cleared only after the window has closed. Timer ticks go on inside its event loop, and while
    // the flag is set they post no second prompt.
    m_promptPending = false;
    return true;
}

// Reached from the side tab's button and from a posted prompt. Cancelling changes and sends
// nothing. OK also keeps the operator in the settings, so the next keypad starts with it.
bool CProductivityMonitoringPlugin::RecordEvent()
{
    CodeNumberKeyboard keyboard(nullptr, "CodeNumberKeyboard");
    keyboard.SetCategory(CDataDictionary::eStoppageReason);
    keyboard.SetOperator(OperatorId());
    if (keyboard.exec() != QDialog::Accepted)
        return false;
    const QString reason = keyboard.GetCode();
    const QString user = keyboard.GetOperator();
    if (m_pConfiguration)
        m_pConfiguration->setString("Operator ID", user.toStdString());
    if (m_pField)
        m_pField->GetEventRecord().m_Operator = user;
    if (m_pLink)
        m_pLink->SendOperatorAndReason(reason, user);
    return true;
}

void CProductivityMonitoringPlugin::ShowConnectionLost()
{
    CMessageBox::Critical(nullptr, Tr("Connection is lost with CDA device."), CMessageBox::eOk);
}

void CProductivityMonitoringPlugin::runSetup(bool noFieldOpen, int page)
{
    Q_UNUSED(noFieldOpen);
    Q_UNUSED(page);
    CProductivityMonitoringSetupDialog form;
    form.setConfig(m_pConfiguration, m_pLink.get());
    // exec runs its own event loop, so a running service timer keeps serving the link while the
    // form is open, and a download requested there can go on.
    form.exec();
    m_setupChanged = form.settingsChanged();
}
