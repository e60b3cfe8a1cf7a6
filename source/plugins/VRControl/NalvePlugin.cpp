/*
 * Ties one boom-controller driver to the run screen, coverage logging and the preferences. start()
 * gets the driver from an installed maker, gives it the implement and an event receiver, then adds
 * it to the controller manager; stop() only drops the pointer, because the manager deletes the
 * object. Guidance messages set the driver's target rate and refresh the run screen's items, while
 * driver events come back through event() and OnHardwareEvent() and drive the section bar, logging
 * and message boxes. Opening a field takes the logging lock, resets the totals and starts the link
 * timer; closing it releases the lock and saves the tank volume.
 */
#include "plugins/VRControl/NalvePlugin.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/NavDataMessage.h"
#include "plugins/PluginManager/AbstractController.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Pictures.h"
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
#include "core/Forms/ImplementCalibrationDialog.h"
#include "core/GUI/InfoItem.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/GUI/Map/SectionStatusBar.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QDialog>

#include <atomic>
#include <memory>

namespace {

// Null until the services above the plugins install them. Users load a pointer once into a local,
// so the null test and the call see the same value even if another thread stores in between.
std::atomic<CNalvePlugin::DriverMaker> g_maker{nullptr};
std::atomic<CNalvePlugin::SetupRunner> g_setupRunner{nullptr};
std::atomic<CNalvePlugin::DiagnosticsMaker> g_diagnosticsMaker{nullptr};

// Marks a reading that is absent. UpdateInfoItems() compares for exact equality, so a reading must
// be tested before any arithmetic is done on it.
constexpr double kNullValue = 1e308;
// Pixels relative to the section page, not to the run screen.
constexpr int kBarX = 12;
constexpr int kBarY = 36;
constexpr int kBarWidth = 320;
constexpr int kBarHeight = 24;
// With this valve type there is no rate control, so the visible items show "n/a" whatever the
// driver reads.
constexpr int kSectionOnlyValveType = 10;

// The run screen's items, in order, with the unit kind of each.
struct SItemKind {
    // The untranslated text: QT_TRANSLATE_NOOP only marks it for extraction, and Tr() looks it up
    // at run time in the same context.
    const char* name;
    int kind;
};
// The index is shared: the constructor appends the items in this order, and the switch in
// UpdateInfoItems() picks the reading by the same number. Moving a row means moving its case too.
// A table that is too short would still compile and leave a null name at its end.
constexpr SItemKind kItems[CNalvePlugin::kInfoItemCount] = {
    {QT_TRANSLATE_NOOP("CNalvePlugin", "Target Rate"), eVolumePerArea},
    {QT_TRANSLATE_NOOP("CNalvePlugin", "Applied Rate"), eVolumePerArea},
    {QT_TRANSLATE_NOOP("CNalvePlugin", "Total Vol Applied"), eVolume},
    {QT_TRANSLATE_NOOP("CNalvePlugin", "Current Flow"), eVolumePerMinute},
    {QT_TRANSLATE_NOOP("CNalvePlugin", "Tank Level"), eVolume},
    {QT_TRANSLATE_NOOP("CNalvePlugin", "Pressure"), ePressure},
    {QT_TRANSLATE_NOOP("CNalvePlugin", "Secondary Pressure"), ePressure},
    {QT_TRANSLATE_NOOP("CNalvePlugin", "Area to Empty"), eArea},
};

QString Tr(const char* text)
{
    return QCoreApplication::translate("CNalvePlugin", text);
}

// The items' writer (CInfoItem::QuantityWriter): the value of its unit kind
// (detail) in the display units.
void WriteValue(CTextBuilder& out, double value, int kind, const void*)
{
    out.Append(CUnitsTranslation().FormatValue(value, kind, CNalvePlugin::kItemDecimals));
}

} // namespace

void CNalvePlugin::SetDriverMaker(DriverMaker maker)
{
    g_maker.store(maker);
}

CNalvePlugin::CNalvePlugin() : CPlugin("Swiftarm", kType, Pictures::Load(QStringLiteral("nalve_icon.png")))
{
    // The items exist from here on, before any driver does, so their indexes stay the same through
    // starts and stops.
    for (const SItemKind& item : kItems)
        m_infoItems.Append(new CInfoItem(Tr(item.name)));
}

