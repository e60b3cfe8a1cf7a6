// Product-control settings: the accessor's common look-ups as the manager and
// the panels make them (a fresh accessor per call, every path walked a level
// at a time), the selection of a reporting master among 50 stored working
// sets, and a repeated read of an existing leaf.
#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/Configuration.h"
#include "plugins/PDControl/KeltoConfig.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

const int kWorkingSets = 50;
const int kCurrentSerial = 1000 + kWorkingSets - 1; // the last stored set

std::unique_ptr<ConfigItem> g_root;

int CountNodes(ConfigItem* node)
{
    int count = 1;
    for (int i = 0; i < node->getChildCount(); ++i)
        count += CountNodes(node->getChild(i));
    return count;
}

// 16 materials with presets; 50 working sets of 5 channels, 10 modules and
// a 48-row sensor pattern; the last set is current.
void BuildTree()
{
    g_root = std::make_unique<ConfigItem>("root");
    ConfigItem* plugin = g_root->getItem("plugins.Multi-Application Control", true);
    plugin->setBool("active", true);
    plugin->setInt("current_WSMT_serial", kCurrentSerial);
    plugin->setInt("current_WSMT_model", 0);
    ConfigItem* materials = g_root->getItem("VRMaterials", true);
    for (int m = 0; m < 16; ++m) {
        auto* material = new ConfigItem("material");
        material->setString("name", "Material " + std::to_string(m));
        material->setInt("type", m % 3);
        material->setDouble("rates.min_rate", 1000.0);
        material->setDouble("rates.max_rate", 90000.0);
        ConfigItem* presets = material->getItem("rates.presets", true);
        for (int p = 0; p < 6; ++p) {
            auto* preset = new ConfigItem("preset");
            preset->setType(ConfigItem::eFloat);
            preset->setDoubleValue(30000.0 + 1000.0 * p);
            presets->addChild(preset);
        }
        material->setInt("rates.defaultPreset", 2);
        materials->addChild(material);
    }
    ConfigItem* sets = g_root->getItem("VRWorkingSets", true);
    for (int s = 0; s < kWorkingSets; ++s) {
        auto* set = new ConfigItem("workingSet");
        set->setInt("WSMT_serial", 1000 + s);
        set->setInt("WSMT_model", 0);
        for (int c = 0; c < 5; ++c) {
            auto* channel = new ConfigItem("channel");
            channel->setInt("material", (c * 3) % 16);
            channel->setInt("control_mode", 0);
            channel->setDouble("channel_width", 4.5);
            channel->setInt("number_of_rows", 12);
            set->getItem("channels", true)->addChild(channel);
        }
        for (int m = 0; m < 10; ++m) {
            auto* module = new ConfigItem("module");
            module->setInt("address", m + 1);
            module->setInt("type", m == 0 ? 0 : 1);
            module->setInt("serial", 5000 + m);
            module->setInt("row_count", 12);
            set->getItem("modules", true)->addChild(module);
        }
        set->setString("sensors.row_sensors.boom_pattern", std::string(24, 'P') + std::string(24, 'B'));
        sets->addChild(set);
    }
    ConfigStore::SHooks hooks;
    hooks.root = [] { return g_root.get(); };
    ConfigStore::Install(hooks);
}

struct STree {
    STree() { BuildTree(); }
};
const STree& Tree()
{
    static STree tree;
    return tree;
}

void BM_ChannelRateSettings(benchmark::State& state)
{
    Tree();
    for (auto _ : state) {
        CKeltoConfig config;
        benchmark::DoNotOptimize(config.GetChannelDefaultRate(1));
        benchmark::DoNotOptimize(config.GetChannelControlMode(1));
    }
}
BENCHMARK(BM_ChannelRateSettings);

void BM_ModuleRows(benchmark::State& state)
{
    Tree();
    for (auto _ : state) {
        CKeltoConfig config;
        benchmark::DoNotOptimize(config.GetModuleRowCount(7));
    }
}
BENCHMARK(BM_ModuleRows);

void BM_RowSensorKind(benchmark::State& state)
{
    Tree();
    for (auto _ : state) {
        CKeltoConfig config;
        benchmark::DoNotOptimize(config.GetRowSensorKind(30));
    }
}
BENCHMARK(BM_RowSensorKind);

// A master reports; the selection moves between the first and the last of
// the 50 stored sets every call.
void BM_SelectWorkingSetOf50(benchmark::State& state)
{
    Tree();
    int serial = 1000;
    for (auto _ : state) {
        CKeltoConfig config;
        bool changed = false;
        benchmark::DoNotOptimize(config.SelectWorkingSet(serial, 0, changed));
        serial = serial == 1000 ? kCurrentSerial : 1000;
    }
    CKeltoConfig config;
    bool changed = false;
    config.SelectWorkingSet(kCurrentSerial, 0, changed);
}
BENCHMARK(BM_SelectWorkingSetOf50);

// A leaf read the second time: found, nothing written (the node count of the
// tree is reported and stays the same).
void BM_SecondReadOfALeaf(benchmark::State& state)
{
    Tree();
    {
        CKeltoConfig first;
        first.GetChannelWidth(2);
    }
    const int before = CountNodes(g_root.get());
    for (auto _ : state) {
        CKeltoConfig config;
        benchmark::DoNotOptimize(config.GetChannelWidth(2));
    }
    state.counters["nodes_added"] = CountNodes(g_root.get()) - before;
}
BENCHMARK(BM_SecondReadOfALeaf);

} // namespace

BENCHMARK_MAIN();
