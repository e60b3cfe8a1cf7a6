#include "plugins/PDControl/KeltoPlugin.h"

#include "plugins/PDControl/FillDiskDialog.h"
#include "plugins/PDControl/KeltoAlarmAnswers.h"
#include "plugins/PDControl/KeltoRunPage.h"
#include "plugins/PDControl/RowSensorSetupDialog.h"
#include "plugins/PDControl/MasterSwitchDialog.h"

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
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

CKeltoPlugin::CKeltoPlugin() : CPlugin("Multi-Application Control", 10, QPixmap())
{
}

CKeltoPlugin::~CKeltoPlugin()
{
    stop();
    delete m_pRunPage.data();
    delete m_pRowPage.data();
}

CKelto& CKeltoPlugin::Kelto()
{
    if (!m_pKelto)
        m_pKelto = std::make_unique<CKelto>();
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
    const bool firmwareOk = m_pKelto ? m_pKelto->IsFirmwareVersionOk() : true;
    m_pKelto = std::make_unique<CKelto>(CKelto::FindMaster());
    m_pKelto->SetFirmwareVersionOk(firmwareOk);
    m_pKelto->SetEventReceiver(this);
    m_pAlarmAnswers = std::make_unique<CKeltoAlarmAnswers>(*m_pKelto);
    AttachChannelLayers(config);
    m_managerRunning = PluginServices::AddProductController(m_pKelto.get());
    // While the plugin runs the maps show the prescription rates of the
    // channel the selected coverage layer belongs to.
    CAbstractMap::SetPrescriptionChannelSource([this](int layerIndex) { return FindChannelByLayer(layerIndex); });
    StartPages();
}

void CKeltoPlugin::AttachChannelLayers(CKeltoConfig& config)
{
    // Each channel with a product records its coverage on a layer of its
    // own, over which its sections are switched.
    m_pKelto->ApplyImplement();
    for (int channel = 0; channel < CPDController::kChannelCount; ++channel) {
        if (config.GetChannelMaterialType(channel) < 0)
            continue;
        m_pKelto->SetChannelSectionCount(channel, config.GetChannelNumberOfSections(channel));
        m_pKelto->RegisterChannelLayer(channel);
    }
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        for (int layer = 0; layer < m_pKelto->GetLayerCount(); ++layer)
            system->AddLayer(m_pKelto->GetLayerSource(layer));
}

void CKeltoPlugin::StartPages()
{
    if (!m_pRunPage) {
        m_pageIcon = Pictures::Load("seed_icon.png");
        m_pRunPage = new CKeltoRunPage(nullptr);
        m_pRowPage = new CKeltoRowPage(nullptr);
    }
    m_pRunPage->Configure(m_pKelto.get());
    m_pRowPage->Configure(m_pKelto.get());
    if (m_pRunScreen) {
        m_pRunScreen->AddSideTab(&m_pageIcon, m_pRunPage.data());
        m_pRunScreen->AddBottomTab(&m_pageIcon, m_pRowPage.data());
    }
}

void CKeltoPlugin::stop()
{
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
    // The pages let go of the manager (a shown channel panel first ends its
    // subscriptions on it) before it goes.
    if (m_pRunPage) {
        m_pRunPage->ShowChannel(-1);
        m_pRunPage->Configure(nullptr);
    }
    if (m_pRowPage)
        m_pRowPage->Configure(nullptr);
    if (m_pKelto)
        m_pKelto->SetEventReceiver(nullptr);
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
    CPlugin::fieldClosing();
}

void CKeltoPlugin::runSetup(bool noFieldOpen, int page)
{
    Q_UNUSED(noFieldOpen);
    if (page != 0)
        return;
    CRowSensorSetupDialog dialog(nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The row displays take the new sensor kinds.
    if (m_pRunPage && m_pKelto)
        m_pRunPage->Configure(m_pKelto.get());
    if (m_pRowPage && m_pKelto)
        m_pRowPage->Configure(m_pKelto.get());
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
    if (number != 0 && m_pRunPage && m_pKelto) {
        if (const auto* comms = dynamic_cast<const CCommsStateEvent*>(event)) {
            if (comms->m_state == CCommsStateEvent::eConnected) {
                m_pRunPage->Configure(m_pKelto.get());
                m_pRowPage->Configure(m_pKelto.get());
            }
        }
        m_pRunPage->HandleEvent(event);
        m_pRowPage->HandleEvent(event);
    }
    if (number == eKeltoAutoConfig)
        TakeAutoConfigResults(static_cast<CAutoConfigEvent*>(event));
    CPlugin::customEvent(event);
}

void CKeltoPlugin::TakeAutoConfigResults(CAutoConfigEvent* event)
{
    // The plugin owns the results from here. They are not merged into the
    // product-control settings yet: their modules are logged and the node
    // is freed.
    std::unique_ptr<ConfigItem> results(event->TakeNode());
    if (!results)
        return;
    ConfigItem* modules = CKeltoConfig::FindModulesNode(results.get(), -1, CKeltoConfig::kUnknownModel);
    const int count = modules ? modules->getChildCount() : 0;
    CProgramLog::Log(eLogInfo, "Kelto Auto-Config results: %d modules", count);
    ++m_autoConfigResults;
}
