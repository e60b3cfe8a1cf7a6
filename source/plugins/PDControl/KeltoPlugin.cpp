#include "plugins/PDControl/KeltoPlugin.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "utilities/ProgramLog.h"

CKeltoPlugin::CKeltoPlugin() : CPlugin("Multi-Application Control", 10, QPixmap())
{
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
}
