// Product-control plugin speed.
//   RowRefresh: the master's row-status report of all 214 rows, one event
//     each, every one updating the row's record and checking the four row
//     alarm kinds over every row (about 183,000 checks a refresh).
//   StartAndStop: the plugin's start (settings brought up to date, manager
//     made, section-output check, pages configured) and its stop.
#include "core/ConfigGroups/ConfigStore.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "utilities/Configuration.h"

#include "QtBenchmarkMain.h"

#include <QCoreApplication>

#include <memory>
#include <string>

namespace {

std::unique_ptr<ConfigItem> g_root;

void BuildTree()
{
    g_root = std::make_unique<ConfigItem>("root");
    g_root->setInt("plugins.Multi-Application Control.current_WSMT_serial", 77);
    g_root->setInt("plugins.Multi-Application Control.current_WSMT_model", 0);
    ConfigItem* sets = g_root->getItem("VRWorkingSets", true);
    auto* set = new ConfigItem("workingSet");
    set->setInt("WSMT_serial", 77);
    set->setInt("WSMT_model", 0);
    for (int m = 0; m < 9; ++m) {
        auto* module = new ConfigItem("module");
        module->setInt("address", m + 1);
        module->setInt("type", m == 0 ? 0 : 1);
        module->setInt("row_count", m == 0 ? 22 : 24);
        set->getItem("modules", true)->addChild(module);
    }
    set->setString("sensors.row_sensors.boom_pattern", std::string(107, 'P') + std::string(107, 'B'));
    sets->addChild(set);
    ConfigStore::SHooks hooks;
    hooks.root = [] { return g_root.get(); };
    hooks.saveGroup = [](const char*) {};
    ConfigStore::Install(hooks);
}

void BM_RowRefresh(benchmark::State& state)
{
    CKeltoPlugin plugin;
    plugin.start();
    int flip = 0;
    for (auto _ : state) {
        // Every other refresh raises the high flag of every row, the next
        // clears it, so boxes open and close.
        flip ^= 1;
        for (int row = 0; row < CKeltoPlugin::kRowRecords; ++row) {
            CRowFlagsEvent event(row, 1, 0, static_cast<std::uint8_t>(flip), 0);
            QCoreApplication::sendEvent(&plugin, &event);
        }
    }
    plugin.stop();
    state.counters["rows"] = CKeltoPlugin::kRowRecords;
}
BENCHMARK(BM_RowRefresh)->Unit(benchmark::kMicrosecond);

void BM_StartAndStop(benchmark::State& state)
{
    CKeltoPlugin plugin;
    for (auto _ : state) {
        plugin.start();
        plugin.stop();
    }
}
BENCHMARK(BM_StartAndStop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &BuildTree);
}
