// Product-control plugin speed.
//   RowRefresh: the master's row-status report of all 214 rows, one event
//     each, every one updating the row's record and checking the four row
//     alarm kinds over every row (about 183,000 checks a refresh).
//   StartAndStop: the plugin's start (settings brought up to date, manager
//     made, section-output check, pages configured) and its stop.
//   PrescriptionLookups: one guidance message's prescription look-ups, one
//     for each of the four channels with a product and a prescription, as
//     the vehicle crosses a grid of rate zones (the rates change often).
#include "core/ConfigGroups/ConfigStore.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/Bus/GPSFix.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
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
    // Four channels, each with a product of its own.
    for (int channel = 0; channel < 4; ++channel) {
        auto* material = new ConfigItem("material");
        material->setString("name", "Seed " + std::to_string(channel + 1));
        material->setInt("type", 0);
        g_root->getItem("VRMaterials", true)->addChild(material);
        auto* node = new ConfigItem("channel");
        node->setInt("material", channel);
        node->setInt("control_mode", 0);
        set->getItem("channels", true)->addChild(node);
    }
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

void BM_PrescriptionLookups(benchmark::State& state)
{
    constexpr int kZones = 40;
    constexpr double kZoneSize = 10.0;
    FPL_ltp_set_origin({-33.5, 147.2, 200.0});
    {
        CField field;
        CPrescriptionStore* store = field.GetPrescriptionStore();
        SPrescriptionChoice choice;
        choice.m_Columns = QStringList() << "Rate1" << "Rate2" << "Rate3" << "Rate4";
        choice.m_LeadTime = 0.0;
        store->ApplyRateChoice(choice);
        for (int row = 0; row < kZones; ++row) {
            for (int column = 0; column < kZones; ++column) {
                const double x = column * kZoneSize;
                const double y = row * kZoneSize;
                auto zone = std::make_shared<SPrescriptionTraits>();
                const ENUPointVector ring = {{x, y, 0},
                                             {x + kZoneSize, y, 0},
                                             {x + kZoneSize, y + kZoneSize, 0},
                                             {x, y + kZoneSize, 0},
                                             {x, y, 0}};
                zone->m_pPoints = std::make_shared<const ENUPointVector>(ring);
                const float base = static_cast<float>(20 + (row * kZones + column) % 7);
                zone->m_Rates = {base, base + 1.0f, base + 2.0f, base + 3.0f};
                zone->SetBoxFromRing();
                store->AddImportPolygon(zone);
            }
        }
        if (!store->Organize()) {
            state.SkipWithError("the prescription zones could not be organised");
            FPL_ltp_clear_origin();
            return;
        }
        for (int channel = 0; channel < 4; ++channel)
            store->SetHasPrescription(channel, true);
        CKeltoPlugin plugin;
        plugin.setField(&field);
        plugin.start();
        plugin.fieldOpened();
        SGPSData fix;
        // Diagonal passes, a new zone every few fixes.
        double along = 0.0;
        for (auto _ : state) {
            along += 2.5;
            if (along >= kZones * kZoneSize)
                along = 1.0;
            fix.m_Position.SetENU(along, along * 0.7, 0.0);
            plugin.ApplyPrescriptionRates(fix);
        }
        state.counters["channels"] = 4;
        state.counters["target"] = plugin.Kelto().GetChannel(3)->GetTargetRate();
        plugin.fieldClosing();
        plugin.stop();
        plugin.setField(nullptr);
    }
    FPL_ltp_clear_origin();
}
BENCHMARK(BM_PrescriptionLookups)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &BuildTree);
}