CNalvePlugin::~CNalvePlugin()
{
    // The bar goes before the page that is its parent: a deleted child leaves its parent's list,
    // whereas deleting the page first would take the bar along and make this a second delete. The
    // driver is not deleted here, as the controller manager owns it. Without a start the three
    // pointers are null and delete does nothing.
    delete m_sectionBar;
    delete m_sectionPage;
    delete m_controlPanel;
}

INalveDriver* CNalvePlugin::CreateController(const QString& name)
{
    // An exact, case-sensitive match. start() passes the same text, so the two must change
    // together.
    if (name != QLatin1String("Swiftarm (CAN VRC)"))
        return nullptr;
    DriverMaker maker = g_maker.load();
    if (!maker) {
        CProgramLog::Log(eLogWarning, "Swiftarm: no driver maker installed");
        return nullptr;
    }
    // A null from the maker is passed on as it is; start() then gives up.
    return maker(COperationsManager::CurrentImplement());
}

void CNalvePlugin::start()
{
    // The tabs' icon, when the pictures were not there at construction.
    if (m_icon.isNull())
        m_icon = Pictures::Load(QStringLiteral("nalve_icon.png"));
    // The controller manager owns a driver from the plugin's previous start
    // (and deletes it when it stops); a start makes a new one.
    INalveDriver* driver = CreateController(QStringLiteral("Swiftarm (CAN VRC)"));
    // Without a driver the start ends here, before listeners, pages or layers are touched.
    if (!driver)
        return;
    // Listeners once: a later start finds them registered.
    if (m_pGUISubscriber && !m_pGUISubscriber->HasGuidanceListener(this)) {
        // The three registrations are made together, so asking about the guidance listener answers
        // for all of them.
        m_pGUISubscriber->AddGuidanceListener(this);
        m_pGUISubscriber->AddSettingChangeListener(this);
        m_pGUISubscriber->AddHardwareEventListener(this);
    }
    // The panel, the page and the bar are made together, so the panel's pointer tells for all
    // three. That is why the bar can be used further down without a test.
    const bool firstStart = !m_controlPanel;
    if (firstStart) {
        m_controlPanel = new CVRNalveControlPanel(nullptr, nullptr);
        m_sectionPage = new QWidget(nullptr);
        m_sectionPage->setObjectName(QStringLiteral("nalveSectionPage"));
        m_sectionBar = new CSectionStatusBar(m_sectionPage, "nalveSectionBar");
        m_sectionBar->setGeometry(kBarX, kBarY, kBarWidth, kBarHeight);
    }
    CImplement* implement = COperationsManager::CurrentImplement();
    m_driver = driver;
    // The driver has its implement and its event receiver before AddController() hands it over, so
    // the manager never gets one that is half set up.
    m_driver->SetImplement(implement);
    CAbstractController* controller = m_driver->AsController();
    controller->SetEventReceiver(this);
    // The pages go on the run screen at every start: a stop of the system
    // takes them off, and the screen ignores a page it already holds.
    if (m_pRunScreen)
        m_pRunScreen->AddSideTab(&m_icon, m_controlPanel);
    // Without preferences the bottom tab is left out, as it is when boom switching is off.
    if (m_pRunScreen && g_pPreferences && g_pPreferences->m_boomSwitchingEnabled.Get())
        m_pRunScreen->AddBottomTab(&m_icon, m_sectionPage);
    PluginServices::AddController(controller);
    m_sectionBar->SetImplement(implement);
    m_controlPanel->SetVRController(m_driver);
    // Coverage records the boom's product layer, which the driver keeps.
    if (CSystemPlugin* system = CSystemPlugin::Instance()) {
        // stop() takes this same layout out again while the driver still exists.
        system->AddLayer(m_driver->GetSectionLayout());
        system->EnableThemeKind(kRateThemeKind, true);
    }
}

void CNalvePlugin::stop()
{
    // The controller manager deletes the driver when it stops: nothing may
    // point to its layer any more.
    if (m_driver) {
        if (CSystemPlugin* system = CSystemPlugin::Instance())
            system->RemoveProductLayout(m_driver->GetSectionLayout());
    }
    m_driver = nullptr;
    // This layer was found through the driver's layout, so it is dropped with the driver.
    // UpdateInfoItems() reads null as no loaded amount to add.
    m_coverageLayer = nullptr;
    // The panel outlives the driver and would otherwise keep a pointer to a deleted object.
    if (m_controlPanel)
        m_controlPanel->SetVRController(nullptr);
}

