/*
 * Runs one serial rate controller for the run screen: it makes the driver, sends it a target rate
 * as guidance records arrive, and brings its readings, section states and logging switch back to
 * the display. start() builds the panel, the bar and the driver; fieldOpened() then sets
 * m_running, without which guidance records and timer ticks do nothing. From there OnGuidanceData
 * sends rates out, onUpdateTimeout polls the driver's values, and event() passes section states to
 * m_layer and the bar. m_pDriver is only borrowed, and null means that no controller runs, so the
 * methods test it before use.
 */
#include "plugins/VRControl/LegacyVRPlugin.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Map/SectionStatusBar.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Guidance/GPSData.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/System/SystemPlugin.h"
#include "plugins/PluginManager/AbstractController.h"
#include "plugins/VRControl/LegacyRateDriver.h"
#include "core/Operations/SectionStatusEvent.h"
#include "plugins/VRControl/SelectVRController.h"
#include "plugins/VRControl/VRLegacyControlPanel.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {

// Stands for "no rate". It is a finite double, so isfinite alone would let it through; IsSet also
// needs its bound of 1e38.
const double kNullRate = 1e308;
// The run-screen items' decimals.
const int kRateDecimals = 2;
// The boom-section bar on its bottom-tab page.
const int kBarX = 12;
const int kBarY = 36;
const int kBarWidth = 320;
const int kBarHeight = 24;

bool IsSet(double value)
{
    // False for NaN, for infinities and for the 1e308 marker; 0 and negative values count as set.
    return std::isfinite(value) && std::fabs(value) < 1e38;
}

QString Tr(const char* text)
{
    // Names the translation context outright, since a free function has no class to take it from.
    return QCoreApplication::translate("CLegacyVRPlugin", text);
}

// The rate items' writer (CInfoItem::QuantityWriter): the value of its unit
// kind (detail) in the display units.
void WriteValue(CTextBuilder& out, double value, int kind, const void*)
{
    out.Append(CUnitsTranslation().FormatValue(value, kind, kRateDecimals));
}

} // namespace

CLegacyVRPlugin::CLegacyVRPlugin()
    : CPlugin("Serial Rate Control", kPluginType, Pictures::Load(QStringLiteral("legacy_vr_icon.png"))),
      m_lastRate(kNullRate)
{
    m_pUpdateTimer = new QTimer(this);
    // One shot per start: onUpdateTimeout starts the timer again at its end, so a refresh that
    // returns early also ends the cycle.
    m_pUpdateTimer->setSingleShot(true);
    connect(m_pUpdateTimer, &QTimer::timeout, this, &CLegacyVRPlugin::onUpdateTimeout);
    m_layer.SetMaterialType(kMaterialLiquid);
    // The order of these four is fixed: onUpdateTimeout fills them by index, 0 target, 1 applied,
    // 2 volume, 3 flow.
    m_infoItems.Add(new CInfoItem(Tr("Target Rate")));
    m_infoItems.Add(new CInfoItem(Tr("Applied Rate")));
    m_infoItems.Add(new CInfoItem(Tr("Total Vol Applied")));
    m_infoItems.Add(new CInfoItem(Tr("Current Flow")));
}

// Takes the layer's address back from the System plugin and the logging thread while m_layer still
// exists; either could otherwise be left with a pointer into a destroyed plugin.
CLegacyVRPlugin::~CLegacyVRPlugin()
{
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        system->RemoveProductLayout(&m_layer);
    if (CCoverageLoggingThread* thread = CCoverageLoggingThread::GetInstance())
        thread->ForgetSource(&m_layer);
    // The QPointers read null if Qt has already deleted the widgets along with a parent, and
    // deleting null does nothing.
    delete m_pPanel.data();
    delete m_pSectionBarPage.data(); // the bar with it
    // The driver is the controller manager's.
}

QStringList CLegacyVRPlugin::GetDriverNames()
{
    return {QLatin1String(kFlexAir), QLatin1String(kRaven),   QLatin1String(kRawson),
            QLatin1String(kNewLeader), QLatin1String(kMidTech), QLatin1String(kDickeyJohn)};
}

