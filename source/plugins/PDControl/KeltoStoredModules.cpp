// The modules the last module report found, as the settings hold them, go
// into a new manager before it runs: the pages and checks made at start
// see the rows and sensors before the master reports them again.
#include "plugins/PDControl/KeltoPlugin.h"

#include "plugins/PDControl/KeltoConfig.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

void CKeltoPlugin::LoadModules(CKeltoConfig& config)
{
    ConfigItem* modules = config.GetModulesNode(false);
    if (!modules || !m_pKelto)
        return;
    CKelto& kelto = *m_pKelto;
    for (int m = 0; m < modules->getChildCount(); ++m) {
        ConfigItem* module = modules->getChild(m);
        if (!module || module->getName() != "module")
            continue;
        const int address = module->getInt("address", -1);
        if (address <= 0)
            continue;
        // The manager holds one record per address 1..20.
        CKeltoModule* record = kelto.GetModuleRecord(address - 1);
        if (!record || address > CKelto::kModuleCount) {
            CProgramLog::Log(eLogWarning, "Multi-Application Control: stored module address %d ignored", address);
            continue;
        }
        const int type = module->getInt("type", 255);
        record->SetType(type);
        kelto.SetModuleRowCount(address - 1, module->getInt("row_count", 0));
        if (type != 0)
            continue;
        kelto.SetHopperCount(module->getInt("hopper_count", 0));
        kelto.SetRPMSensorCount(module->getInt("rpm_count", 0));
        kelto.SetPressureSensorCount(module->getInt("pressure_count", 0));
        for (int i = 0; i < CKelto::kLiquidPressureSensorCount; ++i)
            kelto.SetLiquidPressureValues(i, config.GetLiquidPressureSensorSettings(i));
    }
}

void CKeltoPlugin::LoadManagerRowSensors(CKeltoConfig& config)
{
    // The stored pattern has one character per sensor position; positions
    // without a sensor take no row number. The rows need the module row
    // counts loaded first.
    if (!m_pKelto || !config.GetSensorsNode(false))
        return;
    ConfigItem* sensors = config.GetSensorsNode(false);
    const int positions = static_cast<int>(sensors->getString("row_sensors.boom_pattern", "").size());
    CKeltoLocker guard(m_pKelto->GetMutex());
    int row = 0;
    for (int p = 0; p < positions; ++p) {
        const int kind = config.GetRowSensorKind(p);
        if (kind == -1)
            continue;
        m_pKelto->SetRowSensorType(row, kind);
        ++row;
    }
}
