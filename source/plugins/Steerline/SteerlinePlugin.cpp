/*
 * Runs one steering controller (purpose 1 or 4) as a plugin, keeping the engage button, map, side
 * panel and information items in step with the bus. Engaging is a loop: a button press, or a
 * status report that disagrees with the button, publishes autoguide on or off, and OnCoreUIEvent,
 * hearing it come back, does the timing and coverage logging. Until then m_bEngageRequestPending
 * keeps status reports off the button. Guidance messages refresh the items and make the button
 * available after a delay. The engaged time is loaded when a field opens and kept in its record.
 */
#include "plugins/Steerline/SteerlinePlugin.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/NavDataMessage.h"
#include "plugins/PluginManager/AbstractController.h"
#include "core/Field/Field.h"
#include "core/GUI/EngageButton.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Panels/GPSStatusPanel.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/QuantityWriters.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/RootWindow.h"
#include "core/GUI/VehicleSetup.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "core/Guidance/GPSCorrectionType.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLTypes.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"
#include "plugins/Steerline/SteerlineControlPanel.h"
#include "core/Bus/SteerlineMessages.h"
#include "plugins/Steerline/VehicleDiagnosticsDialog.h"
#include "plugins/PluginManager/ReceiverFormServices.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <limits>

#include <cmath>

namespace {

// Operation events (type 11) and setting changes (type 17) heard here.
const int kPatternGenerated = 11;
const int kVehicleAggressivenessChanged = 33;
const int kSteeringSettingsChanged = 0;
const int kLightbarSettingsChanged = 1;
const int kPortChanged = 5;
// GPS events (type 5).
const int kGPSConfigurationEvent = 1;
const int kGPSConfigurationChangedEvent = 2;
const int kGPSCorrectionEvent = 3;
// Plugins whose own logging control takes precedence.
const int kSerialRateControlPlugin = 6;
const int kCanBoomPlugin = 7;
const int kMultiApplicationPlugin = 10;
const int kImplementSteeringPlugin = 5;
const int kSystemPlugin = 0;
// Controller status: system state 3 engaged, 2 ready.
const int kSystemEngaged = 3;
const int kSystemReady = 2;
const double kRadiansToDegrees = 57.29577951308232;
const double kNotAvailable = 1e308;
const float kNoSteeringAngle = 500.0f;
const double kLargestCoordinate = 100000.0;
const double kLargestCrossTrack = 99999.0;
const double kSmallestCrossTrack = 0.0009;
// Value kinds of the formatter.
const int kKindDegrees = 8;
const int kKindSeconds = 10;
const int kKindPercent = 15;
const int kNoPercentage = 255;
// GPS items are refreshed on every n-th guidance message.
const quint32 kGPSItemPeriod = 5;
// "Field.Pattern" values the end-of-row warning is on for: equidistant
// curves, pivot and FreeForm (the warning itself stays quiet on FreeForm).
bool EndOfRowPattern(int pattern)
{
    return pattern == 1 || pattern == 2 || pattern == 4;
}

// Holds the replacement clock for NowMs. While it holds no function, NowMs reads the real timer.
// Being a function-local static, it is shared by every plugin object.
CSteerlinePlugin::MonotonicClock& TestClock()
{
    static CSteerlinePlugin::MonotonicClock clock;
    return clock;
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("CSteerlinePlugin", text);
}

QString NotAvailableText()
{
    return Tr("n/a");
}

// A magnitude of 1e308 or more stands for a missing value; NaN and the infinities count as missing
// too, so callers can format whatever passes.
bool IsAvailable(double value)
{
    return std::isfinite(value) && std::fabs(value) < kNotAvailable;
}

} // namespace

// Returns the new manager, already handed to the controller list, or null when the program has no
// maker or the maker returns none. In the second case the plugin is told that the port is in use.
// The caller must not delete the result.
CAbstractController* StartSteeringManager(CPlugin& plugin, int purpose, int defaultPort)
{
    ConfigItem* node = plugin.configurationNode();
    SSteeringRequest request;
    request.m_Purpose = purpose;
    request.m_Port = defaultPort;
    if (node != nullptr) {
        request.m_Port = node->getInt("port", -1);
        // The fallback -1 marks a port that was not stored. It is replaced by the default, which
        // is also written back so that the configuration names the port really used.
        if (request.m_Port < 0) {
            request.m_Port = defaultPort;
            node->setInt("port", defaultPort);
        }
        request.m_pGPSNode = node->getItem("gps", true);
    }
    if (!PluginServices::HasSteeringManagerMaker()) {
        // A program without the steering link (tools, tests of other parts).
        PluginServices::MakeSteeringManager(request); // logs it
        return nullptr;
    }
    CAbstractController* manager = PluginServices::MakeSteeringManager(request);
    if (manager == nullptr) {
        plugin.portInUse(request.m_Port);
        return nullptr;
    }
    PluginServices::AddController(manager);
    return manager;
}

// ---- construction ----------------------------------------------------------

CSteerlinePlugin::CSteerlinePlugin() : CSteerlinePlugin("Steerline", eSteerlinePlugin, "sx_icon.png")
{
    // Purpose 1 is the vehicle's controller; its information items carry no prefix.
    InitPlugin(1, 2, QString());
}

// Does not call InitPlugin, so a constructor that delegates to this one has to do it, with its own
// purpose, caption and prefix. Until then no information items exist.
CSteerlinePlugin::CSteerlinePlugin(const QString& name, int type, const QString& iconName)
    : CPlugin(name, type, Pictures::Load(iconName))
{
    if (g_pPreferences != nullptr)
        g_pPreferences->m_connectedToSteerline.Set(false);
}

