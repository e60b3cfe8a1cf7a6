#include "plugins/PDControl/KeltoPlugin.h"

#include "plugins/PDControl/FillDiskDialog.h"
#include "plugins/PDControl/KeltoAlarmAnswers.h"
#include "plugins/PDControl/MasterSwitchDialog.h"

#include "core/Operations/Coverage/OperationsManager.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "core/GUI/Map/AbstractMap.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/RunScreen.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/System/SystemPlugin.h"
#include "core/GUI/GUISubscriber.h"
#include "platform/kestro_util.h"
#include "utilities/Configuration.h"
#include "utilities/FaultLogFile.h"
#include "utilities/ProgramLog.h"

#include <QMutex>

#include <chrono>

namespace {

std::int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The board's supply is on (not shutting down).
bool IsPowerOn()
{
    int status = 0;
    if (ox_kestro_power_status(&status) != 0)
        return false;
    return (status & 0x300) == 0;
}

} // namespace

CKeltoPlugin::CKeltoPlugin(Clock clock)
    : CPlugin("Multi-Application Control", 10, Pictures::Load(QStringLiteral("pd_control_icon.png"))),
      m_clock(clock ? std::move(clock) : Clock(&SteadyMs)),
      m_faultLogMutex(std::make_unique<QMutex>())
{
    m_startMs = m_clock();
    for (const char* name : {"Average Population", "Control Speed", "Avg. Seed Spacing", "Ch1 Product Level",
                             "Ch2 Product Level", "Ch3 Product Level", "Ch4 Product Level"})
        m_infoItems.Append(new CInfoItem(QString::fromLatin1(name)));
}

CKeltoPlugin::~CKeltoPlugin()
{
    stop();
    DestroyForms();
    CloseFaultLog();
    delete m_pControlPanel.data();
    delete m_pBottomPages.data();
}

CKelto& CKeltoPlugin::Kelto()
{
    if (!m_pKelto)
        m_pKelto = std::make_unique<CKelto>(nullptr, m_clock);
    return *m_pKelto;
}

void CKeltoPlugin::start()
{
    // Older layouts of the product-control settings are brought up to date
    // before anything reads them, and the result is stored.
    CKeltoConfig config;
    config.UpgradeConfiguration();
    if (ConfigItem* workingSet = config.GetCurrentWorkingSet())
        config.NormaliseWorkingSetIds(workingSet);
    ConfigStore::SaveGroup("VRWorkingSets");
    ConfigStore::SaveGroup("plugins");
    CProgramLog::Log(eLogDetail, "Multi-Application Control started: WSMT serial %d, model %s",
                     config.GetCurrentWSMTSerial(), config.GetCurrentWSMTModelCode().toLatin1().constData());

    if (m_managerRunning)
        return;
    m_masterSwitchEnabled = config.IsMasterSwitchEnabled();
    m_switchesConfigured = config.GetExternalSwitchNode(1) != nullptr;
    m_tecuNoticeShown = false;
    m_commsNoticePending = false;
    LoadRowSensorKinds();
    const bool firmwareOk = m_pKelto ? m_pKelto->IsFirmwareVersionOk() : true;
    m_pKelto = std::make_unique<CKelto>(CKelto::FindMaster(), m_clock);
    m_pKelto->SetFirmwareVersionOk(firmwareOk);
    m_pKelto->SetEventReceiver(this);
    m_pAlarmAnswers = std::make_unique<CKeltoAlarmAnswers>(*m_pKelto);
    LoadModules(config);
    LoadManagerRowSensors(config);
    LoadChannels(config);
    LoadChannelRoles(config);
    AttachChannelLayers(config);
    m_managerRunning = PluginServices::AddProductController(m_pKelto.get());
    // While the plugin runs the maps show the prescription rates of the
    // channel the selected coverage layer belongs to.
    CAbstractMap::SetPrescriptionChannelSource([this](int layerIndex) { return FindChannelByLayer(layerIndex); });
    StartPages();
    BindImplementCheck(true);
    CheckSectionOutputs();
    RegisterListeners();
    OpenFaultLog();
    m_startMs = m_clock();
    m_started = true;
}

void CKeltoPlugin::RegisterListeners()
{
    // Once for the plugin's life: a setup restart stops and starts the
    // plugin, and its answers must not come twice.
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        system->AddListener(this);
    if (!m_pGUISubscriber || m_pGUISubscriber->HasGuidanceListener(this))
        return;
    m_pGUISubscriber->AddGuidanceListener(this);
    m_pGUISubscriber->AddNotificationListener(this);
    m_pGUISubscriber->AddSettingChangeListener(this);
}

