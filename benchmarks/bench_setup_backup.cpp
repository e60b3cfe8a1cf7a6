// A product-control backup once the master's valve parameters have arrived:
// the parameters of four channels stored into their channels, then the
// working set (20 modules, four channels) and 16 materials with presets
// written to the saved-configuration file on a temporary folder.
#include "KeltoBenchTree.h"

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoCalibration.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoSavedConfiguration.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds the tree once, ahead of the timed loop. The caller gets only the working set back; the
// materials are reached through CKeltoConfig instead.
ConfigItem* BuildTree()
{
    ConfigItem* set = InstallKeltoBenchTree(10); // 4 Channel Liquid
    ConfigItem* modules = set->getItem("modules", true);
    for (int m = 0; m < 20; ++m) {
        auto* module = new ConfigItem("module");
        // Module 0 gets type 0 and the other 19 get type 5. Addresses are one above the index, so
        // they run from 1 to 20.
        module->setInt("type", m == 0 ? 0 : 5);
        module->setInt("address", m + 1);
        module->setInt("row_count", 0);
        module->setInt("boom_sections", 4);
        modules->addChild(module);
    }
    ConfigItem* channels = set->getItem("channels", true);
    for (int c = 0; c < 4; ++c) {
        auto* channel = new ConfigItem("channel");
        channel->setInt("material", c);
        channel->setInt("control_mode", 0);
        channel->setDouble("k_factor", 1200.0 + c);
        channels->addChild(channel);
    }
    for (int m = 0; m < 16; ++m) {
        // The temporary string lives until the end of this statement, so the pointer is good only
        // for the duration of the call.
        ConfigItem* material = AddKeltoBenchMaterial(("Material " + std::to_string(m)).c_str(), 1);
        material->setDouble("density", 1.0 + 0.01 * m);
        ConfigItem* presets = material->getItem("rates.presets", true);
        for (int p = 0; p < 8; ++p) {
            auto* preset = new ConfigItem("preset");
            preset->setType(ConfigItem::eFloat);
            preset->setDoubleValue(50.0 + p);
            presets->addChild(preset);
        }
        material->setInt("rates.defaultPreset", 0);
    }
    return set;
}

void BM_BackupOnceTheValuesArrived(benchmark::State& state)
{
    ConfigItem* set = BuildTree();
    // Declared outside the loop because every iteration writes the same path in it. The folder is
    // deleted with its contents when the function returns.
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/backup.cfg";
    SCalibrationParameters values;
    values.systemGain = 0.7;
    values.maxPWM = 200;
    values.minPWM = 20;
    values.PWMRamp = 1.5;
    values.timeConstant = 0.4;
    for (auto _ : state) {
        // Storing the values is timed together with the write, and is repeated in every iteration
        // with the same numbers.
        for (int channel = 0; channel < 4; ++channel)
            CKelto::SaveCalibrationParameters(channel, values);
        // Made anew in each iteration, so its construction counts in the measured time.
        CKeltoConfig config;
        if (!KeltoSavedConfiguration::Write(path, set, config.GetMaterialsNode()))
            state.SkipWithError("the file was not written");
    }
}
BENCHMARK(BM_BackupOnceTheValuesArrived)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