void CNalvePlugin::fieldOpened()
{
    if (!m_driver)
        CProgramLog::Log(eLogCheckFailed, "NalvePlugin: assertion \"0 != m_nalve\" failed");
    // Set together with the timer, even without a driver: LinkEstablished() needs both.
    m_fieldOpened = true;
    m_linkTimer.start();
    CSystemPlugin* system = CSystemPlugin::Instance();
    if (m_driver) {
        // Source 1 stands while a field is open and 0 after it closes. The calibration and
        // diagnostics forms switch to the external source only from 0, so they leave an open
        // field's source alone.
        m_driver->SetSpeedSource(1);
        if (system) {
            // Logging starts switched off under this plugin's lock. Bit 2 gives the mask 1 << 2 =
            // 4, the same one SwitchLogging() uses when the controller's switch turns logging on.
            system->SetLoggingLock(kLoggingLockBit);
            system->SetLogging(false, 1u << kLoggingLockBit);
        }
        // Testing the page is enough for the bar as well, since start() makes both.
        if (m_driver->IsSectionControlEnabled() && m_sectionPage) {
            if (m_pRunScreen)
                m_pRunScreen->ShowBottomTab(&m_icon, m_sectionPage);
            m_sectionBar->show();
        }
    }
    if (m_controlPanel)
        m_controlPanel->ResetDisplayState();
    if (m_sectionBar)
        m_sectionBar->SetImplement(COperationsManager::CurrentImplement());
    if (!m_driver)
        return;
    // Only the driver's own totals are reset. The amount held by the coverage layer is added
    // separately in UpdateInfoItems().
    m_driver->ResetTotals();
    // Cleared first, so the layer of the previous field is not kept when the system, the thread or
    // a matching layer is absent.
    m_coverageLayer = nullptr;
    if (system) {
        if (CCoverageLoggingThread* thread = CCoverageLoggingThread::GetInstance())
            m_coverageLayer = thread->FindLayerForSource(m_driver->GetSectionLayout());
    }
    // The controller reports its logging switch on a change only: one
    // already on before the field opened turns logging on now.
    if (m_driver->IsLoggingSwitchOn()) {
        // Has to come after the SetLogging(false) above, which would switch it off again.
        SwitchLogging(true);
        if (m_sectionBar)
            m_sectionBar->SetActive(true);
    }
}

void CNalvePlugin::fieldClosing()
{
    // Cleared first: from here on guidance data, item updates and the lost-link message are
    // ignored. The logging lock is released even without a driver, because the system holds it.
    m_fieldOpened = false;
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        system->ClearLoggingLock(kLoggingLockBit);
    if (!m_driver)
        return;
    // Source 0 is what the calibration and diagnostics forms take as "no field open".
    m_driver->SetSpeedSource(0);
    m_driver->SetSectionOnMask(0);
    if (g_pPreferences) {
        // Written only when it differs, so an unchanged volume causes no preference write.
        const double tank = m_driver->GetTankVolume();
        if (g_pPreferences->m_currentTankVolume.Get() != tank)
            g_pPreferences->m_currentTankVolume.Set(tank);
    }
}

QString CNalvePlugin::statusRow()
{
    QString row = QStringLiteral("<tr><td><img src=\"nalve_icon.png\"></td><td valign=\"center\">");
    // A missing driver and one that is not connected yet give the same "Connecting" row.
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
    // An empty string means the page is available. The driver is tested first, since only an
    // existing one can be asked for its connection.
    if (!m_driver)
        return Tr("Memory Error");
    return m_driver->IsDriverConnected() ? QString() : Tr("No Swiftarm comms.");
}

bool CNalvePlugin::hasSetup(int)
{
    // The page number plays no part: setup, calibration, diagnostics and isReady() all ask for a
    // connected driver.
    return m_driver && m_driver->IsDriverConnected();
}

bool CNalvePlugin::hasCalibration(int)
{
    return m_driver && m_driver->IsDriverConnected();
}

void CNalvePlugin::runCalibration(int)
{
    if (!isActive() || !m_driver)
        return;
    // The forms drive the controller themselves unless a field is open.
    if (m_driver->GetSpeedSource() == 0)
        m_driver->SetSpeedSource(kExternalSpeedSource);
    {
        // exec() runs its own event loop, so a field may open or the plugin may stop before it
        // returns. The block destroys the menu before the speed source is looked at again.
        ImplementCalibrationDialog menu(nullptr);
        menu.exec();
    }
    // A stop while the menu ran leaves no driver to hand back.
    if (m_driver && m_driver->GetSpeedSource() == kExternalSpeedSource) {
        // Reached only if the source is still the external one. A field opened meanwhile has set
        // it to 1, and that must stay.
        m_driver->SetSpeedSource(0);
        m_driver->SetSectionOnMask(0);
    }
}