void CKeltoPlugin::AttachChannelLayers(CKeltoConfig& config)
{
    // Each channel with a product records its coverage on a layer of its
    // own, over which its sections are switched.
    for (int channel = 0; channel < CPDController::kChannelCount; ++channel) {
        if (config.GetChannelMaterialType(channel) < 0)
            continue;
        m_pKelto->JoinChannelLayer(channel, config.GetChannelMaterialType(channel), WantsOwnLayer(config, channel));
    }
    ApplyChannelLayouts(*m_pKelto, config, COperationsManager::CurrentImplement());
    m_varietyLayer = ChooseMasterLayer();
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        for (int layer = 0; layer < m_pKelto->GetLayerCount(); ++layer)
            system->AddLayer(m_pKelto->GetLayerSource(layer));
}

void CKeltoPlugin::StartPages()
{
    if (!m_pControlPanel) {
        m_pageIcon = Pictures::Load("seed_icon.png");
        m_pControlPanel = new CKeltoControlPanel(nullptr);
        m_pBottomPages = new CKeltoBottomPages(nullptr);
    }
    m_pControlPanel->SetKelto(m_pKelto.get());
    m_pBottomPages->Rebuild(m_pKelto.get());
    // The tabs are added once: the pages outlive a restart.
    if (m_pRunScreen && !m_tabsAdded) {
        m_pRunScreen->AddSideTab(&m_pageIcon, m_pControlPanel.data());
        m_pRunScreen->AddBottomTab(&m_pageIcon, m_pBottomPages.data());
        m_tabsAdded = true;
    }
}

void CKeltoPlugin::stop()
{
    CloseFaultLog();
    m_fieldOpen = false;
    m_started = false;
    CAbstractMap::SetPrescriptionChannelSource(nullptr);
    if (m_pKelto)
        if (CSystemPlugin* system = CSystemPlugin::Instance())
            for (int layer = 0; layer < m_pKelto->GetLayerCount(); ++layer)
                system->RemoveProductLayout(m_pKelto->GetLayerSource(layer));
    if (m_managerRunning) {
        PluginServices::RemoveProductController(m_pKelto.get());
        m_managerRunning = false;
    }
    m_pAlarmAnswers.reset();
    m_varietyLayer = -1;
    // The pages let go of the manager (a shown channel panel first ends its
    // subscriptions on it) before it goes.
    if (m_pControlPanel)
        m_pControlPanel->SetKelto(nullptr);
    if (m_pBottomPages)
        m_pBottomPages->Rebuild(nullptr);
    if (m_pKelto)
        m_pKelto->SetEventReceiver(nullptr);
    BindImplementCheck(false);
    UnbindForms();
    m_pKelto.reset();
}

int CKeltoPlugin::FindChannelByLayer(int layerIndex) const
{
    if (layerIndex < 0)
        return -1;
    for (int channel = 0; channel < kChannels; ++channel)
        if (m_channelLayers[channel].load() == layerIndex)
            return channel;
    return -1;
}

void CKeltoPlugin::SetChannelLayer(int channel, int layerIndex)
{
    if (channel < 0 || channel >= kChannels) {
        CProgramLog::Log(eLogWarning, "Multi-Application Control: no channel %d for coverage layer %d", channel,
                         layerIndex);
        return;
    }
    m_channelLayers[channel].store(layerIndex < 0 ? -1 : layerIndex);
}

void CKeltoPlugin::fieldOpened()
{
    CPlugin::fieldOpened();
    if (!m_pKelto)
        return;
    // The master's switches decide logging while the field is open; the
    // logging button is locked meanwhile.
    if (CSystemPlugin* system = CSystemPlugin::Instance()) {
        if (m_pKelto->HasMonitorChannel()) {
            system->SetLoggingLock(CSystemPlugin::eMonitorOnly);
        } else if (m_pKelto->HasMasterSwitch() && m_pKelto->IsTractorEcuPresent()) {
            system->SetLoggingLock(CSystemPlugin::eRateControllerConnected);
        } else {
            system->ClearLoggingLock(CSystemPlugin::eRateControllerConnected);
            system->ClearLoggingLock(CSystemPlugin::eMonitorOnly);
        }
        system->SetLogging(false);
        // The master reports its switches when they change: a master switch
        // or an implement switch already on when the field opens decides
        // logging now, not at its next change.
        if (m_pKelto->HasMasterSwitch() && m_pKelto->IsTractorEcuPresent())
            OnMasterSwitchReport(CMasterSwitchEvent(true, m_pKelto->IsMasterSwitchOn()));
        if (m_pKelto->GetWorkState() == 1)
            OnWorkState(CWorkStateEvent(true));
    }
    m_pKelto->SetOperatingMode(0);
    m_pKelto->RequestAllRowStatus();
    m_pKelto->SetDrySectionControlMode(1);
    m_pKelto->SetWetSectionControlMode(1);
    if (m_pBottomPages)
        m_pBottomPages->SetModesAuto();
    for (double& rate : m_prescriptionRates)
        rate = -1.0;
    m_fieldOpen = true;
    // The coverage thread has taken up the channels' layers by now: the maps
    // learn which of its layers shows which channel.
    CCoverageLoggingThread* coverage = CCoverageLoggingThread::GetInstance();
    for (int channel = 0; channel < kChannels; ++channel) {
        CSectionLayout* layout = m_pKelto ? m_pKelto->GetChannelLayout(channel) : nullptr;
        CCoverageLayer* layer = coverage && layout ? coverage->FindLayerForSource(layout) : nullptr;
        SetChannelLayer(channel, layer ? layer->GetIndex() : -1);
    }
}

