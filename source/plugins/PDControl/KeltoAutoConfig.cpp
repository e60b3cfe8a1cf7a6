// The modules a master reports in an auto-config replace the stored modules
// of its working set, which becomes the current one.
#include "plugins/PDControl/KeltoPlugin.h"

#include "plugins/PDControl/KeltoConfig.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QThread>

#include <chrono>
#include <memory>

namespace {

// A stored key and the reported key it takes, with the default of an absent
// report.
struct SModuleKey
{
    const char* stored;
    // Differs from stored only in kRowOutputKeys; the other tables copy a figure under its own
    // name.
    const char* reported;
    int fallback;
};

constexpr SModuleKey kMasterKeys[] = {
    {"accessory_count", "accessory_count", 0}, {"max_accessories", "max_accessories", 0},
    {"rpm_count", "rpm_count", 0},             {"first_rpm", "first_rpm", 0},
    {"max_rpm_count", "max_rpm_count", 0},     {"pressure_count", "pressure_count", 0},
    {"first_pressure", "first_pressure", 0},   {"max_pressure_count", "max_pressure_count", 0},
    {"liquid_pressure_count", "liquid_pressure_count", 0},
};
// An absent first_hopper is stored as 255 while the two counts fall back to 0, so a module that
// reports none can be told from one whose hoppers start at 0.
constexpr SModuleKey kRowKeys[] = {
    {"row_count", "row_count", 0}, {"hopper_count", "hopper_count", 0}, {"first_hopper", "first_hopper", 255}};
constexpr SModuleKey kBoomKeys[] = {
    {"boom_sections", "boom_sections", 0}, {"first_section", "first_section", 0}, {"max_sections", "max_sections", 0}};
constexpr SModuleKey kBoomSwitchKeys[] = {{"boom_section_switches", "boom_section_switches", 0},
                                          {"first_section_switch", "first_section_switch", 0},
                                          {"max_section_switches", "max_section_switches", 0}};
constexpr SModuleKey kClutchSwitchKeys[] = {{"clutch_switches", "clutch_switches", 0},
                                            {"first_clutch_switch", "first_clutch_switch", 0},
                                            {"max_clutch_switches", "max_clutch_switches", 0}};
// The row outputs are filled from the reported clutch figures: clutch_outputs 12 and first_clutch
// 4 are stored as row_outputs 12 and first_output 4.
constexpr SModuleKey kRowOutputKeys[] = {
    {"row_outputs", "clutch_outputs", 0}, {"first_output", "first_clutch", 0}, {"max_outputs", "max_clutches", 0}};
constexpr SModuleKey kClutchKeys[] = {
    {"clutch_outputs", "clutch_outputs", 0}, {"first_clutch", "first_clutch", 0}, {"max_clutches", "max_clutches", 0}};

// Writes every key of the table, with the fallback where the report lacks it, so a record holds
// its type's full set of keys. N is deduced from the array, so a table can grow without a count to
// keep in step.
template <std::size_t N>
void CopyKeys(ConfigItem* reported, ConfigItem* stored, const SModuleKey (&keys)[N])
{
    for (const SModuleKey& key : keys)
        stored->setInt(key.stored, reported->getInt(key.reported, key.fallback));
}

// The stored record of one reported module (its type is known).
ConfigItem* MakeModuleRecord(ConfigItem* reported, int type)
{
    // The record has no parent yet; the caller must hand it to a tree, as ApplyAutoConfiguration
    // does with addChild.
    auto* module = new ConfigItem("module");
    module->setInt("type", type);
    module->setInt("address", reported->getInt("address", 0));
    module->setInt("serial", reported->getInt("serial", 0));
    switch (type) {
    case 0:
        CopyKeys(reported, module, kMasterKeys);
        CopyKeys(reported, module, kRowKeys);
        break;
    case 1:
    case 2:
        CopyKeys(reported, module, kRowKeys);
        break;
    case 5:
        CopyKeys(reported, module, kBoomKeys);
        break;
    case 6:
        CopyKeys(reported, module, kBoomSwitchKeys);
        break;
    case 7:
        CopyKeys(reported, module, kClutchSwitchKeys);
        break;
    // These types get the same reported clutch figures twice, once under the row output names and
    // once under the clutch names, so readers of either set find them.
    case 8:
    case 9:
    case 10:
        CopyKeys(reported, module, kRowOutputKeys);
        CopyKeys(reported, module, kClutchKeys);
        break;
    case 11:
        CopyKeys(reported, module, kClutchKeys);
        break;
    // A type without a table is still stored, with its type, address and serial alone.
    default:
        break;
    }
    return module;
}

} // namespace