bool CNalvePlugin::hasDiagnostics(int)
{
    return m_driver && m_driver->IsDriverConnected();
}

void CNalvePlugin::SetFormMakers(SetupRunner setup, DiagnosticsMaker diagnostics)
{
    g_setupRunner.store(setup);
    g_diagnosticsMaker.store(diagnostics);
}

void CNalvePlugin::runSetup(bool, int)
{
    SetupRunner runner = g_setupRunner.load();
    if (!m_driver)
        return;
    if (!runner) {
        CProgramLog::Log(eLogWarning, "Swiftarm: no setup form");
        return;
    }
    // Unlike runCalibration() and runDiagnostics(), no speed source is changed around this form.
    runner(m_driver);
}

void CNalvePlugin::runDiagnostics(int)
{
    DiagnosticsMaker maker = g_diagnosticsMaker.load();
    if (m_driver && maker) {
        CImplement* implement = COperationsManager::CurrentImplement();
        // The driver and the form get the same implement, so both work with the same sections.
        m_driver->SetImplement(implement);
        if (m_driver->GetSpeedSource() == 0)
            m_driver->SetSpeedSource(kExternalSpeedSource);
        // The maker may return null. exec() is then skipped, but the speed source is still handed
        // back below.
        std::unique_ptr<QDialog> form(maker(m_driver, implement, m_fieldOpened));
        // Lets event() pass section states to the form while exec() is running.
        m_testDialog = form.get();
        if (form)
            form->exec();
        // Cleared before the form is destroyed, so event() has no half-destroyed dialog to send
        // to.
        m_testDialog = nullptr;
        form.reset();
        // A stop while the form ran leaves no driver to hand back.
        if (m_driver && m_driver->GetSpeedSource() == kExternalSpeedSource) {
            m_driver->SetSpeedSource(0);
            m_driver->SetSectionOnMask(0);
        }
    } else if (m_driver) {
        CProgramLog::Log(eLogWarning, "Swiftarm: no diagnostics form");
    }
    // The link settles again before a lost link is reported.
    m_linkTimer.start();
}

bool CNalvePlugin::isReady()
{
    return m_driver && m_driver->IsDriverConnected();
}

bool CNalvePlugin::event(QEvent* event)
{
    const int type = static_cast<int>(event->type());
    if (type == CSectionStatusEvent::kEventType) {
        if (m_sectionBar)
            m_sectionBar->SetSectionStates(*static_cast<const CSectionStatusEvent*>(event));
        // sendEvent() delivers at once and takes no ownership, so the same event object can serve
        // the bar first and then the form.
        if (m_testDialog)
            QCoreApplication::sendEvent(m_testDialog, event);
        return true;
    }
    // Taken without action: the run screen's rates are read from the driver in UpdateInfoItems()
    // instead.
    if (type == CChannelRateEvent::kEventType)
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
    // An id of 0 keeps the request's own id; the lost-link box is the one that passes a fixed
    // number.
    if (id != 0)
        request.SetID(id);
    Publish(std::make_shared<SMessageBoxDataMessage>(request));
}

bool CNalvePlugin::LinkEstablished() const
{
    // The timer is checked for validity before its elapsed time is used. At 2999 ms a lost link is
    // still ignored, at 3000 ms it counts. runDiagnostics() restarts the timer and so begins a new
    // wait.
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
    // Used only when the store returns true. Otherwise the driver keeps the target it has, and
    // this 0.0 never reaches it.
    double rate = 0.0;
    if (store && store->GetPrescriptionRate(*navData->m_pVehicleGPSData, m_driver->GetTargetRate(), rate, 0))
        m_driver->SetTargetRate(rate);
    // Runs with or without a prescription, so the items keep pace with the guidance messages.
    UpdateInfoItems();
}

