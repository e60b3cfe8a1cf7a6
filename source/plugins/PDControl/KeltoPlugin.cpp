#include "plugins/PDControl/KeltoPlugin.h"

#include "plugins/PDControl/FillDiskDialog.h"
#include "plugins/PDControl/KeltoAlarmAnswers.h"
#include "plugins/PDControl/MasterSwitchDialog.h"

#include "core/ConfigGroups/ConfigStore.h"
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

void CKeltoPlugin::stop()
{
    if (m_pKelto)
        if (CSystemPlugin* system = CSystemPlugin::Instance())
            for (int layer = 0; layer < m_pKelto->GetLayerCount(); ++layer)
                system->RemoveProductLayout(m_pKelto->GetLayerSource(layer));
    if (m_managerRunning) {
        PluginServices::RemoveProductController(m_pKelto.get());
        m_managerRunning = false;
    }
    m_pAlarmAnswers.reset();
    if (m_pKelto)
        m_pKelto->SetEventReceiver(nullptr);
    m_pKelto.reset();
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