CSteerlinePlugin::~CSteerlinePlugin()
{
    DisconnectEngageButton();
    // The button can be shared between the steering plugins, so only the one that made it deletes
    // it. The connection is cut first, and in either case, because the button may outlive this
    // plugin.
    if (m_bOwnsButton)
        delete m_pEngageButton.data();
    delete m_pControlPanel.data();
    delete m_pGPSStatusPanel.data();
}

void CSteerlinePlugin::InitPlugin(int purpose, int captionCode, const QString& prefix)
{
    m_gpsIcon = Pictures::Load("gps_icon.png");
    m_gpsPoorIcon = Pictures::Load("gps_icon_poor.png");
    m_nPurpose = purpose;
    m_nCaptionCode = captionCode;
    m_prefix = prefix;
    m_bRestartNeeded = false;
    m_bEngageEnabledOnce = false;
    m_bEngageRequestPending = false;
    m_bTiming = false;
    m_bCoverageLogControl = false;
    m_dEngagedSeconds = 0.0;
    m_bArrowsNormal = true;
    // Must come after m_nPurpose is set, since the purpose decides how many items are made.
    CreateInfoItems(prefix);
    ResetEndOfRowWarning();
}

void CSteerlinePlugin::ResetEndOfRowWarning()
{
    m_endOfRow.Reset(COperationsManager::CurrentImplement());
}

void CSteerlinePlugin::SetClockForTest(MonotonicClock clock)
{
    TestClock() = std::move(clock);
}