void CKeltoPlugin::fieldClosing()
{
    for (int channel = 0; channel < kChannels; ++channel)
        SetChannelLayer(channel, -1);
    if (CSystemPlugin* system = CSystemPlugin::Instance()) {
        system->ClearLoggingLock(CSystemPlugin::eRateControllerConnected);
        system->ClearLoggingLock(CSystemPlugin::eMonitorOnly);
    }
    if (m_pKelto) {
        for (int channel = 0; channel < kChannels; ++channel)
            m_pKelto->SetChannelTargetRate(channel, 0.0);
        // The driver turns the master switch off before the field goes.
        if (m_pKelto->IsMasterSwitchOn() && IsPowerOn()) {
            CMasterSwitchDialog box(nullptr, 6, 7, m_pKelto.get());
            box.Exec();
        }
        m_pKelto->SetOperatingMode(3);
    }
    m_fieldOpen = false;
    CPlugin::fieldClosing();
}

void CKeltoPlugin::runSetup(bool noFieldOpen, int page)
{
    Q_UNUSED(noFieldOpen);
    if (page != 0 || !m_pKelto)
        return;
    if (!RunSetupHub())
        return;
    LoadRowSensorKinds();
    // The row displays take the new sensor kinds.
    if (m_pBottomPages && m_pKelto)
        m_pBottomPages->Rebuild(m_pKelto.get());
}

int CKeltoPlugin::EventCount(int number) const
{
    if (number < eKeltoFirstEvent || number > eKeltoLastEvent)
        return 0;
    return m_eventCounts[number - eKeltoFirstEvent];
}

void CKeltoPlugin::customEvent(QEvent* event)
{
    const int number = KeltoEventNumber(event->type());
    if (number != 0)
        ++m_eventCounts[number - eKeltoFirstEvent];
    // The master-switch box that waits closes when the switch goes off.
    if (number != 0)
        if (CMasterSwitchDialog* box = CMasterSwitchDialog::Current())
            box->HandleEvent(event);
    // The calibration form the manager reports to follows the master's steps.
    if (number != 0 && m_pKelto)
        if (CFillDiskDialog* form = m_pKelto->GetFillDiskDialog())
            form->HandleEvent(event);
    // The run-screen pages show the channels, sensors and rows; a new
    // connection may bring other modules, sensors and rows.
    if (number != 0 && m_pControlPanel && m_pKelto) {
        if (const auto* comms = dynamic_cast<const CCommsStateEvent*>(event)) {
            if (comms->m_state == CCommsStateEvent::eConnected) {
                m_pControlPanel->SetKelto(m_pKelto.get());
                m_pBottomPages->Rebuild(m_pKelto.get());
            }
        }
        m_pControlPanel->HandleEvent(event);
        m_pBottomPages->HandleEvent(event);
    }
    // The section states of a channel (the rate-control event type).
    if (number == 0 && m_pBottomPages && m_pKelto)
        m_pBottomPages->HandleEvent(event);
    if (number != 0 && m_pKelto) {
        switch (number) {
        case eKeltoAutoConfig: TakeAutoConfigResults(static_cast<CAutoConfigEvent*>(event)); break;
        case eKeltoCommsState: OnCommsState(static_cast<const CCommsStateEvent*>(event)->m_state); break;
        case eKeltoStateChanged: OnStateChanged(); break;
        case eKeltoMasterSwitch: OnMasterSwitchReport(*static_cast<const CMasterSwitchEvent*>(event)); break;
        case eKeltoNotification: OnAlarmEvent(*static_cast<const CNotificationEvent*>(event)); break;
        case eKeltoRowFlags: OnRowFlags(*static_cast<const CRowFlagsEvent*>(event)); break;
        case eKeltoWorkState: OnWorkState(*static_cast<const CWorkStateEvent*>(event)); break;
        default: UpdateInfoItems(event, number); break;
        }
        ForwardToCalibrationMenu(event, number);
    }
    CPlugin::customEvent(event);
}

void CKeltoPlugin::TakeAutoConfigResults(CAutoConfigEvent* event)
{
    // The plugin owns the results from here; they go into the settings
    // and are freed.
    std::unique_ptr<ConfigItem> results(event->TakeNode());
    if (!results)
        return;
    ApplyAutoConfiguration(results.get());
    ++m_autoConfigResults;
    ReloadSetupHub();
}