// Asks the manager to pause and polls until it says it has, blocking the calling thread for about
// limitMs at most. On a timeout the request still stands, so the caller has to ask for the resume
// itself.
bool CKeltoPlugin::WaitForReceivePause(int limitMs)
{
    if (!m_pKelto)
        return false;
    m_pKelto->SetReceiveMode(CKelto::eReceivePauseAsked);
    // The manager answers on its next step (every 10 ms); a manager that no
    // longer steps must not hold the GUI thread for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // The mode is read before the clock, so a pause that is already in place counts even when the
    // limit has run out.
    while (m_pKelto->GetReceiveMode() != CKelto::eReceivePaused) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::usleep(500);
    }
    return true;
}

void CKeltoPlugin::ApplyAutoConfiguration(ConfigItem* results)
{
    if (!m_pKelto || !results)
        return;
    // A manager the controller manager steps reads these settings while it
    // takes the master's messages: it pauses first. One nobody steps reads
    // nothing meanwhile.
    bool paused = true;
    // Only a running manager can answer the request. Waiting for one that nobody steps would use
    // up the whole limit and then drop the results.
    if (m_managerRunning)
        paused = WaitForReceivePause(kPauseWaitMs);
    else
        m_pKelto->SetReceiveMode(CKelto::eReceivePauseAsked);
    const int serial = results->getInt("master_serial", 0);
    const int model = results->getInt("current_WSMT_model", m_pKelto->GetSystemModel());
    CKeltoConfig config;
    if (!paused) {
        CProgramLog::Log(eLogError,
                         "Kelto Auto-Config: the manager did not pause its reception; the results are not applied");
        // Takes back the pause request that timed out; otherwise a manager that steps again later
        // would pause with nobody left to resume it.
        m_pKelto->SetReceiveMode(CKelto::eReceiveResumeAsked);
        return;
    }
    ConfigItem* workingSet = config.FindWorkingSet(serial, model, true);
    if (workingSet) {
        CProgramLog::Log(eLogVerbose, "Kelto Auto-Config Results Gathered.");
        if (ConfigItem* node = config.GetPluginNode())
            node->setInt("current_WSMT_model", model);
        // The old node goes before getItem asks for "modules" below, so the reported modules
        // replace the earlier ones and are not appended to them.
        if (ConfigItem* old = CKeltoConfig::FindModulesNode(workingSet, serial, model)) {
            old->removeChild("module");
            workingSet->removeChild(old);
        }
        workingSet->setInt("WSMT_serial", serial);
        config.SetCurrentWSMTSerial(serial);
        workingSet->setInt("WSMT_model", model);
        config.SetCurrentWSMTModel(model);
        ConfigItem* modules = workingSet->getItem("modules", true);
        ConfigItem* reported = CKeltoConfig::FindModulesNode(results, -1, CKeltoConfig::kUnknownModel);
        const int count = reported ? reported->getChildCount() : 0;
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            ConfigItem* record = reported->getChild(i);
            // 255 marks both a missing record and a record without a type. Either is skipped, so
            // the logged number of modules can be lower than the child count.
            const int type = record ? record->getInt("type", 255) : 255;
            if (type == 255)
                continue;
            modules->addChild(MakeModuleRecord(record, type));
            ++kept;
        }
        CProgramLog::Log(eLogVerbose, "Kelto Auto-Config results loaded into KVD.");
        CProgramLog::Log(eLogInfo, "Kelto Auto-Config: WSMT serial %d, model %d, %d modules", serial, model, kept);
    }
    // Reached with or without a working set, so a pause that was granted is ended in both cases.
    m_pKelto->SetReceiveMode(CKelto::eReceiveResumeAsked);
}