void CNalvePlugin::UpdateInfoItems()
{
    if (!isActive() || !m_fieldOpened)
        return;
    if (m_driver) {
        // Missing preferences count as rate control being present.
        const bool rateControl = !g_pPreferences || g_pPreferences->m_nalveValveType.Get() != kSectionOnlyValveType;
        const bool loading = m_coverageLayer && m_coverageLayer->GetLoadState() == 1;
        for (int i = 0; i < kInfoItemCount; ++i) {
            CInfoItem* item = m_infoItems.GetItem(i);
            // Only the items shown are worth formatting.
            if (!item || !item->IsVisible())
                continue;
            double value = kNullValue;
            switch (i) {
            case 0: value = m_driver->GetTargetRate(); break;
            case 1: value = m_driver->GetAppliedRate(); break;
            case 2:
                value = m_driver->GetVolumeApplied();
                // The null test comes before the sum, because the marker must stay exact. With
                // 120.0 from the driver and 30.5 loaded from the layer, the item shows 150.5.
                if (value != kNullValue && m_coverageLayer)
                    value += m_coverageLayer->GetLoadedAmount();
                break;
            case 3: value = m_driver->GetFlowRate(); break;
            case 4: value = m_driver->GetTankVolume(); break;
            case 5: value = m_driver->GetPressure1(); break;
            case 6: value = m_driver->GetPressure2(); break;
            default: value = m_driver->GetAreaRemaining(); break;
            }
            if (value != kNullValue && rateControl && !(i == 2 && loading)) {
                // The item gets the number and its unit kind; WriteValue() makes the text from
                // them.
                item->SetQuantity(value, &WriteValue, kItems[i].kind);
                continue;
            }
            // A real value gets here under rate control only as item 2 while the layer loads. So a
            // total of 40 shows "Loading..." for now, and a null reading or a section-only valve
            // shows "n/a".
            const QString text = value != kNullValue && rateControl ? Tr("Loading...") : Tr("n/a");
            // Unchanged text is not set again. An item that last held a number must be set in any
            // case, so that it stops being a quantity.
            if (item->GetValue() != text || item->HoldsQuantity())
                item->SetValue(text);
        }
    }
    if (m_controlPanel)
        m_controlPanel->UpdatePanel();
}

int CNalvePlugin::OutputCount(const CImplement* implement)
{
    if (!implement)
        return 0;
    // Each fence section counts as one more output: 3 sections with both fences make 5, which is
    // above the limit of 4. No implement counts as 0 and gives no warning.
    return implement->getSectionCount() + (implement->hasLeftFenceSection() ? 1 : 0) +
           (implement->hasRightFenceSection() ? 1 : 0);
}

void CNalvePlugin::OnSettingChange(int value)
{
    // Only 3, 9 and 7 are acted on: 3 redraws the panel, 9 reloads the prescription's rate
    // settings, and 7 goes on to the implement below.
    if (value == 3) {
        if (m_controlPanel) {
            m_controlPanel->ResetDisplayState();
            m_controlPanel->update();
        }
        return;
    }
    if (value == 9) {
        if (CPrescriptionStore* store = m_pField ? m_pField->GetPrescriptionStore() : nullptr)
            store->LoadRateSettings();
        return;
    }
    if (value != 7)
        return;
    CImplement* implement = COperationsManager::CurrentImplement();
    if (m_driver) {
        m_driver->SetImplement(implement);
        m_driver->ReloadSettings();
    }
    // The implement the bar drew may have been edited away.
    if (m_sectionBar)
        m_sectionBar->SetImplement(implement);
    // Checked after every change of kind 7, with or without a driver: 4 outputs pass, 5 bring up
    // the box.
    if (OutputCount(implement) <= kMaxSolenoidOutputs)
        return;
    const QString text = Tr("The maximum total current draw allowed when using solenoid valves is 16A. Exceeding "
                            "this maximum current may cause Swiftarm to overheat and malfunction.");
    // The log gets the first 75 characters, the box the whole text. The temporary byte array lives
    // until the call ends, so the pointer stays valid for it.
    CProgramLog::Log(eLogWarning, "Message Box: %s", text.left(75).toUtf8().constData());
    Notify(3, text, 0);
}

void CNalvePlugin::OnHardwareEvent(const SHardwareEvent& event)
{
    switch (event.m_nEvent) {
    case 18:
    case 19: Notify(2, Tr("Logging is controlled by an external switch on Swiftarm controller."), 0); break;
    case 20:
    case 21:
        // 20 means on and 21 off; the bar follows the same state as logging.
        SwitchLogging(event.m_nEvent == 20);
        if (m_sectionBar)
            m_sectionBar->SetActive(event.m_nEvent == 20);
        break;
    case 22:
        // A loss while the link is still settling, or with no field open, brings up no box.
        if (LinkEstablished())
            Notify(1, Tr("Swiftarm comms disconnected."), kCommsLostBoxId);
        break;
    default: break;
    }
}
