// The product-control setup hub's OK on a large system: 20 modules, four
// channels and 16 materials. A visit begins with setKelto, which digests the
// materials and working-set files; OK then checks the settings, writes the
// master switch leaves and saves both groups to real files in a temporary
// root. The aim is a visit well under 100 ms. A second case times a backup
// of the same system once the master's values have arrived.
#include "core/ConfigGroups/ConfigGroups.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "platform/Paths.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoCalibration.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoSavedConfiguration.h"
#include "plugins/PDControl/KeltoSetupDialog.h"
#include "utilities/Configuration.h"

#include "KeltoBenchTree.h"
#include "QtBenchmarkMain.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<KeltoSetupDialog> g_hub;
CImplement g_implement;
ConfigItem* g_set = nullptr;

// Writes a group to its file below the temporary root, as the system does.
void SaveGroupToFile(const char* group)
{
    const int row = FindConfigGroupRow(group);
    ConfigItem* node = row < 0 ? nullptr : KeltoBenchRoot()->getItem(group, false);
    if (!node)
        return;
    const std::string path = Platform::Path(std::string(kConfigGroups[row].file));
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    node->save(path);
}

// 20 modules: the master's own (one RPM sensor), 9 row modules of 16 rows,
// 10 boom modules of 4 sections; channels 1 to 4 with seed or liquid.
void BuildSystem()
{
    g_dir = std::make_unique<QTemporaryDir>();
    Platform::SetRoot(g_dir->path().toStdString());
    ConfigItem* set = InstallKeltoBenchTree(0);
    g_set = set;
    ConfigStore::SHooks hooks;
    hooks.root = [] { return KeltoBenchRoot().get(); };
    hooks.saveGroup = &SaveGroupToFile;
    ConfigStore::Install(hooks);

    for (int m = 0; m < 16; ++m) {
        ConfigItem* material = AddKeltoBenchMaterial(("Product " + std::to_string(m + 1)).c_str(), m % 2);
        AddKeltoBenchPresets(material, 6, 30000.0, 1000.0, 2);
        material->setDouble("rates.min_rate", 1000.0);
        material->setDouble("rates.max_rate", 90000.0);
    }
    ConfigItem* modules = set->getItem("modules", true);
    for (int m = 0; m < 20; ++m) {
        auto* module = new ConfigItem("module");
        const int type = m == 0 ? 0 : (m < 10 ? 1 : 5);
        module->setInt("type", type);
        module->setInt("address", m + 1);
        module->setInt("row_count", type == 1 ? 16 : 0);
        module->setInt("rpm_count", type == 0 ? 1 : 0);
        module->setInt("boom_sections", type == 5 ? 4 : 0);
        modules->addChild(module);
    }
    set->setDouble("sensors.rpm_sensors.rpm_sensor.constant", 12.5);
    ConfigItem* channels = set->getItem("channels", true);
    for (int c = 0; c < 4; ++c) {
        auto* channel = new ConfigItem("channel");
        channel->setInt("material", c);
        channel->setInt("control_mode", 0);
        channel->setInt("number_of_rows", 36);
        channels->addChild(channel);
    }
    // As many sections as the boom modules have outputs: no question.
    g_implement.setRows(144);
    g_implement.setSectionCount(40);
    g_implement.setApplicationWidth(110.0);
    g_implement.setWidth(110.0);
    COperationsManager::SetImplementSource([] { return &g_implement; });

    g_hub = std::make_unique<KeltoSetupDialog>(nullptr);
    // The files exist before the first visit.
    SaveGroupToFile("VRMaterials");
    SaveGroupToFile("VRWorkingSets");
}

void BM_SetupHubVisitOk(benchmark::State& state)
{
    for (auto _ : state) {
        g_hub->setKelto(nullptr);
        g_hub->onOkClick();
        benchmark::DoNotOptimize(g_hub->isRestartRequired());
    }
    state.counters["restart"] = g_hub->isRestartRequired() ? 1 : 0;
}
BENCHMARK(BM_SetupHubVisitOk)->Unit(benchmark::kMillisecond);

// A backup once the master's valve parameters have arrived: the parameters
// of the four channels stored into their channels, then the working set and
// the 16 materials written to the saved-configuration file.
void BM_BackupOnceTheValuesArrived(benchmark::State& state)
{
    const std::string path = g_dir->path().toStdString() + "/backup.cfg";
    SCalibrationParameters values;
    values.systemGain = 0.7;
    values.maxPWM = 200;
    values.minPWM = 20;
    values.PWMRamp = 1.5;
    values.timeConstant = 0.4;
    for (auto _ : state) {
        for (int channel = 0; channel < 4; ++channel)
            CKelto::SaveCalibrationParameters(channel, values);
        CKeltoConfig config;
        if (!KeltoSavedConfiguration::Write(path, g_set, config.GetMaterialsNode()))
            state.SkipWithError("the file was not written");
    }
}
BENCHMARK(BM_BackupOnceTheValuesArrived)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &BuildSystem);
}