// Only the first character of the channel name counts, in either case, and an empty name gives a
// null character that matches no branch. An unmatched key falls back to channel 0, as do the
// drivers without a branch here.
int CLegacyVRPlugin::ChannelIndexFor(const QString& name, const QString& activeChannelName)
{
    const QChar key = activeChannelName.isEmpty() ? QChar() : activeChannelName.at(0).toLower();
    // "Left" and "l" both give 1, "Center" gives 2, "s" gives 3.
    if (name == QLatin1String(kFlexAir)) {
        if (key == QLatin1Char('l'))
            return 1;
        if (key == QLatin1Char('c'))
            return 2;
        if (key == QLatin1Char('s'))
            return 3;
        return 0;
    }
    if (name == QLatin1String(kRaven)) {
        // The channel number as typed, 1-based; no digit gives channel 0.
        return key.isDigit() && key.digitValue() >= 1 ? key.digitValue() - 1 : 0;
    }
    // Digits start at channel 2, as 0 is the fallback and 1 belongs to 'l': "1" gives 2 and "6"
    // gives 7.
    if (name == QLatin1String(kMidTech)) {
        if (key == QLatin1Char('l'))
            return 1;
        if (key >= QLatin1Char('1') && key <= QLatin1Char('6'))
            return key.digitValue() + 1;
        return 0;
    }
    // Here the digit is 1-based: "2" gives 1 and "4" gives 3, while "1" reaches 0 through the
    // fallback.
    if (name == QLatin1String(kDickeyJohn)) {
        if (key == QLatin1Char('2'))
            return 1;
        if (key == QLatin1Char('3'))
            return 2;
        if (key == QLatin1Char('4'))
            return 3;
        return 0;
    }
    return 0;
}

// Sets the plugin's own state first and asks for the driver last, so the layer's material and the
// channel index are already changed when the port turns out to be taken. A null return always
// leaves m_isDickeyJohn false; code that reads the flag can count on a driver having been made.
ILegacyRateDriver* CLegacyVRPlugin::CreateDriver(const QString& name)
{
    SRateControllerRequest request;
    request.m_Driver = name.toLatin1().toStdString();
    request.m_Port = m_pConfiguration ? m_pConfiguration->getInt("port", kDefaultPort) : kDefaultPort;
    m_isDickeyJohn = false;
    int material = kMaterialNone;
    // The list that is offered for selection also decides which stored names are accepted; an
    // unknown one is logged and the port is never asked for.
    if (!GetDriverNames().contains(name)) {
        CProgramLog::Log(eLogWarning, "Serial Rate Control: no driver named \"%s\"", name.toLatin1().constData());
        m_layer.SetMaterialType(material);
        return nullptr;
    }
    m_channelIndex = ChannelIndexFor(name, g_pPreferences->m_activeChannelName.ToQString());
    // Only this driver has an application type, which picks both the layer's material and the
    // units of the shown rates. The others keep kMaterialNone, which replaces the liquid set in
    // the constructor.
    if (name == QLatin1String(kDickeyJohn)) {
        m_isDickeyJohn = true;
        m_applicationType = g_pPreferences->m_vrDickeyJohnApplicationType.Get();
        switch (m_applicationType) {
        case 0: material = kMaterialLiquid; break;
        case 1: material = kMaterialGranular; break;
        case 2: material = kMaterialAnhydrous; break;
        default: CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "valid application type"); break;
        }
    }
    m_layer.SetMaterialType(material);
    const SRateControllerResult result = PluginServices::MakeRateController(request);
    // A taken port is reported to the user, while a missing driver on a free port just returns
    // null below.
    if (!result.m_bPortAvailable) {
        portInUse(request.m_Port);
        m_isDickeyJohn = false;
        return nullptr;
    }
    if (!result.m_pDriver)
        m_isDickeyJohn = false;
    return result.m_pDriver;
}

void CLegacyVRPlugin::RegisterListeners()
{
    // Once: the three are registered together and emptied together (at the
    // system's stop), so a start while they are still on the lists adds none.
    if (!m_pGUISubscriber || m_pGUISubscriber->HasGuidanceListener(this))
        return;
    // RegisterListeners asks about the guidance list alone, so that answer has to hold for all
    // three: add or remove them together.
    m_pGUISubscriber->AddGuidanceListener(this);
    m_pGUISubscriber->AddHardwareEventListener(this);
    m_pGUISubscriber->AddSettingChangeListener(this);
}

