// The product channel forms opened on a four-channel working set (anhydrous,
// liquid, granular seed, granular fertiliser on an air seeder): the product
// level form of each channel, the configuration form of each channel and the
// channel setup with its material checks. The first opening creates the
// default leaves; the timed ones read them.
#include "core/ConfigGroups/ConfigStore.h"
#include "plugins/PDControl/KeltoChannelConfigDialog.h"
#include "plugins/PDControl/KeltoChannelProductLevelDialog.h"
#include "plugins/PDControl/KeltoChannelSetupDialog.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "utilities/Configuration.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <memory>
#include <string>

namespace {

// Owns the whole tree for the life of the process. The root hook hands out its bare pointer, so it
// must stay filled while any form or Channel() call is using a node of it.
std::unique_ptr<ConfigItem> g_root;

// Fills the tree from the leaves up and installs the store's hooks last, so the root hook cannot
// be called on a half-built tree.
void BuildTree()
{
    g_root = std::make_unique<ConfigItem>("root");
    ConfigItem* plugin = g_root->getItem("plugins.Multi-Application Control", true);
    // The pair 4242 and 2 is repeated as WSMT_serial and WSMT_model of the working set below.
    // Change both places together.
    plugin->setInt("current_WSMT_serial", 4242);
    plugin->setInt("current_WSMT_model", 2);
    ConfigItem* materials = g_root->getItem("VRMaterials", true);
    // Indexed by material, and channel c is given material c: channel 0 gets "Product 1" of type
    // 4, channel 3 gets "Product 4" of type 3.
    const int types[4] = {4, 1, 2, 3};
    for (int m = 0; m < 4; ++m) {
        auto* material = new ConfigItem("material");
        material->setString("name", "Product " + std::to_string(m + 1));
        material->setInt("type", types[m]);
        materials->addChild(material);
    }
    auto* set = new ConfigItem("workingSet");
    set->setInt("WSMT_serial", 4242);
    set->setInt("WSMT_model", 2);
    ConfigItem* channels = set->getItem("channels", true);
    for (int c = 0; c < 4; ++c) {
        auto* channel = new ConfigItem("channel");
        channel->setInt("material", c);
        channel->setInt("control_mode", 0);
        channels->addChild(channel);
    }
    g_root->getItem("VRWorkingSets", true)->addChild(set);
    ConfigStore::SHooks hooks;
    // Reads g_root at each call instead of capturing the pointer, so it follows the variable if
    // the tree is built anew.
    hooks.root = [] { return g_root.get(); };
    // Does nothing, so a save that goes through this hook adds no disk time to the measurements.
    hooks.saveGroup = [](const char*) {};
    ConfigStore::Install(hooks);
}

// The CKeltoConfig is a temporary that is gone when this returns, so the node must belong to the
// tree and not to that object.
ConfigItem* Channel(int channel)
{
    return CKeltoConfig().GetChannelNode(channel);
}

void BM_ProductLevelForms(benchmark::State& state)
{
    // One iteration is four forms, each built, filled and destroyed within the timed part. Divide
    // the reported time by four for the mean of one form.
    for (auto _ : state) {
        for (int channel = 0; channel < 4; ++channel) {
            KeltoChannelProductLevelDialog form;
            form.SetKelto(nullptr);
            benchmark::DoNotOptimize(form.SetChannel(channel, Channel(channel)));
        }
    }
}
BENCHMARK(BM_ProductLevelForms)->Unit(benchmark::kMillisecond);

void BM_ChannelConfigForms(benchmark::State& state)
{
    for (auto _ : state) {
        for (int channel = 0; channel < 4; ++channel) {
            KeltoChannelConfigDialog form;
            form.setChannel(channel, Channel(channel));
            benchmark::DoNotOptimize(&form);
        }
    }
}
BENCHMARK(BM_ChannelConfigForms)->Unit(benchmark::kMillisecond);

void BM_ChannelSetupForm(benchmark::State& state)
{
    // Made once outside the loop, but its two node lookups are repeated in each iteration and are
    // part of the time.
    CKeltoConfig config;
    for (auto _ : state) {
        KeltoChannelSetupDialog form;
        form.setKelto(nullptr);
        form.setConfig(config.GetChannelsNode(false), config.GetMaterialsNode());
        benchmark::DoNotOptimize(&form);
    }
}
BENCHMARK(BM_ChannelSetupForm)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &BuildTree);
}