// Milliseconds since the first call of the real timer, so a single reading means nothing and only
// the difference of two does. All delays and grace times of the plugin are measured with it, which
// lets a test drive them through SetClockForTest.
qint64 CSteerlinePlugin::NowMs()
{
    if (TestClock())
        return TestClock()();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// ---- the plugin base's questions --------------------------------------------

QString CSteerlinePlugin::name(int page)
{
    return page == 0 ? m_name : Tr("GPS Receiver");
}

QPixmap& CSteerlinePlugin::icon(int page)
{
    return page == 0 ? m_icon : m_gpsIcon;
}

void CSteerlinePlugin::setConfiguration(ConfigItem* node)
{
    CPlugin::setConfiguration(node);
    m_pGPSNode = node ? node->getItem("gps", true) : nullptr;
}

int CSteerlinePlugin::SelectedCorrectionType() const
{
    return m_pGPSNode ? m_pGPSNode->getInt("selected_correction_type", 0) : 0;
}

bool CSteerlinePlugin::IsControllerReady()
{
    return m_pManager != nullptr && m_pManager->IsReady();
}

QString CSteerlinePlugin::StatusPictureName() const
{
    return m_nPurpose == 4 ? QStringLiteral("implement_sx_icon.png") : QStringLiteral("sx_icon.png");
}

QString CSteerlinePlugin::statusRow()
{
    // Before its start the plugin has no link to report on.
    if (!m_bStarted)
        return QString();
    const QString text = m_pManager != nullptr ? m_pManager->GetStatusText() : name(0) + "<br>" + Tr("Connecting...");
    return "<tr><td><img src=\"" + StatusPictureName() + "\"></td><td valign=\"center\">" + text + "</td></tr>";
}

CPlugin* CSteerlinePlugin::SystemPlugin() const
{
    return m_pPluginManager ? m_pPluginManager->findPlugin(kSystemPlugin) : nullptr;
}

// ---- start and stop ----------------------------------------------------------

void CSteerlinePlugin::start()
{
    if (g_pPreferences != nullptr)
        g_pPreferences->m_connectedToSteerline.Set(true);
    // The panel is made at the first start and kept through a stop. It gets a function rather than
    // a value for the correction type, so it sees the configuration as it is when it asks.
    if (!m_pGPSStatusPanel) {
        m_pGPSStatusPanel = new CGPSStatusPanel(&m_gpsIcon, &m_gpsPoorIcon, m_nPurpose,
                                                [this] { return SelectedCorrectionType(); });
        m_pGPSStatusPanel->setObjectName(m_nPurpose == 1 ? "steerlineGPSStatusPanel" : "implementGPSStatusPanel");
    }
    CreateControlPanel();
    m_pManager = StartSteeringManager(*this, m_nPurpose, DefaultPort());
    CreateEngageButton();
    if (m_pRunScreen != nullptr) {
        if (m_pControlPanel)
            m_pRunScreen->AddSideTab(&m_icon, m_pControlPanel.data());
        m_pRunScreen->AddStatusPanel(m_pGPSStatusPanel.data());
    }
    // Starts the wait after which OnGuidanceData makes the engage button available.
    // CreateEngageButton has just made it unavailable.
    m_availabilityStartMs = NowMs();
    m_bEngageEnabledOnce = false;
    ResetEndOfRowWarning();
    if (m_pGUISubscriber != nullptr && !m_bStarted) {
        // The subscriber forgets its listeners when the system stops, so a
        // start after a stop registers once more, not twice.
        m_pGUISubscriber->AddGPSEventListener(this);
        m_pGUISubscriber->AddOperationEventListener(this);
        m_pGUISubscriber->AddGuidanceListener(this);
        m_pGUISubscriber->AddSteerlineEventListener(this);
        m_pGUISubscriber->AddSettingChangeListener(this);
        m_pGUISubscriber->AddCoreUIListener(this);
    }
    m_bRestartNeeded = false;
    // Set last, because the registration above tests it: a second start without a stop in between
    // must not register the listeners twice, or each event would be handled twice.
    m_bStarted = true;
}

// Drops the manager without deleting it and clears m_bStarted, so that statusRow turns empty and
// the next start registers the listeners again. Panels and button are kept for that start.
void CSteerlinePlugin::stop()
{
    // The controller manager deletes the manager when the system stops.
    m_pManager = nullptr;
    m_bStarted = false;
    if (g_pPreferences != nullptr)
        g_pPreferences->m_connectedToSteerline.Set(false);
    // While the implement plugin is active the button stays attached to it.
    CPlugin* implement = m_pPluginManager ? m_pPluginManager->findPlugin(kImplementSteeringPlugin) : nullptr;
    if (implement == nullptr || !implement->isActive())
        DetachEngageButton();
}

void CSteerlinePlugin::CreateEngageButton()
{
    // A button that is already there is used as it is and stays its maker's property; ownership is
    // taken only for one made here.
    if (!m_pEngageButton) {
        m_pEngageButton = new CEngageButton(nullptr, "engageButton");
        m_bOwnsButton = true;
    }
    ConnectEngageButton();
    m_pEngageButton->SetAvailable(false);
    if (m_pRunScreen != nullptr)
        m_pRunScreen->AddRunButton(m_pEngageButton.data());
}

void CSteerlinePlugin::ConnectEngageButton()
{
    // A second connection would make one press run onEngageClick twice, so a live one is left
    // alone.
    if (!m_pEngageButton || m_buttonConnection)
        return;
    m_buttonConnection = connect(m_pEngageButton.data(), &QAbstractButton::clicked, this,
                                 &CSteerlinePlugin::onEngageClick);
}

void CSteerlinePlugin::DisconnectEngageButton()
{
    if (m_buttonConnection)
        disconnect(m_buttonConnection);
    m_buttonConnection = QMetaObject::Connection();
}

CEngageButton* CSteerlinePlugin::DetachEngageButton()
{
    DisconnectEngageButton();
    return m_pEngageButton.data();
}

// ---- engage presses and requests ----------------------------------------------

void CSteerlinePlugin::PublishCoreUI(int value)
{
    // Raised before publishing, so that an event delivered at once can clear it again in
    // OnCoreUIEvent. Raised afterwards, it would stay up and status reports would no longer reach
    // the button.
    m_bEngageRequestPending = true;
    if (m_pGUISubscriber != nullptr)
        m_pGUISubscriber->Publish(std::make_shared<SThreadedMessage>(kCoreUIMessage, value));
}

// Turns the state the button shows after a press into a request. It starts no clock and touches no
// logging: that happens in OnCoreUIEvent, which also serves requests made by status reports, so
// both ways of engaging behave alike.
void CSteerlinePlugin::onEngageClick()
{
    if (!m_pEngageButton)
        return;
    // The button has already changed its state: ENGAGED means the driver
    // pressed a grey button. A press on the red one (cannot engage) must not
    // ask the controller to engage: it asks it to stay off.
    int value = eAutoGuideOff;
    switch (m_pEngageButton->GetVehicleState()) {
    case CEngageButton::ENGAGED:
        CProgramLog::Log(eLogDetail, "Sending Autoguide on because engage pressed.");
        value = eAutoGuideOn;
        break;
    case CEngageButton::CANNOT_ENGAGE:
        CProgramLog::Log(eLogDetail, "Sending Autoguide off because engage pressed while engaging is not possible.");
        break;
    default:
        CProgramLog::Log(eLogDetail, "Sending Autoguide off because dis-engage pressed.");
        break;
    }
    PublishCoreUI(value);
}

void CSteerlinePlugin::StartEngagedClock()
{
    m_engagedStartMs = NowMs();
    m_bEngagedClockStarted = true;
}

// Time since the last autoguide on. The huge value for a clock never started lets the grace test
// in OnSteerlineEvent pass, so the first status report already sets the button.
qint64 CSteerlinePlugin::EngagedClockElapsedMs() const
{
    // A clock never started counts as long past.
    return m_bEngagedClockStarted ? NowMs() - m_engagedStartMs : std::numeric_limits<qint64>::max() / 2;
}

qint64 CSteerlinePlugin::SinceAutoguideChangeMs() const
{
    return m_bAutoguideChangeSeen ? NowMs() - m_autoguideChangeMs : std::numeric_limits<qint64>::max() / 2;
}

// Moves the running stretch into the total: 90 s kept so far and a clock at 12500 ms give 102.5 s.
// A second call adds nothing, since the first has cleared m_bTiming.
void CSteerlinePlugin::StopTiming()
{
    if (m_bTiming)
        m_dEngagedSeconds += static_cast<double>(EngagedClockElapsedMs()) / 1000.0;
    m_bTiming = false;
}

// Writes the total, including the running stretch, into the open field's record; the vehicle's
// plugin alone does so. Unless now is set, it waits until kEngagedKeepSeconds have been added
// since the last write, because it is called on every status report. The mark moves only when the
// record took the value, so a failed write is tried again at the next report.
void CSteerlinePlugin::KeepEngagedTime(bool now)
{
    if (m_nPurpose != 1 || m_pField == nullptr)
        return;
    double seconds = m_dEngagedSeconds;
    if (m_bTiming)
        seconds += static_cast<double>(EngagedClockElapsedMs()) / 1000.0;
    if (!now && seconds - m_dEngagedKeptSeconds < kEngagedKeepSeconds)
        return;
    if (m_pField->GetEventRecord().KeepEngageTime(seconds))
        m_dEngagedKeptSeconds = seconds;
}

// Hours, minutes and seconds: 3725.9 s become 1:02:05. The fraction is cut, and the hours are
// neither padded nor wrapped at 24.
QString CSteerlinePlugin::EngagedTimeText() const
{
    long long seconds = static_cast<long long>(m_dEngagedSeconds);
    if (m_bTiming)
        seconds += static_cast<long long>(static_cast<double>(EngagedClockElapsedMs()) / 1000.0);
    if (seconds < 0)
        seconds = 0;
    return QString::asprintf("%lld:%.2lld:%.2lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

// The one place where an autoguide change takes effect in this plugin, whoever published it. Both
// values clear the pending request, which opens the button to status reports again once the grace
// time is over. Other values are ignored, as is everything while the plugin is not active.
void CSteerlinePlugin::OnCoreUIEvent(int value)
{
    if (!isActive())
        return;
    bool logging = false;
    if (value == eAutoGuideOn) {
        m_endOfRow.OnEngage();
        m_bEngageRequestPending = false;
        // An on while already engaged keeps the time engaged so far.
        StopTiming();
        // Besides the engaged time this clock measures the grace after an on, so it is restarted
        // even when the plugin was already timing.
        StartEngagedClock();
        m_bTiming = true;
        logging = true;
    } else if (value == eAutoGuideOff) {
        m_endOfRow.OnDisengage();
        m_bEngageRequestPending = false;
        // Read before StopTiming, which clears the flag. An off while nothing was being timed has
        // no new time to write.
        const bool wasTiming = m_bTiming;
        StopTiming();
        // The event's engaged time goes into the open visit's record now,
        // so that a power cut keeps it.
        if (wasTiming)
            KeepEngagedTime(true);
        // A report the controller made before it heard the disengage must
        // not engage it again: the grace holds after an off too.
        m_autoguideChangeMs = NowMs();
        m_bAutoguideChangeSeen = true;
    } else {
        return;
    }
    if (m_bCoverageLogControl) {
        if (CSystemPlugin* system = dynamic_cast<CSystemPlugin*>(SystemPlugin()))
            system->SetLogging(logging, 1u << kLoggingLockBit);
    }
}

// Engaged is tested first, whatever the reasons say. Ready counts as able to engage only when the
// low 16 bits of the reason word are 0: 0x00010000 still gives NOT_ENGAGED, 0x0004 gives
// CANNOT_ENGAGE. Every other system state is CANNOT_ENGAGE.
int CSteerlinePlugin::StatusToEngageState(const SSX_StatusInfo& status)
{
    if (status.m_StatusWord1 == kSystemEngaged)
        return CEngageButton::ENGAGED;
    if (status.m_StatusWord1 == kSystemReady && (status.m_NoAutoReason & 0xFFFF) == 0)
        return CEngageButton::NOT_ENGAGED;
    return CEngageButton::CANNOT_ENGAGE;
}

// Handles notices of the plugin's own controller; those of the other purpose are dropped. The
// casts are unchecked and rest on the sub-type alone, so a publisher must send each sub-type with
// the message struct read here.
void CSteerlinePlugin::OnSteerlineEvent(SThreadedMessagePtr message)
{
    if (!message || message->m_Type != kSteeringNoticeMessage)
        return;
    const SSteeringInfoBase* info = static_cast<const SSteeringInfoBase*>(message.get());
    if (info->m_SubType == eSX_NudgeTotal) {
        const SSingleIntAndDoubleMessage* nudge = static_cast<const SSingleIntAndDoubleMessage*>(info);
        if (nudge->m_Source == m_nPurpose) {
            CProgramLog::Log(eLogDebug, "Steerline Plugin Nudge Total Vehicle   %4.3f", nudge->m_dValue);
            SetControlPanelNudgeTotal(nudge->m_dValue);
        }
        return;
    }
    if (info->m_Source != m_nPurpose)
        return;
    switch (info->m_SubType) {
    case eSX_StatusInfo:
    case eSX_StatusInfoChanged: {
        const SSX_StatusInfoMessage* statusMessage = static_cast<const SSX_StatusInfoMessage*>(info);
        if (!statusMessage->m_pRecord)
            return;
        const SSX_StatusInfo& status = *statusMessage->m_pRecord;
        const int state = StatusToEngageState(status);
        // The map shows the controller's state at once. The button below waits, because it also
        // shows what the driver has just asked for.
        ShowEngageIndicator(state);
        // Reports that arrive shortly after an on or an off, or while a request is still on its
        // way, may describe the state before it. Acting on them would undo the driver's press: a
        // late ready report after an engage would publish an off.
        if (m_pEngageButton && EngagedClockElapsedMs() > kEngageGraceMs && SinceAutoguideChangeMs() > kEngageGraceMs &&
            !m_bEngageRequestPending) {
            const int shown = m_pEngageButton->GetVehicleState();
            if (state != CEngageButton::ENGAGED && shown == CEngageButton::ENGAGED) {
                CProgramLog::Log(eLogDetail, "Sending Autoguide off because vehicle dis-engaged.");
                PublishCoreUI(eAutoGuideOff);
            } else if (state == CEngageButton::ENGAGED && shown == CEngageButton::NOT_ENGAGED) {
                CProgramLog::Log(eLogDetail, "Sending Autoguide on because vehicle auto-engaged.");
                PublishCoreUI(eAutoGuideOn);
            }
            // The button takes the reported state directly, without waiting for the request
            // published above to come back. The pending flag then keeps further reports away until
            // it does.
            m_pEngageButton->SetVehicleState(state);
        }
        // Both status words at 0 clear the receiver display, so that it does not go on showing old
        // values.
        if (status.m_StatusWord0 == 0 && status.m_StatusWord1 == 0 && m_pGPSStatusPanel)
            m_pGPSStatusPanel->Reset();
        SetInfoItem(eEngagedTime, EngagedTimeText());
        KeepEngagedTime(false);
        return;
    }
    case eSX_EngageAck: {
        const SSX_EngageAckMessage* ack = static_cast<const SSX_EngageAckMessage*>(info);
        if (ack->m_nEngaged == 0 && m_pEngageButton && m_pEngageButton->GetVehicleState() != CEngageButton::NOT_ENGAGED) {
            // Only a button showing engaged turns grey. One showing CANNOT_ENGAGE keeps that
            // state, as a refused engage is no sign that engaging has become possible, but the off
            // is published for it too.
            if (m_pEngageButton->GetVehicleState() == CEngageButton::ENGAGED)
                m_pEngageButton->SetVehicleState(CEngageButton::NOT_ENGAGED);
            CProgramLog::Log(eLogDetail, "Sending Autoguide off because engage failed.");
            PublishCoreUI(eAutoGuideOff);
        }
        return;
    }
    case eSX_LinkLost:
        // The controller fell silent: it no longer steers on the display's
        // request, so the button stops showing engaged (grey) and the
        // engage is withdrawn.
        if (m_pEngageButton && m_pEngageButton->GetVehicleState() == CEngageButton::ENGAGED) {
            CProgramLog::Log(eLogDetail, "Sending Autoguide off because the controller link was lost.");
            m_pEngageButton->SetVehicleState(CEngageButton::NOT_ENGAGED);
            PublishCoreUI(eAutoGuideOff);
        }
        ShowEngageIndicator(CEngageButton::NOT_ENGAGED);
        return;
    case eSX_PlatformConfigurationInfo: {
        if (g_pPreferences == nullptr)
            return;
        // The name comes from the preference and not from the message, so it must be stored there
        // before this notice is handled. An unchanged name is not set again.
        const QString model = QString::fromStdString(g_pPreferences->m_steerlineControllerVehicleModel.Get());
        CInfoItem* item = Item(eVehicleModel);
        if (item && item->GetValue() != model)
            item->SetValue(model);
        return;
    }
    default:
        return;
    }
}

// ---- other events ------------------------------------------------------------

void CSteerlinePlugin::OnOperationEvent(const SOperationEvent& event)
{
    if (event.m_nEvent == kPatternGenerated) {
        m_endOfRow.SetEnabled(g_pPreferences != nullptr && EndOfRowPattern(g_pPreferences->m_pattern.Get()));
        // A new pattern makes the button unavailable and restarts the wait; OnGuidanceData enables
        // it again once guidance has run long enough.
        if (m_pEngageButton)
            m_pEngageButton->SetAvailable(false);
        m_availabilityStartMs = NowMs();
        m_bEngageEnabledOnce = false;
    } else if (event.m_nEvent == kVehicleAggressivenessChanged && m_nPurpose == 1) {
        // Reads the preference back into the panel, so a change made outside the panel shows there
        // too. The panel's own clicks also come through here and find the value already stored.
        ReloadControlPanelAggressiveness();
    }
}

void CSteerlinePlugin::OnGPSEvent(const SGPSEvent& event)
{
    const int kind = event.GetType();
    if ((kind != kGPSConfigurationEvent && kind != kGPSConfigurationChangedEvent && kind != kGPSCorrectionEvent) ||
        !event.HasConfiguration())
        return;
    const SGPSConfigurationInfoMessage* message = event.GetConfigurationMessage<SGPSConfigurationInfoMessage>();
    if (message == nullptr || !message->m_pInfo)
        return;
    // Handled before the purpose test, so this event sets the captions whichever receiver it
    // names: Trim with RTK corrections, Nudge with any other type.
    if (kind == kGPSCorrectionEvent) {
        SetControlPanelTrimMode(message->m_pInfo->m_SelectedCorrectionType == eCorrectionRTK);
        return;
    }
    if (message->m_pInfo->m_Purpose != m_nPurpose)
        return;
    QString text;
    GetRadioIdText(message->m_pInfo->m_RTKNetworkID, m_nPurpose, text);
    SetInfoItem(eNetworkID, text);
}

void CSteerlinePlugin::OnSettingChange(int value)
{
    if (value == kLightbarSettingsChanged) {
        m_bArrowsNormal = g_pPreferences == nullptr || g_pPreferences->m_correctionMode.Get() == 0;
    } else if (value == kSteeringSettingsChanged) {
        UpdateCoverageLogControl(true);
        UpdateControlPanelNudgeControls();
    }
}

// Decides whether engaging switches coverage logging, and holds the logging lock while it does.
// One active plugin with its own logging control is enough to switch this off, whatever the
// preference says. The lock is released only after a settings change; when a field opens,
// fieldClosing has already cleared it.
void CSteerlinePlugin::UpdateCoverageLogControl(bool fromSettingChange)
{
    const bool otherControl = m_pPluginManager != nullptr &&
                              (m_pPluginManager->isPluginActive(kCanBoomPlugin) ||
                               m_pPluginManager->isPluginActive(kMultiApplicationPlugin) ||
                               m_pPluginManager->isPluginActive(kSerialRateControlPlugin));
    m_bCoverageLogControl = !otherControl && g_pPreferences != nullptr && g_pPreferences->m_controlCoverageLog.Get();
    CSystemPlugin* system = dynamic_cast<CSystemPlugin*>(SystemPlugin());
    if (system == nullptr)
        return;
    if (m_bCoverageLogControl)
        system->SetLoggingLock(kLoggingLockBit);
    else if (fromSettingChange)
        system->ClearLoggingLock(kLoggingLockBit);
}

// ---- the field ------------------------------------------------------------------

void CSteerlinePlugin::fieldOpened()
{
    m_bArrowsNormal = g_pPreferences == nullptr || g_pPreferences->m_correctionMode.Get() == 0;
    SetControlPanelTrimMode(SelectedCorrectionType() == eCorrectionRTK);
    ResetEndOfRowWarning();
    m_dEngagedSeconds = 0.0;
    m_bTiming = false;
    if (m_pField != nullptr) {
        // An engaged time stored in the field's record is carried on, so a field opened again goes
        // on counting. A missing or negative value starts at 0.
        const double stored = m_pField->GetEventRecord().m_EngageTime;
        if (IsAvailable(stored) && stored > 0.0)
            m_dEngagedSeconds = stored;
    }
    // The loaded time is already in the record, so the next periodic write is due
    // kEngagedKeepSeconds after it. With 0 here a long stored time would be written again at the
    // first status report.
    m_dEngagedKeptSeconds = m_dEngagedSeconds;
    UpdateCoverageLogControl(false);
}

void CSteerlinePlugin::fieldClosing()
{
    if (m_pEngageButton)
        m_pEngageButton->SetVehicleState(CEngageButton::CANNOT_ENGAGE);
    // The order matters: the running stretch first joins the total, the total goes into the
    // record, and only then is it cleared for the next field.
    StopTiming();
    if (m_nPurpose == 1 && m_pField != nullptr)
        m_pField->GetEventRecord().m_EngageTime = m_dEngagedSeconds;
    if (CSystemPlugin* system = dynamic_cast<CSystemPlugin*>(SystemPlugin()))
        system->ClearLoggingLock(kLoggingLockBit);
    m_dEngagedSeconds = 0.0;
    m_bTiming = false;
}

// ---- information items -------------------------------------------------------------

void CSteerlinePlugin::CreateInfoItems(const QString& prefix)
{
    if (m_infoItems.Count() > 0)
        return; // made once, for the plugin's life
    // An item's position in the list is its enum value, so a name must stand at the place of its
    // value. Heading has to stay last: the list for other purposes than 1 ends just before it.
    static const char* const kNames[eInfoItemCount] = {
        QT_TRANSLATE_NOOP("CSteerlinePlugin", "Altitude"),       QT_TRANSLATE_NOOP("CSteerlinePlugin", "CMR Percent"),
        QT_TRANSLATE_NOOP("CSteerlinePlugin", "Correction Age"), QT_TRANSLATE_NOOP("CSteerlinePlugin", "Correction Type"),
        QT_TRANSLATE_NOOP("CSteerlinePlugin", "East"),           QT_TRANSLATE_NOOP("CSteerlinePlugin", "GPS Status"),
        QT_TRANSLATE_NOOP("CSteerlinePlugin", "HDOP"),           QT_TRANSLATE_NOOP("CSteerlinePlugin", "H Error"),
        QT_TRANSLATE_NOOP("CSteerlinePlugin", "Latitude"),       QT_TRANSLATE_NOOP("CSteerlinePlugin", "Longitude"),
        QT_TRANSLATE_NOOP("CSteerlinePlugin", "Network ID"),     QT_TRANSLATE_NOOP("CSteerlinePlugin", "North"),
        QT_TRANSLATE_NOOP("CSteerlinePlugin", "Satellites"),     QT_TRANSLATE_NOOP("CSteerlinePlugin", "Speed"),
        QT_TRANSLATE_NOOP("CSteerlinePlugin", "Up"),             QT_TRANSLATE_NOOP("CSteerlinePlugin", "Offline Dist"),
        QT_TRANSLATE_NOOP("CSteerlinePlugin", "Nudge/Trim"),     QT_TRANSLATE_NOOP("CSteerlinePlugin", "Vehicle Model"),
        QT_TRANSLATE_NOOP("CSteerlinePlugin", "Engaged Time"),   QT_TRANSLATE_NOOP("CSteerlinePlugin", "Steering Angle"),
        QT_TRANSLATE_NOOP("CSteerlinePlugin", "Heading"),
    };
    const int count = m_nPurpose == 1 ? eInfoItemCount : eHeading;
    for (int i = 0; i < count; ++i)
        m_infoItems.Append(new CInfoItem(prefix + Tr(kNames[i])));
}

CInfoItem* CSteerlinePlugin::Item(int index) const
{
    return m_infoItems.GetItem(index);
}

// Lets the refresh code skip the formatting for items that are not on the screen.
bool CSteerlinePlugin::ItemVisible(int index) const
{
    CInfoItem* item = Item(index);
    return item != nullptr && item->IsVisible();
}

void CSteerlinePlugin::SetInfoItem(int index, const QString& text)
{
    if (CInfoItem* item = Item(index))
        item->SetValue(text);
}

void CSteerlinePlugin::SetInfoQuantity(int index, double value, CInfoItem::QuantityWriter write, int detail)
{
    if (CInfoItem* item = Item(index))
        item->SetQuantity(value, write, detail);
}

// Formats one fix into the visible items. Each value has its own test for being missing and then
// shows n/a, so one absent value does not blank the others. Values handed over with a quantity
// writer are not turned into text here.
void CSteerlinePlugin::RefreshGPSItems(const SGPSData& gps)
{
    // The system's converter: the texts follow the display units as the
    // driver switches them.
    const CUnitsTranslation formatter;
    // A null position makes altitude, the local coordinates, latitude and longitude all show n/a,
    // as they are derived from it.
    const bool geodetic = !gps.m_Position.IsNull();
    if (ItemVisible(eAltitude)) {
        if (geodetic)
            SetInfoQuantity(eAltitude, gps.m_Position.GetLLA().altitude, &QuantityWriters::Length);
        else
            SetInfoItem(eAltitude, NotAvailableText());
    }
    if (ItemVisible(eCMRPercent))
        SetInfoItem(eCMRPercent, gps.m_Percentage != kNoPercentage
                                     ? formatter.FormatValue(gps.m_Percentage, kKindPercent, 0)
                                     : NotAvailableText());
    if (ItemVisible(eCorrectionAge))
        SetInfoItem(eCorrectionAge, IsAvailable(gps.m_CorrectionAge) && gps.m_CorrectionAge >= 0.0
                                        ? formatter.FormatValue(gps.m_CorrectionAge, kKindSeconds, 1)
                                        : NotAvailableText());
    if (ItemVisible(eCorrectionType)) {
        // Filled beforehand, so that n/a remains if the lookup leaves the text alone.
        QString text = NotAvailableText();
        m_gpsTexts.GetCorrectionSourceText(gps.m_GPSQuality, text);
        SetInfoItem(eCorrectionType, text);
    }
    if (ItemVisible(eEast) || ItemVisible(eNorth) || ItemVisible(eUp)) {
        const ENUPoint enu = gps.m_Position.GetENU();
        const double values[3] = {enu.east, enu.north, enu.up};
        const int items[3] = {eEast, eNorth, eUp};
        for (int i = 0; i < 3; ++i) {
            if (!ItemVisible(items[i]))
                continue;
            // A local coordinate of 100000 or more in either direction shows as n/a instead of as
            // a distance.
            if (geodetic && std::fabs(values[i]) < kLargestCoordinate)
                SetInfoQuantity(items[i], values[i], &QuantityWriters::Length);
            else
                SetInfoItem(items[i], NotAvailableText());
        }
    }
    if (ItemVisible(eGPSStatus)) {
        QString text = NotAvailableText();
        m_gpsTexts.GetSolutionText(gps.m_GPSQuality, text);
        SetInfoItem(eGPSStatus, text);
    }
    if (ItemVisible(eHDOP))
        SetInfoItem(eHDOP, QString::asprintf("%.1f", static_cast<double>(gps.m_HDOP)));
    // The purpose is tested first because the implement's list has no item at this index. The fix
    // holds radians: 1.5708 shows as 90 degrees.
    if (m_nPurpose == 1 && ItemVisible(eHeading))
        SetInfoItem(eHeading, IsAvailable(gps.m_Heading)
                                  ? formatter.FormatValue(gps.m_Heading * kRadiansToDegrees, kKindDegrees, 2)
                                  : NotAvailableText());
    if (ItemVisible(eHError))
        SetInfoQuantity(eHError, gps.m_HorizontalError, &QuantityWriters::Length);
    if (ItemVisible(eLatitude) || ItemVisible(eLongitude)) {
        QString latitude = NotAvailableText();
        QString longitude = NotAvailableText();
        if (geodetic) {
            QString text = QString::fromUtf8(gps.m_Position.ToDMSString().c_str());
            text.remove("DMS: ");
            text.replace(QString::fromUtf8("\u00B0 "), QString::fromUtf8("\u00B0"));
            // The text holds latitude, longitude and a further part, separated by a comma and a
            // space. For "A, B, C" the separators are at 1 and 4, so the latitude is "A" and the
            // longitude the 4 - 1 - 2 = 1 character from position 3. With a single separator the
            // longitude stays n/a, with none both do.
            const int first = text.indexOf(", ");
            const int last = text.lastIndexOf(", ");
            if (first >= 0) {
                latitude = text.left(first);
                if (last > first)
                    longitude = text.mid(first + 2, last - first - 2);
            }
        }
        SetInfoItem(eLatitude, latitude);
        SetInfoItem(eLongitude, longitude);
    }
    if (ItemVisible(eSatellites))
        SetInfoItem(eSatellites, CUnitsTranslation::FormatInt(gps.m_NumSatellites));
    if (ItemVisible(eSpeed)) {
        if (IsAvailable(gps.m_Speed))
            SetInfoQuantity(eSpeed, gps.m_Speed, &QuantityWriters::Speed);
        else
            SetInfoItem(eSpeed, NotAvailableText());
    }
}

// Runs for every guidance message, so the costly receiver items are refreshed on each fifth one
// only, and only from a fix whose source is this controller. Steering angle, offline distance and
// nudge total follow every message.
void CSteerlinePlugin::OnGuidanceData(const SNavDataMessage* navData)
{
    if (navData == nullptr)
        return;
    const CUnitsTranslation formatter;
    ++m_nGuidanceMessages;
    const bool implement = m_nPurpose == 4;
    const SGPSData* gps = implement ? navData->m_pImplementGPSData.get() : navData->m_pVehicleGPSData.get();
    const float angle = implement ? navData->m_ImplementSteeringAngle : navData->m_SteeringAngle;
    // The vehicle's plugin watches for the end of the row with the vehicle's
    // fix and the swath guidance follows.
    if (m_nPurpose == 1 && navData->m_pVehicleGPSData)
        m_endOfRow.Update(*navData->m_pVehicleGPSData, navData->m_CurrentSwathNumber);
    if (gps != nullptr && gps->m_DataSource == m_nPurpose && m_nGuidanceMessages % kGPSItemPeriod == 0)
        RefreshGPSItems(*gps);
    if (ItemVisible(eSteeringAngle))
        SetInfoItem(eSteeringAngle, angle != kNoSteeringAngle
                                        ? formatter.FormatValue(angle, kKindDegrees, 1)
                                        : NotAvailableText());
    if (navData->m_pNavParam) {
        if (ItemVisible(eOfflineDist)) {
            const double x = implement ? navData->m_ImplementCrossTrackError : navData->m_CrossTrackError;
            if (IsAvailable(x) && std::fabs(x) < kLargestCrossTrack) {
                // The distance is shown without its sign, and the arrow carries the side. With
                // normal arrows -0.12 shows 0.12 with '<', in the other correction mode with '>'.
                // Up to 0.0009 either way no arrow is shown, so it does not flicker on the line.
                char arrow = 0;
                if (std::fabs(x) > kSmallestCrossTrack)
                    arrow = m_bArrowsNormal ? (x < 0 ? '<' : '>') : (x < 0 ? '>' : '<');
                SetInfoQuantity(eOfflineDist, std::fabs(x), &QuantityWriters::ArrowDistance, arrow);
            } else {
                SetInfoItem(eOfflineDist, NotAvailableText());
            }
        }
        // Happens once per start or generated pattern, at the first message with navigation
        // parameters after the delay. Without the flag each later message would make the button
        // available again.
        if (!m_bEngageEnabledOnce && NowMs() - m_availabilityStartMs > kAvailabilityDelayMs && m_pEngageButton) {
            m_pEngageButton->SetAvailable(true);
            m_bEngageEnabledOnce = true;
        }
    }
    // With coverage logging tied to engaging, logging that is found running while the button shows
    // not engaged is stopped at the next guidance message.
    if (m_bCoverageLogControl && m_pEngageButton &&
        m_pEngageButton->GetVehicleState() == CEngageButton::NOT_ENGAGED) {
        CSystemPlugin* system = dynamic_cast<CSystemPlugin*>(SystemPlugin());
        if (system != nullptr && system->IsLogging())
            system->SetLogging(false);
    }
    SetInfoQuantity(eNudgeTrim, ControlPanelNudgeTotal(), &QuantityWriters::ArrowDistance);
}

// ---- the control panel and the map's engage indicator -------------------------------

void CSteerlinePlugin::CreateControlPanel()
{
    // The panel outlives a stop, so a restart must not replace it: the nudge total it holds is the
    // plugin's only copy, read back by ControlPanelNudgeTotal.
    if (m_pControlPanel)
        return;
    m_pControlPanel = new CSteerlineControlPanel(nullptr, m_nPurpose == 1);
}

void CSteerlinePlugin::SetControlPanelNudgeTotal(double metres)
{
    if (m_pControlPanel)
        m_pControlPanel->SetNudgeTotal(metres);
}

double CSteerlinePlugin::ControlPanelNudgeTotal() const
{
    return m_pControlPanel ? m_pControlPanel->GetNudgeTotal() : 0.0;
}

void CSteerlinePlugin::SetControlPanelTrimMode(bool trim)
{
    if (m_pControlPanel)
        m_pControlPanel->SetTrimMode(trim);
}

void CSteerlinePlugin::ReloadControlPanelAggressiveness()
{
    if (m_pControlPanel)
        m_pControlPanel->ReloadAggressiveness();
}

void CSteerlinePlugin::UpdateControlPanelNudgeControls()
{
    if (m_pControlPanel)
        m_pControlPanel->UpdateNudgeControls();
}

void CSteerlinePlugin::ShowEngageIndicator(int state)
{
    if (m_pRunScreen == nullptr)
        return;
    if (CMapView3D* view = m_pRunScreen->GetMapView3D())
        view->SetSteeringState(state);
}

// ---- forms -------------------------------------------------------------------------

void CSteerlinePlugin::runSetup(bool noFieldOpen, int page)
{
    // Page 1 is the receiver's form and does nothing without a receiver node; page 0 is the
    // controller's own setup.
    if (page == 1) {
        // The controller's GPS receiver: its NMEA output is set here too.
        SReceiverSettingsFormRequest request;
        request.m_pGPSNode = m_pGPSNode;
        request.m_Purpose = m_nPurpose;
        request.m_CaptionKind = type() == kImplementSteeringPlugin ? 3 : 2;
        request.m_bNmeaOutputButton = true;
        if (m_pGPSNode)
            ReceiverFormServices::RunReceiverSettings(request);
        return;
    }
    if (page != 0 || m_pConfiguration == nullptr)
        return;
    // The form edits the configuration node itself, so the port is compared before and after it,
    // whatever result the form ends with. Only a real change asks for a restart and is published;
    // choosing the same port again does neither.
    const int before = m_pConfiguration->getInt("port", 0);
    const std::string model = g_pPreferences ? g_pPreferences->m_steerlineControllerVehicleModel.Get() : std::string();
    // The port is changed only while no field is open.
    CVehicleSetup form(CRootWindow::Instance());
    form.SetConfig(m_pConfiguration);
    form.EnablePortSettings(noFieldOpen);
    form.setSelectedVehicleModelString(QString::fromStdString(model));
    form.SetController(m_nPurpose);
    form.exec();
    if (m_pConfiguration->getInt("port", 0) != before) {
        m_bRestartNeeded = true;
        if (m_pGUISubscriber != nullptr)
            m_pGUISubscriber->Publish(std::make_shared<SThreadedMessage>(kSettingChangeMessage, kPortChanged));
    }
}

void CSteerlinePlugin::runCalibration(int page)
{
    if (page != 0)
        return;
    // Runs modally, so control returns here when the driver closes the form.
    CSteerlineCalibrationDialog::Run(m_pRunScreen, m_nPurpose);
}

void CSteerlinePlugin::runDiagnostics(int page)
{
    if (page == 0) {
        // The vehicle diagnostics get the engage button itself, while the receiver status on page
        // 1 gets the manager, which is null before a start and after a stop.
        CVehicleDiagnosticsDialog::Run(m_pRunScreen, m_nPurpose, m_pEngageButton.data());
    } else if (page == 1) {
        SGPSStatusFormRequest request;
        request.m_CaptionPrefix = m_name;
        request.m_pController = m_pManager;
        request.m_PositionSource = m_nPurpose;
        ReceiverFormServices::RunGPSStatus(request);
    }
}