void CLegacyVRPlugin::start()
{
    RegisterListeners();
    // The widgets are made on the first start and kept over stop(), so a later start reuses them.
    // The bar is a child of its page and goes when the page is deleted.
    if (!m_pPanel) {
        m_pPanel = new CVRLegacyControlPanel(nullptr);
        m_pSectionBarPage = new QWidget(nullptr);
        m_pSectionBarPage->setObjectName(QStringLiteral("legacyVRSectionPage"));
        m_pSectionBar = new CSectionStatusBar(m_pSectionBarPage, "legacyVRSectionBar");
        m_pSectionBar->setGeometry(kBarX, kBarY, kBarWidth, kBarHeight);
    }
    if (m_pRunScreen)
        m_pRunScreen->AddSideTab(&m_icon, m_pPanel);

    // Stays null unless a driver is made below. The panel, the listeners and the layer are set up
    // either way.
    m_pDriver = nullptr;
    const QString name = g_pPreferences->m_auxController.ToQString();
    if (!name.isEmpty() && name != QLatin1String("None")) {
        if (ILegacyRateDriver* driver = CreateDriver(name)) {
            // The bar and the panel exist by now, as the block above makes them when the panel is
            // missing.
            m_pSectionBar->SetImplement(COperationsManager::CurrentImplement());
            m_pPanel->SetVRController(driver);
            PluginServices::AddController(driver->AsController());
            // AddController has just handed the driver over, so from here on this pointer must not
            // be deleted.
            m_pDriver = driver;
            driver->AsController()->SetEventReceiver(this);
            m_pUpdateTimer->start(kUpdateMs);
            if (g_pPreferences->m_boomSwitchingEnabled.Get() && m_pRunScreen)
                m_pRunScreen->AddBottomTab(&m_icon, m_pSectionBarPage);
        }
    }
    // The layer has the implement's rows from the start: the System plugin
    // gives them their saved materials as a field opens, before this
    // plugin's own field opening.
    ApplyImplementToLayer(COperationsManager::CurrentImplement());
    if (CSystemPlugin* system = CSystemPlugin::Instance()) {
        system->AddLayer(&m_layer);
        system->EnableThemeKind(kRateThemeKind, true);
    }
}

void CLegacyVRPlugin::stop()
{
    // The controller manager still owns the driver and deletes it when it stops.
    m_pDriver = nullptr;
    if (m_pPanel)
        m_pPanel->SetVRController(nullptr);
    m_isDickeyJohn = false;
    // Also drops a tick that is still pending.
    m_pUpdateTimer->stop();
    // A stopped plugin records no coverage layer of its own.
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        system->RemoveProductLayout(&m_layer);
}

void CLegacyVRPlugin::fieldOpened()
{
    m_running = true;
    // Forgets the last field's rate and send time, so the first usable record of this field sends
    // at once and an old rate is not repeated.
    m_sentOnce = false;
    m_lastRate = kNullRate;
    m_pUpdateTimer->start(kUpdateMs);
    // Without a driver the lock is not taken, and logging stays with the display.
    if (!m_pDriver)
        return;
    if (CSystemPlugin* system = CSystemPlugin::Instance()) {
        // A rate controller is connected: logging follows its switch.
        system->SetLoggingLock(kLoggingLockBit);
        // SetLoggingLock takes the bit's number, 2, but SetLogging takes a mask, 1 << 2 = 4.
        // Logging goes off here before the switch is read further down; in the other order this
        // call would undo a switch that is already on.
        system->SetLogging(false, 1u << kLoggingLockBit);
    }
    const CImplement* implement = COperationsManager::CurrentImplement();
    if (m_pDriver->IsSectionControlEnabled() && m_pRunScreen && m_pSectionBarPage) {
        m_pRunScreen->ShowBottomTab(&m_icon, m_pSectionBarPage);
        m_pSectionBar->show();
    }
    if (m_pSectionBar)
        m_pSectionBar->SetImplement(implement);
    ApplyImplementToLayer(implement);
    m_layer.SetTargetRate(g_pPreferences->m_defaultRate.Get());
    if (m_pPanel)
        m_pPanel->SetVRController(m_pDriver);
    ApplyApplicationType();
    // The switch reports its changes only: one already on before the field
    // opened turns logging on now, not at its next change.
    if (m_pDriver->HasLoggingSwitch() && m_pDriver->IsLoggingOn())
        SwitchLogging(true);
    if (!CCoverageLoggingThread::GetInstance())
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "0 != pThread");
}

