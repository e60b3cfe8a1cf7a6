#include "plugins/PDControl/KeltoPlugin.h"

#include "plugins/PDControl/FillDiskDialog.h"
#include "plugins/PDControl/KeltoAlarmAnswers.h"
#include "plugins/PDControl/KeltoRunPage.h"
#include "plugins/PDControl/RowSensorSetupDialog.h"
#include "plugins/PDControl/MasterSwitchDialog.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/RunScreen.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PluginManager/PluginServices.h"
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
    m_managerRunning = PluginServices::AddProductController(m_pKelto.get());
    StartPages();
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
    CPlugin::customEvent(event);
}