void CLegacyVRPlugin::ApplyImplementToLayer(const CImplement* implement)
{
    // With no implement the layer keeps the sections and rows it had.
    if (!implement)
        return;
    const int sections = implement->getSectionCount();
    // The count comes before the widths, which are set by section index.
    m_layer.SetSectionCount(sections);
    m_layer.SetRowCount(implement->getRows());
    for (int i = 0; i < sections; ++i)
        m_layer.SetSectionWidth(i, implement->getSectionWidth(i));
}

void CLegacyVRPlugin::fieldClosing()
{
    // The timer is left alone: its next tick sees the flag, returns and does not start again.
    m_running = false;
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        system->ClearLoggingLock(kLoggingLockBit);
    if (m_pPanel)
        m_pPanel->ResetOffset();
}

void CLegacyVRPlugin::ApplyApplicationType()
{
    // The flag outlives no driver: CreateDriver clears it on failure and stop() clears it too.
    if (m_isDickeyJohn && m_pDriver)
        m_pDriver->ApplyApplicationType();
}

bool CLegacyVRPlugin::event(QEvent* event)
{
    // The event's number is the only check before the cast below, so kSectionStatusEvent must be
    // used for CSectionStatusEvent alone.
    if (event->type() != static_cast<QEvent::Type>(kSectionStatusEvent))
        return CPlugin::event(event);
    const auto* status = static_cast<const CSectionStatusEvent*>(event);
    // The layer gets the mask whether or not there is a bar to draw it.
    m_layer.SetSectionOnMask(status->GetOnMask());
    if (m_pSectionBar)
        m_pSectionBar->SetSectionStates(*status);
    return true;
}

// A rate found in the prescription goes out with each record. Otherwise the default rate, or the
// last one when a prescription is loaded but has none here, goes out at most every kRateRepeatMs:
// after a send at 1000 ms a record at 1500 is skipped and one at 1501 sends.
void CLegacyVRPlugin::OnGuidanceData(const SNavDataMessage* navData)
{
    if (!isActive() || !m_running || !m_pDriver || !navData || !navData->m_pVehicleGPSData)
        return;
    CPrescriptionStore* store = m_pField ? m_pField->GetPrescriptionStore() : nullptr;
    const bool loaded = store && store->IsImported();
    double rate = m_lastRate;
    bool found = false;
    if (loaded)
        found = store->GetPrescriptionRate(*navData->m_pVehicleGPSData, m_lastRate, rate);
    else
        rate = g_pPreferences->m_defaultRate.Get();
    const qint64 now = GuidanceNowMs();
    if (!found && m_sentOnce && now - m_lastSendMs <= kRateRepeatMs)
        return;
    // No rate yet (a prescription without a rate here and none before).
    if (!IsSet(rate))
        return;
    m_pDriver->SetChannelTarget(m_channelIndex, rate);
    // Kept for the next record, both as an argument of the prescription lookup and as the rate to
    // repeat where that finds none.
    m_lastRate = rate;
    m_lastSendMs = now;
    m_sentOnce = true;
}

QString CLegacyVRPlugin::FormatRate(double value) const
{
    CUnitsTranslation units;
    switch (m_applicationType) {
    case 0: return units.FormatValue(value, eVolumePerArea, kRateDecimals);
    case 1:
    case 2: return units.FormatValue(value, eMassPerArea, kRateDecimals);
    default:
        // The way onUpdateTimeout gets here: it calls FormatRate only for a type outside 0 to 2,
        // so the bad type is logged and the item is left blank.
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "valid application type");
        return QString();
    }
}

void CLegacyVRPlugin::onUpdateTimeout()
{
    // Returning here does not restart the timer; fieldOpened() does that for the next field.
    if (!isActive() || !m_running || !m_pDriver)
        return;
    // Same order as the items added in the constructor. Index 1, the applied rate, is used again
    // below for the layer.
    const double values[4] = {m_pDriver->GetTargetRate(), m_pDriver->GetAppliedRate(),
                              m_pDriver->GetVolumeApplied(), m_pDriver->GetFlowRate()};
    for (int i = 0; i < 4; ++i) {
        CInfoItem* item = m_infoItems.GetItem(i);
        const double value = values[i];
        if (!IsSet(value)) {
            item->SetValue(Tr("n/a"));
            continue;
        }
        // The rates by the application type, the volume and the flow.
        const int kind = i >= 2 ? (i == 2 ? eVolume : eVolumePerMinute)
                                : m_applicationType == 0 ? eVolumePerArea
                                : m_applicationType == 1 || m_applicationType == 2 ? eMassPerArea
                                : -1;
        // Without an application type the unit is not known, so the plain number is shown: 12.5
        // reads "12.50". Otherwise the item gets the number with its unit kind, which WriteValue
        // receives to format it.
        if (!m_isDickeyJohn)
            item->SetValue(QString::asprintf("%.2f", value));
        else if (kind < 0)
            item->SetValue(FormatRate(value));
        else
            item->SetQuantity(value, &WriteValue, kind);
    }
    // Keeps the "no value" marker out of the layer's samples.
    if (IsSet(values[1]))
        m_layer.AddAppliedRateSample(values[1]);
    if (m_pPanel)
        m_pPanel->UpdatePanel();
    m_pUpdateTimer->start(kUpdateMs);
}

// Builds one HTML table row. "Connecting to" also covers a chosen controller whose driver could
// not be made, for example because its port was taken.
QString CLegacyVRPlugin::statusRow()
{
    QString row = QStringLiteral("<tr><td><img src=\"legacy_vr_icon.png\"></td><td valign=\"center\">");
    const QString name = g_pPreferences->m_auxController.ToQString();
    if (m_pDriver && m_pDriver->IsConnected())
        row += name + QLatin1Char(' ') + Tr("Serial VRC");
    else if (!m_pDriver && (name.isEmpty() || name == QLatin1String("None")))
        // Nothing to connect to until a controller is chosen in the setup.
        row += Tr("Serial VRC") + QStringLiteral(": ") + Tr("no controller selected");
    else
        row += Tr("Connecting to") + QLatin1Char(' ') + name + QStringLiteral("...");
    return row + QStringLiteral("</td></tr>");
}

void CLegacyVRPlugin::SwitchLogging(bool on)
{
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        system->SetLogging(on, 1u << kLoggingLockBit);
    // The bar follows the switch even when there is no System plugin to log.
    if (m_pSectionBar)
        m_pSectionBar->SetActive(on);
}

void CLegacyVRPlugin::OnHardwareEvent(const SHardwareEvent& event)
{
    // Events 20 and 21 come from the controller's switch and change logging; 18 and 19 come from
    // the display's input and only raise the message.
    switch (event.m_nEvent) {
    case kSwitchLoggingOn: SwitchLogging(true); break;
    case kSwitchLoggingOff: SwitchLogging(false); break;
    case kRemoteLoggingOn:
    case kRemoteLoggingOff: {
        // The display's own logging input has no say while the controller's switch decides.
        SMessageBoxRequest request(2, Tr("Logging is controlled by an external switch on serial VR controller."),
                                   QString(), QString(), QString(), QString(), 0, 0);
        auto message = std::make_shared<SMessageBoxDataMessage>(request);
        if (m_pGUISubscriber)
            m_pGUISubscriber->Publish(message);
        else
            g_Dispatcher.Publish(message);
        break;
    }
    default: break;
    }
}

void CLegacyVRPlugin::OnSettingChange(int value)
{
    // Only the bar takes a changed implement here; the layer gets its sections and rows in start()
    // and fieldOpened().
    if (value == kUnitsChanged) {
        if (m_pPanel)
            m_pPanel->ReloadSettings();
        ApplyApplicationType();
    } else if (value == kPrescriptionSettingsChanged) {
        if (m_pField)
            m_pField->GetPrescriptionStore()->LoadRateSettings();
    } else if (value == kImplementChanged) {
        // The implement the bar drew may have been edited away.
        if (m_pSectionBar)
            m_pSectionBar->SetImplement(COperationsManager::CurrentImplement());
    }
}

void CLegacyVRPlugin::runSetup(bool noFieldOpen, int page)
{
    Q_UNUSED(noFieldOpen);
    Q_UNUSED(page);
    CSelectVRController form(nullptr, m_pConfiguration);
    // needsRestart() returns this answer. The running driver is not touched: the chosen name and
    // port are read again when start() makes a driver.
    m_setupAccepted = m_setupRunner ? m_setupRunner(&form) : form.exec() == QDialog::Accepted;
}
